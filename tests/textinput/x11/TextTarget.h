#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

// One of the text-target programs (tests/textinput/programs) running on the test X server: a
// window with one field, which tells on standard output what happened to it.
class TextTarget {
public:
    enum class Toolkit { Invalid = 0, Qt, Gtk, Gtk4 }; // Gtk4 takes the text, selection, caret and readOnly alone
    struct Options {
        Toolkit toolkit = Toolkit::Qt;
        bool accessible = true; // on the accessibility bus
        QString text;
        std::optional<std::pair<int, int>> selection; // characters
        std::optional<int> caret;                     // characters; default: at the end
        bool readOnly = false;
        bool password = false; // a password field (Qt, Gtk)
        bool textView = false; // Gtk: a multi-line text view in place of the entry
        int pasteDelayMs = 0; // reads the clipboard that long after the paste key
        int copyDelayMs = 0;  // writes the clipboard that long after the copy key
        QString windowClass;
        std::optional<QString> clipboardText; // owns the clipboard with it (and clipboardPng)
        std::optional<QString> primaryText;   // owns PRIMARY with it (Qt)
        QString clipboardPng;                  // a file
        QString accessibleName;                // the field's name on the bus (GTK 3)
    };
    struct FieldState {
        int caret = 0; // characters
        QString text;
        bool operator==(const FieldState&) const = default;
    };

    // Starts it and waits until its field has the focus in the active window.
    explicit TextTarget(const Options& options);
    ~TextTarget();
    TextTarget(const TextTarget&) = delete;
    TextTarget& operator=(const TextTarget&) = delete;

    bool isReady() const { return m_pid != 0; }
    qint64 pid() const { return m_pid; }

    // The field as last printed, after reading what it printed so far.
    FieldState field();
    // Waits until the field holds the text; the state then.
    bool waitForText(const QString& text);
    // The key lines so far ("press v control", …), in order, once it has printed nothing for 0.1 s.
    QStringList keys();
    // How often its field lost the focus so far (GTK 3), counted as keys() waits.
    int focusLosses();

private:
    void readLines();
    void readUntilQuiet();

    QProcess m_process;
    qint64 m_pid = 0;
    QStringList m_lines;
};
