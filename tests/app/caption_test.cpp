#include "caption.h"
#include "model/baseskillset.h"
#include "model/character.h"
#include "model/skillprocessor.h"
#include "storage/cfg.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
const TBaseSkillSet &database()
{
    static const TBaseSkillSet *db = [] {
        auto *set = new TBaseSkillSet;
        TSkillprocessor(*set).LoadFromFile(QStringLiteral(SKW_SOURCE_DIR "/data/skills.xml"));
        return set;
    }();
    return *db;
}

struct CaptionWorld {
    QTemporaryDir dir;
    TCFG cfg;
    PinnedClock clock{QDateTime(QDate(2024, 1, 10), QTime(12, 0))};
    std::vector<std::unique_ptr<TCharacter>> owned;
    QList<TCharacter *> list;

    CaptionWorld()
    {
        cfg.setAppDir(dir.path());
        cfg.SettingsFile = dir.filePath(QStringLiteral("settings.dat"));
        cfg.TTinCaption = true;
    }
    // A character training Gunnery with `secondsLeft` left (or nothing when < -1).
    TCharacter &add(const QString &name, qint64 secondsLeft)
    {
        owned.push_back(std::make_unique<TCharacter>(name, cfg, &database()));
        TCharacter &c = *owned.back();
        if (secondsLeft >= -1) {
            c.skills.PutSkill(QStringLiteral("Gunnery"), 250);
            c.SetTrainingSkill(QStringLiteral("Gunnery"));
            c.trainingToLevel = 2;
            c.trainingEnd = TDateTime::now() + secondsLeft / kSecondsPerDay;
        }
        list << &c;
        return c;
    }
};
} // namespace

TEST(Caption, trainingSummaryOfTheVisibleCharacters)
{
    CaptionWorld w;
    w.add(QStringLiteral("Ann"), 3725);
    w.add(QStringLiteral("Bob"), -1); // finished a second ago
    w.add(QStringLiteral("Cid"), -2); // trains nothing, and nobody else of its (missing) account does
    w.add(QStringLiteral("Dee"), 99).visible = false;
    EXPECT_EQ(BuildCaption(w.list, w.cfg),
              QStringLiteral("Ann: [Gunnery: 1h 2m] , Bob: FINISHED TRAINING, Cid: none"));
    w.cfg.CaptionShowSkill = false;
    EXPECT_EQ(BuildCaption(w.list, w.cfg), QStringLiteral("Ann [1h 2m] , Bob: FINISHED TRAINING, Cid: none"));
    w.cfg.TTinCaption = false;
    EXPECT_EQ(BuildCaption(w.list, w.cfg), QStringLiteral("Skillwright - v0.0.16.9 (beta)"));
}

TEST(Caption, bubbleRowsFillTheTemplate)
{
    CaptionWorld w;
    w.add(QStringLiteral("Ann"), 90061);
    w.add(QStringLiteral("Longer Name"), -2);
    const QString text = BuildBubbleText(w.list, w.cfg, QStringLiteral("<!-- @@TABSTOP@@ --><table>@@DATA@@</table>"));
    EXPECT_TRUE(text.contains(QStringLiteral("tx1100"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<td>Ann</td><td>Gunnery [1-&gt;2]: 1 days, 1 hours, 1 mins, 1 secs</td>")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Not Training!")));
    w.cfg.bubble.dateFormat = TBubbleDateFormat::Short;
    w.cfg.bubble.showLevelInfo = false;
    EXPECT_TRUE(BuildBubbleText(w.list, w.cfg, QStringLiteral("@@DATA@@"))
                    .contains(QStringLiteral("<td>Gunnery: 1d 1h 1m 1s</td>")));
}

// Amsterdam's clocks go back on 26 October 2008 at 01:00 GMT: an end read before that is shown in
// winter time, and the time left is still the seconds that pass.
TEST(Caption, timeLeftAcrossAClockChange_isTheSecondsThatPass)
{
    CaptionWorld w;
    w.clock.set(QDateTime(QDate(2008, 10, 25), QTime(12, 0)));
    TCharacter &ann = w.add(QStringLiteral("Ann"), 0);
    ann.SetTrainingEnd(QStringLiteral("26/10/2008 12:00:00"), 2);
    EXPECT_EQ(ann.trainingEnd.format(QStringLiteral("dd/mm/yyyy hh:nn:ss")), u"26/10/2008 13:00:00");
    EXPECT_EQ(TrainingSecondsLeft(ann), 26 * 3600);
    EXPECT_TRUE(BuildBubbleText(w.list, w.cfg, QStringLiteral("@@DATA@@"))
                    .contains(QStringLiteral("<td>Gunnery [1-&gt;2]: 1 days, 2 hours</td>")));
}
