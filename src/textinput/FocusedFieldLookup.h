#pragma once

#include "platform/accessibility/AccessibilityElement.h"

#include <QString>

#include <optional>

class AccessibilityFocusTracker;

// The focused element of an application on the accessibility bus: the one the bus's focus events
// last named there (AccessibilityFocusTracker) while it is focused and editable, else the
// application's own answer, else a bounded walk of its tree. Every step is logged at INFO,
// never a field's text. Main thread, as AccessibilityElement; each call blocks on the bus.
class FocusedFieldLookup {
public:
    // Focus::LostToGrab: another client holds the keyboard grabbed, and GTK calls the field that
    // had the focus unfocused until the grab ends: the field the focus events named last counts.
    enum class Focus { Invalid = 0, Held, LostToGrab };
    // The focused element as the bus gave it: the field to write when it is one, and its role.
    struct FocusedElement {
        std::optional<AccessibilityElement> field;
        std::optional<QString> role;
    };

    // focusTracker: not owned; none: the bus is asked and searched.
    explicit FocusedFieldLookup(AccessibilityFocusTracker* focusTracker);

    FocusedElement focusedElement(const AccessibilityElement& application, Focus focus = Focus::Held);
    // Depth first, in child order; at most 5000 elements, 64 levels and 0.3 s. No terminal.
    std::optional<AccessibilityElement> findFocusedTextFieldRecursively(const AccessibilityElement& element);
    static bool isTextInputElement(const AccessibilityElement& element);
    static bool isElementFocused(const AccessibilityElement& element);
    // The attribute's value when it is a string.
    static std::optional<QString> stringValue(const AccessibilityElement& element, const char* attribute);

private:
    struct SearchBudget;

    // The tracked focus, else the application's answer.
    AccessibilityLookup lookUpFocused(const AccessibilityElement& application, Focus focus);
    // The first focused element that is a text input or a terminal.
    std::optional<AccessibilityElement> searchFocused(const AccessibilityElement& element);
    std::optional<AccessibilityElement> search(const AccessibilityElement& element, int depth, SearchBudget& budget);

    AccessibilityFocusTracker* m_focusTracker;
};
