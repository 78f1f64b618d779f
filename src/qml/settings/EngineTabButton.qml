import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One engine tab: emoji and name above a badge, "✓ 使用中" while chosen, else the engine's
// feature label; a chosen engine that cannot run ("未安装模型") is not shown as in use.
AbstractButton {
    id: tab

    property string title
    property string emoji
    property bool isSelected
    property string featureLabel
    property bool ready: true

    readonly property color green: SystemSettingsPalette.darkHues.green
    readonly property color blue: SystemSettingsPalette.darkHues.blue
    readonly property color orange: SystemSettingsPalette.darkHues.orange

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
            color: tab.isSelected ? Qt.rgba(badge.color.r, badge.color.g, badge.color.b, 0.15) : Qt.rgba(1, 1, 1, 0.05)
            Text {
                id: badge
                objectName: "tabBadge"
                anchors.centerIn: parent
                text: !tab.isSelected ? tab.featureLabel : tab.ready ? "✓ 使用中" : "未安装模型"
                textFormat: Text.PlainText
                font.pixelSize: 10
                font.weight: Font.Medium
                color: !tab.isSelected ? Qt.rgba(1, 1, 1, 0.5) : tab.ready ? tab.green : tab.orange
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
