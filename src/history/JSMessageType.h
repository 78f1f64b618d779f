#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The messages the recording-history page posts; each has a handler of the same name. The raw
// values, in this order, are the handler names.
enum class JSMessageType {
    DeleteSession = 1,
    ReprocessSession,
    CopyText,
    GenerateSummary,
    ShowDetail,
    NavigateToDetail,
    NavigateToList,
    GoBack,
    RefreshData,
    LoadMore,
    RetryUpload,
    ViewMindMap,
    ViewTranscript,
    ViewTodoList,
    ViewAISummary,
    ProcessWithAI,
    ExportText,
    ShareSession,
    ExtractKeywords,
    GenerateMindMap,
    ExtractTodos,
    UploadAudioFile,
    RefreshDetail,
};

namespace JSMessageTypes {

// "deleteSession", "reprocessSession", …
QString rawValue(JSMessageType type);
// Exact names only.
std::optional<JSMessageType> fromRawValue(const QString& name);
// All 23 names in case order.
QStringList allRawValues();

} // namespace JSMessageTypes
