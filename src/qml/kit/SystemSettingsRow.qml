import QtQuick
import QtQuick.Layouts

// One line of a section card: leading part, flexible space (at least minimumGap), trailing part,
// and an optional divider that starts dividerInset from the leading edge. Parts keep their
// implicit width; one that may shrink and wrap sets Layout.fillWidth (a Qt layout fixes every
// other item at its implicit width).
//
//     SystemSettingsRow {
//         showDivider: true
//         leading: Text { text: "标题" }
//         trailing: Switch {}
//     }
Item {
    id: row

    property bool showDivider: false
    property alias leading: leadingSlot.data
    property alias trailing: trailingSlot.data

    property real horizontalPadding: 16
    property real verticalPadding: 14
    property real partSpacing: 16
    property real minimumGap: 12
    property real dividerInset: 16
    property real dividerThickness: 1

    // An item, not a layout: the card's layout then always sees the current height of the line
    // (a layout nested in a layout keeps stale heights of wrapped text after the first pass).
    Layout.fillWidth: true
    implicitWidth: line.implicitWidth + 2 * horizontalPadding
    implicitHeight: line.implicitHeight + 2 * verticalPadding + (showDivider ? dividerThickness : 0)

    RowLayout {
        id: line
        objectName: "rowLine"
        x: row.horizontalPadding
        y: row.verticalPadding
        width: row.width - 2 * row.horizontalPadding
        spacing: row.partSpacing

        RowLayout {
            id: leadingSlot
            objectName: "rowLeading"
            visible: children.length > 0
            spacing: row.partSpacing
        }
        Item {
            objectName: "rowSpacer"
            Layout.fillWidth: true
            Layout.minimumWidth: row.minimumGap
        }
        RowLayout {
            id: trailingSlot
            objectName: "rowTrailing"
            visible: children.length > 0
            spacing: row.partSpacing
        }
    }

    Rectangle {
        objectName: "rowDivider"
        visible: row.showDivider
        x: row.dividerInset
        y: line.y + line.height + row.verticalPadding
        width: row.width - row.dividerInset
        height: row.dividerThickness
        color: SystemSettingsPalette.separator
    }
}
