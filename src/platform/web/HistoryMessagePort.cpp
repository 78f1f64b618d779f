/*
 * Passes each post straight to the receiver, and turns a bracketed body back into its one JSON
 * value.
 */
#include "HistoryMessagePort.h"

HistoryMessagePort::HistoryMessagePort(Receiver receiver, QObject* parent)
    : QObject(parent), m_receiver(std::move(receiver))
{
}

void HistoryMessagePort::post(const QString& name, const QString& bodyJson)
{
    m_receiver(name, bodyJson);
}

JsonNode postedBody(const QByteArray& bracketed)
{
    QJsonParseError error;
    const std::optional<JsonNode> array = JsonNode::parse(bracketed, &error);
    const QList<JsonNode> elements = array ? array->elements() : QList<JsonNode>();
    // `[1,2]` has two elements and `[]` none, so both give null.
    return elements.size() == 1 ? elements.first() : JsonNode(QJsonValue::Null);
}
