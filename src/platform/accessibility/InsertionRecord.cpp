#include "InsertionRecord.h"

namespace {

constexpr qsizetype kKeptInsertions = 64;

} // namespace

void InsertionRecord::note(const QByteArray& application, const QString& text)
{
    m_insertions.append({.mark = ++m_last, .application = application, .text = text});
    if (m_insertions.size() > kKeptInsertions)
        m_insertions.removeFirst();
}

bool InsertionRecord::hasShown(const QByteArray& application, Mark since, const QString& text) const
{
    if (text.isEmpty())
        return false;
    QString inserted;
    for (const Insertion& insertion : m_insertions) {
        if (insertion.mark <= since || insertion.application != application)
            continue;
        inserted += insertion.text;
        if (inserted.contains(text))
            return true;
    }
    return false;
}
