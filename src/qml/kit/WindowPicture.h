#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// A still picture of the window the item is in, taken by capture(): what the window showed then,
// at its pixel density, drawn where the window shows it. It stands in for
// content that steps back behind a sheet (SheetBackdrop); Qt Quick's own layers draw nothing with
// the software renderer at a scale other than 1, the window's own grab does.
class WindowPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit WindowPicture(QQuickItem* parent = nullptr);

    // Takes the picture of the whole window as it would draw now, without `except` (the sheets'
    // layer, say), which is hidden for the while.
    Q_INVOKABLE void capture(QQuickItem* except = nullptr);
    // Lets the picture go.
    Q_INVOKABLE void clear();

    void paint(QPainter* painter) override;

private:
    QImage m_image;
};
