#pragma once

#include <QString>
#include <QUrl>

class QQmlEngine;

// How the application and the page tests reach the Vorlin.Ui module. Main thread only.
namespace UiModule {

// Qt Quick Controls "Basic" everywhere, so pages look the same offscreen and on any desktop.
// Call before the first QML engine is created.
void useBasicStyle();

// Every window draws with the software renderer: the overlay, the toasts and the pages need no
// graphics context, so none (nor its shader compiler) is held for the program's life, and the
// history page's web view composites in software, starting its engine only when it is shown.
// Call before the application object.
void useSoftwareRenderer();

// Makes "import Vorlin.Ui" resolve in this engine (the module is compiled into the program),
// gives it the "appicon" image provider, and lets Return press the focused button in every window
// (ReturnPressesButtons).
void prepare(QQmlEngine& engine);

// The qrc URL of one file of the module, such as "SystemSettingsPage.qml".
QUrl componentUrl(const QString& fileName);

} // namespace UiModule
