/*
 * Keeps each menu item's text and symbol in one table and looks them up in both directions. The
 * raw value serves as the sidebar title and as the key that fromRawValue() matches.
 */
#include "MenuItem.h"

namespace {

struct Entry {
    MenuItem item;
    const char* rawValue; // UTF-8
    const char* symbol;
};

const Entry entries[] = {
    {MenuItem::Dashboard, "仪表盘", "gauge"},
    {MenuItem::TextCorrection, "智能优化", "text.badge.checkmark"},
    {MenuItem::RecordingHistory, "", "clock.arrow.circlepath"},
    {MenuItem::Hotwords, "热词", "text.bubble"},
    {MenuItem::Settings, "设置", "gear"},
    {MenuItem::Testing, "实时测试", "waveform"},
};

const Entry& entry(MenuItem item)
{
    for (const Entry& candidate : entries) {
        if (candidate.item == item)
            return candidate;
    }
    // An item without a row borrows the first one, so the dashboard should stay on top.
    return entries[0];
}

} // namespace

QString MenuItems::rawValue(MenuItem item)
{
    return QString::fromUtf8(entry(item).rawValue);
}

std::optional<MenuItem> MenuItems::fromRawValue(const QString& rawValue)
{
    for (const Entry& candidate : entries) {
        // The match is exact and case-sensitive.
        if (rawValue == QString::fromUtf8(candidate.rawValue))
            return candidate.item;
    }
    return std::nullopt;
}

QList<MenuItem> MenuItems::allCases()
{
    // Sets the sidebar's rows and their order. RecordingHistory and Testing are left out, though
    // they have table rows and pages.
    return {MenuItem::Dashboard, MenuItem::TextCorrection, MenuItem::Hotwords, MenuItem::Settings};
}

QString MenuItems::symbol(MenuItem item)
{
    return QString::fromLatin1(entry(item).symbol);
}
