/*
 * Supplies the dependencies of a realtime test view model from a listening local engine, a PCM
 * feed the test fills and credentials it can replace. Both dependencies are callbacks that read
 * the members when called, so a change to a member between sessions reaches the next one.
 */
#pragma once

#include "asr/FeedableAudioSource.h"
#include "support/FakeRealtimeEngine.h"
#include "ui/pages/testing/TencentRealtimeTestViewModel.h"

#include <gtest/gtest.h>

// A test view model wired to a local fake engine and a PCM feed instead of the microphone.
struct RealtimeTestSetup {
    FakeRealtimeEngine engine{QStringLiteral("fakeSecretKey42")};
    std::shared_ptr<FeedableAudioSource::State> audio = std::make_shared<FeedableAudioSource::State>();
    // The blanks and the newline around the ids let a test see that they are trimmed.
    TencentRealtimeV2Credentials credentials{" 1250000001 ", "AKIDfake0123456789\n", "fakeSecretKey42"};

    RealtimeTestSetup()
    {
        QString problem;
        EXPECT_TRUE(engine.listen(&problem)) << problem.toStdString();
    }

    // The callbacks capture this, so the setup has to outlive the view model: declare it first.
    // The audio state is shared by pointer, which ties the source made here to the feed the test
    // holds.
    TencentRealtimeTestViewModel::Dependencies dependencies()
    {
        return {
            .credentials = [this] { return credentials; },
            .environment = [this] {
                return TencentRealtimeV2Environment{
                    .host = engine.host(),
                    .extraCaCertificates = engine.caCertificates(),
                    .makeAudioSource = [audio = audio] { return std::make_unique<FeedableAudioSource>(audio); },
                    .requestMicrophonePermission = [](std::function<void(bool)> answer) { answer(true); },
                };
            },
        };
    }
};
