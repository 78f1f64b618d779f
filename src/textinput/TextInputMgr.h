#pragma once

#include "platform/accessibility/AccessibilityElement.h"
#include "platform/system/Alert.h"
#include "platform/x11/ScreenLockPolicy.h"
#include "platform/x11/Workspace.h"
#include "textinput/ClipboardTool.h"
#include "textinput/FocusedFieldLookup.h"
#include "textinput/TerminalWindows.h"

#include <QMap>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class AccessibilityFocusTracker;
class AccessibilityTextWatch;
class KeyEventPoster;
class Pasteboard;
class X11Connection;

// Typing a text into the focused application and reading its selection. The text goes into the
// focused field through the accessibility bus first, and by a paste through the clipboard when
// that fails; text in place of a live selection is pasted first, which the target undoes in one
// step (the bus's replacement is an insertion and a deletion), and written through the bus only
// where no paste could be sent. A terminal (TerminalWindows) is never written through the bus
// but pasted into as its family takes it. Every text is typed as text (TypedText): no control
// character goes out, and into a terminal no line break. Which way a field gets once the bus
// did not take the text is FieldMethod's: a password field is typed into by keys and never
// through the clipboard (InputResult::passwordRefused where no key can carry it); a field the
// bus names read-only, this process's own window without a field, or a focused client that read
// no paste get none, and the text is left on the clipboard for the user
// (InputResult::leftOnClipboard). The focused element is FocusedFieldLookup's. The selection
// is read through the bus, else (getSelectedTextBySimulatingCopy) from X's PRIMARY selection
// when the focused application holds it and the bus does not say that its focused field has
// nothing selected (many toolkits keep PRIMARY after the selection collapsed), and only then by
// a copy, which goes only where the window is known to be no terminal or is one with a copy
// chord. Every step is logged at INFO, never a field's text, a selection or the typed text.
// While the screen is locked (ScreenLockPolicy) nothing is typed, pasted or copied. Another client's grab of the keyboard (an open menu, a virtual machine's
// viewer) stops only the keys, which would reach that client: the text goes through the bus where
// it can and is left on the clipboard for the user otherwise, and the selection is read without
// a copy chord.
//
// The permission alert is shown from the main queue after the call that found the permission
// missing has returned, and only one at a time.
//
// Threads: one thread, the one it was made on: in the application the typing thread
// (TypingWorker), never the main thread, which reads and times the hot keys. Calls block that
// thread, every wait bounded: an accessibility call waits up to 5 s for its answer and the tree
// search starts none after 0.3 s, so that a paste follows a fruitless search within about half a
// second of the call; a paste takes at least 0.16 s (1.15 s with the enhancement setting), and a
// copy about 0.2 s, each at most about 15 s even when the clipboard's owner stops answering; a
// password typed by keys about 4 ms a character, 0.2 s more where keys are bound for characters
// the keymap lacks. Our
// own windows' focused item is asked on the main thread, which the call then waits for.
class TextInputMgr {
public:
    // "appName", "bundleId" and "processId"; empty when no application is frontmost.
    using ApplicationDescription = QMap<QString, QString>;

    static constexpr const char* AccessibilityMethod = "accessibility";
    static constexpr const char* ClipboardMethod = "clipboard";
    static constexpr const char* KeyboardMethod = "keyboard"; // typed key by key (a password)
    static constexpr const char* UnknownMethod = "unknown";

    struct InputResult {
        ApplicationDescription application;
        QString method; // AccessibilityMethod, ClipboardMethod, KeyboardMethod or UnknownMethod
        // No way known to work typed it (the focused client read no paste): the text is on the
        // clipboard for the user to paste, and the method is UnknownMethod.
        bool leftOnClipboard = false;
        // A password field that no key could type it into: it is neither typed nor left on the
        // clipboard, whose history would keep it. The method is UnknownMethod.
        bool passwordRefused = false;
    };

    struct Options {
        Workspace* workspace = nullptr;   // not owned
        Pasteboard* pasteboard = nullptr; // not owned
        Pasteboard* primarySelection = nullptr; // not owned; none: neither pasted nor read
        KeyEventPoster* poster = nullptr; // not owned
        ScreenLockPolicy* lockPolicy = nullptr; // not owned; none: never locked, no grab looked for
        std::function<bool()> isProcessTrusted;
        std::function<bool()> hasSyntheticInput;
        std::function<void(const Alert::Content& content, std::function<void()> dismissed)> showAlert;
        qint64 ownProcessId = 0; // windows of this process are typed into through Qt itself
        AccessibilityFocusTracker* focusTracker = nullptr; // not owned; none: the bus is searched
        // Not owned, outlives the manager; none: only the focused client's reads tell that a paste arrived.
        AccessibilityTextWatch* textWatch = nullptr;
    };

    explicit TextInputMgr(Options options);
    ~TextInputMgr();
    TextInputMgr(const TextInputMgr&) = delete;
    TextInputMgr& operator=(const TextInputMgr&) = delete;

