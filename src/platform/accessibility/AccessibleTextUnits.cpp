#include "AccessibleTextUnits.h"

#include <QList>

#include <algorithm>

AccessibleTextUnits AccessibleTextUnits::forToolkit(const QString& toolkitName)
{
    if (toolkitName.compare(QLatin1String("Qt"), Qt::CaseInsensitive) == 0)
        return {.offsets = Counting::Utf16Units, .insertLength = Counting::Utf16Units};
    return {.offsets = Counting::Characters, .insertLength = Counting::Utf8Bytes};
}

qsizetype AccessibleTextUnits::indexOf(const QString& text, int offset) const
{
    if (offset <= 0)
        return 0;
    if (offsets == Counting::Utf16Units)
        return std::min<qsizetype>(offset, text.size());
    qsizetype index = 0;
    for (int character = 0; character < offset && index < text.size(); ++character)
        index += text.at(index).isHighSurrogate() && index + 1 < text.size() ? 2 : 1;
    return index;
}

int AccessibleTextUnits::offsetOf(const QString& text, qsizetype index) const
{
    const QString before = text.left(index);
    return offsets == Counting::Utf16Units ? int(before.size()) : int(before.toUcs4().size());
}

int AccessibleTextUnits::lengthOf(const QString& inserted) const
{
    switch (insertLength) {
    case Counting::Utf16Units:
        return int(inserted.size());
    case Counting::Characters:
        return int(inserted.toUcs4().size());
    default:
        return int(inserted.toUtf8().size());
    }
}
