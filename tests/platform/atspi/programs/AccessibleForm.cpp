// A small window for the accessibility tests: a line edit with a selection and a button.
// Prints "ready <pid>" once shown and "clicked" when the button is pressed.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Accessible form"));
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(QStringLiteral("你好 world"));
    edit->setAccessibleName(QStringLiteral("greeting"));
    auto* button = new QPushButton(QStringLiteral("OK"));
    layout->addWidget(edit);
    layout->addWidget(button);
    QObject::connect(button, &QPushButton::clicked, [] {
        std::puts("clicked");
        std::fflush(stdout);
    });
    window.setGeometry(0, 0, 300, 120);
    window.show();
    window.activateWindow();
    edit->setFocus();
    edit->setSelection(3, 5);
    QTimer::singleShot(200, [] {
        std::printf("ready %lld\n", static_cast<long long>(QCoreApplication::applicationPid()));
        std::fflush(stdout);
    });
    return QApplication::exec();
}
