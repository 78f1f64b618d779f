#pragma once

#include "api/User.h"

// The record as the log shows it: its id and the phone masked as the sidebar shows it, and
// nothing else of it: "User(id: "u1", phone: "138****8000")".
QString describeUser(const User& user);
