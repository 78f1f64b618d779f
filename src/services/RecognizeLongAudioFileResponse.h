#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The result of a long-audio upload: the server's id of the new record and, when the server
// transcribed it at once, the text.
struct RecognizeLongAudioFileResponse {
    std::optional<QString> id;
    std::optional<QString> text;

    // Each member only when it is a JSON string; anything else leaves the field absent.
    static RecognizeLongAudioFileResponse fromMembers(const QJsonObject& object);

    bool operator==(const RecognizeLongAudioFileResponse&) const = default;
};
