// A Qt window with one line edit, for the text-input tests; the twin of GtkTextTarget in another
// toolkit, with the same options and the same lines on standard output:
//   text <caret> "<text>"            after every change of the text or the caret (character units)
//   key press|release <key> <mods>   every key event: the lower-case key name, modifiers joined
//                                    by "+" (control, shift, alt, super) or "-"
//   clipboard-owned                  once it owns the clipboard (--clipboard-text)
//   primary-owned                    once it owns PRIMARY (--primary-text)
//   ready <pid>                      once the line edit has the focus in the active window
// Options: --text T, --select START:END, --caret N, --read-only, --password, --paste-delay MS (the clipboard
// is read that long after a paste key), --copy-delay MS (it is written that long after a copy
// key), --wm-class CLASS, --clipboard-text T with --clipboard-png FILE (owns the clipboard with
// the text and image/png), --primary-text T (owns PRIMARY with T, as a selection since collapsed
// leaves it). Control+Shift+V and Control+Shift+C paste and copy too, as in a
// terminal.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMimeData>
#include <QStringList>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdio>
#include <optional>

namespace {

// Character (code point) positions against QString's UTF-16 ones.
int toCharacters(const QString& text, int utf16)
{
    return int(text.left(utf16).toUcs4().size());
}

int toUtf16(const QString& text, int characters)
{
    int utf16 = 0;
    for (int i = 0; i < characters && utf16 < text.size(); ++i)
        utf16 += text.at(utf16).isHighSurrogate() ? 2 : 1;
    return utf16;
}

void printLine(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QByteArray jsonString(const QString& text)
{
    QByteArray quoted = "\"";
    for (const char c : text.toUtf8()) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        if (static_cast<unsigned char>(c) < 0x20)
            quoted += QByteArray("\\u00") + QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
        else
            quoted += c;
    }
    return quoted + '"';
}

// WM_CLASS is the instance (here the class in lower case) and the class, each ending in a zero.
void setWindowClass(QWidget& window, const QString& windowClass)
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return;
    const QByteArray value = windowClass.toLower().toLatin1() + '\0' + windowClass.toLatin1() + '\0';
    xcb_change_property(x11->connection(), XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()), XCB_ATOM_WM_CLASS,
                        XCB_ATOM_STRING, 8, uint32_t(value.size()), value.constData());
    xcb_flush(x11->connection());
}

class Target : public QLineEdit {
public:
    int pasteDelayMs = 0;
    int copyDelayMs = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        print(event, "press");
        const Qt::KeyboardModifiers chord = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier
                                                                  | Qt::AltModifier | Qt::MetaModifier);
        const bool terminalChord = chord == (Qt::ControlModifier | Qt::ShiftModifier);
        // A read-only line edit's own handler ignores pastes; this one must too.
        if (!isReadOnly() && (event->matches(QKeySequence::Paste) || (terminalChord && event->key() == Qt::Key_V))) {
            QTimer::singleShot(pasteDelayMs, this, &QLineEdit::paste);
            return;
        }
        if (event->matches(QKeySequence::Copy) || (terminalChord && event->key() == Qt::Key_C)) {
            QTimer::singleShot(copyDelayMs, this, &QLineEdit::copy);
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
    void keyReleaseEvent(QKeyEvent* event) override
    {
        print(event, "release");
        QLineEdit::keyReleaseEvent(event);
    }

private:
    static void print(const QKeyEvent* event, const char* kind)
    {
        QStringList mods;
        if (event->modifiers() & Qt::ControlModifier)
            mods << QStringLiteral("control");
        if (event->modifiers() & Qt::ShiftModifier)
            mods << QStringLiteral("shift");
        if (event->modifiers() & Qt::AltModifier)
            mods << QStringLiteral("alt");
        if (event->modifiers() & Qt::MetaModifier)
            mods << QStringLiteral("super");
        const QString key = QKeySequence(event->key()).toString().toLower();
        printLine(QByteArray("key ") + kind + ' ' + (key.isEmpty() ? QByteArray("?") : key.toUtf8()) + ' '
                  + (mods.isEmpty() ? QByteArray("-") : mods.join(QLatin1Char('+')).toUtf8()));
    }
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const auto option = [&arguments](const char* name) -> std::optional<QString> {
        const qsizetype at = arguments.indexOf(QLatin1String(name));
        return at >= 0 && at + 1 < arguments.size() ? std::optional(arguments.at(at + 1)) : std::nullopt;
    };

    Target target;
    target.setWindowTitle(QStringLiteral("Qt text target"));
    const QString text = option("--text").value_or(QString());
    target.setText(text);
    target.setReadOnly(arguments.contains(QStringLiteral("--read-only")));
    if (arguments.contains(QStringLiteral("--password")))
        target.setEchoMode(QLineEdit::Password);
    target.pasteDelayMs = option("--paste-delay").value_or(QStringLiteral("0")).toInt();
    target.copyDelayMs = option("--copy-delay").value_or(QStringLiteral("0")).toInt();
    if (const auto selection = option("--select")) {
        const QStringList ends = selection->split(QLatin1Char(':'));
        const int start = toUtf16(text, ends.value(0).toInt());
        target.setSelection(start, toUtf16(text, ends.value(1).toInt()) - start);
    } else {
        target.setCursorPosition(toUtf16(text, option("--caret").value_or(QString::number(text.size())).toInt()));
    }
    const auto printText = [&target] {
        printLine("text " + QByteArray::number(toCharacters(target.text(), target.cursorPosition())) + ' '
                  + jsonString(target.text()));
    };
    QObject::connect(&target, &QLineEdit::textChanged, printText);
    QObject::connect(&target, &QLineEdit::cursorPositionChanged, printText);
    printText();

    // Away from the origin, where other test windows open by default.
    target.setGeometry(420, 260, 320, 40);
    if (const auto windowClass = option("--wm-class"))
        setWindowClass(target, *windowClass);
    target.show();
    target.activateWindow();
    target.setFocus();

    if (const auto clipboardText = option("--clipboard-text")) {
        auto* data = new QMimeData;
        data->setText(*clipboardText);
        if (const auto png = option("--clipboard-png")) {
            QFile file(*png);
            if (!file.open(QIODevice::ReadOnly))
                return 2;
            data->setData(QStringLiteral("image/png"), file.readAll());
        }
        QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
        printLine("clipboard-owned");
    }
    if (const auto primaryText = option("--primary-text")) {
        QGuiApplication::clipboard()->setText(*primaryText, QClipboard::Selection);
        printLine("primary-owned");
    }

    // Ready once the field really has the focus (a loaded machine maps the window late), and after
    // 10 s at the latest; 200 ms later, so that the accessibility bridge has told the bus.
    QTimer poll;
    QElapsedTimer shown;
    shown.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!(target.hasFocus() && target.isActiveWindow()) && shown.elapsed() < 10000)
            return;
        poll.stop();
        QTimer::singleShot(200, [] { printLine("ready " + QByteArray::number(QCoreApplication::applicationPid())); });
    });
    poll.start(50);
    return QApplication::exec();
}
