#pragma once

// The description of one peripheral library, read from its ".lib" file: one
// zlib stream holding the component text of a streamed TEmbeddedLibrary.
//
//   object EmbeddedLibrary: TEmbeddedLibrary
//     LibraryType = 0
//     ID = 'LPC17xxGPIO'
//     Title = 'GPIO'
//     TreeRoot = 'NXP\LPC17xx'
//     UnitName = 'LPC17xxGPIO'
//     IsPublished = True
//     InterfaceSection.Strings = ( 'procedure GPIO_SetDir(...);' )
//     Targets = <
//       item
//         Name = 'LPC1768'
//         Elements = <
//           item
//             ElementType = etStdFunc
//             Name = 'GPIO_SetDir'
//             Visible = True
//           end>
//       end>
//     FunctionEditors = <
//       item
//         Name = 'GPIO_SetDir'
//         Content.Strings = ( ... )
//       end>
//   end

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora::core {

enum TElementType { etStdFunc, etIntFunc, etObjStdFunc, etObjIntFunc, etObjProp };

struct TElement {
    TElementType ElementType = etStdFunc;
    QString Origin;
    QString Name;
    bool Visible = false;
    QString SectionName;
    QString EditorName;
    QString Help;
};
using TElements = QList<TElement>;

// The elements a library offers for one device.
struct TTargetItem {
    QString Name; // the device name
    TElements Elements;
};
using TTargetItems = QList<TTargetItem>;

// The form description of one function editor.
struct TFunctionEditor {
    QString Name;
    QStringList Content;
};
using TFunctionEditors = QList<TFunctionEditor>;

class TEmbeddedLibrary
{
public:
    qint32 LibraryType = 0;
    QString ID;          // also the name of its ".lib" file and its key in the index
    QString Title;
    QString Author;
    QString TreeRoot;    // place in the library tree, a delimited path
    QString TargetList;
    QString UnitName;    // the Pascal unit a program uses for the library
    QString Version;
    QString VersionStr;
    QString IDEVersion;
    QString BaseLib;
    QString Description;
    bool IsPublished = false;
    QStringList InterfaceSection;
    TTargetItems Targets;
    TFunctionEditors FunctionEditors;

    // Inflates the file and reads its component text into this object.
    // Raises EFileError, EDecompressionError or EComponentTextError.
    void LoadFromFile(const QString &fileName);
    // Reads component text into this object (properties the text does not
    // name keep their values; collections the text names are replaced).
    void LoadFromText(const QString &text);

    // The elements of the first target whose Name equals the device name
    // exactly (case-sensitive); nullptr when there is none.
    const TElements *FindTargetElements(const QString &deviceName) const;
};

} // namespace velmora::core
