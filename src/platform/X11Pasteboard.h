#pragma once

#include "platform/Pasteboard.h"

#include <memory>

class X11ClipboardOwner;

// The pasteboard on X11's CLIPBOARD selection: reads go through an X11SelectionReader on the
// caller's thread, our content is held by an X11ClipboardOwner.
class X11Pasteboard : public Pasteboard {
public:
    X11Pasteboard();
    // Hands content of ours to the clipboard manager (X11ClipboardOwner), then stops serving.
    ~X11Pasteboard() override;

    Snapshot snapshot() override;
    std::optional<QString> string(std::chrono::milliseconds timeout) override;
    bool setString(const QString& text) override;
    bool clear() override;
    bool restore(const Snapshot& snapshot) override;
    Activity activity() override;
    Activity waitForActivity(const Activity& seen, Clock::time_point deadline) override;

    // What a text is offered as.
    static Snapshot itemsForString(const QString& text);

private:
    std::unique_ptr<X11ClipboardOwner> m_owner;
};
