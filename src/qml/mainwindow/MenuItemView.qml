import QtQuick
import QtQuick.Layouts

// One page row of the main window's sidebar: the page's symbol and title, on the accent's faint
// fill when it is the selected page. The row has no action of its own. Tab reaches it, and its
// ring shows while it has the focus. On the accessibility bus it is a page tab named after its
// page.
Item {
    id: row

    property string title
    property string symbol
    property bool isSelected: false

    Accessible.role: Accessible.PageTab
    Accessible.name: title
    Accessible.selectable: true
    Accessible.selected: isSelected

    activeFocusOnTab: true

    implicitWidth: content.implicitWidth + 24
    implicitHeight: content.implicitHeight + 20

    Rectangle {
        objectName: "rowBackground"
        anchors.fill: parent
        radius: 10
        color: row.isSelected ? SystemSettingsPalette.accentFill : "transparent"
        antialiasing: true
    }
    RowLayout {
        id: content
        x: 12
        y: 10
        width: row.width - 24
        spacing: 12

        Item {
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            Symbol {
                objectName: "rowSymbol"
                anchors.centerIn: parent
                name: row.symbol
                pixelSize: 15
                color: row.isSelected ? SystemSettingsPalette.primaryText : SystemSettingsPalette.secondaryText
            }
        }
        Text {
            objectName: "rowTitle"
            text: row.title
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.weight: row.isSelected ? Font.DemiBold : Font.Normal
            color: row.isSelected ? SystemSettingsPalette.primaryText : SystemSettingsPalette.secondaryText
        }
        Item {
            Layout.fillWidth: true
        }
    }
    FocusRing {
        anchors.margins: 1
        keyboardOnly: false
        cornerRadius: 9
    }
}
