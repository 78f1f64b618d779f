#pragma once

#include "platform/accessibility/EditableText.h"

typedef struct _AtspiText AtspiText;
typedef struct _AtspiEditableText AtspiEditableText;

// An element's text interface on the bus (libatspi), in the units its bridge counts in. Same
// thread and time-out rules as AccessibilityElement, whose calls these are.
class BusText : public AccessibleText {
public:
    BusText(AtspiText* text, AccessibleTextUnits toolkitUnits); // not owned

    AccessibleTextUnits toolkitUnits() const override { return m_toolkitUnits; }
    std::optional<QString> text(int start, int end) override;
    std::optional<int> characterCount() override;
    std::optional<int> selectionCount() override;
    std::optional<Range> selection() override;
    std::optional<int> caret() override;

private:
    AtspiText* m_text;
    AccessibleTextUnits m_toolkitUnits;
};

// The same with its editable-text interface.
class BusEditableText : public EditableText {
public:
    BusEditableText(AtspiText* text, AtspiEditableText* editable, AccessibleTextUnits toolkitUnits); // not owned

    AccessibleTextUnits toolkitUnits() const override { return m_text.toolkitUnits(); }
    std::optional<QString> text(int start, int end) override { return m_text.text(start, end); }
    std::optional<int> characterCount() override { return m_text.characterCount(); }
    std::optional<int> selectionCount() override { return m_text.selectionCount(); }
    std::optional<Range> selection() override { return m_text.selection(); }
    std::optional<int> caret() override { return m_text.caret(); }
    bool insert(int offset, const QString& text, int length) override;
    bool remove(int start, int end) override;
    bool setCaret(int offset) override;
    bool select(int start, int end) override;

private:
    BusText m_text;
    AtspiText* m_textInterface;
    AtspiEditableText* m_editable;
};
