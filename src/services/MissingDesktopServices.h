#pragma once

#include <QList>
#include <QString>

#include <functional>

// The desktop services whose absence changes what the program does, each with what it changes,
// in the user's words: no Secret Service (the login token is kept in a file of the user's), no
// accessibility bus (text reaches other applications only by pasting). find() may block about a
// second (it asks the session bus): any thread but the main one.
class MissingDesktopServices {
public:
    struct Service {
        QString title;
        QString consequence;
        bool operator==(const Service&) const = default;
    };

    struct Sources {
        std::function<QString()> secretBackendName; // SettingsStore::secretBackendName()
        std::function<bool()> hasAccessibilityBus;
        QString secretsFile; // where the secrets go without a Secret Service
        QString home;        // shown as "~"

        // The settings store of the application, the session bus and the user's folders.
        static Sources standard();
    };

    static QList<Service> find(const Sources& sources);
};
