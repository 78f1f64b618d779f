#include "TextInsertion.h"

#include "platform/x11/Workspace.h"
#include "textinput/TextInputMgr.h"

namespace {

// The text-input manager as the coordinator uses it.
class ManagedTextInsertion : public TextInsertion {
public:
    explicit ManagedTextInsertion(TextInputMgr& manager) : m_manager(manager) {}

    Outcome inputTextToFocusedField(const QString& text) override
    {
        TextInputMgr::InputResult result = m_manager.inputTextToFocusedField(text);
        return {.appInfo = std::move(result.application), .method = std::move(result.method),
                .leftOnClipboard = result.leftOnClipboard};
    }
    void setPasteFollowUpHandler(ClipboardTool::FollowUpHandler handler) override
    {
        m_manager.setPasteFollowUpHandler(handler);
    }
    std::optional<QString> getSelectedText() override { return m_manager.getSelectedText(); }
    std::optional<QString> getPrimarySelection() override
    {
        return m_manager.focusedPrimarySelection(m_manager.getFrontmostApp());
    }
    std::optional<QString> getSelectedTextBySimulatingCopy() override { return m_manager.getSelectedTextBySimulatingCopy(); }
    std::optional<RunningApplication> getFrontmostApp() override { return m_manager.getFrontmostApp(); }

private:
    TextInputMgr& m_manager;
};

} // namespace

TextInsertion& TextInsertion::standard()
{
    static ManagedTextInsertion instance(TextInputMgr::shared());
    return instance;
}
