#pragma once

#include <QImage>
#include <QObject>
#include <QPixmap>

// The focused application's icon in one of the overlay's content views. A new icon shows from
// the next turn of the main queue on, as the views take it. Main thread only.
class OverlayIcon : public QObject {
    Q_OBJECT
    Q_PROPERTY(QImage image READ image NOTIFY imageChanged)

public:
    using QObject::QObject;

    QImage image() const { return m_image; }
    void setIcon(const QPixmap& icon);

Q_SIGNALS:
    void imageChanged();

private:
    QImage m_image;
};
