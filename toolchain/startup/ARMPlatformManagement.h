#pragma once

// The device side of a project: its start-up configuration, the family of
// its device, the configuration file beside the project file (".cfg"), the
// link mode, and the generated start-up unit (".sysinit") and linker script
// (".ld").

#include "core/data/EmbeddedCompilerUtils.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "toolchain/startup/DevicePropertiesUnit.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace velmora::toolchain {

// Link modes.
enum TLinkMode { lmNone = 0, lmAutomatic = 1, lmManual = 2 };

// Every project owns one; the project model creates it through
// CreateARMPlatform, its platform factory.
class TARMPlatform : public core::TProjectPlatformBase
{
public:
    explicit TARMPlatform(core::TIDEProject *project = nullptr);
    ~TARMPlatform() override;
    TARMPlatform(const TARMPlatform &) = delete;
    TARMPlatform &operator=(const TARMPlatform &) = delete;

    TDeviceStartupProperties &Properties() { return *m_properties; }
    const TDeviceStartupProperties &Properties() const { return *m_properties; }

    // The platform of a project; nullptr when it has none of this kind.
    static TARMPlatform *of(const core::TIDEProject *project);

    core::TIDEProject *project() const { return m_project; }

    // Selects the device's family and builds its pages (once per project).
    void SelectDevice(const QString &deviceName) override;

    // The Value of the memory page's LINKER_SCRIPT field: 0 no linker script,
    // 1 written by the IDE, 2 kept by the project; 0 when the field is
    // missing or not a number.
    int GetLinkMode() const override;

    // Copies every EditValue of the configuration pages into its Value
    // (the configuration window's Ok).
    void CommitEditValues();

    // Writes the configuration file: fileName with the extension ".cfg",
    // listing the libraries the project uses. Raises core::EFileError.
    void SaveConfigFile(const QString &fileName) override;
    void SaveConfigFile(const QString &fileName, const QList<core::TProjectLibrary> &libraries) const;
    // The contents of that file (the project's save writes them together
    // with the project file).
    QByteArray ConfigFileBytes() const override;
    QByteArray ConfigFileBytes(const QList<core::TProjectLibrary> &libraries) const;
    // Reads the configuration file (fileName with the extension ".cfg") into
    // the properties. A file that is missing leaves every value as it was,
    // so a new project has its defaults; one that exists and does not read
    // (cut short, junk, no regular file, another kind of file) leaves them
    // too and sets ConfigFileFault().
    void LoadConfigFile(const QString &fileName) override;
    QString ConfigFileFault() const override { return m_configFault; }
    void UseDefaultConfiguration() override;

    // Writes the start-up unit: projectFileName with the extension
    // ".sysinit", from the committed values. A non-zero code leaves any
    // earlier file untouched. Raises core::EResNotFound when the resource
    // library has no template of that name and core::EFileError when the
    // file cannot be written.
    core::TGenerationStatus GenerateSysInit(const QString &projectFileName);

    // Writes the linker script: projectFileName with the extension ".ld",
    // from the committed memory values. Always code 0; raises
    // core::EConvertError for a memory value that is not hexadecimal (nothing
    // written) and core::EFileError when the file cannot be written.
    core::TGenerationStatus GenerateLinkerScript(const QString &projectFileName) const;

private:
    core::TIDEProject *m_project;
    QString m_configFile;  // given to the last LoadConfigFile
    QString m_configFault;
    std::unique_ptr<TDeviceStartupProperties> m_properties;
};

// The project platform factory (core::setProjectPlatformFactory) that gives
// every project a TARMPlatform.
std::unique_ptr<core::TProjectPlatformBase> CreateARMPlatform(core::TIDEProject *project);

// The path with its file extension replaced by ext (given without the dot);
// a name without extension gets one.
QString ChangeFileExt(const QString &path, const QString &ext);

// The template processing of the start-up unit generation: the lines of the
// unit for the template text, or a non-zero status code.
struct TSysInitProcessResult
{
    QStringList lines;
    quint8 code = 0;
};
TSysInitProcessResult ProcessSysInitTemplate(const QString &templateText,
                                             TDeviceStartupProperties &properties);

// The 37 lines of the linker script for the four memory values.
QStringList LinkerScriptLines(const QString &romStart, const QString &romSize,
                              const QString &ramStart, const QString &ramSize);

} // namespace velmora::toolchain
