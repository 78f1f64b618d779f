#pragma once

#include <QString>

// A double as the system's log lines write numbers: the shortest text that reads back to the same
// value, with ".0" on whole numbers ("705.0", "0.5", "1255.5", "1e+16"). Pure function.
QString doubleText(double value);
