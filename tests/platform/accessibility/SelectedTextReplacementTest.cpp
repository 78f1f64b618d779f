// Writing in place of a field's selection through bridges that count in different units, some of
// them wrongly, some refusing: only a write that came out exactly is kept.
#include "platform/accessibility/EditableText.h"
#include "platform/accessibility/SelectedTextReplacement.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

const AccessibleTextUnits kQt = AccessibleTextUnits::forToolkit(QStringLiteral("Qt"));
const AccessibleTextUnits kAtk = AccessibleTextUnits::forToolkit(QStringLiteral("gtk"));

// A field as a bridge shows it: reported units are what the bridge's toolkit name suggests,
// actual units what it really does with offsets and lengths.
class FakeField : public EditableText {
public:
    FakeField(AccessibleTextUnits reported, AccessibleTextUnits actual, QString text, Range selection, int caret)
        : content(std::move(text))
        , m_reported(reported)
        , m_actual(actual)
        , m_selection(selection)
        , m_caret(caret)
    {
    }

    AccessibleTextUnits units() const override { return m_reported; }
    // As the bus carries it: cut at a zero character.
    std::optional<QString> text(int start, int end) override
    {
        const qsizetype from = m_actual.indexOf(content, start);
        const qsizetype to = end < 0 ? content.size() : m_actual.indexOf(content, end);
        const QString part = content.mid(from, to - from);
        return part.left(part.indexOf(QChar(0)) < 0 ? part.size() : part.indexOf(QChar(0)));
    }
    std::optional<int> characterCount() override { return m_actual.offsetOf(content, content.size()); }
    std::optional<Range> selection() override { return m_selection; }
    std::optional<int> caret() override { return m_caret; }
    bool insert(int offset, const QString& text, int length) override
    {
        if (refuseInsert)
            return false;
        // The bridge takes `length` in its own unit: too few cut the text, too many read past its
        // end (zeros and whatever follows, as Qt's does).
        QString taken;
        qsizetype at = 0;
        while (at < text.size() && m_actual.lengthOf(taken + text.mid(at, text.at(at).isHighSurrogate() ? 2 : 1)) <= length) {
            const qsizetype step = text.at(at).isHighSurrogate() ? 2 : 1;
            taken += text.mid(at, step);
            at += step;
        }
        while (m_actual.lengthOf(taken) < length)
            taken += taken.endsWith(QChar(0)) ? QChar(0x7f3e) : QChar(0);
        content.insert(m_actual.indexOf(content, offset), taken);
        return true;
    }
    bool remove(int start, int end) override
    {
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
        m_caret = offset;
        m_selection = {offset, offset};
        return true;
    }
    bool select(int start, int end) override
    {
        m_selection = {start, end};
        return true;
    }

    // In characters, whatever the units.
    int caretCharacters() const { return int(content.left(m_actual.indexOf(content, m_caret)).toUcs4().size()); }
    std::pair<int, int> selectionCharacters() const
    {
        const auto characters = [&](int offset) { return int(content.left(m_actual.indexOf(content, offset)).toUcs4().size()); };
        return {characters(m_selection.start), characters(m_selection.end)};
    }

    QString content;
    bool refuseInsert = false;
    int removalsRefused = 0; // the next ones

private:
    AccessibleTextUnits m_reported;
    AccessibleTextUnits m_actual;
    Range m_selection;
    int m_caret;
};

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
    qsizetype index = 0;
    for (int i = 0; i < characters; ++i)
        index += text.at(index).isHighSurrogate() ? 2 : 1;
    return units.offsetOf(text, index);
}

} // namespace

TEST(SelectedTextReplacementTest, OnlyAnExactWriteIsKeptAndAnythingElseIsUndone)
{
    const QString emoji = QStringLiteral("👍🏽好");
    const std::vector<ReplacementCase> cases{
        {"Qt, at the caret", kQt, kQt, QStringLiteral("a😀b"), {2, 2}, emoji, false, false, true, QStringLiteral("a😀") + emoji + "b", 5},
        {"Qt, a selection", kQt, kQt, QStringLiteral("a😀选b"), {1, 3}, QStringLiteral("你好"), false, false, true, QStringLiteral("a你好b"), 3},
        {"ATK, a selection", kAtk, kAtk, QStringLiteral("x😀选y"), {1, 3}, emoji, false, false, true, QStringLiteral("x") + emoji + "y", 4},
        {"ATK, an empty field", kAtk, kAtk, QString(), {0, 0}, emoji, false, false, true, emoji, 3},
        {"bytes to a bridge that counts UTF-16", kAtk, kQt, QStringLiteral("ab"), {1, 1}, QStringLiteral("你好"), false, false, false, QStringLiteral("ab")},
        {"UTF-16 to a bridge that counts bytes", kQt, kAtk, QStringLiteral("a选中b"), {1, 3}, QStringLiteral("你好"), false, false, false, QStringLiteral("a选中b")},
        {"a refused insertion", kQt, kQt, QStringLiteral("ab"), {0, 2}, QStringLiteral("c"), true, false, false, QStringLiteral("ab")},
        {"a refused deletion of the selection", kAtk, kAtk, QStringLiteral("a选中b"), {1, 3}, QStringLiteral("你"), false, true, false, QStringLiteral("a选中b")},
    };
    for (const ReplacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeField field(c.reported, c.actual, c.before,
                        {unitsOf(c.actual, c.before, c.selection.first), unitsOf(c.actual, c.before, c.selection.second)},
                        unitsOf(c.actual, c.before, c.selection.second));
        field.refuseInsert = c.refuseInsert;
        field.removalsRefused = c.refuseRemove ? 1 : 0;
        EXPECT_EQ(SelectedTextReplacement::replace(field, c.text), c.written);
        EXPECT_EQ(field.content, c.after) << field.content.toStdString();
        if (c.written)
            EXPECT_EQ(field.caretCharacters(), c.caretAfter);
        else
            EXPECT_EQ(field.selectionCharacters(), c.selection) << "the selection is back for the paste";
    }
}

TEST(SelectedTextReplacementTest, UnitsOfEachToolkitAcrossSurrogatePairs)
{
    const QString text = QStringLiteral("a👍🏽好");
    EXPECT_EQ(kQt.lengthOf(text), 6);
    EXPECT_EQ(kAtk.lengthOf(text), 1 + 4 + 4 + 3);
    EXPECT_EQ(kQt.indexOf(text, 3), 3);
    EXPECT_EQ(kAtk.indexOf(text, 2), 3);  // after the thumb, before its skin tone
    EXPECT_EQ(kAtk.indexOf(text, 99), text.size());
    EXPECT_EQ(kAtk.offsetOf(text, 5), 3);
    EXPECT_EQ(kQt.offsetOf(text, 5), 5);
}
