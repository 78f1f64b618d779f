/*
 * Turns a device list into its ids, in order, for comparing whole lists.
 */
#pragma once

#include "services/AudioInputDevice.h"

#include <QList>
#include <QStringList>

inline QStringList deviceIds(const QList<AudioInputDevice>& devices)
{
    QStringList result;
    for (const AudioInputDevice& device : devices)
        result.append(device.id);
    return result;
}
