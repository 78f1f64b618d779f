/* A GTK 3 window with one entry, for the text-input tests; the twin of QtTextTarget in another
 * toolkit, with the same options and the same lines on standard output:
 *   text <caret> "<text>"            after every change of the text or the caret (character units)
 *   key press|release <key> <mods>   every key event: the lower-case key name, modifiers joined
 *                                    by "+" (control, shift, alt, super) or "-"
 *   clipboard-owned                  once it owns the clipboard (--clipboard-text)
 *   focus-out                        every time the entry loses the focus
 *   ready <pid>                      once the entry has the focus in the active window
 * Options: --text T, --select START:END, --caret N, --read-only, --password, --text-view (a multi-line
 * text view in place of the entry), --paste-delay MS (the clipboard
 * is read that long after a paste key), --copy-delay MS (it is written that long after a copy
 * key), --wm-class CLASS, --clipboard-text T with --clipboard-png FILE (owns the clipboard with
 * UTF8_STRING and image/png). Control+Shift+V and Control+Shift+C paste and copy too, as in a
 * terminal. */
#include "TextTargetProgram.h"

#include <gtk/gtk.h>

#include <stdio.h>

static GtkWidget* entry; /* a GtkEntry, or with --text-view a GtkTextView */
static GtkWidget* window;
static GtkTextBuffer* buffer; /* the text view's; NULL for the entry */
static int pasteDelayMs;
static int copyDelayMs;
static gchar* clipboardText;
static gchar* clipboardPng;
static gsize clipboardPngSize;

static void printText(void)
{
    if (!buffer) {
        printTextLine(gtk_editable_get_position(GTK_EDITABLE(entry)), gtk_entry_get_text(GTK_ENTRY(entry)));
        return;
    }
    GtkTextIter start, end, caret;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gtk_text_buffer_get_iter_at_mark(buffer, &caret, gtk_text_buffer_get_insert(buffer));
    gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
    printTextLine(gtk_text_iter_get_offset(&caret), text);
    g_free(text);
}

/* The text view of --text-view, with the text, selection or caret and editability given. */
static GtkWidget* newTextView(const TargetOptions* options)
{
    GtkWidget* view = gtk_text_view_new();
    buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    gtk_text_buffer_set_text(buffer, options->text, -1);
    gtk_text_view_set_editable(GTK_TEXT_VIEW(view), !options->readOnly);
    GtkTextIter start, end;
    gtk_text_buffer_get_iter_at_offset(buffer, &start, options->selectStart >= 0 ? options->selectStart : options->caret);
    gtk_text_buffer_get_iter_at_offset(buffer, &end, options->selectStart >= 0 ? options->selectEnd : options->caret);
    gtk_text_buffer_select_range(buffer, &end, &start);
    g_signal_connect_swapped(buffer, "changed", G_CALLBACK(printText), NULL);
    g_signal_connect_swapped(buffer, "notify::cursor-position", G_CALLBACK(printText), NULL);
    return view;
}

static void textChanged(void)
{
    printText();
}

static gboolean keyEvent(GtkWidget* widget, GdkEventKey* event, gpointer data)
{
    (void)widget;
    (void)data;
    GString* mods = g_string_new(NULL);
    const struct {
        GdkModifierType mask;
        const char* name;
    } names[] = {{GDK_CONTROL_MASK, "control"}, {GDK_SHIFT_MASK, "shift"}, {GDK_MOD1_MASK, "alt"}, {GDK_MOD4_MASK, "super"}};
    for (size_t i = 0; i < G_N_ELEMENTS(names); ++i) {
        if (event->state & names[i].mask)
            g_string_append_printf(mods, "%s%s", mods->len ? "+" : "", names[i].name);
    }
    const char* key = gdk_keyval_name(gdk_keyval_to_lower(event->keyval));
    printf("key %s %s %s\n", event->type == GDK_KEY_PRESS ? "press" : "release", key ? key : "?",
           mods->len ? mods->str : "-");
    fflush(stdout);
    g_string_free(mods, TRUE);

    const GdkModifierType chord = event->state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK | GDK_MOD4_MASK);
    if (event->type == GDK_KEY_PRESS && chord == (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) {
        const guint lower = gdk_keyval_to_lower(event->keyval);
        if (lower == GDK_KEY_v || lower == GDK_KEY_c) {
            g_signal_emit_by_name(entry, lower == GDK_KEY_v ? "paste-clipboard" : "copy-clipboard");
            return TRUE;
        }
    }
    return FALSE;
}

static gboolean focusOut(GtkWidget* widget, GdkEvent* event, gpointer data)
{
    (void)widget;
    (void)event;
    (void)data;
    puts("focus-out");
    fflush(stdout);
    return FALSE;
}

/* A paste or copy that waits: the signal is stopped, then sent again that much later. */
typedef struct {
    const char* signal;
    const int* delayMs;
    gboolean letThrough;
} Delayed;

static Delayed delayedPaste = {"paste-clipboard", &pasteDelayMs, FALSE};
static Delayed delayedCopy = {"copy-clipboard", &copyDelayMs, FALSE};

