// BIFF workbooks (Excel 97-2003), read through libfreexl.
#include "platform/db/workbook/Biff.h"

#include <freexl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/db/Error.h"
#include "platform/db/Value.h"
#include "platform/db/workbook/Book.h"

namespace db::xl {

namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr std::uint32_t kFreeSector = 0xFFFFFFFFu;
constexpr std::uint32_t kFatSector = 0xFFFFFFFDu;
constexpr size_t kMaxRecord = 8224;
constexpr std::uint64_t kMaxCells = 1ull << 25;
constexpr size_t kMaxSheets = 1024;

std::uint16_t u16(const char* p)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8);
}

std::uint32_t u32(const char* p) { return u16(p) | static_cast<std::uint32_t>(u16(p + 2)) << 16; }

void put16(std::string& s, size_t at, std::uint16_t v)
{
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
}

void put32(std::string& s, size_t at, std::uint32_t v)
{
    put16(s, at, static_cast<std::uint16_t>(v & 0xFFFF));
    put16(s, at + 2, static_cast<std::uint16_t>(v >> 16));
}

// The compound file's sectors and allocation tables, every chain checked
// against the file's size and for loops.
class Compound {
public:
    Compound(const std::string& bytes, const std::string& file) : bytes_(bytes), file_(file)
    {
        if (bytes.size() < 512) bad("en-tête tronqué", 0);
        const char* h = bytes.data();
        if (u16(h + 28) != 0xFFFE) bad("ordre des octets inconnu", 28);
        const unsigned shift = u16(h + 30);
        if (shift != 9 && shift != 12) bad("taille de secteur inconnue", 30);
        if (u16(h + 32) != 6) bad("taille de mini-secteur inconnue", 32);
        size_ = size_t{1} << shift;
        if (bytes.size() <= size_) bad("aucun secteur", bytes.size());
        count_ = (bytes.size() - size_ + size_ - 1) / size_;
        // The allocation table's sectors: 109 in the header, then the DIFAT chain.
        const std::uint32_t fatSectors = u32(h + 44);
        if (fatSectors > count_) bad("nombre de secteurs d'allocation", 44);
        std::vector<std::uint32_t> fatList;
        for (size_t i = 0; i < 109 && fatList.size() < fatSectors; ++i) fatList.push_back(u32(h + 76 + 4 * i));
        std::uint32_t difat = u32(h + 68);
        std::vector<bool> seen(count_, false);
        const size_t perSector = size_ / 4;
        while (fatList.size() < fatSectors) {
            if (difat >= count_ || seen[difat]) bad("chaîne DIFAT", 68);
            seen[difat] = true;
            const std::string s = sector(difat);
            for (size_t i = 0; i + 1 < perSector && fatList.size() < fatSectors; ++i) fatList.push_back(u32(s.data() + 4 * i));
            difat = u32(s.data() + size_ - 4);
        }
        fat_.reserve(fatList.size() * perSector);
        for (const std::uint32_t f : fatList) {
            if (f >= count_) bad("secteur d'allocation hors du fichier", 76);
            const std::string s = sector(f);
            for (size_t i = 0; i < perSector; ++i) fat_.push_back(u32(s.data() + 4 * i));
        }
        cutoff_ = u32(h + 56);
    }

    // The bytes of a chain of sectors, cut to size.
    std::string stream(std::uint32_t start, std::uint64_t size, const char* what) const
    {
        std::string out;
        for (const std::uint32_t s : sectors(start, what)) {
            if (out.size() >= size) break;
            out += sector(s);
        }
        if (out.size() < size) bad(std::string(what) + " tronqué", (start + 1ull) * size_);
        out.resize(static_cast<size_t>(size));
        return out;
    }

