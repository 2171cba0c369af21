/*
 * Edits a character's skills and training and checks that the stored sheet, the training report
 * and the character in memory agree afterwards. SetUp stores a sheet and a training report in a
 * temporary folder and refreshes the character from them, which leaves Caldari Frigate in
 * training. Each test then makes an edit and reads the files again from disk, so a change made
 * just in memory would be noticed. The last test takes the sheet away or breaks it and expects the
 * edits to fail without changing the skill count, the training or its report.
 */
#include "characterworld.h"

#include "retrieval/charsheetprocessor.h"
#include "util/errors.h"

#include <QFile>

namespace {

class CharacterEditsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorn = world.character(QStringLiteral("Tor Vorn"), 90000002);
        // Read as a download is: the stored sheet gets its characterManager block.
        vorn->ParseSheetText(CharacterWorld::sheet("vorn.xml"), false);
        // The report is written straight to its file, so the character learns of the training only
        // through the refresh that follows.
        writeFileBytes(vorn->trainingFile, CharacterWorld::sheet("vorn.training.xml"));
        vorn->RefreshCharacterInfo();
        ASSERT_TRUE(vorn->trainingSkill);
    }

    // Read anew on each call, so the checks see what an edit really stored.
    QString sheet() const { return QString::fromLatin1(readFileBytes(vorn->sheetFile)); }
    // The element lines of one skill in the stored sheet.
    QString skillBlock(const QString &name) const
    {
        const QString text = sheet();
        // The attribute is matched with its letter case, and the text runs to the next closing
        // skill tag. A skill that is not in the sheet gives an empty string, on which the contains
        // checks fail.
        const qsizetype from = text.indexOf(QStringLiteral("typeName=\"%1\"").arg(name));
        return from < 0 ? QString() : text.mid(from, text.indexOf(QStringLiteral("</skill>"), from) - from);
    }

    // The character is built with world's configuration, so world has to be declared first and is
    // destroyed last.
    CharacterWorld world;
    std::unique_ptr<TCharacter> vorn;
};

} // namespace

TEST_F(CharacterEditsTest, manualTraining_ofALackingSkillFromTheQueue_trainsItAfterTheRefresh)
{
    // Taken before the switch; the clock is pinned, so the same number must turn up in the sheet
    // afterwards.
    const qint64 frigateBefore = vorn->SkillPointsOf(QStringLiteral("Caldari Frigate"));
    ASSERT_NE(vorn->queue.AddToQueue(QStringLiteral("Navigation"), 1, -1), nullptr);
    // Navigation was appended, so it is the last step of the queue.
    const qsizetype step = vorn->queue.count() - 1;
    EXPECT_TRUE(vorn->queue.SetAsTrainingSkill(step).done);

    const QStringList report = QString::fromLatin1(readFileBytes(vorn->trainingFile)).split(QStringLiteral("\r\n"));
    // Stops here when the report is too short, as the at() calls below need the lines to exist.
    ASSERT_GE(report.size(), 20);
    EXPECT_EQ(report.mid(0, 4), (QStringList{"<charactersheet>", "  <characters>",
                                             "    <character characterID=\"90000002\" name=\"Tor Vorn\">",
                                             "      <skillTraining>"}));
    // Noon in Amsterdam is 11:00 GMT.
    EXPECT_TRUE(report.at(4).startsWith(QStringLiteral("        <skill trainingEndTime=\"03/03/2008 11:")));
    // The start is the pinned moment itself; for the end only the hour is compared above.
    EXPECT_TRUE(report.at(4).endsWith(QStringLiteral("\" trainingStartTime=\"03/03/2008 11:00:0\" typeID=\"3449\">")))
        << report.at(4).toStdString();
    EXPECT_EQ(report.mid(5, 4), (QStringList{"            <characterID>90000002</characterID>",
                                             "            <startSP>0</startSP>",
                                             "            <destinationSP>250</destinationSP>",
                                             "            <trainingToLevel>1</trainingToLevel>"}));
    // The four lines between the two compared blocks are left open. This block names the report as
    // manual and stamps it with local time, while the training times above are in GMT.
    EXPECT_EQ(report.mid(13, 7),
              (QStringList{"  <characterManager>", "    <Application>Skillwright</Application>",
                           "    <info>manual skill training</info>", "    <Version>0.0.16.9</Version>",
                           "    <UpdateTime>20080303120000</UpdateTime>", "  </characterManager>", "</charactersheet>"}));

    // From here on the character in memory is checked: it must have taken the new training over
    // from the report without a further call by the test.
    ASSERT_TRUE(vorn->trainingSkill);
    EXPECT_EQ(vorn->trainingSkill->BaseName(), u"Navigation");
    EXPECT_EQ(vorn->trainingSkill->toLevel, 1);
    EXPECT_GT(vorn->trainingEnd, TDateTime::now());
    // The skill was not in the sheet before. It gets an entry with no points, so the training has
    // a skill to refer to.
    EXPECT_TRUE(skillBlock(QStringLiteral("Navigation")).contains(QStringLiteral("<skillpoints>0</skillpoints>")));

    // The skill that was training keeps what it had learnt by now, no longer flagged as training.
    const QString frigate = skillBlock(QStringLiteral("Caldari Frigate"));
    EXPECT_TRUE(frigate.contains(QStringLiteral("<flag>7</flag>"))) << frigate.toStdString();
    EXPECT_TRUE(frigate.contains(QStringLiteral("<level>2</level>")));
    EXPECT_TRUE(frigate.contains(QStringLiteral("<skillpoints>%1</skillpoints>").arg(frigateBefore)));
    EXPECT_GT(frigateBefore, 2829);
    // The points in memory match those written to the sheet, so nothing learnt is lost or counted
    // twice by the switch.
    EXPECT_EQ(vorn->SkillPointsOf(QStringLiteral("Caldari Frigate")), frigateBefore);
}

