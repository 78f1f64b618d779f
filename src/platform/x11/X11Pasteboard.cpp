/*
 * Reads and writes one X selection for the Pasteboard interface. A read makes a new
 * X11SelectionReader, but when Qt's own window owns the selection the content comes from
 * QtClipboardContent instead of a conversion over X. A write turns text into items for several
 * targets, or takes a snapshot as it is, and gives them to m_owner, which also answers the
 * activity calls. Questions about which client a window belongs to each use an X11Connection that
 * lasts for the one call.
 */
#include "X11Pasteboard.h"

#include "platform/x11/QtClipboardContent.h"
#include "platform/x11/X11ClipboardOwner.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11SelectionReader.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace {

// Shared by all the targets of one snapshot, while string() allows this much to each of its two
// conversions.
constexpr qsizetype kSnapshotBytes = 64 * 1024 * 1024;

// Targets that describe the selection, its owner or where it came from, or act on it, instead of
// holding its data. Some owners list ICCCM's information targets and refuse them (xterm does):
// they are no content a restore could lose.
bool isDataTarget(const QByteArray& target)
{
    static const QSet<QByteArray> notData{
        // meta and side-effect targets
        "TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "DELETE", "INSERT_SELECTION", "INSERT_PROPERTY",
        // about the owner
        "CLIENT_WINDOW", "HOST_NAME", "HOSTNAME", "IP_ADDRESS", "DECNET_ADDRESS", "OWNER_OS", "PROCESS", "TASK",
        "USER", "NAME", "CLASS",
        // about the selection
        "LENGTH", "LIST_LENGTH", "CHARACTER_POSITION", "LINE_NUMBER", "COLUMN_NUMBER", "FILE_NAME", "MODULE",
        "PROCEDURE"};
    return !notData.contains(target);
}

QClipboard::Mode qtMode(const QByteArray& selection)
{
    return selection == "PRIMARY" ? QClipboard::Selection : QClipboard::Clipboard;
}

// Why a target of a snapshot is missing. A refusal too: what the owner would not give us now is
// still its content, which a restore without it would drop.
QString gap(const QByteArray& target, X11SelectionReader::Failure failure)
{
    const QString name = QString::fromLatin1(target);
    switch (failure) {
    case X11SelectionReader::Failure::TimedOut:
        return QStringLiteral("%1 未及时回答").arg(name);
    case X11SelectionReader::Failure::TooLarge:
        return QStringLiteral("%1 超出大小上限").arg(name);
    case X11SelectionReader::Failure::Refused:
    case X11SelectionReader::Failure::Invalid:
        break;
    }
    return QStringLiteral("%1 被所有者拒绝").arg(name);
}

// The surrogates of a character beyond U+FFFF lie above 0xff too, so testing single UTF-16 units
// is enough.
bool isLatin1(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xff; });
}

Pasteboard::Item secretHint()
{
    return {.target = Pasteboard::PasswordManagerHint, .type = Pasteboard::PasswordManagerHint,
            .data = Pasteboard::PasswordManagerSecret};
}

} // namespace

// TEXT lets the owner choose the encoding, so the item's type says UTF8_STRING. STRING is added
// only when Latin-1 can hold the whole text, as toLatin1 would lose the other characters: "é" goes
// out as the bytes C3 A9 under UTF8_STRING and as E9 under STRING, while "€" (0x20AC) gets no
// STRING at all.
Pasteboard::Snapshot X11Pasteboard::itemsForString(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    Pasteboard::Snapshot items{
        {.target = "UTF8_STRING", .type = "UTF8_STRING", .data = utf8},
        {.target = "text/plain;charset=utf-8", .type = "text/plain;charset=utf-8", .data = utf8},
        {.target = "TEXT", .type = "UTF8_STRING", .data = utf8},
    };
    if (isLatin1(text))
        items.append({.target = "STRING", .type = "STRING", .data = text.toLatin1()});
    return items;
}

Pasteboard& Pasteboard::general()
{
    static X11Pasteboard pasteboard; // its destructor hands our content over at exit
    return pasteboard;
}

Pasteboard& Pasteboard::primary()
{
    static X11Pasteboard pasteboard("PRIMARY");
    return pasteboard;
}

