/*
 * Reads an element's text and its character count, and infers from how the two agree in which
 * units the element counts its positions. The selected text is then cut out of that same whole
 * text in the likeliest of those units. Any bridge call that fails makes the result nothing.
 */
#include "AccessibleText.h"

#include <algorithm>

std::optional<AccessibleText::Contents> AccessibleText::contents(const Contents* earlier)
{
    const std::optional<QString> raw = text();
    const std::optional<int> count = characterCount();
    if (!raw || !count)
        return std::nullopt;
    QList<AccessibleTextUnits> readings = AccessibleTextUnits::readings(*raw, *count, toolkitUnits());
    if (earlier) {
        // Walks the earlier readings rather than the new ones, so their order decides which
        // reading comes first and is used by units().
        QList<AccessibleTextUnits> narrowed;
        for (const AccessibleTextUnits& units : earlier->readings) {
            if (readings.contains(units))
                narrowed.append(units);
        }
        readings = narrowed;
    }
    if (readings.isEmpty())
        return std::nullopt;
    return Contents{.text = readings.first().plainText(*raw), .readings = readings};
}

std::optional<QString> AccessibleText::selectedText()
{
    const std::optional<int> selections = selectionCount();
    if (!selections)
        return std::nullopt;
    if (*selections <= 0)
        return QString();
    const std::optional<Range> range = selection();
    const std::optional<Contents> whole = contents();
    if (!range || !whole)
        return std::nullopt;
    // In the units that the whole text's count tells, which the range counts in too.
    const qsizetype start = whole->units().indexOf(whole->text, std::min(range->start, range->end));
    const qsizetype end = whole->units().indexOf(whole->text, std::max(range->start, range->end));
    return whole->text.mid(start, end - start);
}
