/*
 * Cuts by grapheme clusters, so no visible character is split: 12345678901 becomes 123****8901.
 */
#include "PhoneMask.h"

#include "util/GraphemeClusters.h"

QString maskedPhoneNumber(const QString& phone)
{
    const QStringList characters = graphemeClusters(phone);
    if (characters.size() <= 6)
        return phone;
    return characters.mid(0, 3).join(QString()) + QStringLiteral("****") + characters.mid(characters.size() - 4).join(QString());
}
