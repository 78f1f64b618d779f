/*
 * Finds the history's web pages by their relative paths in a resource listing. The named lookups
 * go through first(), which takes the listing from all() and returns the first candidate present.
 * The listing is run again on each query; nothing is cached here.
 */
#include "HistoryPages.h"

#include "platform/store/AppPaths.h"

#include <QDir>
#include <QDirIterator>

HistoryPages::HistoryPages(Listing listing) : m_listing(std::move(listing)) {}

std::optional<QString> HistoryPages::first(std::initializer_list<const char*> candidates) const
{
    const QStringList resources = all();
    // The candidates' order sets the preference, so a page under "web/" wins over a top-level one
    // wherever each stands in the listing.
    for (const char* candidate : candidates) {
        if (resources.contains(QLatin1String(candidate)))
            return QLatin1String(candidate);
    }
    return std::nullopt;
}

std::optional<QString> HistoryPages::debugListPage() const
{
    return first({"web/recording_history_debug.html"});
}

std::optional<QString> HistoryPages::listPage() const
{
    return first({"web/recording_history.html", "recording_history.html"});
}

std::optional<QString> HistoryPages::detailPage() const
{
    return first({"web/recording_detail.html", "recording_detail.html"});
}

QStringList HistoryPages::topLevelHtml() const
{
    QStringList pages;
    for (const QString& resource : all()) {
        if (!resource.contains(u'/') && resource.endsWith(u".html"))
            pages.append(resource);
    }
    return pages;
}

QStringList HistoryPages::all() const
{
    return m_listing();
}

HistoryPages::Listing HistoryPages::compiledResources()
{
    return [] {
        const QString root = AppPaths::resourcePath(QString());
        QStringList resources;
        QDirIterator files(root, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            // Cutting off the root's length leaves the relative form in which the candidates are
            // written.
            const QString relative = files.next().mid(root.size());
            if (!relative.startsWith(u"qt"))
                resources.append(relative);
        }
        // QDirIterator promises no order, so sorting makes the listing stable.
        resources.sort();
        return resources;
    };
}
