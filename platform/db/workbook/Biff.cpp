// BIFF workbooks: the compound file's workbook stream, then its records.
#include "platform/db/workbook/Biff.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "platform/db/Error.h"
#include "platform/db/workbook/Edits.h"
#include "platform/sys/encoding.h"

namespace db::xl {

namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr size_t kMaxRecord = 8224;
constexpr std::uint64_t kMaxCells = 1ull << 25;
constexpr size_t kMaxSheets = 1024;

std::uint16_t u16(const char* p)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8);
}

std::uint32_t u32(const char* p) { return u16(p) | static_cast<std::uint32_t>(u16(p + 2)) << 16; }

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

bool isBiffStream(std::string_view bytes)
{
    if (bytes.size() < 8) return false;
    const std::uint16_t type = u16(bytes.data()), size = u16(bytes.data() + 2);
    return (type == 0x0809 || type == 0x0409 || type == 0x0209 || type == 0x0009) && size >= 4 && size <= 20;
}

namespace {

double f64(const char* p) { return std::bit_cast<double>(u32(p) | static_cast<std::uint64_t>(u32(p + 4)) << 32); }

// An RK number: the high 30 bits of a double, or a 30-bit integer; either
// divided by 100 when its lowest bit says so.
double rkNumber(std::uint32_t v)
{
    const double d = (v & 2) ? static_cast<double>(static_cast<std::int32_t>(v) >> 2)
                             : std::bit_cast<double>(static_cast<std::uint64_t>(v & 0xFFFFFFFCu) << 32);
    return (v & 1) ? d / 100 : d;
}

// The bytes of a BIFF4 or BIFF5 workbook's texts, in its code page, as
// UTF-8; bytes the code page does not define become '?'.
class CodePage {
public:
    CodePage() = default;
    CodePage(const CodePage&) = delete;
    CodePage& operator=(const CodePage&) = delete;
    ~CodePage() { close(); }

    void set(unsigned cp)
    {
        close();
        // Windows-1252 also under Excel 2.x's number; UTF-16 names BIFF8's texts, which carry their own.
        if (cp == 1252 || cp == 32769 || cp == 1200) return;
        std::string name = "CP" + std::to_string(cp);
        if (cp == 367) name = "ASCII";
        else if (cp == 10000 || cp == 32768) name = "MACINTOSH";
        else if (cp == 1361) name = "JOHAB";
        cd_ = ::iconv_open("UTF-8", name.c_str());
        kind_ = cd_ == kNone ? Unknown : Converted;
    }

    void append(std::string& out, const char* p, size_t n)
    {
        if (kind_ != Converted) {
            for (size_t i = 0; i < n; ++i) {
                const auto b = static_cast<unsigned char>(p[i]);
                if (b < 0x80) out += static_cast<char>(b);
                else if (kind_ == Latin) sys::appendUtf8(out, sys::cp1252ToUnicode(b));
                else out += '?';
            }
            return;
        }
        ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(p);
        size_t left = n;
        char buf[1024];
        while (left) {
            char* o = buf;
            size_t room = sizeof buf;
            const size_t r = ::iconv(cd_, &in, &left, &o, &room);
            out.append(buf, static_cast<size_t>(o - buf));
            if (r == static_cast<size_t>(-1) && errno != E2BIG) {
                out += '?';
                ++in, --left;
                ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
            }
        }
        char* o = buf;
        size_t room = sizeof buf;
        ::iconv(cd_, nullptr, nullptr, &o, &room);
        out.append(buf, static_cast<size_t>(o - buf));
    }

private:
    const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
    void close()
    {
        if (kind_ == Converted) ::iconv_close(cd_);
        cd_ = kNone;
        kind_ = Latin;
    }
    enum Kind { Latin, Converted, Unknown } kind_ = Latin;
    iconv_t cd_ = kNone;
};

// A record's bytes and those of the CONTINUE records after it, read in
// turn. A BIFF8 string whose characters reach the end of one record goes
// on in the next after a byte giving the width of the rest.
struct Pieces {
    struct Part {
        const char* p;
        const char* end;
        size_t at;  // the record's offset
    };
    std::vector<Part> parts;
    size_t k = 0;
    const char* p = nullptr;

