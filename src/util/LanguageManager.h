#pragma once

#include <QList>
#include <QString>

#include <utility>

// The cloud engine's model types, read once from the resource "qasr.json" (member
// "eng_vice_types": objects with "value" and "name"). Any failure gives the one default type.
// Read-only after construction: any thread.
class LanguageManager {
public:
    using Language = std::pair<QString, QString>; // (engine model type, display name)

    // Created, and loaded, on first use from the bundled resource.
    static LanguageManager& shared();

    // Loads from the file at resourcePath (a resource path such as ":/qasr.json" or a file).
    explicit LanguageManager(const QString& resourcePath);

    const QList<Language>& languages() const { return m_languages; }

    static QList<Language> defaultLanguages();

private:
    void loadLanguages(const QString& resourcePath);

    QList<Language> m_languages;
};
