#include "ui/kit/ColorFromHex.h"

#include <gtest/gtest.h>

namespace {

struct HexCase {
    const char16_t* text;
    int red, green, blue, alpha;
};

const HexCase cases[] = {
    {u"7ED321", 126, 211, 33, 255},
    {u"#FFF", 255, 255, 255, 255},
    {u"FFF", 255, 255, 255, 255},
    {u"F0F", 255, 0, 255, 255},
    {u"f80", 255, 136, 0, 255},
    {u"80FF0000", 255, 0, 0, 128},
    {u"  #7ED321; ", 126, 211, 33, 255},
    {u"(7ED321)", 126, 211, 33, 255},
    {u"GGGGGG", 0, 0, 0, 255},          // six characters, no hex digit: v stays 0
    {u"0X12AB", 0, 18, 171, 255},       // the prefix counts as characters but not as digits
    {u"12G456", 0, 0, 18, 255},         // digits stop at the first non-digit
    {u"", 1, 1, 0, 1},
    {u"7E D321", 1, 1, 0, 1},           // an inner space stays: seven characters
    {u"#12345", 1, 1, 0, 1},
    {u"#", 1, 1, 0, 1},
    {u"\u00e9\u00e9\u00e9", 0, 0, 0, 255},    // letters of any script are kept and counted
    {u"e\u0301e\u0301e\u0301", 0, 0, 238, 255}, // e + combining accent: one character each
    {u"\U0001F600FFF\U0001F600", 255, 255, 255, 255}, // emoji are not alphanumeric: trimmed
};

} // namespace

TEST(ColorFromHex, FollowsTheTableOfLengths)
{
    for (const HexCase& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const QColor colour = colorFromHex(text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(colour.isValid());
        EXPECT_EQ(colour.spec(), QColor::Rgb);
        EXPECT_EQ(colour.red(), c.red);
        EXPECT_EQ(colour.green(), c.green);
        EXPECT_EQ(colour.blue(), c.blue);
        EXPECT_EQ(colour.alpha(), c.alpha);
    }
}
