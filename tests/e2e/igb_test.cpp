// The in-game browser server of the real program, run headless: requests as the in-game browser and an
// ordinary browser send them, and the notes and calculator forms driven through headless Chromium.
#include "manycharacters.h"
#include "model/baseskillset.h"
#include "model/skillprocessor.h"
#include "storage/inifile.h"
#include "testsupport.h"

#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {
// Binding to port 0 makes the system pick an unused port. The number is read before the probe goes
// out of scope, and its destructor closes the socket, so the program started next can bind the
// same port.
int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QProcessEnvironment headlessEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without the two display variables the child cannot reach a desktop session even if the tests
    // run inside one. Dropping the platform variable means no Qt platform chosen by the caller's
    // shell reaches the program.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return env;
}

// An application folder with three characters and the server switched on at `port`.
void makeFolder(const QString &dir, int port)
{
    TBaseSkillSet skills;
    TSkillprocessor(skills).LoadFromFile(QStringLiteral(SKW_SOURCE_DIR "/data/skills.xml"));
    ManyCharactersOptions options;
    options.characters = 3;
    options.skills = 40;
    options.queueSteps = 4;
    // A failure here leaves only this function, so the two server settings below are not written
    // either. ASSERT_TRUE also needs the function to return void.
    ASSERT_TRUE(WriteManyCharacterFolder(dir, skills, options));
    // Must follow the folder writer, so that the two keys go into the settings file the program
    // will read.
    TIniFile ini(dir + QStringLiteral("/settings.dat"));
    ini.WriteBool(QStringLiteral("application"), QStringLiteral("HTTPserverEnabled"), true);
    ini.WriteInteger(QStringLiteral("application"), QStringLiteral("HTTPserverPort"), port);
}

// Owns one run of the program: the constructor starts it and waits until the server answers, get()
// sends requests, and stop() ends it for tests that check the exit code. The destructor covers
// tests that return early on a failed ASSERT.
class RunningProgram {
public:
    RunningProgram(const QString &appDir, int port) : m_port(port)
    {
        m_process.setProcessEnvironment(headlessEnvironment());
        m_process.start(QStringLiteral(SKW_BINARY), {QStringLiteral("--appdir"), appDir, QStringLiteral("--headless")});
        httplib::Client client("127.0.0.1", port);
        // Polls until there is a reply; whatever its HTTP status, it ends the loop. With 300
        // pauses of 50 ms the waiting comes to about 15 seconds. If no reply comes, the
        // constructor still returns, and the first request of the test shows the failure.
        for (int i = 0; i < 300 && !client.Get("/"); ++i)
            QThread::msleep(50);
    }
    ~RunningProgram()
    {
        // Does nothing after a stop() that saw the process end. Otherwise it asks politely, waits
        // 20 seconds and then kills. The tests declare the program after their QTemporaryDir, so
        // the process is gone before its folder is deleted.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(20000))
                m_process.kill();
            m_process.waitForFinished();
        }
    }
    // Gives the exit code, or -1 if the process was ended by a signal. A program that did not
    // handle the termination request itself would be ended by it and give -1, so an expected 0
    // also shows an orderly shutdown.
    int stop()
    {
        m_process.terminate();
        m_process.waitForFinished(20000);
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    // Each request uses a new client, so no connection is carried over. The result tests false
    // when no reply came, so check it before using `->`.
    httplib::Result get(const std::string &path, const httplib::Headers &headers = {})
    {
        httplib::Client client("127.0.0.1", m_port);
        return client.Get(path.c_str(), headers);
    }

private:
    int m_port;
    QProcess m_process;
};

