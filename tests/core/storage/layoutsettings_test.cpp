/*
 * Checks that a layout is loaded from the [layout] section for a given screen size, and that
 * saving it gives the same values back. Missing or unusable entries fall back to defaults, some of
 * which depend on the screen, so the tests use one fixed size. Loads in these tests start from a
 * new TLayoutSettings, so a value can only come from the file or from a default.
 */
#include "storage/layoutsettings.h"

#include "testsupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The expected panel sizes below hold for this size alone and change with it.
const QSize kScreen(1920, 1080);

class LayoutSettingsTest : public ::testing::Test {
protected:
    TIniFile ini() const { return TIniFile(m_dir.filePath(QStringLiteral("settings.dat"))); }
    TLayoutSettings loaded() const
    {
        TLayoutSettings layout;
        layout.LoadLayout(ini(), kScreen);
        return layout;
    }

    QTemporaryDir m_dir;
};

TEST_F(LayoutSettingsTest, Defaults_followTheScreen)
{
    const TLayoutSettings layout = loaded();
    EXPECT_EQ(layout.windowstate, TWindowState::Maximized);
    EXPECT_EQ(layout.charlistStyle, TCharlistStyle::Portraits);
    // Sizes derived from the screen are rounded to the nearest integer: 548.57 gives 549 and
    // 490.91 gives 491, where truncation would give 548 and 490.
    const std::pair<int, int> sizes[] = {
        {layout.main1_rightpanel, 549}, // 548.57
        {layout.main1_leftpanel, 549},
        {layout.main2_charPanel, 711}, // 711.11
        {layout.main2_propPanel, 711},
        {layout.main2_skillPanel, 432},
        {layout.main2_topPanel, 491}, // 490.91
        {layout.width, 800},
        {layout.height, 600},
        {layout.charlist, 97},
        {layout.planner, 148},
        {layout.bookpanel, 150},
        {layout.charQueueCol2, 26},
        {layout.shipSkillCol0, 200},
    };
    // The table holds no names, so the index is printed to identify a failing entry.
    for (std::size_t i = 0; i < std::size(sizes); ++i)
        EXPECT_EQ(sizes[i].first, sizes[i].second) << i;
}

TEST_F(LayoutSettingsTest, StoredValues_comeBackWithTheirCorrections)
{
    struct Case {
        const char *file;
        std::function<bool(const TLayoutSettings &)> check;
    };
    // A stored 0 for charlist or planner is raised to 1. An incomplete or negative window place is
    // dropped as a whole: height=50 is ignored beside width=-1, and left=5 alone still gives a
    // centred 800 x 600 window. An unreadable number falls back by itself, so mainStyle=2 survives
    // next to topPanel=abc.
    const Case cases[] = {
        {"charlist=0\nplanner=0\n",
         [](const TLayoutSettings &l) { return l.charlist == 1 && l.planner == 1; }},
        {"windowstate=\n", [](const TLayoutSettings &l) { return l.windowstate == TWindowState::Maximized; }},
        {"windowstate=normal\n",
         [](const TLayoutSettings &l) { return l.windowstate == TWindowState::Normal; }},
        {"width=-1\nheight=50\n",
         [](const TLayoutSettings &l) { return l.centred && l.width == 800 && l.height == 600; }},
        {"left=5\n", [](const TLayoutSettings &l) { return l.centred && l.width == 800 && l.height == 600; }},
        {"left=5\ntop=6\nwidth=700\nheight=500\n",
         [](const TLayoutSettings &l) {
             return !l.centred && l.left == 5 && l.top == 6 && l.width == 700 && l.height == 500;
         }},
        {"charlistStyle=Small\n",
         [](const TLayoutSettings &l) { return l.charlistStyle == TCharlistStyle::Small; }},
        {"charlistStyle=tiny\n",
         [](const TLayoutSettings &l) { return l.charlistStyle == TCharlistStyle::Portraits; }},
        {"main2.topPanel=abc\nmainStyle=2\n",
         [](const TLayoutSettings &l) { return l.main2_topPanel == 491 && l.mainStyle == 2; }},
    };
    for (const Case &c : cases) {
        // Overwrites the file, so a case cannot inherit keys from the one before.
        writeFileBytes(ini().FileName(), QByteArray("[layout]\n") + c.file);
        EXPECT_TRUE(c.check(loaded())) << c.file;
    }
}

TEST_F(LayoutSettingsTest, Save_writesEveryKeyAndTheWindowOnlyWhenNotMaximised)
{
    // There is no file yet, so the first save below runs with the default maximised state.
    TLayoutSettings layout = loaded();
    layout.bookpanel = 300;
    layout.charlistStyle = TCharlistStyle::Small;
    TIniFile file = ini();
    layout.SaveLayout(file);
    const QStringList keys = file.ReadSection(QStringLiteral("layout"));
    EXPECT_EQ(keys.mid(0, 4), (QStringList{QStringLiteral("mainStyle"), QStringLiteral("charStyle"),
                                           QStringLiteral("windowstate"), QStringLiteral("charlistStyle")}));
    // The exact count catches a missing or an extra key, so it has to change whenever a stored
    // setting is added or removed.
    EXPECT_EQ(keys.size(), 4 + 33);
    EXPECT_EQ(loaded().bookpanel, 300);
    EXPECT_EQ(loaded().charlistStyle, TCharlistStyle::Small);

    // With the normal state the window place is stored as well, and the reload must return these
    // four numbers instead of centring the window.
    layout.windowstate = TWindowState::Normal;
    layout.left = 10;
    layout.top = 20;
    layout.width = 1000;
    layout.height = 700;
    layout.SaveLayout(file);
    const TLayoutSettings back = loaded();
    EXPECT_EQ(back.windowstate, TWindowState::Normal);
    EXPECT_EQ(std::tie(back.left, back.top, back.width, back.height),
              std::tie(layout.left, layout.top, layout.width, layout.height));
}

} // namespace
