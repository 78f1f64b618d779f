import QtQuick

// What a permission check found missing, under the page's button; nothing while it found nothing.
// A screen reader reads it in the tree.
ReadableText {
    visible: text !== ""
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    horizontalAlignment: Text.AlignHCenter
    font.pixelSize: TextStyle.subheadline
    color: SystemSettingsPalette.darkHues.orange
}
