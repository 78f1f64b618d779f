import QtQuick
import QtQuick.Controls

// The arrow button beside "刷新设备列表".
AbstractButton {
    id: refresh
    property bool outlined
    contentItem: Symbol { name: "arrow.clockwise"; pixelSize: 12; color: Qt.rgba(1, 1, 1, 0.8) }
    background: Rectangle {
        radius: 8
        color: Qt.rgba(1, 1, 1, 0.1)
        border.color: refresh.outlined ? Qt.rgba(1, 1, 1, 0.2) : "transparent"
        border.width: refresh.outlined ? 0.5 : 0
    }
}
