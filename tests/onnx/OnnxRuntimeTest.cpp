// The provisioned ONNX Runtime, opened as the program opens it, loads and runs a model made at
// test time; a file that is not the runtime is an error that says why.
#include "localASR/ONNXRuntimeLibrary.h"
#include "support/TestEnvironment.h"

#include <onnxruntime_cxx_api.h>

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

TEST(OnnxRuntime, OpensThroughTheRunPathAndListsAModelsInputs)
{
    // The model is generated by a script into the test home; a non-zero exit stops the test here,
    // with the script's output as the message.
    const QString model = TestEnvironment::home() + QStringLiteral("/probe.onnx");
    QString output;
    ASSERT_EQ(TestEnvironment::run(QStringLiteral("/usr/bin/python3"),
                                   {TestEnvironment::sourceDir() + QStringLiteral("/tests/support/models/make_probe_model.py"),
                                    model},
                                   &output),
              0)
        << output.toStdString();

    // The first load, asked for by several threads at once (a preload and recognitions may be).
    std::vector<std::future<std::optional<Error>>> loads;
    // std::launch::async gives each call a thread of its own, so the four loads can overlap. The
    // default policy could put them off until get() and run them one after another.
    for (int i = 0; i < 4; ++i)
        loads.push_back(std::async(std::launch::async, &ONNXRuntimeLibrary::ensureLoaded));
    for (auto& load : loads) {
        const std::optional<Error> failure = load.get();
        // An empty optional is success. The loop stops at the first failure, since nothing below
        // can run without the library.
        ASSERT_FALSE(failure) << failure->description.toStdString();
    }
    EXPECT_EQ(ONNXRuntimeLibrary::version(), QStringLiteral("1.23.2"));
    Ort::Env env(ORT_LOGGING_LEVEL_WARNING, "probe");
    Ort::Session session(env, model.toUtf8().constData(), Ort::SessionOptions());
    Ort::AllocatorWithDefaultOptions allocator;
    std::vector<std::string> inputs;
    // GetInputNameAllocated returns an owning pointer that lives until the end of the statement,
    // so the name is copied into a std::string at once.
    for (size_t i = 0; i < session.GetInputCount(); ++i)
        inputs.emplace_back(session.GetInputNameAllocated(i, allocator).get());
    EXPECT_EQ(inputs, (std::vector<std::string>{"speech", "speech_lengths"}));
}

TEST(OnnxRuntime, AMissingModelIsAnExceptionNotACrash)
{
    // Loaded here as well, so that the test also holds when it is run alone or first.
    ASSERT_FALSE(ONNXRuntimeLibrary::ensureLoaded());
    Ort::Env env(ORT_LOGGING_LEVEL_FATAL, "probe");
    EXPECT_THROW(Ort::Session(env, "/nonexistent/model.onnx", Ort::SessionOptions()), Ort::Exception);
}

TEST(OnnxRuntime, AFileThatIsNotTheRuntimeSaysWhy)
{
    // Two ways to fail: the first path does not exist, so opening it fails; the second is a real
    // library that opens but lacks the runtime's entry point. Each reason must name its file.
    const struct {
        QString file;
        QString reason;
    } cases[] = {
        {QStringLiteral("/nonexistent/libonnxruntime.so.1"), QStringLiteral("/nonexistent/libonnxruntime.so.1")},
        {QStringLiteral("libm.so.6"), QStringLiteral("libm.so.6 没有 OrtGetApiBase")},
    };
    for (const auto& [file, reason] : cases) {
        const Result<const OrtApi*> opened = ONNXRuntimeLibrary::open(file);
        ASSERT_FALSE(opened) << file.toStdString();
        EXPECT_TRUE(opened.error().description.startsWith(QStringLiteral("无法载入 ONNX Runtime: ")))
            << opened.error().description.toStdString();
        EXPECT_TRUE(opened.error().description.contains(reason)) << opened.error().description.toStdString();
    }
}
