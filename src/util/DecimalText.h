#pragma once

#include <QString>

namespace DecimalText {

// The shortest decimal that reads back as the same double, in fixed notation and always with a
// fraction: 1700000000 gives "1700000000.0", 0.1 gives "0.1", 61.25 gives "61.25".
// Not-a-number and infinities give "nan", "inf" and "-inf".
QString shortest(double value);

} // namespace DecimalText
