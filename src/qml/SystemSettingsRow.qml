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
ColumnLayout {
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

    Layout.fillWidth: true
    spacing: 0

    RowLayout {
        objectName: "rowLine"
        Layout.fillWidth: true
        Layout.leftMargin: row.horizontalPadding
        Layout.rightMargin: row.horizontalPadding
        Layout.topMargin: row.verticalPadding
        Layout.bottomMargin: row.verticalPadding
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
        Layout.fillWidth: true
        Layout.leftMargin: row.dividerInset
        Layout.preferredHeight: row.dividerThickness
        color: SystemSettingsPalette.separator
    }
}
