#pragma once

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// The main of a benchmark whose code logs: the log file goes to a throw-away home folder.
inline int runBenchmarksInPrivateHome(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
