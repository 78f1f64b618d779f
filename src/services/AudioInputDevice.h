#pragma once

#include <QString>

// One input device as listed at one moment; a plain value. Two devices are the same device when
// their ids are equal.
struct AudioInputDevice {
    QString id;   // the sound server's source name
    QString name; // what people see; "未知设备" when the server gives none
    bool isBuiltIn = false;
    bool isDefault = false; // the server's default input when the list was read
    bool isActive = false;  // usable; true for every listed device
};
