/*
 * Loads skill sets from XML and from tab-separated lines, then checks lookup, prerequisite links,
 * export and the transfer of one set into another. The fixture writes bytes to a temporary folder
 * and passes the path to LoadFromFile, which handles both .xml files and enciphered .bfs files.
 * Skills are read first and their requirement texts are then linked to skill objects in the same
 * set, so a requirement may name a skill that appears later. Most failures come back as result
 * codes, but a non-numeric column in the line form throws EConvertError, and a failed export
 * throws EFileError.
 */
#include "model/baseskillset.h"
#include "model/skillprocessor.h"
#include "util/errors.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "testsupport.h"

namespace {

// Exercises the odd rules: rank and typeID texts, a level before its name, a "0" level,
// a bonus block, a duplicate name in another letter case, and Latin-1 text.
const QByteArray kSkillsXml = R"(<?xml version="1.0" encoding="ISO-8859-1"?>
<skillTree>
  <version>
    <version>7</version>
    <comment>first release</comment>
    <comment>second release</comment>
  </version>
  <skillCategory>
    <skillCategoryName>Gunnery</skillCategoryName>
    <skill>
      <skillName>Gunnery</skillName>
      <typeID>3300</typeID>
      <rank>1</rank>
      <description>Turrets &amp; guns, caf)" "\xe9" R"(.</description>
      <primaryAttribute>Perception</primaryAttribute>
      <secondaryAttribute>willpower</secondaryAttribute>
    </skill>
    <skill>
      <skillName>Small Hybrid Turret</skillName>
      <typeID>3301</typeID>
      <rank>one</rank>
      <description>Hybrids.</description>
      <primaryAttribute>perception</primaryAttribute>
      <secondaryAttribute>nonsense</secondaryAttribute>
      <requiredSkills>
        <requiredSkill1>Gunnery</requiredSkill1>
        <requiredSkill1Level>1</requiredSkill1Level>
        <requiredSkill2Level>3</requiredSkill2Level>
        <requiredSkill2>Navigation</requiredSkill2>
        <requiredSkill3>Navigation</requiredSkill3>
        <requiredSkill3Level>0</requiredSkill3Level>
        <requiredSkill4>navigation</requiredSkill4>
        <requiredSkill4Level>2</requiredSkill4Level>
      </requiredSkills>
      <bonus>
        <damage>5</damage>
      </bonus>
    </skill>
  </skillCategory>
  <skillCategory>
    <skillCategoryName>Navigation</skillCategoryName>
    <skill>
      <skillName>Navigation</skillName>
      <typeID>n/a</typeID>
      <rank>2</rank>
      <primaryAttribute>intelligence</primaryAttribute>
      <secondaryAttribute>memory</secondaryAttribute>
    </skill>
    <skill>
      <skillName>GUNNERY</skillName>
      <typeID>9</typeID>
      <rank>4</rank>
    </skill>
  </skillCategory>
</skillTree>
)";

// Each test gets its own folder and its own empty set. Within a test the set persists between
// loads, which lets a test see what a second load replaces and what it keeps.
class SkillSetFiles : public ::testing::Test {
protected:
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        writeFileBytes(path, bytes);
        return path;
    }
    // Every call reuses the same file name, so a later load reads the new bytes from the same
    // path.
    int loadXml(const QByteArray &bytes) { return set.LoadFromFile(write(QStringLiteral("skills.xml"), bytes)); }

    QTemporaryDir m_dir;
    TBaseSkillSet set;
};

// Lists names by index, so comparisons also check the order of the skills and not just their
// presence.
QStringList names(const TBaseSkillSet &set)
{
    QStringList out;
    for (qsizetype i = 0; i < set.count(); ++i)
        out.append(set.at(i)->name);
    return out;
}

// Each text has the form name=level and stays available even when the requirement's skill pointer
// is null.
QStringList requirementTexts(const TBaseSkill *skill)
{
    QStringList out;
    for (const TSkillRequirement &r : skill->requirements)
        out.append(r.text);
    return out;
}

} // namespace

