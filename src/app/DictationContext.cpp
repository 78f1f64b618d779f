/*
 * Reduces stored settings and application names to values a request can carry, turning empty text
 * into an absent value so that callers need one test instead of two. The settings are read anew at
 * each call.
 */
#include "DictationContext.h"

#include "util/DictationSettings.h"
#include "util/SettingsManager.h"

namespace DictationContext {

std::optional<QString> outputLanguage()
{
    // A stored "en" is returned as it is, while "default" and the literal word "null" count as no
    // choice.
    const std::optional<QString> language = SettingsManager::defaults().string(DictationSettings::OutputLanguageKey);
    if (!language || language->isEmpty() || *language == DictationSettings::DefaultOutputLanguage || *language == QStringLiteral("null"))
        return std::nullopt;
    return language;
}

bool isCorrectionEnabled()
{
    return SettingsManager::defaults().boolean(DictationSettings::TextCorrectionEnabledKey);
}

std::optional<QString> nonEmpty(const std::optional<QString>& text)
{
    return text && !text->isEmpty() ? text : std::nullopt;
}

std::optional<QString> bundleIdentifier(const std::optional<RunningApplication>& application)
{
    return application ? nonEmpty(application->bundleIdentifier) : std::nullopt;
}

std::optional<QString> localizedName(const std::optional<RunningApplication>& application)
{
    return application ? nonEmpty(application->localizedName) : std::nullopt;
}

} // namespace DictationContext
