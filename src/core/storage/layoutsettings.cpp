/*
 * Moves window geometry between a TLayoutSettings and section `layout` of an INI file. One table
 * pairs key names with int members, so loading and saving walk the same list and a size cannot be
 * read under one name and written under another. LoadLayout builds the defaults for the given
 * screen first and passes each as the fallback of its key; SaveLayout writes the members as they
 * stand. Neither opens an update, so a caller that wants one disk write for the whole save wraps
 * the call in a TIniUpdate.
 */
#include "storage/layoutsettings.h"

#include <cmath>

namespace {

const QString kLayout = QStringLiteral("layout");

// One row ties an INI key to the int member it fills. A new size needs its member and a row here,
// and both directions then handle it.
struct SizeKey {
    const char *name;
    int TLayoutSettings::*field;
};

// In the order SaveLayout writes them.
constexpr SizeKey kSizes[] = {
    {"charlist", &TLayoutSettings::charlist},
    {"planner", &TLayoutSettings::planner},
    {"main1.rightpanel", &TLayoutSettings::main1_rightpanel},
    {"main1.leftpanel", &TLayoutSettings::main1_leftpanel},
    {"main2.charPanel", &TLayoutSettings::main2_charPanel},
    {"main2.propPanel", &TLayoutSettings::main2_propPanel},
    {"main2.skillPanel", &TLayoutSettings::main2_skillPanel},
    {"main2.topPanel", &TLayoutSettings::main2_topPanel},
    {"chartoppanel", &TLayoutSettings::chartoppanel},
    {"charnotepanel", &TLayoutSettings::charnotepanel},
    {"bookpanel", &TLayoutSettings::bookpanel},
    {"showdays", &TLayoutSettings::showdays},
    {"char1.top", &TLayoutSettings::char1_top},
    {"char1.bottom", &TLayoutSettings::char1_bottom},
    {"skillprop1", &TLayoutSettings::skillprop1},
    {"skillprop2", &TLayoutSettings::skillprop2},
    {"skillpropPages", &TLayoutSettings::skillpropPages},
    {"skillPropCol0", &TLayoutSettings::skillPropCol0},
    {"skillPropBonusCol0", &TLayoutSettings::skillPropBonusCol0},
    {"skillPropDependentCol0", &TLayoutSettings::skillPropDependentCol0},
    {"charPropCol0", &TLayoutSettings::charPropCol0},
    {"charPropCol1", &TLayoutSettings::charPropCol1},
    {"charPropCol2", &TLayoutSettings::charPropCol2},
    {"charQueueCol0", &TLayoutSettings::charQueueCol0},
    {"charQueueCol1", &TLayoutSettings::charQueueCol1},
    {"charQueueCol2", &TLayoutSettings::charQueueCol2},
    {"charQueueCol3", &TLayoutSettings::charQueueCol3},
    {"charQueueCol4", &TLayoutSettings::charQueueCol4},
    {"bookListCol0", &TLayoutSettings::bookListCol0},
    {"bookListCol1", &TLayoutSettings::bookListCol1},
    {"shipProps", &TLayoutSettings::shipProps},
    {"shipPropCol0", &TLayoutSettings::shipPropCol0},
    {"shipSkillCol0", &TLayoutSettings::shipSkillCol0},
};

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4, where std::round would give 3 and 4.
// The test on fmod is against 0, not 1, because an odd negative floor leaves -1.
int roundHalfEven(double value)
{
    const double floor = std::floor(value);
    const double fraction = value - floor;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0))
        return int(floor) + 1;
    return int(floor);
}

QString latin1(const char *text)
{
    return QString::fromLatin1(text);
}

} // namespace