    size_t left() const { return static_cast<size_t>(parts[k].end - p); }
    bool next()
    {
        if (k + 1 >= parts.size()) return false;
        p = parts[++k].p;
        return true;
    }
    size_t at() const { return parts[k].at; }
};

// A BIFF8 string where in stands: its character count (countBytes wide),
// flags, run and extension sizes, characters, then its runs and extension
// passed over. Null, or what does not fit.
const char* unicodeString(Pieces& in, size_t countBytes, std::string& out)
{
    const size_t fixed = countBytes + 1;
    if (in.left() < fixed) return "en-tête de texte coupé";
    const unsigned count = countBytes == 1 ? static_cast<unsigned char>(in.p[0]) : u16(in.p);
    const unsigned flags = static_cast<unsigned char>(in.p[countBytes]);
    const size_t head = fixed + ((flags & 8) ? 2 : 0) + ((flags & 4) ? 4 : 0);
    if (in.left() < head) return "en-tête de texte coupé";
    const size_t runs = (flags & 8) ? u16(in.p + fixed) : 0;
    const size_t ext = (flags & 4) ? u32(in.p + fixed + ((flags & 8) ? 2 : 0)) : 0;
    in.p += head;
    bool wide = flags & 1;
    char16_t high = 0;  // a high surrogate waiting for its other half
    auto unit = [&](char16_t c) {
        if (high) {
            const char16_t h = high;
            high = 0;
            if (c >= 0xDC00 && c < 0xE000) {
                sys::appendUtf8(out, 0x10000 + ((static_cast<char32_t>(h) - 0xD800) << 10) + (c - 0xDC00u));
                return;
            }
            out += '?';
        }
        if (c >= 0xD800 && c < 0xDC00) high = c;
        else if (c >= 0xDC00 && c < 0xE000) out += '?';
        else if (c < 0x80) out += static_cast<char>(c);
        else sys::appendUtf8(out, c);
    };
    for (size_t n = count; n;) {
        if (!in.left()) {
            if (!in.next() || !in.left()) return "texte plus long que son enregistrement";
            wide = *in.p++ & 1;
        }
        const size_t width = wide ? 2 : 1;
        const size_t take = std::min(n, in.left() / width);
        if (!take) return "caractère de texte coupé";
        if (wide)
            for (size_t i = 0; i < take; ++i) unit(u16(in.p + 2 * i));
        else
            for (size_t i = 0; i < take; ++i) unit(static_cast<unsigned char>(in.p[i]));
        in.p += take * width;
        n -= take;
    }
    if (high) out += '?';
    for (size_t skip = runs * 4 + ext; skip;) {
        if (!in.left() && !in.next()) return "mise en forme de texte coupée";
        const size_t s = std::min(skip, in.left());
        in.p += s;
        skip -= s;
    }
    return nullptr;
}

// The records of a workbook stream, walked once: each one's length checked,
// the cells of its worksheets taken.
class Reader {
public:
    Reader(const std::string& s, const std::string& file, bool bare) : s_(s), file_(file), bare_(bare) {}
    BiffContent read(const std::string& loneSheet);

private:
    [[noreturn]] void bad(const std::string& what, size_t at) const
    {
        throw Error(kErrFail, "'" + file_ + "' : classeur Excel mal formé (" + what +
                                  (bare_ ? ", octet " : ", flux Workbook, octet ") + std::to_string(at) + ").");
    }
    [[noreturn]] void version() const
    {
        throw Error(kErrFail, "'" + file_ + "' : seuls les classeurs Excel 4.0 à 2003 (BIFF4 à BIFF8) s'ouvrent ici.");
    }
    // The CONTINUE records after a record (next: where they begin, moved past them).
    Pieces continued(const char* p, const char* end, size_t at, size_t& next) const
    {
        Pieces in;
        in.parts.push_back({p, end, at});
        while (next + 4 <= s_.size() && u16(s_.data() + next) == 0x003C) {
            const size_t size = u16(s_.data() + next + 2);
            if (size > kMaxRecord) bad("enregistrement de plus de 8224 octets", next);
            if (next + 4 + size > s_.size()) bad("enregistrement tronqué", next);
            in.parts.push_back({s_.data() + next + 4, s_.data() + next + 4 + size, next});
            next += 4 + size;
        }
        in.p = p;
        return in;
    }
    // A text of the cells, names and formats: a BIFF8 string (countBytes,
    // CONTINUE records included), else bytes after their length.
    std::string text(const char* p, const char* end, size_t countBytes, size_t at, size_t& next)
    {
        std::string out;
        if (biff_ == 8) {
            Pieces in = continued(p, end, at, next);
            if (const char* fault = unicodeString(in, countBytes, out)) bad(fault, in.at());
            return out;
        }
        if (static_cast<size_t>(end - p) < countBytes) bad("texte plus long que son enregistrement", at);
        const size_t n = countBytes == 1 ? static_cast<unsigned char>(*p) : u16(p);
        if (static_cast<size_t>(end - p) < countBytes + n) bad("texte plus long que son enregistrement", at);
        codePage_.append(out, p + countBytes, n);
        return out;
    }
    // What a style's numbers show, worked out once for the formats known.
    Shown shown(unsigned xf)
    {
        if (xf >= xfFormat_.size()) return Shown::Number;
        if (xfShown_.size() < xfFormat_.size()) xfShown_.resize(xfFormat_.size());
        auto& [known, how] = xfShown_[xf];
        if (known != formatsSeen_) {
            const auto f = formatShown_.find(xfFormat_[xf]);
            how = f != formatShown_.end() ? f->second : biff_ >= 5 ? builtinFormat(xfFormat_[xf]) : Shown::Number;
            known = formatsSeen_;
        }
        return how;
    }
    void put(SheetCells& sheet, unsigned row, unsigned col, Cell c, size_t at)
    {
        if (col > 255) bad("colonne hors des limites du format", at);
        if (++total_ > kMaxCells) bad("plus de 33 554 432 cellules", at);
        c.row = static_cast<int>(row) + 1;
        c.col = static_cast<int>(col) + 1;
        sheet.cells.push_back(c);
    }
    Cell number(double v, unsigned xf)
    {
        Cell c;
        const Shown how = isDateSerial(v) ? shown(xf) : Shown::Number;
        c.kind = how == Shown::Date ? Cell::Date : how == Shown::Duration ? Cell::Duration : Cell::Number;
        c.number = v;  // a date stays a serial until the date system is known
        return c;
    }

