#include "panels/ProxyDialog.h"

#include "engine/Engine.h"
#include "engine/ProxyService.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace selvane {

namespace {

constexpr int kTestTimeoutMs = 5000;

} // namespace

ProxyDialog::ProxyDialog(QWidget *parent) : QDialog(parent), m_status(ProxyService::status())
{
    setObjectName("proxyDialog");
    m_modeBox = new QGroupBox(this);
    m_auto = new QRadioButton(m_modeBox);
    m_manual = new QRadioButton(m_modeBox);
    m_off = new QRadioButton(m_modeBox);
    auto *modes = new QButtonGroup(this);
    for (QRadioButton *button : {m_auto, m_manual, m_off})
        modes->addButton(button);
    auto *modeLayout = new QVBoxLayout(m_modeBox);
    modeLayout->addWidget(m_auto);
    modeLayout->addWidget(m_manual);
    modeLayout->addWidget(m_off);
    const QString mode = m_status.config.mode;
    (mode == "manual" ? m_manual : mode == "off" ? m_off : m_auto)->setChecked(true);

    m_http = new QLineEdit(m_status.config.httpUrl, this);
    m_http->setPlaceholderText("http://127.0.0.1:8080");
    m_http->setMinimumWidth(360);
    m_socks = new QLineEdit(m_status.config.socksUrl, this);
    m_socks->setPlaceholderText("socks5://user:password@127.0.0.1:1080");
    m_socks->setEchoMode(QLineEdit::Password);
    m_reveal = new QPushButton(this);
    m_reveal->setCheckable(true);
    connect(m_reveal, &QPushButton::toggled, this, [this](bool shown) {
        m_socks->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        retranslateUi();
    });
    auto *socksRow = new QHBoxLayout;
    socksRow->addWidget(m_socks, 1);
    socksRow->addWidget(m_reveal);

    m_found = new QPlainTextEdit(this);
    m_found->setReadOnly(true);
    m_found->setFixedHeight(m_found->fontMetrics().lineSpacing() * 6 + 8);

    m_testTarget = new QLineEdit(this);
    m_testTarget->setPlaceholderText("example.com:443");
    m_test = new QPushButton(this);
    auto *testRow = new QHBoxLayout;
    testRow->addWidget(m_testTarget, 1);
    testRow->addWidget(m_test);
    m_result = new QLabel(this);
    m_result->setWordWrap(true);
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    connect(m_test, &QPushButton::clicked, this, &ProxyDialog::startTest);
    connect(m_testTarget, &QLineEdit::returnPressed, this, &ProxyDialog::startTest);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &ProxyDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &ProxyDialog::reject);

    m_httpLabel = new QLabel(this);
    m_socksLabel = new QLabel(this);
    m_foundLabel = new QLabel(this);
    m_testLabel = new QLabel(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_modeBox);
    m_form = new QFormLayout;
    m_form->addRow(m_httpLabel, m_http);
    m_form->addRow(m_socksLabel, socksRow);
    m_form->addRow(m_foundLabel, m_found);
    m_form->addRow(m_testLabel, testRow);
    m_form->addRow(QString(), m_result);
    layout->addLayout(m_form);
    layout->addWidget(m_buttons);

    connect(modes, &QButtonGroup::buttonToggled, this, [this] { updateEnabled(); });
    updateEnabled();
    retranslateUi();
}

ProxyConfig ProxyDialog::config() const
{
    ProxyConfig c;
    c.mode = m_manual->isChecked() ? "manual" : m_off->isChecked() ? "off" : "auto";
    c.httpUrl = m_http->text().trimmed();
    c.socksUrl = m_socks->text().trimmed();
    return c;
}

void ProxyDialog::accept()
{
    ProxyService::setConfig(config());
    QDialog::accept();
}

void ProxyDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QDialog::changeEvent(event);
}

void ProxyDialog::updateEnabled()
{
    const bool manual = m_manual->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(m_http), static_cast<QWidget *>(m_socks),
                       static_cast<QWidget *>(m_reveal)})
        w->setEnabled(manual);
    m_found->setEnabled(m_auto->isChecked());
}

void ProxyDialog::retranslateUi()
{
    setWindowTitle(tr("Network Proxy"));
    m_modeBox->setTitle(tr("Mode"));
    m_auto->setText(tr("Automatic (the system's settings)"));
    m_auto->setAccessibleName(tr("Automatic"));
    m_manual->setText(tr("Manual"));
    m_manual->setAccessibleName(tr("Manual"));
    m_off->setText(tr("Off (connect directly)"));
    m_off->setAccessibleName(tr("Off"));
    m_httpLabel->setText(tr("HTTP proxy:"));
    m_http->setAccessibleName(tr("HTTP proxy URL"));
    m_http->setToolTip(tr("Used for HTTP and HTTPS sources and targets."));
    m_socksLabel->setText(tr("SOCKS proxy:"));
    m_socks->setAccessibleName(tr("SOCKS proxy URL"));
    m_socks->setToolTip(tr("SOCKS5, used for RTMP, RTMPS, RTSP and TCP sources and targets; "
                           "user:password@ is allowed."));
    m_reveal->setText(m_reveal->isChecked() ? tr("Hide") : tr("Show"));
    m_reveal->setAccessibleName(tr("Show the SOCKS proxy URL"));
    m_foundLabel->setText(tr("Found on this system:"));
    m_found->setAccessibleName(tr("Proxy found on this system"));
    m_found->setPlainText(foundText());
    m_testLabel->setText(tr("Test connection to:"));
    m_testTarget->setAccessibleName(tr("Test host and port"));
    m_test->setText(tr("Test"));
    m_test->setAccessibleName(tr("Test"));
    m_result->setAccessibleName(tr("Test result"));
    if (m_testing)
        m_result->setText(tr("Testing..."));
    else if (m_lastResult)
        m_result->setText(resultText(*m_lastResult));
    QPushButton *ok = m_buttons->button(QDialogButtonBox::Ok);
    QPushButton *cancel = m_buttons->button(QDialogButtonBox::Cancel);
    ok->setText(tr("OK"));
    ok->setAccessibleName(tr("OK"));
    cancel->setText(tr("Cancel"));
    cancel->setAccessibleName(tr("Cancel"));
}

