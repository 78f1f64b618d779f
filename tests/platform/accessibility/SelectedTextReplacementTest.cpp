// Reading and writing in place of a field's selection through bridges that count in different
// units, some of them otherwise than their toolkit's name suggests, some refusing: the units are
// told by each field's text, and only a write that came out exactly is kept.
#include "platform/accessibility/EditableText.h"
#include "platform/accessibility/SelectedTextReplacement.h"

#include <QList>

#include <functional>

#include <gtest/gtest.h>

namespace {

using Counting = AccessibleTextUnits::Counting;

// Offsets and insertion lengths are both UTF-16 units, so "a👍🏽好" has length 6.
const AccessibleTextUnits kQt = AccessibleTextUnits::forToolkit(QStringLiteral("Qt"));
// Two units in one bridge: offsets count characters, while insertion lengths count UTF-8 bytes.
// "a👍🏽好" ends at offset 4 but has length 12.
const AccessibleTextUnits kAtk = AccessibleTextUnits::forToolkit(QStringLiteral("gtk"));
// Says it is GTK and counts UTF-16 units.
const AccessibleTextUnits kLibreOffice{.offsets = Counting::Utf16Units, .insertLength = Counting::Utf8Bytes};
// Counts UTF-16 units and gives its text with U+FEFF after each character beyond the BMP.
const AccessibleTextUnits kGecko{.offsets = Counting::Utf16Units, .insertLength = Counting::Utf8Bytes, .padsNonBmp = true};

// The text as a padding bridge gives it.
QString padded(const QString& text)
{
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        result += text.at(i);
        // A low surrogate ends a character beyond the BMP, so the mark goes after the pair and
        // never inside it: "😀" grows from two units to three.
        if (text.at(i).isLowSurrogate())
            result += QChar(0xfeff);
    }
    return result;
}

// A field as a bridge shows it: reported units are what the bridge's toolkit name suggests,
// actual units what it really does with offsets and lengths.
class FakeField : public EditableText {
public:
    // The selection and the caret are given in the actual units, as the bridge itself would report
    // them.
    FakeField(AccessibleTextUnits reported, AccessibleTextUnits actual, QString text, Range selection, int caret)
        : content(std::move(text))
        , m_reported(reported)
        , m_actual(actual)
        , m_selection(selection)
        , m_caret(caret)
    {
    }

    AccessibleTextUnits toolkitUnits() const override { return m_reported; }
    // As the bus carries it: cut at a zero character.
    std::optional<QString> text(int start, int end) override
    {
        // Offsets are turned into string indexes by the actual units, whatever was reported, so a
        // caller that believes the wrong units gets the wrong piece, as from a real bridge. A
        // negative end means the end of the text.
        const qsizetype from = m_actual.indexOf(content, start);
        const qsizetype to = end < 0 ? content.size() : m_actual.indexOf(content, end);
        const QString part = content.mid(from, to - from);
        const QString sent = part.left(part.indexOf(QChar(0)) < 0 ? part.size() : part.indexOf(QChar(0)));
        return m_actual.padsNonBmp ? padded(sent) : sent;
    }
    // Counted in the actual units over the whole content, including anything behind a zero
    // character that text() would not show.
    std::optional<int> characterCount() override { return m_actual.offsetOf(content, content.size()) + miscount; }
    std::optional<int> selectionCount() override { return m_selection.start != m_selection.end ? 1 : 0; }
    std::optional<Range> selection() override
    {
        applyLateMove();
        return m_selection;
    }
    std::optional<int> caret() override
    {
        applyLateMove();
        return m_caret;
    }
    bool insert(int offset, const QString& text, int length) override
    {
        if (refuseInsert)
            return false;
        // Set directly rather than through move(), so it shows at once and is not counted in
        // moves.
        if (insertMovesCaret)
            m_caret = offset + length;
        // The bridge takes `length` in its own unit: too few cut the text, too many read past its
        // end (zeros and whatever follows, as Qt's does).
        QString taken;
        qsizetype at = 0;
        // Takes whole characters while they fit. "你好" sent with length 2 to a bridge that counts
        // bytes gives nothing, since "你" alone needs three.
        while (at < text.size() && m_actual.lengthOf(taken + text.mid(at, text.at(at).isHighSurrogate() ? 2 : 1)) <= length) {
            const qsizetype step = text.at(at).isHighSurrogate() ? 2 : 1;
            taken += text.mid(at, step);
            at += step;
        }
        // Makes up the missing length with zeros and a filler character in turn. "你好" sent with
        // its six bytes as the length to a bridge that counts UTF-16 fills two units, then gets
        // four more of junk. Reading back stops at the first zero, so the junk shows in the count
        // rather than in the text.
        while (m_actual.lengthOf(taken) < length)
            taken += taken.endsWith(QChar(0)) ? QChar(0x7f3e) : QChar(0);
        content.insert(m_actual.indexOf(content, offset), taken);
        return true;
    }
    bool remove(int start, int end) override
    {
        // Counts down, so that a test can refuse the deletion of the selection and still let the
        // later removal that undoes the insertion through.
        if (removalsRefused > 0) {
            --removalsRefused;
            return false;
        }
        const qsizetype from = m_actual.indexOf(content, start);
        content.remove(from, m_actual.indexOf(content, end) - from);
        return true;
    }
    bool setCaret(int offset) override
    {
        // Placing the caret also collapses the selection, whereas select() leaves the caret where
        // it was.
        return move([this, offset] {
            m_caret = offset;
            m_selection = {offset, offset};
        });
    }
    bool select(int start, int end) override
    {
        return move([this, start, end] { m_selection = {start, end}; });
    }

