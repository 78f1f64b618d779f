// A destroyed window's textures go at once, though the window that stays shown draws nothing.
#include "qml/kit/WindowTextures.h"

#include "support/TestEnvironment.h"

#include <QFile>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQuickView>
#include <QQuickWindow>
#include <QSGTexture>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Images whose texture the test follows: the last one made is kept in `made`.
class FollowedFactory : public QQuickTextureFactory {
public:
    // Holds a reference to the caller's pointer, so that pointer has to outlive the factory, the
    // provider and the engine that owns them.
    explicit FollowedFactory(QPointer<QSGTexture>& made) : m_made(made) {}
    QSGTexture* createTexture(QQuickWindow* window) const override
    {
        QImage image(textureSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        QSGTexture* texture = window->createTextureFromImage(image);
        // QSGTexture is a QObject, so this QPointer turns null by itself when the texture is
        // deleted. The test can watch its end without ever touching freed memory.
        m_made = texture;
        return texture;
    }
    QSize textureSize() const override { return {32, 32}; }
    // 32 by 32 pixels at 4 bytes each, 4096 in all, which matches the ARGB32 image made above.
    int textureByteCount() const override { return 32 * 32 * 4; }

private:
    QPointer<QSGTexture>& m_made;
};

class FollowedProvider : public QQuickImageProvider {
public:
    // The Texture type makes Qt Quick ask requestTexture for the image rather than requestImage.
    explicit FollowedProvider(QPointer<QSGTexture>& made) : QQuickImageProvider(Texture), m_made(made) {}
    QQuickTextureFactory* requestTexture(const QString&, QSize* size, const QSize&) override
    {
        *size = {32, 32};
        return new FollowedFactory(m_made);
    }

private:
    QPointer<QSGTexture>& m_made;
};

} // namespace

TEST(WindowTextures, ADestroyedWindowsTexturesGoWhileTheWindowThatStaysIsIdle)
{
    // As the overlay's pill: shown, drawn, then idle.
    QQuickWindow stays;
    stays.resize(60, 40);
    stays.show();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return stays.isExposed(); }));

    QTemporaryDir folder;
    const QString page = folder.filePath(QStringLiteral("Page.qml"));
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("import QtQuick\nImage { source: \"image://followed/one\"; width: 32; height: 32 }\n");
    file.close();
    // Declared before the view, so it is destroyed after it, and the references to it in the
    // provider and factories stay valid.
    QPointer<QSGTexture> texture;
    auto closing = std::make_unique<QQuickView>();
    // The engine takes ownership of the provider.
    closing->engine()->addImageProvider(QStringLiteral("followed"), new FollowedProvider(texture));
    closing->setSource(QUrl::fromLocalFile(page));
    ASSERT_EQ(closing->status(), QQuickView::Ready);
    // Registered before the view is shown, so it is in place before the first texture is made.
    WindowTextures::releaseWhenDestroyed(*closing);
    closing->show();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !texture.isNull(); })) << "the image was drawn";

    // Destroys the view and its engine. From here nothing in the test asks the remaining window to
    // draw, so the texture has to go without a frame from it.
    closing.reset();
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return texture.isNull(); }));
}
