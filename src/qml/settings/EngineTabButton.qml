import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One engine tab: emoji and name above a badge, "✓ 使用中" while chosen, else the engine's
// feature label.
AbstractButton {
    id: tab

    property string title
    property string emoji
    property bool isSelected
    property string featureLabel

    readonly property color green: SystemSettingsPalette.darkHues.green
    readonly property color blue: SystemSettingsPalette.darkHues.blue

    Layout.fillWidth: true
    Accessible.name: title
    Accessible.description: badge.text
    topPadding: 12
    bottomPadding: 12
    leftPadding: 8
    rightPadding: 8

    contentItem: ColumnLayout {
        spacing: 6
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 6
            Text {
                text: tab.emoji
                font.pixelSize: 16
            }
            Text {
                objectName: "tabTitle"
                text: tab.title
                textFormat: Text.PlainText
                font.pixelSize: 14
                font.weight: Font.Medium
                color: tab.isSelected ? "white" : Qt.rgba(1, 1, 1, 0.7)
            }
        }
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: badge.implicitWidth + 16
            implicitHeight: badge.implicitHeight + 6
            radius: 4
            color: tab.isSelected ? Qt.rgba(tab.green.r, tab.green.g, tab.green.b, 0.15) : Qt.rgba(1, 1, 1, 0.05)
            Text {
                id: badge
                objectName: "tabBadge"
                anchors.centerIn: parent
                text: tab.isSelected ? "✓ 使用中" : tab.featureLabel
                textFormat: Text.PlainText
                font.pixelSize: 10
                font.weight: Font.Medium
                color: tab.isSelected ? tab.green : Qt.rgba(1, 1, 1, 0.5)
            }
        }
    }
    background: Rectangle {
        radius: 10
        color: tab.isSelected ? Qt.rgba(tab.blue.r, tab.blue.g, tab.blue.b, 0.2) : "transparent"
        border.color: tab.isSelected ? tab.blue : Qt.rgba(1, 1, 1, 0.2)
        border.width: tab.isSelected ? 2 : 1
    }
}