    // In characters, whatever the units.
    int caretCharacters() const { return int(content.left(m_actual.indexOf(content, m_caret)).toUcs4().size()); }
    std::pair<int, int> selectionCharacters() const
    {
        // Goes from an offset to a string index, then counts the code points before it, so that
        // expectations can be written in characters for every kind of bridge.
        const auto characters = [&](int offset) { return int(content.left(m_actual.indexOf(content, offset)).toUcs4().size()); };
        return {characters(m_selection.start), characters(m_selection.end)};
    }

    QString content;
    int miscount = 0; // added to every count
    bool refuseInsert = false;
    bool insertMovesCaret = false; // to after what it inserted, as a browser's
    int removalsRefused = 0; // the next ones
    int lateMoveReads = 0; // a move shows only after that many reads, as a browser applies it late
    int moves = 0;
    std::function<void()> lateMove; // not applied yet: the next paste's text would go before it

private:
    // Both setCaret() and select() come through here. A delayed move still returns true, so
    // success does not mean that the move has been applied; a second move replaces one that is
    // still waiting.
    bool move(std::function<void()> apply)
    {
        ++moves;
        if (lateMoveReads == 0) {
            apply();
            return true;
        }
        lateMove = std::move(apply);
        m_readsLeft = lateMoveReads;
        return true;
    }
    void applyLateMove()
    {
        // With lateMoveReads at 3 the first two reads of the selection or caret give the old
        // place, and the third applies the move before it answers. Clearing lateMove afterwards is
        // what lets a test see that nothing is pending.
        if (lateMove && --m_readsLeft <= 0) {
            lateMove();
            lateMove = nullptr;
        }
    }

    int m_readsLeft = 0;
    AccessibleTextUnits m_reported;
    AccessibleTextUnits m_actual;
    // In the actual units, like the caret; insert() and remove() do not adjust it to the changed
    // text.
    Range m_selection;
    int m_caret;
};

// Where written stays false, after must equal before: a failed write leaves no trace.
struct ReplacementCase {
    const char* name;
    AccessibleTextUnits reported;
    AccessibleTextUnits actual;
    QString before;
    std::pair<int, int> selection; // characters; equal: the caret
    QString text;
    bool refuseInsert = false;
    bool refuseRemove = false;
    bool written = false;
    QString after;     // the field's text afterwards
    int caretAfter = 0; // characters, when written
};

// Offsets of characters in the field's own units.
int unitsOf(const AccessibleTextUnits& units, const QString& text, int characters)
{
    // Steps over whole characters, two indexes for a surrogate pair, then converts the index.
    // Character 3 of "😀𠀋 alpha beta" is index 5, which is offset 3 for kAtk and 5 for
    // kLibreOffice. The text must have at least that many characters.
    qsizetype index = 0;
    for (int i = 0; i < characters; ++i)
        index += text.at(index).isHighSurrogate() ? 2 : 1;
    return units.offsetOf(text, index);
}

} // namespace