TEST_F(SkillSetFiles, xml_readsEveryFieldInFileOrder)
{
    ASSERT_EQ(loadXml(kSkillsXml), TBaseSkillSet::kLoaded);
    EXPECT_EQ(names(set), QStringList({"Gunnery", "Small Hybrid Turret", "Navigation", "GUNNERY"}));
    EXPECT_EQ(set.version, 7);
    EXPECT_EQ(set.history, QStringList({"first release", "second release"}));
    EXPECT_EQ(set.categories, QStringList({"Gunnery", "Navigation"}));
    // Each category is followed by a newline, including the last one.
    EXPECT_EQ(set.CategoryText(), QStringLiteral("Gunnery\nNavigation\n"));

    const TBaseSkill *gunnery = set.at(0);
    EXPECT_EQ(gunnery->category, QStringLiteral("Gunnery"));
    EXPECT_EQ(gunnery->typeID, 3300);
    EXPECT_EQ(gunnery->rank, 1);
    // This XML supplies no number for the skill, so the field stays at 0; the line form fills it
    // from its second column.
    EXPECT_EQ(gunnery->number, 0);
    EXPECT_EQ(gunnery->description, QString::fromUtf8("Turrets & guns, caf\u00e9."));
    // Attribute names match in either letter case: the file has "Perception" here and "willpower"
    // for the secondary one.
    EXPECT_EQ(gunnery->primaryAttribute, kPerception);
    EXPECT_EQ(gunnery->secondaryAttribute, kWillpower);

    const TBaseSkill *hybrid = set.at(1);
    // The rank text "one" is not a number and ends up as 65535, while an unreadable typeID ends up
    // as -1. Code that uses ranks must not take 65535 for a real one.
    EXPECT_EQ(hybrid->rank, 65535);
    EXPECT_EQ(hybrid->secondaryAttribute, kUnknownAttribute);
    EXPECT_EQ(hybrid->bonuses, QStringList({"damage=5"}));
    EXPECT_TRUE(hybrid->bonusText.isEmpty());
    // The level before its name and the "0" level add nothing.
    EXPECT_EQ(requirementTexts(hybrid), QStringList({"Gunnery=1", "navigation=2"}));
    EXPECT_EQ(hybrid->requirements[0].skill, gunnery);
    // The requirement text keeps the file's lower-case "navigation", yet the link finds
    // "Navigation", because linking ignores ASCII letter case. That skill also comes later in the
    // file, so linking has to wait until the skills are read.
    EXPECT_EQ(hybrid->requirements[1].skill, set.at(2));

    EXPECT_EQ(set.at(2)->typeID, -1);
    EXPECT_EQ(set.at(2)->category, QStringLiteral("Navigation"));
    EXPECT_EQ(set.NameOfTypeID(3301), QStringLiteral("Small Hybrid Turret"));
    EXPECT_EQ(set.NameOfTypeID(42), QString());
}

TEST_F(SkillSetFiles, findSkill_foldsOnlyAsciiLettersAndFirstWins)
{
    ASSERT_EQ(loadXml(kSkillsXml), TBaseSkillSet::kLoaded);
    auto elan = std::make_unique<TBaseSkill>();
    elan->name = QString::fromUtf8("\u00c9lan");
    // The set takes ownership of the skill. The XML supplied indexes 0 to 3, so this one lands at
    // index 4.
    set.Append(std::move(elan));
    const struct {
        const char *name;
        int index;
    } cases[] = {
        {"Gunnery", 0}, {"gunnery", 0}, {"GUNNERY", 0}, {"small hybrid TURRET", 1}, {"Navigation", 2},
        {"\u00c9LAN", 4}, {"\u00e9lan", -1}, {"Gunnery ", -1}, {"", -1},
    };
    for (const auto &c : cases) {
        const TBaseSkill *found = set.FindSkill(QString::fromUtf8(c.name));
        EXPECT_EQ(found, c.index < 0 ? nullptr : set.at(c.index)) << c.name;
    }
}

TEST_F(SkillSetFiles, xml_versionText_givesNumberOrMinusOne)
{
    const struct {
        const char *block;
        int version;
    } cases[] = {
        {"<version><version>12</version></version>", 12},
        {"<version><version>v12</version></version>", -1},
        {"<version><version></version></version>", -1},
        {"", -1},
    };
    for (const auto &c : cases) {
        // The 99 is a marker: without it, the case that has no version block could not show that
        // loading resets the version to -1 instead of leaving the old one.
        set.version = 99;
        loadXml(QByteArray("<skillTree>") + c.block + "</skillTree>");
        EXPECT_EQ(set.version, c.version) << c.block;
    }
}

