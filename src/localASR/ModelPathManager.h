#pragma once

#include "base/Error.h"
#include "localASR/AvailableModel.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// Where on-device models live and which files make one usable. Models root: the
// application-support folder + "/models"; a catalogued model lives in its expanded install
// folder, an uncatalogued one in "default" under the root. The model file is the first present
// of "model_quant.onnx", "model.onnx", "encoder.onnx"; "tokens.json" and the optional "am.mvn"
// lie beside it.
//
// No state of its own: every call reads the catalogue, the setting "/vorlin/local_asr/model_path"
// and the disk afresh. Safe to use from any thread.
class ModelPathManager {
public:
    // The model file the user chose, or a download installed (text).
    static inline const QString ModelPathKey = QStringLiteral("/vorlin/local_asr/model_path");

    static ModelPathManager& shared();

    static QString modelsRootDirectory();
    // Creates the models root and the current model folder when missing.
    static std::optional<Error> setupModelDirectories();

    // The catalogue entry named by the folder before the last path part containing "model" of the
    // model-path setting, else the first downloaded entry, else the first entry.
    std::optional<AvailableModel> currentModel() const;
    QString currentModelDirectory() const;
    // The model file to use; it need not exist.
    QString modelFilePath() const;
    // Whether the needed files are present, and the names of those missing.
    std::pair<bool, QStringList> checkModelFiles() const;
    // Bytes in the current model folder (recursively) ÷ 1024 ÷ 1024.
    double modelSizeMB() const;
    void printModelInfo() const;
};
