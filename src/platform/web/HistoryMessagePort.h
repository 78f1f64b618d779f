#pragma once

#include "base/JsonNode.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

// The one object the history page reaches through the web channel: posts of its message shim.
// Kept apart from the host so a page sees nothing but post().
class HistoryMessagePort : public QObject {
    Q_OBJECT
public:
    using Receiver = std::function<void(const QString& name, const QString& bodyJson)>;

    explicit HistoryMessagePort(Receiver receiver, QObject* parent = nullptr);

    // Called by the page: the handler's name and the posted body as JSON text.
    Q_INVOKABLE void post(const QString& name, const QString& bodyJson);

private:
    Receiver m_receiver;
};

// A posted body of any JSON type over its text in brackets (`[` body `]`, which let the reader
// take a bare value), which must outlive the node; null when it does not read as one value.
JsonNode postedBody(const QByteArray& bracketed);
