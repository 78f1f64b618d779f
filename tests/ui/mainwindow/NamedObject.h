#pragma once

#include <QObject>

// A stand-in model for a page or a sheet: an object that only has a name, owned by the caller.
inline QObject* named(const QString& name)
{
    auto* object = new QObject;
    object->setObjectName(name);
    return object;
}
