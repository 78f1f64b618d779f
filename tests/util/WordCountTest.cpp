/*
 * Checks countWords() against a table of texts, one test per row. Ideographs and full-width
 * punctuation count singly, while a run of letters or digits counts once.
 */
#include "util/WordCount.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char16_t* text;
    int words;
};

class WordCountTest : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(WordCountTest, Counts)
{
    const Case& c = GetParam();
    EXPECT_EQ(countWords(QString::fromUtf16(c.text)), c.words) << QString::fromUtf16(c.text).toStdString();
}

// "Hello世界 abc" gives 4: Hello, 世, 界, abc. An ideographic space counts between characters (中,
// space, 文: 3) but not at the ends.
INSTANTIATE_TEST_SUITE_P(
    Texts, WordCountTest,
    ::testing::Values(Case{u"", 0}, Case{u" \t\r\n\u2028\u0085 ", 0},
                      Case{u"Hello世界 abc", 4}, Case{u"hello world", 2}, Case{u"abc123", 1},
                      Case{u"3.14", 2}, Case{u"四个汉字，两个。", 8}, Case{u"word中文", 3},
                      Case{u"中文word", 3}, Case{u"don't", 2}, Case{u"a-b,c", 3},
                      Case{u"a😀b", 2}, Case{u"+=*", 0}, Case{u"ひらがなカタカナ", 1}, Case{u"한국어", 1},
                      Case{u"\u3000中\u3000", 1}, Case{u"中\u3000文", 3}, Case{u"\uFF11\uFF12", 2},
                      Case{u"12", 1}, Case{u"e\u0301t", 2}, Case{u"\u3007", 1},
                      Case{u"\U00020000\U0002EBEF", 2}, Case{u"Ⅻ", 1}));
