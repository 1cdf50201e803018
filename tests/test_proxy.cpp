// Streams through real SOCKS5 proxies on this machine: the headless program publishes to
// nginx-rtmp and takes an input channel from it through microsocks (with and without a user),
// through dante, and RTMPS through a TLS terminator, each read back with ffprobe; a wrong
// password and a killed proxy; a hostile proxy (wrong version, refusals, truncated and endless
// replies, silence) against the relay and against live targets that must keep trying; the relay
// serving loopback peers only; the Network Proxy dialog's test, OK and Cancel.

#include "TestSupport.h"
#include "app/Language.h"
#include "engine/Engine.h"
#include "net/SocksTcpRelay.h"
#include "panels/ProxyDialog.h"

#include <QApplication>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QtTest>
#include <csignal>
#include <unistd.h>

using namespace testsupport;
using namespace selvane;

namespace {

const QString kBinary = testsupport::builtProgram("SELVANE_BINARY");
const QString kSignal = "lavfi://testsrc2=size=320x180:rate=30[out0];sine=frequency=800[out1]";

// A radio button takes clicks on its mark and label only: click the mark.
void clickRadio(QRadioButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

template <typename T> T *named(QWidget *root, const QString &name)
{
    for (T *widget : root->findChildren<T *>())
        if (widget->accessibleName() == name)
            return widget;
    return nullptr;
}

// This machine's name and its IPv4 address: a destination that is not loopback by name (so the
// proxy applies) and that the proxies reach on this machine.
bool localDestination(QString *name, QString *address)
{
    *name = QHostInfo::localHostName();
    if (name->isEmpty() || name->compare("localhost", Qt::CaseInsensitive) == 0)
        return false;
    for (const QHostAddress &a : QHostInfo::fromName(*name).addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol) {
            *address = a.toString();
            return true;
        }
    return false;
}

QHostAddress nonLoopbackAddress()
{
    for (const QHostAddress &a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a;
    return {};
}

// A background process whose output is kept.
struct Background
{
    QProcess process;
    Background() { process.setProcessChannelMode(QProcess::MergedChannels); }
    ~Background() { stop(); }
    bool start(const QString &program, const QStringList &args,
               const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
    {
        process.setProcessEnvironment(env);
        process.start(program, args);
        return process.waitForStarted(5000);
    }
    QByteArray output()
    {
        m_out += process.readAll();
        return m_out;
    }
    void stop()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.kill();
        process.waitForFinished(3000);
    }
    QByteArray m_out;
};

bool waitForPort(const QString &host, quint16 port, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QTcpSocket probe;
        probe.connectToHost(host, port);
        if (probe.waitForConnected(200))
            return true;
        QTest::qWait(50);
    }
    return false;
}

// nginx with the rtmp module on the destination address, and optionally a TLS terminator in front
// of it (the stream module with a certificate made now) that logs the server name it was asked.
struct Nginx
{
    QTemporaryDir dir;
    Background bg;
    quint16 rtmpPort = freeTcpPort();
    quint16 tlsPort = freeTcpPort();
    QString certificate() const { return dir.filePath("cert.pem"); }
    QByteArray sniLog() const { return readAll(dir.filePath("sni.log")); }

    bool start(const QString &address, const QString &tlsName)
    {
        if (!QFile::exists("/usr/lib/nginx/modules/ngx_stream_module.so"))
            return false;
        const ProcessResult cert =
            runProcess("openssl",
                       {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-keyout",
                        dir.filePath("key.pem"), "-out", certificate(), "-subj", "/CN=" + tlsName,
                        "-addext", "subjectAltName=DNS:" + tlsName},
                       QProcessEnvironment::systemEnvironment());
        if (cert.exitCode != 0)
            return false;
        QDir(dir.path()).mkpath("logs");
        QFile conf(dir.filePath("nginx.conf"));
        conf.open(QIODevice::WriteOnly);
        conf.write(QStringLiteral(
                       "load_module /usr/lib/nginx/modules/ngx_rtmp_module.so;\n"
                       "load_module /usr/lib/nginx/modules/ngx_stream_module.so;\n"
                       "daemon off; master_process off; worker_processes 1;\n"
                       "pid %1/nginx.pid; error_log %1/logs/error.log warn;\n"
                       "events { worker_connections 256; }\n"
                       "rtmp { server { listen %2:%3; chunk_size 4096;\n"
                       "  application live { live on; record off; drop_idle_publisher 5s; } } }\n"
                       "stream { log_format sni '$ssl_server_name'; access_log %1/sni.log sni;\n"
                       "  server { listen 127.0.0.1:%4 ssl; ssl_certificate %1/cert.pem;\n"
                       "    ssl_certificate_key %1/key.pem; proxy_pass %2:%3; } }\n")
                       .arg(dir.path(), address)
                       .arg(rtmpPort)
                       .arg(tlsPort)
                       .toUtf8());
        conf.close();
        return bg.start("nginx", {"-c", dir.filePath("nginx.conf"), "-p", dir.path(), "-e",
                                  dir.filePath("logs/error.log")}) &&
               waitForPort(address, rtmpPort);
    }
};

// A hop on the destination address that passes bytes to the TLS terminator and remembers the
// first byte the client sent (0x16 opens a TLS handshake).
class LoggingHop : public QObject
{
public:
    int firstByte = -1;
    qint64 bytes = 0;
    bool listen(const QString &address, quint16 next)
    {
        m_next = next;
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *in = m_server.nextPendingConnection()) {
                auto *out = new QTcpSocket(in);
                out->connectToHost("127.0.0.1", m_next);
                connect(in, &QTcpSocket::readyRead, out, [this, in, out] {
                    const QByteArray data = in->readAll();
                    if (firstByte < 0 && !data.isEmpty())
                        firstByte = quint8(data[0]);
                    bytes += data.size();
                    out->write(data);
                });
                connect(out, &QTcpSocket::readyRead, in, [in, out] { in->write(out->readAll()); });
                connect(in, &QTcpSocket::disconnected, out, &QTcpSocket::disconnectFromHost);
                connect(out, &QTcpSocket::disconnected, in, &QTcpSocket::disconnectFromHost);
                connect(in, &QTcpSocket::disconnected, in, &QObject::deleteLater);
            }
        });
        return m_server.listen(QHostAddress(address), 0);
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
    quint16 m_next = 0;
};

