#pragma once

#include "platform/x11/Pasteboard.h"

#include <QString>

#include <optional>

class KeyEventPoster;

// The paste and copy paths over a pasteboard (the general one; X's PRIMARY selection for a
// terminal that pastes it). A paste puts the text on the pasteboard, sends the paste chord and
// gives the user's content back once the target has read the text; a copy sends the copy chord
// and reads what the focused application put on the clipboard. Either way the pasteboard ends
// as it was, unless another client took it meanwhile, or its content could not be read whole
// beforehand: giving back part of it (or nothing) would lose the rest, so a paste then leaves the
// text there and no copy is sent.
//
// Threads: the calling thread (in this system the main thread) sleeps through every wait, at
// least 0.16 s for a paste and 1.15 s with "/vorlin/textinput/claude_code_enhancement" set to
// "true"; the pasteboard serves other applications from its own thread meanwhile.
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
        Read,   // the target asked for the text after the keys (or another client took it over)
        Unread, // nobody asked for it within 1.5 s of the keys
        Failed, // the text could not be put on the pasteboard or the keys not sent; content given back
                // when it was read whole
    };
    // What a paste nobody read does with the text: gives the user's content back, or leaves the
    // text for the user to paste.
    enum class IfUnread { Invalid = 0, Restore, Keep };

    // Neither is owned; both must outlive the tool.
    ClipboardTool(Pasteboard& pasteboard, KeyEventPoster& poster);

    // True when the text was on the pasteboard and the paste chord was sent. Otherwise the user's
    // content is put back at once.
    bool inputText(const QString& text, Chords chords = Chords::Standard);
    Paste paste(const QString& text, Chords chords, IfUnread ifUnread);
    // The pasteboard's content, and what of it could not be read: a snapshot that lacks some is
    // never given back, as that would drop the rest.
    Pasteboard::Contents backupPasteboard();
    void restorePasteboard(const Pasteboard::Snapshot& snapshot);
    // Waits until no modifier beyond the chord's own is in effect (at most 0.5 s), then sends the
    // paste chord; true when it was sent.
    bool simulatePaste(Chords chords = Chords::Standard);
    // Sends the copy chord over an empty clipboard and reads the text of the new owner, which
    // must appear within 0.5 s after the keys; the clipboard is then put back. The chord waits
    // until the user's modifiers are up (at most 0.5 s). Nothing when no text came, when a
    // modifier stays held, or when the chords have no copy.
    std::optional<QString> copySelection(Chords chords = Chords::Standard);

    // The pasteboard it works on.
    Pasteboard& pasteboard() const { return m_pasteboard; }

    static constexpr const char* EnhancementKey = "/vorlin/textinput/claude_code_enhancement";

private:
    enum class Wait { Invalid = 0, Read, Unread, Lost };

    // simulatePaste(): when the keys went out, after the wait for other modifiers.
    std::optional<Pasteboard::Clock::time_point> sendPaste(Chords chords);
    // Waits until the target has read our text: not before the wait the setting asks for, then
    // until 150 ms after the last request our content answered since the keys went out (a
    // clipboard manager's read before them is not the target's), or 1.5 s after them without any.
    // Lost when our text left the pasteboard meanwhile.
    Wait waitUntilRead(const Pasteboard::Activity& ours, Pasteboard::Clock::time_point pasteSent);
    bool sendCopy(Chords chords);
    // Waits until no modifier beyond allowedFlags (InputMonitor flags) is in effect, at most
    // 0.5 s; false when one still is.
    bool waitForModifiersUp(quint32 allowedFlags);

    Pasteboard& m_pasteboard;
    KeyEventPoster& m_poster;
};
