#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

// Whether the desktop blends windows, followed as it changes: a compositing manager owns the
// display's _NET_WM_CM_S<n> selection for its default screen while it runs. The watch holds an X
// connection of its own on which XFixes reports every change of that selection's owner (taken,
// given up, its window or its client gone), so isRunning() asks the server nothing. Without a
// display, or without XFixes, it never reports a compositor. Made, asked and signalled on the
// main thread.
class CompositorWatch : public QObject {
    Q_OBJECT
public:
    // Made on first use and kept for the life of the process.
    static CompositorWatch& shared();

    explicit CompositorWatch(QObject* parent = nullptr);
    ~CompositorWatch() override;

    bool isRunning() const { return m_isRunning; }

Q_SIGNALS:
    void runningChanged(bool isRunning);

private:
    struct Connection;
    void readEvents();

    std::unique_ptr<Connection> m_connection;
    QSocketNotifier* m_notifier = nullptr; // child
    bool m_isRunning = false;
};
