#pragma once

#include <QByteArrayView>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// A value of a parsed JSON document together with its text in that document. QJsonDocument
// keeps a number only as a double once it leaves the signed 64-bit range, and keeps no trace of
// how it was written; the text keeps both (JsonInteger reads it).
//
// text is a view: the bytes it points into must outlive the node. A value built in code has no
// text (nor has a member whose text cannot be found): readers take it as QJsonValue holds it.
struct JsonNode {
    QJsonValue value;
    QByteArrayView text;

    JsonNode() = default;
    JsonNode(QJsonValue value, QByteArrayView text) : value(std::move(value)), text(text) {}
    // A value built in code, without a text.
    JsonNode(QJsonValue value) : value(std::move(value)) {}
    JsonNode(const QJsonObject& object) : value(object) {}

    // The document's root (an object or an array) over the whole of json; none when
    // QJsonDocument does not accept it, with its error in *error.
    static std::optional<JsonNode> parse(QByteArrayView json, QJsonParseError* error);

    // The member named key of an object, the last one when the key repeats (as QJsonObject
    // keeps it); none when the value is no object or has no such member.
    std::optional<JsonNode> member(const QString& key) const;
    // Every member of an object, one per key in QJsonObject's order (the last one when a key
    // repeats); empty for anything else.
    QList<std::pair<QString, JsonNode>> members() const;
    // The elements of an array in order; empty for anything else.
    QList<JsonNode> elements() const;
};
