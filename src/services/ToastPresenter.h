#pragma once

#include <QString>

// Where a short message for the user goes: the overlay implements it and registers itself as the
// application's presenter. Main thread only.
class ToastPresenter {
public:
    virtual ~ToastPresenter() = default;
    virtual void showToast(const QString& message, double durationSeconds) = 0;
    // Takes the toast away early when it still shows that message; any thread. A presenter whose
    // toasts cannot be taken back leaves them to their time.
    virtual void dismissToast(const QString& /*message*/) {}

    // The application's presenter, not owned; none until one registers (it must then outlive
    // every user, or register none before it goes).
    static ToastPresenter* application() { return s_application; }
    static void setApplication(ToastPresenter* presenter) { s_application = presenter; }

private:
    static inline ToastPresenter* s_application = nullptr;
};
