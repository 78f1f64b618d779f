#include "util/LogText.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(LogText, BooleansAndNumbersAsTheLogWritesThem)
{
    EXPECT_EQ(LogText::boolean(true), QStringLiteral("true"));
    EXPECT_EQ(LogText::boolean(false), QStringLiteral("false"));
    const std::pair<double, const char*> numbers[] = {
        {16000, "16000.0"}, {44100.5, "44100.5"}, {11025.25, "11025.25"}, {0.1, "0.1"},
        {-3, "-3.0"},       {0, "0.0"},           {std::nan(""), "nan"},
    };
    for (const auto& [value, text] : numbers)
        EXPECT_EQ(LogText::number(value), QLatin1String(text)) << text;
}
