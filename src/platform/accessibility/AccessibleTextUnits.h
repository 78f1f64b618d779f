#pragma once

#include <QList>
#include <QString>

// How an element's accessibility bridge counts positions in its text, and the length that
// InsertText takes. AT-SPI leaves both to the bridge: Qt's counts UTF-16 units for both; ATK's
// (GTK 3) and GTK 4's count characters for positions and UTF-8 bytes for the length; LibreOffice
// says it is GTK and counts UTF-16 units; Gecko counts UTF-16 units too, and gives its text with
// U+FEFF after each character beyond the BMP, so that its characters are those units. A wrong
// unit pads the insertion with garbage or truncates it, or reads the wrong part of the text.
// Positions are told by the element itself (readings()), the insertion's length only by its
// toolkit. Pure functions of the text.
struct AccessibleTextUnits {
    enum class Counting { Invalid = 0, Utf16Units, Characters, Utf8Bytes };
    Counting offsets = Counting::Characters;
    Counting insertLength = Counting::Utf8Bytes;
    bool padsNonBmp = false; // the bridge's text carries U+FEFF after each non-BMP character

    // The toolkit's own units, by atspi_accessible_get_toolkit_name(): "Qt" counts UTF-16,
    // anything else as ATK.
    static AccessibleTextUnits forToolkit(const QString& toolkitName);
    // Every way of counting under which the text as the bridge gave it holds characterCount
    // positions, the likeliest first: the padding where every non-BMP character carries it, then
    // the toolkit's units, then the others. Empty when none does. A text of the Basic Latin or
    // BMP alone fits several, which place each position alike.
    static QList<AccessibleTextUnits> readings(const QString& bridgeText, int characterCount,
                                               const AccessibleTextUnits& toolkit);

    // The text as the user sees it: the bridge's without its padding.
    QString plainText(const QString& bridgeText) const;
    // The QString index of an offset into the plain text; offsets beyond its end give its size.
    qsizetype indexOf(const QString& text, int offset) const;
    // The offset of a QString index into the plain text.
    int offsetOf(const QString& text, qsizetype index) const;
    // The length InsertText wants for inserted.
    int lengthOf(const QString& inserted) const;

    bool operator==(const AccessibleTextUnits&) const = default;
};
