// Every file the suite touches goes through here, by its Windows path
// (paths.h). A function that fails returns false (or -1, or null) and
// leaves errno saying why; nothing throws.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "platform/sys/api.h"

namespace sys {

struct FileInfo {
    bool isDirectory = false;
    bool readOnly = false;     // no write permission for the owner
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // seconds since 1970-01-01 UTC
    std::uint32_t mode = 0;     // host permission bits
};

SYS_API bool fileInfo(std::string_view path, FileInfo& info);

SYS_API bool fileExists(std::string_view path);  // a file or a folder
SYS_API bool isDirectory(std::string_view path);

struct DirEntry {
    std::string name;  // Windows-1252
    bool isDirectory = false;  // a folder, or a symbolic link to one
    bool isLink = false;       // a symbolic link (isDirectory says what it points at)
    std::uint64_t size = 0;
    std::int64_t modified = 0;
};

// The platform's wildcard match: '*' any run, '?' one character, without
// regard to case; "*.*" matches every name, "name." a name without a dot.
SYS_API bool matchesWildcard(std::string_view name, std::string_view pattern);

// Entries of the folder of pattern whose name matches its last part, in
// case-insensitive name order; "." and ".." are never listed. A last part
// without wildcards lists that one entry when it exists.
SYS_API std::vector<DirEntry> findFiles(std::string_view pattern);

// Sets the last-write time (seconds since 1970-01-01 UTC); the last-access
// time stays. Links are followed.
SYS_API bool setFileTime(std::string_view path, std::int64_t modified);

SYS_API bool createDirectory(std::string_view path);     // false when it exists
SYS_API bool createDirectories(std::string_view path);   // true when it exists
SYS_API bool removeDirectory(std::string_view path);     // empty folders only
SYS_API bool deleteFile(std::string_view path);

// Reading and writing open regular files only: a named pipe, a device or a
// folder given as a file is refused at once (EINVAL, EISDIR for a folder)
// by readFile, appendFile, copyFile's source, replaceFile's target,
// openFile and File::open, never waited on.

// Reads a whole file.
SYS_API bool readFile(std::string_view path, std::string& bytes);

// All or nothing: a temporary file beside the target (".~<name>.<pid>.<n>.tmp"),
// written, flushed and renamed over it, carrying the old file's mode bits
// and user extended attributes. false leaves the old file as it was and no
// temporary behind. Each write first removes the temporaries of the same
// file left by writers that died (their process is gone).
SYS_API bool replaceFile(std::string_view path, std::string_view bytes);

// replaceFile for bytes produced a piece at a time (a file too large to
// hold whole): open starts the temporary beside the target, write appends
// to it (gathered in a buffer of the object's, written in large pieces),
// commit flushes it and renames it over the target, with the old file's
// mode bits and user extended attributes. Until commit the old file stays
// as it was. A failed write or commit, abandon, a new open and the
// destructor remove the temporary; after a failure every call but open
// fails (EBADF).
//   Past its first 4 MB a file goes to the disk without the page cache
// (where the file system allows it), written by a thread of the object's
// while the caller makes the next megabyte: a long file costs no copy into
// the cache, no writing-back and no eviction when it is replaced, and the
// commit's flush does not wait for all of it. Its bytes are then read from
// the disk, not the cache, the first time.
class SYS_API AtomicWriter {
public:
    AtomicWriter();
    ~AtomicWriter();
    AtomicWriter(const AtomicWriter&) = delete;
    AtomicWriter& operator=(const AtomicWriter&) = delete;

