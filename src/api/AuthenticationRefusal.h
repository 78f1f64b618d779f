#pragma once

#include "base/Error.h"

// Whether the server refused the login itself: code 401 or 403 in the reply envelope or in the
// server's error record, or HTTP status 401 or 403 whatever the body. Only such a refusal signs
// the user out; a time-out, a missing connection, another code or an unreadable reply is not one.
//
// Takes the errors of APIClient and of the services (ServiceErrors keeps both codes).
bool isAuthenticationRefusal(const Error& error);
