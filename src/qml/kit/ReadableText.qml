import QtQuick

// A text that a screen reader finds in the accessibility tree and reads as it shows: a plain Text
// is left out of the tree. For the texts a user must be able to read (not for a button's own
// label, which the button already names, nor for a glyph).
Text {
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    Accessible.ignored: text.length === 0 // nothing to read
}
