/*
 * Checks the system description, the lookup of fields in os-release text, the theme text and the
 * user message handler. The theme provider and the message handler are callbacks that stay
 * installed after the call that sets them, so the tests end by setting an empty one. The order of
 * calls inside those tests matters, as each check depends on the callback set last.
 */
#include "util/sysinfo.h"
#include "util/usermessage.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

TEST(SysInfo, OsVersionText_fourLinesEndingInTheBuild)
{
    const QStringList lines = OsVersionText().split(u'\n');
    ASSERT_EQ(lines.size(), 4) << OsVersionText().toStdString();
    EXPECT_FALSE(lines.front().isEmpty());
    EXPECT_TRUE(lines.back().startsWith(QStringLiteral("(Build "))) << lines.back().toStdString();
    EXPECT_TRUE(lines.back().endsWith(u')'));
    // The opening part and the closing bracket take 8 characters together, so a longer line has a
    // build text between them.
    EXPECT_GT(lines.back().size(), 8);
}

TEST(SysInfo, OsReleaseField_unquotesValues)
{
    const QByteArray text = "# PRETTY_NAME=\"commented\"\n"
                            "NAME=Debian\n"
                            "PRETTY_NAME=\"Debian GNU/Linux 12 \\\"bookworm\\\"\"\n"
                            "VARIANT='Server $Edition'\n"
                            "  ID = spaced\n"
                            "EMPTY=\n";
    struct Case {
        const char *key, *value;
    };
    // The commented line is skipped, and a key must match in full, so PRETTY does not find
    // PRETTY_NAME. Quotes around a value go, escaped quotes inside it lose their backslash, and a
    // missing key gives the same empty text as an empty value.
    const Case cases[] = {
        {"NAME", "Debian"},          {"PRETTY_NAME", "Debian GNU/Linux 12 \"bookworm\""},
        {"VARIANT", "Server $Edition"}, {"EMPTY", ""},
        {"MISSING", ""},             {"PRETTY", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OsReleaseField(text, QString::fromUtf8(c.key)), QString::fromUtf8(c.value)) << c.key;
}

TEST(SysInfo, ThemeText_comesFromTheInstalledProvider)
{
    EXPECT_EQ(ThemeText(), QStringLiteral("no theme active"));
    SetThemeTextProvider([] { return QStringLiteral("Fusion: dark [9]"); });
    EXPECT_EQ(ThemeText(), QStringLiteral("Fusion: dark [9]"));
    // A provider that returns empty text counts as no theme, just like no provider at all.
    SetThemeTextProvider([] { return QString(); });
    EXPECT_EQ(ThemeText(), QStringLiteral("no theme active"));
    SetThemeTextProvider({});
    EXPECT_EQ(ThemeText(), QStringLiteral("no theme active"));
}

TEST(UserMessage, handlerMayShowAndReplaceItselfWhileRunning)
{
    QStringList shown;
    SetUserMessageHandler([&shown](const QString &message) {
        shown.append(message);
        // The nested call reaches this same handler while it is still running; its text differs
        // from first, so it goes no deeper. The replacement then takes effect from the next
        // message.
        if (message == u"first") {
            ShowUserMessage(QStringLiteral("nested"));
            SetUserMessageHandler([&shown](const QString &m) { shown.append(QStringLiteral("second: ") + m); });
        }
    });
    ShowUserMessage(QStringLiteral("first"));
    ShowUserMessage(QStringLiteral("later"));
    // Both handlers refer to the local list, so none may stay installed once this test returns.
    SetUserMessageHandler({});
    EXPECT_EQ(shown, (QStringList{QStringLiteral("first"), QStringLiteral("nested"), QStringLiteral("second: later")}));
}

} // namespace
