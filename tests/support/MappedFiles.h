#pragma once

#include <QStringList>

// The files this process has mapped (/proc/self/maps) whose path contains one of the fragments,
// each once. A library stays mapped from its first load to the end of the process.
QStringList mappedFilesContaining(const QStringList& fragments);

// What the pages must not load under the software renderer: Qt's shader compiler, which the
// effects module brings (7 MB of its static tables for the rest of the process), and an OpenGL
// driver with its code generator, which a drop shadow sets up (over 40 MB).
inline const QStringList ShaderMachinery = {QStringLiteral("libQt6ShaderTools"), QStringLiteral("libLLVM"),
                                            QStringLiteral("/dri/")};
