#pragma once

#include <QString>

#include <functional>

// Runs a reader on every file of tests/fixtures/<folder> (given as its path under tests/fixtures)
// and expects it to read exactly the files named "ok-…"; a folder without files fails.
void expectReadsAsNamed(const QString& folder, const std::function<bool(const QString& fixture)>& reads);
