// A small window for the accessibility tests: a line edit with a selection and a button.
// Prints "ready <pid>" once shown and "clicked" when the button is pressed. Each line "churn" on
// standard input gives the focus in turn to fields made for it and types into each, then deletes them and prints
// "churned", as a window's controls come and go.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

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
    // Away from the origin, where other test windows open by default.
    window.setGeometry(480, 320, 300, 120);
    window.show();
    window.activateWindow();
    edit->setFocus();
    edit->setSelection(3, 5);
    // Ready once the field really has the focus (a loaded machine maps the window late), and
    // after 10 s at the latest, so that a test fails on what it checks instead of waiting.
    QTimer poll;
    QElapsedTimer shown;
    shown.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!(edit->hasFocus() && window.isActiveWindow()) && shown.elapsed() < 10000)
            return;
        poll.stop();
        QTimer::singleShot(200, [] { // let the accessibility bridge tell the bus
            std::printf("ready %lld\n", static_cast<long long>(QCoreApplication::applicationPid()));
            std::fflush(stdout);
        });
    });
    poll.start(50);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[64];
        if (::read(STDIN_FILENO, line, sizeof line) <= 0)
            return input.setEnabled(false);
        auto* fields = new QWidget(&window);
        auto* column = new QVBoxLayout(fields);
        for (int i = 0; i < 8; ++i)
            column->addWidget(new QLineEdit(fields));
        layout->addWidget(fields);
        for (QLineEdit* field : fields->findChildren<QLineEdit*>()) {
            field->setFocus();
            field->insert(QStringLiteral("x"));
            QElapsedTimer focused;
            focused.start();
            while (focused.elapsed() < 50)
                QCoreApplication::processEvents();
        }
        edit->setFocus();
        delete fields;
        std::puts("churned");
        std::fflush(stdout);
    });
    return QApplication::exec();
}
