// The missing trust store's message names a package to install: at whatever width the sign-in
// sheet's error line has, the name stays on one line, as the line breaks it (Text.Wrap at 11 px).
#include "util/CertificateTrouble.h"

#include <QFont>
#include <QGuiApplication>
#include <QTextLayout>

#include <gtest/gtest.h>

TEST(CertificateMessageWrap, ThePackageNameIsNeverSplitAcrossLines)
{
    const QString text = CertificateTrouble::text(CertificateTrouble::Kind::NoTrustStore);
    const QString name = QStringLiteral("ca\u2060-\u2060certificates");
    const qsizetype start = text.indexOf(name);
    ASSERT_GE(start, 0) << text.toStdString();

    QFont font = QGuiApplication::font();
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

    // From a width that holds the name on a line of its own up to one that holds the whole text.
    for (int width = 110; width <= 520; ++width) {
        QTextLayout layout(text, font);
        layout.setTextOption(option);
        layout.beginLayout();
        QList<int> lineStarts;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lineStarts << line.textStart();
        }
        layout.endLayout();
        for (const int lineStart : lineStarts)
            EXPECT_FALSE(lineStart > start && lineStart < start + name.size())
                << "width " << width << ": a line begins at \"" << text.mid(lineStart).toStdString() << "\"";
    }
}
