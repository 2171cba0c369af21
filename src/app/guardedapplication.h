#pragma once

#include <QEvent>
#include <QObject>
#include <QString>
#include <exception>
#include <functional>

// An application object whose event delivery catches what escapes an event handler or timer, so one
// failing handler is reported instead of ending the program.
template <class Base>
class GuardedApplication final : public Base {
public:
    using Handler = std::function<void(const QString &message)>;

    GuardedApplication(int &argc, char **argv) : Base(argc, argv) {}

    void setExceptionHandler(Handler handler) { m_handler = std::move(handler); }

    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return Base::notify(receiver, event);
        } catch (const std::exception &e) {
            report(QString::fromUtf8(e.what()));
        } catch (...) {
            report(QStringLiteral("unknown exception"));
        }
        return false;
    }

private:
    void report(const QString &message)
    {
        if (m_handler)
            m_handler(message);
    }

    Handler m_handler;
};
