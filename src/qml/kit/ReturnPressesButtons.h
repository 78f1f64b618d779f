#pragma once

#include <QObject>

// Return and Enter press the button that has the keyboard focus, as Space does: Qt Quick's
// buttons take Space alone, and a keyboard user expects Enter to press what the focus is on.
// Check boxes and switches keep to Space; text fields, menus and anything else that takes Return
// itself never see this. One filter on the application, installed by install(). Main thread.
namespace ReturnPressesButtons {

// Installs the filter once; later calls do nothing.
void install();

} // namespace ReturnPressesButtons
