#pragma once

// Which proxy a connection to a host goes through: the operator's mode and URLs in the settings
// store, what the system says in automatic mode (the environment's http_proxy, https_proxy,
// all_proxy and no_proxy in either case, or else the desktop's proxy settings: GNOME through
// `gsettings`, KDE's kioslaverc), the hosts that always go direct (the no_proxy list and
// loopback), and a proxy on this machine that is not running (its connection refused within
// 300 ms), which is logged and passed by. Free functions, callable from any thread: the settings
// store is read afresh on each call, the system's settings at most every ten seconds.
//
// Keys (organisation "Ostrel", application "Selvane"):
//   proxy_mode        "auto" (default), "manual" (the keys below) or "off"
//   proxy_http_url    e.g. "http://127.0.0.1:8080" (HTTP and HTTPS inputs and targets)
//   proxy_socks_url   e.g. "socks5://user:password@127.0.0.1:1080" (RTMP, RTMPS, RTSP, TCP)
//   proxy_url         one proxy for both when the specific key is empty (its scheme tells which)
//
// Reports: log lines "ProxySettings: ..." (credentials never shown).

#include <QString>

namespace selvane::proxy {

enum class Mode
{
    Auto,
    Manual,
    Off,
};

Mode mode();
QString modeName(Mode mode); // "auto", "manual", "off"

// One proxy server. A URL without a scheme is taken as SOCKS5 or HTTP as asked, without a port
// as 1080 (SOCKS) or 8080 (HTTP).
struct Server
{
    QString scheme; // "socks5", "socks5h", "http", "https" ...
    QString host;
    quint16 port = 0;
    QString user;
    QString password;

    bool isValid() const { return !host.isEmpty() && port != 0; }
    bool isSocks() const { return scheme.startsWith(QLatin1String("socks")); }
    // scheme://[user:password@]host:port
    QString url() const;
    // host:port, for log lines and the operator
    QString endpoint() const;
};
Server parseServer(const QString &text, bool socks);

// What the system says, as found.
struct SystemProxy
{
    QString http;
    QString https;
    QString socks;
    QString noProxy; // comma-separated
    QString source;  // "environment", "GNOME", "KDE" or empty when nothing was found
};
SystemProxy systemProxy();

// True when `host` goes direct whatever the proxy: loopback names and addresses, and the hosts
// of a no_proxy list ("*", names, ".domain" or "domain" suffixes, addresses, IPv4 CIDR blocks;
// a ":port" on an entry is ignored).
bool bypassesProxy(const QString &host, const QString &noProxy);
// Loopback, or this machine's own name.
bool isOnThisMachine(const QString &host);

// The proxy a TCP connection to `host` goes through (SOCKS), or an invalid Server for direct.
// With `checkRunning`, a proxy on this machine that refuses connections is logged and passed by.
Server socksProxyFor(const QString &host, bool checkRunning = true);
// The HTTP proxy for an HTTP (tls false) or HTTPS (tls true) connection to `host`, the same way.
Server httpProxyFor(const QString &host, bool tls, bool checkRunning = true);

// A proxy on this machine whose port refuses connections (tried within 300 ms).
bool isLocalAndNotRunning(const Server &server);

// The HTTP proxy URL in force for any host, empty when none.
QString httpProxyUrl();
// "host:port" of the SOCKS5 proxy in force for any host, empty when none.
QString socksEndpoint();

} // namespace selvane::proxy