    // A chain through a table whose units are numbered below limit.
    std::vector<std::uint32_t> chain(std::uint32_t start, const std::vector<std::uint32_t>& table, size_t limit,
                                     const char* what) const
    {
        std::vector<std::uint32_t> out;
        std::vector<bool> seen(limit, false);
        for (std::uint32_t s = start; s != kEndOfChain; s = table[s]) {
            if (s >= limit || s >= table.size() || seen[s])
                bad(std::string("chaîne de ") + what + ", secteur " + std::to_string(s), kNowhere);
            seen[s] = true;
            out.push_back(s);
        }
        return out;
    }

    // A chain of sectors through the allocation table.
    std::vector<std::uint32_t> sectors(std::uint32_t start, const char* what) const { return chain(start, fat_, count_, what); }

    std::string sector(std::uint32_t s) const
    {
        const size_t at = (s + size_t{1}) * size_;
        if (s >= count_ || at >= bytes_.size()) bad("secteur hors du fichier", at);
        std::string out = bytes_.substr(at, size_);
        out.resize(size_, '\0');  // a last sector cut short
        return out;
    }

    // at: the offset in the file, kNowhere when the fault has none.
    static constexpr std::uint64_t kNowhere = ~std::uint64_t{0};
    [[noreturn]] void bad(const std::string& what, std::uint64_t at) const
    {
        throw Error(kErrFail, "'" + file_ + "' : fichier composé mal formé (" + what +
                                  (at == kNowhere ? std::string() : ", octet " + std::to_string(at)) + ").");
    }

    size_t sectorSize() const { return size_; }
    std::uint32_t cutoff() const { return cutoff_; }
    const std::string& bytes() const { return bytes_; }

private:
    const std::string& bytes_;
    const std::string& file_;
    size_t size_ = 512, count_ = 0;
    std::vector<std::uint32_t> fat_;
    std::uint32_t cutoff_ = 4096;
};

bool sameName(const std::string& a, const char* b)
{
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
    return true;
}

[[noreturn]] void encrypted(const std::string& file)
{
    throw Error(kErrFail, "'" + file + "' est un classeur protégé par mot de passe : il ne s'ouvre pas ici.");
}

struct Handle {
    const void* h = nullptr;
    ~Handle()
    {
        if (h) freexl_close(h);
    }
};

struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0) ::close(fd);
    }
};

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS" as a day number.
bool dayOf(const char* text, double& day)
{
    if (!text) return false;
    int y, m, d, hh = 0, mm = 0, ss = 0;
    if (std::sscanf(text, "%d-%d-%d %d:%d:%d", &y, &m, &d, &hh, &mm, &ss) >= 3) {
        day = toDayNumber(y, m, d, hh, mm, ss);
        return true;
    }
    if (std::sscanf(text, "%d:%d:%d", &hh, &mm, &ss) == 3) {
        day = (hh * 3600 + mm * 60 + ss) / 86400.0;
        return true;
    }
    return false;
}

}  // namespace

