#include "qml/UiModule.h"

#include "qml/GeneratedTypeAccessibility.h"
#include "qml/kit/ReturnPressesButtons.h"
#include "qml/pages/textCorrection/AppIconImageProvider.h"
#include "ui/pages/textCorrection/RunningAppIcons.h"

#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

// The module is a static library: this pulls its type registration into every program that
// uses it.
Q_IMPORT_QML_PLUGIN(Vorlin_UiPlugin)

namespace UiModule {

namespace {
const QString importRoot = QStringLiteral("qrc:/qt/qml");
}

void useBasicStyle()
{
    // Setting it again once Controls are loaded would only print an error.
    static const bool done = [] {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        return true;
    }();
    (void)done;
}

void useSoftwareRenderer()
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

void prepare(QQmlEngine& engine)
{
    if (!engine.importPathList().contains(importRoot))
        engine.addImportPath(importRoot);
    if (!engine.imageProvider(RunningAppIcons::ProviderName))
        engine.addImageProvider(RunningAppIcons::ProviderName, new AppIconImageProvider); // the engine owns it
    ReturnPressesButtons::install();
    GeneratedTypeAccessibility::install();
}

QUrl componentUrl(const QString& fileName)
{
    return QUrl(importRoot + QStringLiteral("/Vorlin/Ui/") + fileName);
}

} // namespace UiModule
