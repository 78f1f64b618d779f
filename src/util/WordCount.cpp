/*
 * Counts words in one pass over code points, with inRun telling whether the previous one belongs
 * to a run still open. For "Hi 你好, v2" the count is 4: Hi, 你, 好 and v2.
 */
#include "WordCount.h"

#include <QList>

#include <unicode/uchar.h>

namespace {

bool isCjk(char32_t c)
{
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x20000 && c <= 0x2EBEF)
        || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x2F800 && c <= 0x2FA1F) || (c >= 0x3000 && c <= 0x303F)
        || (c >= 0xFF00 && c <= 0xFFEF);
}

bool isLetterOrNumber(char32_t c)
{
    const auto scalar = static_cast<UChar32>(c);
    return u_hasBinaryProperty(scalar, UCHAR_ALPHABETIC)
        || u_getIntPropertyValue(scalar, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// The trimming set: general category Z, tab, U+000A…U+000D and U+0085.
bool isTrimmed(char32_t c)
{
    if (c == 0x09 || (c >= 0x0A && c <= 0x0D) || c == 0x85)
        return true;
    const auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
    return (mask & U_GC_Z_MASK) != 0;
}

} // namespace

int countWords(const QString& text)
{
    // Whole code points, so an ideograph beyond U+FFFF is one word and not two surrogates.
    const QList<uint> scalars = text.toUcs4();
    qsizetype begin = 0;
    qsizetype end = scalars.size();
    // Trimming changes the count only for U+3000, which isCjk() counts inside the text but which
    // is dropped at the ends.
    while (begin < end && isTrimmed(scalars[begin]))
        ++begin;
    while (end > begin && isTrimmed(scalars[end - 1]))
        --end;

    int count = 0;
    bool inRun = false;
    for (qsizetype i = begin; i < end; ++i) {
        const char32_t c = scalars[i];
        // Tested before letters because ideographs are alphabetic too and would merge into one
        // run.
        if (isCjk(c)) {
            ++count;
            inRun = false;
        } else if (isLetterOrNumber(c)) {
            if (!inRun)
                ++count;
            inRun = true;
        } else {
            inRun = false;
        }
    }
    return count;
}
