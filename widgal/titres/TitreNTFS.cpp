/*
 * Stores and reads back a file's four descriptive texts, turning failures into result codes. Both
 * functions check the path, then fetch all four stored values in one call, whose results are
 * indexed in the order of kNoms. SetTitreNTFS compares them with the new texts before it writes;
 * GetTitreNTFS hands out heap copies. Exceptions end in the catch blocks as kMediumFull, so none
 * reaches the caller.
 */
#include "widgal/titres/TitreNTFS.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "fundal/system/DOS.h"
#include "platform/sys/files.h"

namespace {

constexpr int kOk = 0;
constexpr int kInvalidFunction = static_cast<int>(0x80030001);
constexpr int kFileNotFound = static_cast<int>(0x80030002);
constexpr int kAccessDenied = static_cast<int>(0x80030005);
constexpr int kInvalidPointer = static_cast<int>(0x80030009);
constexpr int kWriteFault = static_cast<int>(0x8003001D);
constexpr int kReadFault = static_cast<int>(0x8003001E);
constexpr int kMediumFull = static_cast<int>(0x80030070);
constexpr int kInvalidName = static_cast<int>(0x800300FC);

// Measured with strlen, so the limit counts bytes, not characters of a multi-byte text.
constexpr std::size_t kCheminMax = 1023;

// In the order of the results: title, subject, comments, author.
const std::vector<std::string> kNoms{"title", "subject", "comments", "author"};

// Must be given errno straight after the failing call, before another call can change it. ecriture
// only matters for values without a case of their own: EIO gives kWriteFault for a write and
// kReadFault for a read.
int code(int e, bool ecriture)
{
    switch (e) {
    case ENOTSUP: return kInvalidFunction;
    case ENOENT:
    case ENOTDIR: return kFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return kAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case E2BIG: return kMediumFull;
    case ENAMETOOLONG: return kInvalidName;
    default: return ecriture ? kWriteFault : kReadFault;
    }
}

bool cheminValide(const char* path)
{
    return path && *path && std::strlen(path) <= kCheminMax;
}

}  // namespace

int SetTitreNTFS(const char* path, const char* title, const char* subject, const char* comments)
try {
    if (!cheminValide(path)) return kInvalidName;
    std::vector<std::optional<std::string>> stockes;
    if (!sys::getFileProperties(path, kNoms, stockes)) return code(errno, false);
    const std::string poste = DOS::ComputerName();
    const char* donnes[] = {title, subject, comments};
    bool existe = false;
    for (const auto& v : stockes) existe = existe || v.has_value();
    if (existe) {
        // An absent author compares unequal to any string, so a file that has a title but no
        // author is not taken as identical.
        bool pareil = stockes[3] == poste;
        for (int i = 0; i < 3; ++i)
            if (donnes[i] && stockes[static_cast<std::size_t>(i)] != donnes[i]) pareil = false;
        if (pareil || poste.empty()) return kOk;
    }
    std::vector<std::pair<std::string, std::string>> ecrits;
    // A null text gets no entry here, which is what leaves its stored value alone; an empty string
    // does get one.
    for (std::size_t i = 0; i < 3; ++i)
        if (donnes[i]) ecrits.emplace_back(kNoms[i], donnes[i]);
    if (!poste.empty()) ecrits.emplace_back(kNoms[3], poste);
    if (!sys::setFileProperties(path, ecrits)) return code(errno, true);
    return kOk;
} catch (...) {
    return kMediumFull;  // no memory for the texts
}

int GetTitreNTFS(const char* path, char* texts[4])
try {
    if (!cheminValide(path)) return kInvalidName;
    if (!texts) return kInvalidPointer;
    std::vector<std::optional<std::string>> stockes;
    if (!sys::getFileProperties(path, kNoms, stockes)) return code(errno, false);
    bool existe = false;
    for (const auto& v : stockes) existe = existe || v.has_value();
    if (!existe) return kFileNotFound;
    // Starts as four nulls, so absent properties stay null and the cleanup below can free the
    // whole array at any point. texts is filled only once every copy has succeeded.
    char* copies[4] = {};
    for (std::size_t i = 0; i < 4; ++i) {
        if (!stockes[i]) continue;
        copies[i] = static_cast<char*>(std::malloc(stockes[i]->size() + 1));
        if (!copies[i]) {
            for (char* c : copies) std::free(c);
            return kMediumFull;
        }
        std::memcpy(copies[i], stockes[i]->c_str(), stockes[i]->size() + 1);
    }
    std::memcpy(texts, copies, sizeof copies);
    return kOk;
} catch (...) {
    return kMediumFull;
}
