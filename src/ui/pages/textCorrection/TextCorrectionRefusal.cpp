/*
 * Builds an error from an operation, whose number becomes the code and whose verb starts the
 * description: Create gives 1 and "创建分组API调用返回失败".
 */
#include "TextCorrectionRefusal.h"

namespace TextCorrectionRefusal {

QString verb(Operation operation)
{
    switch (operation) {
    case Create: return QStringLiteral("创建");
    case Update: return QStringLiteral("更新");
    case Delete: return QStringLiteral("删除");
    }
    return {};
}

Error error(Operation operation)
{
    return Error{.domain = Domain, .code = operation, .description = verb(operation) + QStringLiteral("分组API调用返回失败")};
}

} // namespace TextCorrectionRefusal
