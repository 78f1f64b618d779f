#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// One HTTP call to the maker's API as the client sends it. The typed request values of the
// services (MeV2APIRequest, …) each declare `using Payload = …` and build one of these.
struct APIRequest {
    using HeaderMap = QList<QPair<QString, QString>>;

    QString url;    // full address: the API base address followed by the relative path
    QString method; // "GET", "POST", "PUT" or "DELETE"
    std::optional<HeaderMap> headers;
    std::optional<QJsonObject> parameters; // the JSON body
    std::optional<QByteArray> multipartData; // a complete multipart/form-data body …
    std::optional<QString> multipartFormBoundary; // … and its boundary; both are needed
    // Body keys whose text values the log masks (the SMS code).
    QStringList maskedParameters;
    // Members of the body and of the reply, at any depth, that hold the user's words or personal
    // fields: the log shows what they hold by its length only ("长度 N"), and masks those texts
    // wherever else the reply echoes them.
    QStringList privateMembers;
    // The user's words that the request carries in another form (Base64, a multipart part): masked
    // wherever a reply echoes them.
    QStringList privateTexts;

    // The configured API base address (it ends in "/") followed by relativePath.
    static QString endpoint(const QString& relativePath);
    // endpoint(relativePath) followed by one path segment, percent-encoded so it stays one
    // segment. An empty, "." or ".." segment makes an address the client refuses to send.
    static QString endpoint(const QString& relativePath, const QString& segment);
    // Puts the value into a JSON body under key when it is present; an absent one is left out.
    static void insertPresent(QJsonObject& body, const QString& key, const std::optional<QString>& value);
    // The header map of the JSON requests: "Content-Type": "application/json".
    static HeaderMap jsonContentType();
};