std::string workbookStream(const std::string& bytes, const std::string& file)
{
    const Compound cf(bytes, file);
    const char* h = bytes.data();
    // The directory: 128-byte entries, names in UTF-16 of at most 32 units.
    const std::vector<std::uint32_t> dirSectors = cf.sectors(u32(h + 48), "répertoire");
    std::string dir;
    for (const std::uint32_t s : dirSectors) dir += cf.sector(s);
    int root = -1, book = -1, oldBook = -1;
    for (size_t e = 0; e + 128 <= dir.size(); e += 128) {
        const char* p = dir.data() + e;
        const unsigned type = static_cast<unsigned char>(p[66]);
        if (type != 1 && type != 2 && type != 5) continue;
        const unsigned length = u16(p + 64);
        if (length < 2 || length > 64 || length % 2)
            cf.bad("nom d'entrée du répertoire",
                   (dirSectors[e / cf.sectorSize()] + 1ull) * cf.sectorSize() + e % cf.sectorSize() + 64);
        std::string name;
        for (unsigned i = 0; i + 2 < length; i += 2) name += u16(p + i) < 0x80 ? static_cast<char>(p[i]) : '?';
        if (type == 5 && root < 0) root = static_cast<int>(e);
        if (type != 2) continue;
        if (sameName(name, "EncryptedPackage") || sameName(name, "EncryptionInfo")) encrypted(file);
        if (sameName(name, "Workbook") && book < 0) book = static_cast<int>(e);
        if (sameName(name, "Book") && oldBook < 0) oldBook = static_cast<int>(e);
    }
    if (book < 0) book = oldBook;
    if (book < 0) throw Error(kErrFail, "'" + file + "' est un fichier composé qui n'est pas un classeur.");
    const char* entry = dir.data() + book;
    const std::uint32_t start = u32(entry + 116);
    const std::uint32_t size = u32(entry + 120);
    if (size > bytes.size()) cf.bad("taille du flux Workbook", Compound::kNowhere);
    if (size >= cf.cutoff()) return cf.stream(start, size, "flux Workbook");
    // A small stream lies in the mini stream, 64-byte units chained by the mini table.
    if (root < 0) cf.bad("entrée racine absente", Compound::kNowhere);
    const char* r = dir.data() + root;
    const std::uint32_t miniSize = u32(r + 120);
    if (miniSize > bytes.size()) cf.bad("taille du mini-flux", Compound::kNowhere);
    const std::string mini = cf.stream(u32(r + 116), miniSize, "mini-flux");
    std::vector<std::uint32_t> miniFat;
    for (const std::uint32_t s : cf.sectors(u32(h + 60), "table du mini-flux")) {
        const std::string t = cf.sector(s);
        for (size_t i = 0; i + 4 <= t.size(); i += 4) miniFat.push_back(u32(t.data() + i));
    }
    std::string out;
    for (const std::uint32_t s : cf.chain(start, miniFat, mini.size() / 64, "flux Workbook")) {
        if (out.size() >= size) break;
        out.append(mini, s * size_t{64}, 64);
    }
    if (out.size() < size) cf.bad("flux Workbook tronqué", Compound::kNowhere);
    out.resize(size);
    return out;
}

