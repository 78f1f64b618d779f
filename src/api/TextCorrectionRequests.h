#pragma once

#include "api/APIRequest.h"
#include "api/TextCorrectionGroup.h"

// GET "textcorrection/groups/<os type>".
struct GetTextCorrectionGroupsRequest {
    using Payload = QList<TextCorrectionGroup>;
    QString osType;
    APIRequest build() const;
};

struct CreateTextCorrectionGroupRequestBody {
    QString name;
    QString prompt;
    QString osType;
    QList<TextCorrectionGroupApp> apps;
};

// POST "textcorrection/groups" with {"name", "prompt", "os_type", "apps"}.
struct CreateTextCorrectionGroupAPIRequest {
    using Payload = bool;
    CreateTextCorrectionGroupRequestBody groupRequest;
    APIRequest build() const;
};

// Replaces a group's name, prompt and whole app list; the path names the group.
struct UpdateTextCorrectionGroupRequestBody {
    QString name;
    QString prompt;
    QList<TextCorrectionGroupApp> apps;
};

// PUT "textcorrection/groups/<group id>" with {"name", "prompt", "apps"}.
struct UpdateTextCorrectionGroupAPIRequest {
    using Payload = bool;
    QString groupId;
    UpdateTextCorrectionGroupRequestBody groupRequest;
    APIRequest build() const;
};

// DELETE "textcorrection/groups/<group id>".
struct DeleteTextCorrectionGroupAPIRequest {
    using Payload = bool;
    QString groupId;
    APIRequest build() const;
};
