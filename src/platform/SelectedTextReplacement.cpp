/*
 * Replaces a field's selected text, or inserts at the caret, and reads the text back after each
 * edit. The new text goes in behind the selection before the old is removed, so the original is
 * still there if the field refuses an edit. Text is handled by QString index here, and
 * AccessibleTextUnits converts to and from the field's own offsets.
 */
#include "SelectedTextReplacement.h"

#include "platform/EditableText.h"

namespace SelectedTextReplacement {

namespace {

// Removes what a write added at index when the rest of the field is unchanged, then puts the
// selection (or the caret) back where it was.
void undo(EditableText& field, const QString& before, qsizetype index, EditableText::Range original)
{
    const AccessibleTextUnits units = field.units();
    const std::optional<QString> now = field.text();
    if (now && *now != before && now->size() > before.size() && now->startsWith(before.left(index))
        && now->endsWith(before.mid(index))) {
        // With "abcd" before, index 2 and "abXcd" now, one unit was added, so 2 to 3 is removed.
        const qsizetype added = now->size() - before.size();
        field.remove(units.offsetOf(*now, index), units.offsetOf(*now, index + added));
    }
    // In a text that still differs, the old offsets may point elsewhere.
    if (field.text() != before)
        return;
    if (original.start != original.end)
        field.select(original.start, original.end);
    else
        field.setCaret(original.start);
}

} // namespace

bool replace(EditableText& field, const QString& text)
{
    const AccessibleTextUnits units = field.units();
    const std::optional<QString> before = field.text();
    const std::optional<EditableText::Range> selected = field.selection();
    const std::optional<int> caret = field.caret();
    if (!before || !selected || !caret)
        return false;
    const EditableText::Range original =
        selected->start != selected->end ? *selected : EditableText::Range{.start = *caret, .end = *caret};
    // A selection may run backwards; original keeps its direction for undo().
    const qsizetype start = units.indexOf(*before, std::min(original.start, original.end));
    const qsizetype end = units.indexOf(*before, std::max(original.start, original.end));

    field.insert(units.offsetOf(*before, end), text, units.lengthOf(text));
    const QString inserted = before->left(end) + text + before->mid(end);
    if (field.text() != inserted) {
        undo(field, *before, end, original);
        return false;
    }
    // With "two" selected in "one two" and the text "2", the field now holds "one two2"; removing
    // 4 to 7 leaves "one 2", with the caret at 5.
    if (start < end) {
        field.remove(units.offsetOf(inserted, start), units.offsetOf(inserted, end));
        const QString replaced = before->left(start) + text + before->mid(end);
        const std::optional<QString> now = field.text();
        if (now != replaced) {
            if (now == inserted) // the selection stayed: take the insertion back
                field.remove(units.offsetOf(inserted, end), units.offsetOf(inserted, end + text.size()));
            // If the insertion is already gone, this only restores the selection.
            undo(field, *before, end, original);
            return false;
        }
        field.setCaret(units.offsetOf(replaced, start + text.size()));
        return true;
    }
    field.setCaret(units.offsetOf(inserted, end + text.size()));
    return true;
}

} // namespace SelectedTextReplacement
