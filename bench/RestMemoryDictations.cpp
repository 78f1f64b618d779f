/*
 * Drives a running program through dictations as a user would, by key presses, sound and clicks,
 * and judges the outcome from what arrives at the two fake servers. run() builds a Stage, whose
 * loop picks a kind for each step and hands it to dictate(). Waiting follows one pattern: take a
 * count of requests or sessions, act, then poll until the count has grown. A step that changes a
 * fake's answers sets them before acting and puts the normal ones back where later steps rely on
 * them. The first step that fails reports its reason and ends the run.
 */
#include "RestMemoryDictations.h"

#include "support/FakeApiServer.h"
#include "support/FakeRealtimeEngine.h"
#include "support/TestEnvironment.h"
#include "support/XTestInput.h"
#include "util/DictationSettings.h"
#include "util/SettingsManager.h"

#include <QDeadlineTimer>
#include <QtEndian>

#include <X11/keysym.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <fcntl.h>
#include <unistd.h>

using namespace std::chrono_literals;
using TestEnvironment::spin;

namespace RestMemoryDictations {
namespace {

const QString kReport = QStringLiteral("qasr/recognize/update");
const QString kRewrite = QStringLiteral("qasr/rewrite");
const QString kLogin = QStringLiteral("auth/login/sms");
const QString kUser = QStringLiteral("auth/mev2");

enum class Kind { Plain, Refused, EngineError, Dropped, RewriteError, Overlap };

// One round of ten; an overlap is two dictations.
const Kind kRound[] = {Kind::Plain, Kind::Refused, Kind::Plain, Kind::EngineError, Kind::Overlap,
                       Kind::Dropped, Kind::RewriteError, Kind::Plain, Kind::Plain};

// Speech for the microphone: a tone as 16 kHz 16-bit mono.
QByteArray speech(std::chrono::milliseconds duration)
{
    // 16 samples a millisecond, two bytes each: 100 ms gives 1600 samples, 3200 bytes.
    QByteArray pcm(qsizetype(16 * duration.count()) * 2, Qt::Uninitialized);
    // 440 Hz makes exactly 44 periods in 100 ms, so pieces written one after the other join into
    // an unbroken tone.
    for (qsizetype i = 0; i < pcm.size() / 2; ++i)
        qToLittleEndian<qint16>(qint16(8000 * std::sin(2 * M_PI * 440 * double(i) / 16000)), pcm.data() + 2 * i);
    return pcm;
}

FakeApiServer::Reply rewriteReply(std::chrono::milliseconds delay = 0ms)
{
    FakeApiServer::Reply reply = FakeApiServer::json(R"({"code":0,"data":{"text":"你好，世界。"}})");
    if (delay > 0ms) {
        reply.fault = FakeApiServer::Fault::Delay;
        reply.delay = delay;
    }
    return reply;
}

class Stage {
public:
    // Opening the FIFO for writing only and without blocking fails at once when nobody has it open
    // for reading. m_fifo is then -1 and the stage speaks nothing.
    explicit Stage(const Rig& rig)
        : m_rig(rig)
        , m_hotKey(m_keys.keycode(XK_Control_R))
        , m_fifo(::open(qgetenv("VORLIN_TEST_FIFO").constData(), O_WRONLY | O_NONBLOCK))
        , m_pcm(speech(100ms))
    {
        m_rig.engine.repliesAfterEnd = {m_rig.engine.sentenceReply(0, 1, QStringLiteral("你好世界。"), true)};
    }
    ~Stage()
    {
        if (m_fifo >= 0)
            ::close(m_fifo);
    }