// Headless Chromium loads `url` and gives the document as it stands once the page has settled
// (following the navigation of a submitted form).
QString chromium(const QString &url, const QString &profile)
{
    QProcess p;
    // `--dump-dom` prints the document as Chromium serializes it, not the bytes the server sent.
    // The virtual time budget lets the page's timers and navigation run on before the dump.
    p.start(QStringLiteral("chromium"),
            {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
             QStringLiteral("--no-first-run"), QStringLiteral("--user-data-dir=") + profile,
             QStringLiteral("--virtual-time-budget=5000"), QStringLiteral("--dump-dom"), url});
    // Also false if Chromium could not be started. The failure is not fatal: the caller gets
    // whatever was printed so far.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "chromium did not finish: " << url.toStdString();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A page of our own that fills the server's own form (taken from `formPage`) and submits it.
QString formDriver(const QString &dir, const QString &formPage, int port, const QString &fill)
{
    // The match is greedy and runs across line breaks, so it reaches from the first `<form` to the
    // last `</form>` of the page.
    static const QRegularExpression formPattern(QStringLiteral("<form[^>]*>.*</form>"),
                                                QRegularExpression::DotMatchesEverythingOption);
    QString form = formPattern.match(formPage).captured(0);
    EXPECT_FALSE(form.isEmpty()) << formPage.toStdString();
    form.replace(QStringLiteral("action=\"/"), QStringLiteral("action=\"http://127.0.0.1:%1/").arg(port));
    // The script follows the form, so `document.forms[0]` exists when it runs, and `fill` can use
    // it as `f`. If `fill` throws, submit() is not reached. Passing both strings to one arg() call
    // keeps a `%2` inside the form from being taken for a placeholder.
    const QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>%1<script>"
                                        "const f = document.forms[0];\n%2\nf.submit();</script></body></html>")
                             .arg(form, fill);
    // Each call overwrites the same file, so load the returned address before making the next
    // driver page.
    const QString path = dir + QStringLiteral("/driver.html");
    writeFileBytes(path, html.toUtf8());
    return QStringLiteral("file://") + path;
}
} // namespace

TEST(IgbServer, requestsOfTheInGameBrowserAndAnOrdinaryOne)
{
    QTemporaryDir dir;
    const int port = freePort();
    makeFolder(dir.path(), port);
    RunningProgram program(dir.path(), port);

    // An in-game browser that does not trust the site yet gets the request for trust, with the
    // server's own address in the `eve.trustMe` header.
    auto r = program.get("/", {{"User-Agent", "EVE-minibrowser/2.0a1"}, {"eve.trusted", "no"}, {"Host", "127.0.0.1:" + std::to_string(port)}});
    ASSERT_TRUE(r) << "server did not answer";
    EXPECT_EQ(r->get_header_value("eve.trustMe"), "http://127.0.0.1:" + std::to_string(port) + "/");
    EXPECT_NE(r->body.find("Please trust this site"), std::string::npos);

    // Once trusted, the browser names its character and the page is for that one, here the second
    // of three. The queue page writes the name in lower case, while `/ttt` below keeps its
    // capitals.
    r = program.get("/queue", {{"User-Agent", "EVE-minibrowser/2.0a1"}, {"eve.trusted", "yes"}, {"eve.charname", "Scale Pilot 02"}});
    ASSERT_TRUE(r);
    EXPECT_NE(r->body.find("for: scale pilot 02\r\n<ol>\r\n<li>"), std::string::npos) << r->body;
    // An ordinary browser is shown the first character of the list.
    r = program.get("/ttt");
    ASSERT_TRUE(r);
    EXPECT_NE(r->body.find("for: Scale Pilot 01<br>"), std::string::npos) << r->body.substr(0, 600);
    EXPECT_NE(r->body.find("<br><b>TRAINING TIME from  "), std::string::npos);

    EXPECT_EQ(program.stop(), 0);
}

TEST(IgbServer, portInUse_isReportedAndTheProgramGoesOn)
{
    QTemporaryDir dir;
    // Keeps listening until the test ends, so the port stays taken for the whole run of the
    // program.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    makeFolder(dir.path(), holder.serverPort());
    QProcess p;
    p.setProcessEnvironment(headlessEnvironment());
    p.start(QStringLiteral(SKW_BINARY), {QStringLiteral("--appdir"), dir.path(), QStringLiteral("--run-for"), QStringLiteral("0")});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("unable to start HTTP server: Address already in use"))) << err.toStdString();
}

