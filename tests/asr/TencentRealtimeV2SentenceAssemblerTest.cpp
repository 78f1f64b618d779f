/*
 * Feeds scripted messages to a fresh assembler and checks what apply() returns after each one,
 * then what has built up behind it. Messages come in two forms, a sentence with an id or a result
 * slice with an index, and the small builders below make one of either. Finished pieces collect in
 * stableSentences(), finalText() joins them, and textShown() also includes the unfinished tail.
 * The second test looks at the stored sentence itself and at reset().
 */
#include "asr/tencent_realtime_v2/TencentRealtimeV2SentenceAssembler.h"

#include "AsrPrinters.h"

#include <gtest/gtest.h>

namespace {

// In the scripts type 1 is a finished sentence, which raises the stable count, and type 0 is one
// still being spoken.
TencentRealtimeV2Message sentence(qint64 id, qint64 type, const QString& text)
{
    return {.sentences = TencentRealtimeV2Sentence{.sentence = text, .sentenceType = type, .sentenceId = id,
                                                   .speakerId = 0, .startTime = 0, .endTime = 0}};
}

// Here type 2 is the finished one, while 0 and 1 leave the stable count alone. The times 5 and 9
// are there to be found again in the stored sentence.
TencentRealtimeV2Message slice(qint64 index, qint64 type, const QString& text)
{
    return {.result = TencentRealtimeV2ResultPayload{.sliceType = type, .index = index, .startTime = 5,
                                                     .endTime = 9, .voiceTextStr = text}};
}

struct Step {
    TencentRealtimeV2Message message;
    // A list, because one message can report nothing (a blank slice), one text, or two when it
    // carries both forms.
    QStringList partialTexts;
};

struct Script {
    const char* name;
    QList<Step> steps;
    QString finalText;
    int stableCount;
    QString textShown; // the ending of a session without its final result
};

} // namespace

TEST(TencentRealtimeV2SentenceAssembler, Scripts)
{
    // One message with both forms. The sentence is reported with its blank, "ab ", and the slice
    // trimmed, "abc".
    TencentRealtimeV2Message both = sentence(0, 0, "ab ");
    both.result = slice(0, 0, " abc ").result;
    const Script scripts[] = {
        {"sentence form",
         {{sentence(0, 0, "x"), {"x"}}, {sentence(0, 1, "X"), {"X"}}, {sentence(1, 0, "y"), {"Xy"}},
          {sentence(1, 1, "Y"), {"XY"}}},
         "XY", 2, "XY"},
        {"the sentence being spoken follows the finished ones",
         {{sentence(0, 1, "你好，"), {"你好，"}}, {sentence(1, 0, "我们一起 "), {"你好，我们一起 "}}}, "你好，", 1,
         "你好，我们一起"},
        {"stable by key order, not arrival", {{sentence(10, 1, "十"), {"十"}}, {sentence(2, 1, "二"), {"二十"}}},
         "二十", 2, "二十"},
        {"a corrected sentence replaces the earlier one",
         {{sentence(1, 1, "fist"), {"fist"}}, {sentence(1, 1, "first"), {"first"}}}, "first", 1, "first"},
        {"an unfinished sentence with a stable id shows twice",
         {{sentence(1, 1, "A"), {"A"}}, {sentence(1, 0, "A2"), {"AA2"}}}, "A", 1, "AA2"},
        {"unfinished text keeps its blank; the latest text is trimmed", {{sentence(0, 0, "hi "), {"hi "}}}, "hi", 0, "hi"},
        {"empty sentence still reported", {{sentence(0, 0, ""), {""}}}, "", 0, ""},
        {"result form shows the slice alone and joins finished slices by index",
         {{slice(3, 1, "wor"), {"wor"}}, {slice(3, 2, " world "), {"world"}}, {slice(1, 2, "hello"), {"hello"}},
          {slice(4, 0, "tail"), {"tail"}}},
         "helloworld", 2, "helloworldtail"},
        {"a blank result does nothing, even finished", {{slice(0, 2, " \n "), {}}}, "", 0, ""},
        {"unfinished slices only: the final text is the last one", {{slice(0, 1, " abc "), {"abc"}}, {slice(0, 1, "abcd"), {"abcd"}}},
         "abcd", 0, "abcd"},
        {"both forms: sentence first, result last", {{both, {"ab ", "abc"}}}, "abc", 0, "abc"},
        {"neither form", {{TencentRealtimeV2Message{.final = 1}, {}}}, "", 0, ""},
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.name);
        TencentRealtimeV2SentenceAssembler assembler;
        for (const Step& step : script.steps)
            EXPECT_EQ(assembler.apply(step.message), step.partialTexts);
        // With no stable sentence the final text falls back to the latest partial, trimmed: "hi "
        // gives "hi" with a stable count of 0.
        EXPECT_EQ(assembler.finalText(), script.finalText);
        EXPECT_EQ(assembler.stableSentences().size(), script.stableCount);
        EXPECT_EQ(assembler.textShown(), script.textShown);
    }
}

TEST(TencentRealtimeV2SentenceAssembler, FinishedSliceBecomesASentence)
{
    TencentRealtimeV2SentenceAssembler assembler;
    assembler.apply(slice(3, 2, "X"));
    // The slice's index becomes the sentence id, slice type 2 becomes sentence type 1, and the
    // speaker, which a slice does not have, becomes -1.
    const TencentRealtimeV2Sentence expected{.sentence = "X", .sentenceType = 1, .sentenceId = 3, .speakerId = -1,
                                             .startTime = 5, .endTime = 9};
    ASSERT_EQ(assembler.stableSentences().size(), 1);
    EXPECT_EQ(assembler.stableSentences().first(), expected);
    // A stored sentence keeps its text as received.
    assembler.apply(sentence(4, 1, " Y "));
    EXPECT_EQ(assembler.finalText(), "X Y ");
    assembler.reset();
    EXPECT_EQ(assembler.finalText(), "");
    EXPECT_TRUE(assembler.stableSentences().isEmpty());
}
