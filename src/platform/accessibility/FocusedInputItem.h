#pragma once

#include <QString>

#include <optional>

// The focused item of this process's own windows (a line edit, a QML text field), reached through
// Qt's input-method protocol rather than the accessibility bus, which this process could only
// answer from the event loop a caller is blocking. Main thread.
namespace FocusedInputItem {

// Commits the text as input-method text, which replaces the item's selection (or goes in at its
// caret) as typing would. False when no focused item takes input-method text (none, or read-only).
bool commit(const QString& text);
// The focused item's selected text (empty when nothing is selected); nothing when no focused item
// answers input-method queries.
std::optional<QString> selectedText();

} // namespace FocusedInputItem
