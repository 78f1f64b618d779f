#pragma once

#include <QString>

#include <optional>

typedef struct _GError GError;
typedef char gchar;

// libatspi's results as values: an error released, a text taken over.
namespace AtspiResults {

// True, and the error released, when the call failed.
bool failed(GError*& error);
// The text a call returned (freed here); nothing when it failed or returned none.
std::optional<QString> takeText(gchar* text, GError*& error);

} // namespace AtspiResults
