#pragma once

#include "services/HotWordManager.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The model of the hot-word page: the list as the manager last delivered it, the add field with
// its weight, edit mode and the alert. The page never edits the list itself: every change goes
// through the manager and the page then shows the whole list it returns. The list goes when the
// user signs out ("LoginClearedNotification") and is loaded again once someone has signed in
// ("LoginSuccessNotification").
//
// Main thread only. The manager outlives the model; a manager reply that arrives after the model
// is gone changes nothing.
class HotWordsViewModel : public QObject {
    Q_OBJECT
    // At most kFieldLength characters: a longer text (typed, pasted or committed by an input
    // method) is cut when it is set.
    Q_PROPERTY(QString newHotWord READ newHotWord WRITE setNewHotWord NOTIFY newHotWordChanged)
    Q_PROPERTY(double newHotWordWeight READ newHotWordWeight WRITE setNewHotWordWeight NOTIFY newHotWordWeightChanged)
    // The weight as a position in weightLabels; -1 for a weight that is none of them.
    Q_PROPERTY(int newHotWordWeightIndex READ newHotWordWeightIndex WRITE setNewHotWordWeightIndex NOTIFY newHotWordWeightChanged)
    Q_PROPERTY(QStringList weightLabels READ weightLabels CONSTANT)
    // One map per word, in the manager's order: "id", "text" and "weightLabel".
    Q_PROPERTY(QVariantList hotWords READ hotWordRows NOTIFY hotWordsChanged)
    // "<count>/50 个热词".
    Q_PROPERTY(QString listSubtitle READ listSubtitle NOTIFY hotWordsChanged)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY canAddChanged)
    Q_PROPERTY(bool isEditing READ isEditing NOTIFY isEditingChanged)
    Q_PROPERTY(bool showAlert READ showAlert NOTIFY alertChanged)
    Q_PROPERTY(QString alertMessage READ alertMessage NOTIFY alertChanged)

public:
    // Longest text the add operation takes, and the field's own limit.
    static constexpr int kMaxHotWordLength = 30;
    static constexpr int kFieldLength = 10;

    explicit HotWordsViewModel(HotWordManager& manager = HotWordManager::shared(), QObject* parent = nullptr);

    QString newHotWord() const { return m_newHotWord; }
    void setNewHotWord(const QString& text);
    double newHotWordWeight() const { return m_newHotWordWeight; }
    void setNewHotWordWeight(double weight);
    int newHotWordWeightIndex() const;
    void setNewHotWordWeightIndex(int index);
    static QStringList weightLabels();
    QList<HotWord> hotWords() const { return m_hotWords; }
    QVariantList hotWordRows() const;
    QString listSubtitle() const;
    // A text that is not blank, fewer than 50 words and no add running.
    bool canAdd() const;
    bool isAdding() const { return m_isAdding; }
    bool isEditing() const { return m_isEditing; }
    bool showAlert() const { return m_showAlert; }
    QString alertMessage() const { return m_alertMessage; }

    // "低", "中" or "高"; "中" for any other weight.
    static QString weightLabel(double weight);

    // Each time the page comes into view.
    Q_INVOKABLE void loadHotWords();
    // Sends the field's text unchanged, with its weight; one add at a time.
    Q_INVOKABLE void addHotWord();
    // A row's delete button: the word with that id, if the list still holds it.
    Q_INVOKABLE void deleteHotWord(const QString& id);
    // The words at those list positions, each deleted on its own.
    void deleteHotWords(QList<int> positions);
    // Sends the word again with its weight, as an add.
    void updateHotWordWeight(const HotWord& word);
    Q_INVOKABLE void toggleEditing();
    Q_INVOKABLE void dismissAlert();

Q_SIGNALS:
    void newHotWordChanged();
    void newHotWordWeightChanged();
    void hotWordsChanged();
    void canAddChanged();
    void isEditingChanged();
    void alertChanged();

private:
    void setHotWords(QList<HotWord> words);
    void setAdding(bool adding);
    void alert(const QString& message);
    void updateCanAdd();

    HotWordManager& m_manager;
    QString m_newHotWord;
    double m_newHotWordWeight = 10.0;
    QList<HotWord> m_hotWords;
    bool m_isAdding = false;
    bool m_isEditing = false;
    bool m_showAlert = false;
    QString m_alertMessage;
    bool m_canAdd = false;
};
