#pragma once

#include "ui/settings/UpdateData.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The update check's reply: {"code": 0, "msg": "…", "data": {…}}, every key required.
struct UpdateCheckResponse {
    qint64 code = 0;
    QString msg;
    UpdateData data;

    // A missing or null "data" fails whatever the code.
    static std::optional<UpdateCheckResponse> decode(const QByteArray& body, QString* problem);
};
