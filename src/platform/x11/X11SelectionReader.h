#pragma once

#include "platform/x11/Pasteboard.h"

#include <QByteArray>
#include <QList>

#include <optional>

typedef struct _XDisplay Display;

// Reads what the owner of an X selection offers, as a requestor on a connection and window of its
// own: the owner's targets and the answer for one target, INCR transfers included. Every read
// ends by its deadline, and an answer is measured on the server before it is read, so one past
// the cap costs no memory here. One thread at a time.
class X11SelectionReader {
public:
    // Why a read gave nothing.
    enum class Failure {
        Invalid = 0,
        Refused,  // no owner, or it answered without data
        TimedOut, // no (complete) answer by the deadline
        TooLarge, // more than the cap: refused unread
    };

    explicit X11SelectionReader(const char* selection = "CLIPBOARD");
    ~X11SelectionReader();
    X11SelectionReader(const X11SelectionReader&) = delete;
    X11SelectionReader& operator=(const X11SelectionReader&) = delete;

    bool isConnected() const { return m_display != nullptr; }
    bool hasOwner() { return owner() != 0; }
    // The selection owner's window; 0 for none.
    unsigned long owner();
    // The target names the owner lists; nothing when it does not answer (failure says why).
    std::optional<QList<QByteArray>> targets(Pasteboard::Clock::time_point deadline, Failure* failure = nullptr);
    // The owner's answer for the target; nothing when it refuses, does not answer in time or
    // sends more than maxBytes (failure says which).
    std::optional<Pasteboard::Item> convert(const QByteArray& target, Pasteboard::Clock::time_point deadline,
                                            qsizetype maxBytes, Failure* failure = nullptr);

private:
    // Reads and deletes the window's property; nothing when it is missing (Refused) or holds more
    // than maxBytes (TooLarge: deleted unread).
    std::optional<Pasteboard::Item> takeProperty(qsizetype maxBytes, Failure* failure);
    // The rest of an INCR transfer, chunk by chunk.
    std::optional<QByteArray> receiveIncrementally(Pasteboard::Item& item, Pasteboard::Clock::time_point deadline,
                                                   qsizetype maxBytes, Failure* failure);

    Display* m_display = nullptr;
    unsigned long m_window = 0;
    unsigned long m_selection = 0;
    unsigned long m_property = 0;
    unsigned long m_incr = 0;
};
