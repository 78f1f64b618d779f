#pragma once

#include "platform/store/SettingsStore.h"

#include <QTemporaryDir>

#include <memory>

// A fresh settings store behind SettingsManager::defaults() while it lives (in a folder of its
// own under the test's home), then the previous one again. Main thread.
class TemporarySettings {
public:
    TemporarySettings();
    ~TemporarySettings();
    TemporarySettings(const TemporarySettings&) = delete;
    TemporarySettings& operator=(const TemporarySettings&) = delete;

    SettingsStore& store() { return *m_store; }
    QString filePath() const;

private:
    QTemporaryDir m_folder;
    std::shared_ptr<SettingsStore> m_store;
    std::shared_ptr<SettingsStore> m_previous;
};
