// Private-profile ini files, with the platform's rules.
//   Text is Windows-1252; sections and keys compare without regard to
//   case; the first section and the first key of a name count. Blanks
//   around names and values are dropped, and one pair of matching quotes
//   ('...' or "...") around a value. Lines beginning with ';' are comments;
//   a line without '=' is a key without value (listed, read as absent).
//   Any line end is read (LF, CR LF, CR); files are written with CR LF.
//   A line that cannot be read as a section or a key ("[" without "]", or
//   control bytes other than the tab) is kept and skipped; so are key lines
//   above the first section.
//   Writes are atomic (a temporary file renamed over the old one) and made
//   under an advisory lock, so that processes writing one file at once
//   lose nothing and a reader never sees a half-written file. Readers take
//   no lock and keep no cache: each call reads the file as it is.
//   Threads: any; each call stands alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sys/api.h"

namespace sys {

// The platform's reader. With a section and a key: the value, else def
// (null def: ""). With a null key: the section's key names; with a null
// section: the file's section names; each name once, as first spelt,
// followed by a zero, and the list by a second zero (an empty list gives
// def). At most size - 1 characters and the terminator(s) are stored: a
// value (or def) is cut; a list is cut and ends with two zeros. Returns the
// characters stored without the final terminator (size - 1 for a cut
// value, size - 2 for a cut list); size 0 or a null buffer: 0, nothing
// stored. A missing or unreadable file gives def.
SYS_API unsigned getProfileString(const char* section, const char* key, const char* def,
                                  char* buffer, unsigned size, std::string_view file);

// The platform's writer. A null value removes the key (each line of it in
// the first section of the name), a null key the section (every section of
// the name); removing what is absent changes nothing and succeeds. The
// file, the section (at the end of the file) and the key (after the last
// line of its section) are created as needed, with CR LF line ends; a key
// set again keeps its line and its spelling. All other lines keep their
// bytes. false when the file cannot be written, errno saying why: EINVAL
// null section (all three null is the platform's flush: true), ENOENT
// unmapped path or missing folder, EACCES read-only file, else the failed
// call's error; the old file is then whole.
SYS_API bool writeProfileString(const char* section, const char* key, const char* value,
                                std::string_view file);

// The same rules for C++ callers: no value for a missing key or one
// without '='; empty lists for a missing file or section.
SYS_API std::optional<std::string> profileValue(std::string_view file, std::string_view section,
                                                std::string_view key);
SYS_API std::vector<std::string> profileSections(std::string_view file);
SYS_API std::vector<std::string> profileKeys(std::string_view file, std::string_view section);

}  // namespace sys