TEST(SelectedTextReplacementTest, OnlyAnExactWriteIsKeptAndAnythingElseIsUndone)
{
    // Three characters in five UTF-16 units and eleven UTF-8 bytes, so a mix-up of units cannot go
    // unnoticed.
    const QString emoji = QStringLiteral("👍🏽好");
    // The fields that end up written include bridges whose units differ from their name. In "ab"
    // characters and UTF-16 units count alike, so nothing tells them apart until "😀" is in the
    // field and the count rises by one or by two. Where the insertion length itself is in the
    // wrong unit, no reading of the offsets can help and the field must be put back.
    const std::vector<ReplacementCase> cases{
        {"Qt, at the caret", kQt, kQt, QStringLiteral("a😀b"), {2, 2}, emoji, false, false, true, QStringLiteral("a😀") + emoji + "b", 5},
        {"Qt, a selection", kQt, kQt, QStringLiteral("a😀选b"), {1, 3}, QStringLiteral("你好"), false, false, true, QStringLiteral("a你好b"), 3},
        {"ATK, a selection", kAtk, kAtk, QStringLiteral("x😀选y"), {1, 3}, emoji, false, false, true, QStringLiteral("x") + emoji + "y", 4},
        {"ATK, an empty field", kAtk, kAtk, QString(), {0, 0}, emoji, false, false, true, emoji, 3},
        {"bytes to a bridge that counts UTF-16", kAtk, kQt, QStringLiteral("ab"), {1, 1}, QStringLiteral("你好"), false, false, false, QStringLiteral("ab")},
        {"UTF-16 to a bridge that counts bytes", kQt, kAtk, QStringLiteral("a选中b"), {1, 3}, QStringLiteral("你好"), false, false, false, QStringLiteral("a选中b")},
        {"a refused insertion", kQt, kQt, QStringLiteral("ab"), {0, 2}, QStringLiteral("c"), true, false, false, QStringLiteral("ab")},
        {"a refused deletion of the selection", kAtk, kAtk, QStringLiteral("a选中b"), {1, 3}, QStringLiteral("你"), false, true, false, QStringLiteral("a选中b")},
        {"UTF-16 behind a GTK name", kAtk, kLibreOffice, QStringLiteral("😀𠀋 alpha beta"), {3, 8}, QStringLiteral("答"), false, false, true, QStringLiteral("😀𠀋 答 beta"), 4},
        {"UTF-16 told only by the text written", kAtk, kLibreOffice, QStringLiteral("ab"), {1, 1}, QStringLiteral("😀"), false, false, true, QStringLiteral("a😀b"), 2},
        {"a padding bridge", kAtk, kGecko, QStringLiteral("😀𠀋 alpha beta"), {3, 8}, QStringLiteral("𠀋"), false, false, true, QStringLiteral("😀𠀋 𠀋 beta"), 4},
    };
    for (const ReplacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeField field(c.reported, c.actual, c.before,
                        {unitsOf(c.actual, c.before, c.selection.first), unitsOf(c.actual, c.before, c.selection.second)},
                        unitsOf(c.actual, c.before, c.selection.second));
        field.refuseInsert = c.refuseInsert;
        // Only the first removal is refused, so undoing the insertion can still succeed.
        field.removalsRefused = c.refuseRemove ? 1 : 0;
        EXPECT_EQ(SelectedTextReplacement::replace(field, c.text), c.written);
        EXPECT_EQ(field.content, c.after) << field.content.toStdString();
        if (c.written)
            EXPECT_EQ(field.caretCharacters(), c.caretAfter);
        else
            EXPECT_EQ(field.selectionCharacters(), c.selection) << "the selection is back for the paste";
    }
}

