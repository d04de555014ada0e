/*
 * Routes questions and messages through one process-wide prompter pointer, which prompter() looks
 * up on each call, so a swap takes effect with the next question. A null pointer stands for the
 * built-in default. A RecordingPrompter remembers the one it replaced and puts it back, so nested
 * ones must end in the reverse order of their creation.
 */
#include "core/base/Prompter.h"

#include <QDir>
#include <QFileInfo>

#include "core/base/Exceptions.h"

#include <QTextStream>

namespace velmora::core {

namespace {

PromptAnswer firstButton(PromptButtons buttons)
{
    switch (buttons) {
    case PromptButtons::Ok:
    case PromptButtons::OkCancel:
        return PromptAnswer::Ok;
    case PromptButtons::YesNo:
    case PromptButtons::YesNoCancel:
        return PromptAnswer::Yes;
    }
    // Reached only by a value outside the enumeration.
    return PromptAnswer::Ok;
}

class DefaultPrompter : public IPrompter
{
public:
    PromptAnswer ask(PromptKind, const QString &caption, const QString &text,
                     PromptButtons buttons) override
    {
        QTextStream(stderr) << caption << ": " << text << Qt::endl;
        return firstButton(buttons);
    }
};

DefaultPrompter g_default;
// Not owned: whoever installs a prompter must keep it alive until another takes its place.
IPrompter *g_current = nullptr;

} // namespace

IPrompter &prompter()
{
    return g_current ? *g_current : g_default;
}

IPrompter *setPrompter(IPrompter *p)
{
    IPrompter *old = g_current;
    g_current = p;
    return old;
}

PromptAnswer ask(PromptKind kind, const QString &caption, const QString &text, PromptButtons buttons)
{
    return prompter().ask(kind, caption, text, buttons);
}

void inform(const QString &caption, const QString &text)
{
    prompter().ask(PromptKind::Information, caption, text, PromptButtons::Ok);
}

void showError(const QString &caption, const QString &text)
{
    prompter().ask(PromptKind::Error, caption, text, PromptButtons::Ok);
}

// An EVelmoraException is shown with its own message(), another std::exception with what();
// anything else thrown passes on to the caller.
bool saveOrTell(const QString &caption, const std::function<void()> &save)
{
    try {
        save();
        return true;
    } catch (const EVelmoraException &e) {
        showError(caption, e.message());
    } catch (const std::exception &e) {
        showError(caption, QString::fromLocal8Bit(e.what()));
    }
    return false;
}

QList<QPair<QString, QString>> linksAmong(const QStringList &files)
{
    QList<QPair<QString, QString>> links;
    for (const QString &file : files) {
        const QFileInfo info(file);
        if (info.isSymLink())
            links.append({file, info.symLinkTarget()});
    }
    return links;
}

void tellReplacedLinks(const QList<QPair<QString, QString>> &links)
{
    for (const auto &[file, target] : links) {
        if (QFileInfo(file).isSymLink())
            continue; // not replaced (the save failed)
        // Both paths go in with one arg() call, so a path that itself contains "%2" is not
        // substituted again.
        inform(QStringLiteral("Information"),
               QStringLiteral("\"%1\" was a link to \"%2\". It is now a file of its own; \"%2\" is as it was.")
                   .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(target)));
    }
}

RecordingPrompter::RecordingPrompter()
{
    m_previous = setPrompter(this);
}

RecordingPrompter::~RecordingPrompter()
{
    // The remembered pointer may be null, which brings the default back.
    setPrompter(m_previous);
}

PromptAnswer RecordingPrompter::ask(PromptKind kind, const QString &caption, const QString &text,
                                    PromptButtons buttons)
{
    m_questions.append({kind, caption, text, buttons});
    // Queued answers are returned as they are, whatever buttons were offered.
    if (m_answers.isEmpty())
        return firstButton(buttons);
    return m_answers.takeFirst();
}

QStringList RecordingPrompter::texts() const
{
    QStringList out;
    for (const Question &q : m_questions)
        out << q.text;
    return out;
}

} // namespace velmora::core
