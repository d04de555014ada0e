#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace velmora::core {

// INI sections and keys read from a text held in memory; nothing is written
// back. Section and key names match ignoring case; of two sections with the
// same name only the first is ever found. A section line is either
// "name=value" (both trimmed) or the trimmed text of a line without "=".
class TStreamIniFile
{
public:
    explicit TStreamIniFile(const QString &text);
    ~TStreamIniFile();

    TStreamIniFile(const TStreamIniFile &) = delete;
    TStreamIniFile &operator=(const TStreamIniFile &) = delete;

    // Always empty: the object has no file.
    QString FileName() const { return QString(); }

    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;
    // Decimal or hexadecimal ("$1F", "0x1F"); the default for any other text.
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    // A non-zero integer is true.
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) const;

    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;

    // The names of the section's lines in order ('' for a line without "=").
    void ReadSection(const QString &section, QStringList &list) const;
    void ReadSections(QStringList &list) const;
    void ReadSectionValues(const QString &section, QStringList &list) const;

    void EraseSection(const QString &section);
    void DeleteKey(const QString &section, const QString &key);
    // Nothing to write.
    void UpdateFile() {}

private:
    struct Section {
        QString name;
        QStringList lines;
    };
    Section *findSection(const QString &name) const;
    static int indexOfKey(const Section &section, const QString &key);

    std::vector<std::unique_ptr<Section>> m_sections;
};

} // namespace velmora::core
