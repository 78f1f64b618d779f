#include "TypedText.h"

namespace TypedText {

namespace {

constexpr char16_t kEscape = 0x1b;
constexpr char16_t kControlSequenceIntroducer = 0x9b;

bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

// Where the escape sequence starting at `at` ends: after a CSI's final byte, else after the
// character that follows ESC.
qsizetype escapeSequenceEnd(const QString& text, qsizetype at)
{
    qsizetype next = at + 1;
    const bool csi = text.at(at) == kControlSequenceIntroducer
                     || (next < text.size() && text.at(next) == QLatin1Char('['));
    if (!csi) // ESC and one byte of its sequence; anything else stays text
        return next < text.size() && text.at(next).unicode() >= 0x20 && text.at(next).unicode() <= 0x7e ? next + 1 : next;
    if (text.at(at) == kEscape)
        ++next;
    // Parameter and intermediate bytes, then one final byte.
    while (next < text.size() && text.at(next).unicode() >= 0x20 && text.at(next).unicode() <= 0x3f)
        ++next;
    if (next < text.size() && text.at(next).unicode() >= 0x40 && text.at(next).unicode() <= 0x7e)
        ++next;
    return next;
}

} // namespace

QString cleaned(const QString& text, Target target)
{
    const QString lineBreak = target == Target::Terminal ? QStringLiteral(" ") : QStringLiteral("\n");
    QString result;
    result.reserve(text.size());
    for (qsizetype at = 0; at < text.size();) {
        const char16_t c = text.at(at).unicode();
        if (c == kEscape || c == kControlSequenceIntroducer) {
            at = escapeSequenceEnd(text, at);
        } else if (c == u'\r' || c == u'\n') {
            result += lineBreak;
            at += c == u'\r' && at + 1 < text.size() && text.at(at + 1) == QLatin1Char('\n') ? 2 : 1;
        } else {
            if (c == u'\t' || !isControl(c))
                result += text.at(at);
            ++at;
        }
    }
    return result;
}

} // namespace TypedText
