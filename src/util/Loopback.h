#pragma once

#include <QString>

// Whether a URL host names this machine: "localhost" (in any case) or a loopback address.
bool isLoopback(const QString& host);
