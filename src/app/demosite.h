#pragma once

#include "storage/serversettings.h"

#include <QProcess>
#include <QString>

// The bundled simulated game site, for trying the program without an account anywhere: started on
// free loopback ports when the settings ask for it ([servers] demo=1) and stopped with the program.
class DemoSite {
public:
    ~DemoSite();

    // The site's program and its example data, installed or in the build tree; empty when absent.
    static QString Program();
    static QString DataFolder();
    static bool Available() { return !Program().isEmpty() && !DataFolder().isEmpty(); }

    // Starts the site (once) and waits until it names its ports; false with the reason otherwise.
    bool Start(QString *error);
    void Stop();
    bool Running() const { return m_process.state() == QProcess::Running && m_http > 0; }
    // Where the program finds the running site.
    TServerSettings Servers() const;

    static constexpr int kStartWaitMs = 10000;

private:
    QProcess m_process;
    int m_http = 0;
    int m_status = 0;
};
