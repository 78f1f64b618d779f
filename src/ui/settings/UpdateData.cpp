/*
 * Reads the reply's "data" object field by field through JsonFields, which collects the outcome.
 */
#include "UpdateData.h"

#include "api/JsonFields.h"

std::optional<UpdateData> UpdateData::fromJson(const JsonNode& node, QString* problem)
{
    UpdateData data;
    JsonFields fields(node, QStringLiteral("UpdateData"));
    fields.required(QStringLiteral("is_need_update"), data.isNeedUpdate);
    fields.required(QStringLiteral("focus_update"), data.focusUpdate);
    fields.required(QStringLiteral("update_url"), data.updateUrl);
    fields.required(QStringLiteral("update_desc"), data.updateDesc);
    fields.required(QStringLiteral("update_version"), data.updateVersion);
    // The local is handed out only through the fields' result, so a caller gets a complete value
    // or none.
    return fields.result(data, problem);
}
