/*
 * Turns two stored settings into display text, caching nothing, so a changed setting shows on the
 * next call.
 */
#include "CompleteViewText.h"

#include "app/OverlayPosition.h"
#include "platform/store/SettingsStore.h"
#include "shortcut/GeneralHotkey.h"
#include "shortcut/Shortcut.h"
#include "util/HotkeyDisplayHelper.h"
#include "util/HotkeySettings.h"

namespace CompleteViewText {

QString hotkeyLabel(const SettingsStore& settings)
{
    return HotkeyDisplayHelper::displayName(
        GeneralHotkey::inEffect(settings.string(HotkeySettings::GeneralKey), Shortcut::shared()));
}

QString floatingWindowPositionText(const SettingsStore& settings)
{
    // A position that was never stored becomes the default's name here, so positionLabel gets a
    // name either way.
    return positionLabel(
        settings.string(OverlayPosition::Key).value_or(OverlayPosition::Default));
}

QString positionLabel(const QString& position)
{
    switch (anchorPointForPosition(position)) {
    case AnchorPoint::TopLeft:
        return QStringLiteral("左上角");
    case AnchorPoint::TopCenter:
        return QStringLiteral("顶部中间");
    case AnchorPoint::TopRight:
        return QStringLiteral("右上角");
    case AnchorPoint::BottomLeft:
        return QStringLiteral("左下角");
    case AnchorPoint::BottomRight:
        return QStringLiteral("右下角");
    case AnchorPoint::BottomCenter:
        // Leaves the switch instead of returning, so BottomCenter shares the final return. With no
        // default label, a compiler's switch warnings can point out an anchor added later.
        break;
    }
    return QStringLiteral("底部中间");
}

} // namespace CompleteViewText