// The timeouts bound contents() only; string() gets its own from the caller.
X11Pasteboard::X11Pasteboard(const char* selection, SnapshotTimeouts timeouts)
    : m_selection(selection)
    , m_timeouts(timeouts)
    , m_owner(std::make_unique<X11ClipboardOwner>(selection))
{
}

// Defined here because the unique_ptr needs the complete X11ClipboardOwner to delete it.
X11Pasteboard::~X11Pasteboard() = default;

bool X11Pasteboard::isQtContent(unsigned long owner) const
{
    return QtClipboardContent::ownsWindow(owner, qtMode(m_selection)); // it would answer only after we return
}

Pasteboard::Contents X11Pasteboard::contents()
{
    X11SelectionReader reader(m_selection.constData());
    const unsigned long owner = reader.owner();
    if (owner == 0)
        return {};
    if (isQtContent(owner))
        return {.items = QtClipboardContent::snapshot(qtMode(m_selection))};
    // With the default 1000 ms an answer and 3000 ms in all, an owner that lists its targets at
    // once and then falls silent costs three targets a full second each; the fourth finds the time
    // used up, is named in one last gap, and the loop ends. What was read before that is still
    // returned.
    const Clock::time_point end = Clock::now() + m_timeouts.whole;
    X11SelectionReader::Failure failure = X11SelectionReader::Failure::Invalid;
    const std::optional<QList<QByteArray>> targets =
        reader.targets(std::min(end, Clock::now() + m_timeouts.perAnswer), &failure);
    if (!targets) {
        return {.missing = failure == X11SelectionReader::Failure::TimedOut ? QStringLiteral("所有者未及时列出 TARGETS")
                                                                            : QStringLiteral("所有者不列出 TARGETS")};
    }
    Contents contents;
    QStringList gaps;
    qsizetype bytes = 0;
    for (const QByteArray& target : *targets) {
        // Skipped without a gap, so such a target never makes the snapshot count as incomplete.
        if (!isDataTarget(target))
            continue;
        const Clock::time_point now = Clock::now();
        if (now >= end) {
            gaps.append(QStringLiteral("读取超时，%1 及其后的目标未读").arg(QString::fromLatin1(target)));
            break;
        }
        // Each target may use only what the earlier ones left: after 60 MiB, one of 5 MiB is
        // recorded as too large, and a smaller one after it can still be read.
        std::optional<Item> item =
            reader.convert(target, std::min(end, now + m_timeouts.perAnswer), kSnapshotBytes - bytes, &failure);
        if (!item) {
            gaps.append(gap(target, failure));
            continue;
        }
        bytes += item->data.size();
        contents.items.append(std::move(*item));
    }
    contents.missing = gaps.join(QStringLiteral("；"));
    return contents;
}

std::optional<QString> X11Pasteboard::string(std::chrono::milliseconds timeout)
{
    X11SelectionReader reader(m_selection.constData());
    if (isQtContent(reader.owner()))
        return QtClipboardContent::text(qtMode(m_selection));
    // One deadline covers both conversions: a refusal of UTF8_STRING leaves the remaining time to
    // STRING, but an owner that does not answer uses it up on the first.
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

bool X11Pasteboard::setTransientString(const QString& text)
{
    return m_owner->own(itemsForString(text) << secretHint());
}

bool X11Pasteboard::clear()
{
    // The selection is taken with the hint as its only item, so it offers no text; restoring an
    // empty snapshot goes further and gives the ownership up.
    return m_owner->own({secretHint()});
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

bool X11Pasteboard::isHeldByClientOf(quint32 windowId)
{
    const X11Connection x;
    return x.ok() && x.isSameClient(x.selectionOwner(m_selection.constData()), windowId);
}

bool X11Pasteboard::areOfOneClient(quint32 a, quint32 b)
{
    const X11Connection x;
    // 0 stands for no window, so it matches nothing, not even another 0.
    if (!x.ok() || a == 0 || b == 0)
        return false;
    if (x.isSameClient(a, b))
        return true;
    // An application may read the clipboard on a connection of its own (a terminal's clipboard
    // library does).
    const std::optional<uint32_t> process = x.clientProcess(a);
    // The first process must be known, since two empty optionals would compare equal and make two
    // unknown clients one. If only the second is unknown, the comparison is already false.
    return process && process == x.clientProcess(b);
}
