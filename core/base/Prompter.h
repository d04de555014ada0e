#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

namespace velmora::core {

// Questions and messages asked from model code go through one prompter, so a
// window answers them with a message box and a test answers them from a script.
enum class PromptKind { Information, Warning, Error, Confirmation };
enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class PromptAnswer { Ok, Cancel, Yes, No };

class IPrompter
{
public:
    virtual ~IPrompter() = default;
    virtual PromptAnswer ask(PromptKind kind, const QString &caption, const QString &text,
                             PromptButtons buttons) = 0;
};

// The prompter in force; a default one answers every question with its first
// button (Ok or Yes) and writes the text to standard error.
IPrompter &prompter();
// Installs a prompter (nullptr restores the default); returns the previous one.
IPrompter *setPrompter(IPrompter *p);

// Convenience calls.
PromptAnswer ask(PromptKind kind, const QString &caption, const QString &text, PromptButtons buttons);
void inform(const QString &caption, const QString &text);
void showError(const QString &caption, const QString &text);
// Runs a write the user asked for; when it raises, shows why (the error names
// the file and the system's reason) and returns false.
bool saveOrTell(const QString &caption, const std::function<void()> &save);
// A save replaces a link in a file's place by a file of its own, never
// writing through it: taken before the save, the links among `files` (each
// with what it names), and told to the user after it.
QList<QPair<QString, QString>> linksAmong(const QStringList &files);
void tellReplacedLinks(const QList<QPair<QString, QString>> &links);

// A prompter for tests: records every question and gives the queued answers in
// order (the first button when the queue is empty). Installs itself while alive.
class RecordingPrompter : public IPrompter
{
public:
    struct Question {
        PromptKind kind;
        QString caption;
        QString text;
        PromptButtons buttons;
    };

    RecordingPrompter();
    ~RecordingPrompter() override;

    PromptAnswer ask(PromptKind kind, const QString &caption, const QString &text,
                     PromptButtons buttons) override;

    void queue(PromptAnswer answer) { m_answers.append(answer); }
    const QList<Question> &questions() const { return m_questions; }
    QStringList texts() const;
    void clear() { m_questions.clear(); m_answers.clear(); }

private:
    QList<Question> m_questions;
    QList<PromptAnswer> m_answers;
    IPrompter *m_previous = nullptr;
};

} // namespace velmora::core
