#include "platform/sys/attributes.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/internal.h"
#include "platform/sys/paths.h"

namespace sys {

namespace {

constexpr const char* kAttrib = "user.tavik.attrib";

std::int64_t nanos(const timespec& t)
{
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

timespec fromNanos(std::int64_t n)
{
    timespec t{};
    t.tv_sec = static_cast<time_t>(n / 1000000000);
    t.tv_nsec = static_cast<long>(n % 1000000000);
    if (t.tv_nsec < 0) t.tv_nsec += 1000000000, --t.tv_sec;
    return t;
}

std::string mapped(std::string_view path)
{
    std::string h = hostPath(path);
    if (h.empty()) errno = ENOENT;
    return h;
}

// The record of the extended attribute: "<hidden and system bits in hex>"
// and, when the archive bit was cleared, " <last-write time in ns>".
struct Record {
    std::uint32_t bits = 0;
    bool cleared = false;
    std::int64_t at = 0;
};

bool readRecord(int fd, Record& r)
{
    char buf[64] = {};
    const ssize_t n = detail::sc::fgetxattr(fd, kAttrib, buf, sizeof buf - 1);
    if (n < 0) return errno == ENODATA || errno == ENOTSUP;
    unsigned bits = 0;
    long long at = 0;
    const int got = std::sscanf(buf, "%x %lld", &bits, &at);
    if (got >= 1) r.bits = bits & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    if (got == 2) r.cleared = true, r.at = at;
    return true;
}

// A descriptor for attributes and times: read-only, following links.
int openMeta(const std::string& host)
{
    return detail::sc::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

void closeKeep(int fd)
{
    const int e = errno;
    ::close(fd);
    errno = e;
}

// Sorts the entries from first on in case-insensitive name order (compareNoCase),
// equal names in byte order. Each name is upper-cased once, and the keys
// compared byte by byte, as compareNoCase compares them.
void sortNoCase(std::vector<FindEntry>& out, size_t first)
{
    const size_t n = out.size() - first;
    if (n < 2) return;
    std::vector<std::string> cles(n);
    for (size_t i = 0; i < n; ++i) {
        const std::string& nom = out[first + i].name;
        std::string& c = cles[i];
        c.resize(nom.size());
        for (size_t k = 0; k < nom.size(); ++k) c[k] = static_cast<char>(upperCp1252(static_cast<unsigned char>(nom[k])));
    }
    std::vector<std::uint32_t> ordre(n);
    for (size_t i = 0; i < n; ++i) ordre[i] = static_cast<std::uint32_t>(i);
    std::sort(ordre.begin(), ordre.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int c = cles[a].compare(cles[b]);
        return c != 0 ? c < 0 : out[first + a].name < out[first + b].name;
    });
    std::vector<FindEntry> tries;
    tries.reserve(n);
    for (const std::uint32_t i : ordre) tries.push_back(std::move(out[first + i]));
    std::move(tries.begin(), tries.end(), out.begin() + static_cast<std::ptrdiff_t>(first));
}

}  // namespace

std::uint32_t getFileAttributes(std::string_view path)
{
    const std::string host = mapped(path);
    if (host.empty()) return INVALID_FILE_ATTRIBUTES;
    const int fd = openMeta(host);
    if (fd < 0) return INVALID_FILE_ATTRIBUTES;
    struct stat st;
    Record r;
    if (detail::sc::fstat(fd, &st) != 0 || !readRecord(fd, r)) {
        closeKeep(fd);
        return INVALID_FILE_ATTRIBUTES;
    }
    ::close(fd);
    std::uint32_t a = r.bits;
    // A name beginning with "." is hidden, as the host's own tools show it.
    std::string_view nom = path;
    while (!nom.empty() && (nom.back() == '\\' || nom.back() == '/')) nom.remove_suffix(1);
    const size_t sep = nom.find_last_of("\\/:");
    if (sep != std::string_view::npos) nom.remove_prefix(sep + 1);
    if (!nom.empty() && nom[0] == '.') a |= FILE_ATTRIBUTE_HIDDEN;
    if ((st.st_mode & S_IWUSR) == 0) a |= FILE_ATTRIBUTE_READONLY;
    if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
    else if (!r.cleared || r.at != nanos(st.st_mtim)) a |= FILE_ATTRIBUTE_ARCHIVE;
    return a == 0 ? FILE_ATTRIBUTE_NORMAL : a;
}

bool setFileAttributes(std::string_view path, std::uint32_t attributes)
{
    const std::string host = mapped(path);
    if (host.empty()) return false;
    const int fd = openMeta(host);
    if (fd < 0) return false;
    struct stat st;
    if (detail::sc::fstat(fd, &st) != 0) {
        closeKeep(fd);
        return false;
    }
    if (attributes == FILE_ATTRIBUTE_NORMAL) attributes = 0;
    const bool dir = S_ISDIR(st.st_mode);
    const std::uint32_t bits = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    const bool clear = !dir && !(attributes & FILE_ATTRIBUTE_ARCHIVE);
    Record old;
    readRecord(fd, old);
    bool ok = true;
    if (bits != old.bits || clear != old.cleared || (clear && old.at != nanos(st.st_mtim))) {
        char buf[64];
        const int n = clear ? std::snprintf(buf, sizeof buf, "%x %lld", bits, static_cast<long long>(nanos(st.st_mtim)))
                            : std::snprintf(buf, sizeof buf, "%x", bits);
        ok = detail::sc::fsetxattr(fd, kAttrib, buf, static_cast<size_t>(n), 0) == 0;
        // Without extended attributes only the plain states can be had.
        if (!ok && errno == ENOTSUP && bits == 0 && !clear) ok = true;
    }
    const mode_t mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (st.st_mode & ~S_IWUSR) : (st.st_mode | S_IWUSR);
    if (ok && (mode & 07777) != (st.st_mode & 07777)) ok = detail::sc::fchmod(fd, mode & 07777) == 0;
    if (!ok) {
        closeKeep(fd);
        return false;
    }
    return detail::sc::close(fd) == 0;
}

bool getFileTimes(std::string_view path, FileTimes& times)
{
    const std::string host = mapped(path);
    if (host.empty()) return false;
    struct statx sx {};
    if (::statx(AT_FDCWD, host.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
    const auto ns = [](const statx_timestamp& t) {
        return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
    };
    times.lastAccess = ns(sx.stx_atime);
    times.lastWrite = ns(sx.stx_mtime);
    times.creation = (sx.stx_mask & STATX_BTIME) ? ns(sx.stx_btime) : ns(sx.stx_ctime);
    return true;
}

bool setFileTimes(std::string_view path, const std::int64_t* lastAccess, const std::int64_t* lastWrite)
{
    const std::string host = mapped(path);
    if (host.empty()) return false;
    const int fd = openMeta(host);
    if (fd < 0) return false;
    timespec t[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
    if (lastAccess) t[0] = fromNanos(*lastAccess);
    if (lastWrite) t[1] = fromNanos(*lastWrite);
    if (::futimens(fd, t) != 0) {
        closeKeep(fd);
        return false;
    }
    return detail::sc::close(fd) == 0;
}

int listFolder(std::string_view folder, std::string_view pattern, bool withTimes, std::vector<FindEntry>& out)
{
    const std::string host = mapped(folder);
    if (host.empty()) return ENOENT;
    const int fd = detail::sc::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    DIR* d = ::fdopendir(fd);
    if (!d) {
        const int e = errno;
        ::close(fd);
        return e;
    }
    const std::string wanted(pattern);
    const size_t first = out.size();
    int error = 0;
    for (;;) {
        errno = 0;
        dirent* e = ::readdir(d);
        if (!e) {
            error = errno;
            break;
        }
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        std::string name = fromUtf8(e->d_name);
        if (!matchesWildcard(name, wanted)) continue;
        FindEntry f;
        bool known = !withTimes && (e->d_type == DT_DIR || e->d_type == DT_REG);
        f.isDirectory = e->d_type == DT_DIR;
        if (!known) {
            struct stat st;
            if (::fstatat(fd, e->d_name, &st, 0) == 0 || ::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                f.isDirectory = S_ISDIR(st.st_mode);
                if (withTimes) {
                    f.size = f.isDirectory ? 0 : static_cast<std::uint64_t>(st.st_size);
                    f.lastAccess = nanos(st.st_atim);
                    f.lastWrite = nanos(st.st_mtim);
                }
            }
        }
        f.name = std::move(name);
        out.push_back(std::move(f));
    }
    ::closedir(d);
    sortNoCase(out, first);
    return error;
}

namespace {

std::string folderOf(const std::string& host)
{
    const size_t slash = host.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : host.substr(0, slash);
}

void flushPath(const std::string& host, bool folder)
{
    const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The former target under the backup's name: a hard link made beside the
// backup under a temporary name, then renamed over it, so that an older
// backup stays until the new one is whole.
bool makeBackup(const std::string& target, std::string_view targetPath, const std::string& backup,
                std::string_view backupPath)
{
    static std::atomic<unsigned> counter{0};
    const size_t slash = backup.rfind('/');
    const std::string temp = backup.substr(0, slash + 1) + ".~" + backup.substr(slash + 1) + "." +
                             std::to_string(::getpid()) + "." + std::to_string(++counter) + ".tmp";
    if (detail::sc::link(target.c_str(), temp.c_str()) == 0) {
        if (detail::sc::rename(temp.c_str(), backup.c_str()) == 0) return true;
        const int e = errno;
        ::unlink(temp.c_str());
        errno = e;
        return false;
    }
    if (errno != EPERM && errno != EXDEV && errno != ENOTSUP && errno != EMLINK) return false;
    return copyFile(targetPath, backupPath, false);
}

}  // namespace

bool replaceWithBackup(std::string_view replacement, std::string_view target, std::string_view backup)
{
    const std::string from = mapped(replacement);
    const std::string to = mapped(target);
    if (from.empty() || to.empty()) return false;
    struct stat st;
    if (::stat(from.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    flushPath(from, false);
    struct stat tt;
    const bool hadTarget = ::stat(to.c_str(), &tt) == 0;
    if (hadTarget && S_ISDIR(tt.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (hadTarget && !backup.empty()) {
        const std::string bak = mapped(backup);
        if (bak.empty() || !makeBackup(to, target, bak, backup)) return false;
        flushPath(folderOf(bak), true);
    }
    if (detail::sc::rename(from.c_str(), to.c_str()) != 0) {
        if (errno != EXDEV) return false;
        // Across file systems: a whole copy takes the name, then the
        // replacement goes.
        if (!copyFile(replacement, target, false)) return false;
        ::unlink(from.c_str());
        flushPath(folderOf(from), true);
    }
    flushPath(to, false);
    flushPath(folderOf(to), true);
    return true;
}

}  // namespace sys
