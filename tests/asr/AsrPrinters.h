#pragma once

#include "asr/tencent_realtime_v2/TencentRealtimeV2Error.h"
#include "support/QtPrinters.h"

#include <QByteArray>
#include <QString>

#include <ostream>

// Readable failure output for the types these tests compare (texts: QtPrinters.h).
inline void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << bytes.size() << " bytes \"" << bytes.left(80).toStdString() << '"';
}

inline void PrintTo(const TencentRealtimeV2Error& error, std::ostream* out)
{
    *out << error.errorDescription().toStdString();
}
