/*
 * Caches the user's hot words under m_mutex and keeps them in step with the server. An addition is
 * followed by a full refresh, while a deletion is made in the cache once the server has agreed.
 * Refreshes and deletions carry a ticket, so an overtaken reply does not replace newer data, and a
 * login scope, so a reply for an earlier login is dropped. Replies are applied and completions run
 * on the main thread, where callers waiting for the first load are released as well.
 */
#include "HotWordManager.h"

#include "api/HotwordService.h"
#include "base/Dispatch.h"
#include "base/NotificationCenter.h"
#include "services/LoginScope.h"
#include "services/UserManager.h"
#include "util/CanonicalText.h"
#include "util/Console.h"
#include "util/NotificationNames.h"

#include <QCoreApplication>
#include <QHash>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kRealtimeWordLimit = 128;
constexpr int kRealtimeMaxCharacters = 30;

Error managerError(HotWordManager::ErrorCode code, const QString& description)
{
    return Error{.domain = HotWordManager::ErrorDomain, .code = code, .description = description};
}

// A weight as a whole number: NaN is 0, anything beyond the 64-bit range its nearest end.
qint64 wholeWeight(double weight, double (*toWhole)(double))
{
    if (std::isnan(weight))
        return 0;
    const double whole = toWhole(weight);
    // As a double this literal rounds up to 2^63, one more than a qint64 holds, so equality has to
    // be caught too: converting an out-of-range double is undefined.
    if (whole >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (whole <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(whole);
}

// Cuts towards zero, 2.9 to 2 and -2.9 to -2, where the realtime list rounds.
qint64 truncatedWeight(double weight)
{
    return wholeWeight(weight, std::trunc);
}

// Counts characters as a reader sees them, not UTF-16 units, so an emoji built from several code
// points counts once. The finder returns -1 past the end, which stops the loop.
int graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// Even a failure known at once goes through the main queue, so the completion does not run inside
// the caller's own call.
void completeOnMain(const HotWordManager::ListResult& completion, Result<QList<HotWord>> result)
{
    Dispatch::mainAsync([completion, result = std::move(result)] { completion(result); });
}

// A reply of a login that is gone changes nothing.
bool isCurrentLogin(const LoginScope& login)
{
    if (login.isCurrent())
        return true;
    Console::printLine(QStringLiteral("登录已变更，丢弃上一个登录的热词回复"));
    return false;
}

} // namespace

// A wait for the first load: released by the end of the load or by its bound, whichever is first.
struct HotWordManager::LoadWaiter {
    std::atomic<bool> released = false;
    std::function<void()> then;

    // The exchange lets only the first caller through, so `then` runs once although both the timer
    // and the load's end call this.
    void release()
    {
        if (!released.exchange(true))
            then();
    }
};

HotWordManager& HotWordManager::shared()
{
    static HotWordManager* manager = [] {
        auto* created = new HotWordManager; // lives as long as the process
        created->loadIfSignedIn();
        return created;
    }();
    return *manager;
}

HotWordManager::HotWordManager()
{
    // If the manager is first used on a worker thread, its observer still belongs to the
    // application's thread.
    if (QCoreApplication* application = QCoreApplication::instance())
        m_loginObserver.moveToThread(application->thread());
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.observe(NotificationNames::LoginCleared, &m_loginObserver, [this](const QVariantMap&) { dropSignedOutList(); });
    center.observe(NotificationNames::LoginSuccess, &m_loginObserver, [this](const QVariantMap&) {
        if (UserManager::isLoggedIn())
            refreshHotWordsFromServer([](const QList<HotWord>&) {});
    });
}

// Clearing m_hasLoaded lets the next login load again. Requests still running are not stopped;
// their replies fail the login check.
void HotWordManager::dropSignedOutList()
{
    QMutexLocker lock(&m_mutex);
    m_words.clear();
    m_hasLoaded = false;
}

// Goes by m_hasLoaded and not by an empty list, so an account without words is not asked again.
// After a failed load the flag is still false and the next call tries once more.
void HotWordManager::loadIfSignedIn()
{
    if (!UserManager::isLoggedIn() || isLoading())
        return;
    {
        QMutexLocker lock(&m_mutex);
        if (m_hasLoaded)
            return;
    }
    refreshHotWordsFromServer([](const QList<HotWord>&) {});
}

// Runs `then` on the main thread when the load ends or the bound expires, or soon after this call
// if there is nothing to wait for, as when signed out. With a bound of 500 ms and a load of 200 ms
// it runs at about 200 ms, and the timer later does nothing.
void HotWordManager::whenFirstLoadEnds(std::chrono::milliseconds bound, std::function<void()> then)
{
    loadIfSignedIn();
    auto waiter = std::make_shared<LoadWaiter>();
    waiter->then = std::move(then);
    {
        QMutexLocker lock(&m_mutex);
        // Checked and appended under the lock that releaseLoadWaiters takes after the counter has
        // dropped: either it finds this waiter, or isLoading() is already false here.
        if (!m_hasLoaded && isLoading()) {
            m_loadWaiters.append(waiter);
            Dispatch::mainAfter(bound, [waiter] { waiter->release(); });
            return;
        }
    }
    Dispatch::mainAsync([waiter] { waiter->release(); });
}

void HotWordManager::releaseLoadWaiters()
{
    QList<std::shared_ptr<LoadWaiter>> waiters;
    {
        QMutexLocker lock(&m_mutex);
        // With several refreshes running, the last one to end releases the waiters.
        if (isLoading())
            return;
        waiters = std::exchange(m_loadWaiters, {});
    }
    // Run outside the lock, because a callback may use the manager, whose methods lock m_mutex
    // again.
    for (const auto& waiter : waiters)
        waiter->release();
}

QList<HotWord> HotWordManager::cachedHotWords() const
{
    QMutexLocker lock(&m_mutex);
    return m_words;
}

bool HotWordManager::isLoading() const
{
    return m_refreshesRunning.load() > 0;
}

void HotWordManager::refreshHotWordsFromServer(ListCompletion completion)
{
    ++m_refreshesRunning;
    // Ticket and login are taken before the request goes out, so a change or sign-out during it
    // counts as later.
    const LatestRequest::Ticket ticket = m_changes.start();
    const LoginScope login = LoginScope::current();
    HotwordService().getHotwordList([this, ticket, login, completion = std::move(completion)](Result<QList<Hotword>> result) {
        if (!result.ok())
            Console::printLine(QStringLiteral("获取热词列表失败: ") + result.error().localizedDescription());
        Dispatch::mainAsync([this, ticket, login, result = std::move(result), completion] {
            if (result.ok() && isCurrentLogin(login))
                applyRefresh(ticket, result.value());
            // The order matters: the list is in place before the counter drops, and the counter
            // drops before the release, which returns early while a refresh still counts as
            // running.
            --m_refreshesRunning;
            releaseLoadWaiters();
            // After a failed or dropped reply this hands over the cache as it stands.
            completion(cachedHotWords());
        });
    });
}

void HotWordManager::applyRefresh(LatestRequest::Ticket ticket, const QList<Hotword>& serverWords)
{
    QMutexLocker lock(&m_mutex);
    // Set even for an overtaken reply, since the server has answered for this login.
    m_hasLoaded = true;
    if (!m_changes.apply(ticket))
        return; // the list already reflects a later change
    // Each current id goes to the first server word with its text, so ids stay unique.
    QHash<QString, QList<QUuid>> idsByText;
    // Server words are matched by text to keep their local ids, so an id handed out before a
    // refresh still works in deleteHotWord. If the server lists a text twice and one id is known,
    // the second entry gets a new one.
    for (const HotWord& word : m_words)
        idsByText[canonicalText(word.text)].append(word.id);
    QList<HotWord> words;
    words.reserve(serverWords.size());
    for (const Hotword& serverWord : serverWords) {
        QList<QUuid>& ids = idsByText[canonicalText(serverWord.text)];
        const QUuid id = ids.isEmpty() ? QUuid::createUuid() : ids.takeFirst();
        words.append(HotWord{.id = id, .text = serverWord.text, .weight = static_cast<double>(serverWord.weight)});
    }
    m_words = std::move(words);
}

void HotWordManager::getAllHotWords(ListCompletion completion)
{
    // Asks the server whenever the cache is empty, also after a load that found no words.
    if (cachedHotWords().isEmpty())
        return refreshHotWordsFromServer(std::move(completion));
    // The list as it is then: a sign-out in between has dropped it.
    Dispatch::mainAsync([this, completion = std::move(completion)] { completion(cachedHotWords()); });
}

void HotWordManager::addHotWord(const QString& text, double weight, ListResult completion)
{
    auto finish = [completion](Result<QList<HotWord>> result) { completeOnMain(completion, std::move(result)); };
    // Refused from the cached count, without a request.
    if (cachedHotWords().size() >= kMaxWords)
        return finish(managerError(LimitReached, QStringLiteral("已达到最大热词数量限制")));
    HotwordService().addHotword(text, truncatedWeight(weight), [this, finish, completion](Result<bool> result) {
        // The new word is not put into the cache by hand; the refresh brings it in with the weight
        // the server gave it.
        if (result.ok() && result.value())
            return refreshHotWordsFromServer([completion](QList<HotWord> words) { completion(std::move(words)); });
        const Error error = result.ok() ? managerError(AddRefused, QStringLiteral("添加热词API调用返回失败")) : result.error();
        Console::printLine(QStringLiteral("调用API添加热词失败: ") + error.localizedDescription());
        finish(error);
    });
}

void HotWordManager::deleteHotWord(const QUuid& id, ListResult completion)
{
    auto finish = [completion](Result<QList<HotWord>> result) { completeOnMain(completion, std::move(result)); };
    const QList<HotWord> words = cachedHotWords();
    // Deletion on the server goes by text and weight, so the id has to be resolved through the
    // cache first.
    const auto found = std::find_if(words.begin(), words.end(), [&](const HotWord& w) { return w.id == id; });
    if (found == words.end())
        return finish(managerError(NotListed, QStringLiteral("尝试删除的热词不在本地缓存中")));
    const HotWord word = *found;
    const LoginScope login = LoginScope::current();
    HotwordService().deleteHotword(word.text, truncatedWeight(word.weight), [this, word, login, finish, completion](Result<bool> result) {
        if (!result.ok() || !result.value()) {
            const Error error = result.ok() ? managerError(DeleteRefused, QStringLiteral("删除热词API调用返回失败")) : result.error();
            Console::printLine(QStringLiteral("调用API删除热词失败: ") + error.localizedDescription());
            return finish(error);
        }
        // The server has changed: a refresh that started before now would bring the word back.
        const LatestRequest::Ticket ticket = m_changes.start();
        Dispatch::mainAsync([this, word, ticket, login, completion] {
            // The cache may now belong to another login, so it is left alone, but the completion
            // still runs.
            if (!isCurrentLogin(login))
                return completion(cachedHotWords());
            {
                QMutexLocker lock(&m_mutex);
                // Searched again by id, since a refresh may have replaced the list during the
                // request and the word may be gone.
                auto it = std::find_if(m_words.begin(), m_words.end(), [&](const HotWord& w) { return w.id == word.id; });
                if (it != m_words.end())
                    m_words.erase(it);
                // Marked even if the word was no longer listed, so refreshes with older tickets
                // are turned down in applyRefresh.
                m_changes.markApplied(ticket);
            }
            completion(cachedHotWords());
        });
    });
}

// Builds "text|weight" entries joined by commas: "hot word" with weight 20 and "Qt" with weight
// 100 give "hotword|10,Qt|100".
std::optional<QString> HotWordManager::realtimeHotwordList(const QList<HotWord>& words)
{
    QStringList entries;
    // The limit applies before the filters, so a skipped word is not replaced by one beyond the
    // first 128.
    for (const HotWord& word : words.mid(0, kRealtimeWordLimit)) {
        QString text;
        for (const QChar c : word.text) {
            if (!c.isSpace())
                text += c;
        }
        // "|" and "," separate entries and weights in the engine's parameter.
        if (text.isEmpty() || text.contains(QLatin1Char('|')) || text.contains(QLatin1Char(',')))
            continue;
        if (graphemeCount(text) > kRealtimeMaxCharacters)
            continue;
        // Rounded before the range check: 11.4 becomes 11 and stays, while 11.5 becomes 12 and 0.4
        // becomes 0, and both end as 10.
        qint64 weight = wholeWeight(word.weight, std::round);
        if (!((weight >= 1 && weight <= 11) || weight == 100))
            weight = 10;
        entries.append(text + QLatin1Char('|') + QString::number(weight));
    }
    if (entries.isEmpty())
        return std::nullopt;
    return entries.join(QLatin1Char(','));
}
