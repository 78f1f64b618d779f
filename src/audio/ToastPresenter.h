#pragma once

#include <QString>

// Where a short message for the user goes: the overlay implements it. Call on the main thread.
class ToastPresenter {
public:
    virtual ~ToastPresenter() = default;
    virtual void showToast(const QString& message, double durationSeconds) = 0;
};
