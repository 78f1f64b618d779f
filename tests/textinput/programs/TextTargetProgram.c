/*
 * Turns a text target's command line into a TargetOptions and prints its text and ready lines,
 * each flushed at once so that a reader on a pipe is not kept waiting. The ready line comes out of
 * two GLib timeouts that hand over to each other: pollReady waits for the focus, and announceReady
 * looks again 200 ms later and prints or returns to polling. Both use the callback and start time
 * stored by announceReadyWhenFocused, so one wait can run at a time.
 */
#include "TextTargetProgram.h"

#include <glib.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* The strings are not copied: they point into argv, which must outlive the options. */
void readTargetOptions(int argc, char* argv[], TargetOptions* options)
{
    *options = (TargetOptions){.text = "", .selectStart = -1, .selectEnd = -1, .caret = -1};
    for (int i = 1; i < argc; ++i) {
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        /* The extra ++i consumes the value, so a text such as "--password" is not taken for an
           option. */
        if (!strcmp(argv[i], "--text"))
            options->text = value, ++i;
        else if (!strcmp(argv[i], "--select"))
            sscanf(value, "%d:%d", &options->selectStart, &options->selectEnd), ++i;
        else if (!strcmp(argv[i], "--caret"))
            options->caret = atoi(value), ++i;
        else if (!strcmp(argv[i], "--read-only"))
            options->readOnly = 1;
        else if (!strcmp(argv[i], "--password"))
            options->password = 1;
        else if (!strcmp(argv[i], "--text-view"))
            options->textView = 1;
        else if (!strcmp(argv[i], "--paste-delay"))
            options->pasteDelayMs = atoi(value), ++i;
        else if (!strcmp(argv[i], "--copy-delay"))
            options->copyDelayMs = atoi(value), ++i;
        else if (!strcmp(argv[i], "--wm-class"))
            options->wmClass = value, ++i;
        else if (!strcmp(argv[i], "--clipboard-text"))
            options->clipboardText = value, ++i;
        else if (!strcmp(argv[i], "--clipboard-png"))
            options->clipboardPngPath = value, ++i;
        else if (!strcmp(argv[i], "--accessible-name"))
            options->accessibleName = value, ++i;
    }
}

static void printJsonString(const char* text)
{
    putchar('"');
    /* Unsigned, so that UTF-8 bytes from 0x80 up do not compare as below 0x20 and pass unescaped. */
    for (const unsigned char* c = (const unsigned char*)text; *c; ++c) {
        if (*c == '"' || *c == '\\')
            printf("\\%c", *c);
        else if (*c < 0x20)
            printf("\\u%04x", *c);
        else
            putchar(*c);
    }
    putchar('"');
}

void printTextLine(int caret, const char* text)
{
    printf("text %d ", caret);
    printJsonString(text);
    putchar('\n');
    fflush(stdout);
}

static int (*focused)(void);
static gint64 started;

static gboolean waitedEnough(void)
{
    return g_get_monotonic_time() - started >= 10 * G_USEC_PER_SEC;
}

static gboolean pollReady(gpointer data);

static gboolean announceReady(gpointer data)
{
    /* Past the 10 s this no longer holds back, so ready is printed even without the focus. */
    if (!focused() && !waitedEnough()) {
        g_timeout_add(50, pollReady, data);
        return G_SOURCE_REMOVE;
    }
    printf("ready %d\n", (int)getpid());
    fflush(stdout);
    return G_SOURCE_REMOVE;
}

static gboolean pollReady(gpointer data)
{
    if (!focused() && !waitedEnough())
        return G_SOURCE_CONTINUE;
    g_timeout_add(200, announceReady, data);
    return G_SOURCE_REMOVE;
}

void announceReadyWhenFocused(int (*isFocused)(void))
{
    focused = isFocused;
    started = g_get_monotonic_time();
    g_timeout_add(50, pollReady, NULL);
}
