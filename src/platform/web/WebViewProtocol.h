#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QVariant>

// The messages between the program and its web view process (over WebViewChannel). Each is an
// object whose "type" is one of these.
namespace WebViewProtocol {

// To the web view process.
inline constexpr QLatin1StringView MessageHandlers{"messageHandlers"}; // names: the handler names in order
inline constexpr QLatin1StringView Evaluate{"evaluate"};               // id, script
inline constexpr QLatin1StringView LoadPage{"loadPage"};               // url
inline constexpr QLatin1StringView LoadHtml{"loadHtml"};               // html
inline constexpr QLatin1StringView Resize{"resize"};                   // width, height (logical pixels)
inline constexpr QLatin1StringView Background{"background"};           // color ("#rrggbb")
inline constexpr QLatin1StringView TakeFocus{"takeFocus"};             // the view gets the keyboard

// From it.
inline constexpr QLatin1StringView Ready{"ready"};                   // window: the view's X window
inline constexpr QLatin1StringView Evaluated{"evaluated"};           // id, and value or error
inline constexpr QLatin1StringView Posted{"posted"};                 // name, body (its JSON text)
inline constexpr QLatin1StringView PageFinished{"pageFinished"};
inline constexpr QLatin1StringView OpenExternally{"openExternally"}; // url
inline constexpr QLatin1StringView FocusLeft{"focusLeft"};           // forward: Tab (true) or Shift+Tab

// A message of this type with these fields.
QJsonObject message(QLatin1StringView type, QJsonObject fields = {});

// An evaluation's value as it crosses: undefined and null both arrive as an invalid value.
QJsonValue toJson(const QVariant& value);
QVariant fromJson(const QJsonValue& value);

} // namespace WebViewProtocol