void checkBiff(const std::string& stream, const std::string& file)
{
    auto bad = [&](const std::string& what, size_t at) {
        throw Error(kErrFail, "'" + file + "' : classeur Excel 97-2003 mal formé (" + what + ", flux Workbook, octet " +
                                  std::to_string(at) + ").");
    };
    // A string of characters at p (count at countAt, flags after it and
    // the optional run and extension sizes) within the record's end.
    auto fits = [&](const char* p, const char* end, size_t at) {
        const unsigned count = u16(p);
        const unsigned flags = static_cast<unsigned char>(p[2]);
        const size_t head = 3 + ((flags & 8) ? 2 : 0) + ((flags & 4) ? 4 : 0);
        if (count == 0) bad("texte vide", at);
        if (static_cast<size_t>(end - p) < head + count * ((flags & 1) ? 2u : 1u)) bad("texte plus long que son enregistrement", at);
    };
    // Shared strings: where the next one begins, and a string cut at the
    // end of a record (its characters left, then its run and extension bytes).
    struct {
        bool seen = false;
        std::uint32_t count = 0, done = 0;
        size_t leftChars = 0, leftSkip = 0;
        bool split = false;
    } sst;
    auto strings = [&](const char* p, const char* end, size_t at) {
        if (sst.split) {
            if (p >= end) bad("suite de chaîne partagée absente", at);
            const size_t width = (*p++ & 1) ? 2 : 1;
            if (static_cast<size_t>(end - p) < sst.leftChars * width + sst.leftSkip)
                bad("chaîne partagée sur plus de deux enregistrements", at);
            p += sst.leftChars * width + sst.leftSkip;
            sst.split = false;
            ++sst.done;
        }
        while (sst.done < sst.count && p < end) {
            if (end - p < 3) bad("en-tête de chaîne partagée coupé", at);
            const unsigned count = u16(p);
            const unsigned flags = static_cast<unsigned char>(p[2]);
            const size_t head = 3 + ((flags & 8) ? 2 : 0) + ((flags & 4) ? 4 : 0);
            if (static_cast<size_t>(end - p) < head) bad("en-tête de chaîne partagée coupé", at);
            const size_t runs = (flags & 8) ? u16(p + 3) : 0;
            const size_t ext = (flags & 4) ? u32(p + 3 + ((flags & 8) ? 2 : 0)) : 0;
            const size_t skip = runs * 4 + ext;
            if (count == 0) bad("chaîne partagée vide", at);
            if (skip > kMaxRecord) bad("chaîne partagée mal formée", at);
            p += head;
            const size_t width = (flags & 1) ? 2 : 1;
            const size_t avail = static_cast<size_t>(end - p);
            if (count * width <= avail) {
                p += count * width;
                if (static_cast<size_t>(end - p) < skip) bad("mise en forme de chaîne partagée coupée", at);
                p += skip;
                ++sst.done;
                continue;
            }
            if (width == 2 && avail % 2) bad("caractère de chaîne partagée coupé", at);
            sst.leftChars = count - avail / width;
            sst.leftSkip = skip;
            sst.split = true;
            return;
        }
    };
    struct {
        bool sheet = false;
        int dimensions = 0;
        unsigned maxRow = 0, maxCol = 0;
        bool cells = false;
    } sub;
    std::uint64_t declared = 0, largest = 0;
    size_t sheets = 0, withDimension = 0;
    auto endSubstream = [&](size_t at) {
        if (sub.sheet && !sub.dimensions && sub.cells) {
            const std::uint64_t n = (sub.maxRow + 1ull) * (sub.maxCol + 1ull);
            declared += n;
            largest = std::max(largest, n);
        }
        if (sub.dimensions) ++withDimension;
        // libfreexl sizes a sheet without dimension like the last sheet it read.
        const std::uint64_t unsized = sheets > withDimension ? sheets - withDimension : 0;
        if (declared + unsized * largest > kMaxCells) bad("plus de 33 554 432 cellules", at);
        sub = {};
    };
    size_t at = 0;
    std::uint16_t previous = 0;
    bool first = true, open = false;
    while (at + 4 <= stream.size()) {
        const std::uint16_t type = u16(stream.data() + at);
        const size_t size = u16(stream.data() + at + 2);
        if (type == 0 && size == 0) break;
        if (size > kMaxRecord) bad("enregistrement de plus de 8224 octets", at);
        if (at + 4 + size > stream.size()) bad("enregistrement tronqué", at);
        const char* r = stream.data() + at + 4;
        const char* end = r + size;
        // The least size of each record read at fixed places.
        static const struct {
            std::uint16_t type;
            size_t size;
        } kLeast[] = {{0x0809, 4},  {0x0042, 2},  {0x0022, 2},  {0x00E0, 4},  {0x0085, 8},  {0x041E, 5}, {0x0200, 14},
                      {0x0203, 14}, {0x027E, 10}, {0x0205, 8},  {0x00FD, 10}, {0x00BD, 6},  {0x0204, 9}, {0x00FC, 8}};
        for (const auto& l : kLeast)
            if (l.type == type && size < l.size) bad("enregistrement trop court", at);
        if (first) {
            if (type != 0x0809) bad("le flux ne commence pas par BOF", at);
            if (u16(r) != 0x0600)
                throw Error(kErrFail, "'" + file + "' : seuls les classeurs Excel 97 à 2003 (BIFF8) s'ouvrent ici.");
            first = false;
            open = true;
        } else {
            switch (type) {
            case 0x0809:  // BOF: a sheet's records follow; within a sheet, libfreexl passes over it
                if (!open) sub.sheet = open = true;
                break;
            case 0x000A:  // EOF
                if (open) endSubstream(at);
                open = false;
                break;
            case 0x002F:  // FILEPASS
                encrypted(file);
            case 0x0085:  // BOUNDSHEET
            {
                if (++sheets > kMaxSheets) bad("plus de 1024 feuilles", at);
                const size_t count = static_cast<unsigned char>(r[6]);
                if (!count || size < 8 + count * (r[7] ? 2 : 1)) bad("nom de feuille", at);
                break;
            }
            case 0x041E:  // FORMAT
                fits(r + 2, end, at);
                break;
            case 0x00FC:  // SST
                if (sst.seen) bad("deux tables de chaînes partagées", at);
                sst.seen = true;
                sst.count = u32(r + 4);
                if (sst.count > stream.size() / 3) bad("nombre de chaînes partagées", at);
                strings(r + 8, end, at);
                break;
            case 0x003C:  // CONTINUE
                if (previous == 0x00FC) strings(r, end, at);
                break;
            case 0x0200:  // DIMENSION
            {
                const std::uint64_t rows = u32(r + 4), cols = u16(r + 10);
                if (rows > 65536 || cols > 256) bad("dimensions hors des limites du format", at);
                if (!sub.sheet) break;
                if (++sub.dimensions > 1) bad("deux dimensions pour une feuille", at);
                declared += rows * cols;
                largest = std::max(largest, rows * cols);
                break;
            }
            case 0x0204:  // LABEL
                fits(r + 6, end, at);
                [[fallthrough]];
            case 0x0203:  // NUMBER
            case 0x027E:  // RK
            case 0x0205:  // BOOLERR
            case 0x00FD:  // LABELSST
            case 0x00BD:  // MULRK
            {
                const unsigned row = u16(r), col = u16(r + 2);
                if (col > 255) bad("colonne hors des limites du format", at);
                sub.cells = true;
                sub.maxRow = std::max(sub.maxRow, row);
                sub.maxCol = std::max(sub.maxCol, col);
                break;
            }
            default: break;
            }
        }
        if (type != 0x003C) previous = type;
        at += 4 + size;
    }
    if (first) bad("flux vide", 0);
    endSubstream(at);
}

