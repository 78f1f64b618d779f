/*
 * Reads, replaces and restores the clipboard as a list of items, one for each target that could be
 * converted. Each read makes its own X11SelectionReader, but turns to QtClipboardContent when the
 * selection's owner is a window of Qt's clipboard. Writes, releases and activity all go to the one
 * m_owner, which lives as long as the pasteboard, so what was set can still be served after the
 * call returns.
 */
#include "X11Pasteboard.h"

#include "platform/QtClipboardContent.h"
#include "platform/X11ClipboardOwner.h"
#include "platform/X11SelectionReader.h"

#include <QSet>

#include <algorithm>

namespace {

using namespace std::chrono_literals;

constexpr auto kTargetTimeout = 1s;
constexpr auto kSnapshotTimeout = 3s;
constexpr qsizetype kSnapshotBytes = 64 * 1024 * 1024;

// Targets that describe the selection or act on it instead of holding data.
bool isDataTarget(const QByteArray& target)
{
    static const QSet<QByteArray> meta{"TARGETS",  "MULTIPLE",         "TIMESTAMP",       "SAVE_TARGETS",
                                       "DELETE",   "INSERT_SELECTION", "INSERT_PROPERTY"};
    return !meta.contains(target);
}

bool isLatin1(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xff; });
}

} // namespace

Pasteboard::Snapshot X11Pasteboard::itemsForString(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    Pasteboard::Snapshot items{
        {.target = "UTF8_STRING", .type = "UTF8_STRING", .data = utf8},
        {.target = "text/plain;charset=utf-8", .type = "text/plain;charset=utf-8", .data = utf8},
        {.target = "TEXT", .type = "UTF8_STRING", .data = utf8},
    };
    // Offered only if every UTF-16 unit is at most 0xff: "é" (0xe9) passes, while "€" (0x20ac)
    // does not, because toLatin1() would lose it.
    if (isLatin1(text))
        items.append({.target = "STRING", .type = "STRING", .data = text.toLatin1()});
    return items;
}

Pasteboard& Pasteboard::general()
{
    static X11Pasteboard pasteboard; // its destructor hands our content over at exit
    return pasteboard;
}

X11Pasteboard::X11Pasteboard()
    : m_owner(std::make_unique<X11ClipboardOwner>())
{
}

X11Pasteboard::~X11Pasteboard() = default;

Pasteboard::Snapshot X11Pasteboard::snapshot()
{
    X11SelectionReader reader;
    const unsigned long owner = reader.owner();
    if (owner == 0)
        return {};
    if (QtClipboardContent::ownsWindow(owner)) // it would answer only after we return
        return QtClipboardContent::snapshot();
    const Clock::time_point end = Clock::now() + kSnapshotTimeout;
    const std::optional<QList<QByteArray>> targets = reader.targets(std::min(end, Clock::now() + kTargetTimeout));
    Snapshot items;
    qsizetype bytes = 0;
    for (const QByteArray& target : targets.value_or(QList<QByteArray>())) {
        if (!isDataTarget(target))
            continue;
        const Clock::time_point now = Clock::now();
        if (now >= end)
            break;
        // Each target gets the shorter of one second and what is left of the three, so at 2.4 s it
        // has 0.6 s. The byte limit shrinks the same way: after 60 MiB the next target may bring 4
        // MiB. A target that fails is left out, so the snapshot can be partial.
        std::optional<Item> item = reader.convert(target, std::min(end, now + kTargetTimeout), kSnapshotBytes - bytes);
        if (!item)
            continue;
        bytes += item->data.size();
        items.append(std::move(*item));
    }
    return items;
}

std::optional<QString> X11Pasteboard::string(std::chrono::milliseconds timeout)
{
    X11SelectionReader reader;
    if (QtClipboardContent::ownsWindow(reader.owner()))
        return QtClipboardContent::text();
    // Both attempts share this one deadline, so a slow UTF8_STRING leaves less time for STRING.
    const Clock::time_point deadline = Clock::now() + timeout;
    if (const std::optional<Item> utf8 = reader.convert("UTF8_STRING", deadline, kSnapshotBytes))
        return QString::fromUtf8(utf8->data);
    if (const std::optional<Item> latin1 = reader.convert("STRING", deadline, kSnapshotBytes))
        return QString::fromLatin1(latin1->data);
    return std::nullopt;
}

bool X11Pasteboard::setString(const QString& text)
{
    return m_owner->own(itemsForString(text));
}

bool X11Pasteboard::clear()
{
    // Owning an empty list keeps the selection ours with nothing to offer; restore() of an empty
    // snapshot goes on to release it.
    return m_owner->own({});
}

bool X11Pasteboard::restore(const Snapshot& snapshot)
{
    if (!snapshot.isEmpty())
        return m_owner->own(snapshot);
    // Taken and given up: whoever held it, nobody does now.
    if (!m_owner->own({}))
        return false;
    m_owner->release();
    return true;
}

Pasteboard::Activity X11Pasteboard::activity()
{
    return m_owner->activity();
}

Pasteboard::Activity X11Pasteboard::waitForActivity(const Activity& seen, Clock::time_point deadline)
{
    return m_owner->waitForActivity(seen, deadline);
}
