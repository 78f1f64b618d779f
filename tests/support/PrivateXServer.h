#pragma once

#include <QByteArray>
#include <QProcess>

// Xvfb on a display number it picks itself, for a test that ends the server under its clients;
// DISPLAY names it while the object lasts.
class PrivateXServer {
public:
    PrivateXServer();
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool isRunning() const;
    void stop();

private:
    QByteArray m_previousDisplay;
    QProcess m_process;
};