    int run(int dictations)
    {
        const QByteArray mix = qgetenv("RESTMEMORY_MIX");
        // RESTMEMORY_MIX=1 turns on both, since it equals neither word; "faults" leaves only the
        // first true, "switches" only the second.
        const bool faults = mixed() && mix != "switches";
        const bool switches = mixed() && mix != "faults";
        // An unset, unreadable, zero or negative value falls back to 20, which also keeps the
        // modulo below from dividing by zero.
        const int switchEvery = qEnvironmentVariableIntValue("RESTMEMORY_SWITCH_EVERY") > 0
            ? qEnvironmentVariableIntValue("RESTMEMORY_SWITCH_EVERY") : 20;
        int done = 0;
        int step = 0;
        while (done < dictations) {
            // With the default, the switch to user 1 comes at 20 done and to user 2 at 40. A round
            // adds exactly ten, so the overlap's step of two does not jump over these. A failed
            // switch ends the run with the count reached so far.
            if (switches && done > 0 && done % switchEvery == 0 && !switchAccount(done / switchEvery))
                return done;
            const Kind kind = faults ? kRound[step++ % std::size(kRound)] : Kind::Plain;
            const int count = kind == Kind::Overlap ? 2 : 1;
            if (!dictate(kind))
                return done;
            // Counted one by one, so that an overlap cannot skip a hundredth.
            for (int i = 0; i < count; ++i) {
                // A long run shows whether what the dictations keep levels off.
                if (++done % 100 == 0 && done < dictations)
                    m_rig.everyHundred(done);
            }
            spin(300ms);
        }
        return done;
    }

private:
    bool dictate(Kind kind)
    {
        switch (kind) {
        case Kind::Plain:
            return spoken();
        case Kind::Refused:
            return refused();
        case Kind::EngineError:
        case Kind::Dropped:
            return broken(kind);
        case Kind::RewriteError: {
            // The error stays in place until spoken() has seen the report, so the dictation must
            // be reported although its rewrite failed. The normal reply returns on failure too.
            m_rig.server.setReply("POST", kRewrite, FakeApiServer::json(R"({"code":500,"msg":"busy"})", 500));
            const bool ok = spoken();
            m_rig.server.setReply("POST", kRewrite, rewriteReply());
            return ok;
        }
        case Kind::Overlap:
            return overlapping();
        }
        return false;
    }

    // Counts all reports so far, not those of one dictation: callers take the number before they
    // act and wait for it to grow.
    qsizetype reports() const { return m_rig.server.requests(kReport).size(); }

    // Holds the hot key until a stream starts; false when none did.
    bool pressForStream()
    {
        // Taken before the press, so that a stream starting at once still counts as new. On
        // success the key stays down and the caller has to release it; on failure it is released
        // here.
        const qsizetype sessions = m_rig.engine.sessions().size();
        m_keys.key(m_hotKey, true);
        if (m_rig.poll([&] { return m_rig.engine.sessions().size() > sessions; }))
            return true;
        m_keys.key(m_hotKey, false);
        return fail(QStringLiteral("no stream"));
    }

    // A tenth of a second into the microphone; lost when the FIFO is full, as a late word is.
    void speakPiece()
    {
        if (m_fifo >= 0 && ::write(m_fifo, m_pcm.constData(), size_t(m_pcm.size())) < 0 && errno != EAGAIN)
            std::fprintf(stderr, "  the microphone FIFO took nothing: %s\n", std::strerror(errno));
        spin(100ms);
    }

    // The FIFO source is not paced and drops what comes before the capture starts: speaks in
    // pieces until that much has reached the engine.
    void speakUntil(qint64 bytes)
    {
        // Needs a session to exist, which a successful pressForStream() ensures. Running out of
        // time is not reported here: the caller goes on, and a dictation that got no text shows up
        // as a missing report.
        QDeadlineTimer deadline(TestEnvironment::Patience);
        while (m_rig.engine.sessions().last().pcm().size() < bytes && !deadline.hasExpired()) {
            speakPiece();
        }
    }

