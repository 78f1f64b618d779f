// Any bytes as the settings file: loaded, every key it names read through every typed getter,
// then one value written back.
#include "FuzzSupport.h"

#include "platform/store/SettingsStore.h"

#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content = FuzzSupport::bytes(data, size);
    {
        SettingsStore store({.filePath = FuzzSupport::writeFile(QStringLiteral("settings.json"), content),
                             .warning = [](const QString&) {}});
        QStringList keys = QJsonDocument::fromJson(content).object().keys();
        keys << QStringLiteral("absent");
        for (const QString& key : keys) {
            store.object(key);
            store.contains(key);
            store.string(key);
            store.boolean(key);
            store.integer(key);
            store.doubleValue(key);
            store.date(key);
            store.data(key);
        }
        store.setInteger(QStringLiteral("written"), qint64(size));
    }
    FuzzSupport::clear();
    FuzzSupport::settle();
    return 0;
}
