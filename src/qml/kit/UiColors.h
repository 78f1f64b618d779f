/*
 * Exposes the C++ conversion of hex text to a colour to QML, as a singleton without state of its
 * own.
 */
#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// Colour helpers for QML: UiColors.fromHex("7ED321").
class UiColors : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QColor fromHex(const QString& text) const;
};