    // Pressed, half a second spoken, released: the press of a dictation that gets its text.
    bool speakAndRelease()
    {
        if (!pressForStream())
            return false;
        // 16000 bytes are half a second at 32000 bytes a second, five pieces if none is lost.
        speakUntil(16000);
        m_keys.key(m_hotKey, false);
        return true;
    }

    bool waitForReports(qsizetype count, const char* what)
    {
        return m_rig.poll([&] { return reports() >= count; }) || fail(QStringLiteral("no report of %1").arg(QLatin1String(what)));
    }

    bool spoken()
    {
        const qsizetype before = reports();
        return speakAndRelease() && waitForReports(before + 1, "it");
    }

    // The engine answers the upgrade with 403: no stream, an error for the user.
    bool refused()
    {
        m_rig.engine.refuseUpgrade = true;
        m_keys.key(m_hotKey, true);
        // Six pieces hold the key for about 600 ms. No report is awaited; whether the program
        // recovered shows when the next dictation tries to get its stream.
        for (int i = 0; i < 6; ++i) {
            speakPiece();
        }
        m_keys.key(m_hotKey, false);
        // Upgrades are still refused during this wait, so a late attempt of this dictation does
        // not get a stream.
        spin(1500ms);
        m_rig.engine.refuseUpgrade = false;
        return true;
    }

    // The stream breaks while the user speaks: an error message of the engine, or the connection
    // dropped without a close.
    bool broken(Kind kind)
    {
        if (!pressForStream())
            return false;
        // 6400 bytes are a fifth of a second, so the stream breaks after sound has reached the
        // engine and with the key still down.
        speakUntil(6400);
        if (kind == Kind::EngineError)
            m_rig.engine.sendText(QByteArrayLiteral(R"({"code":4008,"message":"客户端数据上传超时","voice_id":""})"));
        else
            m_rig.engine.abortSession();
        spin(300ms);
        m_keys.key(m_hotKey, false);
        // The poll looks the session up by its index, so it keeps watching the broken one even if
        // another is added.
        const int session = int(m_rig.engine.sessions().size()) - 1;
        if (!m_rig.poll([&] { return m_rig.engine.sessions().at(session).disconnected; }))
            return fail(QStringLiteral("the broken stream stayed open"));
        spin(1500ms);
        return true;
    }

    // A second dictation while the first one's text is still at the rewrite.
    bool overlapping()
    {
        // Waits for a rewrite request, so it depends on text correction being on, as prepare()
        // sets it for a mixed run. Both reports are counted from before the first press, hence two
        // more at the end.
        const qsizetype before = reports();
        const qsizetype rewrites = m_rig.server.requests(kRewrite).size();
        m_rig.server.setReply("POST", kRewrite, rewriteReply(2s));
        const bool first = speakAndRelease();
        const bool atRewrite = first && m_rig.poll([&] { return m_rig.server.requests(kRewrite).size() > rewrites; });
        // Only the first text is to be held up for two seconds. This comes before the check, so a
        // failure leaves no slow reply behind either.
        m_rig.server.setReply("POST", kRewrite, rewriteReply());
        if (!atRewrite)
            return first && fail(QStringLiteral("no rewrite of the first text"));
        return speakAndRelease() && waitForReports(before + 2, "both of an overlap");
    }

