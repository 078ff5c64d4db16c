// The ZIP package of an OOXML workbook, in memory: read with bounds that
// outside files cannot pass, and written again with unchanged members
// copied raw (not inflated and deflated again).
//   Bounds: at most 10,000 members; a member inflates to at most 512 MiB
//   and, beyond 16 MiB, to at most 1,000 times its compressed size; the
//   whole package to at most 2 GiB. A member that inflates to more than it
//   declares is refused too.
//   Failure: Error kErrFail naming the file and the member.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/workbook/Xml.h"

namespace db::xl {

class ZipReader {
public:
    // bytes: the whole file; file: its name for messages.
    ZipReader(std::string bytes, std::string file);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    struct Member {
        std::string name;
        std::uint64_t size = 0, compressed = 0;
        std::uint32_t crc = 0;
        int method = 0;
        bool encrypted = false;
    };
    const std::vector<Member>& members() const { return members_; }
    const Member* find(const std::string& name) const;  // exact, then without regard to case
    // The member inflated whole (small parts).
    std::string read(const std::string& name);
    // The member inflated chunk by chunk, for the scanner.
    ChunkReader stream(const std::string& name);
    // The member's compressed bytes as stored.
    std::string raw(const std::string& name);
    const std::string& file() const { return file_; }

private:
    void list();
    void select(const Member& m, bool raw);
    std::string bytes_, file_;
    void* zip_ = nullptr;
    std::vector<Member> members_;
    std::uint64_t total_ = 0;
    struct Io;
    std::unique_ptr<Io> io_;
};

class ZipWriter {
public:
    ZipWriter();
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;
    void add(const std::string& name, std::string_view data);
    // A member begun, written in pieces, then ended.
    void begin(const std::string& name);
    void write(std::string_view data);
    void end();
    void addRaw(const ZipReader::Member& m, const std::string& compressed);
    std::string finish();  // the archive's bytes

private:
    void* zip_ = nullptr;
    struct Io;
    std::unique_ptr<Io> io_;
};

}  // namespace db::xl
