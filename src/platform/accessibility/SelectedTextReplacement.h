#pragma once

#include <QString>

class EditableText;

// Writing a text in place of a field's selection, or at its caret when nothing is selected, with
// the caret after it: what setting the selected text of an element means. Bridges misreport
// units and refuse writes silently, so every step is read back. The text is inserted after the
// selection first and the selection removed only once that came out right; a write that left
// anything else is undone where the rest of the field is unchanged, and the old selection or
// caret is put back, so that a paste can still take its place: only where it moved, and seen back
// before the call returns (at most 1 s), as a toolkit that applies the move late would move it
// after the paste's text. Blocks the calling thread meanwhile.
namespace SelectedTextReplacement {

// True when the field holds exactly its old text with the text in place of the selection.
bool replace(EditableText& field, const QString& text);

} // namespace SelectedTextReplacement
