/*
 * Checks that a dotted version is packed into one number and that the named text fields are right,
 * where FileVersion must itself be a dotted version with a number above 0.
 */
#include "util/versioninfo.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

TEST(VersionInfo, VersionNumber_weighsPartsBy255TimesPowersOf256)
{
    struct Case {
        const char *text;
        qint64 number;
    };
    const Case cases[] = {
        {"0.0.16.9", 4089},
        {"1.0.0.0", 16711680},
        {"1.2.3.4", 16711680 + 2 * 65280 + 3 * 255 + 4},
        {"255.255.255.255", 255LL * 16711680 + 255 * 65280 + 255 * 255 + 255},
        {"0.0.16", 16 * 255},
        {"x.1.0.0", 65280},
        {"", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VersionNumber(QString::fromUtf8(c.text)), c.number) << c.text;
}

TEST(VersionInfo, VersionString_namedFields)
{
    EXPECT_EQ(VersionString(QStringLiteral("ProductName")), QStringLiteral("Skillwright"));
    EXPECT_EQ(VersionString(QStringLiteral("CompanyName")), QStringLiteral("Northgale"));
    EXPECT_EQ(VersionString(QStringLiteral("OriginalFilename")), QStringLiteral("skillwright"));
    const QString fileVersion = VersionString(QStringLiteral("FileVersion"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(fileVersion).hasMatch())
        << fileVersion.toStdString();
    EXPECT_GT(VersionNumber(fileVersion), 0);
    EXPECT_EQ(VersionString(QStringLiteral("Comments")), QString());
    EXPECT_EQ(VersionString(QString()), QString());
}

} // namespace
