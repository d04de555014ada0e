#pragma once

// CodeAssist.xml: the auto-correct and auto-complete lists.

#include "core/settings/ApplicationSettings.h"

namespace velmora::core {

inline constexpr char kCodeAssistFile[] = "CodeAssist.xml";

struct TAutoCorrectItem {
    QString OriginalValue;    // the typed word
    QString ReplacementValue; // what replaces it

    bool operator==(const TAutoCorrectItem &o) const
    {
        return OriginalValue == o.OriginalValue && ReplacementValue == o.ReplacementValue;
    }
};

struct TAutoCompleteItem {
    QString Trigger;   // the short word typed
    QString Comment;   // shown in the completion list
    QStringList Value; // the inserted text, one entry per line

    bool operator==(const TAutoCompleteItem &o) const
    {
        return Trigger == o.Trigger && Comment == o.Comment && Value == o.Value;
    }
};

struct TCodeAssistSettings {
    bool AutoCorrectActive = false;
    QList<TAutoCorrectItem> AutoCorrect;
    bool AutoCompleteActive = false;
    QList<TAutoCompleteItem> AutoComplete;
};

// Reads Item0 to Item<Number-1> of each group in index order, skipping the
// missing ones (by default the file beside the program). A missing or
// damaged file gives what it holds; never raises for its content.
TCodeAssistSettings LoadCodeAssist(const QString &fileName = QString());
void SaveCodeAssist(const TCodeAssistSettings &settings, const QString &fileName = QString());

// The string-list comma text: items joined by commas, an item holding a
// blank, a control character, a comma or a double quote written in double
// quotes (inner quotes doubled); a list of one empty item is "".
QString ListToCommaText(const QStringList &items);
// The reverse: unquoted blanks also separate items, a quoted item runs to
// its closing quote, and a comma that ends the text adds an empty item. The
// same rules read other delimited texts (a library's tree path uses '\\').
QStringList CommaTextToList(const QString &text, QChar delimiter = QLatin1Char(','));

} // namespace velmora::core
