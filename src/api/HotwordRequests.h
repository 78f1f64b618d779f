#pragma once

#include "api/APIRequest.h"
#include "api/Hotword.h"

// POST "qasr/hotword" with {"text", "weight"}.
struct AddHotwordAPIRequest {
    using Payload = bool;
    Hotword hotword;
    APIRequest build() const;
};

// DELETE "qasr/hotword" with {"text", "weight"}.
struct DeleteHotwordAPIRequest {
    using Payload = bool;
    Hotword hotword;
    APIRequest build() const;
};

// GET "qasr/hotwordlist".
struct HotwordListAPIRequest {
    using Payload = QList<Hotword>;
    APIRequest build() const;
};
