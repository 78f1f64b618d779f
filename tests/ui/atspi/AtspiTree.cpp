/*
 * Walks another program's accessible tree depth first, either gathering its controls or looking
 * for the one with the focus. Both walks carry a path down with them and add to a result the
 * caller owns, and both look only at what lies below the element they are given.
 */
#include "AtspiTree.h"

bool isControl(const Element& element, const QString& role)
{
    static const QStringList controls = {
        "push button", "toggle button", "check box", "radio button", "combo box", "list item", "page tab",
        "menu item", "check menu item", "radio menu item", "slider", "spin button", "link", "switch",
    };
    if (controls.contains(role) || element.has(ATSPI_STATE_FOCUSABLE))
        return true;
    // Reached only by text that cannot take the focus, since focusable elements have already
    // returned true.
    return (role == "text" || role == "entry" || role == "password text") && element.has(ATSPI_STATE_EDITABLE);
}

void collect(const Element& element, const QString& path, QList<Control>& found, int depth)
{
    // Bounds the recursion, and with it the number of bus calls, however deep the tree claims to
    // be.
    if (depth > 40)
        return;
    const bool inSelect = element.role() == QStringLiteral("combo box");
    for (const Element& child : element.children()) {
        const std::optional<QString> role = child.role();
        const std::optional<QString> name = child.name();
        // A failed read means the element is gone, so its subtree is skipped; an empty name is a
        // successful read and is kept for the caller to report.
        if (!role || !name)
            continue;
        if (inSelect || isControl(child, *role))
            found.append({*role, *name, path, child.has(ATSPI_STATE_SHOWING), child});
        // Tested after the append, so a focusable web document is itself listed while its contents
        // are not.
        if (*role == "document web")
            continue;
        // An unnamed child adds nothing: below "A", a child "B" gives "A › B", and an unnamed one
        // leaves "A".
        collect(child, name->isEmpty() ? path : (path.isEmpty() ? *name : path + " › " + *name), found, depth + 1);
    }
}

void findFocus(const Element& element, const QString& path, Focus& found, int depth)
{
    if (depth > 40 || found.element)
        return;
    const QList<Element> children = element.children();
    for (qsizetype i = 0; i < children.size() && !found.element; ++i) {
        const Element& child = children[i];
        // Counted from zero at each level, so "/0/2" is the third child of the first child.
        const QString childPath = path + '/' + QString::number(i);
        if (child.has(ATSPI_STATE_FOCUSED) && child.has(ATSPI_STATE_FOCUSABLE)) { // not the active window
            found = {child.role().value_or(QString()), child.name().value_or(QString()), childPath,
                     child.has(ATSPI_STATE_SHOWING), child};
            return;
        }
        findFocus(child, childPath, found, depth + 1);
    }
}
