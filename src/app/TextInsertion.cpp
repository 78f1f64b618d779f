#include "TextInsertion.h"

#include "platform/Workspace.h"
#include "util/Logger.h"

namespace {

// Until typing into other applications exists: the text goes nowhere and says so.
class UnavailableTextInsertion : public TextInsertion {
public:
    Outcome inputTextToFocusedField(const QString&) override
    {
        VLOG_WARNING(QStringLiteral("[TextInput] 文字输入尚不可用，文本未输入"));
        return {.appInfo = {}, .method = QStringLiteral("unknown")};
    }
    std::optional<QString> getSelectedText() override { return std::nullopt; }
    std::optional<QString> getSelectedTextBySimulatingCopy() override { return std::nullopt; }
    std::optional<RunningApplication> getFrontmostApp() override { return Workspace::shared().frontmostApplication(); }
};

} // namespace

TextInsertion& TextInsertion::standard()
{
    static UnavailableTextInsertion instance;
    return instance;
}