QString ProxyDialog::foundText() const
{
    const ProxyFound &f = m_status.found;
    if (f.source.isEmpty())
        return tr("Nothing found: connections go directly.");
    const QString none = tr("(none)");
    const QString source = f.source == "environment" ? tr("environment variables") : f.source;
    QStringList lines{tr("Source: %1").arg(source),
                      tr("HTTP: %1").arg(f.http.isEmpty() ? none : f.http),
                      tr("HTTPS: %1").arg(f.https.isEmpty() ? none : f.https),
                      tr("SOCKS: %1").arg(f.socks.isEmpty() ? none : f.socks)};
    if (!f.noProxy.isEmpty())
        lines << tr("Direct: %1").arg(f.noProxy);
    return lines.join('\n');
}

void ProxyDialog::startTest()
{
    if (m_testing)
        return;
    m_testing = true;
    m_lastTarget = m_testTarget->text().trimmed();
    m_test->setEnabled(false);
    m_result->setText(tr("Testing..."));
    const ProxyConfig settings = config();
    const QString target = m_lastTarget;
    ProxyService::testAsync(settings, target, kTestTimeoutMs, this,
                            [this](const ProxyTestResult &result) { showTestResult(result); });
}

void ProxyDialog::showTestResult(const ProxyTestResult &result)
{
    m_testing = false;
    m_lastResult = result;
    m_test->setEnabled(true);
    m_result->setText(resultText(result));
}

QString ProxyDialog::resultText(const ProxyTestResult &r) const
{
    const QString target = m_lastTarget;
    const bool socks = r.route == "socks";
    switch (r.failure) {
    case ProxyTestFailure::None:
        return r.route == "direct" ? tr("Connected to %1 directly (no proxy is set) in %2 ms.")
                                         .arg(target)
                                         .arg(r.elapsedMs)
                                   : tr("Connected to %1 through %2 in %3 ms.")
                                         .arg(target, r.proxy)
                                         .arg(r.elapsedMs);
    case ProxyTestFailure::BadAddress:
        return tr("Enter a host and port such as example.com:443.");
    case ProxyTestFailure::ProxyNotFound:
        return tr("The proxy %1 was not found.").arg(r.proxy);
    case ProxyTestFailure::ProxyUnreachable:
        return r.detail.isEmpty() ? tr("Cannot reach the proxy %1.").arg(r.proxy)
                                  : tr("Cannot reach the proxy %1 (%2).").arg(r.proxy, r.detail);
    case ProxyTestFailure::ProxyTimeout:
        return tr("The proxy %1 did not answer within %2 ms.").arg(r.proxy).arg(r.elapsedMs);
    case ProxyTestFailure::ProxyClosed:
        return tr("The proxy %1 closed the connection.").arg(r.proxy);
    case ProxyTestFailure::AuthRequired:
        return tr("The proxy %1 asks for a user name and password.").arg(r.proxy);
    case ProxyTestFailure::AuthRefused:
        return tr("The proxy %1 refused the user name and password.").arg(r.proxy);
    case ProxyTestFailure::Refused: {
        if (!socks)
            return tr("The proxy %1 refused to connect to %2 (HTTP %3).")
                .arg(r.proxy, target)
                .arg(r.replyCode);
        QString why;
        switch (r.replyCode) {
        case 1:
            why = tr("general failure");
            break;
        case 2:
            why = tr("not allowed by the proxy's rules");
            break;
        case 3:
            why = tr("network unreachable");
            break;
        case 4:
            why = tr("host unreachable");
            break;
        case 5:
            why = tr("connection refused");
            break;
        case 6:
            why = tr("TTL expired");
            break;
        case 7:
            why = tr("command not supported");
            break;
        case 8:
            why = tr("address type not supported");
            break;
        default:
            why = tr("unknown reply");
            break;
        }
        return tr("The proxy %1 could not connect to %2: %3 (reply %4).")
            .arg(r.proxy, target, why)
            .arg(r.replyCode);
    }
    case ProxyTestFailure::BadReply:
        return socks ? tr("The proxy %1 does not answer as a SOCKS5 proxy.").arg(r.proxy)
                     : tr("The proxy %1 does not answer as an HTTP proxy.").arg(r.proxy);
    case ProxyTestFailure::Unreachable:
        return tr("Cannot connect to %1 directly (no proxy is set).").arg(target);
    }
    return {};
}

} // namespace selvane
