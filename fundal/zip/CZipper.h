// CZipper: creates or extends a ZIP archive from files and folder trees,
// over minizip and zlib. Paths are Windows paths of at most 260
// characters; the caller sees entry names with backslashes (the archive
// holds them with '/', as the format wants).
//
// Entry names are relative to a root folder: the root given to OpenZip,
// else the archive's own folder; a root keeps its last component only when
// it ends with a backslash. A name that would leave the root (a ".."
// component) is refused. Entries are deflated at the default level, dated
// with their file's last-write time in local time.
//
// The archive is written into a temporary file beside it and takes its
// name when it is closed: until then, and when anything fails, an archive
// that was there stays as it was.
//
// Failure: false, the object usable; nothing is printed. Copies share the
// open archive; the first that closes it closes it for all.
// Threads: one thread at a time per object.
#pragma once

#include <cstdint>

#include "fundal/api.h"

// Running totals of a CZipper.
struct FUNDAL_API Z_FileInfo {
    std::int32_t nFileCount = 0;            // files added
    std::int32_t nFolderCount = 0;          // folders added
    std::uint32_t dwUncompressedSize = 0;   // bytes read from the files added
};
static_assert(sizeof(Z_FileInfo) == 12);

class FUNDAL_API CZipper {
public:
    // Opens zip when given (OpenZip).
    CZipper(const char* zip = nullptr, const char* root = nullptr, bool append = false);
    virtual ~CZipper();
    CZipper(const CZipper& other);
    CZipper& operator=(const CZipper& other);

    // Closes any open archive, then creates zip (made absolute; an existing
    // file is replaced when the archive is closed) or, with append and an
    // existing file, adds to it. Resets the totals. True when open.
    bool OpenZip(const char* zip, const char* root = nullptr, bool append = false);
    // True when the archive was written and took its name, or nothing was
    // open.
    bool CloseZip();
    void GetFileInfo(Z_FileInfo& info) const;

    // Adds one file. The file read is path when it holds ':', else the root
    // followed by path. The entry: with ignorePath the file name alone;
    // else an absolute path's part after the root (refused outside it), or
    // a relative path without its leading ".\" (refused with a ".."
    // component). False when the file cannot be read.
    bool AddFileToZip(const char* path, bool ignorePath = false);
    // Adds one file as folderInZip\name.ext (no leading '\'); a folderInZip
    // holding ':' or a ".." component is refused.
    bool AddFileToZip(const char* path, const char* folderInZip);
    // Adds a folder entry ("name\"; with ignorePath the folder's own name)
    // and then, recursively, every item whose name does not begin with '.'
    // (with ignorePath every file lands at the top). False only when refused
    // at the start (not open, outside the root); the items' own failures
    // are not reported.
    bool AddFolderToZip(const char* folder, bool ignorePath = false);

    // path's archive (its name with the extension zip, beside it) holding
    // that file; folder's archive beside it holding the folder.
    static bool ZipFile(const char* path);
    static bool ZipFolder(const char* folder, bool ignorePath = false);

protected:
    // Puts the root folder in front of path (a buffer of 261 bytes) when it
    // holds no ':'.
    void PrepareSourcePath(char* path);

    void* m_hZip = nullptr;        // the open archive, shared by copies
    char m_szRootFolder[261] = {}; // ends with a backslash once open
    Z_FileInfo m_info;
};
