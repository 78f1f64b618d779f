#pragma once

#include "api/User.h"

// The record's fields by name, for the log: "User(id: "u1", firstName: nil, …)".
QString describeUser(const User& user);
