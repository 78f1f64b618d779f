// The caller's cost of one log call (the formatting and the file write happen on the logger's queue).
#include "util/Logger.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_LogCall(benchmark::State& state)
{
    static QTemporaryDir documents;
    static Logger logger(Logger::Options{
        .documentsFolder = [] { return documents.path(); },
        .clock = [] { return std::chrono::system_clock::now(); },
        .localeName = QStringLiteral("en_US"),
        .printToStandardOutput = false,
    });
    const QString message = QStringLiteral("[QASR] ✅ 识别成功 text length 42");
    for (auto _ : state)
        logger.log(LogLevel::Info, message, __FILE__, __func__, __LINE__);
    logger.flush(); // outside the timed loop
}

} // namespace

// Target: a median of at most 1 µs per call.
BENCHMARK(BM_LogCall)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