// The headless program in a home of its own, with the proxy settings given.
struct Headless
{
    IsolatedHome home;
    Background bg;
    // Manual mode with `socksUrl`; automatic mode (what the environment says) without one.
    bool start(const QStringList &args, const QString &socksUrl,
               const QList<QPair<QString, QString>> &environment = {})
    {
        QSettings settings(home.path("config/Ostrel/Selvane.conf"), QSettings::IniFormat);
        settings.setValue("proxy_mode", socksUrl.isEmpty() ? "auto" : "manual");
        settings.setValue("proxy_socks_url", socksUrl);
        settings.sync();
        QProcessEnvironment env = home.environment();
        for (const char *name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY",
                                 "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"})
            env.remove(name);
        for (const auto &[name, value] : environment)
            env.insert(name, value);
        return bg.start(kBinary,
                        QStringList{"--headless", "--size", "320x180", "--preset", "performance",
                                    "--duration", "60"} +
                            args,
                        env);
    }
    // The status words of the first target on each progress line so far.
    QStringList targetWords()
    {
        QStringList words;
        static const QRegularExpression targets("targets (\\w+)");
        for (const QByteArray &line : bg.output().split('\n')) {
            const QRegularExpressionMatch m = targets.match(QString::fromUtf8(line));
            if (m.hasMatch())
                words << m.captured(1);
        }
        return words;
    }
    bool online() { return targetWords().value(targetWords().size() - 1) == "online"; }
    QByteArray log()
    {
        QByteArray all;
        for (const QString &f : QDir(home.logDir()).entryList(QDir::Files))
            all += readAll(QDir(home.logDir()).filePath(f));
        return all;
    }
    void interrupt()
    {
        ::kill(pid_t(bg.process.processId()), SIGINT);
        bg.process.waitForFinished(15000);
    }
};

