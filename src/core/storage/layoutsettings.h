#pragma once

#include "storage/inifile.h"

#include <QSize>

enum class TWindowState { Maximized, Normal };
// `charlistStyle`: portraits, or "small" (names only).
enum class TCharlistStyle { Portraits, Small };

// The window geometry of section `layout`, in pixels unless noted. The windows apply these values and
// hand back their current ones before SaveLayout; core only moves them to and from the file.
struct TLayoutSettings {
    TWindowState windowstate = TWindowState::Maximized;
    int left = 0;
    int top = 0;
    int width = 800;
    int height = 600;
    // A stored width below 0 asks for a centred 800 x 600 window; not a key of its own.
    bool centred = false;
    int mainStyle = 1; // 1 or 2
    int charStyle = 1;
    int charlist = 97;
    TCharlistStyle charlistStyle = TCharlistStyle::Portraits;
    int planner = 148;
    // Screen-dependent defaults, set by Defaults().
    int main1_rightpanel = 0;
    int main1_leftpanel = 0;
    int main2_charPanel = 0;
    int main2_propPanel = 0;
    int main2_skillPanel = 0;
    int main2_topPanel = 0;
    int chartoppanel = 263;
    int charnotepanel = 77;
    int bookpanel = 150;
    int showdays = 5; // days, not pixels
    int char1_top = 266;
    int char1_bottom = 266;
    int skillprop1 = 177;
    int skillprop2 = 105;
    int skillpropPages = 150;
    int skillPropCol0 = 78;
    int skillPropBonusCol0 = 150;
    int skillPropDependentCol0 = 150;
    int charPropCol0 = 120;
    int charPropCol1 = 180;
    int charPropCol2 = 180;
    int charQueueCol0 = 100;
    int charQueueCol1 = 30;
    int charQueueCol2 = 26;
    int charQueueCol3 = 90;
    int charQueueCol4 = 70;
    int bookListCol0 = 150;
    int bookListCol1 = 250;
    int shipProps = 190;
    int shipPropCol0 = 150;
    int shipSkillCol0 = 200;

    // Every default, the panel widths and heights as fractions of the screen.
    static TLayoutSettings Defaults(QSize screen);

    // Every key of the section; absent keys take Defaults(screen). A stored 0 for charlist or planner
    // gives 1 (a splitter closed for good could never be found again).
    void LoadLayout(const TIniFile &ini, QSize screen);
    // mainStyle, charStyle, windowstate (left, top, width, height only when not maximised),
    // charlistStyle, then every size.
    void SaveLayout(TIniFile &ini) const;
};
