/*
 * Cuts text at the boundaries Qt finds between graphemes, so a letter keeps its combining accent
 * and a surrogate pair stays whole.
 */
#include "GraphemeClusters.h"

#include <QTextBoundaryFinder>

QStringList graphemeClusters(const QString& text)
{
    QStringList clusters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() >= 0) {
        clusters.append(text.mid(start, finder.position() - start));
        start = finder.position();
    }
    return clusters;
}

QString textPrefix(const QString& text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        // The text ran out first: end already stands at its last boundary. A count of zero or less
        // leaves end at 0.
        if (next < 0)
            break;
        end = next;
    }
    return text.left(end);
}
