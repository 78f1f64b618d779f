/*
 * Answers the text calls through libatspi, turning its error parameters and negative results into
 * empty optionals. The editable class hands its reads to a BusText member and makes its writes on
 * the raw interfaces itself. Offsets and lengths pass through unchanged, so callers convert them
 * to the bridge's units beforehand.
 */
#include "BusText.h"

#include "platform/accessibility/AtspiResults.h"

#include <atspi/atspi.h>

using AtspiResults::failed;

BusText::BusText(AtspiText* text, AccessibleTextUnits toolkitUnits)
    : m_text(text)
    , m_toolkitUnits(toolkitUnits)
{
}

std::optional<QString> BusText::text(int start, int end)
{
    GError* error = nullptr;
    // takeText() takes error by reference, so it sees what the call stored although both stand in
    // one expression.
    return AtspiResults::takeText(atspi_text_get_text(m_text, start, end, &error), error);
}

std::optional<int> BusText::characterCount()
{
    GError* error = nullptr;
    const int count = atspi_text_get_character_count(m_text, &error);
    // failed() comes first so that an error is released whatever the count is.
    return failed(error) || count < 0 ? std::nullopt : std::optional(count);
}

std::optional<int> BusText::selectionCount()
{
    GError* error = nullptr;
    const int count = atspi_text_get_n_selections(m_text, &error);
    return failed(error) ? std::nullopt : std::optional(std::max(count, 0));
}

std::optional<AccessibleText::Range> BusText::selection()
{
    const std::optional<int> count = selectionCount();
    if (!count)
        return std::nullopt;
    // Settled before asking for a selection, so that having none is told apart from a failed call.
    if (*count == 0)
        return Range{};
    GError* error = nullptr;
    AtspiRange* range = atspi_text_get_selection(m_text, 0, &error);
    if (failed(error) || !range) {
        g_free(range);
        return std::nullopt;
    }
    const Range result{.start = range->start_offset, .end = range->end_offset};
    g_free(range);
    return result;
}

std::optional<int> BusText::caret()
{
    GError* error = nullptr;
    const int offset = atspi_text_get_caret_offset(m_text, &error);
    return failed(error) || offset < 0 ? std::nullopt : std::optional(offset);
}

BusEditableText::BusEditableText(AtspiText* text, AtspiEditableText* editable, AccessibleTextUnits toolkitUnits)
    : m_text(text, toolkitUnits)
    , m_textInterface(text)
    , m_editable(editable)
{
}

bool BusEditableText::insert(int offset, const QString& text, int length)
{
    GError* error = nullptr;
    const QByteArray utf8 = text.toUtf8();
    // The length is the caller's, not the byte array's size: "é" is 2 UTF-8 bytes but 1 UTF-16
    // unit, and the bridge decides which it wants.
    return atspi_editable_text_insert_text(m_editable, offset, utf8.constData(), length, &error) && !failed(error);
}

bool BusEditableText::remove(int start, int end)
{
    GError* error = nullptr;
    return atspi_editable_text_delete_text(m_editable, start, end, &error) && !failed(error);
}

bool BusEditableText::setCaret(int offset)
{
    GError* error = nullptr;
    return atspi_text_set_caret_offset(m_textInterface, offset, &error) && !failed(error);
}

bool BusEditableText::select(int start, int end)
{
    GError* error = nullptr;
    if (atspi_text_set_selection(m_textInterface, 0, start, end, &error) && !failed(error))
        return true;
    return atspi_text_add_selection(m_textInterface, start, end, &error) && !failed(error);
}
