#pragma once

#include "base/Result.h"

#include <QString>

#include <functional>
#include <optional>

// Translates a finished text to the chosen output language. The completion runs once, on the
// network thread or synchronously when nothing could be sent, with the translated text (absent
// when the server sent none) or an error: the client's failure unchanged, a
// "TranslationServiceErrorDomain" error for a non-zero code, APIResponseError::unknownError for a
// success without a usable payload.
class TranslationService {
public:
    static TranslationService& shared();

    void translateText(const QString& text, const QString& osType, const std::optional<QString>& sourceLanguage,
                       const QString& targetLanguage, std::function<void(Result<std::optional<QString>>)> completion) const;

private:
    TranslationService() = default;
};
