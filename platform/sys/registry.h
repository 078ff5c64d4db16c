// The registry: the current-user and local-machine roots, keys holding
// named values (strings, 32-bit numbers, bytes), kept in one text file per
// root under $TAVIK_ROOT/registry/. Key and value names compare without
// regard to case; subkeys enumerate in name order, values in the order of
// their creation. Every change rewrites the root's file atomically under an
// advisory lock, so that processes writing at once lose nothing; reads take
// no lock and read the file on each call. A line of the file that does not
// read is skipped (and dropped by the next change).
// Results are the platform's error codes (0 success). A key deleted by
// another while open gives kErrorFileNotFound; a root's file that cannot
// be read gives kErrorFileNotFound to reads and kErrorWriteFault to changes.
// Threads: any; each call stands alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/sys/api.h"

namespace sys {

enum class RegRoot { CurrentUser, LocalMachine };

// Value types, with the platform's numbers.
constexpr std::uint32_t kRegNone = 0;
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegExpandSz = 2;
constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegDword = 4;
constexpr std::uint32_t kRegMultiSz = 7;

// Error codes, with the platform's numbers.
constexpr long kErrorSuccess = 0;
constexpr long kErrorFileNotFound = 2;   // key or value absent
constexpr long kErrorAccessDenied = 5;   // deleting a key that has subkeys
constexpr long kErrorInvalidHandle = 6;  // a key that is not open
constexpr long kErrorWriteFault = 29;    // the root's file could not be written
constexpr long kErrorInvalidParameter = 87;
constexpr long kErrorMoreData = 234;     // buffer too small
constexpr long kErrorNoMoreItems = 259;  // enumeration past the end

// An open key: a root and a path of names separated by backslashes ("" is
// the root itself; empty names between backslashes are ignored). A name has
// at most 255 characters and no control bytes (else kErrorInvalidParameter).
// Copies are cheap and independent.
class SYS_API RegKey {
public:
    RegKey() = default;

    // Opens an existing key (kErrorFileNotFound when absent), or creates it
    // with the keys above it. created, when given, says whether it is new.
    // On failure key is left closed.
    static long open(RegRoot root, std::string_view path, RegKey& key);
    static long create(RegRoot root, std::string_view path, RegKey& key, bool* created = nullptr);

    bool isOpen() const { return open_; }
    RegRoot root() const { return root_; }
    const std::string& path() const { return path_; }

    // A value; "" names the key's default value. Data are kept as given,
    // whatever the type (a kRegSz set with a terminator keeps it); a number's
    // are 4 bytes little-endian. A value set again keeps its place and the
    // spelling of its name. Value names take no control bytes but the tab
    // and line breaks (else kErrorInvalidParameter).
    long queryValue(std::string_view name, std::uint32_t& type, std::string& data) const;
    long setValue(std::string_view name, std::uint32_t type, std::string_view data);
    long deleteValue(std::string_view name);

    // Typed access. getString gives the text up to its first zero, from a
    // kRegSz or kRegExpandSz; getDword takes a kRegDword of 4 bytes; another
    // type gives kErrorInvalidParameter. setString stores no terminator.
    long getString(std::string_view name, std::string& text) const;
    long setString(std::string_view name, std::string_view text);
    long getDword(std::string_view name, std::uint32_t& value) const;
    long setDword(std::string_view name, std::uint32_t value);

    // The index-th direct subkey or value (kErrorNoMoreItems past the end).
    long enumKey(std::uint32_t index, std::string& name) const;
    long enumValue(std::uint32_t index, std::string& name, std::uint32_t& type,
                   std::string& data) const;

    // Removes a subkey (a path below this key) without subkeys of its own
    // (kErrorAccessDenied otherwise), or a subkey with all below it. An
    // empty subkey gives kErrorInvalidParameter.
    long deleteKey(std::string_view subkey);
    long deleteTree(std::string_view subkey);

private:
    RegRoot root_ = RegRoot::CurrentUser;
    std::string path_;
    bool open_ = false;
};

}  // namespace sys
