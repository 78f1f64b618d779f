#pragma once

#include "config/LanguageConfig.h"

#include <QList>
#include <QString>

class QAction;
class QObject;

// The output languages of the status menu, read once from the resource "LanguageConfig.plist"
// (key "languages": an array of dictionaries). A resource that cannot be used leaves the list
// empty; an entry without one of its required texts is skipped. The list is read-only after
// construction (any thread); the menu items are built on the GUI thread.
class LanguageConfigManager {
public:
    // Created, and loaded, on first use from the bundled resource.
    static LanguageConfigManager& shared();

    // Loads from the property list at resourcePath (":/LanguageConfig.plist" or a file).
    explicit LanguageConfigManager(const QString& resourcePath);

    const QList<LanguageConfig>& languages() const { return m_languages; }

    // One checkable action per language in list order (checked when its code equals
    // currentLanguage), each followed by a separator action when the entry asks for one. An
    // action's data() is its language code; triggering it calls the invokable
    // target->selectLanguage(QAction*). Every action is created as a child of target; the
    // caller may reparent them to the menu that shows them.
    QList<QAction*> createLanguageMenuItems(const QString& currentLanguage, QObject* target) const;

    // True when icon is empty or every scalar has the Emoji property: then it is drawn as
    // text; otherwise it names a system symbol.
    static bool isDrawnAsText(const QString& icon);

private:
    void loadLanguageConfig(const QString& resourcePath);

    QList<LanguageConfig> m_languages;
};
