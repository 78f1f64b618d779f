#pragma once

#include "platform/x11/Pasteboard.h"

#include <QByteArray>

#include <chrono>
#include <memory>

class X11ClipboardOwner;

// How long a snapshot waits for the owner's answers: each answer, and all of them together.
struct SnapshotTimeouts {
    std::chrono::milliseconds perAnswer{1000};
    std::chrono::milliseconds whole{3000};
};

// The pasteboard on one X selection, CLIPBOARD unless told: reads go through an
// X11SelectionReader on the caller's thread, our content is held by an X11ClipboardOwner.
class X11Pasteboard : public Pasteboard {
public:
    explicit X11Pasteboard(const char* selection = "CLIPBOARD", SnapshotTimeouts timeouts = {});
    // Hands content of ours on CLIPBOARD to the clipboard manager (X11ClipboardOwner), then stops
    // serving.
    ~X11Pasteboard() override;

    Snapshot snapshot() override { return contents().items; }
    Contents contents() override;
    std::optional<QString> string(std::chrono::milliseconds timeout) override;
    bool setString(const QString& text) override;
    bool setTransientString(const QString& text) override;
    bool clear() override;
    bool restore(const Snapshot& snapshot) override;
    Activity activity() override;
    Activity waitForActivity(const Activity& seen, Clock::time_point deadline) override;
    bool isHeldByClientOf(quint32 windowId) override;
    bool areOfOneClient(quint32 a, quint32 b) override;

    // What a text is offered as.
    static Snapshot itemsForString(const QString& text);

private:
    // Our own Qt windows' content on this selection, when it is theirs and readable here.
    bool isQtContent(unsigned long owner) const;

    QByteArray m_selection;
    SnapshotTimeouts m_timeouts;
    std::unique_ptr<X11ClipboardOwner> m_owner;
};
