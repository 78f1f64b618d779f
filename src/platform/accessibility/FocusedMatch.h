#pragma once

#include <QList>

#include <optional>

// Of the focused elements that a search of an application found, in tree order (each before its
// descendants), the one to type into: the last editable one, as an application may call the
// panel that holds its focused paragraph focused too (LibreOffice); else the last, the deepest.
template <typename Element, typename IsEditable>
std::optional<Element> deepestFocusedMatch(const QList<Element>& matches, IsEditable isEditable)
{
    for (auto match = matches.crbegin(); match != matches.crend(); ++match) {
        if (isEditable(*match))
            return *match;
    }
    return matches.isEmpty() ? std::nullopt : std::optional(matches.last());
}
