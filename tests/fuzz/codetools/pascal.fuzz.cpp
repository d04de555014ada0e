// The Pascal parser must end on any text: recover from grammar errors, raise
// at a premature end, never hang or crash; so must the completion collectors
// and the code explorer's outline built on it.
#include "codetools/completion/PascalCodeCompletion.h"
#include "codetools/explorer/PascalCodeExplorer.h"
#include "pascal/PascalLanguageEngine.h"
#include "core/base/Prompter.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace velmora::codetools;
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), int(size));
    {
        TPascalSourceParserEngine engine;
        engine.Parse(text);
    }
    {
        TPascalCommentParserEngine engine;
        engine.Parse(text);
        engine.IsNoCodeLine(1, text.left(40));
    }
    {
        TPascalUsesClauseParser parser;
        parser.define(QStringLiteral("LPC1768"));
        try {
            parser.parse(text);
        } catch (const EPascalParserEnd &) {
        }
    }
    {
        static velmora::core::RecordingPrompter quiet;
        quiet.clear();
        TCodeCompletionEngine engine;
        engine.CollectUsedUnits(text);
        engine.CollectParameters(text);
        engine.Prefix = QStringLiteral("a");
        engine.CollectCodePropositions(text);
        engine.DeclarationsText(text, 3);
        int n = 0;
        TCodeCompletionEngine::CallAtCaret(text.left(200), 200, &n);
        TCodeCompletionEngine::WordAtCaret(text.left(200), int(size % 201));
        TCodeCompletionEngine::ItemParameters(text.left(200));
        TCodeCompletionEngine::MarkupText(text.left(200));
    }
    {
        TPascalCodeExplorerEngine engine;
        engine.Build(text, {QStringLiteral("LPC1768")});
    }
    return 0;
}
