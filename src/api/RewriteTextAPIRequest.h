#pragma once

#include "api/APIRequest.h"
#include "api/RewriteTextResponse.h"

// The text to rewrite, as UTF-8 in standard Base64, and the receiving application.
struct RewriteTextRequest {
    QString base64Text;
    std::optional<QString> appID;
    std::optional<QString> appName;
    std::optional<QString> osType;
};

// POST "qasr/rewrite" with "base64_text" and the present ones of "app_id", "app_name", "os_type".
struct RewriteTextAPIRequest {
    using Payload = RewriteTextResponse;
    RewriteTextRequest rewriteRequest;
    APIRequest build() const;
};
