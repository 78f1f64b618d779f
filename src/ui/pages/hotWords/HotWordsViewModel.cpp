/*
 * Backs the hot-word page with requests to the manager. Adding, deleting and changing a weight
 * each send a call whose successful reply carries the whole list, which setHotWords puts in place
 * and announces. Replies hold the model through a QPointer and leave it alone once it is gone. The
 * field's text, the list and the running-add flag together decide canAdd, so whatever writes one
 * of them must call updateCanAdd afterwards.
 */
#include "HotWordsViewModel.h"

#include "base/NotificationCenter.h"
#include "util/Console.h"
#include "util/GraphemeClusters.h"
#include "util/NotificationNames.h"

#include <QPointer>
#include <QVariantMap>

#include <algorithm>
#include <array>

namespace {

struct WeightChoice {
    const char16_t* label;
    double weight;
};

// The order is visible outside: a position here is newHotWordWeightIndex and the place in
// weightLabels(), and weightLabel() falls back on entry 1. Moving an entry changes all three.
constexpr std::array<WeightChoice, 3> kWeights{{{u"低", 8.0}, {u"中", 10.0}, {u"高", 100.0}}};
// Selected after a successful add: 低, index 0. A new model starts at 10.0, which is 中, index 1.
constexpr double kWeightAfterAdd = 8.0;

// Cuts the text to the limit and checks whether anything was lost. Both sizes count UTF-16 units,
// so only the cut has to know about characters: 31 letters against a limit of 30 leave 30, and 30
// < 31 gives true.
bool longerThan(const QString& text, int characters)
{
    return textPrefix(text, characters).size() < text.size();
}

} // namespace

HotWordsViewModel::HotWordsViewModel(HotWordManager& manager, QObject* parent) : QObject(parent), m_manager(manager)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.observe(NotificationNames::LoginCleared, this, [this](const QVariantMap&) { setHotWords({}); });
    center.observe(NotificationNames::LoginSuccess, this, [this](const QVariantMap&) { loadHotWords(); });
}

void HotWordsViewModel::setNewHotWord(const QString& text)
{
    // With the limit of 10, an eleventh letter typed after "abcdefghij" gives the same kept text
    // as before, but text differs from it, so the signal still goes out.
    const QString kept = textPrefix(text, kFieldLength);
    // A cut text still announces a change, so a field that shows the longer text takes it back.
    if (kept == m_newHotWord && kept == text)
        return;
    m_newHotWord = kept;
    Q_EMIT newHotWordChanged();
    updateCanAdd();
}

void HotWordsViewModel::setNewHotWordWeight(double weight)
{
    if (weight == m_newHotWordWeight)
        return;
    m_newHotWordWeight = weight;
    Q_EMIT newHotWordWeightChanged();
}

int HotWordsViewModel::newHotWordWeightIndex() const
{
    for (size_t i = 0; i < kWeights.size(); ++i) {
        // Exact comparison works because the table's weights are whole numbers that a double
        // stores exactly; 9.0 matches none and gives -1.
        if (kWeights[i].weight == m_newHotWordWeight)
            return int(i);
    }
    return -1;
}

void HotWordsViewModel::setNewHotWordWeightIndex(int index)
{
    // A position outside the table is ignored, so the -1 read for an unlisted weight can be
    // written back without changing that weight.
    if (index >= 0 && index < int(kWeights.size()))
        setNewHotWordWeight(kWeights[size_t(index)].weight);
}

QStringList HotWordsViewModel::weightLabels()
{
    QStringList labels;
    for (const WeightChoice& choice : kWeights)
        labels.append(QString::fromUtf16(choice.label));
    return labels;
}

QString HotWordsViewModel::weightLabel(double weight)
{
    for (const WeightChoice& choice : kWeights) {
        if (choice.weight == weight)
            return QString::fromUtf16(choice.label);
    }
    return QString::fromUtf16(kWeights[1].label);
}

QVariantList HotWordsViewModel::hotWordRows() const
{
    QVariantList rows;
    for (const HotWord& word : m_hotWords) {
        // The id goes out in QUuid's text form and deleteHotWord parses it back, so both must keep
        // to the same format.
        rows.append(QVariantMap{
            {QStringLiteral("id"), word.id.toString()},
            {QStringLiteral("text"), word.text},
            {QStringLiteral("weightLabel"), weightLabel(word.weight)},
        });
    }
    return rows;
}

QString HotWordsViewModel::listSubtitle() const
{
    return QStringLiteral("%1/%2 个热词").arg(QString::number(m_hotWords.size()), QString::number(HotWordManager::kMaxWords));
}

