/*
 * Parses a key file in one pass into a hash of groups. The loop in read keeps a pointer to the
 * group now open and passes each value through unescape before storing it there.
 */
#include "KeyFile.h"

#include "platform/store/RegularFile.h"

#include <QList>

namespace KeyFile {

namespace {

// The escapes a string value may hold.
QString unescape(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash that ends the value is kept, as is one before an unknown letter: "a\qb"
        // stays as it is, while "a\sb" becomes "a b".
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out.append(c);
            continue;
        }
        switch (value.at(++i).unicode()) {
        case 's': out.append(QLatin1Char(' ')); break;
        case 'n': out.append(QLatin1Char('\n')); break;
        case 't': out.append(QLatin1Char('\t')); break;
        case 'r': out.append(QLatin1Char('\r')); break;
        case '\\': out.append(QLatin1Char('\\')); break;
        default: out.append(QLatin1Char('\\')).append(value.at(i)); break;
        }
    }
    return out;
}

} // namespace

std::optional<QHash<QString, Group>> read(const QString& filePath)
{
    const std::optional<QByteArray> bytes = RegularFile::read(filePath, MaxBytes);
    if (!bytes)
        return std::nullopt;
    QHash<QString, Group> groups;
    // Adding a group can move the others inside the hash, so the pointer is taken anew at each
    // group line.
    Group* group = nullptr; // none before the first group line
    for (const QByteArray& raw : bytes->split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // A broken group line opens no group: its keys belong to none.
            group = line.endsWith(QLatin1Char(']')) ? &groups[line.mid(1, line.size() - 2)] : nullptr;
            continue;
        }
        // The first "=" splits: "Exec=a b=c" gives "a b=c". Trimming comes before unescaping, so a
        // space written as "\s" at an end survives.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (group && equals > 0)
            group->insert(line.left(equals).trimmed(), unescape(line.mid(equals + 1).trimmed()));
    }
    return groups;
}

} // namespace KeyFile
