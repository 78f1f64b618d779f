#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// The desktop's clipboard as the general pasteboard: what its owner offers, and content of ours
// put on it. On X11 this is the CLIPBOARD selection, served by a window of our own on a thread of
// its own, so that other applications read our content while the caller's thread sleeps; X's
// PRIMARY selection (what was last selected in an X toolkit) is one too.
//
// Threads: any; each call blocks for at most the time-outs stated.
class Pasteboard {
public:
    using Clock = std::chrono::steady_clock;

    // One target of the clipboard as its owner answered it.
    struct Item {
        QByteArray target; // "UTF8_STRING", "image/png", …
        QByteArray type;   // the type of the answer, often the target itself
        int format = 8;    // bits per unit: 8, 16 or 32
        QByteArray data;   // as on the wire: format-32 units are 4 bytes each
        bool operator==(const Item&) const = default;
    };
    using Snapshot = QList<Item>;
    // A snapshot and what it lacks.
    struct Contents {
        Snapshot items;
        QString missing; // why some of the owner's content is not in items; empty when none is missing
        bool isComplete() const { return missing.isEmpty(); }
    };

    // A request for a data target of our content (not TARGETS or TIMESTAMP) that it answered.
    struct Read {
        quint32 requestor = 0; // the window that asked
        Clock::time_point at;
        bool operator==(const Read&) const = default;
    };
    // Our content on the clipboard and what became of it.
    struct Activity {
        static constexpr qsizetype KeptReads = 16;

        quint64 generation = 0;   // advanced each time we put content on the clipboard
        bool owned = false;       // that content is still the clipboard's
        std::optional<Clock::time_point> lastServed; // the last request that content answered
        QList<Read> reads; // the data it gave out, oldest first: the latest KeptReads
        bool operator==(const Activity&) const = default;
    };

    virtual ~Pasteboard() = default;

    // Every data target of the clipboard's owner with its answer, in the owner's order; empty
    // when nobody owns it. Meta, side-effect and ICCCM's information targets (TARGETS, MULTIPLE,
    // TIMESTAMP, SAVE_TARGETS, DELETE, INSERT_SELECTION, INSERT_PROPERTY, USER, HOSTNAME, NAME,
    // CLIENT_WINDOW, LENGTH, …) are left out. At most 1 s per
    // answer, 3 s and 64 MiB in all, INCR transfers included: an owner that does not list its
    // targets in time, and a target that it refuses, that does not answer in time or that is past
    // the size left, leave the snapshot incomplete (contents() says so). A copy in this process's own
    // windows is read from Qt directly when called on the main thread (QtClipboardContent).
    virtual Snapshot snapshot() = 0;
    // The snapshot with what it lacks; a pasteboard that cannot fall short leaves the default.
    virtual Contents contents() { return {.items = snapshot()}; }
    // The owner's text, as UTF8_STRING, else as STRING (Latin-1); nothing when it offers neither
    // within the time-out. Our own Qt clipboard's text as snapshot() reads it.
    virtual std::optional<QString> string(std::chrono::milliseconds timeout) = 0;
    // Takes the clipboard with the text as UTF8_STRING, "text/plain;charset=utf-8", TEXT and, for
    // Latin-1 text, STRING. True once we own it (within 2 s).
    virtual bool setString(const QString& text) = 0;
    // As setString(), for content of ours that is there only for a moment (a paste): it also offers
    // PasswordManagerHint, so that clipboard managers keep it out of their history.
    virtual bool setTransientString(const QString& text) { return setString(text); }
    // Takes the clipboard offering no data at all (only PasswordManagerHint), so that the next owner
    // shows. True once we own it.
    virtual bool clear() = 0;
    // Puts a snapshot back as we own it: its items exactly (TARGETS and TIMESTAMP answered beside
    // them); after an empty snapshot nobody owns the clipboard.
    virtual bool restore(const Snapshot& snapshot) = 0;

    // The target and value by which history managers (Klipper, CopyQ, …) skip content.
    static constexpr const char* PasswordManagerHint = "x-kde-passwordManagerHint";
    static constexpr const char* PasswordManagerSecret = "secret";

    virtual Activity activity() = 0;
    // Waits until the activity is no longer `seen` or the deadline passes; the activity then.
    virtual Activity waitForActivity(const Activity& seen, Clock::time_point deadline) = 0;

    // Whether its owner is a window of the X client (the application) that made this window:
    // what it offers is that application's. False when nobody owns it, or when it cannot tell.
    virtual bool isHeldByClientOf(quint32 /*windowId*/) { return false; }
    // Whether both windows were made by one application: one X client, or clients of one local
    // process. False when either is 0, or when it cannot tell.
    virtual bool areOfOneClient(quint32 /*a*/, quint32 /*b*/) { return false; }

    // The clipboard of the X display that DISPLAY names; created on first use. When the process
    // exits, content of ours still on the clipboard goes to the clipboard manager, when one runs.
    static Pasteboard& general();
    // The PRIMARY selection of that display; created on first use. Our content on it ends with the
    // process.
    static Pasteboard& primary();
};
