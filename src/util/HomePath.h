#pragma once

#include <QString>

// A path as the user reads it: one inside the home folder starts with "~".
QString homeRelativePath(const QString& path, const QString& home);
// The same against this user's home folder.
QString homeRelativePath(const QString& path);