TEST(IgbServer, notesAndCalculatorFormsThroughChromium)
{
    if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
        GTEST_SKIP() << "chromium is not installed";
    QTemporaryDir dir;
    // The application folder, the browser profile and the driver page lie side by side, so
    // Chromium writes nothing into the folder under test.
    const QString appDir = dir.filePath(QStringLiteral("app"));
    QDir().mkpath(appDir);
    const QString profile = dir.filePath(QStringLiteral("profile"));
    const int port = freePort();
    makeFolder(appDir, port);
    RunningProgram program(appDir, port);
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);

    // A new note, typed into the server's form: a line break, markup and a non-ASCII letter.
    auto form = program.get("/notes/newnote");
    ASSERT_TRUE(form);
    // The doubled backslash leaves `\n` for JavaScript to turn into a line break in the note.
    QString dom = chromium(formDriver(dir.path(), QString::fromStdString(form->body), port,
                                      QStringLiteral("f.subject.value = 'Ore run <b>é</b>';\n"
                                                     "f.note.value = 'first line\\nsecond & <last>';")),
                           profile);
    EXPECT_TRUE(dom.contains(QStringLiteral("Note saved"))) << dom.toStdString();

    dom = chromium(base + QStringLiteral("/notes/"), profile);
    // The entities show that the markup in the subject arrived as text and did not become a `<b>`
    // element. The 14 digits identify the note in the addresses used below.
    static const QRegularExpression link(QStringLiteral("href=\"/notes/date=([0-9]{14})\">Ore run &lt;b&gt;é&lt;/b&gt;</a>"));
    const QString date = link.match(dom).captured(1);
    ASSERT_FALSE(date.isEmpty()) << dom.toStdString();
    dom = chromium(base + QStringLiteral("/notes/date=") + date, profile);
    EXPECT_TRUE(dom.contains(QStringLiteral("<p>first line<br>second &amp; &lt;last&gt;</p>"))) << dom.toStdString();

    // Edited through the edit form, which comes back filled in.
    form = program.get("/notes/editnote/date=" + date.toStdString());
    ASSERT_TRUE(form);
    // A note that came back changed makes the script throw before it submits, and then "Note
    // saved" is missing from the result.
    dom = chromium(formDriver(dir.path(), QString::fromStdString(form->body), port,
                              QStringLiteral("if (f.note.value !== 'first line\\nsecond & <last>') throw 'not filled';\n"
                                             "f.subject.value = 'Ore run done';")),
                   profile);
    EXPECT_TRUE(dom.contains(QStringLiteral("Note saved"))) << dom.toStdString();
    EXPECT_TRUE(chromium(base + QStringLiteral("/notes/"), profile).contains(QStringLiteral(">Ore run done</a>")));
    // Requests without a character header act for the first character, whose name is in lower case
    // in the file name.
    EXPECT_TRUE(QFile::exists(appDir + QStringLiteral("/notes/scale pilot 01.dat")));

    // Prices with a decimal comma, then a calculation with the form of the calculator's index.
    form = program.get("/minerals/setprices");
    ASSERT_TRUE(form);
    dom = chromium(formDriver(dir.path(), QString::fromStdString(form->body), port, QStringLiteral("f.trit.value = '2,5';")), profile);
    EXPECT_TRUE(dom.contains(QStringLiteral("Settings saved"))) << dom.toStdString();
    form = program.get("/minerals/");
    ASSERT_TRUE(form);
    dom = chromium(formDriver(dir.path(), QString::fromStdString(form->body), port,
                              QStringLiteral("f.ore.value = 'veldspar'; f.amount.value = '1000';")),
                   profile);
    EXPECT_TRUE(dom.contains(QStringLiteral("yield when refining 1000 units of veldspar:"))) << dom.toStdString();
    // 1,923 at the price of 2.5 set above makes 4,807.5, shown without its fraction. This proves
    // that `2,5` was read as a decimal number.
    EXPECT_TRUE(dom.contains(QStringLiteral("1,923 tritanium: 4,807 isk"))) << dom.toStdString();
    EXPECT_TRUE(dom.contains(QStringLiteral("unrefined veldspar: 1")));

    EXPECT_EQ(program.stop(), 0);
    // Read after the program has ended. The price typed with a comma is stored with a point.
    EXPECT_TRUE(QString::fromUtf8(readFileBytes(appDir + QStringLiteral("/settings.dat"))).contains(QStringLiteral("tritanium=2.5")));
}
