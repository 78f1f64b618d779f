// Freed memory between blocks still in use stays resident until the release hands it back.
#include "platform/system/MemoryRelease.h"

#include "support/TestEnvironment.h"

#include <QFont>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <private/qfont_p.h>
#include <private/qfontengine_p.h>

#include <gtest/gtest.h>

#include <link.h>
#include <sys/auxv.h>

#include <memory>
#include <optional>

#include <cstdlib>
#include <utility>
#include <vector>

// Each test brings about a state that a release should or should not undo, asks MemoryRelease for
// one and waits, since the release runs after the call has returned. The effect is read from the
// process's resident anonymous memory, from callbacks that count releases, or from a font engine's
// reference count. Checks that something was kept come only after a callback has shown that the
// release ran, as they would also hold before it. The last test instead starts a separate program
// and compares what it prints.
TEST(MemoryRelease, TheFreedPagesGoBackAfterTheWork)
{
    // 32 MB in blocks below the threshold at which the allocator maps them by themselves, each
    // touched; every other one is freed, so no free run reaches the top of the heap.
    constexpr size_t kBlock = 64 * 1024;
    std::vector<char*> blocks;
    for (int i = 0; i < 512; ++i) {
        blocks.push_back(static_cast<char*>(std::malloc(kBlock)));
        // One byte written in each 4096-byte page makes the whole block resident; memory that is
        // only allocated would not show in the figure.
        for (size_t at = 0; at < kBlock; at += 4096)
            blocks.back()[at] = char(i);
    }
    const auto anonymousKiB = [] { return TestEnvironment::processStatusKiB("RssAnon"); };
    const qint64 full = anonymousKiB();
    // Frees 256 blocks, 16 MB. Their places become null, so the loop at the end can free every
    // entry: freeing null does nothing.
    for (size_t i = 0; i < blocks.size(); i += 2)
        std::free(std::exchange(blocks[i], nullptr));
    // A precondition: had the allocator returned the memory by itself, the drop awaited below
    // would prove nothing. Of the 16 MB freed, at least 12 must then go back.
    ASSERT_GT(anonymousKiB(), full - 4 * 1024) << "the allocator kept the freed blocks";

    MemoryRelease::releaseSoon();
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return anonymousKiB() < full - 12 * 1024; }));
    for (char* block : blocks)
        std::free(block);
}

TEST(MemoryRelease, TheCachesLetGoAtTheRelease)
{
    QPixmap icon(16, 16);
    icon.fill(Qt::red);
    const QPixmapCache::Key key = QPixmapCache::insert(icon);
    int ownCacheReleases = 0;
    int goneCacheReleases = 0;
    // Declared after the counters and so destroyed before them: the callback refers to a local
    // variable and must not outlive it.
    auto owner = std::make_unique<QObject>();
    MemoryRelease::atRelease(owner.get(), [&] { ++ownCacheReleases; });
    auto gone = std::make_unique<QObject>();
    MemoryRelease::atRelease(gone.get(), [&] { ++goneCacheReleases; });
    // The owner goes before the release is asked for, which must drop its callback too.
    gone.reset();

    MemoryRelease::releaseSoon();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return ownCacheReleases == 1; }));
    QPixmap cached;
    EXPECT_FALSE(QPixmapCache::find(key, &cached));
    EXPECT_EQ(goneCacheReleases, 0);
}

TEST(MemoryRelease, AClosedWindowsGlyphsGoBackWithItsRelease)
{
    // Several thousand Chinese glyphs at a size the painter caches, as a window's texts leave
    // them in the font engine: megabytes of rendered glyphs.
    const auto anonymousKiB = [] { return TestEnvironment::processStatusKiB("RssAnon"); };
    const qint64 before = anonymousKiB();
    QImage canvas(64, 64, QImage::Format_ARGB32_Premultiplied);
    {
        // The painter and the font end with this block, so nothing in the test itself still uses
        // the font when the memory is measured and released.
        QPainter painter(&canvas);
        QFont font(QStringLiteral("WenQuanYi Micro Hei"));
        font.setPixelSize(60);
        painter.setFont(font);
        for (char16_t glyph = 0x4e00; glyph < 0x4e00 + 4000; ++glyph)
            painter.drawText(0, 60, QString(QChar(glyph)));
    }
    const qint64 drawn = anonymousKiB();
    // Drawing has to leave over 8 MB behind, or the later drop of 6 MB could not be told from
    // other changes.
    ASSERT_GT(drawn, before + 8 * 1024) << "the glyphs were not cached";

    int releases = 0;
    auto owner = std::make_unique<QObject>();
    MemoryRelease::atRelease(owner.get(), [&] { ++releases; });
    MemoryRelease::releaseSoon();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return releases == 1; })) << "the release ran";
    EXPECT_GT(anonymousKiB(), drawn - 4 * 1024) << "a dictation's release keeps the fonts it uses";

    MemoryRelease::releaseWithFontsSoon();
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return anonymousKiB() < drawn - 6 * 1024; }));
}

