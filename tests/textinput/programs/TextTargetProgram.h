/* What the GTK text targets share: their options and the lines they print (see GtkTextTarget.c). */
#pragma once

typedef struct {
    const char* text;
    int selectStart; /* characters; -1: no selection */
    int selectEnd;
    int caret; /* characters; -1: at the end */
    int readOnly;
    int password; /* shows dots: a password field */
    int textView; /* GTK 3: a multi-line text view in place of the entry */
    int pasteDelayMs;
    int copyDelayMs;
    const char* wmClass;
    const char* clipboardText;
    const char* clipboardPngPath;
    const char* accessibleName; /* the field's name on the accessibility bus (GTK 3) */
} TargetOptions;

void readTargetOptions(int argc, char* argv[], TargetOptions* options);
/* text <caret> "<text>" */
void printTextLine(int caret, const char* text);
/* Prints "ready <pid>" once isFocused() holds (a loaded machine maps the window late), and after
 * 10 s at the latest; 200 ms later, so that the accessibility bridge has told the bus, and after
 * looking again, as the focus may have gone meanwhile. Runs on the GLib main loop. */
void announceReadyWhenFocused(int (*isFocused)(void));
