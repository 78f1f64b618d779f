import QtQuick
import QtQuick.Controls

// A menu picker over [{value, label}] options that shows `value` and reports the user's choice
// (also of the entry already shown) through chosen(); the view model decides what changes. A
// value outside the options shows no entry.
ComboBox {
    id: menu

    property string value
    signal chosen(string value)

    textRole: "label"
    valueRole: "value"
    implicitWidth: 100
    font.pixelSize: 12
    currentIndex: count > 0 ? indexOfValue(value) : -1

    onActivated: index => {
        menu.chosen(valueAt(index))
        // The pick broke the binding; the view model's answer is what the menu shows.
        currentIndex = Qt.binding(() => count > 0 ? indexOfValue(menu.value) : -1)
    }
}
