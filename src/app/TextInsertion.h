#pragma once

#include "textinput/ClipboardTool.h"

#include <QMap>
#include <QString>

#include <optional>

struct RunningApplication;

// Typing into the focused application and reading its selection, as the dictation coordinator
// uses them: a seam that tests fill with a fake. Main thread; every call may block for a moment
// (the paste path sleeps).
class TextInsertion {
public:
    // What typing a text did: the frontmost application's description ("appName", "bundleId",
    // "processId"; empty without one) and the method that worked: "accessibility", "clipboard",
    // or "unknown" when neither is known to have typed it.
    struct Outcome {
        QMap<QString, QString> appInfo;
        QString method;
        bool leftOnClipboard = false; // not typed: the text waits on the clipboard, and the user is told
    };

    virtual ~TextInsertion() = default;

    virtual Outcome inputTextToFocusedField(const QString& text) = 0;
    // What became of a paste after inputTextToFocusedField() returned; the handler is called on any
    // thread. Set before the first typing. Typing without a paste has none to tell.
    virtual void setPasteFollowUpHandler(ClipboardTool::FollowUpHandler /*handler*/) {}
    // The focused element's selection through the accessibility interface; none when empty.
    virtual std::optional<QString> getSelectedText() = 0;
    // X's PRIMARY selection when the focused application holds it and the bus does not say that
    // nothing is selected there; posts no key. None when empty.
    virtual std::optional<QString> getPrimarySelection() = 0;
    // The selection as a synthetic copy puts it on the clipboard (PRIMARY first); none when empty.
    virtual std::optional<QString> getSelectedTextBySimulatingCopy() = 0;
    // The frontmost application (logged); none without one.
    virtual std::optional<RunningApplication> getFrontmostApp() = 0;

    // The shared text-input manager.
    static TextInsertion& standard();
};
