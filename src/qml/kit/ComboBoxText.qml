import QtQuick
import QtQuick.Controls

// A combo box's shown choice as plain text, for its contentItem: the style's own is a read-only
// text field, which the accessibility bus lists as an unnamed text entry inside the box; this
// text is named by the choice it shows.
Text {
    required property ComboBox box

    leftPadding: box.mirrored ? 1 : 12
    rightPadding: box.mirrored ? 12 : 1
    text: box.displayText
    textFormat: Text.PlainText
    font: box.font
    color: box.palette.buttonText
    verticalAlignment: Text.AlignVCenter
    elide: Text.ElideRight
}
