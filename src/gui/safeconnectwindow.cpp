/*
 * Runs a browser dialog for the login and feeds each loaded page to m_logic, which decides what
 * happens next. A finished load arrives in loadFinished(), where the logic either names another
 * address or accepts the document. An accepted document is read back by readSource() and
 * pollSource() and ends in save(), which may load a further page and so start the round again.
 * Scripts in the page answer asynchronously, which is why the bytes travel through a page variable
 * that a timer polls.
 */
#include "safeconnectwindow.h"

#include "browserwindow.h"
#include "controller.h"
#include "prompter.h"

#ifdef SKW_HAVE_WEBENGINE
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {
// The document's bytes as the site sent them, from the browser's own cache or session (never the
// folded tree Chromium shows for XML). The answer is left in a page variable for polling.
const QString kReadSource = QStringLiteral(R"((function () {
  window.__skwSource = undefined;
  fetch(location.href, {cache: 'force-cache', credentials: 'include'})
    .then(function (r) { return r.arrayBuffer(); })
    .then(function (b) {
      var u = new Uint8Array(b), s = '';
      for (var i = 0; i < u.length; i += 8192) s += String.fromCharCode.apply(null, u.subarray(i, i + 8192));
      window.__skwSource = btoa(s);
    })
    .catch(function (e) { window.__skwSource = '!' + e; });
})();)");

// Reports main-frame navigations to the window before they start. Frames inside a page are not
// reported, and no navigation is refused.
class SafeConnectPage final : public QWebEnginePage {
public:
    SafeConnectPage(QWebEngineProfile *profile, QObject *parent, std::function<void()> beforeNavigation)
        : QWebEnginePage(profile, parent), m_before(std::move(beforeNavigation))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &, NavigationType, bool isMainFrame) override
    {
        if (isMainFrame)
            m_before();
        return true;
    }

private:
    // Calls back into the window, so the page must be gone before the window's members are; the
    // window's destructor sees to that by deleting the view.
    std::function<void()> m_before;
};
} // namespace

SafeConnectWindow::SafeConnectWindow(Controller &controller, QWidget *parent)
    : QDialog(parent), m_controller(controller), m_logic(controller.cfg(), controller.servers())
{
    PrepareWebEngine();
    setObjectName(QStringLiteral("safeConnect"));
    setWindowTitle(QStringLiteral("'safe' EVE insider connect"));
    // Its own profile in the application folder: cookies and cache, never a password.
    m_profile = new QWebEngineProfile(QStringLiteral("safeconnect"), this);
    // The folder names are appended to AppDir without a separator, so AppDir has to end with one.
    m_profile->setPersistentStoragePath(controller.cfg().AppDir + QStringLiteral("browser/safeconnect"));
    m_profile->setCachePath(controller.cfg().AppDir + QStringLiteral("browser/safeconnect-cache"));
    m_view = new QWebEngineView(this);
    // The page is a child of the view, so deleting the view deletes the page too.
    m_view->setPage(new SafeConnectPage(m_profile, m_view, [this] {
        m_logic.BeforeNavigation();
        showMessage();
    }));
    m_insider = new QPushButton(QStringLiteral("EVE Insider"), this);
    m_message = new QLineEdit(this);
    m_message->setReadOnly(true);
    auto *bar = new QHBoxLayout;
    bar->addWidget(m_insider);
    bar->addWidget(m_message, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_view, 1);
    layout->addLayout(bar);
    resize(900, 700);

    connect(m_insider, &QPushButton::clicked, this, [this] {
        // The logic is asked before the message is shown, so the line already speaks of this
        // request when the load begins.
        const QUrl address = m_logic.EveInsider();
        showMessage();
        m_view->load(address);
    });
    connect(m_view, &QWebEngineView::loadFinished, this, &SafeConnectWindow::loadFinished);
}

// The profile was made before the view and is also a child of this window. Left to the normal
// clean-up of children it could be destroyed while the page still uses it, so the view is deleted
// by hand here.
SafeConnectWindow::~SafeConnectWindow()
{
    // The page goes before its profile.
    delete m_view;
    m_view = nullptr;
}

// exec() blocks until the dialog closes. takeStored() is called only after that, so documents
// saved while the window was open are in its answer.
void SafeConnectWindow::run()
{
    prepare();
    exec();
    m_controller.SafeConnectClosed(m_logic.takeStored());
}

