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