static gboolean emitDelayed(gpointer data)
{
    Delayed* delayed = data;
    delayed->letThrough = TRUE;
    g_signal_emit_by_name(entry, delayed->signal);
    delayed->letThrough = FALSE;
    return G_SOURCE_REMOVE;
}

static void delayRequest(GtkEntry* source, gpointer data)
{
    Delayed* delayed = data;
    if (*delayed->delayMs > 0 && !delayed->letThrough) {
        g_signal_stop_emission_by_name(source, delayed->signal);
        g_timeout_add((guint)*delayed->delayMs, emitDelayed, delayed);
    }
}

enum { TargetText = 1, TargetPng = 2 };

static void clipboardGet(GtkClipboard* clipboard, GtkSelectionData* selection, guint info, gpointer data)
{
    (void)clipboard;
    (void)data;
    if (info == TargetText)
        gtk_selection_data_set_text(selection, clipboardText, -1);
    else
        gtk_selection_data_set(selection, gdk_atom_intern_static_string("image/png"), 8,
                               (const guchar*)clipboardPng, (gint)clipboardPngSize);
}

static void clipboardCleared(GtkClipboard* clipboard, gpointer data)
{
    (void)clipboard;
    (void)data;
}

static void ownClipboard(void)
{
    const GtkTargetEntry targets[] = {{"UTF8_STRING", 0, TargetText}, {"image/png", 0, TargetPng}};
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (gtk_clipboard_set_with_data(clipboard, targets, clipboardPng ? 2 : 1, clipboardGet, clipboardCleared, NULL)) {
        puts("clipboard-owned");
        fflush(stdout);
    }
}

/* The entry has the focus as the accessibility bridge reports it, not only as GTK keeps it. */
static int entryIsFocused(void)
{
    if (!gtk_window_is_active(GTK_WINDOW(window)) || !gtk_widget_has_focus(entry))
        return FALSE;
    AtkStateSet* states = atk_object_ref_state_set(gtk_widget_get_accessible(entry));
    const gboolean focused = atk_state_set_contains_state(states, ATK_STATE_FOCUSED);
    g_object_unref(states);
    return focused;
}

int main(int argc, char* argv[])
{
    TargetOptions options;
    readTargetOptions(argc, argv, &options);
    pasteDelayMs = options.pasteDelayMs;
    copyDelayMs = options.copyDelayMs;
    if (options.clipboardText)
        clipboardText = g_strdup(options.clipboardText);
    if (options.clipboardPngPath && !g_file_get_contents(options.clipboardPngPath, &clipboardPng, &clipboardPngSize, NULL))
        return 2;
    const char* text = options.text;
    const char* wmClass = options.wmClass;
    if (wmClass) {
        gchar* instance = g_ascii_strdown(wmClass, -1);
        g_set_prgname(instance);
        gdk_set_program_class(wmClass);
        g_free(instance);
    }
    gtk_init(&argc, &argv);
    /* The selection given stays: focusing an entry would otherwise select all of it. */
    g_object_set(gtk_settings_get_default(), "gtk-entry-select-on-focus", FALSE, NULL);

    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "GTK text target");
    gtk_window_set_default_size(GTK_WINDOW(window), 320, 60);
    gtk_window_move(GTK_WINDOW(window), 420, 260);
    if (options.textView) {
        entry = newTextView(&options);
    } else {
        entry = gtk_entry_new();
        gtk_entry_set_text(GTK_ENTRY(entry), text);
        gtk_editable_set_editable(GTK_EDITABLE(entry), !options.readOnly);
        gtk_entry_set_visibility(GTK_ENTRY(entry), !options.password);
    }
    if (options.accessibleName)
        atk_object_set_name(gtk_widget_get_accessible(entry), options.accessibleName);
    gtk_container_add(GTK_CONTAINER(window), entry);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    g_signal_connect(window, "key-press-event", G_CALLBACK(keyEvent), NULL);
    g_signal_connect(window, "key-release-event", G_CALLBACK(keyEvent), NULL);
    g_signal_connect(entry, "focus-out-event", G_CALLBACK(focusOut), NULL);
    g_signal_connect(entry, "paste-clipboard", G_CALLBACK(delayRequest), &delayedPaste);
    g_signal_connect(entry, "copy-clipboard", G_CALLBACK(delayRequest), &delayedCopy);
    gtk_widget_show_all(window);
    gtk_window_present(GTK_WINDOW(window));
    gtk_widget_grab_focus(entry);

    const int length = (int)g_utf8_strlen(text, -1);
    if (buffer) {
        /* set up with the view */
    } else if (options.selectStart >= 0) {
        gtk_editable_select_region(GTK_EDITABLE(entry), options.selectStart, options.selectEnd);
    } else {
        gtk_editable_set_position(GTK_EDITABLE(entry), options.caret >= 0 ? options.caret : length);
    }
    if (!buffer) {
        g_signal_connect_swapped(entry, "changed", G_CALLBACK(textChanged), NULL);
        g_signal_connect_swapped(entry, "notify::cursor-position", G_CALLBACK(textChanged), NULL);
    }
    printText();
    if (clipboardText)
        ownClipboard();

    announceReadyWhenFocused(entryIsFocused);
    gtk_main();
    return 0;
}
