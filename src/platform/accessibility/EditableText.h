#pragma once

#include "platform/accessibility/AccessibleTextUnits.h"

#include <QString>

#include <optional>

// The calls on an editable text field of another application that replacing its selection needs,
// with positions and lengths in the units of its toolkit. Every call may fail.
class EditableText {
public:
    struct Range {
        int start = 0;
        int end = 0; // equal to start: nothing selected
    };

    virtual ~EditableText() = default;

    virtual AccessibleTextUnits units() const = 0;
    // The text from start to end (-1: to the end). Bridges pass it as a C string: a part holding
    // a zero character comes back cut short.
    virtual std::optional<QString> text(int start = 0, int end = -1) = 0;
    virtual std::optional<int> characterCount() = 0;
    virtual std::optional<Range> selection() = 0;
    virtual std::optional<int> caret() = 0;
    virtual bool insert(int offset, const QString& text, int length) = 0;
    virtual bool remove(int start, int end) = 0;
    virtual bool setCaret(int offset) = 0;
    virtual bool select(int start, int end) = 0;
};
