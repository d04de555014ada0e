#pragma once

// The library index Libs/libinfos.dat: a keyed container with the section
// "LIBRARY_TYPE" (one record per library ID, a 4-byte integer: 0 the library
// lies in Libs/, 1 or 2 in User/ExtLibs/) and one section per device name (one
// record per library that serves the device, a 4-byte integer for the
// library explorer).
//
// A library ID becomes a file name: an ID that is empty or holds a path
// separator, a drive colon or ".." names no file and no folder.

#include <QList>
#include <QString>

namespace velmora::core {

// The full path of the index in the program's folder.
QString LibraryIndexFileName();

// True when the ID can name a library file.
bool IsValidLibraryName(const QString &libraryID);

// One library of the catalog: its index name and its ".lib" file.
struct TLibraryFile {
    QString ID;
    QString FileName; // full path in the program's folder
};

// The library catalog: every reader of the library tree (the library
// explorer, the help pages, the help viewer) resolves files here.
//
// The library's ".lib" file by its "LIBRARY_TYPE" integer, missingType
// standing for a library without a record: 0 gives Libs/ID.lib, 1 or 2
// User/ExtLibs/ID.lib, any other type ''. An ID that names no file gives ''.
// Whether the file exists is not checked. A damaged index raises
// EInvalidOperation ("Invalid file format.").
QString ResolveLibraryFile(const QString &libraryID, qint32 missingType);
// The libraries the device's section lists with the value 1, in index order,
// each resolved as ResolveLibraryFile does; entries that resolve to no file
// name, or whose file does not exist, are left out. A missing index gives an
// empty list (nothing is created); a damaged one raises EInvalidOperation.
QList<TLibraryFile> DeviceLibraryFiles(const QString &deviceName, qint32 missingType);

// The library's ".lib" file: Libs/ID.lib for type 0, User/ExtLibs/ID.lib for
// types 1 and 2 (full paths in the program's folder); '' for any other type,
// a library with no record, or an ID that names no file. Opening the index
// creates an empty one when it is missing; a damaged index raises
// EInvalidOperation ("Invalid file format.").
QString GetLibraryFileName(const QString &libraryID); // ResolveLibraryFile(ID, 10)
// The library's folder, with a trailing '/', by the same rule; '' otherwise.
QString GetLibraryFolder(const QString &libraryID);
// The device's records as the comma text of "ID=value" lines (value -1 for a
// record shorter than 4 bytes); '' when the index file is missing (nothing
// is created then).
QString GetDeviceLibraries(const QString &deviceName);
// True when the device's section has a record for the library.
bool IsDeviceLibrary(const QString &deviceName, const QString &libraryID);

} // namespace velmora::core
