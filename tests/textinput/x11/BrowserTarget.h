#pragma once

#include "platform/accessibility/AccessibilityElement.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <optional>

class AccessibilityFocusTracker;

// A browser on the test X server with its accessibility on, showing a textarea (pages/textarea.html)
// that holds a text of at least two words, focused with the caret after the second. Firefox ESR
// or Chromium, each with a fresh profile; one start costs seconds, so a test binary starts each once.
class BrowserTarget {
public:
    enum class Browser { Invalid = 0, Firefox, Chromium };
    // What the page makes of its fields until the next reset (pages/textarea.html).
    enum class Mode { Invalid = 0, ReadOnly, Refusing, Password };

    // Starts it and waits until the page is loaded and its textarea focused.
    BrowserTarget(Browser browser, const QString& text);
    ~BrowserTarget();
    BrowserTarget(const BrowserTarget&) = delete;
    BrowserTarget& operator=(const BrowserTarget&) = delete;

    bool isReady() const { return m_ready; }
    // The page puts the text back, with the caret after its second word, and has done so.
    bool reset();
    // Puts the page in that mode, and it shows it.
    bool enter(Mode mode);
    // The value of the field of the mode (ReadOnly, Password) as the page's title shows it.
    std::optional<QString> valueShown();
    // The textarea as the bus shows it, while it is editable.
    std::optional<AccessibilityElement> field();
    // The focused element, editable or not.
    std::optional<AccessibilityElement> focused();
    bool waitForText(const QString& text);
    // Until the field the focus events named, which the manager reads, reports that many
    // selections: a browser shows a change on the bus some time after it took PRIMARY. Chromium
    // reports its textarea's one selection as an empty range.
    bool waitForSelections(const AccessibilityFocusTracker& tracker, int count);

private:
    std::optional<QString> title();
    std::optional<int> resetsShown();
    std::optional<AccessibilityElement> application();

    QTemporaryDir m_profile;
    QProcess m_process;
    int m_resets = 0;
    bool m_ready = false;
};
