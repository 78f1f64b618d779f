/*
 * Cuts a text at a grapheme boundary, so that a letter and its combining accent stay together.
 */
#include "TextPrefix.h"

#include <QTextBoundaryFinder>

QString textPrefix(const QString& text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    // For "abc" and a count of 5 the boundaries are 1, 2, 3 and then -1, so end stays 3 and the
    // whole text comes back. A count of zero or less gives an empty text.
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return text.left(end);
}