// What ffprobe sees of a live stream (run while the event loop goes on).
QByteArray probeStream(const QString &url)
{
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start("ffprobe", {"-v", "error", "-rw_timeout", "5000000", "-analyzeduration", "5000000",
                            "-show_entries", "stream=codec_name", "-of", "csv=p=0", url});
    QElapsedTimer waited;
    waited.start();
    while (probe.state() != QProcess::NotRunning && waited.elapsed() < 20000)
        QTest::qWait(50);
    return probe.readAll();
}

// A SOCKS5 proxy that misbehaves: after an honest greeting it answers CONNECT as the
// destination port asks; `greeting` misbehaves earlier, for every connection.
class HostileProxy : public QObject
{
public:
    enum class Greeting
    {
        Honest,
        WrongVersion,
        Silent,
        NoMethod,
        RefuseAuth,
    };
    Greeting greeting = Greeting::Honest;
    QHash<quint16, QByteArray> replies; // by destination port; empty: never answer
    int connections = 0;

    bool listen()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                ++connections;
                auto stage = std::make_shared<int>(0);
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                connect(s, &QTcpSocket::readyRead, s, [this, s, stage] { answer(s, *stage); });
            }
        });
        return m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString url() const
    {
        return QStringLiteral("socks5://127.0.0.1:%1").arg(m_server.serverPort());
    }

private:
    void answer(QTcpSocket *s, int &stage)
    {
        const QByteArray in = s->peek(1024);
        if (stage == 0) {
            if (in.size() < 3)
                return;
            s->read(2 + quint8(in[1]));
            stage = 1;
            switch (greeting) {
            case Greeting::WrongVersion:
                s->write("\x04\x00", 2);
                return;
            case Greeting::Silent:
                return;
            case Greeting::NoMethod:
                s->write("\x05\xff", 2);
                return;
            case Greeting::RefuseAuth:
                s->write("\x05\x02", 2);
                stage = 3;
                return;
            case Greeting::Honest:
                s->write("\x05\x00", 2);
                return;
            }
        }
        if (stage == 3) {
            s->readAll();
            s->write("\x01\x01", 2);
            s->disconnectFromHost();
            return;
        }
        if (stage == 1 && in.size() >= 7) {
            const int length = quint8(in[3]) == 3 ? quint8(in[4]) + 7 : 10;
            if (in.size() < length)
                return;
            s->read(length);
            stage = 2;
            const quint16 port = quint16(quint8(in[length - 2]) << 8 | quint8(in[length - 1]));
            const QByteArray reply = replies.value(port);
            s->write(reply);
            if (!reply.isEmpty() && reply.size() < 10)
                s->disconnectFromHost(); // truncated: the proxy goes away mid-reply
        }
    }
    QTcpServer m_server;
};

} // namespace

class TestProxy : public QObject
{
    Q_OBJECT

    QString m_name;    // this machine's name: the destination, as the proxies see it
    QString m_address; // what it resolves to

private slots:
    void initTestCase()
    {
        if (!localDestination(&m_name, &m_address))
            QSKIP("this machine's name does not resolve to an IPv4 address");
        if (QStandardPaths::findExecutable("microsocks").isEmpty() ||
            QStandardPaths::findExecutable("danted").isEmpty())
            QSKIP("microsocks and danted are needed (scripts/install-deps.sh)");
    }

