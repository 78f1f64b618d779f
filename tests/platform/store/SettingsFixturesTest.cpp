// Settings files kept as fixtures (the fuzzer's seeds and findings): one that reads keeps every
// key without a warning.
#include "platform/store/SettingsStore.h"
#include "support/ReaderFixtures.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(SettingsStore, FixturesReadAsNamed)
{
    expectReadsAsNamed(QStringLiteral("settings"), [](const QString& fixture) {
        QTemporaryDir folder; // an unreadable file is moved aside: never the fixture itself
        const QString path = folder.filePath(QStringLiteral("settings.json"));
        QFile::copy(TestEnvironment::fixturePath(fixture), path);
        bool warned = false;
        const SettingsStore store({.filePath = path, .warning = [&](const QString&) { warned = true; }});
        const QStringList keys = QJsonDocument::fromJson(TestEnvironment::fixture(fixture)).object().keys();
        return !warned && std::all_of(keys.begin(), keys.end(), [&](const QString& key) { return store.contains(key); });
    });
}
