/*
 * Checks how column lists are read from and written to a section of the settings file, where an
 * entry has the form caption=visible#width. LoadColumns merges the file with a list of defaults,
 * and SaveColumns writes a list back with the widths the window currently has. The tests write raw
 * text into a temporary file or read the saved section back, so both the format and the merge are
 * fixed.
 */
#include "storage/columnsettings.h"

#include "testsupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ColumnSettingsTest : public ::testing::Test {
protected:
    // Makes a new object on the same path at each call, so it also serves to get the file name for
    // raw writes.
    TIniFile ini() const { return TIniFile(m_dir.filePath(QStringLiteral("settings.dat"))); }
    QStringList captions(const TColumnSettings &columns) const
    {
        QStringList out;
        for (const TColumnSetting &c : columns)
            out << c.caption;
        return out;
    }

    QTemporaryDir m_dir;
};

TEST_F(ColumnSettingsTest, Defaults_areTheListedColumns)
{
    const TColumnSettings skill = SkillListColumnDefaults();
    // Stops the test here if the size is wrong, because the indexed reads below rely on it.
    ASSERT_EQ(skill.size(), 21);
    EXPECT_EQ(skill.first(), (TColumnSetting{QStringLiteral("skill name"), true, 150}));
    EXPECT_EQ(skill[4], (TColumnSetting{QStringLiteral("train to +2"), true, 100}));
    EXPECT_EQ(skill[5], (TColumnSetting{QStringLiteral("category"), false, 100}));
    EXPECT_EQ(skill[11], (TColumnSetting{QStringLiteral("notes"), false, 200}));
    EXPECT_EQ(skill.last(), (TColumnSetting{QStringLiteral("finished +5"), false, 100}));
    EXPECT_EQ(captions(WalletColumnDefaults()),
              (QStringList{QStringLiteral("transaction"), QStringLiteral("amount"), QStringLiteral("date"),
                           QStringLiteral("party")}));

    // No section at all: exactly the defaults.
    EXPECT_EQ(LoadColumns(ini(), kSkillListColumnsSection, SkillListColumnDefaults()),
              SkillListColumnDefaults());
}

TEST_F(ColumnSettingsTest, Load_keepsTheFileOrderAndAddsTheMissingDefaults)
{
    // File order comes first and unknown captions are kept. AMOUNT matches its default despite the
    // letter case; "yes" is read as hidden and "wide" gives way to the default width of 50. The
    // missing transaction is added at the end with its defaults.
    writeFileBytes(ini().FileName(), "[WalletColumns]\ndate=0#90\nBogus=1#33\nAMOUNT=yes#wide\nparty=1\n");
    const TColumnSettings columns = LoadColumns(ini(), kWalletColumnsSection, WalletColumnDefaults());
    const TColumnSettings expected{
        {QStringLiteral("date"), false, 90},   {QStringLiteral("Bogus"), true, 33},
        {QStringLiteral("AMOUNT"), false, 50}, // unreadable width: the column's default
        {QStringLiteral("party"), true, 100},  {QStringLiteral("transaction"), true, 150},
    };
    EXPECT_EQ(columns, expected);
}

TEST_F(ColumnSettingsTest, Save_rewritesTheSectionWithTheWindowsCurrentWidths)
{
    writeFileBytes(ini().FileName(), "[WalletColumns]\nstale=1#1\n[other]\nx=1\n");
    TIniFile file = ini();
    // A width given by the window replaces the stored one, so amount gets 70 while date keeps 80.
    // A caption missing from the list, here extra, is added at the end as visible. The old "stale"
    // entry disappears, but other sections stay.
    SaveColumns(file, kWalletColumnsSection, WalletColumnDefaults(),
                {{QStringLiteral("amount"), 70}, {QStringLiteral("extra"), 20}});
    EXPECT_EQ(file.ReadSectionValues(kWalletColumnsSection),
              (QStringList{QStringLiteral("transaction=1#150"), QStringLiteral("amount=1#70"),
                           QStringLiteral("date=1#80"), QStringLiteral("party=1#100"),
                           QStringLiteral("extra=1#20")}));
    EXPECT_EQ(file.ReadString(QStringLiteral("other"), QStringLiteral("x")), QStringLiteral("1"));

    // Hidden columns are saved as well, as "0#50" for rank shows.
    TColumnSettings hidden = SkillListColumnDefaults();
    SaveColumns(file, kSkillListColumnsSection, hidden, {{QStringLiteral("level"), 64}});
    EXPECT_EQ(file.ReadString(kSkillListColumnsSection, QStringLiteral("level")), QStringLiteral("1#64"));
    EXPECT_EQ(file.ReadString(kSkillListColumnsSection, QStringLiteral("rank")), QStringLiteral("0#50"));
    EXPECT_EQ(LoadColumns(file, kSkillListColumnsSection, SkillListColumnDefaults()).size(), 21);
}

} // namespace
