// Internals of the system layer shared by its sources; not installed for
// the other deliverables.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <sys/types.h>

namespace sys::detail {

// System calls counted by the fault table (fault.h).
namespace sc {
int open(const char* path, int flags, mode_t mode = 0);
ssize_t read(int fd, void* buf, size_t n);
ssize_t write(int fd, const void* buf, size_t n);
ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset);
int fsync(int fd);
int close(int fd);
int rename(const char* from, const char* to);
int unlink(const char* path);
int mkdir(const char* path, mode_t mode);
int rmdir(const char* path);
int fchmod(int fd, mode_t mode);
int fstat(int fd, struct stat* st);
int flock(int fd, int op);
int ftruncate(int fd, off_t len);
int link(const char* from, const char* to);
int openat(int dirfd, const char* path, int flags, mode_t mode = 0);
int mkdirat(int dirfd, const char* path, mode_t mode);
int renameat(int fromDir, const char* from, int toDir, const char* to);
ssize_t flistxattr(int fd, char* list, size_t size);
ssize_t fgetxattr(int fd, const char* name, void* value, size_t size);
int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags);
}  // namespace sc

// sc::open of a file that must be a regular one: a named pipe, a device or
// a folder is refused at once (EINVAL, EISDIR for a folder), never waited
// on. counted false opens without the fault table.
int openRegular(const std::string& host, int flags, mode_t mode = 0, bool counted = true);

// Removes the temporaries of the file name in the open folder dirfd that
// writers which died left behind ("<prefix><name>.<pid>[.<n>].tmp" whose
// process is gone; the prefix of the layer's own writers is ".~"). Not
// counted by the fault table.
void reclaimTemporaries(int dirfd, const std::string& utf8Name, std::string_view prefix = ".~");
// Whether the folder entry named entry is such a temporary of utf8Name.
bool deadTemporary(std::string_view entry, const std::string& utf8Name, std::string_view prefix = ".~");

// Writes all bytes, retrying short writes; false on the first failure.
bool writeAll(int fd, const char* data, size_t n);
// Reads a whole host file; false when it cannot be opened or read.
bool readAllHost(const std::string& host, std::string& out);

// Copies the mode bits and user extended attributes of the open file from
// onto the open file to (best effort for attributes the file system lacks).
bool carryAttributes(int from, int to);

// This process's id and the calling thread's, kept after the first ask
// (each is a system call otherwise, made on every window-table step) and
// asked again in the child of a fork.
int currentPid();
int currentTid();

// Host path of a file under the root, creating the folders above it.
std::string rootFile(std::string_view relative);

// An exclusive advisory lock on a lock file kept under the root, named
// after the host path it guards, so that no lock file appears beside the
// guarded file. Waits without time-out; released by the destructor.
// The descriptor of such a lock (closing it releases the lock), or -1.
int openLock(const std::string& guardedHostPath, int timeoutMs);

// The hold of a share-mode open of a host path (files.h, Share): a
// descriptor whose open-file locks say what this opener does (read, write)
// and denies (deny 0 none, 1 writing, 2 all), or -1 with errno EBUSY when
// it conflicts with the holds of other opens. Closing it releases the hold.
int openShareHold(const std::string& host, bool read, bool write, int deny);
class FileLock {
public:
    explicit FileLock(const std::string& guardedHostPath);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool locked() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// One line in the layer's trace file under the root.
void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Start time of a live process (clock ticks since boot), so that a
// recycled id is not taken for the process that had it; false when the
// process is gone or a zombie.
bool processStart(long pid, unsigned long long& start);

// SHA-1 of bytes, as 40 hexadecimal digits.
std::string sha1Hex(std::string_view bytes);

}  // namespace sys::detail
