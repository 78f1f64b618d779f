#pragma once

#include "base/Error.h"

#include <QByteArray>

#include <optional>

// The error record the server may send instead of an envelope: {"code": integer, "message": text}.
struct APIErrorResponse {
    qint64 code = 0;
    QString message;

    static std::optional<APIErrorResponse> decode(const QByteArray& body);
};
