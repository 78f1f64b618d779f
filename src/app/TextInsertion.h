#pragma once

#include "app/EnterKeyPress.h"
#include "textinput/ClipboardTool.h"

#include <QMap>
#include <QString>

#include <functional>
#include <optional>

struct RunningApplication;

// Typing into the focused application and reading its selection, as the dictation coordinator
// uses them: a seam that tests fill with a fake.
//
// Threads: called on the main thread, and never waits there: the typing and the reads run on
// the typing thread (TypingWorker), one at a time in the order called, and each answer comes to
// its `done` on the main thread later, never inside the call. getFrontmostApp() answers at once.
class TextInsertion {
public:
    // What typing a text did: the frontmost application's description ("appName", "bundleId",
    // "processId"; empty without one) and the method that worked: "accessibility", "clipboard",
    // "keyboard", or "unknown" when none is known to have typed it.
    struct Outcome {
        QMap<QString, QString> appInfo;
        QString method;
        bool leftOnClipboard = false; // not typed: the text waits on the clipboard, and the user is told
        bool passwordRefused = false; // a password field took no key: not typed, not on the clipboard
    };
    using Typed = std::function<void(const Outcome& outcome)>;
    using Selection = std::function<void(const std::optional<QString>& selected)>; // none when empty

    virtual ~TextInsertion() = default;

    virtual void inputTextToFocusedField(const QString& text, Typed done) = 0;
    // What became of a paste after its outcome was told; the handler is called on any thread.
    // Set before the first typing. Typing without a paste has none to tell.
    virtual void setPasteFollowUpHandler(ClipboardTool::FollowUpHandler /*handler*/) {}
    // The selection as it can be read without a key: the focused element's through the
    // accessibility bus, else X's PRIMARY when the focused application holds it and the bus does
    // not say that nothing is selected there.
    virtual void getSelectedTextWithoutKeys(Selection done) = 0;
    // The selection as a synthetic copy puts it on the clipboard (PRIMARY first).
    virtual void getSelectedTextBySimulatingCopy(Selection done) = 0;
    // The frontmost application (logged); none without one.
    virtual std::optional<RunningApplication> getFrontmostApp() = 0;
    // Runs the job on the typing thread, in turn with the calls above, over the keys that thread
    // types with (its workspace, key poster and lock check); they are the job's to use there only.
    virtual void withTypingKeys(std::function<void(const EnterKeyPress::Keys& keys)> job) = 0;

    // getSelectedTextWithoutKeys()'s rule on what it reads: the bus's text when it gave one (a
    // text of blanks is one), else PRIMARY's, which is read only then; none when neither has text.
    static std::optional<QString> selectionWithoutKeys(const std::optional<QString>& bus,
                                                       const std::function<std::optional<QString>()>& primary);

    // The desktop's text-input manager on the shared typing thread.
    static TextInsertion& standard();
};
