// The platform's file attributes and times, its folder listing with
// times, and its replacement of a file that keeps a backup.
//   Read-only is the owner's write bit. Hidden, system and archive live in
//   the user extended attribute "user.tavik.attrib" of the file. The
//   archive bit counts as set when that attribute is absent, or when the
//   file's last-write time differs from the one recorded when the bit was
//   cleared: any write sets it again, as the platform's writers do.
//   Times are nanoseconds since 1970-01-01 UTC. Creation times cannot be
//   set here: a copy keeps its own (the file system's birth time, else
//   its last change).
//   Calls go through the fault table (fault.h). Nothing throws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sys/api.h"

namespace sys {

constexpr std::uint32_t FILE_ATTRIBUTE_READONLY = 0x1;
constexpr std::uint32_t FILE_ATTRIBUTE_HIDDEN = 0x2;
constexpr std::uint32_t FILE_ATTRIBUTE_SYSTEM = 0x4;
constexpr std::uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr std::uint32_t FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr std::uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr std::uint32_t INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// The attributes of a file or folder (FILE_ATTRIBUTE_NORMAL alone when
// none is set), one mapping for the whole suite (attribute functions and
// directory listings); a name beginning with "." is also hidden.
// INVALID_FILE_ATTRIBUTES with errno when it cannot be read.
SYS_API std::uint32_t getFileAttributes(std::string_view path);
// Sets read-only, hidden, system and archive as attributes says
// (FILE_ATTRIBUTE_NORMAL: none); the directory bit is ignored. false with
// errno (ENOTSUP when the file system keeps no extended attributes and
// hidden, system or a cleared archive bit is asked).
SYS_API bool setFileAttributes(std::string_view path, std::uint32_t attributes);

struct FileTimes {
    std::int64_t creation = 0;
    std::int64_t lastAccess = 0;
    std::int64_t lastWrite = 0;
};
SYS_API bool getFileTimes(std::string_view path, FileTimes& times);
// Sets the last-access and last-write times given (null keeps one).
SYS_API bool setFileTimes(std::string_view path, const std::int64_t* lastAccess, const std::int64_t* lastWrite);

// One entry of a folder listing.
struct FindEntry {
    std::string name;          // Windows-1252
    bool isDirectory = false;  // a folder, or a symbolic link to one
    // With times only (else 0): size, last-access and last-write times.
    std::uint64_t size = 0;
    std::int64_t lastAccess = 0;
    std::int64_t lastWrite = 0;
};

// The entries of folder whose name matches pattern (matchesWildcard),
// "." and ".." left out, in case-insensitive name order. withTimes reads
// each entry's size and times (a stat each); without, names and kinds
// only (from the folder's entry types). 0, else the errno of the failure
// (ENOENT for a folder that is not there); entries read before a failure
// stay in out.
SYS_API int listFolder(std::string_view folder, std::string_view pattern, bool withTimes,
                       std::vector<FindEntry>& out);

// Puts replacement in place of target by one rename, so that there is a
// target at every moment. With a backup path, the former target takes that
// name first (a hard link, or a copy where links cannot be made), replacing
// an older backup. A missing target is simply taken by replacement. Both
// files are flushed to disk with their folder. false with errno leaves the
// target as it was (the backup may then already be the former target).
SYS_API bool replaceWithBackup(std::string_view replacement, std::string_view target, std::string_view backup);

}  // namespace sys
