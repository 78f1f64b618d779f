#include "SelectedTextReplacement.h"

#include "platform/accessibility/EditableText.h"

#include <QDeadlineTimer>
#include <QThread>

#include <chrono>

namespace SelectedTextReplacement {

namespace {

using namespace std::chrono_literals;

constexpr auto kMoveApplied = 1s;
constexpr std::chrono::milliseconds kMovePoll{10};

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
void undo(EditableText& field, const AccessibleTextUnits& units, const Insertion& insertion,
          EditableText::Range original)
{
    const auto part = [&](int start, int end) -> std::optional<QString> {
        const std::optional<QString> raw = field.text(start, end);
        return raw ? std::optional(units.plainText(*raw)) : std::nullopt;
    };
    const std::optional<int> count = field.characterCount();
    const int added = count ? *count - insertion.countBefore : 0;
    if (added > 0 && part(0, insertion.offset) == insertion.before.left(insertion.index)
        && part(insertion.offset + added, *count) == insertion.before.mid(insertion.index)) {
        field.remove(insertion.offset, insertion.offset + added);
    }
    if (part(0, -1) != insertion.before)
        return;
    // A toolkit may apply the move late, after the paste that follows has moved the caret on:
    // no move where nothing moved, else the move seen done before the paste may go.
    const auto inPlace = [&] {
        if (original.start != original.end)
            return field.selection() == std::optional(original);
        return field.caret() == original.start && field.selectionCount().value_or(0) == 0;
    };
    if (inPlace())
        return;
    if (original.start != original.end)
        field.select(original.start, original.end);
    else
        field.setCaret(original.start);
    const QDeadlineTimer deadline(kMoveApplied);
    while (!inPlace() && !deadline.hasExpired())
        QThread::msleep(kMovePoll.count());
}

} // namespace

bool replace(EditableText& field, const QString& text)
{
    const std::optional<AccessibleText::Contents> contents = field.contents();
    const std::optional<EditableText::Range> selected = field.selection();
    const std::optional<int> caret = field.caret();
    if (!contents || !selected || !caret)
        return false;
    AccessibleTextUnits units = contents->units();
    const QString& before = contents->text;
    const EditableText::Range original =
        selected->start != selected->end ? *selected : EditableText::Range{.start = *caret, .end = *caret};
    const qsizetype start = units.indexOf(before, std::min(original.start, original.end));
    const qsizetype end = units.indexOf(before, std::max(original.start, original.end));
    const Insertion insertion{.before = before, .index = end, .offset = units.offsetOf(before, end),
                              .countBefore = units.offsetOf(before, before.size())};

    // The count too, in units that fitted the text before: a read stops at a zero character,
    // which a wrong length can write. The new text may tell the units the old one left open.
    const auto holds = [&](const QString& expected) {
        const std::optional<AccessibleText::Contents> now = field.contents(&*contents);
        if (!now || now->text != expected)
            return false;
        units = now->units();
        return true;
    };
    field.insert(insertion.offset, text, units.lengthOf(text));
    const QString inserted = before.left(end) + text + before.mid(end);
    if (!holds(inserted)) {
        undo(field, units, insertion, original);
        return false;
    }
    if (start < end) {
        field.remove(units.offsetOf(inserted, start), units.offsetOf(inserted, end));
        const QString replaced = before.left(start) + text + before.mid(end);
        if (!holds(replaced)) {
            if (holds(inserted)) // the selection stayed: take the insertion back
                field.remove(insertion.offset, units.offsetOf(inserted, end + text.size()));
            undo(field, units, insertion, original);
            return false;
        }
        field.setCaret(units.offsetOf(replaced, start + text.size()));
        return true;
    }
    field.setCaret(units.offsetOf(inserted, end + text.size()));
    return true;
}

} // namespace SelectedTextReplacement