    // false with errno (the path does not map, the folder cannot be written …).
    bool open(std::string_view path);
    bool isOpen() const { return fd_ >= 0; }
    bool write(std::string_view bytes);
    // For text made in place: the buffer's free end with room for n bytes
    // (n at most kRoom), the buffer written out first when it lacks room;
    // keep(end) takes what was put there, up to end, as written. After a
    // failure what is put there is dropped and isOpen() is false.
    static constexpr std::size_t kRoom = std::size_t{1} << 16;
    char* room(std::size_t n) { return fd_ >= 0 && capacity_ - used_ >= n ? data_ + used_ : makeRoom(n); }
    void keep(const char* end) { used_ = static_cast<std::size_t>(end - data_); }
    // true when the target is the new file.
    bool commit();
    void abandon();

private:
    class Direct;
    static constexpr std::size_t kBuffer = kRoom;
    // Where a file starts to bypass the page cache (or, where it cannot,
    // its pages are sent to the disk every kLong bytes).
    static constexpr std::size_t kLong = std::size_t{1} << 22;
    bool flush();
    bool flushDirect(bool last);
    void startDirect();
    void startWriteback();
    char* makeRoom(std::size_t n);
    bool fail();
    int fd_ = -1;
    // data_: the buffer being filled, of capacity_ bytes, used_ of them.
    char* data_ = nullptr;
    std::size_t capacity_ = 0, used_ = 0, written_ = 0, started_ = 0;
    std::unique_ptr<char[]> buffer_;
    std::unique_ptr<Direct> direct_;
    std::string host_, temp_;
};

// Removes the temporaries of the file path left beside it by writers that
// died (".~<name>.<pid>.tmp" or ".~<name>.<pid>.<n>.tmp" whose process is
// gone), for writers that make their own; replaceFile does it itself.
SYS_API void reclaimTemporaries(std::string_view path);

// An exclusive advisory lock guarding one file across its atomic
// replacements (the lock lives under the root, not on the file's inode, so
// a rename does not lose it): writers that read, edit and replace a file
// hold it from before the read until after the replace. Waits without
// time-out; released by the destructor. Readers need none.
class SYS_API WriteLock {
public:
    explicit WriteLock(std::string_view path);
    // Gives up after timeoutMs milliseconds (locked() false).
    WriteLock(std::string_view path, int timeoutMs);
    ~WriteLock();
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    // false when the path does not map or the lock file cannot be had.
    bool locked() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Appends bytes to a file, creating it (not atomic: for logs and traces).
SYS_API bool appendFile(std::string_view path, std::string_view bytes);

// Copies a file atomically with its mode bits, user extended attributes and
// modification time; with failIfExists an existing target is an error.
SYS_API bool copyFile(std::string_view from, std::string_view to, bool failIfExists);
// copyFile for a run of many copies (an existing target replaced): the
// same temporary and rename, without flushing each file and its folder to
// disk; the run flushes once at its end (flushVolume).
SYS_API bool copyFileUnflushed(std::string_view from, std::string_view to);
// Flushes the file system that holds path (a file or folder) to disk.
SYS_API bool flushVolume(std::string_view path);

// Renames a file or folder, copying across file systems; without
// replaceExisting an existing target is an error.
SYS_API bool moveFile(std::string_view from, std::string_view to, bool replaceExisting);

// File properties (the titles of documents): user extended attributes
// "user.<name>" of the file, their Windows-1252 values kept as UTF-8.
// copyFile and replaceFile carry them over.
// The value of each name, nullopt for an absent one. false with errno:
// ENOTSUP when the file system keeps no properties, ENOENT …
SYS_API bool getFileProperties(std::string_view path, const std::vector<std::string>& names,
                               std::vector<std::optional<std::string>>& values);
// Sets each name to its value, in order, all or nothing: when one cannot
// be set, those set before it get their old values back (or go, when they
// had none) and the result is false with errno.
SYS_API bool setFileProperties(std::string_view path,
                               const std::vector<std::pair<std::string, std::string>>& values);

// A C stream on a file (fopen modes r, w, a, with + and x; b and t are
// the host's); null when the path does not map or the file cannot be had.
SYS_API std::FILE* openFile(std::string_view path, const char* mode);

// Share modes of the suite's share-mode opens, as the platform's: what the
// opener lets others do with the file while it holds it open.
//   DenyNone: others may read and write; DenyWrite: others may only read;
//   DenyAll: others may do neither.
// A share-mode open fails with EBUSY (a sharing violation) when it asks an
// access that a holder denies (reading against DenyAll, writing against
// DenyWrite or DenyAll) or denies an access that a holder has. The holds
// are advisory locks on the path (kept under the root, so a rename of the
// file does not move them), across the suite's processes and within one;
// plain opens neither take nor honour them. They go with the close, or
// with the process.
enum class Share { DenyNone, DenyWrite, DenyAll };

// A second name for a file (a hard link); false with errno (EEXIST when
// to exists, EXDEV or EPERM where the file system cannot).
SYS_API bool linkFile(std::string_view from, std::string_view to);

// A file opened for reading and writing, for the formats read by offset.
class SYS_API File {
public:
    enum Flags : unsigned {
        Read = 1,
        Write = 2,
        Create = 4,     // create when missing
        Truncate = 8,   // empty it on opening
        Append = 16,    // every write goes to the end
        Exclusive = 32,  // with Create: fail when it exists
        Private = 64     // with Create: a new file readable and writable by its owner only
    };

    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Regular files only (see above).
    bool open(std::string_view path, unsigned flags);
    // The same in a share mode; the access asked is Read and Write (or
    // Append) of flags.
    bool open(std::string_view path, unsigned flags, Share share);
    // An existing file or device opened for reading and writing, shared,
    // without the regular-file check (a disk for a program allowed to
    // open it; a named pipe or a folder is still refused). false with errno.
    bool openDevice(std::string_view path);
    // The size in bytes and the logical sector size of an open block
    // device; false (ENOTTY) for anything else.
    bool deviceGeometry(std::uint64_t& bytes, std::uint32_t& sectorSize) const;
    bool isOpen() const { return fd_ >= 0; }
    // Bytes read (0 at the end), or -1.
    long long read(void* buffer, std::size_t count);
    bool write(const void* data, std::size_t count);
    // New position, or -1. whence: SEEK_SET, SEEK_CUR, SEEK_END.
    long long seek(long long offset, int whence);
    long long size() const;
    bool truncate(long long length);
    bool sync();
    // Advisory lock of the whole file; without wait, false when another
    // holder has it.
    bool lock(bool exclusive, bool wait);
    bool unlock();
    bool close();

private:
    int fd_ = -1;
    int share_ = -1;  // the hold of a share-mode open
};

// A folder held open, below which files are made without ever following a
// symbolic link: each level below it must be a real folder, so nothing
// written through it lands outside it, whatever links the tree holds. The
// folder's own path is followed as any path is. Names are Windows-1252,
// resolve as paths do (paths.h: the exact name, else one that matches
// without regard to case) and are created as written, without trailing
// dots and blanks.
class SYS_API Folder {
public:
    Folder();
    ~Folder();
    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // The folder at path. false with errno (ENOENT, ENOTDIR …).
    bool open(std::string_view path);
    // The folder at relative ('\' or '/' between names) below base, each
    // missing level made when create is set. false with ENOTDIR when a
    // level is a symbolic link or no folder, EINVAL for "..", a drive or an
    // absolute path.
    bool open(const Folder& base, std::string_view relative, bool create);
    bool isOpen() const { return fd_ >= 0; }

    // Writes the file name (one level) of this folder, all or nothing: a
    // temporary beside it is filled from source (which puts at most n bytes
    // into its buffer and returns how many, 0 at the end, -1 on failure)
    // and renamed over the name (a link of that name is replaced, never
    // followed); when it replaces a file, it is flushed before the rename
    // and the folder after it. modified, when given, becomes its last-write
    // time (seconds since 1970-01-01 UTC). Temporaries of the name left by
    // writers that died go first. false with errno leaves no temporary.
    //   The names of the folder are listed once, at the first write through
    // this object, and kept as it makes files: a name that matches only
    // without regard to case and that another process made since is not
    // seen (the exact name always is).
    bool writeFile(std::string_view name, const std::function<long long(char* buffer, std::size_t n)>& source,
                   const std::int64_t* modified = nullptr);

private:
    struct Names;
    int fd_ = -1;
    mutable std::unique_ptr<Names> names_;
};

}  // namespace sys
