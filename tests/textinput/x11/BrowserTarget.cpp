#include "textinput/x11/BrowserTarget.h"

#include "platform/x11/Workspace.h"
#include "support/TestEnvironment.h"
#include "support/XTestInput.h"

#include <QFile>
#include <QUrl>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <unistd.h>

namespace {

// Nothing of the first run, no updates, no reports: the machine has no network.
const char* const kFirefoxPreferences = R"(user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("startup.homepage_welcome_url", "");
user_pref("startup.homepage_welcome_url.additional", "");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("app.update.enabled", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("browser.tabs.warnOnClose", false);
user_pref("browser.sessionstore.resume_from_crash", false);
)";

} // namespace

BrowserTarget::BrowserTarget(Browser browser, const QString& text)
{
    const QUrl page = QUrl::fromLocalFile(TestEnvironment::sourceDir() + QStringLiteral("/tests/textinput/pages/textarea.html"));
    const QString address = page.toString(QUrl::FullyEncoded) + QLatin1Char('#') + QString::fromLatin1(QUrl::toPercentEncoding(text));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GNOME_ACCESSIBILITY"), QStringLiteral("1"));
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    if (browser == Browser::Firefox) {
        QFile preferences(m_profile.filePath(QStringLiteral("user.js")));
        if (!preferences.open(QIODevice::WriteOnly) || preferences.write(kFirefoxPreferences) < 0)
            return;
        preferences.close();
        m_process.start(QStringLiteral("firefox-esr"), {QStringLiteral("--no-remote"), QStringLiteral("--profile"),
                                                        m_profile.path(), address});
    } else {
        QStringList arguments{QStringLiteral("--force-renderer-accessibility"), QStringLiteral("--disable-gpu"),
                              QStringLiteral("--disable-quic"), QStringLiteral("--no-first-run"),
                              QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
                              QStringLiteral("--disable-sync"), QStringLiteral("--user-data-dir=") + m_profile.path()};
        if (geteuid() == 0)
            arguments << QStringLiteral("--no-sandbox"); // it refuses to start as root otherwise
        m_process.start(QStringLiteral("chromium"), arguments << address);
    }
    m_ready = m_process.waitForStarted(TestEnvironment::PatienceMs) && waitForTitle(QStringLiteral("vorlin-0"))
              && TestEnvironment::waitUntil([&] { return field().has_value(); });
}

BrowserTarget::~BrowserTarget()
{
    m_process.terminate();
    if (!m_process.waitForFinished(TestEnvironment::PatienceMs)) {
        m_process.kill();
        m_process.waitForFinished(TestEnvironment::PatienceMs);
    }
}

std::optional<AccessibilityElement> BrowserTarget::application()
{
    const std::optional<RunningApplication> frontmost = Workspace::shared().frontmostApplication();
    return frontmost ? AccessibilityElement::application(frontmost->processIdentifier) : std::nullopt;
}

// The title as the window manager sees it: the name on the bus is cached by libatspi once this
// process listens to focus events, and nothing here follows the name's changes.
bool BrowserTarget::waitForTitle(const QString& prefix)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const bool shown = TestEnvironment::waitUntil([&] {
        const std::optional<quint32> window = Workspace::shared().activeWindowId();
        Atom type = None;
        int format = 0;
        unsigned long length = 0, after = 0;
        unsigned char* data = nullptr;
        if (!window || XGetWindowProperty(display, *window, name, 0, 1024, False, utf8, &type, &format, &length, &after, &data) != Success)
            return false;
        const QString title = data ? QString::fromUtf8(reinterpret_cast<const char*>(data), int(length)) : QString();
        if (data)
            XFree(data);
        return title == prefix || title.startsWith(prefix + QLatin1Char(' '));
    });
    XCloseDisplay(display);
    return shown;
}

std::optional<AccessibilityElement> BrowserTarget::field()
{
    const std::optional<AccessibilityElement> root = application();
    const std::optional<AccessibilityElement> focused = root ? root->focusedElement().element : std::nullopt;
    return focused && focused->isEditable() ? focused : std::nullopt;
}

bool BrowserTarget::reset()
{
    XTestInput keys;
    keys.tap(keys.keycode(XK_F2));
    return waitForTitle(QStringLiteral("vorlin-%1").arg(++m_resets));
}

bool BrowserTarget::waitForText(const QString& text)
{
    return TestEnvironment::waitUntil([&] {
        const std::optional<AccessibilityElement> shown = field();
        return shown && shown->value(QStringLiteral("AXValue")) == QVariant(text);
    });
}
