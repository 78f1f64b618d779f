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
// A paste is over once its target has not read for this long: toolkits read one paste more than
// once, Chromium up to several hundred milliseconds apart after a fresh start.
constexpr auto kQuietAfterRead = 1000ms;
constexpr auto kUnreadPaste = 1500ms;
constexpr auto kLongestPasteWait = 5s; // a target still reading then has had its time
constexpr auto kStopPoll = 50ms;       // how soon an unread paste's watch sees the next paste come
constexpr auto kShownPoll = 20ms;      // how soon a field's text-changed event is seen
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

// One paste as it is watched: our content on the pasteboard and the target's reads of it.
struct ClipboardTool::Watch {
    enum class Text { Invalid = 0, Ours, Replaced, Taken };

    Pasteboard::Activity ours;
    Clock::time_point pasteSent;
    Clock::time_point earliest; // not given back before (the setting's wait)
    Clock::time_point latest;   // nor served on after
    quint32 targetWindow = 0;
    Pasteboard::Snapshot before;
    bool restorable = false;
    ShownCheck shown;
    std::optional<Clock::time_point> lastTargetRead;
    bool fieldShowsText = false;
    QHash<quint32, bool> ofTarget; // by requestor: each is asked about once

    bool isRead() const { return lastTargetRead || fieldShowsText; }
    // The paste is over: the field shows the text, or the target stopped reading.
    Clock::time_point overAt() const
    {
        const Clock::time_point quiet = fieldShowsText ? earliest : *lastTargetRead + kQuietAfterRead;
        return std::min(latest, std::max(earliest, quiet));
    }

    // Takes in the reads of the activity; whether our text is still the pasteboard's. Replaced:
    // content of ours took its place.
    Text see(Pasteboard& pasteboard, const Pasteboard::Activity& activity)
    {
        if (activity.generation != ours.generation)
            return Text::Replaced;
        if (!activity.owned)
            return Text::Taken;
        for (const Pasteboard::Read& read : activity.reads) {
            if (read.at < pasteSent || (lastTargetRead && read.at <= *lastTargetRead) || !isTargets(pasteboard, read.requestor))
                continue;
            lastTargetRead = read.at;
        }
        if (!fieldShowsText && shown && shown()) {
            fieldShowsText = true;
            VLOG_INFO(QStringLiteral("焦点输入框已显示粘贴的文字"));
        }
        return Text::Ours;
    }
    bool isTargets(Pasteboard& pasteboard, quint32 requestor)
    {
        if (targetWindow == 0)
            return true;
        const auto known = ofTarget.constFind(requestor);
        if (known != ofTarget.cend())
            return *known;
        return ofTarget[requestor] = pasteboard.areOfOneClient(requestor, targetWindow);
    }
};

ClipboardTool::ClipboardTool(Pasteboard& pasteboard, KeyEventPoster& poster)
    : m_pasteboard(pasteboard)
    , m_poster(poster)
{
}

ClipboardTool::~ClipboardTool()
{
    m_closing = true;
    settleLastPaste();
}

void ClipboardTool::setFollowUpHandler(FollowUpHandler handler)
{
    m_followUp = std::move(handler);
}

Pasteboard::Contents ClipboardTool::backupPasteboard()
{
    return m_pasteboard.contents();
}

void ClipboardTool::restorePasteboard(const Pasteboard::Snapshot& snapshot)
{
    m_pasteboard.restore(snapshot);
}

void ClipboardTool::settleLastPaste()
{
    if (!m_lastPaste.joinable())
        return;
    m_lastPaste.request_stop();
    m_lastPaste.join();
}