TEST_F(SkillSetFiles, xml_unknownPrerequisite_gives404AndLeavesLaterOnesUnresolved)
{
    ASSERT_EQ(loadXml(R"(<skillTree><skillCategory><skillCategoryName>c</skillCategoryName>
        <skill><skillName>A</skillName></skill>
        <skill><skillName>B</skillName><requiredSkills>
          <requiredSkill1>A</requiredSkill1><requiredSkill1Level>1</requiredSkill1Level>
          <requiredSkill2>Missing</requiredSkill2><requiredSkill2Level>2</requiredSkill2Level>
          <requiredSkill3>A</requiredSkill3><requiredSkill3Level>3</requiredSkill3Level>
        </requiredSkills></skill>
        <skill><skillName>C</skillName><requiredSkills>
          <requiredSkill1>A</requiredSkill1><requiredSkill1Level>4</requiredSkill1Level>
        </requiredSkills></skill>
        </skillCategory></skillTree>)"),
              TBaseSkillSet::kUnresolvedRequirement);
    // Linking walks the skills in order and stops at the first name it cannot find. A=1 is linked
    // before Missing=2 is reached, while B's third requirement and the one in C stay null although
    // A exists. After this result code, requirement pointers must be checked before use.
    const TBaseSkill *b = set.FindSkill(QStringLiteral("B"));
    EXPECT_EQ(b->requirements[0].skill, set.FindSkill(QStringLiteral("A")));
    EXPECT_EQ(b->requirements[1].skill, nullptr);
    EXPECT_EQ(b->requirements[2].skill, nullptr);
    EXPECT_EQ(set.FindSkill(QStringLiteral("C"))->requirements[0].skill, nullptr);
    EXPECT_EQ(set.integrityError(), QStringLiteral("skillTree integrity error: Missing=2"));
}

TEST_F(SkillSetFiles, xml_hostileFiles_keepWhatWasReadBeforeTheFault)
{
    // "<skillName>" has 11 characters, so keeping 14 from this offset ends the data at
    // "<skillName>Sma". The first skill is complete by then and the second has no finished name,
    // which is why only Gunnery is expected.
    const qsizetype cut = kSkillsXml.indexOf("<skillName>Small");
    const struct {
        QByteArray bytes;
        QStringList skills;
    } cases[] = {
        {QByteArray(), {}},
        {kSkillsXml.left(cut + 14), {"Gunnery"}},
        {"this is not XML", {}},
        {QByteArray("\x00\xff\xfe<\x01", 5), {}},
        {"<skillTree><skillCategory><skill><skillName>Orphan</skillName></skill></skillCategory></skillTree>", {"Orphan"}},
    };
    for (const auto &c : cases) {
        // The full set is loaded before each broken file, so the name check also proves that the
        // old skills are dropped rather than mixed with the new ones.
        ASSERT_EQ(loadXml(kSkillsXml), TBaseSkillSet::kLoaded);
        // Malformed XML still yields kLoaded. The code alone therefore does not tell a complete
        // file from a truncated one.
        EXPECT_EQ(loadXml(c.bytes), TBaseSkillSet::kLoaded);
        EXPECT_EQ(names(set), c.skills) << c.bytes.toStdString();
    }
    // The processor fills the set it is given and, when run directly, exposes the parse failure
    // and its line, which the result code above does not carry.
    TSkillprocessor processor(set);
    processor.LoadFromBytes(kSkillsXml.left(cut + 14));
    EXPECT_TRUE(processor.parseFailed());
    EXPECT_GT(processor.parseErrorLine(), 1);
}

TEST_F(SkillSetFiles, missingFile_gives101AndKeepsTheSet)
{
    ASSERT_EQ(loadXml(kSkillsXml), TBaseSkillSet::kLoaded);
    // Both file forms report a missing file in the same way, and they do so before the current
    // skills are cleared.
    for (const char *name : {"absent.xml", "absent.bfs"})
        EXPECT_EQ(set.LoadFromFile(m_dir.filePath(QString::fromLatin1(name))), TBaseSkillSet::kFileNotFound);
    EXPECT_EQ(set.count(), 4);
}

