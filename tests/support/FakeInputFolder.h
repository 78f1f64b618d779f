#pragma once

#include "platform/input/FunctionKeyReader.h"

#include <QHash>
#include <QString>

#include <memory>

// An input-device folder of the test's own for the evdev reader: a keyboard "plugged in" is a
// node in the folder that the opener hands over as a pipe of input_event records, which the test
// writes; any other node opens as no keyboard. Main thread.
class FakeInputFolder {
public:
    FakeInputFolder();
    ~FakeInputFolder();
    FakeInputFolder(const FakeInputFolder&) = delete;
    FakeInputFolder& operator=(const FakeInputFolder&) = delete;

    QString path() const { return m_path; }
    // Valid while this lives.
    FunctionKeyReader::Opener opener();

    // A keyboard's node appears; returns the write end of its records (the test closes it).
    int plugIn(const QString& name, const InputMonitor::EvdevIdentity& identity);
    // A node that is no keyboard.
    void addOther(const QString& name);
    void unplug(const QString& name);
    // Fn pressed or released on the keyboard behind the write end.
    static bool writeFunctionKey(int keyboard, bool pressed);

private:
    struct Pending {
        int descriptor = -1;
        InputMonitor::EvdevIdentity identity;
    };

    QString m_path;
    std::shared_ptr<QHash<QString, Pending>> m_pending = std::make_shared<QHash<QString, Pending>>();
};
