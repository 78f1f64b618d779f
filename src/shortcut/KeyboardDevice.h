#pragma once

#include <QMetaType>
#include <QString>

// One entry of the keyboard list: the built-in keyboard ("built_in") or an attached keyboard
// whose id is its decimal vendor and product joined by "_" ("1133_49948").
struct KeyboardDevice {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(bool isBuiltIn MEMBER isBuiltIn CONSTANT)
    Q_PROPERTY(bool isActive MEMBER isActive CONSTANT)
    Q_PROPERTY(int vendorID MEMBER vendorID CONSTANT)
    Q_PROPERTY(int productID MEMBER productID CONSTANT)
public:
    QString id;
    QString name;
    bool isBuiltIn = false;
    bool isActive = true;
    int vendorID = 0;
    int productID = 0;

    bool operator==(const KeyboardDevice&) const = default;
};
