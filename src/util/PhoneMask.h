#pragma once

#include <QString>

// The phone number as the sidebar's user card shows it: with more than six user-perceived
// characters (grapheme clusters), the first three, "****" and the last four; otherwise unchanged.
QString maskedPhoneNumber(const QString& phone);
