#pragma once

#include "platform/Pasteboard.h"

#include <QString>

#include <optional>

class KeyEventPoster;

// The paste and copy paths over the general pasteboard. A paste puts the text on the clipboard,
// sends the paste chord and gives the user's clipboard back once the target has read the text; a
// copy sends the copy chord and reads what the focused application put on the clipboard. Either
// way the clipboard ends as it was, unless another client took it meanwhile.
//
// Threads: the calling thread (in this system the main thread) sleeps through every wait, at
// least 0.16 s for a paste and 1.15 s with "/vorlin/textinput/claude_code_enhancement" set to
// "true"; the pasteboard serves other applications from its own thread meanwhile.
class ClipboardTool {
public:
    // The chords the focused window takes for paste and copy.
    enum class Chords {
        Invalid = 0,
        Standard, // Control+V, Control+C
        Terminal, // Control+Shift+V, Control+Shift+C (Control+C would interrupt the program)
    };

    // Neither is owned; both must outlive the tool.
    ClipboardTool(Pasteboard& pasteboard, KeyEventPoster& poster);

    // True when the text was on the clipboard and the paste chord was sent. Otherwise the user's
    // clipboard is put back at once.
    bool inputText(const QString& text, Chords chords = Chords::Standard);
    // The clipboard's content; nothing when it is empty.
    std::optional<Pasteboard::Snapshot> backupPasteboard();
    void restorePasteboard(const Pasteboard::Snapshot& snapshot);
    // Waits until no modifier beyond the chord's own is in effect (at most 0.5 s), then sends the
    // paste chord; true when it was sent.
    bool simulatePaste(Chords chords = Chords::Standard);
    // Sends the copy chord over an empty clipboard and reads the text of the new owner, which
    // must appear within 0.5 s after the keys; the clipboard is then put back. Nothing when no
    // text came, or when modifiers that would change the chord stay held.
    std::optional<QString> copySelection(Chords chords = Chords::Standard);

    // The pasteboard it works on.
    Pasteboard& pasteboard() const { return m_pasteboard; }

    static constexpr const char* EnhancementKey = "/vorlin/textinput/claude_code_enhancement";

private:
    // simulatePaste(): when the keys went out, after the wait for other modifiers.
    std::optional<Pasteboard::Clock::time_point> sendPaste(Chords chords);
    // Waits until the target has read our text: not before the wait the setting asks for, then
    // until 150 ms after the last request our content answered since the keys went out (a
    // clipboard manager's read before them is not the target's), or 1.5 s after them without any.
    // False when our text left the clipboard meanwhile.
    bool waitUntilRead(const Pasteboard::Activity& ours, Pasteboard::Clock::time_point pasteSent);
    bool sendCopy(Chords chords);

    Pasteboard& m_pasteboard;
    KeyEventPoster& m_poster;
};
