import QtQuick
import QtQuick.Controls.impl
import "Symbols.js" as Symbols

// A system symbol by name ("arrow.clockwise"), drawn from the bundled icons in one colour.
// pixelSize is the size of the text the symbol stands beside; the glyph is a little larger, as
// symbols are. An unknown name draws nothing and warns, so a page test catches the typo.
Item {
    id: symbol

    property string name
    property real pixelSize: 13
    property color color: SystemSettingsPalette.primaryText

    readonly property real glyphSize: Math.round(pixelSize * 1.2)
    readonly property bool known: Symbols.has(name)

    implicitWidth: glyphSize
    implicitHeight: glyphSize

    property bool completed: false

    onNameChanged: if (completed) check()
    Component.onCompleted: {
        completed = true
        check()
    }

    function check(): void {
        if (name.length > 0 && !known)
            console.warn("Symbol: no icon for \"" + name + "\"")
    }

    IconImage {
        objectName: "symbolImage"
        anchors.centerIn: parent
        width: symbol.glyphSize
        height: symbol.glyphSize
        sourceSize: Qt.size(symbol.glyphSize, symbol.glyphSize)
        source: symbol.known ? Qt.resolvedUrl("icons/" + symbol.name + ".svg") : ""
        color: symbol.color
    }
}