TEST_F(SkillSetFiles, lineForm_directivesSkippedLinesAndDuplicate)
{
    // Columns are name, number, one unchecked here, description, category, rank, primary and
    // secondary attribute, then pairs of prerequisite and level, then the bonus. The Small Hybrid
    // line has three pairs with the middle one empty, which is skipped, so its bonus sits in the
    // fifteenth column.
    const QStringList lines = {
        QStringLiteral("#:VERSION=12"),
        QStringLiteral("#:OTHER=3"),
        QStringLiteral("; a comment"),
        QStringLiteral("\"quoted"),
        QStringLiteral("   "),
        QStringLiteral("Gunnery\t5\tx\tTurrets.\tGunnery Skills\t1\tPerception\twillpower"),
        QStringLiteral("Small Hybrid\t-6\t\tHybrids.\tGUNNERY\t3\tperception\tmemory\tGunnery \t 2 \t\t\tNavigation\t4\ta, b ,c"),
        QStringLiteral("GUNNERY\t7\t\t\t\t1"),
        QStringLiteral("Never Read\t8\t\t\t\t1"),
    };
    set.version = 5;
    // "GUNNERY" equals the earlier "Gunnery" once case is ignored. Loading stops there: the two
    // skills already read remain and the line after the duplicate is not added.
    EXPECT_EQ(set.LoadFromLines(lines), TBaseSkillSet::kDuplicateSkill);
    // The line form stores names in lower case, while the XML form keeps the spelling of the file.
    EXPECT_EQ(names(set), QStringList({"gunnery", "small hybrid"}));
    EXPECT_EQ(set.version, 12);
    // "Gunnery Skills" is met first but listed second, so this list does not follow the order of
    // the lines.
    EXPECT_EQ(set.categories, QStringList({"gunnery", "gunnery skills"}));

    const TBaseSkill *hybrid = set.at(1);
    EXPECT_EQ(hybrid->number, -6);
    EXPECT_EQ(hybrid->rank, 3);
    EXPECT_EQ(hybrid->description, QStringLiteral("Hybrids."));
    EXPECT_EQ(hybrid->secondaryAttribute, kMemory);
    // The level " 2 " loses its blanks, but the name "Gunnery " keeps its trailing one and becomes
    // "gunnery =2".
    EXPECT_EQ(requirementTexts(hybrid), QStringList({"gunnery =2", "navigation=4"}));
    // The bonus "a, b ,c" is split at its commas, trimmed and joined again with a comma and one
    // blank.
    EXPECT_EQ(hybrid->bonusText, QStringLiteral("a, b, c"));
    EXPECT_TRUE(set.at(0)->bonusText.isEmpty());

    TBaseSkillSet clean;
    EXPECT_EQ(clean.LoadFromLines(lines.mid(0, 6)), TBaseSkillSet::kLoaded);
    // An empty list removes no skills, so the count stays at 1, but the version goes from 12 back
    // to -1 because no directive sets it.
    EXPECT_EQ(clean.LoadFromLines({}), TBaseSkillSet::kLoaded);
    EXPECT_EQ(clean.count(), 1);
    EXPECT_EQ(clean.version, -1);
}

TEST_F(SkillSetFiles, lineForm_nonNumberColumnThrows)
{
    // The three lines fail in different places: "abc" in the number column, "2x" in the rank
    // column, and no number column at all.
    for (const char *line : {"Gunnery\tabc\t\t\t\t1", "Gunnery\t1\t\t\t\t2x", "Gunnery"}) {
        TBaseSkillSet lines;
        try {
            lines.AddFromLine(QString::fromLatin1(line));
            ADD_FAILURE() << "no error for " << line;
        } catch (const EConvertError &e) {
            EXPECT_TRUE(e.message().endsWith(u"' is not a valid integer value")) << e.what();
        }
    }
    TBaseSkillSet lines;
    // The exception passes through LoadFromLines instead of becoming a result code.
    EXPECT_THROW(lines.LoadFromLines({QStringLiteral("Gunnery\tabc")}), EConvertError);
}

