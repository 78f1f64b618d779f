#pragma once

#include "api/APIClient.h"
#include "base/Dispatch.h"
#include "platform/store/FileSecretStore.h"
#include "support/FakeApiServer.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"
#include "util/AppConfig.h"
#include "util/Logger.h"
#include "util/SettingsManager.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>


// Collects the one outcome of a callback that may run on any thread; counts the calls and
// whether the (last) call ran on the main thread.
template <typename T>
class Outcome {
public:
    auto callback()
    {
        return [this](T value) {
            QMutexLocker lock(&m_mutex);
            m_value = std::move(value);
            ++m_calls;
            m_onMainThread = Dispatch::isMainThread();
        };
    }

    // Runs the event loop until the callback has run; fails the test when it does not.
    const T& wait(std::chrono::milliseconds timeout = TestEnvironment::Patience)
    {
        const bool arrived = TestEnvironment::waitUntil([this] { return calls() > 0; }, timeout);
        EXPECT_TRUE(arrived) << "the completion did not run";
        QMutexLocker lock(&m_mutex);
        if (!m_value)
            throw std::runtime_error("no outcome");
        return *m_value;
    }

    int calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    bool ranOnMainThread() const
    {
        QMutexLocker lock(&m_mutex);
        return m_onMainThread;
    }

private:
    mutable QMutex m_mutex;
    std::optional<T> m_value;
    int m_calls = 0;
    bool m_onMainThread = false;
};

// A fake API server as the configured base address, a shared API client that waits for a reply
// as long as a loaded machine may need, and a fresh settings store (token in a file).
class ApiTestFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_server = std::make_unique<FakeApiServer>();
        pointApiAt(m_server->baseUrl());
        useClientTimeoutFor(FakeApiServer::Reply{});
        SettingsManager::replaceDefaultsForTesting(std::make_shared<SettingsStore>(SettingsStore::Options{
            .filePath = m_folder.filePath(QStringLiteral("settings.json")),
            .secrets = std::make_unique<FileSecretStore>(m_folder.filePath(QStringLiteral("secrets.json"))),
            .secretKeys = SettingsManager::secretKeys(),
        }));
        m_logStart = logText().size();
    }

    void TearDown() override
    {
        AppConfig::setCurrentForTesting(AppConfig::defaults());
        APIClient::replaceSharedForTesting(nullptr);
    }

    // The shared client's time-out for a server that answers with reply: the tests' patience, so
    // that only a fault misses an answer; short when the reply never comes, whose time-out is
    // what the test waits for.
    static void useClientTimeoutFor(const FakeApiServer::Reply& reply)
    {
        const std::chrono::milliseconds timeout =
            reply.fault == FakeApiServer::Fault::NeverAnswer ? kNoAnswerTimeout : TestEnvironment::Patience;
        APIClient::replaceSharedForTesting(std::make_shared<APIClient>(APIClient::Options{.timeout = timeout}));
    }
    static constexpr std::chrono::milliseconds kNoAnswerTimeout{600};

    static void pointApiAt(const QUrl& baseUrl)
    {
        AppConfig config = AppConfig::defaults();
        config.apiBaseUrl = baseUrl;
        AppConfig::setCurrentForTesting(config);
    }
    // A base address where nothing listens.
    static QUrl refusingBaseUrl() { return QUrl(QStringLiteral("http://127.0.0.1:9/api/")); }

    SettingsStore& settings() { return SettingsManager::defaults(); }
    FakeApiServer& server() { return *m_server; }

    // What the shared logger wrote since the test began.
    QString log() { return logText().mid(m_logStart); }

    static QString logText()
    {
        Logger::shared().flush();
        const QDir folder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        QString text;
        for (const QString& name : folder.entryList({QStringLiteral("vorlin-*.log")}, QDir::Files, QDir::Name)) {
            QFile file(folder.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(file.readAll());
        }
        return text;
    }

private:
    QTemporaryDir m_folder{TestEnvironment::home() + QStringLiteral("/api-XXXXXX")};
    std::unique_ptr<FakeApiServer> m_server;
    qsizetype m_logStart = 0;
};
