/*
 * Holds a project's ARM device settings and turns them into files beside the project file. Window
 * edits sit in each field's EditValue until CommitEditValues copies them to Value; the link mode
 * and the linker script are taken from Value. LoadConfigFile fills the properties from the
 * configuration XML, or records a fault that stays until the file is set aside or another load
 * starts. The generators build their whole text in memory and write it last, so a refused value or
 * a bad template leaves the earlier output as it was. SelectDevice has to come before
 * GenerateSysInit, which needs the family's template name.
 */
#include "toolchain/startup/ARMPlatformManagement.h"

#include "toolchain/startup/ClockLimits.h"

#include "core/base/AtomicSave.h"
#include "core/base/Log.h"
#include "core/data/ResourceLibrary.h"
#include "core/data/TovalekUtils.h"
#include "core/xml/XMLParser.h"
#include "core/xml/XMLUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velmora::toolchain {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// True when `fileName` is a file holding exactly `bytes`.
bool holdsBytes(const QString &fileName, const QByteArray &bytes)
{
    // An empty return from the reader means success. A file that is missing or cannot be read
    // therefore counts as different, and saveLines goes on to write it.
    QByteArray held;
    return platform::readRegularFile(fileName, platform::TReadKind{"generated file", bytes.size()}, held).isEmpty()
           && held == bytes;
}

// Writes lines, each ended by CR LF, as single-byte text beside the old
// file and renames it over it. Every build generates the start-up unit and
// the linker script again, mostly with the bytes they already hold: a file
// that holds them is left as it is (the synced replacement costs a build
// 10-20 ms); one that differs in any byte is replaced.
void saveLines(const QString &fileName, const QStringList &lines)
{
    // The bytes are put together first, since they serve both the comparison and the write. An
    // element that itself holds line breaks, such as the generated start-up code, goes out with
    // those breaks unchanged and gets one CR LF at its end.
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += line.toLatin1();
        bytes += "\r\n";
    }
    // A relative name is resolved once, so that the comparison and the replacement work on the
    // same path.
    const QString target = QFileInfo(fileName).absoluteFilePath();
    if (holdsBytes(target, bytes))
        return;
    core::SaveBytesToFile(target, bytes);
}

// Text split into lines at CR LF, CR or LF; a final line end adds no line.
QStringList splitLines(const QString &text)
{
    // Empty lines in the middle are kept: "a", CR LF, LF, "b" gives "a", "" and "b". Empty text
    // gives no lines at all.
    QStringList lines;
    QString current;
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(current);
            current.clear();
            // The LF of a CR LF pair is skipped here; otherwise each such pair would add an empty
            // line.
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else {
            current += c;
        }
    }
    // Text after the last line end still counts as a line; when the text ends in a line end,
    // nothing is left to add.
    if (!current.isEmpty())
        lines.append(current);
    return lines;
}

QString memoryValue(const TDeviceStartupProperties &properties, const char *name)
{
    // Reads the committed Value, not the EditValue. A missing field looks the same as an empty
    // one, and memoryNumber makes 0 of both.
    const TField *field =
        TDeviceStartupProperties::FindField(properties.MemoryPage, QLatin1String(name));
    return field != nullptr ? field->Value : QString();
}

// The number of a memory value, every digit of it; an empty value (a device
// without a definition file) is 0, any other text that is not a memory
// value is refused with its reason.
quint32 memoryNumber(const QString &value)
{
    if (value.isEmpty())
        return 0;
    // A valid value is "$" and hexadecimal digits that fit 32 bits: "$8000" gives 0x8000, while
    // "8000" without the "$" throws.
    const TMemoryValue v = ReadMemoryValue(value);
    if (!v.valid)
        throw core::EConvertError(value + QStringLiteral(": ") + v.reason);
    return v.number;
}