TEST_F(CharacterEditsTest, setAsCompletedAndUnTrain_changeTheSheetAndTheCharacter)
{
    const qint64 total = vorn->totalSkillPoints;
    // Gunnery is new to this character, so the total grows by the full 8000 points.
    vorn->setAsCompleted(QStringLiteral("Gunnery"), 3, 8000);
    EXPECT_EQ(vorn->SkillLevel(QStringLiteral("Gunnery")), 3);
    EXPECT_EQ(vorn->totalSkillPoints, total + 8000);
    const QString gunnery = skillBlock(QStringLiteral("Gunnery"));
    for (const char *element : {"<rank>1</rank>", "<level>3</level>", "<flag>7</flag>", "<skillpoints>8000</skillpoints>"})
        EXPECT_TRUE(gunnery.contains(QLatin1String(element))) << element;

    // The name is given in lower case on purpose: the existing entry has to be found and changed,
    // so the sheet still holds it once and in its own spelling.
    vorn->setAsCompleted(QStringLiteral("spaceship command"), 4, 45255);
    EXPECT_EQ(vorn->SkillPointsOf(QStringLiteral("Spaceship Command")), 45255);
    EXPECT_EQ(sheet().count(QStringLiteral("typeName=\"Spaceship Command\"")), 1);

    vorn->unTrain(QStringLiteral("Spaceship Command"));
    EXPECT_EQ(vorn->skills.FindSkill(QStringLiteral("Spaceship Command")), nullptr);
    EXPECT_FALSE(sheet().contains(QStringLiteral("typeName=\"Spaceship Command\"")));
    // The stored total must equal the sum worked out anew after a skill is gone.
    EXPECT_EQ(vorn->totalSkillPoints, vorn->TotalSkillPoints());

    // The training skill is held by the training and the queue: refused, nothing changes.
    try {
        vorn->unTrain(QStringLiteral("Caldari Frigate"));
        ADD_FAILURE() << "no error";
    } catch (const SkwError &e) {
        EXPECT_EQ(e.message(),
                  u"unTrain [/Caldari Frigate] you can not change the properties for the currently training skill");
    }
    EXPECT_TRUE(vorn->trainingSkill);
    EXPECT_TRUE(sheet().contains(QStringLiteral("Caldari Frigate")));
}

TEST_F(CharacterEditsTest, editsOfADeletedOrBrokenSheet_leaveTheCharacterAsItWas)
{
    const QByteArray training = readFileBytes(vorn->trainingFile);
    const qsizetype skillCount = vorn->skills.count();
    const struct {
        const char *name;
        // Doubles as the switch between the cases: no bytes means that the file is removed.
        QByteArray sheet; // empty: deleted
    } cases[] = {{"deleted", {}}, {"broken", "<charactersheet><characters>"}};
    for (const auto &c : cases) {
        if (c.sheet.isEmpty())
            QFile::remove(vorn->sheetFile);
        else
            writeFileBytes(vorn->sheetFile, c.sheet);
        const struct {
            // The edits run one after another on the same sheet without a new setup, so a failed
            // edit must leave the character fit for the next one.
            std::function<void()> edit;
            const char *prefix;
        } edits[] = {
            {[&] { vorn->setAsCompleted(QStringLiteral("Gunnery"), 1, 250); }, "setAsCompleted [/Gunnery] "},
            {[&] { vorn->unTrain(QStringLiteral("Learning")); }, "unTrain [/Learning] "},
            {[&] { vorn->StartManualTraining(QStringLiteral("Gunnery")); }, "StartManualTraining [/Gunnery] "},
        };
        for (const auto &e : edits) {
            try {
                e.edit();
                // Reached only when the edit did not throw. It records a failure and goes on, so
                // the state checks below still run.
                ADD_FAILURE() << c.name << " " << e.prefix;
            } catch (const SkwError &error) {
                // Only the start is compared, the operation and the skill name; the rest of the
                // message may differ between a missing and a broken sheet.
                EXPECT_TRUE(error.message().startsWith(QLatin1String(e.prefix))) << error.message().toStdString();
            }
            EXPECT_EQ(vorn->skills.count(), skillCount) << c.name;
            // Comparing the bytes shows that StartManualTraining wrote no new report before it
            // failed on the sheet.
            EXPECT_EQ(readFileBytes(vorn->trainingFile), training) << c.name;
            ASSERT_TRUE(vorn->trainingSkill);
            EXPECT_EQ(vorn->trainingSkill->BaseName(), u"Caldari Frigate");
        }
        EXPECT_EQ(c.sheet.isEmpty(), !QFile::exists(vorn->sheetFile)) << "a deleted sheet is not brought back";
    }

    // A name the database does not know does nothing.
    vorn->StartManualTraining(QStringLiteral("Basket Weaving"));
    EXPECT_EQ(readFileBytes(vorn->trainingFile), training);
}