TEST(MemoryRelease, AFontThatOutlivesAReleaseLetsGoOfItsEngineAtTheNext)
{
    // Kept across windows as the application's font is: each window's texts load its engine again.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(17);
    // Asking for the engine loads one if the font holds none, so each call after a release gives
    // the font an engine again.
    const auto engineOf = [&] { return QFontPrivate::get(font)->engineForScript(QChar::Script_Common); };
    int releases = 0;
    auto owner = std::make_unique<QObject>();
    MemoryRelease::atRelease(owner.get(), [&] { ++releases; });
    // Compares with the count at its own start, so that it can be used for several releases in
    // turn.
    const auto releaseFonts = [&] {
        const int before = releases;
        MemoryRelease::releaseWithFontsSoon();
        return TestEnvironment::waitUntil([&] { return releases > before; });
    };
    ASSERT_NE(engineOf(), nullptr);
    ASSERT_TRUE(releaseFonts());

    QFontEngine* engine = engineOf();
    ASSERT_NE(engine, nullptr);
    // The test's own reference keeps the engine alive when the font lets go, so that its count can
    // still be read. A count of 1 then means that nobody else holds it.
    engine->ref.ref();
    ASSERT_TRUE(releaseFonts());
    EXPECT_EQ(engine->ref.loadRelaxed(), 1) << "the font still holds the engine it loaded after the last release";
    // deref() returns false when the last reference is gone; the engine is then the test's to
    // delete.
    if (!engine->ref.deref())
        delete engine;
}

namespace {

// The dynamic loader that started this process, through which a program can be started by hand.
QString dynamicLoader()
{
    QString found;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            // AT_BASE is the address at which the kernel loaded the program's interpreter, so the
            // object with that base is the loader. Returning 0 goes on to the next object,
            // anything else ends the walk.
            if (info->dlpi_addr != getauxval(AT_BASE))
                return 0;
            *static_cast<QString*>(data) = QString::fromLocal8Bit(info->dlpi_name);
            return 1;
        },
        &found);
    return found;
}

} // namespace

TEST(MemoryRelease, TheProgramStartsOnceMoreWithoutThreadCachesAndHandsOnWhatItWasGiven)
{
    struct Case {
        std::optional<QString> given; // GLIBC_TUNABLES as the program is started
        int starts;
        bool throughLoader = false;
    };
    // A variable that is set but empty differs from one that is unset, and must be handed on as
    // such. An unrelated tunable does not stop the second start; one that sets the thread cache
    // does.
    const Case cases[] = {
        {std::nullopt, 2},
        {QString(), 2},
        {QStringLiteral("glibc.malloc.arena_max=4"), 2},
        {QStringLiteral("glibc.malloc.tcache_count=3"), 1}, // the user's own
        {std::nullopt, 1, true},                            // the running file is the loader
    };
    const QString loader = dynamicLoader();
    ASSERT_FALSE(loader.isEmpty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given.value_or(QStringLiteral("<unset>")).toStdString() + (c.throughLoader ? ", through the loader" : ""));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The test run's own value must not reach the program in the cases that leave the variable
        // unset.
        environment.remove(QStringLiteral("GLIBC_TUNABLES"));
        if (c.given)
            environment.insert(QStringLiteral("GLIBC_TUNABLES"), *c.given);
        QProcess program;
        program.setProcessEnvironment(environment);
        // The space shows whether an argument survives the second start as one argument.
        const QStringList arguments = {QStringLiteral("two words"), QStringLiteral("--quiet")};
        if (c.throughLoader)
            program.start(loader, QStringList{QStringLiteral(THREAD_CACHE_START)} + arguments);
        else
            program.start(QStringLiteral(THREAD_CACHE_START), arguments);
        ASSERT_TRUE(program.waitForFinished(10000));

        QStringList lines = QString::fromUtf8(program.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        const QStringList starts = lines.filter(QRegularExpression(QStringLiteral("^start \\d+$")));
        EXPECT_EQ(starts.size(), c.starts);
        // A process that replaces its program through exec keeps its ID, so two start lines with
        // one number mean that no child was started.
        EXPECT_EQ(QSet<QString>(starts.begin(), starts.end()).size(), 1) << "the same process starts again";
        // The numbers differ from run to run; without these lines the rest can be compared as a
        // whole, order included.
        lines.removeIf([](const QString& line) { return line.startsWith(QLatin1String("start ")); });
        const QStringList expected = {QStringLiteral("thread cache: ") + QLatin1String(c.starts == 2 ? "off" : "on"),
                                   QStringLiteral("hands on: ") + c.given.value_or(QStringLiteral("<unset>")),
                                   QStringLiteral("marker: <unset>"), QStringLiteral("argument: two words"),
                                   QStringLiteral("argument: --quiet")};
        EXPECT_EQ(lines.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    }
}
