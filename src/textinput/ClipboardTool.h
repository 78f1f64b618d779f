#pragma once

#include "platform/x11/Pasteboard.h"

#include <QString>

#include <optional>

class KeyEventPoster;

// The paste and copy paths over a pasteboard (the general one; X's PRIMARY selection for a
// terminal that pastes it). A paste puts the text on the pasteboard, sends the paste chord and
// gives the user's content back once the target has read the text: its application (the one
// whose window has the keyboard focus) has been given the text itself after the keys went out,
// which a request for the list of targets alone is not. A target that reads none within 1.5 s leaves the
// text on the pasteboard for the user to paste; restoring then would let a late read paste the
// user's content instead. A copy sends the copy chord and reads what the focused application put
// on the clipboard. Either way the pasteboard ends as it was, unless another client took it
// meanwhile, or its content could not be read whole beforehand: giving back part of it (or
// nothing) would lose the rest, so a paste then leaves the text there and no copy is sent.
//
// Threads: the calling thread (in this system the typing thread) sleeps through every wait, at
// least 0.16 s for a paste and 1.15 s with "/vorlin/textinput/claude_code_enhancement" set to
// "true", at most about 5.5 s after the keys, which wait up to KeyEventPoster::KeysFreeWait for
// the user's; the pasteboard serves other applications from its own thread meanwhile.
class ClipboardTool {
public:
    // The chords the focused window takes for paste and copy.
    enum class Chords {
        Invalid = 0,
        Standard,    // Control+V, Control+C
        Terminal,    // Control+Shift+V, Control+Shift+C (Control+C would interrupt the program)
        ShiftInsert, // Shift+Insert, a terminal's paste of PRIMARY; no copy chord
    };
    // What became of a paste.
    enum class Paste {
        Invalid = 0,
        Read,   // the target read the text after the keys (or another client took the clipboard over)
        Unread, // the target read no text within 1.5 s of the keys: the text stays on the pasteboard
        Failed, // the text could not be put on the pasteboard or the keys not sent; content given back
                // when it was read whole
        KeysHeld, // the user held other keys past the wait: no chord went out, and the text stays on
                  // the pasteboard for the user to paste
    };

    // Neither is owned; both must outlive the tool.
    ClipboardTool(Pasteboard& pasteboard, KeyEventPoster& poster);

    // Pastes into the client of targetWindow (the window with the keyboard focus); with 0, a read
    // by any client after the keys counts as the target's. Where the paste could not go out, the
    // user's content is put back at once.
    Paste inputText(const QString& text, Chords chords = Chords::Standard, quint32 targetWindow = 0);
    // The pasteboard's content, and what of it could not be read: a snapshot that lacks some is
    // never given back, as that would drop the rest.
    Pasteboard::Contents backupPasteboard();
    void restorePasteboard(const Pasteboard::Snapshot& snapshot);
    // Waits until the keys are free for the chord (KeyEventPoster::waitUntilKeysFree), then sends
    // the paste chord; true when it was sent.
    bool simulatePaste(Chords chords = Chords::Standard);
    // Sends the copy chord over an empty clipboard and reads the text of the new owner, which
    // must appear within 0.5 s after the keys; the clipboard is then put back. The chord waits
    // until the keys are free for it, as the paste's. Nothing when no text came, when keys stay
    // held, or when the chords have no copy.
    std::optional<QString> copySelection(Chords chords = Chords::Standard);

    // The pasteboard it works on.
    Pasteboard& pasteboard() const { return m_pasteboard; }

    static constexpr const char* EnhancementKey = "/vorlin/textinput/claude_code_enhancement";

private:
    enum class Wait { Invalid = 0, Read, Unread, Lost };

    // simulatePaste(): when the keys went out, after the wait for free keys; *keysHeld says
    // whether they stayed held.
    std::optional<Pasteboard::Clock::time_point> sendPaste(Chords chords, bool* keysHeld = nullptr);
    // Waits until the target has read our text: not before the wait the setting asks for, then
    // until 150 ms after the last request our content answered once the target's client read the
    // text after the keys went out (a clipboard manager's read, or one before the keys, is not the
    // target's), or 1.5 s after them without such a read. Lost when our text left the pasteboard
    // meanwhile.
    Wait waitUntilRead(const Pasteboard::Activity& ours, Pasteboard::Clock::time_point pasteSent, quint32 targetWindow);
    bool sendCopy(Chords chords);

    Pasteboard& m_pasteboard;
    KeyEventPoster& m_poster;
};
