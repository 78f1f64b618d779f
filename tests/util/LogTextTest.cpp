#include "util/DecimalText.h"
#include "util/LogText.h"

#include <gtest/gtest.h>

TEST(LogText, BooleansAndRatesAsTheLogWritesThem)
{
    EXPECT_EQ(LogText::boolean(true), QStringLiteral("true"));
    EXPECT_EQ(LogText::boolean(false), QStringLiteral("false"));
    // Rates go through DecimalText, as every other number of the log does.
    for (const auto& [rate, text] : {std::pair{16000.0, "16000.0"}, {44100.5, "44100.5"}, {11025.25, "11025.25"}})
        EXPECT_EQ(DecimalText::shortest(rate), QLatin1String(text)) << text;
}

TEST(LogText, LengthsCountCharactersAsTheUserDoes)
{
    EXPECT_EQ(LogText::length(QString()), QStringLiteral("长度 0"));
    EXPECT_EQ(LogText::length(QStringLiteral("你好 ok")), QStringLiteral("长度 5"));
    EXPECT_EQ(LogText::length(QStringLiteral("🎤𠀀")), QStringLiteral("长度 2")); // beyond the BMP: one each
}
