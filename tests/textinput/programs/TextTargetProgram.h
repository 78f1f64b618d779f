/* What the GTK text targets share: their options and the lines they print (see GtkTextTarget.c). */
#pragma once

typedef struct {
    const char* text;
    int selectStart; /* characters; -1: no selection */
    int selectEnd;
    int caret; /* characters; -1: at the end */
    int readOnly;
    int pasteDelayMs;
    int copyDelayMs;
    const char* wmClass;
    const char* clipboardText;
    const char* clipboardPngPath;
} TargetOptions;

void readTargetOptions(int argc, char* argv[], TargetOptions* options);
/* text <caret> "<text>" */
void printTextLine(int caret, const char* text);
/* ready <pid> */
void printReadyLine(int pid);