    const std::string& s_;
    const std::string& file_;
    const bool bare_;
    int biff_ = 8;
    bool date1904_ = false;
    CodePage codePage_;
    std::vector<unsigned> xfFormat_;  // the format of each cell style
    std::map<unsigned, Shown> formatShown_;
    unsigned formatsSeen_ = 1;  // FORMAT records so far, plus one
    std::vector<std::pair<unsigned, Shown>> xfShown_;  // by style: formatsSeen_ when worked out, and what
    std::uint64_t total_ = 0;
};

BiffContent Reader::read(const std::string& loneSheet)
{
    BiffContent out;
    // The workbook's sheets: where each one's records begin, and its place
    // among the worksheets (-1 for a chart, a macro sheet or a module).
    struct Bound {
        std::uint32_t pos;
        int sheet;
        bool taken;
    };
    std::vector<Bound> bounds;
    int sheet = -1;        // the worksheet whose records are read, -1 outside one
    int depth = 0;         // substreams open (a chart within a worksheet is the second)
    bool pending = false;  // a formula's text comes in the next STRING record
    Cell waiting;
    bool first = true, shared = false;
    size_t at = 0;
    while (at + 4 <= s_.size()) {
        const std::uint16_t type = u16(s_.data() + at);
        const size_t size = u16(s_.data() + at + 2);
        if (type == 0 && size == 0) break;  // zeros after the last record
        if (size > kMaxRecord) bad("enregistrement de plus de 8224 octets", at);
        if (at + 4 + size > s_.size()) bad("enregistrement tronqué", at);
        const char* r = s_.data() + at + 4;
        const char* end = r + size;
        size_t next = at + 4 + size;
        // The least size of each record read at fixed places.
        static const struct {
            std::uint16_t type;
            size_t size;
        } kLeast[] = {{0x0809, 4},  {0x0409, 4},  {0x0042, 2},  {0x0022, 2},  {0x00E0, 4},  {0x0443, 2},
                      {0x0085, 7},  {0x041E, 3},  {0x00FC, 8},  {0x0203, 14}, {0x027E, 10}, {0x00BD, 12},
                      {0x0205, 8},  {0x0204, 8},  {0x00D6, 8},  {0x00FD, 10}, {0x0006, 16}, {0x0406, 16},
                      {0x0207, 2}};
        for (const auto& l : kLeast)
            if (l.type == type && size < l.size) bad("enregistrement trop court", at);
        if (first) {
            if (!isBiffStream(s_.substr(at, 8))) bad("le flux ne commence pas par BOF", at);
            const unsigned v = u16(r), kind = u16(r + 2);
            if (type == 0x0809 && v == 0x0600) biff_ = 8;
            else if (type == 0x0809 && v == 0x0500) biff_ = 5;
            else if (type == 0x0409) biff_ = 4;
            else version();
            if (biff_ == 4 && kind == 0x0100)
                throw Error(kErrFail, "'" + file_ + "' est un classeur Excel 4.0 à plusieurs feuilles : enregistrez-le "
                                                    "au format Excel 97-2003 ou .xlsx pour l'ouvrir ici.");
            if (biff_ == 4 && kind != 0x0010) throw Error(kErrFail, "'" + file_ + "' n'est pas une feuille de calcul.");
            if (kind == 0x0010) {
                Sheet lone;
                lone.name = loneSheet;
                out.sheets.push_back(lone);
                out.cells.emplace_back();
                sheet = 0;
            }
            first = false;
            depth = 1;
            at = next;
            continue;
        }
        const bool top = depth == 1;
        const bool cells = top && sheet >= 0;
        switch (type) {
        case 0x0809:  // BOF
        case 0x0409:
        case 0x0209:
        case 0x0009:
            if (++depth == 1 && biff_ >= 5) {
                Bound* b = nullptr;
                for (Bound& x : bounds)
                    if (!x.taken && x.pos == at) {
                        b = &x;
                        break;
                    }
                for (Bound& x : bounds)
                    if (!b && !x.taken) b = &x;
                if (b) b->taken = true;
                sheet = b && b->sheet >= 0 && u16(r + 2) == 0x0010 ? b->sheet : -1;
            }
            pending = false;
            break;
        case 0x000A:  // EOF
            if (depth > 0 && --depth == 0) sheet = -1;
            pending = false;
            break;
        case 0x002F:  // FILEPASS
            encrypted(file_);
        case 0x0042:  // CODEPAGE
            if (top) codePage_.set(u16(r));
            break;
        case 0x0022:  // DATEMODE
            if (top) date1904_ = u16(r) == 1;
            break;
        case 0x0085:  // BOUNDSHEET
        {
            if (biff_ < 5 || !top) break;
            if (bounds.size() >= kMaxSheets) bad("plus de 1024 feuilles", at);
            const size_t count = static_cast<unsigned char>(r[6]);
            if (!count || (biff_ == 8 && (size < 8 || size < 8 + count * (r[7] & 1 ? 2 : 1)))) bad("nom de feuille", at);
            if (biff_ == 5 && size < 7 + count) bad("nom de feuille", at);
            Bound b{u32(r), -1, false};
            if (r[5] == 0) {
                b.sheet = static_cast<int>(out.sheets.size());
                Sheet s;
                size_t same = next;  // a sheet's name takes no CONTINUE record
                s.name = text(r + 6, biff_ == 8 ? end : r + 7 + count, 1, at, same);
                out.sheets.push_back(s);
                out.cells.emplace_back();
            }
            bounds.push_back(b);
            break;
        }
        case 0x041E:  // FORMAT; BIFF4 numbers its formats by their order
            if (!top) break;
            formatShown_[biff_ == 4 ? formatsSeen_ - 1 : u16(r)] = formatCode(text(r + 2, end, biff_ == 8 ? 2 : 1, at, next));
            ++formatsSeen_;
            break;
        case 0x00E0:  // XF
        case 0x0443:
            if (!top) break;
            xfFormat_.push_back(type == 0x0443 ? static_cast<unsigned char>(r[1]) : u16(r + 2));
            break;
        case 0x00FC:  // SST
        {
            if (biff_ != 8) break;
            if (shared) bad("deux tables de chaînes partagées", at);
            shared = true;
            const std::uint32_t count = u32(r + 4);
            if (count > s_.size() / 3) bad("nombre de chaînes partagées", at);
            Pieces in = continued(r + 8, end, at, next);
            size_t bytes = 0;  // a string takes 3 of them at least
            for (const Pieces::Part& p : in.parts) bytes += static_cast<size_t>(p.end - p.p);
            out.strings.reserve(std::min<size_t>(count, bytes / 3));
            for (std::uint32_t i = 0; i < count; ++i) {
                while (!in.left() && in.next()) {
                }
                if (!in.left()) break;  // fewer than counted: a cell past them is refused
                std::string t;
                if (const char* fault = unicodeString(in, 2, t)) bad(std::string(fault) + " (chaîne partagée)", in.at());
                out.strings.push_back(std::move(t));
            }
            break;
        }
        case 0x0203:  // NUMBER
            if (cells) put(out.cells[static_cast<size_t>(sheet)], u16(r), u16(r + 2), number(f64(r + 6), u16(r + 4)), at);
            pending = false;
            break;
        case 0x027E:  // RK
            if (cells) put(out.cells[static_cast<size_t>(sheet)], u16(r), u16(r + 2), number(rkNumber(u32(r + 6)), u16(r + 4)), at);
            pending = false;
            break;
        case 0x00BD:  // MULRK: a row's cells from one column to another
        {
            pending = false;
            if (!cells) break;
            const unsigned firstCol = u16(r + 2), lastCol = u16(end - 2);
            if ((size - 6) % 6 || lastCol < firstCol || lastCol - firstCol + 1 != (size - 6) / 6) bad("cellules RK mal formées", at);
            for (unsigned c = firstCol; c <= lastCol; ++c) {
                const char* p = r + 4 + 6 * (c - firstCol);
                put(out.cells[static_cast<size_t>(sheet)], u16(r), c, number(rkNumber(u32(p + 2)), u16(p)), at);
            }
            break;
        }
        case 0x0205:  // BOOLERR
            pending = false;
            if (cells && !r[7]) {
                Cell c;
                c.kind = Cell::Bool;
                c.number = r[6] ? 1 : 0;
                put(out.cells[static_cast<size_t>(sheet)], u16(r), u16(r + 2), c, at);
            }
            break;
        case 0x0204:  // LABEL
        case 0x00D6:  // RSTRING
            pending = false;
            if (cells) {
                Cell c;
                c.kind = Cell::Text;
                c.text = static_cast<unsigned>(out.strings.size());
                out.strings.push_back(text(r + 6, end, 2, at, next));
                put(out.cells[static_cast<size_t>(sheet)], u16(r), u16(r + 2), c, at);
            }
            break;
        case 0x00FD:  // LABELSST
            pending = false;
            if (cells && biff_ == 8) {
                Cell c;
                c.kind = Cell::Text;
                c.text = u32(r + 6);
                if (c.text >= out.strings.size()) bad("index de chaîne partagée", at);
                put(out.cells[static_cast<size_t>(sheet)], u16(r), u16(r + 2), c, at);
            }
            break;
        case 0x0006:  // FORMULA: its last result
        case 0x0406:
        {
            pending = false;
            if (!cells || (type == 0x0406) != (biff_ == 4)) break;
            Cell c;
            if (u16(r + 12) != 0xFFFF) {
                c = number(f64(r + 6), u16(r + 4));
            } else if (r[6] == 0) {  // a text, in the STRING record after
                waiting = Cell();
                waiting.kind = Cell::Text;
                waiting.formula = true;
                waiting.row = u16(r), waiting.col = u16(r + 2);
                pending = true;
                break;
            } else if (r[6] == 1) {
                c.kind = Cell::Bool;
                c.number = r[8] ? 1 : 0;
            } else if (r[6] == 3) {
                c.kind = Cell::Text;
                c.text = static_cast<unsigned>(out.strings.size());
                out.strings.emplace_back();
            } else {
                break;  // an error reads Null
            }
            c.formula = true;
            put(out.cells[static_cast<size_t>(sheet)], u16(r), u16(r + 2), c, at);
            break;
        }
        case 0x0207:  // STRING
            if (!pending || !cells) break;
            pending = false;
            waiting.text = static_cast<unsigned>(out.strings.size());
            out.strings.push_back(text(r, end, 2, at, next));
            put(out.cells[static_cast<size_t>(sheet)], static_cast<unsigned>(waiting.row), static_cast<unsigned>(waiting.col),
                waiting, at);
            break;
        case 0x0201:  // BLANK
        case 0x00BE:  // MULBLANK
            pending = false;
            break;
        default: break;
        }
        at = next;
    }
    if (first) bad("flux vide", 0);
    for (SheetCells& sc : out.cells) {
        auto& v = sc.cells;
        auto less = [](const Cell& a, const Cell& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; };
        if (!std::is_sorted(v.begin(), v.end(), less)) std::stable_sort(v.begin(), v.end(), less);
        // A cell written twice keeps its last record.
        size_t kept = 0;
        for (size_t i = 0; i < v.size(); ++i) {
            if (kept && v[kept - 1].row == v[i].row && v[kept - 1].col == v[i].col) v[kept - 1] = v[i];
            else v[kept++] = v[i];
        }
        v.resize(kept);
        for (Cell& c : v)
            if (c.kind == Cell::Date) c.number = fromSerial(c.number, date1904_);  // a duration has no calendar
    }
    return out;
}

}  // namespace

BiffContent readBiff(const std::string& stream, const std::string& file, const std::string& loneSheet, bool bare)
{
    return Reader(stream, file, bare).read(loneSheet);
}

void Book::loadBiff(std::string bytes)
{
    const bool bare = isBiffStream(bytes);
    std::string stream;
    if (bare) stream.swap(bytes);
    else stream = workbookStream(bytes, path_);
    std::string().swap(bytes);  // each copy goes as soon as the next is made
    // A worksheet alone (Excel 4.0) takes the file's name, as Excel shows it.
    std::string lone = path_.substr(path_.find_last_of("\\/") + 1);
    if (const size_t dot = lone.rfind('.'); dot != std::string::npos && dot > 0) lone.resize(dot);
    BiffContent book = readBiff(stream, path_, sys::toUtf8(lone), bare);
    std::string().swap(stream);
    sheets_ = std::move(book.sheets);
    strings_ = std::move(book.strings);
    baseCells_ = book.cells;
    buildTables(book.cells);
}

}  // namespace db::xl