bool HotWordsViewModel::canAdd() const
{
    return !m_newHotWord.trimmed().isEmpty() && m_hotWords.size() < HotWordManager::kMaxWords && !m_isAdding;
}

void HotWordsViewModel::loadHotWords()
{
    QPointer<HotWordsViewModel> guard(this);
    m_manager.getAllHotWords([guard](QList<HotWord> words) {
        if (guard)
            guard->setHotWords(std::move(words));
    });
}

void HotWordsViewModel::addHotWord()
{
    if (m_isAdding || m_newHotWord.isEmpty() || longerThan(m_newHotWord, kMaxHotWordLength))
        return;
    // Raised before the request, so a second call returns at the check above until the reply
    // lowers it.
    setAdding(true);
    QPointer<HotWordsViewModel> guard(this);
    m_manager.addHotWord(m_newHotWord, m_newHotWordWeight, [guard](Result<QList<HotWord>> result) {
        if (!guard)
            return;
        // Lowered before the result is examined, so a failure also ends the running add; text and
        // weight then stay in the field for another try.
        guard->setAdding(false);
        if (!result.ok())
            return guard->alert(QStringLiteral("添加失败: ") + result.error().localizedDescription());
        guard->setHotWords(std::move(result).value());
        guard->setNewHotWord(QString());
        guard->setNewHotWordWeight(kWeightAfterAdd);
    });
}

void HotWordsViewModel::deleteHotWord(const QString& id)
{
    // A malformed id becomes a null QUuid, which matches only a word whose own id is null.
    const QUuid uuid(id);
    const auto found = std::find_if(m_hotWords.cbegin(), m_hotWords.cend(), [&](const HotWord& w) { return w.id == uuid; });
    if (found != m_hotWords.cend())
        deleteHotWords({int(found - m_hotWords.cbegin())});
}

void HotWordsViewModel::deleteHotWords(QList<int> positions)
{
    // Sorting brings equal positions together for std::unique, so each word is requested once: {3,
    // 1, 3} becomes {1, 3}.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    QPointer<HotWordsViewModel> guard(this);
    for (const int position : positions) {
        if (position < 0 || position >= m_hotWords.size())
            continue;
        m_manager.deleteHotWord(m_hotWords[position].id, [guard](Result<QList<HotWord>> result) {
            if (!guard)
                return;
            if (!result.ok())
                return guard->alert(QStringLiteral("删除失败: ") + result.error().localizedDescription());
            guard->setHotWords(std::move(result).value());
        });
    }
}

void HotWordsViewModel::updateHotWordWeight(const HotWord& word)
{
    QPointer<HotWordsViewModel> guard(this);
    m_manager.addHotWord(word.text, word.weight, [guard](Result<QList<HotWord>> result) {
        if (result.ok()) {
            if (guard)
                guard->setHotWords(std::move(result).value());
            return;
        }
        const QString description = result.error().localizedDescription();
        // Printed before the guard is tested, so the failure is logged even when the model has
        // gone; the alert and the reload need the model.
        Console::printLine(QStringLiteral("更新热词权重时出错: ") + description);
        if (!guard)
            return;
        guard->alert(QStringLiteral("更新失败: ") + description);
        guard->loadHotWords();
    });
}

void HotWordsViewModel::toggleEditing()
{
    m_isEditing = !m_isEditing;
    Q_EMIT isEditingChanged();
}

void HotWordsViewModel::dismissAlert()
{
    if (!m_showAlert)
        return;
    // Only the flag drops; the message stays until the next alert replaces it.
    m_showAlert = false;
    Q_EMIT alertChanged();
}

void HotWordsViewModel::setHotWords(QList<HotWord> words)
{
    m_hotWords = std::move(words);
    Q_EMIT hotWordsChanged();
    updateCanAdd();
}

void HotWordsViewModel::setAdding(bool adding)
{
    m_isAdding = adding;
    updateCanAdd();
}

void HotWordsViewModel::alert(const QString& message)
{
    m_alertMessage = message;
    m_showAlert = true;
    Q_EMIT alertChanged();
}

void HotWordsViewModel::updateCanAdd()
{
    // canAdd() is computed afresh on each call, while m_canAdd remembers the value last announced.
    // The signal therefore goes out on a real change only, not on every keystroke.
    if (canAdd() == m_canAdd)
        return;
    m_canAdd = canAdd();
    Q_EMIT canAddChanged();
}