std::string compoundFile(const std::string& stream)
{
    constexpr size_t kSector = 4096, kPerFat = kSector / 4;
    // Past the mini stream's cutoff, whole sectors; zeros end the records.
    const size_t data = std::max<size_t>((stream.size() + kSector - 1) / kSector, 2);
    size_t fats = 1;
    while (fats * kPerFat < data + 1 + fats) ++fats;
    if (fats > 109) throw Error(kErrFail, "Classeur Excel 97-2003 de plus de 400 Mo : il ne s'ouvre pas ici.");
    const size_t total = data + 1 + fats;
    std::string out((total + 1) * kSector, '\0');
    // Header.
    std::memcpy(out.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    put16(out, 24, 0x003E);
    put16(out, 26, 4);
    put16(out, 28, 0xFFFE);
    put16(out, 30, 12);
    put16(out, 32, 6);
    put32(out, 40, 1);
    put32(out, 44, static_cast<std::uint32_t>(fats));
    put32(out, 48, static_cast<std::uint32_t>(data));
    put32(out, 56, 4096);
    put32(out, 60, kEndOfChain);
    put32(out, 68, kEndOfChain);
    for (size_t i = 0; i < 109; ++i)
        put32(out, 76 + 4 * i, i < fats ? static_cast<std::uint32_t>(data + 1 + i) : kFreeSector);
    // The stream, from sector 0.
    std::memcpy(out.data() + kSector, stream.data(), stream.size());
    // Directory: the root, then the workbook stream.
    const size_t dir = (data + 1) * kSector;
    for (size_t e = 0; e < kSector; e += 128) {
        put32(out, dir + e + 68, kFreeSector);
        put32(out, dir + e + 72, kFreeSector);
        put32(out, dir + e + 76, kFreeSector);
    }
    auto name = [&](size_t e, const char* text) {
        size_t i = 0;
        for (; text[i]; ++i) put16(out, dir + e + 2 * i, static_cast<unsigned char>(text[i]));
        put16(out, dir + e + 64, static_cast<std::uint16_t>(2 * i + 2));
    };
    name(0, "Root Entry");
    out[dir + 66] = 5;
    out[dir + 67] = 1;
    put32(out, dir + 76, 1);
    put32(out, dir + 116, kEndOfChain);
    name(128, "Workbook");
    out[dir + 128 + 66] = 2;
    out[dir + 128 + 67] = 1;
    put32(out, dir + 128 + 116, 0);
    put32(out, dir + 128 + 120, static_cast<std::uint32_t>(data * kSector));
    // Allocation table.
    for (size_t s = 0; s < fats * kPerFat; ++s) {
        std::uint32_t v = kFreeSector;
        if (s + 1 < data) v = static_cast<std::uint32_t>(s + 1);
        else if (s + 1 == data || s == data) v = kEndOfChain;
        else if (s < total) v = kFatSector;
        put32(out, (data + 2) * kSector + 4 * s, v);
    }
    return out;
}

void Book::loadBiff(std::string bytes)
{
    std::string stream = workbookStream(bytes, path_);
    std::string().swap(bytes);  // each copy goes as soon as the next is made
    checkBiff(stream, path_);
    // libfreexl reads a file: the checked stream goes to one in memory.
    Fd memory{::memfd_create("classeur", MFD_CLOEXEC)};
    std::string plain = compoundFile(stream);
    std::string().swap(stream);
    size_t done = 0;
    while (memory.fd >= 0 && done < plain.size()) {
        const ssize_t n = ::write(memory.fd, plain.data() + done, plain.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    if (done < plain.size()) throw Error(kErrFail, "'" + path_ + "' : mémoire insuffisante pour lire le classeur");
    std::string().swap(plain);
    Handle x;
    const std::string host = "/proc/self/fd/" + std::to_string(memory.fd);
    const int rc = freexl_open(host.c_str(), &x.h);
    if (rc != FREEXL_OK)
        throw Error(kErrFail, "'" + path_ + "' : classeur Excel 97-2003 illisible (libfreexl, code " + std::to_string(rc) + ")");
    unsigned count = 0;
    freexl_get_info(x.h, FREEXL_BIFF_SHEET_COUNT, &count);
    std::vector<SheetCells> cells;
    for (unsigned s = 0; s < count; ++s) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(x.h, static_cast<unsigned short>(s), &name) != FREEXL_OK || !name) continue;
        if (freexl_select_active_worksheet(x.h, static_cast<unsigned short>(s)) != FREEXL_OK) continue;
        unsigned rows = 0;
        unsigned short cols = 0;
        if (freexl_worksheet_dimensions(x.h, &rows, &cols) != FREEXL_OK) continue;
        if (rows > 65536 || cols > 256)
            throw Error(kErrFail, "'" + path_ + "' : feuille " + name + " hors des limites du format");
        Sheet sheet;
        sheet.name = name;
        SheetCells sc;
        for (unsigned r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                const int got = freexl_get_cell_value(x.h, r, c, &v);
                if (got != FREEXL_OK)
                    throw Error(kErrFail, "'" + path_ + "' : cellule illisible, feuille " + name + ", ligne " +
                                              std::to_string(r + 1) + " (code " + std::to_string(got) + ")");
                Cell cell;
                cell.row = static_cast<int>(r) + 1;
                cell.col = c + 1;
                switch (v.type) {
                case FREEXL_CELL_INT: cell.number = v.value.int_value; break;
                case FREEXL_CELL_DOUBLE: cell.number = v.value.double_value; break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    cell.kind = Cell::Text;
                    cell.text = static_cast<unsigned>(strings_.size());
                    strings_.emplace_back(v.value.text_value ? v.value.text_value : "");
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    cell.kind = Cell::Date;
                    if (!dayOf(v.value.text_value, cell.number)) continue;
                    break;
                default: continue;
                }
                sc.cells.push_back(cell);
            }
        }
        sheets_.push_back(sheet);
        cells.push_back(std::move(sc));
    }
    baseCells_ = cells;
    buildTables(cells);
}

}  // namespace db::xl
