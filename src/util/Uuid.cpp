/*
 * Formats a random UUID; Qt writes lower-case hex, hence the toUpper().
 */
#include "Uuid.h"

#include <QUuid>

namespace Uuid {

QString newText()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace Uuid
