/*
 * Works out how a bridge counts positions in its text and converts between those positions and
 * QString indexes. Readings are tested by counting the text under each candidate and comparing
 * with the count the element reported. Offsets are converted on the plain text, so padding has to
 * be removed by plainText() before indexOf() or offsetOf() is used.
 */
#include "AccessibleTextUnits.h"

#include <algorithm>

namespace {

constexpr QChar kPadding(0xfeff);

// Some character beyond the BMP, and U+FEFF after each.
bool isPadded(const QString& text)
{
    bool any = false;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (!text.at(i).isHighSurrogate())
            continue;
        // One unpadded character is enough to say no, including one at the very end of the text
        // with nothing after it.
        if (i + 2 >= text.size() || text.at(i + 2) != kPadding)
            return false;
        any = true;
        // Passes the low surrogate and the padding; the loop's own step then reaches the next
        // character.
        i += 2;
    }
    return any;
}

int count(AccessibleTextUnits::Counting counting, const QString& text)
{
    switch (counting) {
    case AccessibleTextUnits::Counting::Utf16Units:
        return int(text.size());
    case AccessibleTextUnits::Counting::Characters:
        return int(text.toUcs4().size());
    default:
        return int(text.toUtf8().size());
    }
}

} // namespace

AccessibleTextUnits AccessibleTextUnits::forToolkit(const QString& toolkitName)
{
    if (toolkitName.compare(QLatin1String("Qt"), Qt::CaseInsensitive) == 0)
        return {.offsets = Counting::Utf16Units, .insertLength = Counting::Utf16Units};
    return {.offsets = Counting::Characters, .insertLength = Counting::Utf8Bytes};
}

QList<AccessibleTextUnits> AccessibleTextUnits::readings(const QString& bridgeText, int characterCount,
                                                         const AccessibleTextUnits& toolkit)
{
    QList<AccessibleTextUnits> candidates;
    if (isPadded(bridgeText))
        candidates.append({.offsets = Counting::Utf16Units, .insertLength = toolkit.insertLength, .padsNonBmp = true});
    candidates.append({.offsets = toolkit.offsets, .insertLength = toolkit.insertLength});
    for (const Counting counting : {Counting::Utf16Units, Counting::Characters, Counting::Utf8Bytes}) {
        // The toolkit's units are in the list already, and a second entry would give the same
        // reading twice.
        if (counting != toolkit.offsets)
            candidates.append({.offsets = counting, .insertLength = toolkit.insertLength});
    }
    QList<AccessibleTextUnits> fitting;
    for (const AccessibleTextUnits& units : candidates) {
        // One unpadded emoji is 2 UTF-16 units, 1 character or 4 UTF-8 bytes, so a count of 2
        // leaves only UTF-16, while "abc" with a count of 3 fits all three.
        if (count(units.offsets, units.plainText(bridgeText)) == characterCount)
            fitting.append(units);
    }
    return fitting;
}

QString AccessibleTextUnits::plainText(const QString& bridgeText) const
{
    if (!padsNonBmp)
        return bridgeText;
    QString plain;
    plain.reserve(bridgeText.size());
    for (qsizetype i = 0; i < bridgeText.size(); ++i) {
        plain.append(bridgeText.at(i));
        // Only U+FEFF right after a low surrogate is dropped; anywhere else it belongs to the text
        // and stays.
        if (bridgeText.at(i).isLowSurrogate() && i + 1 < bridgeText.size() && bridgeText.at(i + 1) == kPadding)
            ++i;
    }
    return plain;
}

qsizetype AccessibleTextUnits::indexOf(const QString& text, int offset) const
{
    if (offset <= 0)
        return 0;
    if (offsets == Counting::Utf16Units)
        return std::min<qsizetype>(offset, text.size());
    qsizetype index = 0;
    for (int counted = 0; index < text.size();) {
        const qsizetype step = text.at(index).isHighSurrogate() && index + 1 < text.size() ? 2 : 1;
        counted += offsets == Counting::Characters ? 1 : count(Counting::Utf8Bytes, text.mid(index, step));
        // An offset inside a character gives the index before it: for "éa" in UTF-8 bytes, offset
        // 1 gives index 0 and offset 2 gives index 1.
        if (counted > offset)
            break;
        index += step;
        if (counted == offset)
            break;
    }
    return index;
}

int AccessibleTextUnits::offsetOf(const QString& text, qsizetype index) const
{
    return count(offsets, text.left(index));
}

int AccessibleTextUnits::lengthOf(const QString& inserted) const
{
    return count(insertLength, inserted);
}
