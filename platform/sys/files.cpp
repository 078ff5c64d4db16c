#include "platform/sys/files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_map>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/sys/encoding.h"
#include "platform/sys/internal.h"
#include "platform/sys/paths.h"

namespace sys {

namespace {

// The host path, or empty with errno set.
std::string mapped(std::string_view path)
{
    std::string h = hostPath(path);
    if (h.empty()) errno = ENOENT;
    return h;
}

std::string parentOf(const std::string& host)
{
    const size_t slash = host.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : host.substr(0, slash);
}

// Closes and removes a temporary after a failure, keeping errno.
void discard(int fd, const std::string& temp)
{
    const int e = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    errno = e;
}

// The name of a new temporary for the file name (UTF-8): ".~<name>.<pid>.<n>.tmp".
std::string temporaryName(const std::string& name)
{
    static std::atomic<unsigned> counter{0};
    return ".~" + name + "." + std::to_string(::getpid()) + "." + std::to_string(++counter) + ".tmp";
}

// Removes the temporaries of host's file left by writers that died.
void reclaimBeside(const std::string& host)
{
    const size_t slash = host.rfind('/');
    const int dir = ::open(parentOf(host).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    detail::reclaimTemporaries(dir, host.substr(slash + 1));
    ::close(dir);
}

// A new temporary beside host (dead writers' temporaries of host removed
// first), given the mode bits and user attributes of attrFrom when open,
// else of the old file: its descriptor and name, or -1 with errno and
// nothing left behind.
int openTemporary(const std::string& host, int attrFrom, std::string& temp)
{
    reclaimBeside(host);
    const size_t slash = host.rfind('/');
    temp = host.substr(0, slash + 1) + temporaryName(host.substr(slash + 1));
    const int fd = detail::sc::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0) return -1;
    int old = attrFrom;
    if (old < 0) {
        old = detail::openRegular(host, O_RDONLY);
        if (old < 0 && errno != ENOENT) {
            discard(fd, temp);
            return -1;
        }
    }
    bool ok = true;
    if (old >= 0) {
        ok = detail::carryAttributes(old, fd);
        if (old != attrFrom) {
            const int e = errno;
            ::close(old);
            errno = e;
        }
    }
    if (!ok) {
        discard(fd, temp);
        return -1;
    }
    return fd;
}

// Flushes the temporary fd and renames it over host; false with errno and
// the temporary removed, the old file as it was. mtime, when given, becomes
// its last-write time.
bool commitTemporary(int fd, const std::string& temp, const std::string& host, const timespec* mtime,
                     bool flush = true)
{
    if (mtime) {
        const timespec times[2] = {{0, UTIME_OMIT}, *mtime};
        ::futimens(fd, times);
    }
    if (flush && detail::sc::fsync(fd) != 0) {
        discard(fd, temp);
        return false;
    }
    if (detail::sc::close(fd) != 0 || detail::sc::rename(temp.c_str(), host.c_str()) != 0) {
        discard(-1, temp);
        return false;
    }
    if (!flush) return true;
    // The rename itself is made durable by the folder's flush.
    const int dir = ::open(parentOf(host).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// Writes bytes to host through a temporary beside it. attrFrom, when open,
// gives the mode bits and user attributes; else the old file does.
bool atomicWrite(const std::string& host, std::string_view bytes, int attrFrom,
                 const timespec* mtime, bool flush = true)
{
    std::string temp;
    const int fd = openTemporary(host, attrFrom, temp);
    if (fd < 0) return false;
    if (!detail::writeAll(fd, bytes.data(), bytes.size())) {
        discard(fd, temp);
        return false;
    }
    return commitTemporary(fd, temp, host, mtime, flush);
}

bool statHost(const std::string& host, struct stat& st)
{
    return !host.empty() && ::stat(host.c_str(), &st) == 0;
}

}  // namespace

namespace detail {

int openRegular(const std::string& host, int flags, mode_t mode, bool counted)
{
    // Without O_NONBLOCK, opening a named pipe waits for its other end.
    const int fd = counted ? sc::open(host.c_str(), flags | O_NONBLOCK, mode)
                           : ::open(host.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int e = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = e;
        return -1;
    }
    if (!(flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool deadTemporary(std::string_view entry, const std::string& utf8Name, std::string_view prefix)
{
    const size_t head = prefix.size() + utf8Name.size() + 1;  // <prefix> <name> "."
    if (entry.size() <= head + 4 || entry.compare(0, prefix.size(), prefix) != 0 ||
        entry.compare(prefix.size(), utf8Name.size(), utf8Name) != 0 || entry[head - 1] != '.' ||
        entry.substr(entry.size() - 4) != ".tmp")
        return false;
    // "<pid>" or "<pid>.<n>" between the two.
    const std::string_view middle = entry.substr(head, entry.size() - head - 4);
    const size_t dot = middle.find('.');
    const std::string_view pid = middle.substr(0, dot);
    const std::string_view count = dot == std::string_view::npos ? "0" : middle.substr(dot + 1);
    const auto digits = [](std::string_view v) {
        return !v.empty() && v.size() <= 10 && v.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (!digits(pid) || !digits(count)) return false;
    const long p = std::stol(std::string(pid));
    unsigned long long start = 0;
    return p > 0 && p != ::getpid() && !processStart(p, start);  // its writer is gone
}

void reclaimTemporaries(int dirfd, const std::string& utf8Name, std::string_view prefix)
{
    const int e = errno;
    const int copy = ::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!d) {
        if (copy >= 0) ::close(copy);
        errno = e;
        return;
    }
    while (dirent* entry = ::readdir(d))
        if (deadTemporary(entry->d_name, utf8Name, prefix)) ::unlinkat(::dirfd(d), entry->d_name, 0);
    ::closedir(d);
    errno = e;
}

bool writeAll(int fd, const char* data, size_t n)
{
    while (n > 0) {
        const ssize_t w = sc::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool readAllHost(const std::string& host, std::string& out)
{
    const int fd = openRegular(host, O_RDONLY);
    if (fd < 0) return false;
    out.clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = sc::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            ::close(fd);
            errno = e;
            return false;
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

bool carryAttributes(int from, int to)
{
    struct stat st;
    if (sc::fstat(from, &st) != 0 || sc::fchmod(to, st.st_mode & 07777) != 0) return false;
    std::string names(4096, '\0');
    ssize_t len = sc::flistxattr(from, names.data(), names.size());
    if (len < 0 && errno == ERANGE) {
        names.resize(65536);
        len = sc::flistxattr(from, names.data(), names.size());
    }
    if (len < 0) return errno == ENOTSUP;
    for (size_t i = 0; i < static_cast<size_t>(len);) {
        const char* name = names.data() + i;
        i += std::strlen(name) + 1;
        if (std::strncmp(name, "user.", 5) != 0) continue;
        std::string value(65536, '\0');
        const ssize_t n = sc::fgetxattr(from, name, value.data(), value.size());
        if (n < 0) {
            if (errno == ENODATA) continue;
            return false;
        }
        if (sc::fsetxattr(to, name, value.data(), static_cast<size_t>(n), 0) != 0 &&
            errno != ENOTSUP)
            return false;
    }
    return true;
}

}  // namespace detail

bool fileInfo(std::string_view path, FileInfo& info)
{
    struct stat st;
    if (!statHost(mapped(path), st)) return false;
    info.isDirectory = S_ISDIR(st.st_mode);
    info.readOnly = (st.st_mode & S_IWUSR) == 0;
    info.size = info.isDirectory ? 0 : static_cast<std::uint64_t>(st.st_size);
    info.modified = st.st_mtim.tv_sec;
    info.mode = st.st_mode & 07777;
    return true;
}

bool fileExists(std::string_view path)
{
    struct stat st;
    return statHost(hostPath(path), st);
}

bool isDirectory(std::string_view path)
{
    struct stat st;
    return statHost(hostPath(path), st) && S_ISDIR(st.st_mode);
}

bool matchesWildcard(std::string_view name, std::string_view pattern)
{
    if (pattern == "*.*") pattern = "*";
    if (pattern.size() > 1 && pattern.back() == '.' && pattern.find('.') == pattern.size() - 1) {
        if (name.find('.') != std::string_view::npos) return false;
        pattern.remove_suffix(1);
    }
    // Iterative match with one back-track point for the last '*'.
    size_t n = 0, p = 0, star = std::string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() &&
            (pattern[p] == '?' || upperCp1252(static_cast<unsigned char>(pattern[p])) ==
                                      upperCp1252(static_cast<unsigned char>(name[n])))) {
            ++n, ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::vector<DirEntry> findFiles(std::string_view pattern)
{
    std::vector<DirEntry> out;
    const std::string full = fullPath(pattern);
    const size_t slash = full.rfind('\\');
    if (full.empty() || slash == std::string::npos) return out;
    const std::string folder = full.substr(0, slash + 1);
    const std::string last = full.substr(slash + 1);
    auto add = [&](const std::string& host, std::string name) {
        struct stat st;
        struct stat lst;
        if (::lstat(host.c_str(), &lst) != 0) return;
        if (!S_ISLNK(lst.st_mode)) st = lst;
        else if (::stat(host.c_str(), &st) != 0) st = lst;  // a dangling link
        DirEntry e;
        e.isLink = S_ISLNK(lst.st_mode);
        e.name = std::move(name);
        e.isDirectory = S_ISDIR(st.st_mode);
        e.size = e.isDirectory ? 0 : static_cast<std::uint64_t>(st.st_size);
        e.modified = st.st_mtim.tv_sec;
        out.push_back(std::move(e));
    };
    if (last.find_first_of("*?") == std::string::npos) {
        const std::string host = hostPath(full);
        if (!host.empty()) add(host, fromUtf8(host.substr(host.rfind('/') + 1)));
        return out;
    }
    const std::string dirHost = hostPath(folder);
    DIR* d = dirHost.empty() ? nullptr : ::opendir(dirHost.c_str());
    if (!d) return out;
    while (dirent* e = ::readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        std::string name = fromUtf8(e->d_name);
        if (matchesWildcard(name, last)) add(dirHost + "/" + e->d_name, std::move(name));
    }
    ::closedir(d);
    std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) {
        const int c = compareNoCase(a.name, b.name);
        return c != 0 ? c < 0 : a.name < b.name;
    });
    return out;
}

bool setFileTime(std::string_view path, std::int64_t modified)
{
    const std::string host = mapped(path);
    if (host.empty()) return false;
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(modified), 0}};
    return ::utimensat(AT_FDCWD, host.c_str(), times, 0) == 0;
}

bool createDirectory(std::string_view path)
{
    const std::string host = mapped(path);
    return !host.empty() && detail::sc::mkdir(host.c_str(), 0777) == 0;
}

bool createDirectories(std::string_view path)
{
    const std::string full = fullPath(path);
    if (full.empty()) {
        errno = ENOENT;
        return false;
    }
    if (isDirectory(full)) return true;
    // Each level is mapped again, so that existing folders keep their case.
    size_t from = full.size() > 2 && full[1] == ':' ? 3 : 2;
    for (;;) {
        const size_t i = full.find('\\', from);
        const std::string level = full.substr(0, i);
        if (!isDirectory(level) && !createDirectory(level) && errno != EEXIST) return false;
        if (i == std::string::npos) break;
        from = i + 1;
    }
    return isDirectory(full);
}

bool removeDirectory(std::string_view path)
{
    const std::string host = mapped(path);
    return !host.empty() && detail::sc::rmdir(host.c_str()) == 0;
}

bool deleteFile(std::string_view path)
{
    const std::string host = mapped(path);
    return !host.empty() && detail::sc::unlink(host.c_str()) == 0;
}

bool readFile(std::string_view path, std::string& bytes)
{
    const std::string host = mapped(path);
    return !host.empty() && detail::readAllHost(host, bytes);
}

bool replaceFile(std::string_view path, std::string_view bytes)
{
    const std::string host = mapped(path);
    return !host.empty() && atomicWrite(host, bytes, -1, nullptr);
}

void reclaimTemporaries(std::string_view path)
{
    const std::string host = hostPath(path);
    if (!host.empty()) reclaimBeside(host);
}

// The writer of a long file's rest: two aligned buffers, one filled by the
// caller while the thread writes the other at its place in the file.
class AtomicWriter::Direct {
public:
    static constexpr std::size_t kAlign = 4096;
    static constexpr std::size_t kSize = std::size_t{1} << 20;

    // Throws std::bad_alloc or std::system_error (no thread).
    Direct(int fd, std::size_t offset) : fd_(fd), offset_(offset)
    {
        buffers_[0] = static_cast<char*>(::operator new(2 * kSize, std::align_val_t{kAlign}));
        buffers_[1] = buffers_[0] + kSize;
        try {
            thread_ = std::thread([this] { run(); });
        } catch (...) {
            ::operator delete(buffers_[0], std::align_val_t{kAlign});
            throw;
        }
    }
    ~Direct()
    {
        {
            std::lock_guard<std::mutex> l(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
        ::operator delete(buffers_[0], std::align_val_t{kAlign});
    }
    Direct(const Direct&) = delete;
    Direct& operator=(const Direct&) = delete;

    char* filling() const { return buffers_[filling_]; }
    // The filled buffer's first n bytes (a multiple of kAlign) handed to
    // the thread, the first of its rest bytes after them moved to the other
    // buffer, which is filled next. false with errno when a write failed.
    bool hand(std::size_t n, std::size_t rest)
    {
        std::unique_lock<std::mutex> l(mutex_);
        changed_.wait(l, [this] { return pending_ == 0 || error_; });
        if (error_) return failed();
        const int k = filling_;
        filling_ ^= 1;
        std::memcpy(buffers_[filling_], buffers_[k] + n, rest);
        if (n) {
            pending_ = n;
            changed_.notify_all();
        }
        return true;
    }
    // Waits for the thread's last write; its end in the file.
    bool finish(std::size_t& end)
    {
        std::unique_lock<std::mutex> l(mutex_);
        changed_.wait(l, [this] { return pending_ == 0 || error_; });
        if (error_) return failed();
        end = offset_;
        return true;
    }

private:
    bool failed() const
    {
        errno = error_;
        return false;
    }
    // Kept out of line: profiles name the thread's work by it.
    __attribute__((noinline)) void run()
    {
        std::unique_lock<std::mutex> l(mutex_);
        for (;;) {
            changed_.wait(l, [this] { return pending_ || stop_; });
            if (!pending_) return;
            const char* b = buffers_[filling_ ^ 1];
            const std::size_t n = pending_;
            const std::size_t at = offset_;
            l.unlock();
            const int e = write(b, n, at);
            l.lock();
            if (e) error_ = e;
            offset_ += n;
            pending_ = 0;
            changed_.notify_all();
        }
    }
    // 0 or the error of the write of n bytes at offset.
    int write(const char* b, std::size_t n, std::size_t at)
    {
        while (n) {
            const ssize_t w = detail::sc::pwrite(fd_, b, n, static_cast<off_t>(at));
            if (w < 0 && errno == EINTR) continue;
            // A file system that takes the flag but not such writes: the
            // page cache after all (once: a refusal without the flag is
            // the write's own failure).
            if (w < 0 && errno == EINVAL) {
                const int flags = ::fcntl(fd_, F_GETFL);
                if (flags >= 0 && (flags & O_DIRECT) && ::fcntl(fd_, F_SETFL, flags & ~O_DIRECT) == 0) continue;
                errno = EINVAL;
            }
            if (w < 0) return errno ? errno : EIO;
            if (w == 0) return EIO;
            b += w;
            at += static_cast<std::size_t>(w);
            n -= static_cast<std::size_t>(w);
        }
        return 0;
    }

    const int fd_;
    char* buffers_[2];
    int filling_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t pending_ = 0, offset_;
    int error_ = 0;
    bool stop_ = false;
    std::thread thread_;
};

AtomicWriter::AtomicWriter() = default;

AtomicWriter::~AtomicWriter() { abandon(); }

bool AtomicWriter::open(std::string_view path)
{
    abandon();
    host_ = mapped(path);
    if (host_.empty()) return false;
    fd_ = openTemporary(host_, -1, temp_);
    if (fd_ < 0) return false;
    if (!buffer_) buffer_.reset(new char[kBuffer]);
    data_ = buffer_.get();
    capacity_ = kBuffer;
    used_ = written_ = started_ = 0;
    return true;
}

// The temporary removed after a failed call (errno kept); what is put in
// the buffer from now on is dropped.
bool AtomicWriter::fail()
{
    const int e = errno;
    direct_.reset();
    discard(fd_, temp_);
    fd_ = -1;
    data_ = buffer_.get();
    capacity_ = kBuffer;
    used_ = 0;
    errno = e;
    return false;
}

bool AtomicWriter::flush()
{
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    if (direct_) return flushDirect(false);
    // Up to an aligned end when the file turns long, the rest then going
    // past the cache.
    const bool turns = started_ == 0 && written_ + used_ >= kLong;
    std::size_t n = used_;
    if (turns) {
        const std::size_t r = (written_ + used_) % Direct::kAlign;
        if (used_ >= r) n = used_ - r;
    }
    if (n && !detail::writeAll(fd_, data_, n)) return fail();
    written_ += n;
    std::memmove(data_, data_ + n, used_ - n);
    used_ -= n;
    if (turns) {
        if (written_ % Direct::kAlign == 0) startDirect();
        started_ = written_;
    }
    if (direct_) return true;
    if (used_ && !detail::writeAll(fd_, data_, used_)) return fail();
    written_ += used_;
    used_ = 0;
    startWriteback();
    return true;
}

// The cache's pages written so far sent to the disk, and the rest past
// the cache when the file system takes the flag.
void AtomicWriter::startDirect()
{
    ::sync_file_range(fd_, 0, static_cast<off_t>(written_), SYNC_FILE_RANGE_WRITE);
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags | O_DIRECT) != 0) return;
    try {
        direct_ = std::make_unique<Direct>(fd_, written_);
    } catch (const std::exception&) {  // no memory or thread: the cache then
        ::fcntl(fd_, F_SETFL, flags);
        return;
    }
    std::memcpy(direct_->filling(), data_, used_);
    data_ = direct_->filling();
    capacity_ = Direct::kSize;
}

// The filled buffer's aligned part to the thread; with last, the thread's
// end waited for and the unaligned rest written through the cache.
bool AtomicWriter::flushDirect(bool last)
{
    const std::size_t n = used_ - used_ % Direct::kAlign;
    if (!direct_->hand(n, used_ - n)) return fail();
    written_ += n;
    used_ -= n;
    data_ = direct_->filling();
    if (!last) return true;
    std::size_t end = 0;
    if (!direct_->finish(end)) return fail();
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_DIRECT);
    bool ok = ::lseek(fd_, static_cast<off_t>(end), SEEK_SET) >= 0 && detail::writeAll(fd_, data_, used_);
    if (!ok) return fail();
    written_ += used_;
    used_ = 0;
    direct_.reset();
    data_ = buffer_.get();
    capacity_ = kBuffer;
    return true;
}

// A long file's pages go to the disk while the rest is made, so that the
// commit's flush waits only for the last of them (where it cannot bypass
// the cache).
void AtomicWriter::startWriteback()
{
    if (written_ - started_ < kLong) return;
    ::sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(written_ - started_),
                      SYNC_FILE_RANGE_WRITE);
    started_ = written_;
}

char* AtomicWriter::makeRoom(std::size_t n)
{
    if (n > kRoom) std::abort();  // a caller's fault: no room can hold it
    if (!buffer_) {
        buffer_.reset(new char[kBuffer]);
        data_ = buffer_.get();
        capacity_ = kBuffer;
    }
    // Failed or not open: the bytes go to a buffer no flush will write.
    if (fd_ < 0 || !flush()) used_ = 0;
    return data_ + used_;
}

bool AtomicWriter::write(std::string_view bytes)
{
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    if (bytes.empty()) return true;
    if (bytes.size() <= capacity_ - used_) {
        std::memcpy(data_ + used_, bytes.data(), bytes.size());
        used_ += bytes.size();
        return true;
    }
    if (direct_ || bytes.size() < kBuffer || (started_ == 0 && written_ + used_ + bytes.size() >= kLong)) {
        // Through the buffer, a room at a time.
        for (std::size_t i = 0; i < bytes.size();) {
            const std::size_t k = bytes.size() - i < kRoom ? bytes.size() - i : kRoom;
            char* p = room(k);
            if (fd_ < 0) return false;
            std::memcpy(p, bytes.data() + i, k);
            keep(p + k);
            i += k;
        }
        return true;
    }
    if (!flush()) return false;
    if (!detail::writeAll(fd_, bytes.data(), bytes.size())) return fail();
    written_ += bytes.size();
    startWriteback();
    return true;
}

bool AtomicWriter::commit()
{
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    if (!flush() || (direct_ && !flushDirect(true))) return false;
    const int fd = fd_;
    fd_ = -1;
    data_ = buffer_.get();
    used_ = 0;
    return commitTemporary(fd, temp_, host_, nullptr);
}

void AtomicWriter::abandon()
{
    direct_.reset();
    if (fd_ >= 0) {
        discard(fd_, temp_);
        fd_ = -1;
    }
    data_ = buffer_.get();
    capacity_ = buffer_ ? kBuffer : 0;
    used_ = 0;
}

bool appendFile(std::string_view path, std::string_view bytes)
{
    const std::string host = mapped(path);
    if (host.empty()) return false;
    const int fd = detail::openRegular(host, O_WRONLY | O_CREAT | O_APPEND, 0666);
    if (fd < 0) return false;
    const bool ok = detail::writeAll(fd, bytes.data(), bytes.size());
    return detail::sc::close(fd) == 0 && ok;
}

namespace {

bool copie(std::string_view from, std::string_view to, bool failIfExists, bool flush)
{
    const std::string src = mapped(from);
    const std::string dst = mapped(to);
    if (src.empty() || dst.empty()) return false;
    struct stat st;
    if (failIfExists && ::stat(dst.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    const int fd = detail::openRegular(src, O_RDONLY);
    if (fd < 0) return false;
    std::string bytes;
    bool ok = detail::readAllHost(src, bytes) && detail::sc::fstat(fd, &st) == 0;
    ok = ok && atomicWrite(dst, bytes, fd, &st.st_mtim, flush);
    const int e = errno;
    ::close(fd);
    errno = e;
    return ok;
}

}  // namespace

bool copyFile(std::string_view from, std::string_view to, bool failIfExists)
{
    return copie(from, to, failIfExists, true);
}

bool copyFileUnflushed(std::string_view from, std::string_view to)
{
    return copie(from, to, false, false);
}

bool flushVolume(std::string_view path)
{
    const std::string host = mapped(path);
    if (host.empty()) return false;
    const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::syncfs(fd) == 0;
    ::close(fd);
    return ok;
}

bool moveFile(std::string_view from, std::string_view to, bool replaceExisting)
{
    const std::string src = mapped(from);
    const std::string dst = mapped(to);
    if (src.empty() || dst.empty()) return false;
    struct stat st;
    if (::lstat(src.c_str(), &st) != 0) return false;
    struct stat dt;
    if (::lstat(dst.c_str(), &dt) == 0 && !(dt.st_ino == st.st_ino && dt.st_dev == st.st_dev)) {
        if (!replaceExisting || S_ISDIR(dt.st_mode)) {
            errno = EEXIST;
            return false;
        }
    }
    if (detail::sc::rename(src.c_str(), dst.c_str()) == 0) return true;
    if (errno != EXDEV || S_ISDIR(st.st_mode)) return false;
    return copyFile(from, to, !replaceExisting) && deleteFile(from);
}

namespace {

// The value of one user attribute of an open file; false with errno
// ENODATA when it is absent.
bool readProperty(int fd, const std::string& name, std::string& value)
{
    std::string v(65536, '\0');
    const ssize_t n = detail::sc::fgetxattr(fd, ("user." + name).c_str(), v.data(), v.size());
    if (n < 0) return false;
    v.resize(static_cast<size_t>(n));
    value = fromUtf8(v);
    return true;
}

// The open file's properties of the names.
bool readProperties(int fd, const std::vector<std::string>& names,
                    std::vector<std::optional<std::string>>& values)
{
    std::vector<std::optional<std::string>> out;
    for (const std::string& name : names) {
        std::string v;
        if (readProperty(fd, name, v)) out.emplace_back(std::move(v));
        else if (errno == ENODATA) out.emplace_back();
        else return false;
    }
    values = std::move(out);
    return true;
}

}  // namespace

bool getFileProperties(std::string_view path, const std::vector<std::string>& names,
                       std::vector<std::optional<std::string>>& values)
{
    const std::string host = mapped(path);
    if (host.empty()) return false;
    const int fd = detail::sc::open(host.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    const bool ok = readProperties(fd, names, values);
    const int e = errno;
    ::close(fd);
    errno = e;
    return ok;
}

bool setFileProperties(std::string_view path,
                       const std::vector<std::pair<std::string, std::string>>& values)
{
    const std::string host = mapped(path);
    if (host.empty()) return false;
    const int fd = detail::sc::open(host.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    std::vector<std::string> names;
    for (const auto& v : values) names.push_back(v.first);
    std::vector<std::optional<std::string>> old;
    bool ok = readProperties(fd, names, old);
    size_t set = 0;  // the values set so far
    while (ok && set < values.size()) {
        const std::string value = toUtf8(values[set].second);
        ok = detail::sc::fsetxattr(fd, ("user." + values[set].first).c_str(), value.data(),
                                   value.size(), 0) == 0;
        if (ok) ++set;
    }
    const int e = errno;
    // Clean-up, not counted by the fault table, like a temporary's removal.
    for (size_t i = 0; !ok && i < set; ++i) {
        const std::string name = "user." + values[i].first;
        if (!old[i]) {
            ::fremovexattr(fd, name.c_str());
            continue;
        }
        const std::string value = toUtf8(*old[i]);
        ::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0);
    }
    ::close(fd);
    errno = e;
    return ok;
}

std::FILE* openFile(std::string_view path, const char* mode)
{
    const std::string host = mapped(path);
    if (host.empty() || !mode || !*mode) return nullptr;
    const std::string m(mode);
    const bool plus = m.find('+') != std::string::npos;
    int flags;
    switch (m[0]) {
    case 'r': flags = plus ? O_RDWR : O_RDONLY; break;
    case 'w': flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
    case 'a': flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: errno = EINVAL; return nullptr;
    }
    if (m.find('x') != std::string::npos) flags |= O_EXCL;
    const int fd = detail::openRegular(host, flags, 0666, false);
    if (fd < 0) return nullptr;
    // Text mode is the host's; the descriptor is already close-on-exec.
    std::FILE* f = ::fdopen(fd, (std::string(1, m[0]) + (plus ? "+" : "")).c_str());
    if (!f) ::close(fd);
    return f;
}

bool linkFile(std::string_view from, std::string_view to)
{
    const std::string src = mapped(from);
    const std::string dst = mapped(to);
    if (src.empty() || dst.empty()) return false;
    return detail::sc::link(src.c_str(), dst.c_str()) == 0;
}

File::~File()
{
    if (fd_ >= 0) ::close(fd_);
    if (share_ >= 0) ::close(share_);
}

File::File(File&& other) noexcept : fd_(other.fd_), share_(other.share_)
{
    other.fd_ = -1;
    other.share_ = -1;
}

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        if (share_ >= 0) ::close(share_);
        fd_ = other.fd_;
        share_ = other.share_;
        other.fd_ = -1;
        other.share_ = -1;
    }
    return *this;
}

bool File::open(std::string_view path, unsigned flags, Share share)
{
    close();
    const std::string host = mapped(path);
    if (host.empty()) return false;
    const int hold = detail::openShareHold(host, flags & Read, flags & (Write | Append),
                                           share == Share::DenyAll ? 2 : share == Share::DenyWrite ? 1 : 0);
    if (hold < 0) return false;
    if (!open(path, flags)) {
        const int e = errno;
        ::close(hold);
        errno = e;
        return false;
    }
    share_ = hold;
    return true;
}

bool File::open(std::string_view path, unsigned flags)
{
    close();
    const std::string host = mapped(path);
    if (host.empty()) return false;
    int f = (flags & Read) && (flags & (Write | Append)) ? O_RDWR
            : (flags & (Write | Append))                 ? O_WRONLY
                                                          : O_RDONLY;
    if (flags & Create) f |= O_CREAT;
    if (flags & Truncate) f |= O_TRUNC;
    if (flags & Append) f |= O_APPEND;
    if (flags & Exclusive) f |= O_EXCL;
    fd_ = detail::openRegular(host, f, (flags & Private) ? 0600 : 0666);
    return fd_ >= 0;
}

bool File::openDevice(std::string_view path)
{
    close();
    const std::string host = mapped(path);
    if (host.empty()) return false;
    const int fd = detail::sc::open(host.c_str(), O_RDWR | O_NONBLOCK, 0);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode))) {
        const int e = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = e;
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    fd_ = fd;
    return true;
}

bool File::deviceGeometry(std::uint64_t& bytes, std::uint32_t& sectorSize) const
{
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISBLK(st.st_mode)) {
        errno = ENOTTY;
        return false;
    }
    std::uint64_t taille = 0;
    int secteur = 0;
    if (::ioctl(fd_, BLKGETSIZE64, &taille) != 0 || ::ioctl(fd_, BLKSSZGET, &secteur) != 0 || secteur <= 0)
        return false;
    bytes = taille;
    sectorSize = static_cast<std::uint32_t>(secteur);
    return true;
}

long long File::read(void* buffer, std::size_t count)
{
    if (fd_ < 0) {
        errno = EBADF;
        return -1;
    }
    std::size_t done = 0;
    auto* p = static_cast<char*>(buffer);
    while (done < count) {
        const ssize_t n = detail::sc::read(fd_, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long long>(done);
}

bool File::write(const void* data, std::size_t count)
{
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    return detail::writeAll(fd_, static_cast<const char*>(data), count);
}

long long File::seek(long long offset, int whence)
{
    return fd_ < 0 ? -1 : static_cast<long long>(::lseek(fd_, offset, whence));
}

long long File::size() const
{
    struct stat st;
    return fd_ >= 0 && ::fstat(fd_, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

bool File::truncate(long long length)
{
    return fd_ >= 0 && detail::sc::ftruncate(fd_, length) == 0;
}

bool File::sync()
{
    return fd_ >= 0 && detail::sc::fsync(fd_) == 0;
}

bool File::lock(bool exclusive, bool wait)
{
    if (fd_ < 0) return false;
    const int op = (exclusive ? LOCK_EX : LOCK_SH) | (wait ? 0 : LOCK_NB);
    while (detail::sc::flock(fd_, op) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

bool File::unlock()
{
    return fd_ >= 0 && detail::sc::flock(fd_, LOCK_UN) == 0;
}

bool File::close()
{
    if (share_ >= 0) {
        ::close(share_);
        share_ = -1;
    }
    if (fd_ < 0) return true;
    const int fd = fd_;
    fd_ = -1;
    return detail::sc::close(fd) == 0;
}

namespace {

// The entry of dirfd that the Windows-1252 name resolves to, as paths do:
// the exact name, else the byte-smallest that matches without regard to
// case, else the name as written (UTF-8).
std::string resolveAt(int dirfd, const std::string& name)
{
    const std::string exact = toUtf8(name);
    struct stat st;
    if (::fstatat(dirfd, exact.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return exact;
    std::string best;
    const int copy = ::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (DIR* d = copy >= 0 ? ::fdopendir(copy) : nullptr) {
        while (dirent* e = ::readdir(d))
            if (equalsNoCase(fromUtf8(e->d_name), name) && (best.empty() || e->d_name < best))
                best = e->d_name;
        ::closedir(d);
    } else if (copy >= 0) {
        ::close(copy);
    }
    return best.empty() ? exact : best;
}

// A name of a relative path as the platform creates it: without trailing
// dots and blanks. Empty for "." and an empty name; false for "..".
bool levelName(std::string_view raw, std::string& name)
{
    name.assign(raw);
    if (name == "..") return false;
    if (name == ".") name.clear();
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    return name.find('\0') == std::string::npos;
}

}  // namespace

// The names of a folder by their upper-case form (Windows-1252): the
// byte-smallest entry of each form, and the temporaries there were.
struct Folder::Names {
    std::unordered_map<std::string, std::string> byUpper;
    std::vector<std::string> temporaries;

    static std::string upper(std::string_view cp1252)
    {
        std::string u(cp1252);
        for (char& c : u) c = static_cast<char>(upperCp1252(static_cast<unsigned char>(c)));
        return u;
    }
    void add(const std::string& utf8)
    {
        const auto [it, fresh] = byUpper.emplace(upper(fromUtf8(utf8)), utf8);
        if (!fresh && utf8 < it->second) it->second = utf8;
    }
    // The folder's entries; false when it cannot be read.
    bool read(int dirfd)
    {
        const int copy = ::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* d = copy >= 0 ? ::fdopendir(copy) : nullptr;
        if (!d) {
            if (copy >= 0) ::close(copy);
            return false;
        }
        while (dirent* e = ::readdir(d)) {
            const std::string_view n = e->d_name;
            if (n == "." || n == "..") continue;
            if (n.substr(0, 2) == ".~") temporaries.emplace_back(n);
            add(e->d_name);
        }
        ::closedir(d);
        return true;
    }
};

Folder::Folder() = default;

Folder::~Folder()
{
    if (fd_ >= 0) ::close(fd_);
}

Folder::Folder(Folder&& other) noexcept : fd_(other.fd_), names_(std::move(other.names_))
{
    other.fd_ = -1;
}

Folder& Folder::operator=(Folder&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        names_ = std::move(other.names_);
        other.fd_ = -1;
    }
    return *this;
}

bool Folder::open(std::string_view path)
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    names_.reset();
    const std::string host = mapped(path);
    if (host.empty()) return false;
    fd_ = detail::sc::open(host.c_str(), O_RDONLY | O_DIRECTORY);
    return fd_ >= 0;
}

bool Folder::open(const Folder& base, std::string_view relative, bool create)
{
    if (base.fd_ < 0) {
        errno = EBADF;
        return false;
    }
    if (!relative.empty() && (relative[0] == '\\' || relative[0] == '/' ||
                              relative.find(':') != std::string_view::npos)) {
        errno = EINVAL;
        return false;
    }
    int fd = ::fcntl(base.fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return false;
    bool first = true;
    size_t from = 0;
    while (from <= relative.size()) {
        size_t to = relative.find_first_of("\\/", from);
        if (to == std::string_view::npos) to = relative.size();
        std::string name;
        if (!levelName(relative.substr(from, to - from), name)) {
            ::close(fd);
            errno = EINVAL;
            return false;
        }
        from = to + 1;
        if (name.empty()) continue;
        std::string entry = resolveAt(fd, name);
        if (create && detail::sc::mkdirat(fd, entry.c_str(), 0777) != 0) {
            if (errno != EEXIST) {
                const int e = errno;
                ::close(fd);
                errno = e;
                return false;
            }
        } else if (create && first && base.names_) {
            base.names_->add(entry);  // a name base's writes must see
        }
        first = false;
        // A symbolic link fails here (ENOTDIR), as does anything but a folder.
        const int next = detail::sc::openat(fd, entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        const int e = errno;
        ::close(fd);
        errno = e;
        if (next < 0) return false;
        fd = next;
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    names_.reset();
    return true;
}

bool Folder::writeFile(std::string_view name, const std::function<long long(char*, std::size_t)>& source,
                       const std::int64_t* modified)
try {
    std::string level;
    if (fd_ < 0 || !levelName(name, level) || level.empty() ||
        level.find_first_of("\\/") != std::string::npos) {
        errno = fd_ < 0 ? EBADF : EINVAL;
        return false;
    }
    if (!names_) {
        auto names = std::make_unique<Names>();
        if (!names->read(fd_)) return false;
        names_ = std::move(names);
    }
    // The exact name, else the byte-smallest that matches without regard
    // to case, else the name as written.
    std::string entry = toUtf8(level);
    struct stat st;
    bool replaces = ::fstatat(fd_, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!replaces) {
        const auto it = names_->byUpper.find(Names::upper(level));
        if (it != names_->byUpper.end() && ::fstatat(fd_, it->second.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            entry = it->second;
            replaces = true;
        }
    }
    auto& temporaries = names_->temporaries;
    for (size_t i = 0; i < temporaries.size();) {
        if (detail::deadTemporary(temporaries[i], entry)) {
            ::unlinkat(fd_, temporaries[i].c_str(), 0);
            temporaries.erase(temporaries.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    const std::string temp = temporaryName(entry);
    const int fd = detail::sc::openat(fd_, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (fd < 0) return false;
    bool ok = true;
    char buffer[65536];
    for (;;) {
        const long long n = source(buffer, sizeof buffer);
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (!detail::writeAll(fd, buffer, static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    if (ok && modified) {
        const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(*modified), 0}};
        ::futimens(fd, times);
    }
    // A file that takes another's place is on the disk before it does.
    ok = ok && (!replaces || detail::sc::fsync(fd) == 0);
    ok = detail::sc::close(fd) == 0 && ok;
    // The temporary takes the name; a link of that name is replaced, never followed.
    ok = ok && detail::sc::renameat(fd_, temp.c_str(), fd_, entry.c_str()) == 0;
    if (!ok) {
        const int e = errno;
        ::unlinkat(fd_, temp.c_str(), 0);
        errno = e;
        return false;
    }
    if (replaces) ::fsync(fd_);
    names_->add(entry);
    return true;
} catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return false;
}

}  // namespace sys
