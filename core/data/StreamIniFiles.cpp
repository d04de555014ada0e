/*
 * Parses INI text once, in the constructor, into a list of sections that each keep their lines in
 * order, then answers and edits that list in memory. Key lookups go through findSection and then
 * indexOfKey, which take the first match, and the integer and boolean calls are built on
 * ReadString and WriteString. Parsed lines are stored already trimmed around the first "=", so
 * ReadString can cut there without trimming again, while written names and values are stored
 * exactly as given.
 */
#include "core/data/StreamIniFiles.h"

namespace velmora::core {

namespace {

QString nameOf(const QString &line)
{
    const int eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.left(eq);
}

} // namespace

// Blank lines, lines starting with ";" and lines before the first section header are dropped. "[
// Main ]" opens the section "Main", and "a = b = c" is stored as "a=b = c", because only the first
// "=" splits.
TStreamIniFile::TStreamIniFile(const QString &text)
{
    Section *current = nullptr;
    QString normalized = text;
    // CR LF is replaced first, so that the CR replacement below does not turn one line end into
    // two.
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = normalized.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')) && line.size() >= 2) {
            auto s = std::make_unique<Section>();
            s->name = line.mid(1, line.size() - 2).trimmed();
            current = s.get();
            // The vector holds pointers, so `current` stays valid when the vector grows and moves
            // its elements.
            m_sections.push_back(std::move(s));
            continue;
        }
        if (!current)
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            current->lines.append(line);
        else
            current->lines.append(line.left(eq).trimmed() + QLatin1Char('=') + line.mid(eq + 1).trimmed());
    }
}

TStreamIniFile::~TStreamIniFile() = default;

TStreamIniFile::Section *TStreamIniFile::findSection(const QString &name) const
{
    for (const auto &s : m_sections)
        if (s->name.compare(name, Qt::CaseInsensitive) == 0)
            return s.get();
    return nullptr;
}

// A line without "=" does not match, even when its whole text equals the key.
int TStreamIniFile::indexOfKey(const Section &section, const QString &key)
{
    for (int i = 0; i < section.lines.size(); ++i) {
        const QString &line = section.lines[i];
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(line).left(eq).compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The default stands for a missing section or key only; a key with nothing after its "=" gives an
// empty string.
QString TStreamIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const Section *s = findSection(section);
    if (!s)
        return defaultValue;
    const int i = indexOfKey(*s, key);
    if (i < 0)
        return defaultValue;
    const QString &line = s->lines[i];
    return line.mid(line.indexOf(QLatin1Char('=')) + 1);
}

// An empty value counts as missing. Hexadecimal goes through an unsigned number, so "$FFFFFFFF"
// gives -1, while the decimal "4294967295" does not fit an int and gives the default.
int TStreamIniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    const QString text = ReadString(section, key, QString()).trimmed();
    if (text.isEmpty())
        return defaultValue;
    bool ok = false;
    int value;
    if (text.startsWith(QLatin1Char('$')))
        value = int(text.mid(1).toUInt(&ok, 16));
    else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = int(text.mid(2).toUInt(&ok, 16));
    else
        value = text.toInt(&ok, 10);
    return ok ? value : defaultValue;
}

// The default passes through ReadInteger as 1 or 0, so a word such as "true" gives the default.
bool TStreamIniFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

// Replaces the line of an existing key in place, which keeps the order but takes the key's
// spelling from this call. A new key goes to the end of its section, a new section to the end of
// the list.
void TStreamIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    Section *s = findSection(section);
    if (!s) {
        m_sections.push_back(std::make_unique<Section>());
        s = m_sections.back().get();
        s->name = section;
    }
    const QString line = key + QLatin1Char('=') + value;
    const int i = indexOfKey(*s, key);
    if (i < 0)
        s->lines.append(line);
    else
        s->lines[i] = line;
}

void TStreamIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TStreamIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TStreamIniFile::SectionExists(const QString &section) const
{
    return findSection(section) != nullptr;
}

bool TStreamIniFile::ValueExists(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    return s && indexOfKey(*s, key) >= 0;
}

// The list is emptied even when the section does not exist.
void TStreamIniFile::ReadSection(const QString &section, QStringList &list) const
{
    list.clear();
    if (const Section *s = findSection(section))
        for (const QString &line : s->lines)
            list.append(nameOf(line));
}

void TStreamIniFile::ReadSections(QStringList &list) const
{
    list.clear();
    for (const auto &s : m_sections)
        list.append(s->name);
}

void TStreamIniFile::ReadSectionValues(const QString &section, QStringList &list) const
{
    list.clear();
    if (const Section *s = findSection(section))
        list = s->lines;
}

void TStreamIniFile::EraseSection(const QString &section)
{
    for (auto it = m_sections.begin(); it != m_sections.end(); ++it) {
        if ((*it)->name.compare(section, Qt::CaseInsensitive) == 0) {
            // The erase invalidates the iterator, so the loop must end here. A later section of
            // the same name is the one found from now on.
            m_sections.erase(it);
            return;
        }
    }
}

void TStreamIniFile::DeleteKey(const QString &section, const QString &key)
{
    if (Section *s = findSection(section)) {
        // Only the first line with this key goes; a repeated key further down becomes the one that
        // is read.
        const int i = indexOfKey(*s, key);
        if (i >= 0)
            s->lines.removeAt(i);
    }
}

} // namespace velmora::core
