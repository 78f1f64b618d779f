/*
 * Starts a real browser on a local test page and gives tests two views of it. What the page
 * reports, such as its count of resets or a field's value, is read from the active window's title
 * on the X server; the focused element and its text are read over the accessibility bus. reset()
 * and enter() send a key through XTest, then poll the title until the page confirms it. Lookups go
 * to whichever window is active, so the browser must keep the focus. Callers check isReady()
 * before anything else.
 */
#include "textinput/x11/BrowserTarget.h"

#include "platform/accessibility/AccessibilityFocusTracker.h"
#include "platform/x11/Workspace.h"
#include "platform/x11/XlibErrorTrap.h"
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
    // The text travels in the URL's fragment, percent-encoded as UTF-8 so that spaces and
    // characters beyond ASCII arrive intact: "alpha beta" becomes "#alpha%20beta".
    const QString address = page.toString(QUrl::FullyEncoded) + QLatin1Char('#') + QString::fromLatin1(QUrl::toPercentEncoding(text));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Firefox turns its accessibility on by this variable; Chromium gets a switch for it below.
    // The memory backend keeps GSettings away from the settings stored for the user.
    environment.insert(QStringLiteral("GNOME_ACCESSIBILITY"), QStringLiteral("1"));
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    if (browser == Browser::Firefox) {
        QFile preferences(m_profile.filePath(QStringLiteral("user.js")));
        // Firefox reads user.js while it starts, so the file has to be written and closed before
        // start(). On a failure no process is started and m_ready stays false.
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
    // The order matters: the title first proves that the page's script runs, with no reset
    // counted, and then the bus has to show an editable focus. A title not there yet gives
    // nullopt, which is not equal to 0, so the wait goes on.
    m_ready = m_process.waitForStarted(TestEnvironment::PatienceMs) && TestEnvironment::waitUntil([&] { return resetsShown() == 0; })
              && TestEnvironment::waitUntil([&] { return field().has_value(); });
}

BrowserTarget::~BrowserTarget()
{
    // The browser is asked to end first and killed only if it does not. Waiting here also means
    // that the process is gone before m_profile, destroyed after m_process, removes the directory
    // it writes to.
    m_process.terminate();
    if (!m_process.waitForFinished(TestEnvironment::PatienceMs)) {
        m_process.kill();
        m_process.waitForFinished(TestEnvironment::PatienceMs);
    }
}

std::optional<AccessibilityElement> BrowserTarget::application()
{
    // The process is not compared with m_process: the application in front is taken to be the
    // browser.
    const std::optional<RunningApplication> frontmost = Workspace::shared().frontmostApplication();
    return frontmost ? AccessibilityElement::application(frontmost->processIdentifier) : std::nullopt;
}

// The title as the window manager sees it: the name on the bus is cached by libatspi once this
// process listens to focus events, and nothing here follows the name's changes.
std::optional<QString> BrowserTarget::title()
{
    const std::optional<quint32> window = Workspace::shared().activeWindowId();
    Display* display = window ? XOpenDisplay(nullptr) : nullptr;
    if (!display)
        return std::nullopt;
    XlibErrorTrap::adopt(display); // the window may be gone by now: a browser's first ones come and go
    std::optional<QString> title;
    {
        // The inner scope ends the trap while the display is still open; closing comes after it.
        XlibErrorTrap trap(display);
        Atom type = None;
        int format = 0;
        unsigned long length = 0, after = 0;
        unsigned char* data = nullptr;
        // The length counts units of 32 bits, so at most 4096 bytes of title are read. Success is
        // also returned for a window without the property, hence the test of data.
        if (XGetWindowProperty(display, *window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False,
                               XInternAtom(display, "UTF8_STRING", False), &type, &format, &length, &after, &data)
                == Success
            && data)
            title = QString::fromUtf8(reinterpret_cast<const char*>(data), int(length));
        if (data)
            XFree(data);
        if (trap.sync() != 0)
            title.reset();
    }
    XlibErrorTrap::close(display);
    return title;
}

