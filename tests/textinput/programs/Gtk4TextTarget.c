/* A GTK 4 window with one multi-line text view, for the text-input tests. It takes the options
 * --text T, --select START:END, --caret N (characters) and --read-only of the other text targets and prints
 * their lines:
 *   text <caret> "<text>"   after every change of the text or the caret (character units)
 *   ready <pid>             once the text view has the focus in the active window
 * GTK 4 speaks to the accessibility bus itself, without ATK, and its text view keeps an undo
 * history, which the GTK 3 entry has not. */
#include "TextTargetProgram.h"

#include <gtk/gtk.h>


static GtkWidget* view;
static GtkWidget* window;

static void printText(void)
{
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    GtkTextIter start, end, caret;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gtk_text_buffer_get_iter_at_mark(buffer, &caret, gtk_text_buffer_get_insert(buffer));
    gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
    printTextLine(gtk_text_iter_get_offset(&caret), text);
    g_free(text);
}

static int isFocused(void)
{
    return gtk_window_is_active(GTK_WINDOW(window)) && gtk_widget_has_focus(view);
}

static void activate(GtkApplication* application, gpointer data)
{
    const TargetOptions* options = data;
    window = gtk_application_window_new(application);
    gtk_window_set_title(GTK_WINDOW(window), "GTK 4 text target");
    gtk_window_set_default_size(GTK_WINDOW(window), 320, 80);
    view = gtk_text_view_new();
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    /* The starting text is no step the user could undo. */
    gtk_text_buffer_begin_irreversible_action(buffer);
    gtk_text_buffer_set_text(buffer, options->text, -1);
    gtk_text_buffer_end_irreversible_action(buffer);
    gtk_text_view_set_editable(GTK_TEXT_VIEW(view), !options->readOnly);
    gtk_window_set_child(GTK_WINDOW(window), view);

    GtkTextIter start, end;
    if (options->selectStart >= 0) {
        gtk_text_buffer_get_iter_at_offset(buffer, &start, options->selectStart);
        gtk_text_buffer_get_iter_at_offset(buffer, &end, options->selectEnd);
        gtk_text_buffer_select_range(buffer, &end, &start);
    } else {
        gtk_text_buffer_get_iter_at_offset(buffer, &start, options->caret);
        gtk_text_buffer_place_cursor(buffer, &start);
    }
    g_signal_connect_swapped(buffer, "changed", G_CALLBACK(printText), NULL);
    g_signal_connect_swapped(buffer, "notify::cursor-position", G_CALLBACK(printText), NULL);
    gtk_window_present(GTK_WINDOW(window));
    gtk_widget_grab_focus(view);
    printText();

    announceReadyWhenFocused(isFocused);
}

int main(int argc, char* argv[])
{
    static TargetOptions options;
    readTargetOptions(argc, argv, &options);
    GtkApplication* application = gtk_application_new(NULL, G_APPLICATION_NON_UNIQUE);
    g_signal_connect(application, "activate", G_CALLBACK(activate), &options);
    const int status = g_application_run(G_APPLICATION(application), 1, argv);
    g_object_unref(application);
    return status;
}
