#include "APIError.h"

namespace APIError {

Error invalidURL()
{
    return Error{.domain = Domain, .code = InvalidURL, .description = QStringLiteral("无效的URL")};
}

} // namespace APIError
