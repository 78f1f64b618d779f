#pragma once

#include "platform/accessibility/AccessibleTextUnits.h"

#include <QList>
#include <QString>

#include <optional>

// The text of another application's element as its bridge gives it, with positions in the
// bridge's own units. Every call may fail.
class AccessibleText {
public:
    struct Range {
        int start = 0;
        int end = 0; // equal to start: nothing selected
        bool operator==(const Range&) const = default;
    };
    // The whole text as the user sees it, and the ways of counting its positions that the
    // element's character count leaves open (AccessibleTextUnits::readings), the likeliest first.
    struct Contents {
        QString text;
        QList<AccessibleTextUnits> readings; // never empty
        const AccessibleTextUnits& units() const { return readings.first(); }
    };

    virtual ~AccessibleText() = default;

    // The units of the element's toolkit, the guess where its text does not tell.
    virtual AccessibleTextUnits toolkitUnits() const = 0;
    // The text from start to end (-1: to the end) as the bridge gives it (see plainText()).
    // Bridges pass it as a C string: a part holding a zero character comes back cut short.
    virtual std::optional<QString> text(int start = 0, int end = -1) = 0;
    virtual std::optional<int> characterCount() = 0;
    // How many selections the element reports.
    virtual std::optional<int> selectionCount() = 0;
    // The first selection; an empty range at 0 when it reports none.
    virtual std::optional<Range> selection() = 0;
    virtual std::optional<int> caret() = 0;

    // Nothing when the text cannot be read or its character count fits no way of counting it;
    // with earlier contents of the same element, only the readings that fitted those as well.
    std::optional<Contents> contents(const Contents* earlier = nullptr);
    // The selected text, cut from the whole text in the element's units (empty: nothing
    // selected); nothing when it cannot be read.
    std::optional<QString> selectedText();
};