QString hex8(quint32 value)
{
    // Pads with zeros to eight digits, so 0x8000 becomes "00008000". The "0x" is put in front by
    // the callers and so escapes the upper-casing.
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString ChangeFileExt(const QString &path, const QString &ext)
{
    // Only a dot within the file name counts. In "a.b/main" the name starts at 4 and the last dot
    // is at 1, so "cfg" gives "a.b/main.cfg"; "main.x.pas" loses just its last extension and
    // becomes "main.x.cfg". With no separator lastIndexOf gives -1 and the name starts at 0.
    int nameStart = int(qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')))) + 1;
    int dot = int(path.lastIndexOf(QLatin1Char('.')));
    QString base = dot >= nameStart ? path.left(dot) : path;
    return base + QLatin1Char('.') + ext;
}

TARMPlatform::TARMPlatform(core::TIDEProject *project)
    : m_project(project), m_properties(std::make_unique<TDeviceStartupProperties>())
{
    // The crystal is a field of its own outside the configuration pages, so the loop in
    // CommitEditValues does not reach it. It starts at 12 MHz in Value too, because the clock
    // checks read the crystal's Value and not its EditValue.
    TField &crystal = m_properties->Crystal;
    crystal.Kind = fkCalc;
    crystal.Name = QStringLiteral("XTAL");
    crystal.GroupCaption = QStringLiteral("Informations");
    crystal.Caption = QStringLiteral("Oscillator");
    crystal.Comment.clear();
    crystal.DefaultValue = QStringLiteral("12000000");
    crystal.Value = crystal.DefaultValue;
    crystal.EditValue = crystal.DefaultValue;
}

TARMPlatform::~TARMPlatform() = default;

TARMPlatform *TARMPlatform::of(const core::TIDEProject *project)
{
    return project != nullptr ? dynamic_cast<TARMPlatform *>(project->Platform()) : nullptr;
}

std::unique_ptr<core::TProjectPlatformBase> CreateARMPlatform(core::TIDEProject *project)
{
    return std::make_unique<TARMPlatform>(project);
}

void TARMPlatform::SelectDevice(const QString &deviceName)
{
    // The family is selected before the page builder is looked at; when no builder is set, no
    // pages are built here.
    m_properties->SelectFamily(deviceName);
    if (m_properties->BuildPages)
        m_properties->BuildPages(*m_properties);
}

int TARMPlatform::GetLinkMode() const
{
    // An edit still pending in the window does not change the mode until it is committed. A number
    // outside TLinkMode is returned as it stands.
    const TField *field = TDeviceStartupProperties::FindField(m_properties->MemoryPage,
                                                              QStringLiteral("LINKER_SCRIPT"));
    return field != nullptr ? core::StrToIntDef(field->Value, 0) : lmNone;
}

void TARMPlatform::CommitEditValues()
{
    // Calculated fields are copied as well, as the kind is not tested. The copy comes before the
    // fault handling below, which saves the Values to the file.
    for (TFields *page : m_properties->configurationPages()) {
        for (TField *field : page->Fields)
            field->Value = field->EditValue;
    }
    // Values the user chose replace a file that could not be read, which is
    // set aside first; when that fails the fault stays, and a build tells it.
    if (!m_configFault.isEmpty()) {
        // The exception stops here so that Changed() still runs for the values already committed.
        try {
            UseDefaultConfiguration();
        } catch (const core::EVelmoraException &e) {
            core::logWarning(e.message());
        }
    }
    Changed();
}

void TARMPlatform::SaveConfigFile(const QString &fileName)
{
    SaveConfigFile(fileName, m_project != nullptr ? m_project->UsedLibraries()
                                                  : QList<core::TProjectLibrary>());
}

void TARMPlatform::SaveConfigFile(const QString &fileName,
                                  const QList<core::TProjectLibrary> &libraries) const
{
    // A failed write raises, and nothing is caught here.
    core::SaveBytesToFile(ChangeFileExt(fileName, QStringLiteral("cfg")), ConfigFileBytes(libraries));
}

QByteArray TARMPlatform::ConfigFileBytes() const
{
    return ConfigFileBytes(m_project != nullptr ? m_project->UsedLibraries() : QList<core::TProjectLibrary>());
}

QByteArray TARMPlatform::ConfigFileBytes(const QList<core::TProjectLibrary> &libraries) const
{
    core::TXMLParser document;
    core::TXMLItem *root = document.root();
    // LoadConfigFile accepts a file by this root name, so the two must change together. The
    // version is written, but LoadConfigFile itself does not test it.
    root->SetName(QStringLiteral("CONFIGURATION_FILE"));
    core::SetXMLParam(QStringLiteral("Version"), QStringLiteral("1"), root);
    m_properties->SaveToXML(root);
    core::WriteProjectLibraries(root, libraries);
    return document.saveToBytes();
}

void TARMPlatform::LoadConfigFile(const QString &fileName)
{
    const QString cfg = ChangeFileExt(fileName, QStringLiteral("cfg"));
    // Remembered before any reading, so that UseDefaultConfiguration knows which file to set aside
    // after a failure.
    m_configFile = cfg;
    m_configFault.clear();
    // A new project has no configuration file yet: nothing to read or report.
    const QFileInfo info(cfg);
    // exists() follows links and is false for a link whose target is gone. The second test sends
    // such a link on to the reader, where it is reported instead of passing for a new project.
    if (!info.exists() && !info.isSymLink())
        return;
    core::TXMLParser document;
    // The root name is tested inside the try, so a well-formed file of another kind ends as the
    // same fault as broken XML.
    try {
        document.LoadFromFile(cfg, platform::ProjectFileRead);
        if (document.root()->Name().compare(QLatin1String("CONFIGURATION_FILE"), Qt::CaseInsensitive) != 0)
            throw core::EXMLParseError(
                QStringLiteral("%1 is not a start-up configuration file").arg(QDir::toNativeSeparators(cfg)));
    } catch (const core::EVelmoraException &e) {
        // The project opens with the values it has; the file is kept.
        m_configFault = e.message();
        core::logWarning(QStringLiteral("Configuration file \"%1\" not read: %2").arg(cfg, e.message()));
        return;
    }
    // Reached only with a parsed document of the right kind; up to here no property has been
    // touched.
    m_properties->LoadFromXML(document.root());
    Changed();
}

void TARMPlatform::UseDefaultConfiguration()
{
    if (m_configFault.isEmpty())
        return;
    // The order matters: if setting the file aside throws, the fault remains and the file is not
    // overwritten. What is then saved are the values the properties hold now, which after
    // CommitEditValues are the user's, not a fresh set of defaults.
    core::KeepDamagedFile(m_configFile);
    m_configFault.clear();
    SaveConfigFile(m_configFile);
}

TSysInitProcessResult ProcessSysInitTemplate(const QString &templateText,
                                             TDeviceStartupProperties &properties)
{
    TSysInitProcessResult result;
    QStringList &lines = result.lines;
    lines = splitLines(templateText);
    int i = 0;
    while (i != lines.size()) {
        if (lines[i] == QLatin1String("{%USES%}")) {
            if (i + 1 >= lines.size()) {
                result.code = 20;
                return result;
            }
            lines.remove(i, 2);
            lines.insert(i, QStringLiteral("uses"));
            lines.insert(i + 1, QStringLiteral("  SysCfg;"));
            lines.insert(i + 2, QString());
            i += 2;
        }
        // The whole line is replaced, including any text around the marker. The generated code
        // stays a single list element, so its inner lines are not scanned for markers. A missing
        // generator gives code 21, as does one that throws a standard exception.
        if (lines[i].contains(QLatin1String("{%SYSTEM_INITIALIZATION%}"))) {
            if (!properties.GenerateStartupCode) {
                result.code = 21;
                return result;
            }
            try {
                lines[i] = properties.GenerateStartupCode(properties);
            } catch (const std::exception &) {
                result.code = 21;
                return result;
            }
        }
        if (lines[i] == QLatin1String("{%LIBRARY_INIT%}")) {
            lines.removeAt(i);
            // Steps back so that the increment below lands on the line that moved up into this
            // place; without it that line would be skipped.
            --i;
        }
        ++i;
    }
    return result;
}

core::TGenerationStatus TARMPlatform::GenerateSysInit(const QString &projectFileName)
{
    core::TGenerationStatus status;
    // A device of no family has no start-up template: an unknown device.
    if (m_properties->StartupResource.isEmpty()) {
        status.code = 10;
        // At most 50 characters of the device name go into the status.
        status.libraryName = m_properties->DeviceName.left(50);
        return status;
    }
    QString templateText;
    try {
        const std::optional<QString> text = core::ReadKeptResourceText(m_properties->StartupResource);
        // Without its template there is no start-up unit to write.
        if (!text) {
            status.code = 11;
            return status;
        }
        templateText = *text;
    } catch (const core::EResNotFound &) {
        // Handlers are tried in order, so this one stays ahead of the general one: a missing
        // resource reaches the caller as an exception, not as code 11.
        throw;
    } catch (const core::EVelmoraException &) {
        status.code = 11;
        return status;
    }
    TSysInitProcessResult processed = ProcessSysInitTemplate(templateText, *m_properties);
    if (processed.code != 0) {
        status.code = processed.code;
        return status;
    }
    // The header is added after the template has been processed, so its lines are not searched for
    // markers.
    core::AddSysInitHeader(processed.lines);
    saveLines(ChangeFileExt(projectFileName, core::GetSysInitExt()), processed.lines);
    return status;
}

QStringList LinkerScriptLines(const QString &romStart, const QString &romSize,
                              const QString &ramStart, const QString &ramSize)
{
    // All four values are converted before any line is built, and a bad one throws here. A RAM
    // start of "$10000000" and a size of "$8000" give a stack top of 0x10008000, the first address
    // past the RAM.
    const quint32 flashOrigin = memoryNumber(romStart);
    const quint32 flashLength = memoryNumber(romSize);
    const quint32 ramOrigin = memoryNumber(ramStart);
    const quint32 ramLength = memoryNumber(ramSize);
    const quint32 stackTop = ramOrigin + ramLength; // wraps round in 32 bits
    // KEEP holds the .init sections, which lead the flash image, even when the linker drops
    // unreferenced ones. .data has its addresses in RAM but its initial contents in flash (AT), so
    // it must be copied at start-up. ALIGN(4) rounds the end of .bss up: 0x10000005 becomes
    // 0x10000008.
    return {
        QStringLiteral("ENTRY(_START)"),
        QStringLiteral("MEMORY"),
        QStringLiteral("{"),
        QStringLiteral("    flash : ORIGIN = 0x") + hex8(flashOrigin) + QStringLiteral(", LENGTH = 0x") +
            hex8(flashLength),
        QStringLiteral("    ram : ORIGIN = 0x") + hex8(ramOrigin) + QStringLiteral(", LENGTH = 0x") +
            hex8(ramLength),
        QStringLiteral("}"),
        QStringLiteral("_stack_top = 0x") + hex8(stackTop) + QStringLiteral(";"),
        QStringLiteral("SECTIONS"),
        QStringLiteral("{"),
        QStringLiteral("     .text :"),
        QStringLiteral("    {"),
        QStringLiteral("    _text_start = .;"),
        QStringLiteral("    KEEP(*(.init .init.*))"),
        QStringLiteral("    *(.text .text.*)"),
        QStringLiteral("    *(.strings)"),
        QStringLiteral("    *(.rodata .rodata.*)"),
        QStringLiteral("    *(.comment)"),
        QStringLiteral("    _etext = .;"),
        QStringLiteral("    } >flash"),
        QStringLiteral("    .note.gnu.build-id : { *(.note.gnu.build-id) } >flash"),
        QStringLiteral("    .data :"),
        QStringLiteral("    {"),
        QStringLiteral("    _data = .;"),
        QStringLiteral("    *(.data .data.*)"),
        QStringLiteral("    KEEP (*(.fpc .fpc.n_version .fpc.n_links))"),
        QStringLiteral("    _edata = .;"),
        QStringLiteral("    } >ram AT >flash"),
        QStringLiteral("    .bss :"),
        QStringLiteral("    {"),
        QStringLiteral("    _bss_start = .;"),
        QStringLiteral("    *(.bss .bss.*)"),
        QStringLiteral("    *(COMMON)"),
        QStringLiteral("    } >ram"),
        QStringLiteral(". = ALIGN(4);"),
        QStringLiteral("_bss_end = . ;"),
        QStringLiteral("}"),
        QStringLiteral("_end = .;"),
    };
}

core::TGenerationStatus TARMPlatform::GenerateLinkerScript(const QString &projectFileName) const
{
    // A value the script cannot take is refused, naming its field.
    for (const char *name : {"IROM0_START", "IROM0_SIZE", "IRAM0_START", "IRAM0_SIZE"}) {
        // ReadMemoryValue calls an empty value invalid, so it is let through explicitly here;
        // LinkerScriptLines writes it as 0.
        const QString value = memoryValue(*m_properties, name);
        const TMemoryValue v = ReadMemoryValue(value);
        if (!value.isEmpty() && !v.valid) {
            const TField *f = TDeviceStartupProperties::FindField(m_properties->MemoryPage, QLatin1String(name));
            throw core::EConvertError((f ? f->Caption : QLatin1String(name)) + QLatin1Char(' ') + value +
                                      QStringLiteral(": ") + v.reason);
        }
    }
    const QStringList lines = LinkerScriptLines(
        memoryValue(*m_properties, "IROM0_START"), memoryValue(*m_properties, "IROM0_SIZE"),
        memoryValue(*m_properties, "IRAM0_START"), memoryValue(*m_properties, "IRAM0_SIZE"));
    // The link mode is not consulted here, so calling this replaces a differing script in any
    // mode.
    saveLines(ChangeFileExt(projectFileName, core::GetLinkerScriptExt()), lines);
    return core::TGenerationStatus();
}

} // namespace velmora::toolchain
