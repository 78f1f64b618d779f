/*
 * Turns an XML property list into nested QVariants by recursive descent over one QXmlStreamReader.
 * value() chooses by element name and calls itself for array items and, through dict(), for
 * dictionary values. They share the reader's position, so each must consume its element up to the
 * end tag before returning. The first problem found is kept in m_error, stops the loops and makes
 * parse() discard the partial result.
 */
#include "PropertyListReader.h"

#include <QDateTime>
#include <QXmlStreamReader>

namespace PropertyListReader {

namespace {

constexpr auto kDomain = "PropertyListReader";

class Parser {
public:
    explicit Parser(const QByteArray& xml) : m_xml(xml) {}

    Result<QVariant> parse()
    {
        if (!nextElement() || m_xml.name() != QLatin1String("plist"))
            return fail(QStringLiteral("no plist element"));
        if (!nextElement())
            return fail(QStringLiteral("empty plist"));
        QVariant root = value();
        while (m_error.isEmpty() && !m_xml.atEnd())
            m_xml.readNext(); // a truncated or malformed tail still fails
        // An empty m_error here means the XML itself is at fault, and fail() then takes the
        // reader's own message.
        if (!m_error.isEmpty() || m_xml.hasError())
            return fail(m_error);
        return root;
    }

private:
    // Moves to the next start element within the current one; false at its end.
    bool nextElement() { return m_xml.readNextStartElement(); }

    Error fail(const QString& reason) const
    {
        const QString detail = reason.isEmpty() ? m_xml.errorString() : reason;
        return Error{.domain = QString::fromLatin1(kDomain), .code = 1,
                     .description = QStringLiteral("%1 (line %2)").arg(detail, QString::number(m_xml.lineNumber()))};
    }

    void setError(const QString& reason)
    {
        // Keeps the first reason; what follows it may only be a consequence.
        if (m_error.isEmpty())
            m_error = reason;
    }

    // Reads the value whose start element is current, up to and including its end element.
    QVariant value()
    {
        // A copy: the reader's view of the name ends when it reads on.
        const QString name = m_xml.name().toString();
        if (name == QLatin1String("dict"))
            return dict();
        if (name == QLatin1String("array")) {
            QVariantList list;
            // nextElement() returns false at the closing tag but also on malformed XML; the short
            // list is then caught by the hasError() check in parse().
            while (m_error.isEmpty() && nextElement())
                list.append(value());
            return list;
        }
        if (name == QLatin1String("true") || name == QLatin1String("false")) {
            const bool flag = name == QLatin1String("true");
            // Moves to the end tag, as readElementText() does for the other scalars.
            m_xml.skipCurrentElement();
            return flag;
        }
        // A child element inside a scalar raises an error in the reader, which makes parse() fail.
        const QString text = m_xml.readElementText();
        if (name == QLatin1String("string"))
            return text;
        if (name == QLatin1String("integer")) {
            bool ok = false;
            // Surrounding white space is allowed: " 42 " gives 42, while "4x" or a number beyond
            // the signed 64-bit range sets the error.
            const qint64 number = text.trimmed().toLongLong(&ok);
            if (!ok)
                setError(QStringLiteral("bad integer \"%1\"").arg(text));
            return number;
        }
        if (name == QLatin1String("real")) {
            bool ok = false;
            const double number = text.trimmed().toDouble(&ok);
            if (!ok)
                setError(QStringLiteral("bad real \"%1\"").arg(text));
            return number;
        }
        if (name == QLatin1String("date")) {
            const QDateTime date = QDateTime::fromString(text.trimmed(), Qt::ISODate);
            if (!date.isValid())
                setError(QStringLiteral("bad date \"%1\"").arg(text));
            return date.toUTC();
        }
        if (name == QLatin1String("data")) {
            auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                setError(QStringLiteral("bad data"));
            return *decoded;
        }
        setError(QStringLiteral("unknown element <%1>").arg(name));
        return {};
    }

    QVariantMap dict()
    {
        QVariantMap map;
        while (m_error.isEmpty() && nextElement()) {
            if (m_xml.name() != QLatin1String("key")) {
                setError(QStringLiteral("<%1> where a key belongs").arg(m_xml.name()));
                break;
            }
            const QString key = m_xml.readElementText();
            if (!nextElement()) {
                setError(QStringLiteral("key \"%1\" without a value").arg(key));
                break;
            }
            // A repeated key keeps its last value. value() leaves the reader at that value's end
            // tag, ready for the next key.
            map.insert(key, value());
        }
        return map;
    }

    QXmlStreamReader m_xml;
    QString m_error;
};

} // namespace

Result<QVariant> read(const QByteArray& xml)
{
    return Parser(xml).parse();
}

} // namespace PropertyListReader
