#pragma once

#include "localASR/AvailableModel.h"

#include <QString>

#include <mutex>
#include <optional>
#include <vector>

// The catalogue of downloadable on-device models: the first catalogue that reads, of
//   1. the application's resource ":/localASR/available_models.json",
//   2. "available_models.json" in the application-support folder,
// decoded strictly (one bad entry rejects that file) and cached until the cache is cleared.
// Nothing else (no source checkout, no current folder) can choose what is downloaded.
//
// Safe to use from any thread.
class AvailableModelsManager {
public:
    static AvailableModelsManager& shared();

    // The cached list, else the first candidate that reads; empty when none does (then nothing
    // is cached and the next call searches again).
    std::vector<AvailableModel> getAvailableModels();

    std::optional<std::vector<AvailableModel>> cachedModels() const;
    // Absent makes the next getAvailableModels() read the files again.
    void setCachedModels(std::optional<std::vector<AvailableModel>> models);

    // One JSON catalogue file; absent (with an error log) when it cannot be read or decoded.
    static std::optional<std::vector<AvailableModel>> loadFromFile(const QString& path);
    static std::optional<std::vector<AvailableModel>> parseCatalogue(const QByteArray& json, QString* error);

private:
    mutable std::mutex m_mutex; // guards m_cachedModels
    std::optional<std::vector<AvailableModel>> m_cachedModels;
};
