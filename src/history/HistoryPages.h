#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Where the history web pages are among the application's resources. The listing is a seam:
// the resources compiled into the program by default, any set in tests.
class HistoryPages {
public:
    // Every resource's path relative to the resource root ("web/recording_history.html"), in a
    // stable order.
    using Listing = std::function<QStringList()>;

    explicit HistoryPages(Listing listing = compiledResources());

    // "web/recording_history_debug.html", which the view prefers when it opens.
    std::optional<QString> debugListPage() const;
    // "web/recording_history.html", else "recording_history.html".
    std::optional<QString> listPage() const;
    // "web/recording_detail.html", else "recording_detail.html".
    std::optional<QString> detailPage() const;
    // The top-level ".html" resources.
    QStringList topLevelHtml() const;
    QStringList all() const;

    // The application's own resources (not Qt's: their top folders start with "qt").
    static Listing compiledResources();

private:
    std::optional<QString> first(std::initializer_list<const char*> candidates) const;

    Listing m_listing;
};
