// CUnzipper: reads a ZIP archive over minizip and zlib: walks its entries
// (by index, name or extension), extracts one, all, or one into memory,
// and flags entries as removed; DeleteFileFromZIP removes one for good.
// Paths are Windows paths of at most 260 characters; entry names are shown
// with backslashes ('/' of the archive turned into '\').
//
// Extraction never writes outside the target folder: an entry whose name
// is absolute, holds a drive or ':', or climbs with "..", is refused with
// a console line, and UnzipTo then extracts nothing at all; below the
// target folder no symbolic link is followed (a link already there, in
// place of a folder an entry needs, makes that entry fail). A file is
// written beside its target and takes its name only when the whole entry
// was read and its CRC matched, so a truncated or corrupt entry leaves no
// file behind.
//
// Failure: false (or 0 entries), the object usable. Copies share the open
// archive; the first that closes it closes it for all.
// Threads: one thread at a time per object.
#pragma once

#include <cstdint>

#include "fundal/api.h"

// One entry of an archive.
struct FUNDAL_API UZ_FileInfo {
    char szFileName[261];  // '/' turned into '\'; cut at 260 characters
    char szComment[256];
    std::uint32_t dwVersion;
    std::uint32_t dwVersionNeeded;
    std::uint32_t dwFlags;
    std::uint32_t dwCompressionMethod;
    std::uint32_t dwDosDate;        // DOS date (high word) and time (low word)
    std::uint32_t dwCRC;
    std::uint32_t dwCompressedSize;
    std::uint32_t dwUncompressedSize;
    std::uint32_t dwInternalAttrib;
    std::uint32_t dwExternalAttrib;
    bool bFolder;  // directory attribute 0x10, or a name ending with a separator
};

class FUNDAL_API CUnzipper {
public:
    // Opens zip for reading when given.
    explicit CUnzipper(const char* zip = nullptr);
    virtual ~CUnzipper();
    CUnzipper(const CUnzipper& other);
    CUnzipper& operator=(const CUnzipper& other);

    // Closes any open archive and opens zip (made absolute; forWrite: for
    // reading and writing, as RemoveFile needs). The output folder becomes
    // the archive's folder. True when open.
    bool OpenZip(const char* zip, bool forWrite = false);
    // Closes; clears the output folder. True when the reader closed without
    // error (or nothing was open).
    bool CloseZip();
    // Number of entries, 0 when closed.
    int GetFileCount();
    // The current entry, or entry index (which becomes current).
    bool GetFileInfo(UZ_FileInfo& info);
    bool GetFileInfo(int index, UZ_FileInfo& info);
    // To the first or next entry, or with ext to the first or next whose
    // extension (without its dot) is ext, any case. False when none.
    bool GotoFirstFile(const char* ext = nullptr);
    bool GotoNextFile(const char* ext = nullptr);
    // To entry index (0 <= index < count).
    bool GotoFile(int index);
    // To the entry called name (any case, either separator); with
    // ignorePath, when none is, to the first whose file name and extension
    // are name.
    bool GotoFile(const char* name, bool ignorePath = false);

    // Refused when folder names an existing file; else kept and created
    // (with missing parents). True when it exists afterwards.
    bool SetOutputFolder(const char* folder);
    // Extracts the current entry (or entry index) below folder (the output
    // folder when null), created when missing; with ignorePath a file goes
    // straight into folder. The file gets the entry's date as its
    // last-write time. True when the whole entry was written.
    bool UnzipFile(const char* folder = nullptr, bool ignorePath = false);
    bool UnzipFile(int index, const char* folder, bool ignorePath = false);
    // Every entry below folder; refused when not open, folder null or not
    // made, no entry, or an entry's name would leave folder. Stops at the
    // first failure.
    bool UnzipTo(const char* folder, bool ignorePath = false);
    bool Unzip(bool ignorePath = false);
    static bool Unzip(const char* zip, const char* folder, bool ignorePath = false);
    // The current entry's data, at most size bytes, into buffer (not
    // terminated); size receives the bytes read. True when above 0; false
    // for a folder, and for a corrupt entry read to its end.
    bool UnzipToStr(char* buffer, int& size);

    // Flags up to 5 entries called name (as GotoFile) as removed: the first
    // character of the name in the central directory becomes '~', in place.
    // The entries stay, under the changed names. Returns how many; 0 unless
    // opened forWrite.
    int RemoveFile(const char* name, bool ignorePath = false);

protected:
    // Creates a folder and its missing parents: true when it is (or was) a
    // folder, false for an empty path or a file; a path without '\' is
    // taken as made.
    static bool CreateFolder(const char* path);
    // Creates the folder of a file's path; false when it has no '\'.
    static bool CreateFilePath(const char* path);
    // Sets the last-write time from a DOS date and time in local time.
    static bool SetFileModTime(const char* path, unsigned long dosDateTime);

    void* m_uzFile = nullptr;         // the open archive, shared by copies
    char m_szOutputFolder[261] = {};
};

// Removes the entry name for good: every other entry is copied, still
// compressed, into zip + ".tmp", which then replaces zip (an archive left
// without entries is deleted). 0 on success; -1 when zip cannot be read or
// written, name is not in it, or anything fails (zip then stays as it was
// and no ".tmp" is left).
FUNDAL_C int DeleteFileFromZIP(char* zip, const char* name);
