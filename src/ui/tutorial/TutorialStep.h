#pragma once

#include <QString>

#include <optional>

// The three steps of the first-run tutorial's card, by their raw values 0, 1 and 2.
enum class TutorialStep { Discover = 0, Learn = 1, Practice = 2 };

namespace TutorialSteps {

constexpr int count = 3;

// The step of a raw value; none outside 0 to 2.
std::optional<TutorialStep> fromRawValue(int rawValue);
QString title(TutorialStep step);
// Two lines, joined by "\n".
QString description(TutorialStep step);
// "下一步", or "完成" on the last step.
QString nextButtonTitle(TutorialStep step);

} // namespace TutorialSteps
