import QtQuick
import QtQuick.Controls

// A menu picker over [{value, label}] options that shows `value` and reports the user's choice
// (also of the entry already shown) through chosen(); the view model decides what changes. A
// value outside the options shows no entry. An option with `enabled: false` is shown greyed and
// cannot be chosen; its `reason` is written under its label. The picker is at least
// minimumWidth wide and wide enough for its longest label, and its list for every label and
// reason.
ComboBox {
    id: menu

    property string value
    property real minimumWidth: 100
    signal chosen(string value)

    textRole: "label"
    valueRole: "value"
    contentItem: ComboBoxText { box: menu }
    font.pixelSize: 12
    implicitContentWidthPolicy: ComboBox.WidestText
    implicitWidth: Math.max(minimumWidth, implicitContentWidth + leftPadding + rightPadding)
    currentIndex: count > 0 ? indexOfValue(value) : -1
    // Wider than the picker, the list grows to the left: the picker ends at its row's edge.
    popup.width: Math.max(menu.width, reasonMetrics.widest + 24)
    popup.x: menu.width - popup.width

    FontMetrics {
        id: reasonMetrics
        font.pixelSize: 10

        // The widest reason among the options.
        readonly property real widest: {
            let widest = 0
            const options = menu.model
            for (let i = 0; options && i < options.length; ++i) {
                if (options[i].reason)
                    widest = Math.max(widest, advanceWidth(options[i].reason))
            }
            return Math.ceil(widest)
        }
    }

    delegate: ItemDelegate {
        id: entry
        objectName: "menuEntry"

        required property var modelData
        required property int index

        width: ListView.view ? ListView.view.width : implicitWidth
        enabled: modelData.enabled !== false
        highlighted: menu.highlightedIndex === index
        hoverEnabled: menu.hoverEnabled
        font: menu.font
        // The list does not take the picker's palette by itself.
        palette.text: menu.palette.text
        palette.highlightedText: menu.palette.highlightedText
        palette.light: menu.palette.light
        palette.midlight: menu.palette.midlight
        contentItem: Column {
            spacing: 2
            Text {
                objectName: "menuEntryLabel"
                text: entry.modelData[menu.textRole]
                textFormat: Text.PlainText
                font.pixelSize: menu.font.pixelSize
                font.weight: menu.currentIndex === entry.index ? Font.DemiBold : Font.Normal
                color: entry.highlighted ? menu.palette.highlightedText : menu.palette.text
                opacity: entry.enabled ? 1 : 0.4
            }
            Text {
                objectName: "menuEntryReason"
                visible: text.length > 0
                text: entry.modelData.reason || ""
                textFormat: Text.PlainText
                font.pixelSize: 10
                color: menu.palette.text
                opacity: 0.6
            }
        }
    }

    onActivated: index => {
        menu.chosen(valueAt(index))
        // The pick broke the binding; the view model's answer is what the menu shows.
        currentIndex = Qt.binding(() => count > 0 ? indexOfValue(menu.value) : -1)
    }
}