    void publishingAndInputsGoThroughRealProxies()
    {
        Nginx nginx;
        QVERIFY2(nginx.start(m_address, m_name), "nginx with the rtmp and stream modules");
        LoggingHop hop;
        QVERIFY(hop.listen(m_address, nginx.tlsPort));
        const auto rtmp = [&](const QString &key) {
            return QStringLiteral("rtmp://%1:%2/live/%3").arg(m_name).arg(nginx.rtmpPort).arg(key);
        };
        const auto readBack = [&](const QString &key) {
            return QStringLiteral("rtmp://%1:%2/live/%3")
                .arg(m_address)
                .arg(nginx.rtmpPort)
                .arg(key);
        };
        // A source on the server for the input channel.
        Background source;
        QVERIFY(source.start("ffmpeg",
                             {"-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                              "testsrc2=size=320x180:rate=30", "-c:v", "libx264", "-preset",
                              "ultrafast", "-g", "30", "-f", "flv", readBack("source")}));

        const quint16 plainPort = freeTcpPort(), authPort = freeTcpPort(),
                      dantePort = freeTcpPort();
        Background plain, withUser, dante;
        QVERIFY(plain.start("microsocks", {"-i", "127.0.0.1", "-p", QString::number(plainPort)}));
        QVERIFY(withUser.start("microsocks", {"-i", "127.0.0.1", "-p", QString::number(authPort),
                                              "-u", "show", "-P", "s3cret"}));
        QTemporaryDir danteDir;
        QFile danteConf(danteDir.filePath("danted.conf"));
        QVERIFY(danteConf.open(QIODevice::WriteOnly));
        const QString user = QString::fromLocal8Bit(qgetenv("USER")).isEmpty()
                                 ? QString("root")
                                 : QString::fromLocal8Bit(qgetenv("USER"));
        danteConf.write(QStringLiteral("logoutput: %1/danted.log\n"
                                       "internal: 127.0.0.1 port = %2\nexternal: %3\n"
                                       "clientmethod: none\nsocksmethod: none\n"
                                       "user.privileged: %4\nuser.unprivileged: %4\n"
                                       "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
                                       "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 "
                                       "log: connect }\n")
                            .arg(danteDir.path())
                            .arg(dantePort)
                            .arg(m_address, user)
                            .toUtf8());
        danteConf.close();
        QVERIFY(dante.start("danted", {"-f", danteConf.fileName(), "-N", "1", "-p",
                                       danteDir.filePath("danted.pid")}));
        for (quint16 port : {plainPort, authPort, dantePort})
            QVERIFY(waitForPort("127.0.0.1", port));

        const QString plainUrl = QStringLiteral("socks5://127.0.0.1:%1").arg(plainPort);
        Headless viaPlain, viaUser, viaDante, wrongPassword, tls;
        QVERIFY(viaPlain.start({"--channel", "1=" + rtmp("source"), "--stream", rtmp("plain")},
                               plainUrl));
        QVERIFY(viaUser.start({"--channel", "1=" + kSignal, "--stream", rtmp("user")},
                              QStringLiteral("socks5://show:s3cret@127.0.0.1:%1").arg(authPort)));
        // Dante is found in automatic mode, as the environment names it.
        QVERIFY(
            viaDante.start({"--channel", "1=" + kSignal, "--stream", rtmp("dante")}, {},
                           {{"ALL_PROXY", QStringLiteral("socks5://127.0.0.1:%1").arg(dantePort)},
                            {"no_proxy", "localhost,.example.com"}}));
        QVERIFY(wrongPassword.start(
            {"--channel", "1=" + kSignal, "--stream", rtmp("nope")},
            QStringLiteral("socks5://show:bad-pw-7731@127.0.0.1:%1").arg(authPort)));
        QVERIFY(tls.start({"--channel", "1=" + kSignal, "--stream",
                           QStringLiteral("rtmps://%1:%2/live/tls").arg(m_name).arg(hop.port())},
                          plainUrl, {{"SELVANE_TLS_CA_FILE", nginx.certificate()}}));
        QTRY_VERIFY_WITH_TIMEOUT(
            viaPlain.online() && viaUser.online() && viaDante.online() && tls.online(), 25000);
        QTest::qWait(1500);
        for (const QString key : {"plain", "user", "dante", "tls"}) {
            const QByteArray seen = probeStream(readBack(key));
            QVERIFY2(seen.contains("h264") && seen.contains("aac"), qPrintable(key + ": " + seen));
        }

        // The proxies carried it: each logged its connections to the server.
        const QByteArray plainLog = plain.output();
        QVERIFY(
            plainLog.count(
                QStringLiteral("connected to %1:%2").arg(m_name).arg(nginx.rtmpPort).toUtf8()) >=
            2); // the input channel and the target
        QVERIFY(plainLog.contains(
            QStringLiteral("connected to %1:%2").arg(m_name).arg(hop.port()).toUtf8()));
        QVERIFY(withUser.output().contains("connected to"));
        QVERIFY2(readAll(danteDir.filePath("danted.log"))
                     .contains(QStringLiteral(".%1").arg(nginx.rtmpPort).toUtf8()),
                 readAll(danteDir.filePath("danted.log")).constData());
        QTRY_VERIFY2_WITH_TIMEOUT(viaPlain.bg.output().contains("1:live"),
                                  viaPlain.bg.output().right(600).constData(), 10000);
        // RTMPS: TLS from the program to the terminator, asked for the server by its name.
        QCOMPARE(hop.firstByte, 0x16);
        QVERIFY(hop.bytes > 20000);

        // A wrong password: never online, trying again and again, and the log says why.
        QVERIFY(!wrongPassword.targetWords().contains("online"));
        QVERIFY(wrongPassword.targetWords().count("reconnecting") >= 2);
        QVERIFY(wrongPassword.log().contains("authentication refused"));
        QVERIFY(!wrongPassword.log().contains("bad-pw-7731") && !viaUser.log().contains("s3cret"));

        // The proxy dies: the target drops, and as the proxy is on this machine and not running,
        // the next connection goes directly (with a line in the log) and the stream goes on.
        plain.stop();
        QTRY_VERIFY_WITH_TIMEOUT(viaPlain.log().contains("not running"), 10000);
        QTest::qWait(1500);
        QVERIFY(viaPlain.online());
        QVERIFY(probeStream(readBack("plain")).contains("h264"));

        for (Headless *h : {&viaPlain, &viaUser, &viaDante, &wrongPassword, &tls})
            h->interrupt();
        QTRY_VERIFY_WITH_TIMEOUT(nginx.sniLog().contains(m_name.toUtf8()), 5000);
    }

