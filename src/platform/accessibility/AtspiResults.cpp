/*
 * Turns a GLib error and an allocated string into plain values, leaving the caller nothing to
 * free.
 */
#include "AtspiResults.h"

#include <glib.h>

namespace AtspiResults {

bool failed(GError*& error)
{
    if (!error)
        return false;
    g_error_free(error);
    // Null again, so the variable can be passed to another call.
    error = nullptr;
    return true;
}

std::optional<QString> takeText(gchar* text, GError*& error)
{
    if (failed(error) || !text) {
        g_free(text);
        return std::nullopt;
    }
    QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

} // namespace AtspiResults
