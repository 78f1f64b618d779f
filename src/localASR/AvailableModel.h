#pragma once

#include "base/JsonNode.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// One file of a catalogued model.
struct ModelFile {
    QString name;        // plain file name inside the install folder
    QString url;         // where it is downloaded from
    double sizeMb = 0;   // for display
    bool required = false;
    QString description;
    QString sha256;      // lower-case hex digest the download must match; empty: not downloadable
};

// What a model needs of the machine; informational only.
struct ModelRequirements {
    QString minMacos;
    qint64 minRamGb = 0;
};

// One entry of the model catalogue (plain value).
struct AvailableModel {
    QString id;
    QString name;
    QString description;
    QString version;
    QString language;
    qint64 sizeMb = 0;
    QString accuracy;
    QString speed;
    QString downloadUrl;
    std::vector<ModelFile> files; // in download order
    QString installPath;          // may start with "~" or name a place under "Library/Application Support"
    ModelRequirements requirements;

    // The model file names, most preferred first: a quantised model wins over a plain one.
    static const QStringList& modelFileNames();
    // The path of the first model file that exists in the folder, or an empty text.
    static QString existingModelFile(const QString& folder);
    // Expands a leading "~" to the home folder.
    static QString expandTilde(const QString& path);

    // The absolute install folder: a path naming "Library/Application Support" maps into the
    // data folder (the rest of it appended), any other path is tilde-expanded.
    QString expandedInstallPath() const;
    // A model file exists in the install folder.
    bool isDownloaded() const;

    // Strict JSON decoding: every key present with its type (a missing key, a null or another
    // type is an error naming the key); unknown keys are ignored. "sha256" of a file may be
    // absent: such a model is listed, but the download refuses it.
    static std::optional<AvailableModel> fromJson(const JsonNode& object, QString* error);
    QJsonObject toJson() const;
};
