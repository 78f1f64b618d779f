/*
 * Turns one property-list dictionary into a language entry, rejecting it when a required text is
 * absent.
 */
#include "LanguageConfig.h"

std::optional<LanguageConfig> LanguageConfig::fromDictionary(const QVariantMap& dictionary)
{
    const auto text = [&dictionary](const char* key) -> std::optional<QString> {
        const QVariant value = dictionary.value(QLatin1String(key));
        // The type is tested because toString() would also convert a number; a missing key gives
        // an invalid variant and fails here too.
        if (value.typeId() != QMetaType::QString)
            return std::nullopt;
        return value.toString();
    };
    const auto code = text("code");
    const auto title = text("title");
    const auto icon = text("icon");
    const auto description = text("description");
    const auto action = text("action");
    if (!code || !title || !icon || !description || !action)
        return std::nullopt;
    // Optional, so a missing or non-boolean value means no separator instead of a rejected entry.
    const QVariant separator = dictionary.value(QStringLiteral("separator_after"));
    return LanguageConfig{
        .code = *code,
        .title = *title,
        .icon = *icon,
        .description = *description,
        .action = *action,
        .separatorAfter = separator.typeId() == QMetaType::Bool && separator.toBool(),
    };
}