ClipboardTool::Paste ClipboardTool::inputText(const QString& text, Chords chords, quint32 targetWindow, ShownCheck shown)
{
    settleLastPaste();
    const Pasteboard::Contents before = backupPasteboard();
    // Giving back what was read would drop the rest, and giving back nothing would empty it.
    const bool restorable = before.isComplete();
    if (!restorable)
        VLOG_INFO(QStringLiteral("原有内容未能完整读取（%1），粘贴后保留输入的文字").arg(before.missing));
    const bool written = m_pasteboard.setTransientString(text);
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
    const bool enhanced = SettingsManager::defaults().string(QLatin1String(EnhancementKey)) == QLatin1String("true");
    Watch watch{.ours = ours,
                .pasteSent = *pasteSent,
                .earliest = Clock::now() + (enhanced ? kEnhancedRestoreWait : kRestoreWait),
                .latest = *pasteSent + kLongestPasteWait,
                .targetWindow = targetWindow,
                .before = before.items,
                .restorable = restorable,
                .shown = std::move(shown)};
    const Paste paste = waitUntilRead(watch);
    if (paste == Paste::Taken) {
        // Not when content of ours took its place: then the user's content was ours to give back.
        const bool byAnotherClient = m_pasteboard.activity().generation == ours.generation;
        VLOG_INFO(QStringLiteral("粘贴期间剪贴板被接管，无法确认输入，也无法还原原有内容"));
        if (byAnotherClient && restorable && m_followUp)
            m_followUp(FollowUp::ClipboardTaken);
        return paste;
    }
    const bool read = paste == Paste::Read;
    VLOG_INFO(read ? QStringLiteral("使用剪贴板方式成功输入文本")
                   : QStringLiteral("粘贴的文字未被读取，文字留在剪贴板上，5 秒内读取仍算输入"));
    m_lastPaste = std::jthread([this, watch = std::move(watch), read, followUp = m_followUp](std::stop_token stop) mutable {
        finishPaste(stop, std::move(watch), read, std::move(followUp));
    });
    return paste;
}

ClipboardTool::Paste ClipboardTool::waitUntilRead(Watch& watch)
{
    const Clock::time_point unreadAt = std::min(watch.latest, std::max(watch.earliest, watch.pasteSent + kUnreadPaste));
    for (;;) {
        const Pasteboard::Activity now = m_pasteboard.activity();
        if (watch.see(m_pasteboard, now) != Watch::Text::Ours)
            return Paste::Taken;
        const Clock::time_point due = watch.isRead() ? watch.earliest : unreadAt;
        if (Clock::now() >= due)
            return watch.isRead() ? Paste::Read : Paste::Unread;
        // The field's events come with no activity of ours.
        m_pasteboard.waitForActivity(now, watch.shown ? std::min(due, Clock::now() + kShownPoll) : due);
    }
}

void ClipboardTool::finishPaste(std::stop_token stop, Watch watch, bool read, FollowUpHandler followUp)
{
    for (;;) {
        const Pasteboard::Activity now = m_pasteboard.activity();
        const Watch::Text text = watch.see(m_pasteboard, now);
        if (text == Watch::Text::Replaced)
            return;
        const bool readNow = watch.isRead();
        if (text == Watch::Text::Taken) {
            VLOG_INFO(QStringLiteral("剪贴板被其他程序接管，无法还原原有内容"));
            if (readNow && watch.restorable && followUp)
                followUp(FollowUp::ClipboardTaken);
            return;
        }
        if (readNow && !read) {
            read = true;
            VLOG_INFO(QStringLiteral("粘贴的文字稍后被读取，算作已输入"));
            if (followUp)
                followUp(FollowUp::LateRead);
        }
        const Clock::time_point due = readNow ? watch.overAt() : watch.latest;
        if (readNow && (Clock::now() >= due || m_closing)) {
            if (watch.restorable)
                restorePasteboard(watch.before);
            return;
        }
        // An unread text stays for the user: past the bound, or once the next paste comes.
        if (!readNow && (Clock::now() >= due || stop.stop_requested()))
            return;
        // Neither the field's events nor the next paste come with activity of ours.
        Clock::time_point wakeAt = due;
        if (watch.shown)
            wakeAt = std::min(wakeAt, Clock::now() + kShownPoll);
        if (!readNow)
            wakeAt = std::min(wakeAt, Clock::now() + kStopPoll);
        m_pasteboard.waitForActivity(now, wakeAt);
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
    settleLastPaste();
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