void SafeConnectWindow::prepare()
{
    // Outside the m_started test on purpose: the window is kept between openings, and the account
    // list may have changed since the last one.
    m_logic.setAccounts(m_controller.accounts());
    if (!m_started) {
        m_started = true;
        const QString file = m_controller.cfg().AppDir + QStringLiteral("safe.html");
        QFile page(file);
        // Truncated and written anew from the script, so a start page left by an earlier run is
        // replaced.
        if (page.open(QIODevice::WriteOnly | QIODevice::Truncate))
            page.write(m_controller.scripts().GetScript(QStringLiteral("safeaccess")).toUtf8());
        m_view->load(QUrl::fromLocalFile(file));
        m_logic.Started();
        showMessage();
    }
}

void SafeConnectWindow::showMessage()
{
    m_message->setText(m_logic.message());
}

void SafeConnectWindow::loadFinished(bool ok)
{
    // After a failed load the logic is not consulted and the message line keeps its text.
    if (!ok)
        return;
    const QUrl address = m_view->url();
    const QUrl next = m_logic.NavigationCompleted(address);
    showMessage();
    // Another address from the logic takes precedence: its load comes back here as a new
    // loadFinished(), and the present page is not read.
    if (!next.isEmpty()) {
        m_view->load(next);
        return;
    }
    bool training = false;
    if (m_logic.DocumentCompleted(address, &training)) {
        showMessage();
        readSource(address);
    }
}

// The script clears the page variable, fetches the document again and leaves either its bytes in
// base64 or an error text that starts with "!". runJavaScript() does not wait for the fetch, hence
// the polling. The address goes along so that a later page is not taken for this one.
void SafeConnectWindow::readSource(const QUrl &address)
{
    m_view->page()->runJavaScript(kReadSource);
    pollSource(address, 0);
}

// Each round waits 50 ms and then reads the variable, with null meaning no answer yet. waitedMs
// runs 0, 50, 100 and so on; at 14950 the next step would reach kSourceWaitMs, so polling ends
// after 300 reads and save() gets empty bytes. Time spent in the script calls is not counted.
void SafeConnectWindow::pollSource(const QUrl &address, int waitedMs)
{
    static constexpr int kStepMs = 50;
    // With this window as the context object, a pending shot is dropped if the window is
    // destroyed.
    QTimer::singleShot(kStepMs, this, [this, address, waitedMs] {
        // A page left meanwhile is not this document any more.
        if (!m_view || m_view->url() != address)
            return;
        m_view->page()->runJavaScript(QStringLiteral("window.__skwSource === undefined ? null : window.__skwSource"),
                                      [this, address, waitedMs](const QVariant &value) {
                                          const QString text = value.toString();
                                          if (text.isEmpty()) {
                                              if (waitedMs + kStepMs < kSourceWaitMs)
                                                  pollSource(address, waitedMs + kStepMs);
                                              else
                                                  save(address, QByteArray());
                                              return;
                                          }
                                          // "!" is not a base64 character, so a leading one can
                                          // only be the script's error mark. Such an answer
                                          // becomes empty bytes, the same as a timeout.
                                          save(address, text.startsWith(QLatin1Char('!'))
                                                            ? QByteArray()
                                                            : QByteArray::fromBase64(text.toLatin1()));
                                      });
    });
}

// Empty bytes stand for a failed read and never reach the logic. The three parts of the result are
// handled independently: an error replaces the message line, information goes to a prompt, and a
// next address is loaded.
void SafeConnectWindow::save(const QUrl &address, const QByteArray &text)
{
    const SafeConnect::Saved saved = text.isEmpty()
                                         ? SafeConnect::Saved{QStringLiteral("the page could not be read, nothing was saved"), {}, {}}
                                         : m_logic.SaveDocument(address, text);
    if (!saved.error.isEmpty())
        m_message->setText(saved.error);
    // Emitted on success too, then with an empty text, and ahead of the prompt and the next load.
    Q_EMIT documentHandled(saved.error);
    if (!saved.information.isEmpty())
        m_controller.prompter().info(saved.information);
    if (!saved.next.isEmpty())
        m_view->load(saved.next);
}

#endif // SKW_HAVE_WEBENGINE