// The field reports UTF-16 lengths but takes bytes, so "你好" goes with length 2 and cannot come out
// whole. A refused insertion must come before any move of the caret or selection, hence no moves;
// a wrong one that shifted the caret needs exactly one to put it back.
TEST(SelectedTextReplacementTest, AFailedWriteLeavesNoMoveOfTheCaretForLater)
{
    struct Case {
        const char* name;
        bool refuseInsert;
        bool insertMovesCaret;
        std::pair<int, int> selection; // characters
        int moves;
    };
    // A browser's bridge: wrong lengths are never written exactly, and each move shows late.
    const Case cases[] = {
        {"refused at the caret: nothing moved", true, false, {1, 1}, 0},
        {"refused over a selection: nothing moved", true, false, {0, 2}, 0},
        {"a wrong write that moved the caret", false, true, {1, 1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The offsets go in without conversion, as in "ab" each character is one unit by any
        // count.
        FakeField field(kQt, kAtk, QStringLiteral("ab"), {c.selection.first, c.selection.second}, c.selection.second);
        field.refuseInsert = c.refuseInsert;
        field.insertMovesCaret = c.insertMovesCaret;
        field.lateMoveReads = 3;
        EXPECT_FALSE(SelectedTextReplacement::replace(field, QStringLiteral("你好")));
        EXPECT_EQ(field.content, QStringLiteral("ab"));
        EXPECT_EQ(field.moves, c.moves);
        // Empty only if no move was made, or if the field was read often enough for the move to
        // take effect before replace() returned.
        EXPECT_FALSE(field.lateMove) << "the move would come after the paste";
        EXPECT_EQ(field.selectionCharacters(), c.selection);
        EXPECT_EQ(field.caretCharacters(), c.selection.second);
    }
}

TEST(SelectedTextReplacementTest, TheSelectionIsReadInTheUnitsItsFieldCountsIn)
{
    struct Case {
        const char* name;
        AccessibleTextUnits reported;
        AccessibleTextUnits actual;
        std::pair<int, int> selection; // characters
        std::optional<QString> selected;
    };
    // Two characters beyond the BMP come first, so "alpha" is at 3 to 8 in characters but at 5 to
    // 10 in UTF-16 units; the wrong units would give another piece.
    const QString text = QStringLiteral("😀𠀋 alpha beta");
    const Case cases[] = {
        {"Qt", kQt, kQt, {3, 8}, QStringLiteral("alpha")},
        {"ATK", kAtk, kAtk, {3, 8}, QStringLiteral("alpha")},
        {"UTF-16 behind a GTK name", kAtk, kLibreOffice, {3, 8}, QStringLiteral("alpha")},
        {"a padding bridge", kAtk, kGecko, {0, 4}, QStringLiteral("😀𠀋 a")},
        {"nothing selected", kAtk, kGecko, {3, 3}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeField field(c.reported, c.actual, text,
                        {unitsOf(c.actual, text, c.selection.first), unitsOf(c.actual, text, c.selection.second)}, 0);
        // An empty string means that nothing is selected, and no value that the selection could
        // not be read.
        EXPECT_EQ(field.selectedText(), c.selected);
    }
    FakeField miscounted(kAtk, kAtk, text, {3, 8}, 8);
    // The text has 13 characters, 15 UTF-16 units or 19 UTF-8 bytes; the reported 14 is none of
    // these.
    miscounted.miscount = 1;
    EXPECT_EQ(miscounted.selectedText(), std::nullopt) << "a count that fits no unit reads nothing";
}

// Each reading is a unit in which the bridge's text comes to the reported count. Their order is
// checked too: where several fit, the toolkit's own comes first in the cases without padding.
TEST(SelectedTextReplacementTest, TheFieldsTextTellsItsUnitsAndTheToolkitOnlyWhereItDoesNot)
{
    struct Case {
        const char* name;
        QString bridgeText;
        int count;
        AccessibleTextUnits toolkit;
        QList<AccessibleTextUnits> readings;
    };
    // Only the offsets differ between readings; the insertion length stays the toolkit's, as a
    // count says nothing about it.
    const auto counting = [](Counting offsets, const AccessibleTextUnits& toolkit) {
        return AccessibleTextUnits{.offsets = offsets, .insertLength = toolkit.insertLength};
    };
    // Four characters, six UTF-16 units and twelve UTF-8 bytes, so each count points to one unit
    // and 5 to none. Padded, it has two marks more: six characters as given, but also six UTF-16
    // units once the marks are gone, which is why that case has two readings.
    const QString mixed = QStringLiteral("😀𠀋 好");
    const Case cases[] = {
        {"characters", mixed, 4, kQt, {counting(Counting::Characters, kQt)}},
        {"UTF-16 units", mixed, 6, kAtk, {counting(Counting::Utf16Units, kAtk)}},
        {"UTF-8 bytes", mixed, 12, kAtk, {counting(Counting::Utf8Bytes, kAtk)}},
        {"padding", padded(mixed), 6, kAtk, {kGecko, counting(Counting::Characters, kAtk)}},
        {"the BMP alone: the toolkit's first", QStringLiteral("好 a"), 3, kAtk, {kAtk, counting(Counting::Utf16Units, kAtk)}},
        {"Basic Latin: every unit", QStringLiteral("ab"), 2, kQt,
         {kQt, counting(Counting::Characters, kQt), counting(Counting::Utf8Bytes, kQt)}},
        {"no unit", mixed, 5, kAtk, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AccessibleTextUnits::readings(c.bridgeText, c.count, c.toolkit), c.readings);
    }
    EXPECT_EQ(kGecko.plainText(padded(mixed)), mixed);
}

TEST(SelectedTextReplacementTest, UnitsOfEachToolkitAcrossSurrogatePairs)
{
    const QString text = QStringLiteral("a👍🏽好");
    EXPECT_EQ(kQt.lengthOf(text), 6);
    EXPECT_EQ(kAtk.lengthOf(text), 1 + 4 + 4 + 3);
    EXPECT_EQ(kQt.indexOf(text, 3), 3);
    EXPECT_EQ(kAtk.indexOf(text, 2), 3);  // after the thumb, before its skin tone
    // An offset past the end stops at the end of the text.
    EXPECT_EQ(kAtk.indexOf(text, 99), text.size());
    // Index 5 lies before "好", with three characters in front of it but five UTF-16 units, as the
    // next line shows.
    EXPECT_EQ(kAtk.offsetOf(text, 5), 3);
    EXPECT_EQ(kQt.offsetOf(text, 5), 5);
    const AccessibleTextUnits bytes{.offsets = Counting::Utf8Bytes};
    EXPECT_EQ(bytes.indexOf(text, 5), 3);  // after the thumb's four bytes and a's one
    // The skin tone takes bytes 5 to 8, so offset 6 is rounded down to its start and the surrogate
    // pair is not split.
    EXPECT_EQ(bytes.indexOf(text, 6), 3);  // inside the skin tone: before it
}
