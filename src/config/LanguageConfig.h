#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// One output language of the status menu; code is also the translation target.
struct LanguageConfig {
    QString code;
    QString title;       // required in the resource, not shown
    QString icon;        // an emoji, or a system symbol name
    QString description; // the menu item's title
    QString action;      // required in the resource, not used
    bool separatorAfter = false;

    // One property-list dictionary; nothing when a required key is missing or not a text.
    static std::optional<LanguageConfig> fromDictionary(const QVariantMap& dictionary);

    bool operator==(const LanguageConfig&) const = default;
};
