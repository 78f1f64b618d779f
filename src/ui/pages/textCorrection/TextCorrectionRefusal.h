#pragma once

#include "base/Error.h"

// A change of the text-correction groups that the server answered with false: a failure like any
// other, shown and logged, never followed by a reload.
namespace TextCorrectionRefusal {

inline const QString Domain = QStringLiteral("TextCorrectionViewModel");

enum Operation : int { Create = 1, Update = 2, Delete = 3 };

// "创建", "更新" or "删除".
QString verb(Operation operation);
// "创建分组API调用返回失败", "更新分组API调用返回失败" or "删除分组API调用返回失败".
Error error(Operation operation);

} // namespace TextCorrectionRefusal
