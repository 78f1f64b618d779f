import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The button of every onboarding page: a symbol and a text in the given order on a 50-point
// capsule of the given width and fill, with an optional faint white outline.
// No bezel of the style's own; pressing dims it a little.
AbstractButton {
    id: button

    property string symbol
    property bool symbolFirst: false
    property color foreground: "black"
    property color fill: "white"
    property bool outlined: false
    property int textPixelSize: TextStyle.body
    property int textWeight: Font.Normal

    implicitWidth: 200
    implicitHeight: 50
    padding: 0
    opacity: down ? 0.75 : 1

    contentItem: Item {
        RowLayout {
            anchors.centerIn: parent
            spacing: 8
            layoutDirection: button.symbolFirst ? Qt.LeftToRight : Qt.RightToLeft

            Symbol {
                objectName: "buttonSymbol"
                name: button.symbol
                pixelSize: button.textPixelSize
                color: button.foreground
            }
            Text {
                objectName: "buttonText"
                text: button.text
                textFormat: Text.PlainText
                font.pixelSize: button.textPixelSize
                font.weight: button.textWeight
                color: button.foreground
            }
        }
    }

    FocusRing { cornerRadius: 25 }

    background: Rectangle {
        objectName: "buttonFace"
        radius: 25
        color: button.fill
        border.width: button.outlined ? 1 : 0
        border.color: Qt.rgba(1, 1, 1, 0.3)
        antialiasing: true
    }
}
