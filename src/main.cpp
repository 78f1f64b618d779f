#include "qml/UiModule.h"
#include "util/Logger.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    UiModule::useBasicStyle();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vorlin"));
    QApplication::setQuitOnLastWindowClosed(false);
    VLOG_INFO(QStringLiteral("[App] Vorlin started"));
    return QApplication::exec();
}
