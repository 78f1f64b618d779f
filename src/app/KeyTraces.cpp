/*
 * Prints the trace lines of a hot key to the console, those for down and up headed by the time
 * from m_now.
 */
#include "KeyTraces.h"

#include "util/Console.h"

void KeyTraces::keyDown(const QString& keyName) const
{
    print(QStringLiteral("🔽 [KeyDown] ========== 按键按下 at %1 =========="));
    print(QStringLiteral("🔽 [KeyDown] 热键类型: ") + keyName);
}

void KeyTraces::keyUp(const QString& keyName) const
{
    print(QStringLiteral("🔼 [KeyUp] ========== 按键松开 at %1 =========="));
    print(QStringLiteral("🔼 [KeyUp] 热键类型: ") + keyName);
}

void KeyTraces::interrupted(const QString& keyName) const
{
    // Goes past print, because %1 stands for the key name here and not for the time.
    Console::printLine(QStringLiteral("🚫 [KeyCancel] 热键 %1 与其他按键组成快捷键或屏幕已锁定，放弃本次按键").arg(keyName));
}

void KeyTraces::print(const QString& line) const
{
    Console::printLine(line.contains(QLatin1String("%1")) ? line.arg(m_now()) : line);
}
