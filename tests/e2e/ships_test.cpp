// "ship show", "ship tree" and "corp upload" on the real binary: the shipped ship data, ship data of the
// test's own in the application folder, damaged data files, and uploads to pyftpdlib.

#include "peers.h"
#include "storage/secure.h"
#include "programrun.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The program on the application folder `app`.
Result run(const QString &app, const QStringList &args)
{
    // The `::` picks the helper from the test support; without it the name would be looked up as
    // this function, which hides the global one.
    return ::run(QStringList{QStringLiteral("--appdir"), app} + args, environment(), QStringLiteral(SKW_BINARY), 60000);
}

// Tor Vorn has Caldari Frigate and Spaceship Command.
QString characterFolder(const QTemporaryDir &dir, const QByteArray &moreSettings = QByteArray())
{
    // QFile::copy does not create folders, so this one has to exist first.
    QDir(dir.path()).mkpath(QStringLiteral("XML"));
    // The file name has to agree with the `ID` written to settings.dat below, which ties the
    // character to this sheet.
    QFile::copy(testDataPath(QStringLiteral("sheets/vorn.xml")), dir.filePath(QStringLiteral("XML/90000002.xml")));
    // `moreSettings` lands after the character's section, so it has to begin with a section header
    // of its own; otherwise its keys would belong to `[character.Tor Vorn]`.
    writeFileBytes(dir.filePath(QStringLiteral("settings.dat")),
                   "[accounts]\npilot=1,0,\n[account.pilot]\ncharacters=Tor Vorn\n[character.Tor Vorn]\nID=90000002\n" +
                       moreSettings);
    return dir.path();
}

// One zlib stream: qCompress puts four bytes of length in front of it.
QByteArray pak(const QByteArray &text)
{
    // For a text of 10 bytes the dropped prefix is 00 00 00 0a; what remains starts with the zlib
    // header.
    return qCompress(text).mid(4);
}

} // namespace

TEST(ShipCommands, ShippedDataShowsAndTrees)
{
    QTemporaryDir dir;
    const QString app = characterFolder(dir);
    // The name is given in lower case on purpose: ships are found whatever the case.
    const Result rifter = run(app, {QStringLiteral("ship"), QStringLiteral("show"), QStringLiteral("rifter")});
    ASSERT_EQ(rifter.exitCode, 0) << rifter.err.toStdString();
    EXPECT_FALSE(rifter.err.contains(QStringLiteral("critical"))) << rifter.err.toStdString();
    QStringList lines = rifter.out.split(u'\n', Qt::SkipEmptyParts);
    // Fatal, because the checks below take the first four lines and the last one.
    ASSERT_GT(lines.size(), 20);
    EXPECT_EQ(lines.mid(0, 4), (QStringList{"Race\tMinmatar", "High slots\t3", "Medium slots\t3", "Low slots\t4"}));
    EXPECT_TRUE(lines.contains(QStringLiteral("Hull HP\t350"))) << rifter.out.toStdString();
    // Required skills come last. Without a character the line has two columns, skill and level;
    // with one, a third column says `ok` or `missing`, as the next two runs show.
    EXPECT_EQ(lines.last(), QStringLiteral("Minmatar Frigate\t1"));

    const Result forVorn =
        run(app, {QStringLiteral("ship"), QStringLiteral("show"), QStringLiteral("Bantam"), QStringLiteral("Tor Vorn")});
    EXPECT_TRUE(forVorn.out.endsWith(QStringLiteral("\nCaldari Frigate\t1\tok\n"))) << forVorn.out.toStdString();
    EXPECT_TRUE(run(app, {QStringLiteral("ship"), QStringLiteral("show"), QStringLiteral("Rifter"), QStringLiteral("Tor Vorn")})
                    .out.endsWith(QStringLiteral("\nMinmatar Frigate\t1\tmissing\n")));
    // A ship or character that does not exist gives exit status 1. Status 2 is kept for malformed
    // command lines, checked at the end of this test.
    EXPECT_EQ(run(app, {QStringLiteral("ship"), QStringLiteral("show"), QStringLiteral("No Such Ship")}).exitCode, 1);
    EXPECT_EQ(run(app, {QStringLiteral("ship"), QStringLiteral("show"), QStringLiteral("Rifter"), QStringLiteral("Nobody")})
                  .exitCode,
              1);

    const Result all = run(app, {QStringLiteral("ship"), QStringLiteral("tree"), QStringLiteral("--all")});
    ASSERT_EQ(all.exitCode, 0);
    lines = all.out.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.first(), QStringLiteral("All Ships"));
    EXPECT_TRUE(lines.contains(QStringLiteral("  Frigates")));
    // Each level is indented by two spaces below the title, so eight spaces put Rifter on the
    // fourth level.
    EXPECT_TRUE(lines.contains(QStringLiteral("        Rifter"))) << "Frigates > Standard Frigates > Minmatar > Rifter";
    EXPECT_TRUE(all.out.contains(QStringLiteral("Special Edition Ships")));
    EXPECT_FALSE(all.out.contains(QStringLiteral("Quafe Ultra Edition"))); // left out by the shipped rules

    const Result flyable =
        run(app, {QStringLiteral("ship"), QStringLiteral("tree"), QStringLiteral("--races"), QStringLiteral("Tor Vorn")});
    lines = flyable.out.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.first(), QStringLiteral("Ships Tor Vorn can fly"));
    EXPECT_TRUE(flyable.out.contains(QStringLiteral("Bantam")));
    // Flying it takes Minmatar Frigate, which Tor Vorn lacks.
    EXPECT_FALSE(flyable.out.contains(QStringLiteral("Rifter")));
    EXPECT_LT(lines.size(), 120);

    // In turn: an unknown option, an option given twice, two character names, and `show` without a
    // ship.
    for (const QStringList &bad : {QStringList{"ship", "tree", "--bogus"}, QStringList{"ship", "tree", "--all", "--all"},
                                   QStringList{"ship", "tree", "A", "B"}, QStringList{"ship", "show"}})
        EXPECT_EQ(run(app, bad).exitCode, 2) << bad.join(u' ').toStdString();
}

