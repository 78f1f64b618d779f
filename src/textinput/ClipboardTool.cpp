#include "ClipboardTool.h"

#include "platform/input/InputMonitor.h"
#include "platform/input/KeyEventPoster.h"
#include "platform/input/VirtualKeyTable.h"
#include "util/Logger.h"
#include "util/SettingsManager.h"

#include <QHash>

#include <X11/keysym.h>

#include <algorithm>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = Pasteboard::Clock;
using KeyStroke = KeyEventPoster::KeyStroke;

constexpr auto kWriteSettle = 50ms;
constexpr auto kKeyPause = 50ms;
constexpr auto kRestoreWait = 10ms;
constexpr auto kEnhancedRestoreWait = 1000ms;
constexpr auto kAfterLastRequest = 150ms;
constexpr auto kUnreadPaste = 1500ms;
constexpr auto kLongestPasteWait = 5s; // a target still reading then has had its time
constexpr auto kCopyEarliest = 100ms;
constexpr auto kCopyLatest = 500ms;
constexpr auto kCopyRead = 1000ms;

// The modifiers the chord holds, as InputMonitor flags and as virtual keys.
quint32 chordFlags(ClipboardTool::Chords chords)
{
    switch (chords) {
    case ClipboardTool::Chords::Terminal:
        return InputMonitor::ControlFlag | InputMonitor::ShiftFlag;
    case ClipboardTool::Chords::ShiftInsert:
        return InputMonitor::ShiftFlag;
    case ClipboardTool::Chords::Standard:
    case ClipboardTool::Chords::Invalid:
        break;
    }
    return InputMonitor::ControlFlag;
}

QList<quint32> chordModifiers(ClipboardTool::Chords chords)
{
    QList<quint32> modifiers;
    if (chordFlags(chords) & InputMonitor::ControlFlag)
        modifiers.append(VirtualKeyTable::Control);
    if (chordFlags(chords) & InputMonitor::ShiftFlag)
        modifiers.append(VirtualKeyTable::Shift);
    return modifiers;
}

// The chord's modifiers held around a tap of the key that types the keysym; the pauses follow
// the key's press and the chord's last release.
QList<KeyStroke> chordStrokes(ClipboardTool::Chords chords, quint32 keysym, std::chrono::milliseconds afterRelease)
{
    const QList<quint32> modifiers = chordModifiers(chords);
    QList<KeyStroke> strokes = KeyEventPoster::chord(modifiers, KeyStroke::keysym(keysym, true), {});
    const qsizetype keyDown = modifiers.size();
    strokes[keyDown].pauseAfter = kKeyPause;
    strokes.last().pauseAfter = afterRelease;
    return strokes;
}

quint32 pasteKeysym(ClipboardTool::Chords chords)
{
    return chords == ClipboardTool::Chords::ShiftInsert ? XK_Insert : XK_v;
}

} // namespace

ClipboardTool::ClipboardTool(Pasteboard& pasteboard, KeyEventPoster& poster)
    : m_pasteboard(pasteboard)
    , m_poster(poster)
{
}

Pasteboard::Contents ClipboardTool::backupPasteboard()
{
    return m_pasteboard.contents();
}

void ClipboardTool::restorePasteboard(const Pasteboard::Snapshot& snapshot)
{
    m_pasteboard.restore(snapshot);
}

ClipboardTool::Paste ClipboardTool::inputText(const QString& text, Chords chords, quint32 targetWindow)
{
    const Pasteboard::Contents before = backupPasteboard();
    // Giving back what was read would drop the rest, and giving back nothing would empty it.
    const bool restorable = before.isComplete();
    if (!restorable)
        VLOG_INFO(QStringLiteral("原有内容未能完整读取（%1），粘贴后保留输入的文字").arg(before.missing));
    const bool written = m_pasteboard.setString(text);
    const Pasteboard::Activity ours = m_pasteboard.activity();
    std::this_thread::sleep_for(kWriteSettle);
    if (!written) {
        VLOG_INFO(QStringLiteral("无法设置新文本到剪贴板"));
        if (restorable)
            restorePasteboard(before.items);
        return Paste::Failed;
    }
    bool keysHeld = false;
    const std::optional<Clock::time_point> pasteSent = sendPaste(chords, &keysHeld);
    if (keysHeld) {
        VLOG_INFO(QStringLiteral("用户仍按着其他按键，不发送粘贴按键，文字留在剪贴板上"));
        return Paste::KeysHeld;
    }
    if (!pasteSent) {
        const Pasteboard::Activity after = m_pasteboard.activity();
        if (restorable && after.generation == ours.generation && after.owned)
            restorePasteboard(before.items);
        return Paste::Failed;
    }
    const Wait wait = waitUntilRead(ours, *pasteSent, targetWindow);
    if (wait == Wait::Unread) {
        VLOG_INFO(QStringLiteral("粘贴的文字未被读取，不还原原有内容"));
        return Paste::Unread;
    }
    if (wait == Wait::Read && restorable)
        restorePasteboard(before.items);
    VLOG_INFO(QStringLiteral("使用剪贴板方式成功输入文本"));
    return Paste::Read;
}

