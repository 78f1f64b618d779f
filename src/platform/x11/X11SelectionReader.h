#pragma once

#include "platform/x11/Pasteboard.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <optional>

struct xcb_connection_t;

// Reads what the owner of an X selection offers, as a requestor on a connection and window of its
// own: the owner's targets and the answer for one target, INCR transfers included. Once a read has
// begun nothing waits on the server past its deadline: every reply is polled for, while the events
// that come meanwhile are taken and dropped, at most kMaxEventsPerRead of them, so a client that
// floods our window ends the read instead of filling memory. An answer is measured on the server
// before it is read, so one past the cap costs no memory here. One thread at a time.
class X11SelectionReader {
public:
    // Why a read gave nothing.
    enum class Failure {
        Invalid = 0,
        Refused,  // no owner, or it answered without data
        TimedOut, // no (complete) answer by the deadline, or within the events a read takes
        TooLarge, // more than the cap: refused unread
    };
    // More than an honest transfer of the largest answer brings (two notices a chunk).
    static constexpr int kMaxEventsPerRead = 1 << 17;

    explicit X11SelectionReader(const char* selection = "CLIPBOARD");
    ~X11SelectionReader();
    X11SelectionReader(const X11SelectionReader&) = delete;
    X11SelectionReader& operator=(const X11SelectionReader&) = delete;

    bool isConnected() const { return m_connection != nullptr; }
    bool hasOwner() { return owner() != 0; }
    // The selection owner's window; 0 for none. A round trip before any read's deadline.
    unsigned long owner();
    // The target names the owner lists, each named within the deadline too; nothing when it does
    // not answer (failure says why).
    std::optional<QList<QByteArray>> targets(Pasteboard::Clock::time_point deadline, Failure* failure = nullptr);
    // The owner's answer for the target; nothing when it refuses, does not answer in time or
    // sends more than maxBytes (failure says which).
    std::optional<Pasteboard::Item> convert(const QByteArray& target, Pasteboard::Clock::time_point deadline,
                                            qsizetype maxBytes, Failure* failure = nullptr);

private:
    class Read;

    std::optional<Pasteboard::Item> convert(Read& read, const QByteArray& target, qsizetype maxBytes, Failure* failure);
    // Reads and deletes the window's property; nothing when it is missing (Refused) or holds more
    // than maxBytes (TooLarge: deleted unread).
    std::optional<Pasteboard::Item> takeProperty(Read& read, qsizetype maxBytes, Failure* failure);
    // The rest of an INCR transfer, chunk by chunk.
    std::optional<QByteArray> receiveIncrementally(Read& read, Pasteboard::Item& item, qsizetype maxBytes,
                                                   Failure* failure);

    xcb_connection_t* m_connection = nullptr;
    uint32_t m_window = 0;
    uint32_t m_selection = 0;
    uint32_t m_property = 0;
    uint32_t m_incr = 0;
};
