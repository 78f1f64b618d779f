/*
 * Checks how the long audio records are read from JSON: which members are required, which may be
 * missing or null, and which wrong types are put up with. The tests feed short texts through one
 * helper, which also checks that a failed read reports a problem and a good one does not. Most
 * cases are tables, with item variants built from one complete item.
 */
#include "services/LongAudioAIProcessResponse.h"
#include "services/LongAudioDetail.h"
#include "services/LongAudioHistoryResponse.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Text that doesn't parse gives a null document and so comes out as an empty array. A misspelt
// case would then look like a record rejected for not being an object.
QJsonValue json(const QByteArray& text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

// Holds for every read in these tests: the problem text is filled exactly when no record comes
// back.
template <typename T>
std::optional<T> read(const QByteArray& text)
{
    QString problem;
    std::optional<T> record = T::fromJson(json(text), &problem);
    EXPECT_EQ(record.has_value(), problem.isEmpty()) << problem.toStdString();
    return record;
}

// Has just the required members. It must end in its closing brace, because tests add members by
// inserting before the last character.
const QByteArray kItem = R"({"id":"a","text":"t","words_count":3,"created_at":"2024-05-01","audio_duration":61})";

} // namespace

TEST(LongAudioRecords, HistoryPages)
{
    struct Case {
        const char* name;
        QByteArray page;
        std::optional<bool> hasMore; // absent: the page fails
        qint64 pageCount = 0;
        int items = 0;
    };
    // The page's own numbers are read leniently: has_more is true for true or 1, while "true" and
    // 1.5 count as false, and page_count "3" or null gives 0. The list is strict: if it is
    // missing, not an array or holds one bad item, the whole page fails.
    const Case cases[] = {
        {"complete", R"({"has_more":true,"page_count":3,"list":[)" + kItem + "," + kItem + "]}", true, 3, 2},
        {"has_more 1", R"({"has_more":1,"list":[]})", true, 0, 0},
        {"has_more 0", R"({"has_more":0,"list":[]})", false, 0, 0},
        {"has_more as text", R"({"has_more":"true","page_count":"3","list":[]})", false, 0, 0},
        {"has_more fractional, page_count null", R"({"has_more":1.5,"page_count":null,"list":[]})", false, 0, 0},
        {"no list", R"({"has_more":true})", {}, 0, 0},
        {"list of text", R"({"list":"a"})", {}, 0, 0},
        {"an item without words_count", R"({"list":[{"id":"a","text":"t","created_at":"c","audio_duration":1}]})", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<LongAudioHistoryResponse> page = read<LongAudioHistoryResponse>(c.page);
        ASSERT_EQ(page.has_value(), c.hasMore.has_value());
        if (page) {
            EXPECT_EQ(page->hasMore, *c.hasMore);
            EXPECT_EQ(page->pageCount, c.pageCount);
            EXPECT_EQ(page->list.size(), c.items);
        }
    }
}

TEST(LongAudioRecords, ItemsAndDetails)
{
    const std::optional<LongAudioItem> item = read<LongAudioItem>(kItem);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->audioDuration, 61.0);
    EXPECT_EQ(item->wordsCount, 3);
    EXPECT_FALSE(item->summary);

    struct Case {
        const char* name;
        QByteArray extra; // members added to a complete item
        bool reads;
    };
    const Case cases[] = {
        {"summary null", R"("summary":null)", true},
        {"every optional", R"("status":"done","summary":"s","keypoints":["k"],"topic":"x","mind_map_url":"https://m")", true},
        {"keypoints as text", R"("keypoints":"k")", false},
        {"words_count fractional", R"("words_count":3.5)", false},
        {"audio_duration as text", R"("audio_duration":"61")", false},
        {"unknown members", R"("other":[1,2])", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray text = kItem;
        // Inserts before the closing brace, so 61} becomes 61,"summary":null}. A member kItem
        // already has then appears twice and the later value counts: words_count 3 followed by 3.5
        // fails.
        text.insert(text.size() - 1, "," + c.extra);
        EXPECT_EQ(read<LongAudioItem>(text).has_value(), c.reads);
        EXPECT_EQ(read<LongAudioDetail>(text).has_value(), c.reads);
    }

    const std::optional<LongAudioDetail> detail = read<LongAudioDetail>(kItem);
    ASSERT_TRUE(detail);
    EXPECT_FALSE(detail->audioUrl);
    QByteArray withAudio = kItem;
    withAudio.insert(withAudio.size() - 1, R"(,"audio_url":"https://a/b.m4a","keypoints":["k"])");
    EXPECT_EQ(read<LongAudioDetail>(withAudio)->audioUrl, QStringLiteral("https://a/b.m4a"));
    EXPECT_EQ(read<LongAudioDetail>(withAudio)->keypoints, QStringList{QStringLiteral("k")});
}

TEST(LongAudioRecords, AIResults)
{
    // No member is required, so an empty object reads as a default record, but a wrong type or an
    // array at the top still fails.
    const std::optional<LongAudioAIProcessResponse> empty = read<LongAudioAIProcessResponse>("{}");
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, LongAudioAIProcessResponse{});
    EXPECT_FALSE(read<LongAudioAIProcessResponse>(R"({"keywords":"a"})"));
    EXPECT_FALSE(read<LongAudioAIProcessResponse>("[]"));
    const auto full = read<LongAudioAIProcessResponse>(R"({"processed_text":"p","summary":null,"keywords":[],"todos":["t"]})");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->processedText, QStringLiteral("p"));
    EXPECT_FALSE(full->summary);
    EXPECT_EQ(full->keywords, QStringList());
}
