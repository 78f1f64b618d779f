#pragma once

#include <QString>

// Values as the log lines write them.
namespace LogText {

// "true" or "false".
QString boolean(bool value);
// A double in its shortest form that reads back exactly, whole numbers with ".0": "16000.0",
// "44100.5", "0.1".
QString number(double value);

} // namespace LogText
