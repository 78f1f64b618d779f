#pragma once

#include <QString>

// Values as the log lines write them.
namespace LogText {

// "true" or "false". (Numbers: DecimalText.)
QString boolean(bool value);

} // namespace LogText
