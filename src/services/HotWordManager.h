#pragma once

#include "base/Result.h"
#include "util/LatestRequest.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QUuid>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// One word of the user's hot-word list. The id is fixed at creation and survives refreshes
// for as long as the server lists the text.
struct HotWord {
    QUuid id;
    QString text;
    double weight = 0;

    bool operator==(const HotWord&) const = default;
};

// The user's hot-word list, held in memory and filled from the server (a new HotwordService
// per call), but only for a signed-in user. An add is refused while 50 or more words are listed;
// a refresh takes the server's list whole. Messages go to standard output.
//
// The list belongs to the login that fetched it (LoginScope): it is dropped when the user signs
// out ("LoginClearedNotification") and fetched again once someone has signed in
// ("LoginSuccessNotification"); the reply of a refresh or a delete started under a login that is
// gone changes nothing.
//
// Threads: every member may be called from any thread. The list is replaced and shortened on the
// main thread only; cachedHotWords() gives a consistent snapshot anywhere. A refresh that
// started before the last applied change (a newer refresh, or an accepted delete) does not
// overwrite it. All completions run later on the main thread, and so do the notifications'
// observers. An instance outlives the operations started on it (the shared one lives as long as
// the process).
class HotWordManager {
public:
    static constexpr int kMaxWords = 50;
    static inline const QString ErrorDomain = QStringLiteral("HotWordManager");
    enum ErrorCode : int { LimitReached = 1, AddRefused = 3, NotListed = 4, DeleteRefused = 5 };

    using ListCompletion = std::function<void(QList<HotWord>)>;
    using ListResult = std::function<void(Result<QList<HotWord>>)>;

    // How long a real-time session that starts during the first load waits for it.
    static constexpr std::chrono::milliseconds FirstLoadWait{1000};

    // The one instance; its first use starts the first load when a user is signed in.
    static HotWordManager& shared();
    // An instance with an empty list and no refresh started (the shared one and tests).
    HotWordManager();

    QList<HotWord> cachedHotWords() const;
    bool isLoading() const;

    // Starts a refresh when a user is signed in, the list has not been loaded yet and no refresh
    // runs; otherwise does nothing.
    void loadIfSignedIn();
    // Runs `then` once, later, on the main thread: when the list has been loaded, or nobody is
    // signed in, at once; when the first load is under way (loadIfSignedIn() first), as soon as
    // it ends, or after `bound` at the latest.
    void whenFirstLoadEnds(std::chrono::milliseconds bound, std::function<void()> then);

    // The current list when it is not empty, else the list after a refresh.
    void getAllHotWords(ListCompletion completion);
    // Adds on the server (weight truncated toward zero), then refreshes; the result is the list
    // after that refresh.
    void addHotWord(const QString& text, double weight, ListResult completion);
    // Deletes the listed word with that id on the server (its text and weight are sent), then
    // removes exactly that word; a word listed twice keeps its other entry.
    void deleteHotWord(const QUuid& id, ListResult completion);
    // The list after the refresh; a failed refresh keeps and returns the current list.
    void refreshHotWordsFromServer(ListCompletion completion);

    // The cloud engine's "hotword_list" value: "text|weight" entries of the first 128 words,
    // joined by ","; none when no entry results. Blank characters are removed; a word that is
    // empty, 31 or more characters long, or holds "|" or "," is skipped; weights round half away
    // from zero, and any weight other than 1…11 or 100 becomes 10.
    static std::optional<QString> realtimeHotwordList(const QList<HotWord>& words);

private:
    struct LoadWaiter;

    void applyRefresh(LatestRequest::Ticket ticket, const QList<struct Hotword>& serverWords);
    void releaseLoadWaiters(); // main thread
    void dropSignedOutList();  // main thread

    mutable QMutex m_mutex; // guards m_words, m_changes (but its start()), m_hasLoaded and m_loadWaiters
    QList<HotWord> m_words;
    bool m_hasLoaded = false;    // a refresh has taken the server's list
    QList<std::shared_ptr<LoadWaiter>> m_loadWaiters;
    LatestRequest m_changes; // the refreshes and deletions, in the order they start
    std::atomic<int> m_refreshesRunning{0};
    QObject m_loginObserver; // the notifications' context, on the main thread
};
