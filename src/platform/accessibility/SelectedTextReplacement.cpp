#include "SelectedTextReplacement.h"

#include "platform/accessibility/EditableText.h"

namespace SelectedTextReplacement {

namespace {

// What a wrong write left at one place of the field.
struct Insertion {
    QString before;   // the field's text before it
    qsizetype index;  // where it went, as a QString index into before
    int offset;       // the same place in the field's units
    int countBefore;  // the field's length before it, in its units
};

// Removes what the write added at its place when the text on either side of it is unchanged
// (read in parts: the garbage of a wrong length can hold a zero that would cut a whole read
// short), then puts the selection (or the caret) back where it was.
void undo(EditableText& field, const Insertion& insertion, EditableText::Range original)
{
    const std::optional<int> count = field.characterCount();
    const int added = count ? *count - insertion.countBefore : 0;
    if (added > 0 && field.text(0, insertion.offset) == insertion.before.left(insertion.index)
        && field.text(insertion.offset + added, *count) == insertion.before.mid(insertion.index)) {
        field.remove(insertion.offset, insertion.offset + added);
    }
    if (field.text() != insertion.before)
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
    const std::optional<int> count = field.characterCount();
    const std::optional<EditableText::Range> selected = field.selection();
    const std::optional<int> caret = field.caret();
    if (!before || !count || !selected || !caret)
        return false;
    const EditableText::Range original =
        selected->start != selected->end ? *selected : EditableText::Range{.start = *caret, .end = *caret};
    const qsizetype start = units.indexOf(*before, std::min(original.start, original.end));
    const qsizetype end = units.indexOf(*before, std::max(original.start, original.end));
    const Insertion insertion{.before = *before, .index = end, .offset = units.offsetOf(*before, end), .countBefore = *count};

    // The length too: a read stops at a zero character, which a wrong length can write.
    const auto holds = [&](const QString& expected) {
        return field.text() == expected && field.characterCount() == units.offsetOf(expected, expected.size());
    };
    field.insert(insertion.offset, text, units.lengthOf(text));
    const QString inserted = before->left(end) + text + before->mid(end);
    if (!holds(inserted)) {
        undo(field, insertion, original);
        return false;
    }
    if (start < end) {
        field.remove(units.offsetOf(inserted, start), units.offsetOf(inserted, end));
        const QString replaced = before->left(start) + text + before->mid(end);
        if (!holds(replaced)) {
            if (holds(inserted)) // the selection stayed: take the insertion back
                field.remove(insertion.offset, units.offsetOf(inserted, end + text.size()));
            undo(field, insertion, original);
            return false;
        }
        field.setCaret(units.offsetOf(replaced, start + text.size()));
        return true;
    }
    field.setCaret(units.offsetOf(inserted, end + text.size()));
    return true;
}

} // namespace SelectedTextReplacement
