#pragma once

#include "platform/x11/Pasteboard.h"

#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <stop_token>
#include <thread>

class KeyEventPoster;

// The paste and copy paths over a pasteboard (the general one; X's PRIMARY selection for a
// terminal that pastes it). A paste counts as typed only once the target has taken the text: the
// client of the window with the keyboard focus read it after the keys (asking for the list of
// targets is no read), or its field showed it on the accessibility bus. The user's content comes
// back only once the paste is over: the field showed the text, or the target has not read for a
// second (Chromium reads one paste twice), at most 5 s after the keys. A target that read nothing
// in 1.5 s leaves the text for the user to paste, served on to the 5 s (a read by then is a
// LateRead follow-up). A copy sends the copy chord, reads what the focused application put on the
// clipboard and gives the content back. Content that another client took meanwhile is never
// overwritten (a ClipboardTaken follow-up), nor content that could not be read whole put back in
// part: a paste then leaves its text, and no copy is sent.
//
// Threads: inputText() and copySelection() on one thread at a time (in this system the typing
// thread); it sleeps through their waits, at least 0.16 s for a paste and 1.15 s with
// "/vorlin/textinput/claude_code_enhancement" set to "true", at most about 2 s after the keys,
// which wait up to KeyEventPoster::KeysFreeWait for the user's, or up to 5 s more while the last
// paste is still being read. What follows the return runs on a thread of the tool's own, which
// the next paste or copy, and the destructor, wait for.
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
        Read,   // the target read the text after the keys
        Unread, // the target read no text within 1.5 s of the keys: the text stays on the pasteboard
        Taken,  // another client took the pasteboard before the target read: whether the text was
                // typed is unknown, and the user's content cannot come back
        Failed, // the text could not be put on the pasteboard or the keys not sent; content given back
                // when it was read whole
        KeysHeld, // the user held other keys past the wait: no chord went out, and the text stays on
                  // the pasteboard for the user to paste
    };
    // What became of a paste after all, once inputText() had returned (or, for Taken, before).
    enum class FollowUp {
        Invalid = 0,
        LateRead,       // an Unread paste was read by the target within 5 s of the keys: it was typed
        ClipboardTaken, // another client took the pasteboard before the user's content could come back
    };
    using FollowUpHandler = std::function<void(FollowUp)>;

    // Neither is owned; both must outlive the tool.
    ClipboardTool(Pasteboard& pasteboard, KeyEventPoster& poster);
    // Ends the last paste's watch at once, giving the user's content back when it was read.
    ~ClipboardTool();
    ClipboardTool(const ClipboardTool&) = delete;
    ClipboardTool& operator=(const ClipboardTool&) = delete;

    // Where follow-ups go, each paste's at most once, on any thread (the handler hops to its own).
    // Set before the pastes whose follow-ups it is to hear.
    void setFollowUpHandler(FollowUpHandler handler);

    // Whether the target's field has shown the text (its text-changed events on the accessibility
    // bus); asked on any thread.
    using ShownCheck = std::function<bool()>;
    // Pastes into the client of targetWindow (the window with the keyboard focus); with 0, a read
    // by any client after the keys counts as the target's. A field that shows the text has taken
    // it: the paste is typed and over. Where the paste could not go out, the user's content is put
    // back at once.
    Paste inputText(const QString& text, Chords chords = Chords::Standard, quint32 targetWindow = 0,
                    ShownCheck shown = {});
    // Waits until the last paste is over: one that was read until the target has stopped reading
    // and the user's content is back (at most 5 s after its keys); one that was not ends now, its
    // text left for the user. The next paste and copy do so first.
    void settleLastPaste();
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
    struct Watch;

    // simulatePaste(): when the keys went out, after the wait for free keys; *keysHeld says
    // whether they stayed held.
    std::optional<Pasteboard::Clock::time_point> sendPaste(Chords chords, bool* keysHeld = nullptr);
    // Waits until the target has read our text after the keys (Read, not before the wait the
    // setting asks for), 1.5 s have passed without such a read (Unread), or our text left the
    // pasteboard (Taken).
    Paste waitUntilRead(Watch& watch);
    // After the return: serves until the paste is over, then gives the user's content back.
    void finishPaste(std::stop_token stop, Watch watch, bool read, FollowUpHandler followUp);
    bool sendCopy(Chords chords);

    Pasteboard& m_pasteboard;
    KeyEventPoster& m_poster;
    FollowUpHandler m_followUp;
    std::atomic<bool> m_closing = false; // the destructor runs: the watch gives back at once
    std::jthread m_lastPaste;            // the last paste's watch (finishPaste)
};