TEST_F(SkillSetFiles, lineForm_enciphered_loadsFilesOfAnIndependentCipher)
{
    // Enciphered outside this program (RC4 keyed with SHA-1 of the default passphrase, Base64).
    const QByteArray file = "t3EKzlkLyQ3eFz1eghRUjQotJObuJUymJ1KsxqblV2Cd/hGlfg0b//6rwdPYU2+pZ/srrgVeCcH/mhCtS6/FBkK"
                            "rtuox9T8wdTOMjoOEYPOQiQC+tGuqLzyPm72CHY082V46HlqTrOqpsoswXTt5te85v5H65h++54wWmABtnnPmEGpRa"
                            "BksAU4=\r\n";
    // The file is deciphered first and then read like any other line form, which is why the
    // directive sets the version and the names come out in lower case.
    EXPECT_EQ(set.LoadFromFile(write(QStringLiteral("skills.bfs"), file)), TBaseSkillSet::kLoaded);
    EXPECT_EQ(set.version, 12);
    ASSERT_EQ(set.count(), 2);
    EXPECT_EQ(set.at(1)->name, QStringLiteral("sharpshooter"));
    ASSERT_EQ(set.at(1)->requirements.size(), 1);
    EXPECT_EQ(set.at(1)->requirements.first().skill, set.at(0));

    EXPECT_EQ(set.LoadFromFile(m_dir.filePath(QStringLiteral("missing.bfs"))), TBaseSkillSet::kFileNotFound);
    // Noise deciphers to garbage: the line's number column is not a number, which is an error, not a crash.
    TBaseSkillSet noisy;
    // Callers of LoadFromFile have to handle this exception as well as the result codes.
    EXPECT_THROW(noisy.LoadFromFile(write(QStringLiteral("noise.bfs"), "!!!!####\r\nxyz")), EConvertError);
}

