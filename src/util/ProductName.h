#pragma once

#include <QString>

// The product's name as users read it in the interface and in shared texts.
inline const QString ProductDisplayName = QStringLiteral("澜笺输入法");
