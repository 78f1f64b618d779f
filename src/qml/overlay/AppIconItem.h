#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// An application icon for the overlay: the image scaled to fit the item, keeping its aspect,
// centred and clipped to a rounded rectangle.
class AppIconItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)

public:
    explicit AppIconItem(QQuickItem* parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage& image);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void imageChanged();
    void cornerRadiusChanged();

private:
    QImage m_image;
    double m_cornerRadius = 0;
};