    InputResult inputTextToFocusedField(const QString& text);
    bool inputByAccessibility(const QString& text);
    // Trusted: the accessibility bus is on and the X server takes synthetic keys. Otherwise the
    // alert is queued (see above) and, once dismissed, the desktop's accessibility settings open.
    bool checkAccessibilityPermissions();
    std::optional<RunningApplication> getFrontmostApp() { return frontmostApplication(*m_options.workspace); }
    // The workspace's frontmost application, logged.
    static std::optional<RunningApplication> frontmostApplication(Workspace& workspace);
    std::optional<AccessibilityElement> getAppRootElement(const RunningApplication& application);
    std::optional<AccessibilityElement> getFocusedTextField(const AccessibilityElement& application);
    // Depth first, in child order; at most 5000 elements, 64 levels and 0.3 s.
    std::optional<AccessibilityElement> findFocusedTextFieldRecursively(const AccessibilityElement& element);
    bool isTextInputElement(const AccessibilityElement& element);
    bool isElementFocused(const AccessibilityElement& element);

    std::optional<QString> getSelectedText();
    // PRIMARY first, then the copy chord; nothing from PRIMARY when another application holds it.
    std::optional<QString> getSelectedTextBySimulatingCopy();
    // PRIMARY's text when the active window's application holds it and the bus does not say
    // that nothing is selected there. Posts no key.
    std::optional<QString> focusedPrimarySelection(const std::optional<RunningApplication>& application);

    // The lock policy's answer, asked now.
    bool isScreenLocked();
    // Why no key may be posted now (the screen locked, another client's grab of the keyboard):
    // keys would reach the locker or the grabbing client. Nothing when they may.
    std::optional<QString> lockedReason();

    // What it types through, which other keys posted on its thread go through too.
    const Options& options() const { return m_options; }
    ClipboardTool& clipboardTool() { return m_clipboardTool; }
    // What became of a paste after inputTextToFocusedField() returned (ClipboardTool::FollowUp);
    // on any thread. PRIMARY tells only a late read: any new selection takes it.
    void setPasteFollowUpHandler(const ClipboardTool::FollowUpHandler& handler)
    {
        m_clipboardTool.setFollowUpHandler(handler);
        if (m_selectionTool) {
            m_selectionTool->setFollowUpHandler([handler](ClipboardTool::FollowUp followUp) {
                if (handler && followUp == ClipboardTool::FollowUp::LateRead)
                    handler(followUp);
            });
        }
    }
    // Waits until the last paste on each pasteboard is over (ClipboardTool::settleLastPaste()).
    void settlePastes()
    {
        m_clipboardTool.settleLastPaste();
        if (m_selectionTool)
            m_selectionTool->settleLastPaste();
    }

    static inline const QString AlertMessage = QStringLiteral("需要辅助功能权限");
    static inline const QString AlertInformativeText =
        QStringLiteral("请在系统设置 > 辅助功能中开启辅助技术支持，或在本应用的权限引导中开启。");

private:
    // lockedReason() for the keyboard as a lock policy found it.
    static std::optional<QString> holdReason(GrabLockerCheck::Keyboard keyboard);
    // inputByAccessibility(), with what the bus said about the focused element.
    struct BusInsertion {
        bool inserted = false;
        TerminalWindows::Kind kind = TerminalWindows::Kind::Unknown;
        std::optional<AccessibilityElement> selectedField; // left to the paste: it holds a live selection
        bool readOnly = false; // the bus named the focused field, and it takes no text
        bool password = false; // the bus named it a password field: never written nor pasted
    };
    enum class OverSelection { Invalid = 0, Write, LeaveToPaste };

    BusInsertion insertThroughBus(const QString& text, OverSelection overSelection,
                                  FocusedFieldLookup::Focus focus = FocusedFieldLookup::Focus::Held);
    // The bus knows the focused field, an editable one, and it reports no selection.
    bool busReportsNoSelection(const RunningApplication& application);
    // The window's kind by its class, else by its focused element's role on the bus (asked without
    // the permission alert).
    TerminalWindows::Kind windowKind(const std::optional<RunningApplication>& application);
    GrabLockerCheck::Keyboard keyboardHolder();
    // The paste chord; nothing when no paste went out and the bus could not stand in.
    std::optional<InputResult> paste(const QString& text, const BusInsertion& insertion,
                                     const std::optional<RunningApplication>& application,
                                     const ApplicationDescription& description);
    InputResult typeByKeys(const QString& text, const ApplicationDescription& description);
    InputResult pasteIntoTerminal(const QString& text, TerminalWindows::Kind kind, ApplicationDescription description);
    // The window the paste chord goes to, whose client must read the text; 0 when unknown.
    quint32 focusWindow();
    // The frontmost application is this process, whose windows take text through Qt.
    bool isOwnApplication(const std::optional<RunningApplication>& application) const;
    static ApplicationDescription describe(const std::optional<RunningApplication>& application);
    void queuePermissionAlert();

    Options m_options;
    ClipboardTool m_clipboardTool;
    FocusedFieldLookup m_lookup;
    std::optional<ClipboardTool> m_selectionTool; // over PRIMARY, when there is one
    std::atomic<bool> m_alertQueued = false; // from the queueing until the alert is dismissed (main thread)
    std::unique_ptr<X11Connection> m_focusX; // asked for the focused window; kept
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(); // the alert's callbacks outlive no manager
};