TLayoutSettings TLayoutSettings::Defaults(QSize screen)
{
    TLayoutSettings d;
    // For a 1920 x 1080 screen: 1920 / 3.5 = 548.57 gives 549, 1920 / 2.7 = 711.1 gives 711, 1080
    // / 2.5 gives 432 and 1080 / 2.2 = 490.9 gives 491.
    d.main1_rightpanel = roundHalfEven(screen.width() / 3.5);
    d.main1_leftpanel = d.main1_rightpanel;
    d.main2_charPanel = roundHalfEven(screen.width() / 2.7);
    d.main2_propPanel = d.main2_charPanel;
    d.main2_skillPanel = roundHalfEven(screen.height() / 2.5);
    d.main2_topPanel = roundHalfEven(screen.height() / 2.2);
    return d;
}

void TLayoutSettings::LoadLayout(const TIniFile &ini, QSize screen)
{
    const TLayoutSettings d = Defaults(screen);
    const QString state = ini.ReadString(kLayout, QStringLiteral("windowstate"));
    // An absent or empty value counts as maximized; any other text than "maximized" means a normal
    // window.
    windowstate = state.isEmpty() || state.compare(QStringLiteral("maximized"), Qt::CaseInsensitive) == 0
                      ? TWindowState::Maximized
                      : TWindowState::Normal;
    left = ini.ReadInteger(kLayout, QStringLiteral("left"), d.left);
    top = ini.ReadInteger(kLayout, QStringLiteral("top"), d.top);
    // No usable stored width (absent or below 0): the default size, centred.
    width = ini.ReadInteger(kLayout, QStringLiteral("width"), -1);
    height = ini.ReadInteger(kLayout, QStringLiteral("height"), d.height);
    // Decided before width is overwritten, since the negative value is the only sign of it. The
    // stored height is dropped as well: width=-1 with height=900 still gives 800 x 600. A stored
    // width of 0 is taken as it is.
    centred = width < 0;
    if (centred) {
        width = d.width;
        height = d.height;
    }
    // An absent key reads as the empty text, which is not "small", so it gives portraits.
    charlistStyle = ini.ReadString(kLayout, QStringLiteral("charlistStyle"))
                                .compare(QStringLiteral("small"), Qt::CaseInsensitive) == 0
                        ? TCharlistStyle::Small
                        : TCharlistStyle::Portraits;
    for (const SizeKey &key : kSizes)
        this->*key.field = ini.ReadInteger(kLayout, latin1(key.name), d.*key.field);
    // These two checks must follow the loop, which fills both members from the file.
    if (charlist == 0)
        charlist = 1;
    if (planner == 0)
        planner = 1;
    charStyle = ini.ReadInteger(kLayout, QStringLiteral("charStyle"), d.charStyle);
    mainStyle = ini.ReadInteger(kLayout, QStringLiteral("mainStyle"), d.mainStyle);
}

void TLayoutSettings::SaveLayout(TIniFile &ini) const
{
    ini.WriteInteger(kLayout, QStringLiteral("mainStyle"), mainStyle);
    ini.WriteInteger(kLayout, QStringLiteral("charStyle"), charStyle);
    // While maximized, the four geometry keys are not touched, so the file keeps those of the last
    // normal window and LoadLayout still reads them.
    if (windowstate == TWindowState::Maximized) {
        ini.WriteString(kLayout, QStringLiteral("windowstate"), QStringLiteral("maximized"));
    } else {
        ini.WriteString(kLayout, QStringLiteral("windowstate"), QStringLiteral("normal"));
        ini.WriteInteger(kLayout, QStringLiteral("left"), left);
        ini.WriteInteger(kLayout, QStringLiteral("top"), top);
        ini.WriteInteger(kLayout, QStringLiteral("width"), width);
        ini.WriteInteger(kLayout, QStringLiteral("height"), height);
    }
    ini.WriteString(kLayout, QStringLiteral("charlistStyle"),
                    charlistStyle == TCharlistStyle::Small ? QStringLiteral("small")
                                                           : QStringLiteral("portraits"));
    for (const SizeKey &key : kSizes)
        ini.WriteInteger(kLayout, latin1(key.name), this->*key.field);
}
