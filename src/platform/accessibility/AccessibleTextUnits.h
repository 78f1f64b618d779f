#pragma once

#include <QString>

// How a toolkit's accessibility bridge counts positions in a text and the length that InsertText
// takes. AT-SPI leaves both to the bridge: Qt's counts UTF-16 units for both; ATK's (GTK and most
// others) counts characters for positions and UTF-8 bytes for the length. A wrong unit pads the
// insertion with garbage or truncates it. Pure functions of the text.
struct AccessibleTextUnits {
    enum class Counting { Invalid = 0, Utf16Units, Characters, Utf8Bytes };
    Counting offsets = Counting::Characters;
    Counting insertLength = Counting::Utf8Bytes;

    // By atspi_accessible_get_toolkit_name(): "Qt" counts UTF-16, anything else as ATK.
    static AccessibleTextUnits forToolkit(const QString& toolkitName);

    // The QString index of a toolkit offset into text; offsets beyond its end give its size.
    qsizetype indexOf(const QString& text, int offset) const;
    // The toolkit offset of a QString index into text.
    int offsetOf(const QString& text, qsizetype index) const;
    // The length InsertText wants for inserted.
    int lengthOf(const QString& inserted) const;
};
