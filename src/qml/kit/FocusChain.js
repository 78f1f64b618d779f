.pragma library

// Moving the keyboard focus along the window's Tab chain, for the places that take Tab for
// themselves or open on a control of their own.

// Gives the focus to the item before or after `item` in the Tab chain, as Tab and Shift+Tab do
// between controls: a text area that would type a tab lets the user leave it.
function leave(item, forward) {
    const next = item.nextItemInFocusChain(forward)
    if (next && next !== item)
        next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
}

// The first item below `root`, depth first, that Tab would stop at: shown, enabled and in the Tab
// chain; null when there is none.
function first(root) {
    if (!root)
        return null
    for (let i = 0; i < root.children.length; ++i) {
        const child = root.children[i]
        if (!child.visible || !child.enabled)
            continue
        if (child.activeFocusOnTab)
            return child
        const found = first(child)
        if (found)
            return found
    }
    return null
}

// Gives the focus to the first control below `root`, as if Tab had reached it.
function enter(root) {
    const control = first(root)
    if (control)
        control.forceActiveFocus(Qt.TabFocusReason)
    return control !== null
}