TEST_F(SkillSetFiles, exportXml_writesLatin1LinesWithoutBonus)
{
    // The export contains the current time, so the clock is fixed to make the <date> line
    // predictable.
    const PinnedClock clock(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    ASSERT_EQ(loadXml(kSkillsXml), TBaseSkillSet::kLoaded);
    // Latin-1 has no euro sign, so it is exported as "?", whereas the accented letter in the first
    // description has a code and becomes the single byte \xe9.
    set.at(2)->description = QString::fromUtf8("\u20ac 5 & <b>");
    const QString out = m_dir.filePath(QStringLiteral("export.xml"));
    set.ExportXML(out);
    // The comparison is byte for byte, so CR LF endings and indentation count. A skill without
    // requirements gets no requirements block. The unreadable attribute of the second skill is
    // written as "unknown", but the last skill, which has no attribute elements, gets
    // "intelligence" twice.
    const QByteArray expected =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>\r\n"
        "<baseSkillSet>\r\n"
        "  <version>7</version>\r\n"
        "  <date>20240506070809</date>\r\n"
        "  <count>4</count>\r\n"
        "  <skill>\r\n"
        "    <skillName>Gunnery</skillName>\r\n"
        "    <cat>Gunnery</cat>\r\n"
        "    <rank>1</rank>\r\n"
        "    <primary>perception</primary>\r\n"
        "    <secondary>willpower</secondary>\r\n"
        "    <desc>Turrets & guns, caf\xe9.</desc>\r\n"
        "  </skill>\r\n"
        "  <skill>\r\n"
        "    <skillName>Small Hybrid Turret</skillName>\r\n"
        "    <cat>Gunnery</cat>\r\n"
        "    <rank>65535</rank>\r\n"
        "    <primary>perception</primary>\r\n"
        "    <secondary>unknown</secondary>\r\n"
        "    <desc>Hybrids.</desc>\r\n"
        "    <requirements>\r\n"
        "      <required>Gunnery=1</required>\r\n"
        "      <required>navigation=2</required>\r\n"
        "    </requirements>\r\n"
        "  </skill>\r\n"
        "  <skill>\r\n"
        "    <skillName>Navigation</skillName>\r\n"
        "    <cat>Navigation</cat>\r\n"
        "    <rank>2</rank>\r\n"
        "    <primary>intelligence</primary>\r\n"
        "    <secondary>memory</secondary>\r\n"
        "    <desc>? 5 & <b></desc>\r\n"
        "  </skill>\r\n"
        "  <skill>\r\n"
        "    <skillName>GUNNERY</skillName>\r\n"
        "    <cat>Navigation</cat>\r\n"
        "    <rank>4</rank>\r\n"
        "    <primary>intelligence</primary>\r\n"
        "    <secondary>intelligence</secondary>\r\n"
        "    <desc></desc>\r\n"
        "  </skill>\r\n"
        "</baseSkillSet>\r\n"
        "<!-- exported by Skillwright " SKW_VERSION " -->\r\n";
    EXPECT_EQ(readFileBytes(out), expected);

    // The parent folders do not exist, so the file cannot be created. The error must name the
    // path.
    const QString blocked = m_dir.filePath(QStringLiteral("no/such/folder/export.xml"));
    try {
        set.ExportXML(blocked);
        ADD_FAILURE() << "no error";
    } catch (const EFileError &e) {
        EXPECT_TRUE(e.message().contains(blocked)) << e.what();
    }
}

TEST_F(SkillSetFiles, replaceWith_takesSkillsAndVersionButKeepsHistory)
{
    ASSERT_EQ(loadXml(kSkillsXml), TBaseSkillSet::kLoaded);
    TBaseSkillSet fresh;
    ASSERT_EQ(fresh.LoadFromLines({QStringLiteral("#:VERSION=8"), QStringLiteral("Drones\t1\t\t\tDrones\t1")}),
              TBaseSkillSet::kLoaded);
    const TBaseSkill *drones = fresh.at(0);
    set.ReplaceWith(fresh);
    EXPECT_EQ(names(set), QStringList({"drones"}));
    // The same object is now in the other set, so skills are moved and not copied, and pointers
    // taken from the source before the call still point to them.
    EXPECT_EQ(set.at(0), drones);
    EXPECT_EQ(set.FindSkill(QStringLiteral("Drones")), drones);
    EXPECT_EQ(set.FindSkill(QStringLiteral("Gunnery")), nullptr);
    EXPECT_EQ(set.version, 8);
    // The source was read from lines without any history, yet the old entries survive, unlike the
    // version and the categories.
    EXPECT_EQ(set.history, QStringList({"first release", "second release"}));
    EXPECT_EQ(set.categories, QStringList({"drones"}));
    // The source ends up empty, and its name lookup is cleared too, so it no longer finds skills
    // that now belong to the other set.
    EXPECT_TRUE(fresh.isEmpty());
    EXPECT_EQ(fresh.FindSkill(QStringLiteral("drones")), nullptr);
}

TEST(ShippedSkills, loadsWithEveryPrerequisiteResolved)
{
    TBaseSkillSet set;
    ASSERT_EQ(set.LoadFromFile(QStringLiteral(SKW_SOURCE_DIR "/data/skills.xml")), TBaseSkillSet::kLoaded);
    // These totals describe the data file itself and must be updated together with it.
    EXPECT_EQ(set.count(), 494);
    EXPECT_EQ(set.version, 21003);
    EXPECT_EQ(set.categories.size(), 25);
    for (qsizetype i = 0; i < set.count(); ++i) {
        const TBaseSkill *s = set.at(i);
        EXPECT_GT(s->typeID, 0) << s->name.toStdString();
        // The upper limit also catches a rank text that could not be read, since that would give
        // 65535.
        EXPECT_TRUE(s->rank >= 1 && s->rank <= 16) << s->name.toStdString();
        // The unknown code lies above the valid attribute codes, so one comparison is enough.
        EXPECT_LT(s->primaryAttribute, kUnknownAttribute) << s->name.toStdString();
        for (const TSkillRequirement &r : s->requirements)
            EXPECT_NE(r.skill, nullptr) << r.text.toStdString();
    }
    const TBaseSkill *logic = set.FindSkill(QStringLiteral("logic"));
    ASSERT_NE(logic, nullptr);
    EXPECT_EQ(logic->category, QStringLiteral("Learning"));
    ASSERT_EQ(logic->requirements.size(), 1);
    EXPECT_EQ(logic->requirements[0].skill, set.FindSkill(QStringLiteral("Analytical Mind")));
}
