#pragma once

#include "util/ProductName.h"

#include <QObject>
#include <QtQml/qqml.h>

// The product's name for QML pages, as ProductInfo.displayName.
class ProductInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString displayName READ displayName CONSTANT)

public:
    using QObject::QObject;

    static QString displayName() { return ProductDisplayName; }
};
