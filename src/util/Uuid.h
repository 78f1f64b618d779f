#pragma once

#include <QString>

namespace Uuid {

// A new random UUID in its standard 36-character form, upper case:
// "1B4E28BA-2FA1-11D2-883F-0016D3CCA427".
QString newText();

} // namespace Uuid
