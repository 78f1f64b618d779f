#pragma once

#include <QString>

#include <functional>

// An application-modal alert with a message, an informative text and one default button. It
// opens without a nested event loop: show() returns at once and dismissed runs when the user
// closes it. Main thread.
namespace Alert {

struct Content {
    QString message;
    QString informativeText;
};

void show(const Content& content, std::function<void()> dismissed);

} // namespace Alert
