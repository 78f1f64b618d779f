#include "HistoryMessagePort.h"

HistoryMessagePort::HistoryMessagePort(Receiver receiver, QObject* parent)
    : QObject(parent), m_receiver(std::move(receiver))
{
}

void HistoryMessagePort::post(const QString& name, const QString& bodyJson)
{
    m_receiver(name, bodyJson);
}
