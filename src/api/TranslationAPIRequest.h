#pragma once

#include "api/APIRequest.h"
#include "api/TranslationReply.h"

// The translation request; absent fields are left out of the body.
struct TranslationReq {
    std::optional<QString> text;
    std::optional<QString> os_type;
    std::optional<QString> source_language;
    std::optional<QString> target_language;
};

// POST "translation/translate".
struct TranslationAPIRequest {
    using Payload = TranslationReply;
    TranslationReq translationRequest;
    APIRequest build() const;
};
