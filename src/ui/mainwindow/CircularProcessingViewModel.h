#pragma once

#include <QObject>

// A processing flag that the main window's root view creates and its processing indicator binds.
// Main thread only.
class CircularProcessingViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isAnimating READ isAnimating WRITE setAnimating NOTIFY isAnimatingChanged)

public:
    using QObject::QObject;

    bool isAnimating() const { return m_isAnimating; }
    void setAnimating(bool animating);

Q_SIGNALS:
    void isAnimatingChanged();

private:
    bool m_isAnimating = false;
};
