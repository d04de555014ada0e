// The help pages against the program: where a page walks the user through a
// window, it names what that window shows, and it promises nothing the
// program does not do.
#include "shell/codetools/CodeCompletionAdaptor.h"
#include "shell/welcome/EventLogUnit.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

QString helpPage(const char *name)
{
    // The pages as the help store gets them from the sources.
    const QString path = test::dataPath(QStringLiteral("../../data/help/")) + QLatin1String(name);
    QString text = QString::fromLatin1(test::readFile(path));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.remove(QStringLiteral("<b>"));
    text.remove(QStringLiteral("</b>"));
    return text;
}

} // namespace

TEST(HelpTexts, PagesNameWhatTheWindowsShow)
{
    shell::TEventLogForm log;
    const struct {
        const char *page;
        QString shown;
    } cases[] = {
        // The function editor opens from the parameter hint, not from the
        // library explorer (whose double-click shows the reference page).
        {"page_steplibraries.html", shell::TCodeCompletionAdaptor::EditorLine},
        {"page_steplibraries.html", QStringLiteral("Double-click a routine in the library explorer to read its reference page")},
        // The events log holds what the user adds.
        {"page_support.html", log.AddMessageAction->text()},
        {"page_support.html", log.SaveToFileAction->text()},
        {"page_support.html", QStringLiteral("the program writes nothing to it")},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(helpPage(c.page).contains(c.shown)) << c.page << ": " << c.shown.toStdString();
}
