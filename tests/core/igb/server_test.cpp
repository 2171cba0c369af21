/*
 * Runs the page server on a real loopback port and talks to it over HTTP. Connections are handled
 * away from the interface thread, but pages are built on that thread's event loop, so clients run
 * on other threads while the test thread processes events. One test withholds those events on
 * purpose to provoke a timeout. The last test sends well-formed and malformed requests over 32
 * parallel connections while the model changes, then checks status codes and the files left on
 * disk.
 */
#include "igbworld.h"

#include "igb/httpserver.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <cstdlib>
#include <atomic>
#include <future>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
QCoreApplication &app()
{
    // QCoreApplication keeps references to argc and argv for its whole life, so they are static.
    // The object is created on first use and shared by the tests in this process.
    static int argc = 1;
    static char name[] = "skw_igb_tests";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *instance = new QCoreApplication(argc, argv);
    return *instance;
}

// Runs `work` on a thread of its own while this, the interface thread, keeps building pages.
template <class Work>
auto whilePumping(Work work)
{
    // The async policy is needed: a deferred task would never report ready and the loop below
    // would not end.
    auto done = std::async(std::launch::async, std::move(work));
    while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // get() also rethrows whatever the work threw, so a failure on the other thread surfaces in
    // the test.
    return done.get();
}

// One raw request on a connection of its own; the whole answer, or empty when none came.
std::string rawExchange(int port, const std::string &request)
{
    // A plain socket sends the bytes exactly as given, including ones that are not valid HTTP.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The timeout ends a recv that gets nothing within 15 seconds, so a silent server yields an
    // empty answer instead of a hanging test.
    timeval timeout{15, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        // send may accept only part of a large request, so the rest is offered again. MSG_NOSIGNAL
        // turns a connection closed by the server into an error return; otherwise SIGPIPE would
        // end the process. After a break the answer is still read, as the server may reply before
        // taking the whole body.
        for (size_t sent = 0; sent < request.size();) {
            const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += size_t(n);
        }
        // The status line is all that is looked at: the library keeps a connection open for a while
        // after answering a request it could not read.
        char buffer[4096];
        for (ssize_t n; answer.find("\r\n\r\n") == std::string::npos && (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
            answer.append(buffer, size_t(n));
    }
    ::close(fd);
    return answer;
}

int statusOf(const std::string &answer)
{
    // The prefix is nine characters long, so the number starts at offset 9. No answer gives -1,
    // which is in none of the expected status lists.
    return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(answer.c_str() + 9) : -1;
}
} // namespace

class IgbServerTest : public ::testing::Test {
protected:
    IgbServerTest()
    {
        // Port 0 lets the system pick a free port; server.Port() then gives the real number.
        // Members are built before this body runs, so the server is ready to start.
        server.SetPort(0);
        server.SetActive(true);
    }

    httplib::Result get(const std::string &path, const httplib::Headers &headers)
    {
        // The client has to run on another thread: if it blocked this one, nothing would build the
        // page it waits for. Capturing by reference works because whilePumping returns only after
        // the request is done.
        return whilePumping([&] {
            httplib::Client client("127.0.0.1", server.Port());
            return client.Get(path.c_str(), headers);
        });
    }

    QCoreApplication &m_app = app(); // before the server: pages are built on its event loop
    IgbWorld w;
    // Counts the pages really built, which lets the timeout test tell a dropped request from a
    // late one.
    std::atomic<int> built{0};
    // Declared last, so it is destroyed first, before the world and the counter that its callback
    // uses.
    THTTPserver server{[this](const TIgbRequest &request, bool untrusted) {
        ++built;
        return untrusted ? w.responder.NoTrustPage(request) : w.responder.Build(request);
    }};
};

TEST_F(IgbServerTest, trustHandshake_sharedRecord_andBothParameterForms)
{
    const std::string own = "127.0.0.1:" + std::to_string(server.Port());
    // The role abc is not a number; the record must then hold -1.
    const httplib::Headers untrusted{{"User-Agent", "EVE-minibrowser/2.0a1"}, {"eve.trusted", "no"}, {"eve.corprole", "abc"}};
    auto r = get("/queue", untrusted);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->get_header_value("eve.trustMe"), "http://" + own + "/");
    EXPECT_NE(r->body.find("<h1>Please trust this site</h1>"), std::string::npos);
    EXPECT_EQ(server.Record().corpRole, -1);

    // A Host header that is no host form is not sent back.
    auto hostile = untrusted;
    hostile.emplace("Host", "x\"><script>");
    r = get("/", hostile);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->get_header_value("eve.trustMe"), "http://" + own + "/");

    // Once the browser says it trusts the site, the trust header disappears and the queue page
    // itself is served.
    r = get("/queue", {{"User-Agent", "EVE-minibrowser/2.0a1"}, {"eve.trusted", "yes"}, {"eve.charname", "Aria Vex"}});
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->has_header("eve.trustMe"));
    EXPECT_NE(r->body.find("for: aria vex"), std::string::npos);
    // The next request names no character: the last one is kept.
    r = get("/ttt", {{"User-Agent", "EVE-minibrowser/2.0a1"}, {"eve.trusted", "yes"}});
    ASSERT_TRUE(r);
    EXPECT_NE(r->body.find("for: aria vex<br>"), std::string::npos);
    // An ordinary browser sees the shown character, whatever it says about trust.
    r = get("/ttt", {{"User-Agent", "Mozilla/5.0"}, {"eve.trusted", "no"}});
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->has_header("eve.trustMe"));
    EXPECT_NE(r->body.find("for: Aria Vex<br>"), std::string::npos);
    EXPECT_NE(r->body.find("<style"), std::string::npos);
    EXPECT_EQ(r->get_header_value("Content-Type"), "text/html; charset=utf-8");

    // global=1 is in the address and the other fields are in the body. The note turning up under a
    // G address shows that both sources were combined.
    auto posted = whilePumping([&] {
        httplib::Client client("127.0.0.1", server.Port());
        return client.Post("/notes/savenote?global=1", "subject=From+a+form&note=a%0D%0Ab",
                           "application/x-www-form-urlencoded");
    });
    ASSERT_TRUE(posted);
    EXPECT_NE(posted->body.find("<h1>Note saved</h1>"), std::string::npos);
    r = get("/notes/date=G20080303120000", {});
    ASSERT_TRUE(r);
    EXPECT_NE(r->body.find("<h1>From a form</h1>"), std::string::npos);
    EXPECT_NE(r->body.find("<p>a<br>b</p>"), std::string::npos);
}

