// The provisioned ONNX Runtime loads and runs a model made at test time.
#include "support/TestEnvironment.h"

#include <onnxruntime_cxx_api.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(OnnxRuntime, OpensAModelAndListsItsInputs)
{
    const QString model = TestEnvironment::home() + QStringLiteral("/probe.onnx");
    QString output;
    ASSERT_EQ(TestEnvironment::run(QStringLiteral("/usr/bin/python3"),
                                   {TestEnvironment::sourceDir() + QStringLiteral("/tests/support/models/make_probe_model.py"),
                                    model},
                                   &output),
              0)
        << output.toStdString();

    EXPECT_EQ(std::string(Ort::GetVersionString()), "1.23.2");
    Ort::Env env(ORT_LOGGING_LEVEL_WARNING, "probe");
    Ort::Session session(env, model.toUtf8().constData(), Ort::SessionOptions());
    Ort::AllocatorWithDefaultOptions allocator;
    std::vector<std::string> inputs;
    for (size_t i = 0; i < session.GetInputCount(); ++i)
        inputs.emplace_back(session.GetInputNameAllocated(i, allocator).get());
    EXPECT_EQ(inputs, (std::vector<std::string>{"speech", "speech_lengths"}));
}

TEST(OnnxRuntime, AMissingModelIsAnExceptionNotACrash)
{
    Ort::Env env(ORT_LOGGING_LEVEL_FATAL, "probe");
    EXPECT_THROW(Ort::Session(env, "/nonexistent/model.onnx", Ort::SessionOptions()), Ort::Exception);
}
