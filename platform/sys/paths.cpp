#include "platform/sys/paths.h"
#include "platform/sys/files.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/sys/encoding.h"
#include "platform/sys/internal.h"

namespace sys {

namespace {

void makeDirs(const std::string& host)
{
    for (size_t i = 1; i <= host.size(); ++i) {
        if (i == host.size() || host[i] == '/') ::mkdir(host.substr(0, i).c_str(), 0755);
    }
}

// Ends the process with one line: the root cannot be used.
[[noreturn]] void refuseRoot(const std::string& root, const std::string& why)
{
    const std::string line = "Tavik : " + toUtf8("dossier racine ") + root + " : " + why + toUtf8(" ; démarrage refusé\n");
    [[maybe_unused]] ssize_t n = ::write(2, line.data(), line.size());
    // No exit handler may run: they would name objects under this root.
    ::_exit(1);
}

// A root is one user's: another user's process would replace its lists,
// locks and sockets with files the owner cannot read, and write data the
// owner cannot change.
void checkRootOwner(const std::string& root)
{
    struct stat st;
    if (::stat(root.c_str(), &st) != 0) {
        if (errno != ENOENT) refuseRoot(root, std::strerror(errno));
        return;
    }
    if (!S_ISDIR(st.st_mode)) refuseRoot(root, toUtf8("ce n'est pas un dossier"));
    if (st.st_uid != ::geteuid())
        refuseRoot(root, toUtf8("appartient à un autre utilisateur (uid ") + std::to_string(st.st_uid) + ")");
}

std::string computeRoot()
{
    std::string r;
    if (const char* e = std::getenv("TAVIK_ROOT"); e && *e) {
        r = e;
    } else {
        const char* home = std::getenv("HOME");
        r = std::string(home && *home ? home : "/tmp") + "/.local/share/tavik";
    }
    checkRootOwner(r);
    makeDirs(r);
    char real[PATH_MAX];
    if (::realpath(r.c_str(), real)) r = real;
    while (r.size() > 1 && r.back() == '/') r.pop_back();
    makeDirs(r + "/drives/c");
    return r;
}

// A Windows path taken apart: the volume it lies on and its names.
struct Parsed {
    enum Kind { Invalid, Drive, Unc, Device } kind = Invalid;
    char drive = 0;                  // Drive: lower-case letter
    std::string server, share;       // Unc
    int com = 0;                     // Device: COM port number
    std::vector<std::string> names;  // folded, without empty, "." and ".."
};

bool isSep(char c) { return c == '\\' || c == '/'; }

int comNumber(std::string_view s)
{
    if (!s.empty() && s.back() == ':') s.remove_suffix(1);
    if (s.size() < 4 || !equalsNoCase(s.substr(0, 3), "COM")) return 0;
    int n = 0;
    for (char c : s.substr(3)) {
        if (c < '0' || c > '9' || n > 1000) return 0;
        n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= 256 ? n : 0;
}

void appendNames(std::vector<std::string>& names, std::string_view rest)
{
    size_t i = 0;
    while (i <= rest.size()) {
        size_t j = i;
        while (j < rest.size() && !isSep(rest[j])) ++j;
        std::string n(rest.substr(i, j - i));
        if (n == "..") {
            if (!names.empty()) names.pop_back();
        } else if (n != ".") {
            while (!n.empty() && (n.back() == '.' || n.back() == ' ')) n.pop_back();
            if (!n.empty()) names.push_back(std::move(n));
        }
        i = j + 1;
    }
}

Parsed parse(std::string_view path, int depth = 0);

Parsed currentParsed()
{
    return parse(currentDirectory(), 1);
}

Parsed parse(std::string_view path, int depth)
{
    Parsed p;
    if (path.empty() || path.find('\0') != std::string_view::npos) return p;
    std::string s(path);
    for (char& c : s)
        if (c == '/') c = '\\';
    if (s.rfind("\\\\?\\", 0) == 0) {
        s.erase(0, 4);
        if (s.size() >= 4 && equalsNoCase(s.substr(0, 4), "UNC\\")) s = "\\\\" + s.substr(4);
    }
    if (s.rfind("\\\\.\\", 0) == 0) {
        p.com = comNumber(std::string_view(s).substr(4));
        if (p.com) p.kind = Parsed::Device;
        return p;
    }
    if (const int com = comNumber(s)) {
        p.kind = Parsed::Device;
        p.com = com;
        return p;
    }
    if (s.rfind("\\\\", 0) == 0) {
        std::vector<std::string> names;
        appendNames(names, std::string_view(s).substr(2));
        if (names.size() < 2) return p;
        p.kind = Parsed::Unc;
        p.server = names[0];
        p.share = names[1];
        p.names.assign(names.begin() + 2, names.end());
        return p;
    }
    const auto letter = static_cast<unsigned char>(s[0]);
    if (s.size() >= 2 && s[1] == ':' &&
        ((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))) {
        p.kind = Parsed::Drive;
        p.drive = static_cast<char>(lowerCp1252(letter));
        appendNames(p.names, std::string_view(s).substr(2));
        return p;
    }
    if (depth > 0) return p;  // the current folder itself is always absolute
    Parsed base = currentParsed();
    if (base.kind == Parsed::Invalid) return p;
    if (s[0] == '\\') base.names.clear();
    appendNames(base.names, s);
    return base;
}

std::string joinWindows(const Parsed& p)
{
    std::string out;
    switch (p.kind) {
    case Parsed::Drive:
        out = std::string(1, static_cast<char>(upperCp1252(static_cast<unsigned char>(p.drive)))) + ":";
        break;
    case Parsed::Unc: out = "\\\\" + p.server + "\\" + p.share; break;
    case Parsed::Device: return "\\\\.\\COM" + std::to_string(p.com);
    case Parsed::Invalid: return {};
    }
    if (p.names.empty()) return p.kind == Parsed::Drive ? out + "\\" : out;
    for (const auto& n : p.names) out += "\\" + n;
    return out;
}

bool lexists(const std::string& host)
{
    struct stat st;
    return ::lstat(host.c_str(), &st) == 0;
}

// false when the folder entry (UTF-8) cannot be name (its UTF-8 form)
// without regard to case: their ASCII starts already differ. Each ASCII
// byte stands for itself in both, and any other sequence for one
// character, so the full comparison is needed only past a non-ASCII byte;
// a folder of many files is then walked without decoding each name.
bool mayMatch(const char* entry, const std::string& utf8)
{
    const auto upper = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
    for (size_t i = 0;; ++i) {
        const auto a = static_cast<unsigned char>(entry[i]);
        const auto b = static_cast<unsigned char>(i < utf8.size() ? utf8[i] : '\0');
        if (a >= 0x80 || b >= 0x80) return true;
        if (a == 0 || b == 0) return a == b;
        if (upper(a) != upper(b)) return false;
    }
}

// The spellings of name (Windows-1252) that match it without regard to
// case, itself first, when there are at most kMost of them; false when
// there are more, or when name holds '?', which also stands for what a
// folder entry holds that is no Windows-1252 character.
bool spellings(const std::string& name, std::vector<std::string>& out)
{
    constexpr std::size_t kMost = 64;
    if (name.find('?') != std::string::npos) return false;
    out.assign(1, name);
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char u = upperCp1252(static_cast<unsigned char>(name[i]));
        for (unsigned o = 0; o < 256; ++o) {
            if (o == static_cast<unsigned char>(name[i]) || upperCp1252(static_cast<unsigned char>(o)) != u) continue;
            if (out.size() * 2 > kMost) return false;
            const size_t n = out.size();
            for (size_t k = 0; k < n; ++k) {
                out.push_back(out[k]);
                out.back()[i] = static_cast<char>(o);
            }
        }
    }
    return true;
}

// A folder of more than a few blocks of names, where looking for each
// spelling beats reading every name.
bool largeFolder(const std::string& host)
{
    struct stat st;
    return ::stat(host.c_str(), &st) == 0 && st.st_size > 16384;
}

// Appends one name to a resolved host folder. Returns false once the folder
// holds no match, so that the rest is appended as written.
bool resolveName(std::string& host, const std::string& name)
{
    const std::string utf8 = toUtf8(name);
    const std::string folder = host + (host == "/" ? "" : "/");
    const std::string exact = folder + utf8;
    if (lexists(exact)) {
        host = exact;
        return true;
    }
    std::vector<std::string> matches, others;
    // Each entry that matches decodes to one of the spellings, and only an
    // entry that decodes to one can match.
    if (largeFolder(host) && spellings(name, others)) {
        // Looked for in the open folder: no walk of the whole path each.
        const int fd = ::open(host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        for (size_t k = 1; k < others.size(); ++k) {
            std::string entry = toUtf8(others[k]);
            struct stat st;
            const bool there = fd >= 0 ? ::fstatat(fd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 : lexists(folder + entry);
            if (there) matches.push_back(std::move(entry));
        }
        if (fd >= 0) ::close(fd);
    } else if (DIR* d = ::opendir(host.c_str())) {
        while (dirent* e = ::readdir(d)) {
            if (mayMatch(e->d_name, utf8) && equalsNoCase(fromUtf8(e->d_name), name))
                matches.emplace_back(e->d_name);
        }
        ::closedir(d);
    }
    if (matches.empty()) {
        host = exact;
        return false;
    }
    std::string best = matches[0];
    for (const auto& m : matches)
        if (m < best) best = m;
    if (matches.size() > 1)
        detail::trace("'%s' matches %zu names in %s; taking '%s'", utf8.c_str(), matches.size(),
                      host.c_str(), best.c_str());
    host += (host == "/" ? "" : "/") + best;
    return true;
}

// Appends one name as written (no look-up) to a host folder.
void appendExact(std::string& host, const std::string& name)
{
    if (host != "/") host += '/';
    host += toUtf8(name);
}

std::mutex g_cwdMutex;
std::string g_cwd;  // Windows form; empty until first asked

std::string lexicalHost(std::string_view host)
{
    std::string abs(host);
    if (abs.empty() || abs[0] != '/') {
        char buf[PATH_MAX];
        if (!::getcwd(buf, sizeof buf)) return {};
        abs = std::string(buf) + "/" + abs;
    }
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= abs.size()) {
        size_t j = abs.find('/', i);
        if (j == std::string::npos) j = abs.size();
        std::string n = abs.substr(i, j - i);
        if (n == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!n.empty() && n != ".") {
            parts.push_back(n);
        }
        i = j + 1;
    }
    std::string out;
    for (const auto& n : parts) out += "/" + n;
    return out.empty() ? "/" : out;
}

// The rest of host behind prefix ("" when equal), or false.
bool under(const std::string& host, const std::string& prefix, std::string& rest)
{
    if (host == prefix) {
        rest.clear();
        return true;
    }
    if (host.size() > prefix.size() && host.compare(0, prefix.size(), prefix) == 0 &&
        host[prefix.size()] == '/') {
        rest = host.substr(prefix.size() + 1);
        return true;
    }
    return false;
}

std::string backslashes(std::string s)
{
    for (char& c : s)
        if (c == '/') c = '\\';
    return s;
}

}  // namespace

const std::string& rootHostPath()
{
    // Never destroyed: exit handlers of other libraries still name objects.
    static const std::string& root = *new std::string(computeRoot());
    return root;
}

std::string objectName(std::string_view name)
{
    static const std::string& prefix = *new std::string("/tavik." + std::to_string(::getuid()) + "." +
                                      detail::sha1Hex(rootHostPath()).substr(0, 8) + ".");
    std::string n(name);
    for (char& c : n)
        if (c == '/' || c == '\\') c = '_';
    return prefix + n;
}

std::string fullPath(std::string_view path)
{
    return joinWindows(parse(path));
}

std::string hostPath(std::string_view path)
{
    const Parsed p = parse(path);
    std::string host;
    size_t first = 0;
    switch (p.kind) {
    case Parsed::Invalid: return {};
    case Parsed::Device: {
        const std::string mine = rootHostPath() + "/dev/com" + std::to_string(p.com);
        return lexists(mine) ? mine : "/dev/ttyS" + std::to_string(p.com - 1);
    }
    case Parsed::Drive: {
        host = p.drive == 'z' ? std::string("/") : rootHostPath() + "/drives/" + p.drive;
        // Where the names as written are there, each resolves to itself:
        // one look-up of the whole path, else of its folder, instead of one
        // a level.
        std::string folder;
        if (!p.names.empty()) {
            folder = host;
            for (size_t k = 0; k + 1 < p.names.size(); ++k) appendExact(folder, p.names[k]);
            std::string exact = folder;
            appendExact(exact, p.names.back());
            if (lexists(exact)) return exact;
        }
        if (p.drive != 'z') {
            struct stat st;
            if (::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
        }
        if (p.names.size() > 1 && lexists(folder)) {
            host = std::move(folder);
            first = p.names.size() - 1;
        }
        break;
    }
    case Parsed::Unc: {
        host = rootHostPath() + "/unc";
        bool found = resolveName(host, p.server);
        if (found) {
            found = resolveName(host, p.share);
        } else {
            host += "/" + toUtf8(p.share);
        }
        if (!found) {
            for (const auto& n : p.names) host += "/" + toUtf8(n);
            return host;
        }
        break;
    }
    }
    for (; first < p.names.size(); ++first) {
        if (!resolveName(host, p.names[first])) {
            for (size_t k = first + 1; k < p.names.size(); ++k) host += "/" + toUtf8(p.names[k]);
            break;
        }
    }
    return host;
}

std::string windowsPath(std::string_view hostIn)
{
    const std::string host = lexicalHost(hostIn);
    if (host.empty()) return {};
    std::string rest;
    for (const std::string& root : {rootHostPath(), lexicalHost(std::getenv("TAVIK_ROOT") ? std::getenv("TAVIK_ROOT") : "")}) {
        if (root.size() <= 1) continue;
        if (under(host, root + "/drives", rest) && !rest.empty()) {
            const size_t slash = rest.find('/');
            const std::string letter = rest.substr(0, slash);
            if (letter.size() == 1 && letter[0] >= 'a' && letter[0] <= 'z') {
                std::string w(1, static_cast<char>(letter[0] - 32));
                w += ":\\";
                if (slash != std::string::npos) w += backslashes(rest.substr(slash + 1));
                return fromUtf8(w);
            }
        }
        if (under(host, root + "/unc", rest)) {
            std::vector<std::string> parts;
            size_t i = 0;
            while (parts.size() < 2 && i < rest.size()) {
                size_t j = rest.find('/', i);
                if (j == std::string::npos) j = rest.size();
                parts.push_back(rest.substr(i, j - i));
                i = j + 1;
            }
            if (parts.size() == 2) {
                std::string w = "\\\\" + parts[0] + "\\" + parts[1];
                if (i < rest.size()) w += "\\" + backslashes(rest.substr(i));
                return fromUtf8(w);
            }
        }
    }
    return fromUtf8("Z:\\" + backslashes(host.substr(1)));
}

std::string currentDirectory()
{
    std::lock_guard<std::mutex> lock(g_cwdMutex);
    if (g_cwd.empty()) {
        char buf[PATH_MAX];
        g_cwd = ::getcwd(buf, sizeof buf) ? windowsPath(buf) : "Z:\\";
    }
    return g_cwd;
}

bool setCurrentDirectory(std::string_view path)
{
    const std::string full = fullPath(path);
    const std::string host = hostPath(path);
    struct stat st;
    if (full.empty() || host.empty() || ::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        errno = ENOENT;
        return false;
    }
    if (::chdir(host.c_str()) != 0) return false;
    std::lock_guard<std::mutex> lock(g_cwdMutex);
    g_cwd = full;
    return true;
}

namespace detail {

std::string rootFile(std::string_view relative)
{
    std::string p = rootHostPath() + "/" + std::string(relative);
    makeDirs(p.substr(0, p.rfind('/')));
    return p;
}

void trace(const char* format, ...)
{
    char line[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    const std::string file = rootFile("trace/sys.log");
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    std::string text = std::to_string(::getpid()) + " " + line + "\n";
    [[maybe_unused]] ssize_t n = ::write(fd, text.data(), text.size());
    ::close(fd);
}

// Descriptor holding the exclusive lock that guards a host path, or -1;
// a negative timeout waits as long as it takes.
int openLock(const std::string& guardedHostPath, int timeoutMs)
{
    const std::string lockFile =
        rootFile("locks/" + sha1Hex(lexicalHost(guardedHostPath)).substr(0, 16) + ".lock");
    int fd = sc::open(lockFile.c_str(), O_RDWR | O_CREAT, 0644);
    if (fd < 0) return -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (sc::flock(fd, timeoutMs < 0 ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK && std::chrono::steady_clock::now() < until;
        if (errno != EINTR && !busy) {
            ::close(fd);
            return -1;
        }
        if (busy) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return fd;
}

// Bytes of a share-mode lock file: 0 guards the test-and-take; each other
// byte is held shared by every opener that reads, writes, denies reading or
// denies writing, so that a test for a write lock on it tells whether any
// other opener does.
int openShareHold(const std::string& host, bool read, bool write, int deny)
{
    enum { kGarde, kLit, kEcrit, kRefuseLire, kRefuseEcrire };
    const std::string lockFile =
        rootFile("share/" + sha1Hex(lexicalHost(host)).substr(0, 16) + ".lock");
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    auto verrou = [fd](int octet, short type, int cmd) {
        struct flock l {};
        l.l_type = type;
        l.l_whence = SEEK_SET;
        l.l_start = octet;
        l.l_len = 1;
        int r;
        while ((r = ::fcntl(fd, cmd, &l)) != 0 && errno == EINTR) {
        }
        return r == 0 ? l.l_type : -1;
    };
    // Another opener holds the byte: a write lock on it would conflict.
    auto tenu = [&](int octet) { return verrou(octet, F_WRLCK, F_OFD_GETLK) != F_UNLCK; };
    if (verrou(kGarde, F_WRLCK, F_OFD_SETLKW) < 0) {
        ::close(fd);
        return -1;
    }
    const bool conflit = (read && tenu(kRefuseLire)) || (write && tenu(kRefuseEcrire)) ||
                         (deny == 2 && tenu(kLit)) || (deny >= 1 && tenu(kEcrit));
    bool ok = !conflit;
    if (ok && read) ok = verrou(kLit, F_RDLCK, F_OFD_SETLK) >= 0;
    if (ok && write) ok = verrou(kEcrit, F_RDLCK, F_OFD_SETLK) >= 0;
    if (ok && deny == 2) ok = verrou(kRefuseLire, F_RDLCK, F_OFD_SETLK) >= 0;
    if (ok && deny >= 1) ok = verrou(kRefuseEcrire, F_RDLCK, F_OFD_SETLK) >= 0;
    verrou(kGarde, F_UNLCK, F_OFD_SETLK);
    if (!ok) {
        ::close(fd);
        errno = EBUSY;
        return -1;
    }
    return fd;
}

FileLock::FileLock(const std::string& guardedHostPath) : fd_(openLock(guardedHostPath, -1)) {}

FileLock::~FileLock()
{
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace detail

WriteLock::WriteLock(std::string_view path)
{
    const std::string host = hostPath(path);
    if (!host.empty()) fd_ = detail::openLock(host, -1);
}

WriteLock::WriteLock(std::string_view path, int timeoutMs)
{
    const std::string host = hostPath(path);
    if (!host.empty()) fd_ = detail::openLock(host, timeoutMs);
}

WriteLock::~WriteLock()
{
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace sys
