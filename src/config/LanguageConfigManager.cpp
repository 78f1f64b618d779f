/*
 * Reads the language list once, at construction, and later turns it into checkable menu actions.
 * The list as a whole must have the right shape or nothing is loaded, while a single incomplete
 * entry is merely left out. An action's icon is either text painted into a small pixmap or a
 * themed symbol, depending on the characters in the entry's icon string.
 */
#include "LanguageConfigManager.h"

#include "platform/store/AppPaths.h"
#include "platform/system/ThemeIcon.h"
#include "util/Logger.h"
#include "util/PropertyListReader.h"

#include <QAction>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

#include <unicode/uchar.h>

#include <algorithm>

namespace {

constexpr int kIconSize = 16;

QIcon drawnTextIcon(const QString& text)
{
    QPixmap pixmap(kIconSize, kIconSize);
    // A new pixmap has undefined contents, so it must be cleared even when no text is drawn.
    pixmap.fill(Qt::transparent);
    if (!text.isEmpty()) {
        QFont font = QGuiApplication::font();
        font.setPixelSize(14);
        const QSizeF size = QFontMetricsF(font).size(Qt::TextSingleLine, text);
        QPainter painter(&pixmap);
        painter.setFont(font);
        painter.setPen(QGuiApplication::palette().color(QPalette::WindowText));
        // Centres the text by its measured size: 12 wide and 18 high gives x = (16 - 12) / 2 = 2
        // and y = (16 - 18) / 2 = -1, so a glyph that is too tall overhangs equally above and
        // below.
        const QRectF rect(QPointF((kIconSize - size.width()) / 2, (kIconSize - size.height()) / 2), size);
        painter.drawText(rect, Qt::TextSingleLine, text);
    }
    return QIcon(pixmap);
}

} // namespace

LanguageConfigManager& LanguageConfigManager::shared()
{
    static LanguageConfigManager instance(AppPaths::resourcePath(QStringLiteral("LanguageConfig.plist")));
    return instance;
}

LanguageConfigManager::LanguageConfigManager(const QString& resourcePath)
{
    loadLanguageConfig(resourcePath);
}

void LanguageConfigManager::loadLanguageConfig(const QString& resourcePath)
{
    QFile file(resourcePath);
    // Stays unset until the shape is verified, which keeps an unusable resource apart from a valid
    // but empty list.
    std::optional<QVariantList> entries;
    if (file.open(QIODevice::ReadOnly)) {
        const Result<QVariant> root = PropertyListReader::read(file.readAll());
        const QVariant languages = root.ok() && root.value().typeId() == QMetaType::QVariantMap
            ? root.value().toMap().value(QStringLiteral("languages")) : QVariant();
        const QVariantList list = languages.toList();
        // True for an empty list as well, and toList() gives an empty list for other types, so the
        // type of the value itself is checked below.
        const bool allDictionaries = std::all_of(list.begin(), list.end(), [](const QVariant& entry) {
            return entry.typeId() == QMetaType::QVariantMap;
        });
        if (languages.typeId() == QMetaType::QVariantList && allDictionaries)
            entries = list;
    }
    if (!entries) {
        VLOG_INFO(QStringLiteral("无法加载语言配置文件"));
        return;
    }

    QList<LanguageConfig> loaded;
    for (const QVariant& entry : *entries) {
        if (auto language = LanguageConfig::fromDictionary(entry.toMap()))
            loaded.append(*language);
    }
    m_languages = loaded;
    VLOG_INFO(QStringLiteral("已加载 %1 个语言配置").arg(m_languages.size()));
}

bool LanguageConfigManager::isDrawnAsText(const QString& icon)
{
    // Works on whole code points because many emoji take two UTF-16 units. A flag made of two
    // regional indicators passes; "globe" fails at its first letter.
    for (const uint scalar : icon.toUcs4()) {
        if (!u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_EMOJI))
            return false;
    }
    return true;
}

QList<QAction*> LanguageConfigManager::createLanguageMenuItems(const QString& currentLanguage, QObject* target) const
{
    QList<QAction*> items;
    for (const LanguageConfig& language : m_languages) {
        auto* item = new QAction(language.description, target);
        if (isDrawnAsText(language.icon)) {
            item->setIcon(drawnTextIcon(language.icon));
        } else {
            item->setIcon(ThemeIcon::forSymbol(language.icon));
        }
        item->setData(language.code);
        item->setCheckable(true);
        item->setChecked(language.code == currentLanguage);
        // With target as the context object the connection ends when target is destroyed. The slot
        // is looked up by name at run time, so a target without it only causes the warning.
        QObject::connect(item, &QAction::triggered, target, [target, item] {
            if (!QMetaObject::invokeMethod(target, "selectLanguage", Q_ARG(QAction*, item)))
                VLOG_WARNING(QStringLiteral("[Language] 菜单目标无法选择语言"));
        });
        items.append(item);
        if (language.separatorAfter) {
            auto* separator = new QAction(target);
            separator->setSeparator(true);
            items.append(separator);
        }
    }
    return items;
}