TEST(ShipCommands, OwnAndDamagedDataFiles)
{
    QTemporaryDir dir;
    const QString app = characterFolder(dir);
    // Data files in the application folder are used instead of the shipped ones, so the trees
    // below hold nothing but the ships written here.
    QDir(app).mkpath(QStringLiteral("data"));
    // Alpha has bonuses but no required skills, Beta requires a skill at a level that is not a
    // number, and Gamma Test is there to be excluded by the master data.
    writeFileBytes(dir.filePath(QStringLiteral("data/ships.pak")),
                   pak("<ships><system><version>3</version></system>"
                       "<type><typeName>Alpha</typeName><groupID>10</groupID><race>Caldari</race>"
                       "<bonus><hp>100</hp><armorEmDamageResonance>0.4</armorEmDamageResonance></bonus></type>"
                       "<type><typeName>Beta</typeName><groupID>11</groupID><race>Jove</race>"
                       "<requiredSkills><requiredSkill1>Gunnery</requiredSkill1><requiredSkill1Level>x</requiredSkill1Level>"
                       "</requiredSkills></type>"
                       "<type><typeName>Gamma Test</typeName><groupID>10</groupID></type></ships>"));
    // The pattern is in capitals and still has to catch "Gamma Test", so the match ignores case.
    writeFileBytes(dir.filePath(QStringLiteral("data/master.pak")),
                   pak("<master><version>3</version><ships><exclude><name>*TEST*</name></exclude></ships></master>"));
    // The Odd row ends after four columns, and no Odd node appears in the expected trees.
    writeFileBytes(dir.filePath(QStringLiteral("data/market.txt")),
                   "1\t10\t-\tTop\t2\n2\t10\t12\tHulls\t201\n3\t11\t10\tOdd\n4\t11\t10\tJove Group\t202\n5\t12\t-\tPlain\t201\n");
    const Result tree = run(app, {QStringLiteral("ship"), QStringLiteral("tree"), QStringLiteral("--races")});
    EXPECT_EQ(tree.exitCode, 0) << tree.err.toStdString();
    EXPECT_TRUE(tree.err.isEmpty()) << tree.err.toStdString();
    // With no character named, the tree shows all ships and says so in its first line, on standard
    // output; standard error stays empty. Alpha sits below a node for its race because of
    // `--races`, while Beta, of race Jove, goes into Jove Group directly.
    EXPECT_EQ(tree.out, QStringLiteral("no character selected (showing all)\n"
                                       "  Hulls\n"
                                       "    Jove Group\n"
                                       "      Beta\n"
                                       "    Caldari\n" // race nodes are made on first use, after the groups
                                       "      Alpha\n"
                                       "  Plain\n"));
    const Result alpha = run(app, {QStringLiteral("ship"), QStringLiteral("show"), QStringLiteral("ALPHA")});
    EXPECT_TRUE(alpha.out.startsWith(QStringLiteral("Race\tCaldari\nHigh slots\t0\n")));
    // Values that Alpha's data lacks are still printed: slots as 0, drones as this large negative
    // number.
    EXPECT_TRUE(alpha.out.contains(QStringLiteral("\nHull HP\t100\nDrones m3\t-2147483647\n")));
    // The file holds the share of damage let through, and the program shows the share held back: 1
    // - 0.4 = 0.6.
    EXPECT_TRUE(alpha.out.contains(QStringLiteral("\narmorEmDamageResonance\t0.6\n")));
    const Result beta =
        run(app, {QStringLiteral("ship"), QStringLiteral("show"), QStringLiteral("Beta"), QStringLiteral("Tor Vorn")});
    // `ship show` has no name for the race Jove, although the tree above sorts the same ship into
    // Jove Group.
    EXPECT_TRUE(beta.out.startsWith(QStringLiteral("Race\tUnknown\n")));
    // The level is printed as it stands in the file, and `x` counts as not met.
    EXPECT_TRUE(beta.out.endsWith(QStringLiteral("\nGunnery\tx\tmissing\n"))) << beta.out.toStdString();
    // A ship without requirements is flyable; a level that is no number is never met.
    EXPECT_EQ(run(app, {QStringLiteral("ship"), QStringLiteral("tree"), QStringLiteral("Tor Vorn")}).out,
              QStringLiteral("Ships Tor Vorn can fly\n  Hulls\n    Alpha\n  Plain\n"));

    // Damaged files: the messages of start-up, and the browser works with what loaded.
    writeFileBytes(dir.filePath(QStringLiteral("data/ships.pak")), "<ships>not compressed</ships>");
    // Cut to five bytes, this is the start of a zlib stream without its end, whereas ships.pak
    // above is not compressed at all. market.txt stays intact, which is why the groups still
    // appear below.
    writeFileBytes(dir.filePath(QStringLiteral("data/master.pak")), pak("<ships>").left(5));
    const Result damaged = run(app, {QStringLiteral("ship"), QStringLiteral("tree")});
    EXPECT_EQ(damaged.exitCode, 0);
    EXPECT_TRUE(damaged.err.contains(QStringLiteral("error: critical: error loading master data")));
    EXPECT_TRUE(damaged.err.contains(QStringLiteral("error: critical: error loading ship data")));
    // The files are there but cannot be read, so the messages must not claim that they are absent.
    EXPECT_FALSE(damaged.err.contains(QStringLiteral("not found")));
    // The groups from market.txt remain without any ships, and the exit status is still 0.
    EXPECT_EQ(damaged.out, QStringLiteral("no character selected (showing all)\n  Hulls\n    Jove Group\n  Plain\n"));
}

