#include "LogText.h"

namespace LogText {

QString boolean(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace LogText
