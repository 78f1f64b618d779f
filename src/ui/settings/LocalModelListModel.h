#pragma once

#include "localASR/AvailableModel.h"

#include <QAbstractListModel>
#include <QString>

#include <vector>

// The model catalogue as the local engine's cards show it: one row per entry, in catalogue
// order, with each card's status (installed, in use, its folder) as roles. The status is taken
// when the rows are set; the model file in use is the stored
// "/vorlin/local_asr/model_path". Main thread only.
class LocalModelListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        DescriptionRole,
        LanguageRole,
        SizeMbRole,
        AccuracyRole,
        IsDownloadedRole,
        IsCurrentModelRole,
        ModelPathRole, // the install folder once downloaded, else empty
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setModels(std::vector<AvailableModel> models);
    const std::vector<AvailableModel>& models() const { return m_models; }

private:
    struct Status {
        bool isDownloaded = false;
        bool isCurrentModel = false;
        QString modelPath;
    };
    static Status statusOf(const AvailableModel& model);

    std::vector<AvailableModel> m_models;
    std::vector<Status> m_status;
};
