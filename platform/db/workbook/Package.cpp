#include "platform/db/workbook/Package.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <cstring>

#include "platform/db/Error.h"
#include "platform/sys/encoding.h"

namespace db::xl {

namespace {

constexpr size_t kMaxMembers = 10000;
constexpr std::uint64_t kMaxMember = 512ull << 20;
constexpr std::uint64_t kRatioFrom = 16ull << 20;
constexpr std::uint64_t kMaxRatio = 1000;
constexpr std::uint64_t kMaxTotal = 2ull << 30;

// Memory as a file for minizip: reads from a fixed buffer, or writes into
// a growing one, with seeks both ways.
struct Memory {
    const std::string* in = nullptr;
    std::string* out = nullptr;
    std::uint64_t pos = 0;
    std::uint64_t size() const { return in ? in->size() : out->size(); }
};

voidpf memOpen(voidpf opaque, const void*, int) { return opaque; }

uLong memRead(voidpf, voidpf stream, void* buf, uLong size)
{
    auto* m = static_cast<Memory*>(stream);
    if (!m->in || m->pos >= m->in->size()) return 0;
    const std::uint64_t n = std::min<std::uint64_t>(size, m->in->size() - m->pos);
    std::memcpy(buf, m->in->data() + m->pos, n);
    m->pos += n;
    return static_cast<uLong>(n);
}

uLong memWrite(voidpf, voidpf stream, const void* buf, uLong size)
{
    auto* m = static_cast<Memory*>(stream);
    if (!m->out) return 0;
    if (m->pos + size > m->out->size()) m->out->resize(m->pos + size);
    std::memcpy(m->out->data() + m->pos, buf, size);
    m->pos += size;
    return size;
}

ZPOS64_T memTell(voidpf, voidpf stream) { return static_cast<Memory*>(stream)->pos; }

long memSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* m = static_cast<Memory*>(stream);
    std::uint64_t base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = m->pos;
    else if (origin == ZLIB_FILEFUNC_SEEK_END) base = m->size();
    const std::uint64_t to = base + offset;
    if (to > m->size() && m->in) return -1;
    m->pos = to;
    return 0;
}

int memClose(voidpf, voidpf) { return 0; }
int memError(voidpf, voidpf) { return 0; }

zlib_filefunc64_def functions(Memory* m)
{
    zlib_filefunc64_def f{};
    f.zopen64_file = memOpen;
    f.zread_file = memRead;
    f.zwrite_file = memWrite;
    f.ztell64_file = memTell;
    f.zseek64_file = memSeek;
    f.zclose_file = memClose;
    f.zerror_file = memError;
    f.opaque = m;
    return f;
}

bool equalNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace

struct ZipReader::Io {
    Memory memory;
};

struct ZipWriter::Io {
    std::string bytes;
    Memory memory;
};

ZipReader::ZipReader(std::string bytes, std::string file) : bytes_(std::move(bytes)), file_(std::move(file))
{
    io_ = std::make_unique<Io>();
    io_->memory.in = &bytes_;
    zlib_filefunc64_def f = functions(&io_->memory);
    zip_ = unzOpen2_64("", &f);
    if (!zip_) throw Error(kErrFail, "'" + file_ + "' : archive ZIP illisible");
    try {
        list();
    } catch (...) {
        // The destructor does not run for a constructor that throws.
        unzClose(zip_);
        zip_ = nullptr;
        throw;
    }
}

void ZipReader::list()
{
    unz_global_info64 info{};
    if (unzGetGlobalInfo64(zip_, &info) != UNZ_OK || info.number_entry > kMaxMembers)
        throw Error(kErrFail, "'" + file_ + "' : archive ZIP illisible ou de plus de 10000 éléments");
    int rc = unzGoToFirstFile(zip_);
    while (rc == UNZ_OK) {
        unz_file_info64 fi{};
        char name[1024];
        if (unzGetCurrentFileInfo64(zip_, &fi, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            throw Error(kErrFail, "'" + file_ + "' : répertoire ZIP illisible");
        Member m;
        m.name = name;
        m.size = fi.uncompressed_size;
        m.compressed = fi.compressed_size;
        m.crc = static_cast<std::uint32_t>(fi.crc);
        m.method = static_cast<int>(fi.compression_method);
        m.encrypted = (fi.flag & 1) != 0;
        if (m.size > kMaxMember || (m.size > kRatioFrom && m.size / std::max<std::uint64_t>(1, m.compressed) > kMaxRatio))
            throw Error(kErrFail, "'" + file_ + "' : l'élément " + m.name + " dépasse les tailles admises");
        total_ += m.size;
        if (total_ > kMaxTotal) throw Error(kErrFail, "'" + file_ + "' : archive de plus de 2 Gio une fois décompressée");
        members_.push_back(std::move(m));
        if (members_.size() > kMaxMembers) throw Error(kErrFail, "'" + file_ + "' : plus de 10000 éléments");
        rc = unzGoToNextFile(zip_);
    }
    if (rc != UNZ_END_OF_LIST_OF_FILE) throw Error(kErrFail, "'" + file_ + "' : répertoire ZIP illisible");
}

ZipReader::~ZipReader()
{
    if (zip_) unzClose(zip_);
}

const ZipReader::Member* ZipReader::find(const std::string& name) const
{
    for (const Member& m : members_)
        if (m.name == name) return &m;
    for (const Member& m : members_)
        if (equalNoCase(m.name, name)) return &m;
    return nullptr;
}

void ZipReader::select(const Member& m, bool raw)
{
    if (m.encrypted) throw Error(kErrFail, "'" + file_ + "' : l'élément " + m.name + " est chiffré");
    if (unzLocateFile(zip_, m.name.c_str(), 1) != UNZ_OK)
        throw Error(kErrFail, "'" + file_ + "' : élément introuvable : " + m.name);
    int method = 0, level = 0;
    if (unzOpenCurrentFile2(zip_, &method, &level, raw ? 1 : 0) != UNZ_OK)
        throw Error(kErrFail, "'" + file_ + "' : élément illisible : " + m.name);
    if (!raw && method != 0 && method != Z_DEFLATED) {
        unzCloseCurrentFile(zip_);
        throw Error(kErrFail, "'" + file_ + "' : méthode de compression inconnue pour " + m.name);
    }
}

ChunkReader ZipReader::stream(const std::string& name)
{
    const Member* m = find(name);
    if (!m) throw Error(kErrFail, "'" + file_ + "' : élément introuvable : " + name);
    select(*m, false);
    auto count = std::make_shared<std::uint64_t>(0);
    const std::uint64_t limit = m->size;
    const std::string member = m->name;
    return [this, count, limit, member](char* buf, size_t n) -> size_t {
        const int got = unzReadCurrentFile(zip_, buf, static_cast<unsigned>(n));
        if (got < 0) throw Error(kErrFail, "'" + file_ + "' : données compressées invalides dans " + member);
        *count += static_cast<std::uint64_t>(got);
        if (*count > limit) throw Error(kErrFail, "'" + file_ + "' : " + member + " dépasse la taille déclarée");
        if (got == 0 && unzCloseCurrentFile(zip_) != UNZ_OK)
            throw Error(kErrFail, "'" + file_ + "' : somme de contrôle fausse pour " + member);
        return static_cast<size_t>(got);
    };
}

std::string ZipReader::read(const std::string& name)
{
    ChunkReader r = stream(name);
    std::string out;
    char buf[65536];
    for (;;) {
        const size_t n = r(buf, sizeof buf);
        if (!n) break;
        out.append(buf, n);
    }
    return out;
}

std::string ZipReader::raw(const std::string& name)
{
    const Member* m = find(name);
    if (!m) throw Error(kErrFail, "'" + file_ + "' : élément introuvable : " + name);
    select(*m, true);
    std::string out(m->compressed, '\0');
    const int got = out.empty() ? 0 : unzReadCurrentFile(zip_, out.data(), static_cast<unsigned>(out.size()));
    unzCloseCurrentFile(zip_);
    if (got < 0 || static_cast<std::uint64_t>(got) != m->compressed)
        throw Error(kErrFail, "'" + file_ + "' : élément illisible : " + name);
    return out;
}

ZipWriter::ZipWriter()
{
    io_ = std::make_unique<Io>();
    io_->memory.out = &io_->bytes;
    zlib_filefunc64_def f = functions(&io_->memory);
    zip_ = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &f);
    if (!zip_) throw Error(kErrFail, "Archive ZIP impossible à créer");
}

ZipWriter::~ZipWriter()
{
    if (zip_) zipClose(zip_, nullptr);
}

void ZipWriter::begin(const std::string& name)
{
    zip_fileinfo fi{};
    fi.tmz_date = {0, 0, 0, 1, 0, 1980};
    if (zipOpenNewFileInZip4_64(zip_, name.c_str(), &fi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0,
                                -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 20, 0, 0) != ZIP_OK)
        throw Error(kErrFail, "Écriture ZIP impossible : " + name);
}

void ZipWriter::write(std::string_view data)
{
    while (!data.empty()) {
        const unsigned n = static_cast<unsigned>(std::min<size_t>(data.size(), 1u << 30));
        if (zipWriteInFileInZip(zip_, data.data(), n) != ZIP_OK) throw Error(kErrFail, "Écriture ZIP impossible");
        data.remove_prefix(n);
    }
}

void ZipWriter::end()
{
    if (zipCloseFileInZip(zip_) != ZIP_OK) throw Error(kErrFail, "Écriture ZIP impossible");
}

void ZipWriter::add(const std::string& name, std::string_view data)
{
    begin(name);
    write(data);
    end();
}

void ZipWriter::addRaw(const ZipReader::Member& m, const std::string& compressed)
{
    zip_fileinfo fi{};
    fi.tmz_date = {0, 0, 0, 1, 0, 1980};
    if (zipOpenNewFileInZip4_64(zip_, m.name.c_str(), &fi, nullptr, 0, nullptr, 0, nullptr, m.method, 6, 1,
                                -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 20, 0,
                                m.size >= 0xFFFFFFFFull ? 1 : 0) != ZIP_OK)
        throw Error(kErrFail, "Écriture ZIP impossible : " + m.name);
    if (!compressed.empty() && zipWriteInFileInZip(zip_, compressed.data(), static_cast<unsigned>(compressed.size())) != ZIP_OK)
        throw Error(kErrFail, "Écriture ZIP impossible : " + m.name);
    if (zipCloseFileInZipRaw64(zip_, m.size, m.crc) != ZIP_OK) throw Error(kErrFail, "Écriture ZIP impossible : " + m.name);
}

std::string ZipWriter::finish()
{
    const int rc = zipClose(zip_, nullptr);
    zip_ = nullptr;
    if (rc != ZIP_OK) throw Error(kErrFail, "Écriture ZIP impossible");
    return std::move(io_->bytes);
}

}  // namespace db::xl
