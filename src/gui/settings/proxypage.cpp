/*
 * Binds the proxy's address, login and FTP login type to cfg.Proxy through base class rows.
 */
#include "proxypage.h"

ProxyPage::ProxyPage(TCFG &cfg, QWidget *parent)
    : SettingsPage(QStringLiteral("Proxy"), cfg, parent) {
    using B = TSettingBinding;
    TProxySettings &p = cfg.Proxy;
    // The FTP login type is stored as the number beside its text. A stored number not listed here,
    // such as 9, shows as "none", and OK then writes 0.
    addRows({
        B::check(QStringLiteral("use proxyserver"), p.enabled),
        B::text(QStringLiteral("host"), p.host),
        B::number(QStringLiteral("port"), p.port, 1, 65535),
        B::check(QStringLiteral("basic authentication"), p.Authenticate),
        B::text(QStringLiteral("user"), p.username),
        B::secret(QStringLiteral("password"), p.password),
        B::choice<int>(QStringLiteral("FTP login type"), p.FTPtype,
                       {{QStringLiteral("none"), 0},
                        {QStringLiteral("UserSite"), 1},
                        {QStringLiteral("Site"), 2},
                        {QStringLiteral("Open"), 3},
                        {QStringLiteral("UserPass"), 4},
                        {QStringLiteral("Transparent"), 5}}),
    });
}
