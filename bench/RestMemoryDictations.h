#pragma once

#include "platform/accessibility/AccessibilityElement.h"

#include <QList>

#include <functional>

class FakeApiServer;
class FakeRealtimeEngine;
class SettingsStore;

// The dictation stage of restmemorybench: dictations through the real hot key on the server's
// keyboard, the FIFO microphone and the fake engine. Plain, each one is spoken, answered with a
// final sentence and reported; mixed (RESTMEMORY_MIX=1), every ten of them also hold an engine
// that refuses the connection, one that answers with an error, a dropped connection, a server
// error on the rewrite and a press while the text before is still being rewritten, and every
// twentieth (RESTMEMORY_SWITCH_EVERY) is preceded by an account switch through the main window
// (sign out, sign in as another user); RESTMEMORY_MIX=faults leaves the switches out, =switches
// the faults and overlaps. Runs on the bench's thread, which serves both fakes.
namespace RestMemoryDictations {

// What the stage drives, from the bench around it.
struct Rig {
    FakeRealtimeEngine& engine;
    FakeApiServer& server;
    std::function<bool(const std::function<bool()>&)> poll; // false when the condition never held
    std::function<void()> showMainWindow;
    std::function<void()> closeMainWindow;
    std::function<QList<AccessibilityElement>(const std::function<bool(const AccessibilityElement&)>&)> elements;
    std::function<bool(const AccessibilityElement&)> click; // through the X server's pointer
    std::function<void(int completed)> everyHundred; // after each hundredth but the last
    std::function<void(const QString& why)> failed;  // once, when a dictation does not complete
};

bool mixed();

// Before the program starts: what the mix needs of its settings and of the server.
void prepare(SettingsStore& settings, FakeApiServer& server);

// Runs that many dictations; returns how many completed (a fault's counts when the program
// recovered from it).
int run(const Rig& rig, int dictations);

} // namespace RestMemoryDictations