ClipboardTool::Wait ClipboardTool::waitUntilRead(const Pasteboard::Activity& ours, Clock::time_point pasteSent,
                                                 quint32 targetWindow)
{
    const bool enhanced = SettingsManager::defaults().string(QLatin1String(EnhancementKey)) == QLatin1String("true");
    const Clock::time_point earliest = Clock::now() + (enhanced ? kEnhancedRestoreWait : kRestoreWait);
    const Clock::time_point latest = pasteSent + kLongestPasteWait;
    QHash<quint32, bool> ofTarget; // by requestor: each is asked about once
    const auto readByTarget = [&](const Pasteboard::Activity& activity) {
        return std::any_of(activity.reads.cbegin(), activity.reads.cend(), [&](const Pasteboard::Read& read) {
            if (read.at < pasteSent)
                return false;
            if (targetWindow == 0)
                return true;
            const auto known = ofTarget.constFind(read.requestor);
            if (known != ofTarget.cend())
                return *known;
            return ofTarget[read.requestor] = m_pasteboard.areOfOneClient(read.requestor, targetWindow);
        });
    };
    Pasteboard::Activity now = m_pasteboard.activity();
    bool read = false; // kept: later reads push the target's out of the activity's list
    for (;;) {
        if (now.generation != ours.generation || !now.owned)
            return Wait::Lost;
        read = read || readByTarget(now);
        const Clock::time_point due =
            std::min(latest, std::max(earliest, read ? *now.lastServed + kAfterLastRequest : pasteSent + kUnreadPaste));
        if (Clock::now() >= due)
            return read ? Wait::Read : Wait::Unread;
        now = m_pasteboard.waitForActivity(now, due);
    }
}

bool ClipboardTool::simulatePaste(Chords chords)
{
    return sendPaste(chords).has_value();
}

std::optional<Clock::time_point> ClipboardTool::sendPaste(Chords chords, bool* keysHeld)
{
    if (!m_poster.waitUntilKeysFree(chordFlags(chords))) {
        if (keysHeld)
            *keysHeld = true;
        return std::nullopt;
    }
    const Clock::time_point sent = Clock::now();
    if (const std::optional<Error> error = m_poster.post(chordStrokes(chords, pasteKeysym(chords), kKeyPause))) {
        VLOG_INFO(QStringLiteral("无法发送粘贴按键: ") + error->description);
        return std::nullopt;
    }
    return sent;
}

bool ClipboardTool::sendCopy(Chords chords)
{
    // A held Shift would make Control+C another shortcut: the copy waits for every modifier.
    if (!m_poster.waitUntilKeysFree(0)) {
        VLOG_INFO(QStringLiteral("[GetSelectedText] 仍有修饰键按下，不发送复制按键"));
        return false;
    }
    if (const std::optional<Error> error = m_poster.post(chordStrokes(chords, XK_c, {}))) {
        VLOG_INFO(QStringLiteral("[GetSelectedText] 无法发送复制按键: ") + error->description);
        return false;
    }
    return true;
}

std::optional<QString> ClipboardTool::copySelection(Chords chords)
{
    if (chords == Chords::ShiftInsert) {
        VLOG_INFO(QStringLiteral("[GetSelectedText] 该窗口没有复制按键"));
        return std::nullopt;
    }
    const Pasteboard::Contents before = backupPasteboard();
    if (!before.isComplete()) {
        VLOG_INFO(QStringLiteral("[GetSelectedText] 剪贴板内容未能完整读取（%1），不模拟复制").arg(before.missing));
        return std::nullopt;
    }
    const Pasteboard::Snapshot& snapshot = before.items;
    if (!m_pasteboard.clear()) {
        restorePasteboard(snapshot);
        return std::nullopt;
    }
    const Pasteboard::Activity cleared = m_pasteboard.activity();
    if (!sendCopy(chords)) {
        restorePasteboard(snapshot);
        return std::nullopt;
    }
    const Clock::time_point keysUp = Clock::now();
    Pasteboard::Activity now = cleared;
    while (now.generation == cleared.generation && now.owned && Clock::now() < keysUp + kCopyLatest)
        now = m_pasteboard.waitForActivity(now, keysUp + kCopyLatest);
    std::optional<QString> copied;
    if (now.generation == cleared.generation && !now.owned) { // another client took the clipboard
        std::this_thread::sleep_until(keysUp + kCopyEarliest);
        copied = m_pasteboard.string(kCopyRead);
    }
    restorePasteboard(snapshot);
    return copied;
}
