// skw-gamesite: a stand-in for the game's web site and its status port, for tests and demos.
// See README.md beside this file for the data folder, the switches and the answers.

#include "defaultportrait.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ensureSession() sets this cookie and sessionId() looks for it.
const char *const kSessionCookie = "ASPSESSIONIDSKWSITE";
// The download tests compare against this exact text, so a change here needs the same change in
// gamesite_test.cpp.
const char *const kLoginFormTag = R"(<form name="LoginForm" method="post" action="/login.asp?">)";

// ---------------------------------------------------------------- stop signal

// Written once at shutdown and never drained, so every poll() that includes it wakes and stays awake.
int g_stopPipe[2] = {-1, -1};
// Set before the byte goes into the pipe, so a thread woken by the pipe already finds it true and
// leaves its loop.
std::atomic<bool> g_stopping{false};

void requestStop()
{
    // exchange lets just the first caller write, so a repeated call does no harm.
    if (!g_stopping.exchange(true)) {
        const char byte = 'x';
        (void)!::write(g_stopPipe[1], &byte, 1);
    }
}

// Waits until fd hangs up, the program stops, or ms pass (ms < 0: no limit). True when stopping.
bool waitForHangupOrStop(int fd, int ms)
{
    // Without a limit this time is not used: the loop below skips the check and polls in slices of
    // one second.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
    while (!g_stopping) {
        pollfd fds[2] = {{g_stopPipe[0], POLLIN, 0}, {fd, POLLRDHUP, 0}};
        int wait = 1000;
        if (ms >= 0) {
            // Rounded up: a delay must never end short of its milliseconds.
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
            // Time is up without a stop, so the answer is false, the same as for a hangup. A
            // caller that has to tell these two apart cannot do it from the result.
            if (left <= 0)
                return false;
            wait = static_cast<int>(std::min<long long>(left, 1000));
        }
        // A negative fd leaves only the stop pipe in the poll, which turns the function into a
        // sleep that a shutdown can cut short. The delay fault uses it that way.
        const int n = ::poll(fds, fd >= 0 ? 2 : 1, wait);
        // POLLRDHUP also reports a peer that has closed just its sending side, so a client that
        // gives up is noticed without reading from the socket.
        if (n > 0 && fd >= 0 && (fds[1].revents & (POLLRDHUP | POLLHUP | POLLERR)))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- small text helpers

std::string readFile(const fs::path &path)
{
    // A missing file and an empty one both give an empty string. The callers build on that: they
    // fall back to a default or answer 404. Binary mode keeps the bytes of pictures and line ends
    // as they are.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string trim(const std::string &s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    // b is a character that is not blank, so the search from the end finds one too and the length
    // is at least 1.
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Accepts a text only if the whole of it is one decimal number: "42" gives 42, while "42x", an
// empty text and a value too large for long long give nothing. Query values, fault settings and
// the names under /proc/self/fd all pass through here.
std::optional<long long> toNumber(const std::string &s)
{
    if (s.empty())
        return std::nullopt;
    try {
        size_t used = 0;
        const long long v = std::stoll(s, &used, 10);
        // stoll stops at the first character it cannot use, so "42x" would otherwise pass as 42.
        if (used != s.size())
            return std::nullopt;
        return v;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// Works in one pass over the input, so the & of an entity just written is not escaped again: a<b&c
// becomes a&lt;b&amp;c. Apostrophes stay as they are, so attributes built with this need double
// quotes.
std::string xmlEscape(const std::string &s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string attribute(const std::string &tag, const std::string &name)
{
    // The leading \s keeps a search for name from matching the end of a longer attribute such as
    // nickname. Either kind of quote is accepted, and a missing attribute gives an empty string.
    const std::regex re("\\s" + name + R"(\s*=\s*["']([^"']*)["'])", std::regex::icase);
    std::smatch m;
    return std::regex_search(tag, m, re) ? m[1].str() : std::string();
}

// "dd/mm/yyyy hh:nn:ss" in GMT, the form of the training times.
std::string gmtText(std::time_t t)
{
    std::tm tm{};
    // The reentrant form is needed because pages are built on several worker threads at once.
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%d/%m/%Y %H:%M:%S", &tm);
    return buf;
}

// Training times written as ${now+SECONDS} stay in the future however old the data folder is.
std::string expandTimes(const std::string &text)
{
    static const std::regex re(R"(\$\{now([+-]\d+)?\})");
    std::string out;
    auto last = text.cbegin();
    // Read once for the whole text, so the distance between two times in one document is exactly
    // the difference of their shifts.
    const std::time_t now = std::time(nullptr);
    for (std::sregex_iterator it(text.cbegin(), text.cend(), re), end; it != end; ++it) {
        out.append(last, (*it)[0].first);
        // A plain ${now} has no shift and counts as 0; ${now+3600} gives the time one hour ahead.
        const long long shift = (*it)[1].matched ? std::stoll((*it)[1].str()) : 0;
        out += gmtText(now + static_cast<std::time_t>(shift));
        last = (*it)[0].second;
    }
    out.append(last, text.cend());
    return out;
}

// ---------------------------------------------------------------- site data

struct Account {
    std::string user;
    std::string password;
    long long sid = 0;
    // The order counts: with the first-sheet list, the first ID supplies the sheet and the rest
    // are named after it.
    std::vector<long long> characters;
    // Shown on the skill tree page when the account has no characters; if empty, a standard
    // sentence takes its place.
    std::string reason;
};

// The accounts, read once at start, and the files of the data folder, read again for each request,
// so an edited sheet shows at once while an edited accounts.ini needs a restart. Nothing changes
// accounts after load(), so the web threads read it without a lock and pointers from find() stay
// valid.
struct SiteData {
    fs::path root;
    std::vector<Account> accounts;

    // Reads sections of the form [user] followed by key=value lines. On the first line it cannot
    // use, it stops with a message naming that line; the accounts read so far stay in the list, so
    // the data must not be used after a failure.
    bool load(const fs::path &dir, std::string &error)
    {
        root = dir;
        std::ifstream in(dir / "accounts.ini");
        if (!in) {
            error = "cannot read " + (dir / "accounts.ini").string();
            return false;
        }
        std::string line;
        Account *current = nullptr;
        int lineNo = 0;
        while (std::getline(in, line)) {
            ++lineNo;
            line = trim(line);
            if (line.empty() || line[0] == '#' || line[0] == ';')
                continue;
            if (line.front() == '[' && line.back() == ']') {
                accounts.push_back({});
                // push_back may move the accounts, so current is taken anew after each one and not
                // kept across sections.
                current = &accounts.back();
                current->user = line.substr(1, line.size() - 2);
                // A default that differs for each account: 1000001 for the first, 1000002 for the
                // second. A sid line replaces it, and one that is not a number leaves it as it is.
                current->sid = 1000000 + static_cast<long long>(accounts.size());
                continue;
            }
            const auto eq = line.find('=');
            if (!current || eq == std::string::npos) {
                error = "accounts.ini line " + std::to_string(lineNo) + ": expected [user] or key=value";
                return false;
            }
            const std::string key = trim(line.substr(0, eq));
            const std::string value = trim(line.substr(eq + 1));
            // A key that matches none of these is passed over without an error.
            if (key == "password") {
                current->password = value;
            } else if (key == "sid") {
                current->sid = toNumber(value).value_or(current->sid);
            } else if (key == "reason") {
                current->reason = value;
            } else if (key == "characters") {
                std::stringstream ids(value);
                std::string id;
                while (std::getline(ids, id, ',')) {
                    // Blank parts are skipped, so a trailing comma in the list is allowed.
                    if (trim(id).empty())
                        continue;
                    const auto n = toNumber(trim(id));
                    if (!n) {
                        error = "accounts.ini line " + std::to_string(lineNo) + ": bad character ID " + id;
                        return false;
                    }
                    current->characters.push_back(*n);
                }
            }
        }
        return true;
    }

    // The comparison is exact, upper and lower case included. If a user has two sections, the
    // first one counts.
    const Account *find(const std::string &user) const
    {
        for (const auto &a : accounts)
            if (a.user == user)
                return &a;
        return nullptr;
    }

    fs::path characterDir(long long id) const { return root / "characters" / std::to_string(id); }

    // The sheet's own name attribute, so the name is written in one place only.
    std::string characterName(long long id) const
    {
        const std::string sheet = readFile(characterDir(id) / "sheet.xml");
        static const std::regex re(R"(<character\s[^>]*>)");
        std::smatch m;
        // Without a sheet or a character tag, the name is made from the ID, so a list entry still
        // has some name.
        if (std::regex_search(sheet, m, re))
            return attribute(m[0].str(), "name");
        return "Character " + std::to_string(id);
    }

    // Picks the file for one character: with source "old" it tries sheet.old.xml (or
    // training.old.xml) and falls back to sheet.xml. If that is missing too, the result is empty,
    // which characterXml() answers with 404 and characterList() with a plain list of names.
    std::string document(long long id, bool training, const std::string &source) const
    {
        const std::string stem = training ? "training" : "sheet";
        const fs::path dir = characterDir(id);
        // regex_match covers the whole value, so a dot or slash anywhere makes the source count as
        // not given, and the file name cannot lead out of the character's folder.
        if (!source.empty() && std::regex_match(source, std::regex("[A-Za-z0-9_-]+"))) {
            const fs::path variant = dir / (stem + "." + source + ".xml");
            if (fs::exists(variant))
                return expandTimes(readFile(variant));
        }
        return expandTimes(readFile(dir / (stem + ".xml")));
    }
};

// ---------------------------------------------------------------- switches

enum class FaultKind { Delay, Stall, Drop, Corrupt, Redirect, Http, LoginPage, Denied, Disabled };

// The words that --fault and the control page accept; usage() lists them again by hand.
const std::map<std::string, FaultKind> kFaultNames = {
    {"delay", FaultKind::Delay},     {"stall", FaultKind::Stall},         {"drop", FaultKind::Drop},
    {"corrupt", FaultKind::Corrupt}, {"redirect", FaultKind::Redirect},   {"http", FaultKind::Http},
    {"loginpage", FaultKind::LoginPage}, {"denied", FaultKind::Denied}, {"disabled", FaultKind::Disabled}};

// One armed fault. Site keeps them in the order they were added, and a request gets at most one of
// them, the first that fits. The numbers are there for each kind, but only delay reads ms, only
// corrupt reads byte and only http reads code.
struct Fault {
    FaultKind kind = FaultKind::Delay;
    std::string name;
    int ms = 1000;
    std::string path;  // exact request path; empty: every site path
    std::string query; // text the raw query must contain
    int count = 0;     // requests left to hit; 0: no limit
    int byte = 3;
    int code = 500;

    std::string describe() const
    {
        std::string s = name + " ms=" + std::to_string(ms) + " byte=" + std::to_string(byte) +
                        " code=" + std::to_string(code);
        if (!path.empty())
            s += " path=" + path;
        if (!query.empty())
            s += " query=" + query;
        s += " count=" + (count ? std::to_string(count) : std::string("unlimited"));
        return s;
    }
};

// Fills a fault from key/value pairs; the same keys serve the command line and the control page.
std::optional<Fault> makeFault(const std::multimap<std::string, std::string> &params, std::string &error)
{
    Fault f;
    auto value = [&](const char *key) -> std::optional<std::string> {
        const auto it = params.find(key);
        return it == params.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    const auto kind = value("fault");
    // The kind is checked first, because the at() below would throw for an unknown one.
    if (!kind || !kFaultNames.count(*kind)) {
        error = "unknown fault kind: " + kind.value_or("");
        return std::nullopt;
    }
    f.kind = kFaultNames.at(*kind);
    f.name = *kind;
    for (const char *key : {"ms", "count", "byte", "code"}) {
        if (const auto v = value(key)) {
            const auto n = toNumber(*v);
            // The upper limit keeps the value inside an int before the cast. Zero passes; for
            // count it means no limit.
            if (!n || *n < 0 || *n > 100000000) {
                error = std::string("bad number for ") + key + ": " + *v;
                return std::nullopt;
            }
            const int i = static_cast<int>(*n);
            if (!std::strcmp(key, "ms"))
                f.ms = i;
            else if (!std::strcmp(key, "count"))
                f.count = i;
            else if (!std::strcmp(key, "byte"))
                f.byte = i;
            else
                f.code = i;
        }
    }
    if (f.byte > 5) {
        error = "byte must be 0 to 5";
        return std::nullopt;
    }
    if (f.code < 100 || f.code > 599) {
        error = "code must be an HTTP status";
        return std::nullopt;
    }
    f.path = value("path").value_or("");
    f.query = value("query").value_or("");
    return f;
}

// Up and Starting send a full greeting, Short sends the beginning of one, Stall accepts and stays
// silent until the peer leaves, and Down closes the listening socket so that connections are
// refused.
enum class PortMode { Up, Starting, Down, Short, Stall };
const std::map<std::string, PortMode> kPortModes = {{"up", PortMode::Up},
                                                    {"starting", PortMode::Starting},
                                                    {"down", PortMode::Down},
                                                    {"short", PortMode::Short},
                                                    {"stall", PortMode::Stall}};

struct PortState {
    PortMode mode = PortMode::Up;
    int players = 610;
    int seconds = 120; // below 0: a "Start" greeting without a number
    int shortBytes = 20;
};

// ---------------------------------------------------------------- status port

// The greeting is 35 bytes: a length word of 31, then the payload. The player count sits at
// offsets 19 and 20 as low + 255 * high, the way the client reads it; the NULs are deliberate.
std::string greeting(const PortState &st)
{
    static const unsigned char kUp[35] = {31, 0, 0, 0, 0x7e, 0, 0, 0, 0, 0x14, 0x06, 0x04, 0xe8, 0x99, 0x02, 0, 0, 0,
                                          0x01, 0, 0, 0x2e, 0x07, 0, 0, 0x01, 0x03, 0, 0, 0x1b, 0, 0, 0, 0, 0x0b};
    std::string g(reinterpret_cast<const char *>(kUp), sizeof kUp);
    if (st.mode == PortMode::Starting) {
        std::string text = st.seconds >= 0 ? "Starting up (" + std::to_string(st.seconds) + " sec) "
                                           : "Starting up, please wait";
        // The text starts at offset 6 and has to fill the remaining 29 bytes exactly, so that the
        // greeting stays 35 bytes long. "Starting up (120 sec) " has 22 characters and gets 7
        // spaces.
        text.resize(35 - 6, ' ');
        g[5] = 0x13;
        g.replace(6, text.size(), text);
        return g;
    }
    // 65279 is the largest count two bytes can hold in this scheme, as 254 + 255 * 255; one more
    // would need a high byte of 256.
    const int players = std::clamp(st.players, 0, 254 + 255 * 255);
    // 610 becomes 100 here and 2 in the next byte. The divisor is 255, not 256, and has to match
    // the reader's formula.
    g[19] = static_cast<char>(players % 255);
    g[20] = static_cast<char>(players / 255);
    return g;
}

// Runs the port on a thread of its own. Other threads do not touch the socket; they leave a new
// state under the mutex, wake the thread through m_wake and wait until it reports the state as
// applied. start() comes first, and stop() works only after requestStop().
class StatusPort {
public:
    bool start(int port, const PortState &st, std::string &error)
    {
        m_state = st;
        if (::pipe(m_wake) != 0) {
            error = "pipe failed";
            return false;
        }
        // The port is opened even if it is to begin as down, because with port 0 the system picks
        // the number here, and that number has to be known for reporting and for opening it again
        // later.
        if (!openListener(port, error))
            return false;
        // Closed before the thread starts and before the number is reported, so a site begun as
        // down refuses from the first probe on.
        if (m_state.mode == PortMode::Down)
            closeListener();
        m_thread = std::thread([this] { run(); });
        return true;
    }

    int port() const { return m_port; }

    PortState state()
    {
        std::lock_guard lock(m_mutex);
        return m_state;
    }

    // Returns once the port thread has opened or closed the port, so that the next probe sees the mode.
    void setState(const PortState &st)
    {
        std::unique_lock lock(m_mutex);
        m_state = st;
        // Each change gets a number. run() copies state and number together and publishes the
        // number once the port fits the state, which is what the wait below looks for.
        const unsigned wanted = ++m_generation;
        const char byte = 'w';
        (void)!::write(m_wake[1], &byte, 1);
        // The wait releases the mutex, which run() needs to read the new state. The comparison is
        // >= because the thread may skip a state: if changes 1 and 2 arrive close together, it may
        // apply only 2, and that frees both callers. After five seconds the caller goes on
        // regardless.
        m_applied.wait_for(lock, std::chrono::seconds(5),
                           [&] { return m_appliedGeneration >= wanted || g_stopping; });
    }

    void stop()
    {
        // run() and the stalled connections end only when g_stopping is set, so calling this
        // before requestStop() would block. The port thread is joined first because it adds to
        // m_connections, which must not grow during the loop below.
        if (m_thread.joinable())
            m_thread.join();
        for (auto &t : m_connections)
            t.join();
        closeListener();
    }

private:
    bool openListener(int port, std::string &error)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Lets the same port be bound again while old connections on it still linger, which is
        // what happens when the mode goes from down back to up.
        const int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        if (::bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
            ::listen(m_listen, 16) != 0) {
            // The message is put together before the socket is closed, as closing may overwrite
            // errno.
            error = "status port: cannot listen on 127.0.0.1:" + std::to_string(port) + ": " +
                    std::strerror(errno);
            closeListener();
            return false;
        }
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len);
        // With port 0 this is the number the system chose; later openings pass it back in, so the
        // port keeps its number through a down phase.
        m_port = ntohs(addr.sin_port);
        return true;
    }

    void closeListener()
    {
        if (m_listen >= 0)
            ::close(m_listen);
        // The value -1 marks the port as closed, both for a second call and for run(), which
        // decides by it whether to open or close.
        m_listen = -1;
    }

    void run()
    {
        while (!g_stopping) {
            PortState st;
            unsigned generation = 0;
            {
                // State and number are copied under one lock, so the number published later
                // belongs to exactly this state.
                std::lock_guard lock(m_mutex);
                st = m_state;
                generation = m_generation;
            }
            // A refusal needs a closed port, not a closed connection.
            if (st.mode == PortMode::Down && m_listen >= 0) {
                closeListener();
            } else if (st.mode != PortMode::Down && m_listen < 0) {
                std::string error;
                // After a failure m_listen stays -1, so the next round tries again, at the latest
                // when the poll below times out after a second.
                if (!openListener(m_port, error))
                    std::cerr << error << std::endl;
            }
            {
                std::lock_guard lock(m_mutex);
                m_appliedGeneration = generation;
            }
            m_applied.notify_all();
            pollfd fds[3] = {{g_stopPipe[0], POLLIN, 0}, {m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
            // A closed port leaves m_listen at -1, so its entry, the last one, is left out of the
            // poll.
            const int n = ::poll(fds, m_listen >= 0 ? 3 : 2, 1000);
            if (n <= 0)
                continue;
            if (fds[1].revents & POLLIN) {
                // Takes up to 64 waiting bytes at once. Several changes in a row need just one
                // round, since the loop reads the newest state anyway.
                char buf[64];
                (void)!::read(m_wake[0], buf, sizeof buf);
            }
            if (m_listen >= 0 && (fds[2].revents & POLLIN)) {
                const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0)
                    answer(fd, state());
            }
        }
    }

    // Takes over fd: each case closes it, with Stall leaving that to its own thread.
    void answer(int fd, const PortState &st)
    {
        switch (st.mode) {
        case PortMode::Up:
        case PortMode::Starting:
        case PortMode::Short: {
            std::string g = greeting(st.mode == PortMode::Short ? PortState{PortMode::Up, st.players, 0, 0} : st);
            // The limit of 34 keeps a short greeting shorter than the full 35 bytes; 10 sends the
            // first ten bytes of a normal one.
            if (st.mode == PortMode::Short)
                g.resize(static_cast<size_t>(std::clamp(st.shortBytes, 0, 34)));
            (void)!::send(fd, g.data(), g.size(), MSG_NOSIGNAL);
            ::close(fd);
            break;
        }
        case PortMode::Stall:
            // A silent connection waits on a separate thread, so the port can go on accepting
            // others and react to a change of mode.
            m_connections.emplace_back([fd] {
                waitForHangupOrStop(fd, -1);
                ::close(fd);
            });
            break;
        // Reached when a connection was accepted just before the mode became down; it ends without
        // a byte.
        case PortMode::Down:
            ::close(fd);
            break;
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_applied;
    unsigned m_generation = 0;
    // Trails m_generation while a change is pending; setState() waits for it to catch up.
    unsigned m_appliedGeneration = 0;
    PortState m_state;
    int m_listen = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    std::vector<std::thread> m_connections; // used by the port thread only until stop() joins it
};

// ---------------------------------------------------------------- web site

class Site {
public:
    // The switches decide what is served: listFirstSheet chooses between the first character's
    // sheet with the other names added and a bare list of names, and quiet stops the echo of
    // requests to stderr but not the record of them.
    Site(SiteData data, std::vector<Fault> faults, bool listFirstSheet, bool quiet)
        : m_data(std::move(data)), m_faults(std::move(faults)), m_listFirstSheet(listFirstSheet), m_quiet(quiet)
    {
    }

    // Public because main() starts and stops it separately; the control page changes its state
    // from the web threads.
    StatusPort statusPort;

    bool start(int port, std::string &error)
    {
        // Stalled answers hold a worker each; the control page must still get one.
        m_server.new_task_queue = [] { return new httplib::ThreadPool(48); };
        // A connection that is kept open but idle holds a worker too, so it is given up after two
        // seconds.
        m_server.set_keep_alive_timeout(2);
        // The pages are registered before the listening thread exists, so the first request
        // already finds them all.
        route();
        // Binding happens here and not in the thread, so a failure can be returned to the caller
        // and the port number is known when start() returns.
        const int bound = port == 0 ? m_server.bind_to_any_port("127.0.0.1")
                                    : (m_server.bind_to_port("127.0.0.1", port) ? port : -1);
        if (bound < 0) {
            error = "cannot listen on 127.0.0.1:" + std::to_string(port);
            return false;
        }
        m_port = bound;
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        return true;
    }

    int port() const { return m_port; }

    void stop()
    {
        // requestStop() has to come first. The listening thread ends after its workers are done,
        // and a worker held by a stall fault returns only on a hangup or a stop.
        m_server.stop();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    using Handler = std::function<void(const httplib::Request &, httplib::Response &)>;

    void route()
    {
        // The game's pages are wrapped in site(), which adds the record and the faults. The two
        // control pages below are registered bare, so they neither use up a fault nor appear in
        // the record, and they still work when a fault hits every path.
        m_server.Get("/login.asp", site([this](auto &req, auto &res) { loginPage(req, res, false); }));
        m_server.Post("/login.asp", site([this](auto &req, auto &res) { login(req, res); }));
        m_server.Get("/character/xml.asp", site([this](auto &req, auto &res) { characterXml(req, res); }));
        m_server.Get("/character/skilltree.asp", site([this](auto &req, auto &res) { skillTree(req, res); }));
        m_server.Get("/motd.asp", site([this](auto &req, auto &res) { motd(req, res); }));
        m_server.Get("/", site([](auto &, auto &res) {
            setHtml(res, "<html><head><title>Skillwright</title></head><body>home</body></html>\r\n");
        }));
        m_server.Get("/skillwright/version.asp", site([this](auto &, auto &res) { makerFile(res, "version"); }));
        m_server.Get("/skillwright/news.xml", site([this](auto &, auto &res) { makerFile(res, "news"); }));
        m_server.Get("/skillwright/skills.xml", site([this](auto &, auto &res) { makerFile(res, "skills"); }));
        // Matches /serv.asp and the same name below any folder, such as /img/serv.asp.
        m_server.Get(R"(/(.*/)?serv\.asp)", site([this](auto &req, auto &res) { portrait(req, res); }));
        m_server.Get("/_control", [this](auto &req, auto &res) { control(req, res); });
        m_server.Get("/_control/requests", [this](auto &req, auto &res) { requests(req, res); });
    }

    // ---- sessions

    struct Session {
        std::string user; // empty until a login succeeds
    };

    std::string sessionId(const httplib::Request &req)
    {
        const std::string cookies = req.get_header_value("Cookie");
        const std::string key = std::string(kSessionCookie) + "=";
        const auto at = cookies.find(key);
        if (at == std::string::npos)
            return {};
        const auto from = at + key.size();
        // If no semicolon follows, find gives npos and the length becomes huge, which substr cuts
        // at the end of the text. "ASPSESSIONIDSKWSITE=ABC; x=1" gives ABC either way.
        return cookies.substr(from, cookies.find(';', from) - from);
    }

    // Like an ASP site, every visitor gets a session on first contact, logged in or not.
    std::string ensureSession(const httplib::Request &req, httplib::Response &res)
    {
        std::lock_guard lock(m_mutex);
        std::string id = sessionId(req);
        // An ID that is not in the map, for example from an earlier run, is replaced by a new one,
        // so the ID returned from here has an entry.
        if (!id.empty() && m_sessions.count(id))
            return id;
        static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        std::uniform_int_distribution<int> pick(0, 25);
        id.clear();
        // m_random is shared by the web threads, so drawing from it needs the lock taken above.
        for (int i = 0; i < 24; ++i)
            id += letters[pick(m_random)];
        m_sessions[id] = {};
        res.set_header("Set-Cookie", std::string(kSessionCookie) + "=" + id + "; path=/");
        return id;
    }

    // Gives three answers: nothing for a visitor without a session, an empty text for a session
    // without a login, and the user name after a login. loggedIn() refuses the first two in
    // different ways.
    std::optional<std::string> knownSession(const httplib::Request &req)
    {
        std::lock_guard lock(m_mutex);
        const std::string id = sessionId(req);
        // A request without the cookie looks up an empty ID, which is not in the map, as the IDs
        // made here have 24 letters.
        const auto it = m_sessions.find(id);
        if (it == m_sessions.end())
            return std::nullopt;
        return it->second.user;
    }

    // ---- pages

    static void setHtml(httplib::Response &res, const std::string &body)
    {
        res.set_content(body, "text/html; charset=ISO-8859-1");
    }

    static void setXml(httplib::Response &res, const std::string &body)
    {
        // The charset is a label and no conversion: bodies go out byte for byte, so the files in
        // the data folder must be stored in ISO-8859-1.
        res.set_content(body, "text/xml; charset=ISO-8859-1");
    }

    static std::string loginFormHtml(bool failed)
    {
        std::string html = "<html><head><title>EVE Online - Login</title></head><body>\r\n";
        if (failed)
            html += "<p class=\"error\">Login failed: the user name or password is not correct.</p>\r\n";
        html += kLoginFormTag;
        html += "\r\n<table><tr><td>Username</td><td><input type=\"text\" name=\"username\"></td></tr>\r\n"
                "<tr><td>Password</td><td><input type=\"password\" name=\"password\"></td></tr>\r\n"
                "<tr><td colspan=\"2\"><input type=\"checkbox\" name=\"Check\" value=\"OK\"> Save password</td></tr>\r\n"
                "<tr><td colspan=\"2\"><input type=\"submit\" name=\"Login\" value=\"login\"></td></tr></table>\r\n"
                "</form>\r\n</body></html>\r\n";
        return html;
    }

    void loginPage(const httplib::Request &req, httplib::Response &res, bool failed)
    {
        ensureSession(req, res);
        setHtml(res, loginFormHtml(failed));
    }

    void login(const httplib::Request &req, httplib::Response &res)
    {
        // The session is made before the password is checked, so a failed login leaves one behind.
        // The visitor's next request is then answered as not logged in, not as unknown.
        const std::string id = ensureSession(req, res);
        const std::string user = req.get_param_value("username");
        const Account *account = m_data.find(user);
        // The form's hidden fields are part of a real login; a client that leaves them out fails.
        const bool ok = account && account->password == req.get_param_value("password") &&
                        req.get_param_value("Check") == "OK" && req.get_param_value("Login") == "login";
        {
            std::lock_guard lock(m_mutex);
            // A failed attempt also empties the user of a session that was logged in before, so it
            // works as a logout.
            m_sessions[id].user = ok ? user : std::string();
        }
        if (!ok) {
            setHtml(res, loginFormHtml(true));
            return;
        }
        // The target page is requested separately with the cookie, so the session must already
        // carry the user at this point.
        res.set_redirect("/character/skilltree.asp?sid=" + std::to_string(account->sid));
    }

    // The logged-in account, or null with the refusal already written.
    const Account *loggedIn(const httplib::Request &req, httplib::Response &res, bool xml)
    {
        const auto user = knownSession(req);
        if (!user) {
            // The refusal hands out a session, so the same client, if it returns the cookie, gets
            // the login form on its second try and not this error again.
            ensureSession(req, res);
            if (xml)
                setXml(res, "<error>Access Denied</error>");
            else
                setHtml(res, loginFormHtml(false));
            return nullptr;
        }
        if (user->empty()) {
            // HTML even where XML was asked for: a client that downloads the list must recognise
            // the login form in the answer.
            setHtml(res, loginFormHtml(false));
            return nullptr;
        }
        // The name is found, because login() stores it only for an existing account and the
        // accounts do not change afterwards.
        return m_data.find(*user);
    }

    // Builds the answer to a request without a character ID. In the first-sheet form it takes the
    // first character's whole document and puts the others into it; otherwise, or if that document
    // cannot be used, it writes a list of names alone.
    std::string characterList(const Account &account, bool training, const std::string &source)
    {
        std::string others;
        for (size_t i = m_listFirstSheet ? 1 : 0; i < account.characters.size(); ++i) {
            const long long id = account.characters[i];
            others += "    <character name=\"" + xmlEscape(m_data.characterName(id)) + "\" characterID=\"" +
                      std::to_string(id) + "\" />\r\n";
        }
        if (m_listFirstSheet && !account.characters.empty()) {
            std::string doc = m_data.document(account.characters.front(), training, source);
            const auto close = doc.rfind("</characters>");
            if (close != std::string::npos) {
                const auto lineStart = doc.rfind('\n', close);
                // Inserting at the start of the line keeps the closing tag's indentation; if the
                // document is a single line, the entries go directly before the tag.
                doc.insert(lineStart == std::string::npos ? close : lineStart + 1, others);
                return doc;
            }
            // The first character was left out of the loop above because its sheet was to stand
            // for it. Without a usable sheet it has to be put back at the front, or the list would
            // lack it.
            others.insert(0, "    <character name=\"" + xmlEscape(m_data.characterName(account.characters[0])) +
                                 "\" characterID=\"" + std::to_string(account.characters[0]) + "\" />\r\n");
        }
        return "<?xml version='1.0' encoding='ISO-8859-1'?>\r\n<charactersheet>\r\n  <characters>\r\n" + others +
               "  </characters>\r\n</charactersheet>\r\n";
    }

    void characterXml(const httplib::Request &req, httplib::Response &res)
    {
        // The checks run in a fixed order: the login, then client, then the character. A visitor
        // who is not logged in sees the refusal for that even if the rest of the request is wrong
        // too.
        const Account *account = loggedIn(req, res, true);
        if (!account)
            return;
        if (req.get_param_value("client").empty()) {
            setXml(res, "<error>client missing</error>");
            return;
        }
        const bool training = req.get_param_value("m") == "t";
        const std::string source = req.get_param_value("source");
        // Only a missing parameter asks for the list. An empty characterID= counts as given, is no
        // number, and is refused below.
        if (!req.has_param("characterID")) {
            setXml(res, characterList(*account, training, source));
            return;
        }
        const auto id = toNumber(req.get_param_value("characterID"));
        const bool mine = id && std::find(account->characters.begin(), account->characters.end(), *id) !=
                                    account->characters.end();
        if (!mine) {
            setXml(res, "<error>Not your Character</error>");
            return;
        }
        const std::string doc = m_data.document(*id, training, source);
        // The character belongs to the account but has no file for this kind of document.
        if (doc.empty()) {
            res.status = 404;
            setHtml(res, "<html><body><h1>Not Found</h1></body></html>\r\n");
            return;
        }
        setXml(res, doc);
    }

    void skillTree(const httplib::Request &req, httplib::Response &res)
    {
        const Account *account = loggedIn(req, res, false);
        if (!account)
            return;
        std::string html = "<html><head><title>EVE Online - Skill Tree</title></head><body>\r\n";
        if (account->characters.empty()) {
            const std::string reason =
                account->reason.empty() ? "There are no characters on this account." : account->reason;
            // The reason follows the heading directly, and the tests look for both as one piece of
            // text. It goes into the page as HTML, without escaping.
            html += "<h1>Character Info</h1>" + reason + "\r\n";
        } else if (req.has_param("characterID")) {
            const auto id = toNumber(req.get_param_value("characterID"));
            html += "<h1>Skills</h1>\r\n";
            if (id && std::find(account->characters.begin(), account->characters.end(), *id) !=
                          account->characters.end())
                html += "<p>" + xmlEscape(m_data.characterName(*id)) + "</p>\r\n";
            else
                html += "<p>Not your Character</p>\r\n";
        } else {
            html += "<h1>Select a character</h1>\r\n";
            for (long long id : account->characters) {
                const std::string n = std::to_string(id);
                // The &amp; is the HTML form of a plain & in the address; a browser requests
                // /serv.asp?s=64&c=ID.
                html += "<a href=\"/character/skilltree.asp?characterID=" + n + "\"><img src=\"/serv.asp?s=64&amp;c=" +
                        n + "\" alt=\"" + xmlEscape(m_data.characterName(id)) + "\"></a>\r\n";
            }
        }
        setHtml(res, html + "</body></html>\r\n");
    }

    void motd(const httplib::Request &, httplib::Response &res)
    {
        std::string text = servedText("motd");
        // With neither a set text nor a file there is still a message, while the maker's files
        // answer 404 in that case.
        if (text.empty())
            text = "Welcome to Tranquility. Downtime is at 11:00 GMT.";
        res.set_content(text, "text/plain; charset=ISO-8859-1");
    }

    // The maker's files and the message of the day: the text set through the control page, else the
    // data folder's file (version.txt, news.xml, skills.xml, motd.txt).
    std::string servedText(const std::string &name)
    {
        {
            // The lock covers just the lookup; the file is read after it is released, so a slow
            // disk does not hold up other requests.
            std::lock_guard lock(m_mutex);
            const auto it = m_texts.find(name);
            // Having an entry is what counts, not its content: a text set to empty hides the file,
            // and the maker's page then answers 404.
            if (it != m_texts.end())
                return it->second;
        }
        static const std::map<std::string, std::string> kFiles{
            {"version", "version.txt"}, {"news", "news.xml"}, {"skills", "skills.xml"}, {"motd", "motd.txt"}};
        // at() throws for a name outside the table, so a new served text needs an entry here as
        // well as in the list in control().
        return readFile(m_data.root / kFiles.at(name));
    }

    void makerFile(httplib::Response &res, const std::string &name)
    {
        std::string text = servedText(name);
        if (text.empty()) {
            res.status = 404;
            setHtml(res, "<html><body><h1>Not Found</h1></body></html>\r\n");
            return;
        }
        // A version file can point at this very site.
        const std::string site = "http://127.0.0.1:" + std::to_string(m_port);
        // The marker ${site} is 7 characters long. The loop ends because the address put in its
        // place does not contain the marker.
        for (std::size_t at; (at = text.find("${site}")) != std::string::npos;)
            text.replace(at, 7, site);
        res.set_content(text, name == "version" ? "text/plain" : "text/xml");
    }

    void portrait(const httplib::Request &req, httplib::Response &res)
    {
        // The ID need not belong to an account, nor is a login needed; the size parameter s is not
        // looked at.
        const auto id = toNumber(req.get_param_value("c"));
        if (!id || *id <= 0) {
            res.status = 404;
            return;
        }
        std::string jpeg = readFile(m_data.characterDir(*id) / "portrait.jpg");
        // A character without a picture gets the built-in one, so a positive ID is answered with
        // an image.
        if (jpeg.empty())
            jpeg.assign(reinterpret_cast<const char *>(kDefaultPortrait), sizeof kDefaultPortrait);
        res.set_content(jpeg, "image/jpeg");
    }

    // ---- switches

    std::optional<Fault> takeFault(const httplib::Request &req)
    {
        // Choosing a fault and counting it down happen under one lock, so a fault with count=1
        // hits one request even if several arrive together.
        std::lock_guard lock(m_mutex);
        // The query is compared as it was sent, still URL-encoded: the text m=t is found in
        // client=SW00169&m=t but not in m%3Dt.
        const std::string query = req.target.find('?') == std::string::npos
                                      ? std::string()
                                      : req.target.substr(req.target.find('?') + 1);
        for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
            // The order in which the faults were added decides: the first that fits is used, and
            // later ones wait for the next request.
            if (!it->path.empty() && it->path != req.path)
                continue;
            if (!it->query.empty() && query.find(it->query) == std::string::npos)
                continue;
            // Copied before the countdown, because erase() destroys the entry. A fault with count
            // 0 is neither counted nor removed.
            Fault hit = *it;
            if (it->count > 0 && --it->count == 0)
                m_faults.erase(it);
            return hit;
        }
        return std::nullopt;
    }

    // httplib owns the connection; to end it without a byte we find its socket by the peer address.
    static int connectionSocket(const httplib::Request &req)
    {
        DIR *dir = ::opendir("/proc/self/fd");
        if (!dir)
            return -1;
        int found = -1;
        while (dirent *e = ::readdir(dir)) {
            // The folder's names are descriptor numbers; "." and ".." are not numbers and drop out
            // here.
            const auto fd = toNumber(e->d_name);
            if (!fd)
                continue;
            struct stat st {};
            if (::fstat(static_cast<int>(*fd), &st) != 0 || !S_ISSOCK(st.st_mode))
                continue;
            sockaddr_in peer{}, local{};
            socklen_t len = sizeof peer;
            // A listening socket has no peer, so this call fails for it and it is passed over.
            if (::getpeername(static_cast<int>(*fd), reinterpret_cast<sockaddr *>(&peer), &len) != 0 ||
                peer.sin_family != AF_INET)
                continue;
            len = sizeof local;
            ::getsockname(static_cast<int>(*fd), reinterpret_cast<sockaddr *>(&local), &len);
            // Both ports must fit, as the peer's port alone could also belong to a connection on
            // the status port.
            if (ntohs(peer.sin_port) == req.remote_port && ntohs(local.sin_port) == req.local_port) {
                found = static_cast<int>(*fd);
                break;
            }
        }
        ::closedir(dir);
        // The descriptor still belongs to httplib: callers may wait on it or shut it down but must
        // not close it. If nothing was found, the result is -1.
        return found;
    }

    void logRequest(const httplib::Request &req)
    {
        std::string line = req.method + " " + req.target;
        if (req.method == "POST") {
            // Form fields are written out for POST, since they are not part of the target. The
            // password is masked before the line is stored or printed.
            for (const auto &[key, value] : req.params)
                line += " " + key + "=" + (key == "password" ? std::string("***") : value);
        }
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(line);
        }
        if (!m_quiet)
            std::cerr << line << std::endl;
    }

    // Wraps a page so that each request is first recorded and then checked for a fault. The page
    // itself runs without a fault, after a delay and before a corruption; the other kinds answer
    // in its place, so a login that meets one of them does not change the session.
    Handler site(Handler page)
    {
        return [this, page](const httplib::Request &req, httplib::Response &res) {
            logRequest(req);
            const auto fault = takeFault(req);
            if (!fault) {
                page(req, res);
                return;
            }
            switch (fault->kind) {
            case FaultKind::Delay:
                // True means the program is stopping, so the page is skipped and the worker is
                // freed for the shutdown.
                if (waitForHangupOrStop(-1, fault->ms))
                    return;
                page(req, res);
                return;
            case FaultKind::Stall:
                // Holds this worker until the client gives up. If the socket was not found, the -1
                // passed on makes it wait for the stop alone.
                waitForHangupOrStop(connectionSocket(req), -1);
                res.set_header("Connection", "close");
                return;
            case FaultKind::Drop: {
                const int fd = connectionSocket(req);
                if (fd >= 0)
                    ::shutdown(fd, SHUT_RDWR);
                res.set_header("Connection", "close");
                return;
            }
            case FaultKind::Corrupt: {
                page(req, res);
                std::string body = res.body;
                // One byte is added and none replaced: a body of 100 bytes gets it after the first
                // 50 and becomes 101 long. set_content below then stores the new body under its
                // old type.
                body.insert(body.size() / 2, 1, static_cast<char>(fault->byte));
                res.set_content(body, res.get_header_value("Content-Type").c_str());
                return;
            }
            case FaultKind::Redirect:
                // The target is the request's own address, so a client that follows it gets the
                // same redirect again until the fault's count runs out.
                res.set_redirect(req.target);
                return;
            case FaultKind::Http:
                res.status = fault->code;
                setHtml(res, "<html><body><h1>Error " + std::to_string(fault->code) + "</h1></body></html>\r\n");
                return;
            case FaultKind::LoginPage:
                setHtml(res, loginFormHtml(false));
                return;
            case FaultKind::Denied:
                setXml(res, "<error>Access Denied</error>");
                return;
            case FaultKind::Disabled:
                setHtml(res, "<html><body><h1>Playerwebsite Temporarily Disabled</h1>"
                             "<p>The player web site is Temporarily Disabled for maintenance.</p></body></html>\r\n");
                return;
            }
        };
    }

    void control(const httplib::Request &req, httplib::Response &res)
    {
        std::string out;
        bool bad = false;
        // The reset is handled first, so one request can clear the old switches and set new ones.
        // It leaves the sessions, the record and the status port alone.
        if (req.has_param("reset")) {
            std::lock_guard lock(m_mutex);
            m_faults.clear();
            m_texts.clear();
        }
        for (const char *name : {"version", "news", "motd", "skills"}) {
            if (req.has_param(name)) {
                std::lock_guard lock(m_mutex);
                m_texts[name] = req.get_param_value(name);
            }
        }
        if (req.has_param("fault")) {
            // The values arrive already decoded, so a query given as m%3Dt reaches makeFault() as
            // m=t. That function looks up the keys it knows and ignores the rest.
            std::multimap<std::string, std::string> params(req.params.begin(), req.params.end());
            std::string error;
            if (const auto f = makeFault(params, error)) {
                std::lock_guard lock(m_mutex);
                m_faults.push_back(*f);
            } else {
                out += "error: " + error + "\n";
                bad = true;
            }
        }
        // Starts from the current state and changes only what was sent, so
        // status=starting&seconds=120 keeps the player count.
        PortState st = statusPort.state();
        bool portChanged = false;
        if (req.has_param("status")) {
            const auto it = kPortModes.find(req.get_param_value("status"));
            if (it == kPortModes.end()) {
                out += "error: unknown status mode\n";
                bad = true;
            } else {
                st.mode = it->second;
                portChanged = true;
            }
        }
        // Here bytes is the length of a short greeting; the similar key byte belongs to the
        // corrupt fault.
        for (const char *key : {"players", "seconds", "bytes"}) {
            if (!req.has_param(key))
                continue;
            const auto n = toNumber(req.get_param_value(key));
            // The -1 is allowed for the sake of seconds, where it asks for a greeting without a
            // number. Values beyond what a greeting can carry are cut to fit by greeting() and
            // answer().
            if (!n || *n < -1 || *n > 100000) {
                out += std::string("error: bad number for ") + key + "\n";
                bad = true;
                continue;
            }
            (!std::strcmp(key, "players") ? st.players : !std::strcmp(key, "seconds") ? st.seconds : st.shortBytes) =
                static_cast<int>(*n);
            portChanged = true;
        }
        // An error anywhere in the request leaves the port as it was, but texts and a valid fault
        // from the same request stay in force. No lock is held here, as setState() may wait up to
        // five seconds.
        if (portChanged && !bad)
            statusPort.setState(st);
        if (bad)
            res.status = 400;
        // The answer lists the switches as they stand after the change, below any errors, so a
        // caller sees at once what is armed.
        res.set_content(out + describe(), "text/plain");
    }

    std::string describe()
    {
        // The same form as the line main() prints at start.
        std::string out = "http=" + std::to_string(m_port) + " status=" + std::to_string(statusPort.port()) + "\n";
        const PortState st = statusPort.state();
        for (const auto &[name, mode] : kPortModes)
            if (mode == st.mode)
                out += "status mode=" + name;
        out += " players=" + std::to_string(st.players) + " seconds=" + std::to_string(st.seconds) +
               " bytes=" + std::to_string(st.shortBytes) + "\n";
        std::lock_guard lock(m_mutex);
        for (const auto &f : m_faults)
            out += "fault " + f.describe() + "\n";
        return out;
    }

    void requests(const httplib::Request &req, httplib::Response &res)
    {
        std::lock_guard lock(m_mutex);
        std::string out;
        // Reading and clearing share one lock, so a request that comes in meanwhile is kept for
        // the next reading and not lost.
        for (const auto &line : m_requests)
            out += line + "\n";
        if (req.has_param("clear"))
            m_requests.clear();
        res.set_content(out, "text/plain");
    }

    SiteData m_data;
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_mutex; // sessions, faults and the request record
    std::map<std::string, Session> m_sessions;
    // In the order they were added, which is also the order takeFault() tries them in.
    std::vector<Fault> m_faults;
    std::vector<std::string> m_requests;
    std::map<std::string, std::string> m_texts; // served instead of the data folder's files
    std::mt19937 m_random{std::random_device{}()};
    bool m_listFirstSheet;
    bool m_quiet;
};

// ---------------------------------------------------------------- command line

int usage(const char *error = nullptr)
{
    if (error)
        std::cerr << "skw-gamesite: " << error << "\n";
    std::cerr << "usage: skw-gamesite DATA_DIR [--http-port N] [--status-port N] [--list first|names]\n"
                 "         [--fault KIND[,ms=N][,path=P][,query=T][,count=N][,byte=N][,code=N]]...\n"
                 "         [--status up|starting|down|short|stall] [--players N] [--seconds N]\n"
                 "         [--short-bytes N] [--quiet]\n"
                 "KIND: delay stall drop corrupt redirect http loginpage denied disabled\n";
    // The exit code for a wrong command line; --help prints the same text but returns 0.
    return 2;
}

std::optional<int> number(const char *text, int low, int high)
{
    // A null text stands for an option at the end of the line without its value and is refused
    // like a bad number.
    const auto n = toNumber(text ? text : "");
    if (!n || *n < low || *n > high)
        return std::nullopt;
    return static_cast<int>(*n);
}

} // namespace

int main(int argc, char **argv)
{
    std::string dataDir;
    int httpPort = 0;
    int statusPortNumber = 0;
    bool listFirst = true;
    bool quiet = false;
    PortState port;
    std::vector<Fault> faults;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char *next = i + 1 < argc ? argv[i + 1] : nullptr;
        auto needNumber = [&](int low, int high, int &into) {
            const auto n = number(next, low, high);
            if (!n)
                return false;
            into = *n;
            // Steps over the value, so the loop does not read it as an option of its own. On
            // failure neither i nor the target has changed.
            ++i;
            return true;
        };
        if (arg == "--http-port") {
            if (!needNumber(0, 65535, httpPort))
                return usage("bad --http-port");
        } else if (arg == "--status-port") {
            if (!needNumber(0, 65535, statusPortNumber))
                return usage("bad --status-port");
        } else if (arg == "--players") {
            // The limit is the largest count the greeting can express.
            if (!needNumber(0, 65279, port.players))
                return usage("bad --players");
        } else if (arg == "--seconds") {
            if (!needNumber(-1, 100000, port.seconds))
                return usage("bad --seconds");
        } else if (arg == "--short-bytes") {
            if (!needNumber(0, 34, port.shortBytes))
                return usage("bad --short-bytes");
        } else if (arg == "--status") {
            if (!next || !kPortModes.count(next))
                return usage("bad --status");
            port.mode = kPortModes.at(next);
            ++i;
        } else if (arg == "--list") {
            if (!next || (std::strcmp(next, "first") && std::strcmp(next, "names")))
                return usage("bad --list");
            listFirst = !std::strcmp(next, "first");
            ++i;
        } else if (arg == "--fault") {
            if (!next)
                return usage("--fault needs a value");
            std::multimap<std::string, std::string> params;
            std::stringstream parts(next);
            std::string part;
            bool first = true;
            while (std::getline(parts, part, ',')) {
                const auto eq = part.find('=');
                // The first part is the kind and has no key: drop,path=/motd.asp,count=1 becomes
                // fault=drop, path=/motd.asp and count=1. Parts split at their first equals sign,
                // so query=m=t works, but a value cannot contain a comma.
                if (first)
                    params.emplace("fault", part);
                else if (eq == std::string::npos)
                    return usage(("bad --fault part: " + part).c_str());
                else
                    params.emplace(part.substr(0, eq), part.substr(eq + 1));
                first = false;
            }
            std::string error;
            const auto f = makeFault(params, error);
            if (!f)
                return usage(error.c_str());
            faults.push_back(*f);
            ++i;
        } else if (arg == "--quiet") {
            quiet = true;
        } else if (arg == "--help" || arg == "-h") {
            usage();
            // One folder is accepted; a second one ends up as an unknown argument.
            return 0;
        } else if (!arg.empty() && arg[0] != '-' && dataDir.empty()) {
            dataDir = arg;
        } else {
            return usage(("unknown argument: " + arg).c_str());
        }
    }
    if (dataDir.empty())
        return usage("no data folder");

    SiteData data;
    std::string error;
    if (!data.load(dataDir, error)) {
        std::cerr << "skw-gamesite: " << error << std::endl;
        return 1;
    }

    // Every thread inherits the blocked mask, so only sigwait below sees SIGINT and SIGTERM.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Has to happen before the first thread is started, since a thread takes its mask from the one
    // that creates it.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    // Created ahead of the Site, because the port thread polls the pipe as soon as it runs.
    if (::pipe2(g_stopPipe, O_CLOEXEC) != 0) {
        std::cerr << "skw-gamesite: pipe failed" << std::endl;
        return 1;
    }

    Site site(std::move(data), std::move(faults), listFirst, quiet);
    // The web site is not started if the status port fails. The lines below fit both cases: they
    // stop a port thread that is already running, because a std::thread destroyed while joinable
    // ends the program, and they do nothing harmful if there is none.
    if (!site.statusPort.start(statusPortNumber, port, error) || !site.start(httpPort, error)) {
        std::cerr << "skw-gamesite: " << error << std::endl;
        requestStop();
        site.statusPort.stop();
        return 1;
    }
    // Printed when both ports accept or refuse as configured, and flushed at once, so a parent
    // process can wait for this line and read the numbers chosen for port 0.
    std::cout << "http=" << site.port() << " status=" << site.statusPort.port() << std::endl;

    int signal = 0;
    sigwait(&stopSignals, &signal);
    // Wakes the delayed and stalled answers first, without which the two joins could wait forever.
    // The web site stops before the status port, because a control request may still be waiting
    // for the port thread.
    requestStop();
    site.stop();
    site.statusPort.stop();
    return 0;
}