TEST_F(IgbServerTest, busyInterfaceThread_gives503_andTheAbandonedPageIsNeverBuilt)
{
    // A short wait makes the timeout come quickly; it has to be set before the request is sent.
    server.SetPageWait(300);
    // This deliberately does not go through whilePumping, since processing events here would build
    // the page.
    auto answer = std::async(std::launch::async, [&] {
        httplib::Client client("127.0.0.1", server.Port());
        return client.Get("/");
    });
    // This thread is busy: no events are processed while the connection waits.
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    auto r = answer.get();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 503);
    // Only now would the queued page job get its turn. The count staying at 0 shows that it was
    // dropped when the connection gave up.
    QCoreApplication::processEvents();
    EXPECT_EQ(built.load(), 0);

    // The normal wait is restored so that the following page is not cut off after 300 ms.
    server.SetPageWait(THTTPserver::kDefaultPageWaitMs);
    r = get("/", {});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(built.load(), 1);
}

TEST_F(IgbServerTest, portInUse_reportsTheReason_andStopFreesThePort)
{
    THTTPserver second{[](const TIgbRequest &, bool) { return QString(); }};
    // The first server already listens on this port, so the start must throw and leave the second
    // one inactive.
    second.SetPort(server.Port());
    try {
        second.SetActive(true);
        ADD_FAILURE() << "a second server started on a port in use";
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find("Address already in use"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(second.Active());

    const int port = server.Port();
    server.SetActive(false);
    EXPECT_FALSE(server.Active());
    // The failed start does no lasting harm: the same object can be started again, on the same
    // port, once the first server has stopped.
    second.SetActive(true);
    EXPECT_TRUE(second.Active());
    EXPECT_EQ(second.Port(), port);
}

TEST_F(IgbServerTest, hostileAndGoodRequestsFrom32Connections_allAnswered_whileTheModelChanges)
{
    const int port = server.Port();
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    const std::string close = "Connection: close\r\n";
    std::string manyHeaders;
    for (int i = 0; i < 100; ++i)
        manyHeaders += "X-" + std::to_string(i) + ": v\r\n";
    struct Kind {
        std::string request;
        std::vector<int> statuses; // what it may get; empty: any answer or a closed connection
    };
    // Entry positions matter, as the worker loop picks out number 17. The request with a zero byte
    // passes its length, 24, because a plain C string would end at that byte. The split literal
    // after \x7f keeps the b from being read as a hex digit. The lengths 17 and 9 match their
    // bodies exactly.
    const std::vector<Kind> kinds{
        {"GET / HTTP/1.1\r\n" + host + close + "\r\n", {200}},
        {"GET /queue HTTP/1.1\r\n" + host + "User-Agent: EVE-minibrowser/2.0a1\r\neve.trusted: yes\r\neve.charname: Aria Vex\r\n" + close + "\r\n", {200}},
        {"GET /ttt HTTP/1.1\r\n" + host + close + "\r\n", {200}},
        {"GET /notes/ HTTP/1.1\r\n" + host + close + "\r\n", {200}},
        {"GET /minerals/calculate1?ore=veldspar&amount=1000 HTTP/1.1\r\n" + host + close + "\r\n", {200}},
        {"POST /notes/savenote HTTP/1.1\r\n" + host + close + "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 17\r\n\r\nsubject=s&note=%4", {200}},
        {"POST /notes/savenote HTTP/1.1\r\n" + host + close + "eve.charname: ../../evil\r\nUser-Agent: EVE-minibrowser/2.0a1\r\nContent-Length: 9\r\n\r\nsubject=s", {200}},
        {"GARBAGE\r\n\r\n", {400}},
        {"GET\r\n\r\n", {400}},
        {"\x01\x02\x03\r\n\r\n", {400}},
        {"GET /notes/date=%zz HTTP/1.1\r\n" + host + close + "\r\n", {200}},
        {"GET /%4 HTTP/1.1\r\n" + host + close + "\r\n", {200, 400}},
        {"GET /../../../etc/passwd HTTP/1.1\r\n" + host + close + "\r\n", {200}},
        {"GET /notes/%2f..%2f..%2fx HTTP/1.1\r\n" + host + close + "\r\n", {200}},
        {std::string("GET /notes/\0x HTTP/1.1\r\n", 24) + host + close + "\r\n", {200, 400}},
        {"GET /queue HTTP/1.1\r\n" + host + close + "eve.charname: a\x01\x7f" "b\r\neve.charname: c\r\n\r\n", {200, 400}},
        {"GET / HTTP/1.1\r\n" + close + manyHeaders + "\r\n", {400}},
        {"POST /notes/savenote HTTP/1.1\r\n" + host + close + "Content-Length: 200000\r\n\r\n" + std::string(200000, 'a'), {413}},
        {"GET /queue HTTP/1.1\r\nHost: \"><b>\r\n" + close + "\r\n", {200}},
        {"GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n" + host + close + "\r\n", {414, 400}},
        {"GET /minerals/calculate1?" + [] { std::string p; for (int i = 0; i < 100; ++i) p += "a=" + std::to_string(i) + "&"; return p; }() + " HTTP/1.1\r\n" + host + close + "\r\n", {400}},
    };

    // The model changes on the interface thread while pages are built.
    QTimer tick;
    // A plain int is enough: the timer callback and the final check both run on the interface
    // thread.
    int ticks = 0;
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
        ++ticks;
        // The values stay in a small range: skill points from 250 to 1249, and a price of 1.5, 2.5
        // or 3.5.
        w.pilot->SetSkillPoints(QStringLiteral("Navigation"), 250 + ticks % 1000);
        w.cfg.minerals.tritanium = 1.5 + ticks % 3;
    });
    tick.start(2);

    constexpr int kConnections = 32;
    constexpr int kRequests = 10000;
    // A shared ticket counter: each worker takes the next number until 10000 are handed out, so
    // the total is fixed however the threads share the work.
    std::atomic<int> next{0};
    std::atomic<int> wrong{0};
    std::mutex reportLock;
    std::vector<std::string> reports;
    // The whole pool runs as one task, leaving this thread free to build pages and fire the timer.
    // The workers are joined before the task ends, so the locals they refer to outlive them.
    whilePumping([&] {
        std::vector<std::thread> workers;
        for (int c = 0; c < kConnections; ++c)
            workers.emplace_back([&, c] {
                // Seeding with the worker's number gives each thread its own repeatable sequence.
                std::mt19937 random{unsigned(c)};
                for (int i; (i = next++) < kRequests;) {
                    // Mostly good pages; the slow oversized body now and then.
                    size_t k = random() % kinds.size();
                    // 17 is the position of the entry with the 200000-byte body. It is sent only
                    // when the ticket is a multiple of 50, and is otherwise replaced by the index
                    // page. An entry inserted before it would shift this number.
                    if (k == 17 && i % 50 != 0)
                        k = 0;
                    const int status = statusOf(rawExchange(port, kinds[k].request));
                    const auto &allowed = kinds[k].statuses;
                    if (std::find(allowed.begin(), allowed.end(), status) == allowed.end()) {
                        ++wrong;
                        std::lock_guard locker(reportLock);
                        // Only the first 20 mismatches are described, while the counter above
                        // takes in all of them.
                        if (reports.size() < 20)
                            reports.push_back("kind " + std::to_string(k) + " got " + std::to_string(status));
                    }
                }
            });
        for (std::thread &t : workers)
            t.join();
        return 0;
    });
    tick.stop();
    for (const std::string &report : reports)
        ADD_FAILURE() << report;
    EXPECT_EQ(wrong.load(), 0);
    // Makes sure the timer really fired during the run; otherwise the model would not have changed
    // under load.
    EXPECT_GT(ticks, 10);

    auto r = get("/", {});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    // Nothing was written outside the notes folder.
    const QStringList notes = QDir(w.cfg.NotesDir()).entryList(QDir::Files);
    // Requests from ordinary browsers save to the shown character's file, and the name with parent
    // folders must leave no file of its own.
    EXPECT_EQ(notes, (QStringList{QStringLiteral("aria vex.dat")})) << notes.join(u',').toStdString();
    EXPECT_FALSE(QFile::exists(w.dir.filePath(QStringLiteral("evil.dat"))));
    // Two levels up from the notes folder is the parent of the temporary one, where "../../evil"
    // would land.
    QDir parent(w.dir.path());
    parent.cdUp();
    EXPECT_FALSE(QFile::exists(parent.filePath(QStringLiteral("evil.dat"))));
}