    // Signs out from the account menu and in as another user on the sign-in sheet.
    bool switchAccount(int user)
    {
        // The number is padded to eight digits: user 1 gets 139 followed by 00000001. Both replies
        // are set before the sign-out, so the new user's data is ready when the program asks.
        const QString phone = QStringLiteral("139%1").arg(user, 8, 10, QLatin1Char('0'));
        m_rig.server.setReply("POST", kLogin,
                              FakeApiServer::json(QStringLiteral(R"({"code":0,"data":{"token":"token-%1","phone":"%2"}})")
                                                      .arg(user).arg(phone).toUtf8()));
        m_rig.server.setReply("GET", kUser,
                              FakeApiServer::json(QStringLiteral(R"({"code":0,"data":{"id":"u%1","generate_words_total":5}})")
                                                      .arg(user).toUtf8()));
        const qsizetype fetches = m_rig.server.requests(kUser).size();
        m_rig.showMainWindow();
        // The chain stops at the first step that fails, and a new request for the user's data
        // proves the sign-in. The window is closed in either case, before the result is reported.
        const bool ok = pressButton(QStringLiteral("账号菜单")) && pressButton(QStringLiteral("注销"))
            && pressButton(QStringLiteral("登录")) && typeInto(QStringLiteral("手机号"), phone)
            && typeInto(QStringLiteral("验证码"), QStringLiteral("1234")) && (tapReturn(), true)
            && m_rig.poll([&] { return m_rig.server.requests(kUser).size() > fetches; });
        spin(1s);
        m_rig.closeMainWindow();
        spin(1s);
        return ok || fail(QStringLiteral("the account switch to user %1").arg(user));
    }

    // Roles split equal titles: true finds push buttons only, false everything else of that name,
    // such as an input field.
    QList<AccessibilityElement> named(const QString& name, bool button) const
    {
        return m_rig.elements([&](const AccessibilityElement& element) {
            return element.value(QStringLiteral("AXTitle")).value_or(QVariant()).toString() == name
                && (element.value(QStringLiteral("AXRole")).value_or(QVariant()).toString() == QLatin1String("push button"))
                == button;
        });
    }

    // Clicks the last button of that name, the one on top.
    bool pressButton(const QString& name)
    {
        // Each look of the poll overwrites the list, so the click goes to an element of the latest
        // one.
        QList<AccessibilityElement> found;
        return m_rig.poll([&] { return !(found = named(name, true)).isEmpty(); }) && m_rig.click(found.last())
            && (spin(500ms), true);
    }

    // Clicks into the field and types the digits on the keyboard.
    bool typeInto(const QString& field, const QString& digits)
    {
        QList<AccessibilityElement> found;
        if (!m_rig.poll([&] { return !(found = named(field, false)).isEmpty(); }) || !m_rig.click(found.last()))
            return false;
        spin(300ms);
        for (const QChar digit : digits) {
            // Keysyms of the digits are consecutive: '7' gives XK_0 + 7, which is XK_7. Other
            // characters would hit unrelated keys.
            m_typist.tap(m_typist.keycode(XK_0 + (digit.unicode() - u'0')));
            spin(30ms);
        }
        return true;
    }

    void tapReturn()
    {
        m_typist.tap(m_typist.keycode(XK_Return));
    }

    // Returns false so that a condition can end in "|| fail(...)". Each failing path should come
    // through here once, as Rig expects.
    bool fail(const QString& why)
    {
        m_rig.failed(why);
        return false;
    }

    // Only a reference: the Rig has to outlive the Stage, which run() ensures by keeping the Stage
    // within one call.
    const Rig& m_rig;
    // Declared before m_hotKey, whose initializer asks it for the key code; members are
    // initialized in this order.
    XTestInput m_keys;
    XTestInput m_typist{XTestInput::Source::UserDevices};
    const int m_hotKey;
    const int m_fifo;
    const QByteArray m_pcm;
};

} // namespace

bool mixed()
{
    // Being set is enough: an empty value or "0" counts as mixed too.
    return qEnvironmentVariableIsSet("RESTMEMORY_MIX");
}

void prepare(SettingsStore& settings, FakeApiServer& server)
{
    if (!mixed())
        return;
    // Without correction turned on there would be no rewrite to fail or delay. The immediate reply
    // is the one that the fault steps later restore.
    settings.setBool(DictationSettings::TextCorrectionEnabledKey, true);
    server.setReply("POST", kRewrite, rewriteReply());
}

int run(const Rig& rig, int dictations)
{
    return Stage(rig).run(dictations);
}

} // namespace RestMemoryDictations
