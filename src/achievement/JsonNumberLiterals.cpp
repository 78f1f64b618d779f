/*
 * Walks the JSON text once and copies out the number literals of each array element's direct
 * members. The outer function reads the array, objectNumbers() reads one object, and anything
 * nested deeper is skipped. They all advance one shared Scanner, so each step must begin exactly
 * where the last one stopped.
 */
#include "JsonNumberLiterals.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cctype>

namespace {

// A forward-only cursor that refers to the text without copying it, so the byte array must outlive
// the scanner. peek() skips white space first, and so do the methods that begin with it.
class Scanner {
public:
    explicit Scanner(const QByteArray& text) : m_text(text) {}

    bool atEnd()
    {
        skipSpace();
        return m_position >= m_text.size();
    }
    char peek()
    {
        skipSpace();
        // The zero character stands for the end of the text; no JSON token starts with it.
        return m_position < m_text.size() ? m_text[m_position] : '\0';
    }
    bool take(char expected)
    {
        if (peek() != expected)
            return false;
        ++m_position;
        return true;
    }

    // A string literal with its quotes.
    std::optional<QByteArray> stringLiteral()
    {
        if (peek() != '"')
            return std::nullopt;
        const qsizetype start = m_position++;
        while (m_position < m_text.size()) {
            const char c = m_text[m_position++];
            // Steps over the escaped character, so the inner quote of "a\"b" does not end the
            // literal.
            if (c == '\\')
                ++m_position;
            else if (c == '"')
                return m_text.mid(start, m_position - start);
        }
        return std::nullopt;
    }

    // Takes the longest run of number characters without checking its grammar. In valid JSON a
    // space, comma or closing bracket ends the run, so "-1.5e3," gives -1.5e3.
    std::optional<QByteArray> numberLiteral()
    {
        const char first = peek();
        if (first != '-' && (first < '0' || first > '9'))
            return std::nullopt;
        const qsizetype start = m_position;
        while (m_position < m_text.size() && QByteArrayView("+-.eE0123456789").contains(m_text[m_position]))
            ++m_position;
        return m_text.mid(start, m_position - start);
    }

    // Any value; false when none starts here.
    bool skipValue()
    {
        const char first = peek();
        if (first == '"')
            return stringLiteral().has_value();
        if (first == '{' || first == '[')
            return skipContainer();
        const qsizetype start = m_position;
        // Covers numbers, true, false and null. The cast is needed because std::isalnum is
        // undefined for negative char values.
        while (m_position < m_text.size() && (std::isalnum(static_cast<unsigned char>(m_text[m_position]))
                                              || QByteArrayView("+-.").contains(m_text[m_position])))
            ++m_position;
        return m_position > start;
    }

private:
    // Counts braces and brackets with one depth and does not match their kinds: {"a":[1]} runs
    // through 1, 2, 1, 0. Strings are taken whole, so a bracket inside one is not counted.
    bool skipContainer()
    {
        int depth = 0;
        do {
            const char c = peek();
            if (c == '"') {
                if (!stringLiteral())
                    return false;
                continue;
            }
            if (c == '\0')
                return false;
            if (c == '{' || c == '[')
                ++depth;
            else if (c == '}' || c == ']')
                --depth;
            ++m_position;
        } while (depth > 0);
        return true;
    }

    void skipSpace()
    {
        while (m_position < m_text.size() && QByteArrayView(" \t\r\n").contains(m_text[m_position]))
            ++m_position;
    }

    const QByteArray& m_text;
    qsizetype m_position = 0;
};

QString decodedKey(const QByteArray& literal)
{
    if (!literal.contains('\\'))
        return QString::fromUtf8(literal.mid(1, literal.size() - 2));
    return QJsonDocument::fromJson('[' + literal + ']').array().at(0).toString();
}

// Expects the opening brace to have been taken already, and takes the closing one itself.
std::optional<QHash<QString, QByteArray>> objectNumbers(Scanner& scanner)
{
    QHash<QString, QByteArray> numbers;
    if (scanner.take('}'))
        return numbers;
    do {
        const auto key = scanner.stringLiteral();
        if (!key || !scanner.take(':'))
            return std::nullopt;
        if (const auto number = scanner.numberLiteral())
            numbers.insert(decodedKey(*key), *number);
        else if (scanner.skipValue())
            numbers.remove(decodedKey(*key));
        else
            return std::nullopt;
    } while (scanner.take(','));
    if (!scanner.take('}'))
        return std::nullopt;
    return numbers;
}

} // namespace

std::optional<QList<QHash<QString, QByteArray>>> jsonNumberLiteralsOfArrayElements(const QByteArray& json)
{
    Scanner scanner(json);
    QList<QHash<QString, QByteArray>> elements;
    if (!scanner.take('['))
        return std::nullopt;
    if (!scanner.take(']')) {
        do {
            if (scanner.take('{')) {
                auto numbers = objectNumbers(scanner);
                if (!numbers)
                    return std::nullopt;
                elements.append(*numbers);
            } else if (scanner.skipValue()) {
                elements.append(QHash<QString, QByteArray>());
            } else {
                return std::nullopt;
            }
        } while (scanner.take(','));
        if (!scanner.take(']'))
            return std::nullopt;
    }
    // Anything but white space after the closing bracket makes the whole result none.
    if (!scanner.atEnd())
        return std::nullopt;
    return elements;
}