    void hostileProxyNeverHangsAndTargetsKeepTrying()
    {
        HostileProxy proxy;
        QVERIFY(proxy.listen());
        {
            QSettings settings("Ostrel", "Selvane");
            settings.setValue("proxy_mode", "manual");
            settings.setValue("proxy_socks_url", proxy.url());
        }
        const quint16 first = freeTcpPort();
        const QList<QByteArray> replies{
            QByteArray("\x05\x05\x00\x01\x00\x00\x00\x00\x00\x00", 10),      // connection refused
            QByteArray("\x05\x02\x00\x01\x00\x00\x00\x00\x00\x00", 10),      // not allowed
            QByteArray("\x04\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10),      // wrong version
            QByteArray("\x05\x00\x00", 3),                                   // truncated
            QByteArray("\x05\x00\x00\x03\xff", 5) + QByteArray(300000, 'x'), // endless
            QByteArray(),                                                    // silence
        };
        Engine engine;
        OutputSettings output;
        for (int i = 0; i < replies.size(); ++i) {
            proxy.replies.insert(quint16(first + i), replies[i]);
            output.encoder.streamTargets << StreamTarget{
                QStringLiteral("rtmp://%1:%2/live/k%3").arg(m_name).arg(first + i).arg(i), "flv"};
        }
        output.encoder.qualityPreset = EncoderSettings::Performance;
        output.size = OutputSize{true, QSize(320, 180)};
        QHash<int, QStringList> words;
        connect(&engine, &Engine::streamStatusChanged, this,
                [&](int index, const QString &word) { words[index] << word; });
        WarningCapture warnings;
        engine.setChannelSource(0, kSignal);
        QCOMPARE(engine.startOutputs(output), selvane::Problem());
        const auto triedTwice = [&] {
            for (int i = 0; i < replies.size(); ++i)
                if (words[i].count("reconnecting") < 2)
                    return false;
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(triedTwice(), 15000);
        for (int i = 0; i < replies.size(); ++i)
            QVERIFY2(!words[i].contains("online"), qPrintable(QString::number(i)));
        // The reasons reach the log, per target.
        const QString log = warnings.lines().join('\n');
        QVERIFY(log.contains("reply 5"));
        QVERIFY(log.contains("reply 2"));
        QVERIFY(log.contains("wrong version"));
        QVERIFY(log.contains("did not answer"));
        QVERIFY(log.contains("closed the connection"));
        // Stopping while a tunnel waits on the silent proxy is quick.
        QElapsedTimer stopping;
        stopping.start();
        QSignalSpy stopped(&engine, &Engine::outputsStopped);
        engine.stopOutputs();
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 10000);
        QVERIFY2(stopping.elapsed() < 6000, QByteArray::number(stopping.elapsed()));
        QSettings("Ostrel", "Selvane").clear();
    }

    void relayRefusesStrangersAndBadGreetings()
    {
        HostileProxy proxy;
        QVERIFY(proxy.listen());
        const quint16 proxyPort = QUrl(proxy.url()).port();
        const auto exchange = [&](HostileProxy::Greeting greeting, bool withUser) {
            proxy.greeting = greeting;
            SocksTcpRelay relay(m_name.toStdString(), 1935,
                                {"127.0.0.1", proxyPort, withUser ? "u" : "", withUser ? "p" : ""});
            const quint16 port = relay.start();
            QTcpSocket client;
            client.connectToHost("127.0.0.1", port);
            client.waitForConnected(2000);
            client.write("\x03", 1);
            QElapsedTimer t;
            t.start();
            while (client.state() == QAbstractSocket::ConnectedState && t.elapsed() < 8000)
                QTest::qWait(20);
            return std::make_pair(relay.lastOutcome().failure, t.elapsed());
        };
        using F = SocksTcpRelay::Failure;
        QCOMPARE(exchange(HostileProxy::Greeting::WrongVersion, false).first, F::BadReply);
        QCOMPARE(exchange(HostileProxy::Greeting::NoMethod, false).first, F::NoAcceptableMethod);
        QCOMPARE(exchange(HostileProxy::Greeting::RefuseAuth, true).first, F::AuthRefused);
        // A proxy that never answers: the client is let go within the relay's bound.
        const auto silent = exchange(HostileProxy::Greeting::Silent, false);
        QCOMPARE(silent.first, F::ProxyTimeout);
        QVERIFY2(silent.second < 4000, QByteArray::number(silent.second));

        // A stop while a tunnel waits on that proxy returns at once.
        {
            SocksTcpRelay relay(m_name.toStdString(), 1935, {"127.0.0.1", proxyPort, "", ""});
            QTcpSocket client;
            client.connectToHost("127.0.0.1", relay.start());
            QVERIFY(client.waitForConnected(2000));
            QTest::qWait(300);
            QElapsedTimer t;
            t.start();
            relay.stop();
            QVERIFY2(t.elapsed() < 1000, QByteArray::number(t.elapsed()));
        }

        // Only this machine's loopback is served: not the machine's other address, and not a
        // connection to loopback that comes from it.
        const QHostAddress outside = nonLoopbackAddress();
        if (outside.isNull())
            QSKIP("no address other than loopback");
        proxy.greeting = HostileProxy::Greeting::Honest;
        const int before = proxy.connections;
        SocksTcpRelay relay(m_name.toStdString(), 1935, {"127.0.0.1", proxyPort, "", ""});
        const quint16 port = relay.start();
        QTcpSocket direct;
        direct.connectToHost(outside, port);
        QVERIFY(!direct.waitForConnected(1000));
        QTcpSocket stranger;
        QVERIFY(stranger.bind(outside, 0));
        stranger.connectToHost("127.0.0.1", port);
        if (stranger.waitForConnected(1000)) {
            QTRY_COMPARE_WITH_TIMEOUT(stranger.state(), QAbstractSocket::UnconnectedState, 3000);
            QCOMPARE(relay.refusedPeers(), std::uint64_t(1));
        }
        QTest::qWait(200);
        QCOMPARE(proxy.connections, before);
    }

    void dialogTestsSavesAndCancels()
    {
        QSettings("Ostrel", "Selvane").clear();
        const quint16 socksPort = freeTcpPort();
        Background socks;
        QVERIFY(socks.start("microsocks", {"-i", "127.0.0.1", "-p", QString::number(socksPort)}));
        QVERIFY(waitForPort("127.0.0.1", socksPort));
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress(m_address), 0));
        int accepted = 0;
        connect(&server, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *s = server.nextPendingConnection()) {
                ++accepted;
                s->deleteLater();
            }
        });

        ProxyDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        clickRadio(named<QRadioButton>(&dialog, "Manual"));
        QVERIFY(named<QRadioButton>(&dialog, "Manual")->isChecked());
        auto *socksUrl = named<QLineEdit>(&dialog, "SOCKS proxy URL");
        auto *target = named<QLineEdit>(&dialog, "Test host and port");
        auto *test = named<QPushButton>(&dialog, "Test");
        auto *result = named<QLabel>(&dialog, "Test result");
        QVERIFY(socksUrl && target && test && result);
        QCOMPARE(socksUrl->echoMode(), QLineEdit::Password);
        QVERIFY(socksUrl->isEnabled());
        QTest::keyClicks(socksUrl, QStringLiteral("socks5://127.0.0.1:%1").arg(socksPort));
        QTest::keyClicks(target, QStringLiteral("%1:%2").arg(m_name).arg(server.serverPort()));
        QTest::mouseClick(test, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(test->isEnabled(), 6000);
        QCOMPARE(accepted, 1); // the proxy really connected to the server
        const QString success = result->text();
        QVERIFY2(success.contains(QString::number(socksPort)) && success.contains("ms"),
                 qPrintable(success));
        QDir().mkpath("screenshots");
        dialog.grab().save("screenshots/proxy_dialog_en.png");
        QVERIFY(installUiTranslator(true));
        QTest::qWait(100);
        dialog.grab().save("screenshots/proxy_dialog_zh.png");
        installUiTranslator(false);

        // Through a proxy that is not there: the reason, and nothing reached the server.
        const quint16 dead = freeTcpPort();
        socksUrl->clear();
        QTest::keyClicks(socksUrl, QStringLiteral("socks5://127.0.0.1:%1").arg(dead));
        QTest::mouseClick(test, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(test->isEnabled() && result->text() != success, 6000);
        QVERIFY2(result->text().contains(QString::number(dead)), qPrintable(result->text()));
        QCOMPARE(accepted, 1);

        // OK keeps what the dialog shows; Cancel keeps nothing.
        QTest::mouseClick(named<QPushButton>(&dialog, "OK"), Qt::LeftButton);
        QSettings settings("Ostrel", "Selvane");
        QCOMPARE(settings.value("proxy_mode").toString(), QString("manual"));
        QCOMPARE(settings.value("proxy_socks_url").toString(),
                 QStringLiteral("socks5://127.0.0.1:%1").arg(dead));
        ProxyDialog again;
        again.show();
        QVERIFY(named<QRadioButton>(&again, "Manual")->isChecked());
        clickRadio(named<QRadioButton>(&again, "Off"));
        QVERIFY(named<QRadioButton>(&again, "Off")->isChecked());
        QTest::mouseClick(named<QPushButton>(&again, "Cancel"), Qt::LeftButton);
        QCOMPARE(QSettings("Ostrel", "Selvane").value("proxy_mode").toString(), QString("manual"));
    }
};

int main(int argc, char *argv[])
{
    static IsolatedHome home;
    qputenv("XDG_CONFIG_HOME", home.path("config").toUtf8());
    for (const char *name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY",
                             "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"})
        qunsetenv(name);
    QApplication app(argc, argv);
    TestProxy test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_proxy.moc"
