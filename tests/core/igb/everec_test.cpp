/*
 * Checks how a client record is built from request headers. BeginRequest resets the client kind
 * and the trust, then ApplyHeader takes one header at a time, so a new request must start with the
 * reset. Names and places stay from earlier requests when a header is left out. The second test
 * tries the host filter alone.
 */
#include "igb/everec.h"

#include <gtest/gtest.h>

TEST(EveRec, headersFillTheRecord_andWhatARequestLeavesOutIsKept)
{
    TEveRec rec;
    rec.BeginRequest();
    rec.ApplyHeader(QStringLiteral("User-Agent"), QStringLiteral(" EVE-minibrowser/2.0a1 "));
    rec.ApplyHeader(QStringLiteral("EVE.Trusted"), QStringLiteral("no"));
    rec.ApplyHeader(QStringLiteral("eve.charname"), QStringLiteral("  Aria VEX\t"));
    rec.ApplyHeader(QStringLiteral("eve.solarsystemname"), QStringLiteral("Jita"));
    // Not a number, so the role becomes -1.
    rec.ApplyHeader(QStringLiteral("eve.corprole"), QStringLiteral("abc"));
    // The control character is dropped and the rest put in small letters.
    rec.ApplyHeader(QStringLiteral("eve.stationname"), QStringLiteral("Jita IV\x01 - Moon 4"));
    rec.ApplyHeader(QStringLiteral("Host"), QStringLiteral("127.0.0.1:26000"));
    EXPECT_EQ(rec.client, TEveRec::kClientIGB);
    EXPECT_FALSE(rec.trusted);
    EXPECT_TRUE(rec.NeedsTrust());
    EXPECT_EQ(rec.charName, QStringLiteral("aria vex"));
    EXPECT_EQ(rec.corpRole, -1);
    EXPECT_EQ(rec.stationName, QStringLiteral("jita iv - moon 4"));
    EXPECT_EQ(rec.host, QStringLiteral("127.0.0.1:26000"));

    // The next request names only its user agent: trust and client start over, the rest stays.
    rec.BeginRequest();
    rec.ApplyHeader(QStringLiteral("user-agent"), QStringLiteral("Python-urllib/2.1"));
    EXPECT_EQ(rec.client, TEveRec::kClientScript);
    EXPECT_TRUE(rec.trusted);
    EXPECT_EQ(rec.charName, QStringLiteral("aria vex"));
    EXPECT_EQ(rec.solarSystemName, QStringLiteral("jita"));

    rec.BeginRequest();
    EXPECT_EQ(rec.client, TEveRec::kClientOther);
    rec.ApplyHeader(QStringLiteral("eve.corprole"), QStringLiteral("2048"));
    EXPECT_EQ(rec.corpRole, 2048);
    // Header names match in either case, but this agent text is not taken for the in-game browser.
    rec.ApplyHeader(QStringLiteral("user-agent"), QStringLiteral("eve-minibrowser/2.0a2"));
    EXPECT_EQ(rec.client, TEveRec::kClientOther);
}

TEST(EveRec, onlyHostFormsAreKept)
{
    // A port must be a number of fewer than six digits.
    const struct {
        const char *host;
        bool kept;
    } cases[] = {
        {"127.0.0.1:26000", true},     {"localhost", true},  {"pilot.example.org:80", true},
        {"[::1]:26000", true},         {"", false},          {"evil.com/\"><script>", false},
        {"a b", false},                {"host:port", false}, {"host:123456", false},
        {"-leading.example", false},
    };
    for (const auto &c : cases) {
        // A fresh record each time, so that an earlier host cannot hide a refusal.
        TEveRec rec;
        rec.ApplyHeader(QStringLiteral("host"), QString::fromLatin1(c.host));
        EXPECT_EQ(!rec.host.isEmpty(), c.kept) << c.host;
    }
}
