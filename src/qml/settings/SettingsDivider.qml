import QtQuick
import QtQuick.Layouts

// A hairline between the rows of a settings card.
Rectangle {
    Layout.fillWidth: true
    implicitHeight: 1
    color: Qt.rgba(1, 1, 1, 0.12)
}
