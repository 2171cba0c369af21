/*
 * Paints a window by hand: a sky with a title above a band of credits that scrolls upward. A timer
 * advances one offset and requests a repaint of the band, and paintEvent() works out each line's
 * position from that offset. The mode decides the size and the way out: the start-up form closes
 * on a press anywhere, the other has a button with a strip kept free for it. Closing deletes the
 * window, so it must be created with new.
 */
#include "splashscreen.h"

#include "controller.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace {
constexpr int kWidth = 400;
constexpr int kPictureHeight = 150;
constexpr int kLineHeight = 16;
} // namespace

QStringList SplashScreen::credits()
{
    // An empty entry is a spacer that still takes a full line height when drawn.
    return {QStringLiteral("Skillwright"),
            QStringLiteral("a training companion for capsuleers"),
            QString(),
            QStringLiteral("design and code"),
            QStringLiteral("the Skillwright team"),
            QString(),
            QStringLiteral("built with"),
            QStringLiteral("Qt, expat, libcurl, zlib"),
            QStringLiteral("cpp-httplib, giflib, libarchive"),
            QString(),
            QStringLiteral("game data"),
            QStringLiteral("EVE Online static data export"),
            QStringLiteral("EVE Online is a trademark of CCP hf."),
            QString(),
            QStringLiteral("thanks to"),
            QStringLiteral("every pilot who sent a report"),
            QString(),
            QStringLiteral("fly safe o7")};
}

SplashScreen::SplashScreen(Mode mode, int skillDatabaseVersion, QWidget *parent)
    : QWidget(parent, mode == Mode::StartUp ? Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                            : Qt::Dialog),
      m_mode(mode), m_label(new QLabel(this)), m_scrollTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("splashScreen"));
    setAttribute(Qt::WA_DeleteOnClose);
    const QString version = QString::fromLatin1(Controller::kFileVersion);
    if (mode == Mode::StartUp) {
        setFixedSize(kWidth, 220);
        m_label->setText(QStringLiteral("v") + version + QStringLiteral(" (beta)"));
    } else {
        setWindowTitle(QStringLiteral("About Skillwright"));
        setFixedSize(kWidth, 310);
        m_label->setText(QStringLiteral("Skillwright v%1 (beta) - skills.xml v%2 ").arg(version).arg(skillDatabaseVersion));
        auto *close = new QPushButton(QStringLiteral("Close"), this);
        close->setObjectName(QStringLiteral("closeButton"));
        // Covers y 274 to 302, inside the bottom 40 pixels that paintEvent() keeps free of
        // credits; the three values have to change together.
        close->setGeometry(kWidth - 90, 310 - 36, 80, 28);
        connect(close, &QPushButton::clicked, this, &QWidget::close);
    }
    m_label->setObjectName(QStringLiteral("versionLabel"));
    m_label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    m_label->setGeometry(12, kPictureHeight - 28, kWidth - 24, 20);
    m_scrollTimer->setInterval(80);
    connect(m_scrollTimer, &QTimer::timeout, this, [this] {
        // 18 lines of 16 pixels plus 60 make 348 steps, so the offset runs from 0 to 347 and a
        // round takes about 28 seconds.
        m_scrollOffset = (m_scrollOffset + 1) % (static_cast<int>(credits().size()) * kLineHeight + 60);
        update(0, kPictureHeight, width(), height() - kPictureHeight);
    });
    m_scrollTimer->start();
}

QString SplashScreen::labelText() const
{
    return m_label->text();
}

void SplashScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient sky(0, 0, 0, kPictureHeight);
    sky.setColorAt(0, QColor(8, 14, 38));
    sky.setColorAt(1, QColor(36, 70, 120));
    p.fillRect(0, 0, width(), kPictureHeight, sky);
    p.setPen(QColor(255, 255, 255, 160));
    // Positions depend on i alone, so the dots stay put between repaints: i = 5 gives x = 485 %
    // 400 = 85 and y = 265 % 110 = 45.
    for (int i = 0; i < 60; ++i) // a fixed scatter of stars
        p.drawPoint((i * 97) % kWidth, (i * 53) % (kPictureHeight - 40));
    QFont title = font();
    title.setPointSize(24);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 30, width(), 50), Qt::AlignCenter, QStringLiteral("Skillwright"));

    const int creditsTop = kPictureHeight;
    const int creditsBottom = m_mode == Mode::About ? height() - 40 : height();
    // Filled before the clip is set, so the strip around the button gets the background too.
    p.fillRect(0, creditsTop, width(), height() - creditsTop, palette().window());
    p.setClipRect(0, creditsTop, width(), creditsBottom - creditsTop);
    p.setFont(font());
    p.setPen(palette().windowText().color());
    const QStringList lines = credits();
    // At offset 0 the first line starts at the lower edge, fully clipped; at offset 16 it has just
    // come into full view.
    int y = creditsBottom - m_scrollOffset;
    for (const QString &line : lines) {
        p.drawText(QRect(0, y, width(), kLineHeight), Qt::AlignHCenter, line);
        y += kLineHeight;
    }
}

void SplashScreen::mousePressEvent(QMouseEvent *)
{
    if (m_mode == Mode::StartUp)
        close();
}
