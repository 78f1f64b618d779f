#pragma once

#include "platform/accessibility/AccessibleText.h"

#include <QString>

// The calls on an editable text field of another application that replacing its selection needs,
// with positions and lengths in the units of its bridge. Every call may fail.
class EditableText : public AccessibleText {
public:
    virtual bool insert(int offset, const QString& text, int length) = 0;
    virtual bool remove(int start, int end) = 0;
    virtual bool setCaret(int offset) = 0;
    virtual bool select(int start, int end) = 0;
};
