#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// The latest texts that applications reported inserted, by the application's bus name, each
// counted by a mark in one stream, so that a question can take those since a given point.
// Each application keeps its own latest 64, so that a busy one (a terminal redrawing its screen)
// cannot push out a paste target's; of more than 16 applications, the one that inserted longest
// ago is forgotten. Not thread-safe.
class InsertionRecord {
public:
    // A point in the stream of insertions, from which they count.
    using Mark = quint64;

    Mark mark() const { return m_last; }
    void note(const QByteArray& application, const QString& text);
    // Whether the insertions the application has reported since the mark, taken together, hold the
    // text (a toolkit may insert a long one in pieces).
    bool hasShown(const QByteArray& application, Mark since, const QString& text) const;

private:
    struct Insertion {
        Mark mark = 0;
        QString text;
    };
    QHash<QByteArray, QList<Insertion>> m_byApplication; // each oldest first
    Mark m_last = 0;
};