// The resets the page's title counts ("vorlin-2", or "vorlin-2 - Chromium").
std::optional<int> BrowserTarget::resetsShown()
{
    const std::optional<QString> shown = title();
    const QString prefix = QStringLiteral("vorlin-");
    if (!shown || !shown->startsWith(prefix))
        return std::nullopt;
    bool ok = false;
    // "vorlin-2 - Chromium" loses its prefix, "2 - Chromium" is cut at the first space, and "2"
    // gives 2. Anything that is no number there gives nullopt.
    const int count = shown->mid(prefix.size()).section(QLatin1Char(' '), 0, 0).toInt(&ok);
    return ok ? std::optional<int>(count) : std::nullopt;
}

bool BrowserTarget::reset()
{
    // A key that a browser gets while it still sets up its input after the page showed can be
    // lost: it is pressed again until the page counts a reset.
    XTestInput keys;
    // The wait is for a higher count, not for exactly one more, since two presses may both be
    // counted: from 2, a title showing 4 is accepted. An unreadable title counts as no progress.
    const int before = m_resets;
    for (int attempt = 0; attempt < 5; ++attempt) {
        keys.tap(keys.keycode(XK_F2));
        if (TestEnvironment::waitUntil([&] { return resetsShown().value_or(before) > before; }, std::chrono::seconds(10))) {
            m_resets = *resetsShown();
            return true;
        }
    }
    return false;
}

bool BrowserTarget::enter(Mode mode)
{
    // Each mode has its key and the words that the title shows once the page has switched.
    const auto [key, shown] = mode == Mode::ReadOnly   ? std::pair(XK_F3, QStringLiteral(" read-only ["))
                              : mode == Mode::Refusing ? std::pair(XK_F4, QStringLiteral(" refusing"))
                                                       : std::pair(XK_F6, QStringLiteral(" password ["));
    XTestInput keys;
    keys.tap(keys.keycode(key));
    return TestEnvironment::waitUntil([&] { return title().value_or(QString()).contains(shown); });
}

std::optional<QString> BrowserTarget::valueShown()
{
    const QString shown = title().value_or(QString());
    // From the first opening bracket to the last closing one, so a value may itself contain
    // brackets: "[a]b]" gives "a]b". An empty field, "[]", gives an empty string, while a title
    // without brackets gives nullopt.
    const qsizetype start = shown.indexOf(QLatin1Char('['));
    const qsizetype end = shown.lastIndexOf(QLatin1Char(']'));
    return start >= 0 && end > start ? std::optional(shown.mid(start + 1, end - start - 1)) : std::nullopt;
}

std::optional<AccessibilityElement> BrowserTarget::focused()
{
    const std::optional<AccessibilityElement> root = application();
    return root ? root->focusedElement().element : std::nullopt;
}

std::optional<AccessibilityElement> BrowserTarget::field()
{
    const std::optional<AccessibilityElement> element = focused();
    return element && element->isEditable() ? element : std::nullopt;
}

bool BrowserTarget::waitForText(const QString& text)
{
    return TestEnvironment::waitUntil([&] {
        // The field is looked up again at each poll, so a focus that settles late is still found.
        // The whole value has to match, not a part of it.
        const std::optional<AccessibilityElement> shown = field();
        return shown && shown->value(QStringLiteral("AXValue")) == QVariant(text);
    });
}

bool BrowserTarget::waitForSelections(const AccessibilityFocusTracker& tracker, int count)
{
    return TestEnvironment::waitUntil([&] {
        const std::optional<AccessibilityElement> root = application();
        const std::optional<AccessibilityElement> tracked = root ? tracker.focusedElement(*root) : std::nullopt;
        // Without a tracked element the wait goes on even for a count of 0: nothing known is not
        // the same as nothing selected.
        return tracked && tracked->selectionCount() == count;
    });
}
