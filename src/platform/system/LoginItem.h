#pragma once

#include "base/Error.h"

#include <QString>
#include <QStringList>

#include <optional>

// Starting the application when the user logs in: an XDG autostart entry "vorlin.desktop" in
// the autostart folder of the configuration folder, naming the running executable. Only that
// one file is ever written or removed.
//
// The entry counts as enabled while it exists, is neither "Hidden=true" nor
// "X-GNOME-Autostart-enabled=false", and its Exec starts with this executable; anything else
// (another program, a broken file) reads as off. Blocking file access; any thread.
class LoginItem {
public:
    struct Options {
        QString autostartFolder;
        QString executablePath;
        QString displayName; // the entry's Name
    };

    // The user's autostart folder and this executable, under the product's name.
    static LoginItem mainApp(const QString& displayName);

    explicit LoginItem(Options options);

    bool isEnabled() const;
    // Writes the entry atomically, with TryExec naming the executable (unless its path starts or
    // ends with a space, which a value cannot carry); an error when the folder cannot be made or written, or the
    // executable's path cannot be named in an entry.
    std::optional<Error> registerItem() const;
    // Removes the entry; an absent entry is a success.
    std::optional<Error> unregisterItem() const;

    QString entryPath() const;

    // The Exec value for these arguments, before the file's string escaping: arguments holding a
    // reserved character or any Unicode space in double quotes (with " ` $ \ escaped inside), "%" as "%%". None when
    // an argument holds a control character, which an entry cannot carry.
    static std::optional<QString> execLine(const QStringList& arguments);
    // The arguments of an Exec value (after the file's string escaping is undone).
    static QStringList execArguments(const QString& exec);

    static inline const QString EntryFileName = QStringLiteral("vorlin.desktop");
    static inline const QString Domain = QStringLiteral("LoginItem");

private:
    Options m_options;
};
