#include "DictationContext.h"

#include "util/SettingsManager.h"

namespace DictationContext {

std::optional<QString> outputLanguage()
{
    const std::optional<QString> language = SettingsManager::defaults().string(QStringLiteral("/vorlin/output/language"));
    if (!language || language->isEmpty() || *language == QStringLiteral("default") || *language == QStringLiteral("null"))
        return std::nullopt;
    return language;
}

bool isCorrectionEnabled()
{
    return SettingsManager::defaults().boolean(QStringLiteral("/vorlin/text_correction/enabled"));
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
