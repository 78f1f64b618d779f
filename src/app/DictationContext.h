#pragma once

#include "platform/x11/Workspace.h"

#include <QString>

#include <optional>

// What a dictation's requests read besides the speech: the output language and the focused
// application's names, each absent rather than empty.
namespace DictationContext {

// The output language to translate to or ask for: none when "/vorlin/output/language" is absent,
// empty, "default" or "null".
std::optional<QString> outputLanguage();
// "/vorlin/text_correction/enabled".
bool isCorrectionEnabled();

// A reply's text; none when it is absent or empty.
std::optional<QString> nonEmpty(const std::optional<QString>& text);
std::optional<QString> bundleIdentifier(const std::optional<RunningApplication>& application);
std::optional<QString> localizedName(const std::optional<RunningApplication>& application);

} // namespace DictationContext
