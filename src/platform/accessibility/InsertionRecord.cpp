/*
 * Keeps recent insertions per application under one rising mark, and answers whether those after a
 * given mark contain a text.
 */
#include "InsertionRecord.h"

namespace {

constexpr qsizetype kKeptPerApplication = 64;
constexpr qsizetype kKeptApplications = 16;

} // namespace

void InsertionRecord::note(const QByteArray& application, const QString& text)
{
    QList<Insertion>& insertions = m_byApplication[application];
    insertions.append({.mark = ++m_last, .text = text});
    if (insertions.size() > kKeptPerApplication)
        insertions.removeFirst();
    if (m_byApplication.size() <= kKeptApplications)
        return;
    // Bus names are not used again: one that left the bus is the one that inserted longest ago.
    auto stalest = m_byApplication.begin();
    for (auto it = m_byApplication.begin(); it != m_byApplication.end(); ++it) {
        // last() is valid because each list gets an entry as it is created, and the application
        // just noted has the highest mark, so it is not the one dropped.
        if (it->last().mark < stalest->last().mark)
            stalest = it;
    }
    m_byApplication.erase(stalest);
}

bool InsertionRecord::hasShown(const QByteArray& application, Mark since, const QString& text) const
{
    const auto found = m_byApplication.constFind(application);
    if (text.isEmpty() || found == m_byApplication.cend())
        return false;
    QString inserted;
    for (const Insertion& insertion : *found) {
        if (insertion.mark <= since)
            continue;
        // Joined oldest first, so "Hel" followed by "lo" shows "Hello" at the second piece.
        inserted += insertion.text;
        if (inserted.contains(text))
            return true;
    }
    return false;
}
