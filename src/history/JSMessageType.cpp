/*
 * Maps message types to handler names and back through one table, in which a type's position is
 * its enum number minus one.
 */
#include "JSMessageType.h"

#include <iterator>

namespace {

constexpr const char* kRawValues[] = {
    "deleteSession",   "reprocessSession", "copyText",        "generateSummary", "showDetail",
    "navigateToDetail", "navigateToList",  "goBack",          "refreshData",     "loadMore",
    "retryUpload",     "viewMindMap",      "viewTranscript",  "viewTodoList",    "viewAISummary",
    "processWithAI",   "exportText",       "shareSession",    "extractKeywords", "generateMindMap",
    "extractTodos",    "uploadAudioFile",  "refreshDetail",
};
// Ties the table's length to the last case's number, 23. It does not notice two names swapped, so
// the order must be kept by hand.
static_assert(std::size(kRawValues) == int(JSMessageType::RefreshDetail));

} // namespace

namespace JSMessageTypes {

QString rawValue(JSMessageType type)
{
    // The cases start at 1: DeleteSession reads entry 0, RefreshDetail entry 22.
    return QLatin1String(kRawValues[int(type) - 1]);
}

std::optional<JSMessageType> fromRawValue(const QString& name)
{
    for (int i = 0; i < int(std::size(kRawValues)); ++i) {
        if (name == QLatin1String(kRawValues[i]))
            return JSMessageType(i + 1);
    }
    return std::nullopt;
}

QStringList allRawValues()
{
    QStringList names;
    for (const char* name : kRawValues)
        names.append(QLatin1String(name));
    return names;
}

} // namespace JSMessageTypes
