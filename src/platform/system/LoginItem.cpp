/*
 * Turns start at login on and off through one desktop entry, and tells whether it is on.
 * registerItem builds the Exec value with execLine, adds the file's string escaping on top and
 * writes the entry; isEnabled reads it back and splits Exec with execArguments to compare the
 * program. execLine and execArguments must stay inverses of each other: if only one changes, an
 * entry just written can read as off. No state is kept besides the options, so each call looks at
 * the disk afresh.
 */
#include "LoginItem.h"

#include "platform/store/AtomicFile.h"
#include "platform/system/DesktopEntry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <utility>

namespace {

// "%" is not listed because it needs no quotes; execLine doubles it instead.
const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
const QString kEscapedInQuotes = QStringLiteral("\"`$\\");

bool hasControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

QString quoted(const QString& argument)
{
    // An empty argument is written as a pair of quotes, or it would vanish between the separating
    // spaces.
    bool needsQuotes = argument.isEmpty();
    // Any other space too: readers trim a value's Unicode spaces (U+3000, U+00A0…) at its ends.
    for (const QChar c : argument)
        needsQuotes = needsQuotes || kReserved.contains(c) || c.isSpace();
    if (!needsQuotes)
        return argument;
    QString out = QStringLiteral("\"");
    for (const QChar c : argument) {
        // The path /opt/a $b becomes "/opt/a \$b", quotes included.
        if (kEscapedInQuotes.contains(c))
            out.append(QLatin1Char('\\'));
        out.append(c);
    }
    return out + QLatin1Char('"');
}

// The file's string escaping: only the backslash can occur here (control characters are refused).
QString escapedString(const QString& value)
{
    QString out = value;
    return out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
}

Error failure(int code, const QString& description)
{
    return Error{.domain = LoginItem::Domain, .code = code, .description = description};
}

} // namespace

LoginItem LoginItem::mainApp(const QString& displayName)
{
    return LoginItem(Options{
        .autostartFolder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           QStringLiteral("/autostart"),
        .executablePath = QCoreApplication::applicationFilePath(),
        .displayName = displayName,
    });
}

LoginItem::LoginItem(Options options) : m_options(std::move(options)) {}

QString LoginItem::entryPath() const
{
    return m_options.autostartFolder + QLatin1Char('/') + EntryFileName;
}

bool LoginItem::isEnabled() const
{
    const std::optional<QHash<QString, QString>> group = DesktopEntry::readMainGroup(entryPath());
    if (!group)
        return false;
    const QHash<QString, QString>& keys = *group;
    if (keys.value(QStringLiteral("Hidden")) == QLatin1String("true") ||
        keys.value(QStringLiteral("X-GNOME-Autostart-enabled")) == QLatin1String("false"))
        return false;
    // Arguments after the program are ignored, and the path must match exactly, so an entry left
    // from another location reads as off. The empty check has to come before first().
    const QStringList arguments = execArguments(keys.value(QStringLiteral("Exec")));
    return !arguments.isEmpty() && arguments.first() == m_options.executablePath;
}

std::optional<Error> LoginItem::registerItem() const
{
    // Built before the disk is touched, so a refused path leaves no folder behind.
    const std::optional<QString> exec = execLine({m_options.executablePath});
    if (!exec)
        return failure(1, QStringLiteral("程序路径含有控制字符，无法写入自启动项"));
    if (!QDir().mkpath(m_options.autostartFolder))
        return failure(2, QStringLiteral("无法创建自启动目录: ") + m_options.autostartFolder);
    // Both values go into one arg() call, so a "%1" inside the display name is not taken for a
    // placeholder. Escaping the Exec value here is a second layer: for a$b, execLine gives "a\$b"
    // and the file holds "a\\$b".
    QString contents = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n")
                           .arg(escapedString(m_options.displayName), escapedString(*exec));
    // TryExec lets the session skip the entry once the program is gone (the package removed).
    // Readers trim a value's spaces at its ends and the value has no quoting: such a path goes
    // without it rather than naming another file.
    const QString& program = m_options.executablePath;
    // TryExec is a plain path, not a command line, so it gets the string escaping but neither
    // quotes nor doubled "%".
    if (!program.isEmpty() && !program.front().isSpace() && !program.back().isSpace())
        contents += QStringLiteral("TryExec=%1\n").arg(escapedString(program));
    QString writeError;
    if (!AtomicFile::write(entryPath(), contents.toUtf8(), &writeError))
        return failure(3, QStringLiteral("无法写入自启动项: ") + writeError);
    return std::nullopt;
}

std::optional<Error> LoginItem::unregisterItem() const
{
    QFile file(entryPath());
    // exists() follows links and is false for a dangling one; the isSymLink() test makes sure such
    // a link is still removed.
    if (!QFileInfo(entryPath()).exists() && !QFileInfo(entryPath()).isSymLink())
        return std::nullopt;
    if (!file.remove())
        return failure(4, QStringLiteral("无法删除自启动项: ") + file.errorString());
    return std::nullopt;
}

std::optional<QString> LoginItem::execLine(const QStringList& arguments)
{
    QStringList parts;
    for (const QString& argument : arguments) {
        if (hasControlCharacter(argument))
            return std::nullopt;
        // Doubling comes after quoting and applies inside quotes too: 100% becomes 100%%.
        parts.append(quoted(argument).replace(QLatin1Char('%'), QStringLiteral("%%")));
    }
    return parts.join(QLatin1Char(' '));
}

QStringList LoginItem::execArguments(const QString& exec)
{
    QStringList arguments;
    QString current;
    // Tells an empty quoted argument from no argument: "" yields one empty string, while a run of
    // spaces yields nothing.
    bool inArgument = false;
    bool inQuotes = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        // Tested before the quote state, since execLine doubles "%" in both places. A single "%"
        // falls through and is kept, so a field code such as %U comes out unchanged.
        const bool doubledPercent = c == QLatin1Char('%') && i + 1 < exec.size() && exec.at(i + 1) == QLatin1Char('%');
        if (doubledPercent) {
            inArgument = true;
            current.append(exec.at(++i));
        } else if (inQuotes) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size() && kEscapedInQuotes.contains(exec.at(i + 1)))
                current.append(exec.at(++i));
            else if (c == QLatin1Char('"'))
                inQuotes = false;
            else
                current.append(c);
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inArgument)
                arguments.append(std::exchange(current, QString()));
            inArgument = false;
        } else {
            inArgument = true;
            // A quote may open in the middle of an argument: a"b c"d is the one argument ab cd.
            if (c == QLatin1Char('"'))
                inQuotes = true;
            else
                current.append(c);
        }
    }
    // The last argument has no space after it to end it; text after an unclosed quote is also kept
    // here.
    if (inArgument)
        arguments.append(current);
    return arguments;
}
