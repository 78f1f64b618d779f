/*
 * Builds the literal in one pass over the text, so a backslash added for one character is not
 * escaped again by a later step. For example, a\b becomes 'a\\b', and empty text becomes ''.
 */
#include "ScriptLiteral.h"

namespace ScriptLiteral {

QString quoted(const QString& text)
{
    QString literal;
    literal.reserve(text.size() + 2);
    literal.append(u'\'');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\': literal.append(u"\\\\"); break;
        case u'\'': literal.append(u"\\'"); break;
        case u'"': literal.append(u"\\\""); break;
        case u'\r': literal.append(u"\\r"); break;
        case u'\n': literal.append(u"\\n"); break;
        case 0x2028: literal.append(u"\\u2028"); break;
        case 0x2029: literal.append(u"\\u2029"); break;
        default: literal.append(c);
        }
    }
    literal.append(u'\'');
    return literal;
}

} // namespace ScriptLiteral
