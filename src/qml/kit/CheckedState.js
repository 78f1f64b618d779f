.pragma library

// The rule of a control that shows its model's `on` through `checked`: call it whenever
// `checked` changes. A change away from `on` is the user's, however it came (pointer, keys, or a
// screen reader's Toggle or Press over the accessibility bus, which sets `checked` and emits no
// toggled()): it is reported with the new state, and the control is bound to `on` again, so what
// it shows next is the model's answer (a refused change flips back). A change to `on` is the
// model's own and reports nothing.
function follow(control, report) {
    if (control.checked === control.on)
        return
    report(control.checked)
    control.checked = Qt.binding(() => control.on)
}