TEST(CorpCommands, UploadsToTheSharedHost)
{
    QTemporaryDir ftpRoot;
    // The peer serves `home`, and the settings below upload to the folder `corp` in it, so that
    // folder has to exist beforehand.
    QDir(ftpRoot.path()).mkpath(QStringLiteral("home/corp"));
    // User and password have to match `user` and `pass` in the settings below; there the password
    // is stored enciphered.
    FtpPeer ftp(ftpRoot.filePath(QStringLiteral("home")), QStringLiteral("bob:pw"));
    ASSERT_GT(ftp.port(), 0);
    const TSecure cipher;
    // Builds the section for the upload. The first arg() fills in the port, the second fills
    // password and key together. With no key the line is a bare `key=`, which the replacement
    // further down searches for.
    const auto settings = [&](const QString &key) {
        return QStringLiteral("[corpLink.Tor Vorn]\nenabled=1\nhost=127.0.0.1\nport=%1\nuser=bob\npass=%2\nfolder=corp\n"
                              "include=ISK balance=1#skill queue=0#my skills=1\nkey=%3\nemail=vorn@example.net\n")
            .arg(ftp.port())
            .arg(cipher.Encipher(QStringLiteral("pw")), key.isEmpty() ? QString() : cipher.Encipher(key))
            .toUtf8();
    };
    QTemporaryDir dir;
    const QString app = characterFolder(dir, settings(QString()));

    // No character is named, and the upload is made for Tor Vorn, whose section has `enabled=1`.
    const Result clear = run(app, {QStringLiteral("corp"), QStringLiteral("upload")});
    EXPECT_EQ(clear.exitCode, 0) << clear.out.toStdString() << clear.err.toStdString();
    EXPECT_TRUE(clear.out.endsWith(QStringLiteral(" [CorpUpload] upload for character Tor Vorn successful\n")))
        << clear.out.toStdString();
    const QByteArray local = readFileBytes(dir.filePath(QStringLiteral("Tor Vorn.corp.swx")));
    // The program keeps a local copy of what it sends, and both have to be the same byte for byte.
    EXPECT_EQ(readFileBytes(ftpRoot.filePath(QStringLiteral("home/corp/Tor Vorn.swx"))), local);
    // The first line holds a checksum of everything after its line end. Skipping two bytes passes
    // over both the carriage return and the line feed, since one byte more or less would change
    // the MD5.
    const qsizetype eol = local.indexOf("\r\n");
    const QByteArray document = local.mid(eol + 2);
    EXPECT_EQ(local.left(eol),
              "<!-- md5 control key: " + QCryptographicHash::hash(document, QCryptographicHash::Md5).toHex() + " -->");
    // The parts follow the `include` setting: skills and ISK balance are set to 1 and present, the
    // skill queue is set to 0 and absent.
    EXPECT_TRUE(document.contains("<characterSkills>"));
    EXPECT_TRUE(document.contains("<ISK>"));
    EXPECT_FALSE(document.contains("<characterQueue>"));
    EXPECT_TRUE(document.contains("<emailAddress>vorn@example.net</emailAddress>"));

    // With a shared key the file is enciphered with it.
    writeFileBytes(dir.filePath(QStringLiteral("settings.dat")), readFileBytes(dir.filePath(QStringLiteral("settings.dat")))
                                                                     .replace("\nkey=\n", QByteArray("\nkey=" + cipher.Encipher(QStringLiteral("corp secret")).toLatin1() + "\n")));
    const Result keyed = run(app, {QStringLiteral("corp"), QStringLiteral("upload"), QStringLiteral("Tor Vorn")});
    EXPECT_EQ(keyed.exitCode, 0) << keyed.out.toStdString();
    const QByteArray sent = readFileBytes(ftpRoot.filePath(QStringLiteral("home/corp/Tor Vorn.swx")));
    EXPECT_FALSE(sent.contains("md5"));
    // The file is sent as Base64 of RC4 output, with the 20 raw bytes of the SHA-1 of the shared
    // key as RC4 key. RC4 uses the same operation in both directions, so the function that
    // enciphers also deciphers. The hash is taken from the plain key, not from its enciphered form
    // in settings.dat.
    const QByteArray plain = TSecure::Rc4(QCryptographicHash::hash("corp secret", QCryptographicHash::Sha1),
                                          QByteArray::fromBase64(sent.trimmed()));
    EXPECT_TRUE(plain.startsWith("<!-- md5 control key: ")) << plain.left(60).toStdString();

    // A host that refuses: the failure line, exit status 1.
    writeFileBytes(dir.filePath(QStringLiteral("settings.dat")),
                   readFileBytes(dir.filePath(QStringLiteral("settings.dat")))
                       .replace(QByteArray("port=" + QByteArray::number(ftp.port())),
                                QByteArray("port=" + QByteArray::number(unusedLoopbackPort()))));
    const Result refused = run(app, {QStringLiteral("corp"), QStringLiteral("upload")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.out.contains(QStringLiteral(" [CorpUpload] upload for character Tor Vorn not successful: ")))
        << refused.out.toStdString();
    // An unknown character gives the same status 1 as a failed upload.
    EXPECT_EQ(run(app, {QStringLiteral("corp"), QStringLiteral("upload"), QStringLiteral("Nobody")}).exitCode, 1);
}
