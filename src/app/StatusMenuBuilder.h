#pragma once

#include <memory>

class AppDelegate;
class AudioInputManager;
class QMenu;
class Shortcut;

// The status-bar menu, built afresh from the settings store and the device list each time (its
// check marks mirror them at that moment): open the main window, the input source, the output
// language, the general-mode hot key with the middle-mouse trigger, the overlay position, quit.
// Every row with an action calls the delegate (while it lives), with the row's value as the
// action's data(). The general key's check mark is on the key in effect (GeneralHotkey); a key
// type that cannot fire here is disabled, its reason in its title.
// Main thread.
namespace StatusMenuBuilder {

// shortcuts: the hot-key registry, which says what can fire here.
std::unique_ptr<QMenu> buildStatusMenu(AppDelegate& appDelegate, AudioInputManager& inputManager,
                                       const Shortcut& shortcuts);
// Fills an empty menu with the same rows.
void fillStatusMenu(QMenu& menu, AppDelegate& appDelegate, AudioInputManager& inputManager, const Shortcut& shortcuts);
// The input-source rows for the manager's list and selection as they are (nothing is refreshed).
void fillAudioInputMenu(QMenu& menu, AppDelegate& appDelegate, const AudioInputManager& inputManager);

} // namespace StatusMenuBuilder
