// The DXF reader: ASCII and binary files of R12 to 2013.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <unordered_map>

#include "platform/cad/Dxf.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Internal.h"
#include "platform/cad/Objects.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/encoding.h"

namespace cad {

std::u16string utf8ToUtf16(std::string_view s)
{
    std::u16string r;
    r.reserve(s.size());
    for (size_t k = 0; k < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[k]);
        char32_t cp;
        size_t n;
        if (c < 0x80) {
            cp = c;
            n = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            n = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            n = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            n = 4;
        } else {
            r.push_back(0xFFFD);
            ++k;
            continue;
        }
        if (k + n > s.size()) {
            r.push_back(0xFFFD);
            ++k;
            continue;
        }
        bool ok = true;
        for (size_t j = 1; j < n; ++j) {
            const unsigned char d = static_cast<unsigned char>(s[k + j]);
            if ((d & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if (!ok || cp > 0x10FFFF) {
            r.push_back(0xFFFD);
            ++k;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            r.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            r.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            r.push_back(static_cast<char16_t>(cp));
        }
        k += n;
    }
    return r;
}

std::string utf16ToUtf8(std::u16string_view s)
{
    std::string r;
    r.reserve(s.size());
    for (size_t k = 0; k < s.size(); ++k) {
        char32_t cp = s[k];
        if (cp >= 0xD800 && cp < 0xDC00 && k + 1 < s.size() && s[k + 1] >= 0xDC00 && s[k + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[k + 1] - 0xDC00);
            ++k;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) r.push_back(static_cast<char>(cp));
        else if (cp < 0x800) {
            r.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            r.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            r.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            r.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            r.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            r.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            r.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            r.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            r.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return r;
}

bool parseReal(std::string_view s, double& v)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(v);
}

bool parseInt(std::string_view s, int64_t& v)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec == std::errc() && r.ptr == s.data() + s.size()) return true;
    // Some writers put integers as reals ("1.0").
    double d;
    if (parseReal(s, d) && d == std::floor(d) && std::fabs(d) < 9.2e18) {
        v = static_cast<int64_t>(d);
        return true;
    }
    return false;
}

namespace {

struct DxfError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Raw groups (code, text or binary value) from the file.
struct RawGroup {
    int code = 0;
    std::string_view text;  // ASCII: the value line; binary: string bytes
    double real = 0;
    int64_t integer = 0;
    bool isBinaryValue = false;  // binary file: the value is already typed
    size_t where = 0;            // line (ASCII) or offset (binary) of the code
};

class Tokenizer {
public:
    using Reader = std::function<size_t(char*, size_t)>;

    // Over bytes in memory, or over a reader of chunks (the file is never
    // held whole).
    explicit Tokenizer(std::string_view data) : d_(data), eof_(true) { start(); }
    explicit Tokenizer(Reader read) : src_(std::move(read))
    {
        fill(1024);
        start();
    }

    bool binary() const { return binary_; }
    const std::string& binaryVersion() const { return version_; }
    // A recovering read: data that ends within a group ends the data there
    // (cut() then tells), instead of failing.
    void setTolerant(bool on) { tolerant_ = on; }
    // The data ended within a group of the record being read.
    bool cut() const { return cut_; }
    // "ligne 12" or "octet 1024".
    std::string place(size_t where) const { return (binary_ ? "octet " : "ligne ") + std::to_string(where); }

    // Next group; false at the end of the data.
    bool next(RawGroup& g)
    {
        return binary_ ? nextBinary(g) : nextAscii(g);
    }

    [[noreturn]] void fail(const std::string& what, size_t where) const
    {
        throw DxfError(place(where) + " : " + what);
    }

private:
    void start()
    {
        static const char kSentinel[] = "AutoCAD Binary DXF\r\n\x1a";
        if (d_.size() >= 22 && std::memcmp(d_.data(), kSentinel, 21) == 0 && d_[21] == 0) {
            binary_ = true;
            pos_ = 22;
            // The version says whether codes take one byte (R12) or two.
            const size_t limit = std::min<size_t>(d_.size(), 1024);
            const std::string_view head = d_.substr(0, limit);
            const size_t at = head.find("$ACADVER");
            if (at != std::string_view::npos && at + 9 < head.size()) {
                size_t v = at + 9;  // past the name's terminator
                if (v < head.size() && head[v] == 1) {
                    ++v;
                    if (v < head.size() && head[v] == 0) {
                        ++v;
                    } else {
                        shortCodes_ = true;
                    }
                }
                if (v + 6 <= head.size()) version_ = std::string(head.substr(v, 6));
                if (version_ <= "AC1009") shortCodes_ = true;
            } else {
                shortCodes_ = true;
            }
        }
    }

    // At least n bytes after pos_ when the data has them.
    bool fill(size_t n)
    {
        if (d_.size() - pos_ >= n) return true;
        if (eof_) return false;
        own_.erase(0, pos_);
        base_ += pos_;
        pos_ = 0;
        while (own_.size() < n && !eof_) {
            const size_t old = own_.size();
            own_.resize(old + std::max<size_t>(n - old, 1 << 20));
            const size_t got = src_(own_.data() + old, own_.size() - old);
            own_.resize(old + got);
            if (got == 0) eof_ = true;
        }
        d_ = own_;
        return d_.size() - pos_ >= n;
    }

    size_t find(char c)
    {
        for (;;) {
            const size_t at = d_.find(c, pos_);
            if (at != std::string_view::npos || eof_) return at;
            if (d_.size() - pos_ > (size_t(64) << 20)) fail("ligne trop longue", line_ + 1);
            fill(d_.size() - pos_ + 1);
        }
    }

    bool line(std::string_view& out)
    {
        if (!fill(1)) return false;
        const size_t nl = find('\n');
        const size_t end = nl == std::string_view::npos ? d_.size() : nl;
        out = d_.substr(pos_, end - pos_);
        if (!out.empty() && out.back() == '\r') out.remove_suffix(1);
        pos_ = nl == std::string_view::npos ? d_.size() : nl + 1;
        open_ = nl == std::string_view::npos;
        ++line_;
        return true;
    }

    bool nextAscii(RawGroup& g)
    {
        std::string_view codeLine, value;
        if (!line(codeLine)) return false;
        g.where = line_;
        int64_t code;
        // A recovering read takes a last line without its line end for
        // one the data cut.
        if (tolerant_ && open_) return cutHere();
        if (!parseInt(codeLine, code) || code < -32768 || code > 32767) {
            std::string shown(codeLine.substr(0, 40));
            fail("code de groupe invalide \"" + shown + "\"", line_);
        }
        // The value line may refill the buffer: the code line is not used after.
        if (!line(value)) {
            // Cut at a new record's group 0: the record before it is whole.
            if (tolerant_) return cutHere(code == 0);
            fail("fin de fichier au milieu d'un groupe (code " + std::to_string(code) + ")", line_);
        }
        if (tolerant_ && open_ && !(code == 0 && (value == "EOF" || value == "ENDSEC"))) return cutHere(code == 0);
        g.code = static_cast<int>(code);
        g.text = value;
        g.isBinaryValue = false;
        return true;
    }

    // n more bytes of the group at where; false (tolerant) when the data
    // ends first.
    bool need(size_t n, size_t where)
    {
        if (fill(n)) return true;
        if (!tolerant_) fail("fin de fichier au milieu d'un groupe", where);
        return false;
    }

    bool cutHere(bool atRecord = false)
    {
        cut_ = !atRecord;
        pos_ = d_.size();
        eof_ = true;
        return false;
    }

    bool nextBinary(RawGroup& g)
    {
        if (!fill(1)) return false;
        g.where = base_ + pos_;
        int code;
        if (shortCodes_) {
            code = static_cast<unsigned char>(d_[pos_++]);
            if (code == 255) {
                if (!need(2, g.where)) return cutHere();
                code = static_cast<int16_t>(static_cast<unsigned char>(d_[pos_]) | (static_cast<unsigned char>(d_[pos_ + 1]) << 8));
                pos_ += 2;
            }
        } else {
            if (!need(2, g.where)) return cutHere();
            code = static_cast<int16_t>(static_cast<unsigned char>(d_[pos_]) | (static_cast<unsigned char>(d_[pos_ + 1]) << 8));
            pos_ += 2;
        }
        g.code = code;
        g.isBinaryValue = true;
        const ValueKind k = groupCodeType(code);
        auto take = [&](void* out, size_t n) {
            if (!need(n, g.where)) return false;
            std::memcpy(out, d_.data() + pos_, n);
            pos_ += n;
            return true;
        };
        switch (k) {
        case ValueKind::Int16: {
            int16_t v;
            if (!take(&v, 2)) return cutHere();
            g.integer = v;
            break;
        }
        case ValueKind::Int32: {
            int32_t v;
            if (!take(&v, 4)) return cutHere();
            g.integer = v;
            break;
        }
        case ValueKind::Int64: {
            int64_t v;
            if (!take(&v, 8)) return cutHere();
            g.integer = v;
            break;
        }
        case ValueKind::Bool: {
            uint8_t v;
            if (!take(&v, 1)) return cutHere();
            g.integer = v;
            break;
        }
        case ValueKind::Real:
        case ValueKind::Point: {
            double v;
            if (!take(&v, 8)) return cutHere();
            if (!std::isfinite(v)) fail("nombre réel invalide (code " + std::to_string(code) + ")", g.where);
            g.real = v;
            break;
        }
        case ValueKind::Binary: {
            if (!need(1, g.where)) return cutHere();
            const size_t n = static_cast<unsigned char>(d_[pos_]);
            if (!need(n + 1, g.where)) return cutHere();
            g.text = d_.substr(pos_ + 1, n);
            pos_ += n + 1;
            break;
        }
        default: {
            const size_t z = find('\0');
            if (z == std::string_view::npos) {
                if (tolerant_) return cutHere();
                fail("chaîne sans fin (code " + std::to_string(code) + ")", g.where);
            }
            g.text = d_.substr(pos_, z - pos_);
            pos_ = z + 1;
            break;
        }
        }
        return true;
    }

    std::string_view d_;
    std::string own_;
    Reader src_;
    size_t pos_ = 0;
    size_t base_ = 0;
    size_t line_ = 0;
    bool eof_ = false;
    bool binary_ = false;
    bool shortCodes_ = false;
    bool tolerant_ = false, cut_ = false;
    bool open_ = false;  // the last line read has no line end
    std::string version_;
};

// Decodes a text of the file: code page or UTF-8, \U+XXXX escapes, and
// the caret notation of control characters.
class TextCodec {
public:
    bool utf8 = false;
    void decode(std::string_view in, std::u16string& out) const
    {
        out.clear();
        if (utf8) {
            bool ascii = true;
            for (char c : in)
                if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
            if (ascii) for (char c : in) out.push_back(static_cast<unsigned char>(c));
            else out = utf8ToUtf16(in);
        } else {
            out.reserve(in.size());
            for (char c : in) out.push_back(static_cast<char16_t>(sys::cp1252ToUnicode(static_cast<unsigned char>(c))));
        }
        if (out.find(u'\\') == std::u16string::npos && out.find(u'^') == std::u16string::npos) return;
        std::u16string r;
        r.reserve(out.size());
        for (size_t k = 0; k < out.size(); ++k) {
            const char16_t c = out[k];
            if (c == u'\\' && k + 6 < out.size() + 0 && (out[k + 1] == u'U' || out[k + 1] == u'u') && out[k + 2] == u'+') {
                unsigned v = 0;
                bool ok = k + 7 <= out.size();
                for (size_t j = 3; ok && j < 7; ++j) {
                    const char16_t h = out[k + j];
                    int d = h >= u'0' && h <= u'9' ? h - u'0' : h >= u'a' && h <= u'f' ? h - u'a' + 10 : h >= u'A' && h <= u'F' ? h - u'A' + 10 : -1;
                    if (d < 0) ok = false;
                    else v = v * 16 + static_cast<unsigned>(d);
                }
                if (ok) {
                    r.push_back(static_cast<char16_t>(v));
                    k += 6;
                    continue;
                }
            }
            if (c == u'^' && k + 1 < out.size()) {
                const char16_t n = out[k + 1];
                if (n == u' ') {
                    r.push_back(u'^');
                    ++k;
                    continue;
                }
                if (n >= u'@' && n <= u'_') {
                    r.push_back(static_cast<char16_t>(n - u'@'));
                    ++k;
                    continue;
                }
            }
            r.push_back(c);
        }
        out = std::move(r);
    }
};

const ClassInfo* polylineClass(const GroupList& g)
{
    for (const Group& x : g)
        if (x.code == 70) {
            if (x.i & 64) return PolyFaceMesh::desc();
            if (x.i & 16) return PolygonMesh::desc();
            if (x.i & 8) return Polyline3d::desc();
            break;
        }
    return Polyline2d::desc();
}

class Reader {
public:
    // tolerant: the recovering read, over bytes in memory (it reads them
    // once for each kind of section).
    Reader(Database* db, std::string_view data, bool tolerant = false)
        : db_(db), data_(data), tok_(data), tolerant_(tolerant)
    {
        tok_.setTolerant(tolerant);
    }
    Reader(Database* db, Tokenizer::Reader read) : db_(db), tok_(std::move(read)) {}

    void run()
    {
        RawGroup r;
        if (!tok_.next(r)) throw DxfError("ligne 1 : fichier vide");
        pushBack(r);
        if (tok_.binary()) codec_.utf8 = tok_.binaryVersion() >= "AC1021";
        if (!tolerant_) {
            sections(-1);
        } else {
            // A section out of its place reads as if it were in it: one
            // pass for each rank, the others skipped.
            for (int pass = 0; pass <= kOtherRank; ++pass) {
                if (pass) {
                    tok_ = Tokenizer(data_);
                    tok_.setTolerant(true);
                    hasBack_ = false;
                }
                sections(pass);
            }
            // Nothing whole in it: not a drawing that can be repaired.
            if (objects_ == 0 && variables_ == 0) throw DxfError("rien à réparer");
        }
        finish();
    }

private:
    // Sections in the order the readers need them: the header (the text
    // encoding), the classes (the proxies' names), the tables (the blocks'
    // records); the others in any order.
    static constexpr int kOtherRank = 6;
    static int sectionRank(std::string_view name)
    {
        static const char* const kOrder[] = {"HEADER", "CLASSES", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS"};
        for (int k = 0; k < kOtherRank; ++k)
            if (name == kOrder[k]) return k;
        return kOtherRank;
    }

    // The sections of the file; pass >= 0 (recovering read) reads those of
    // that rank and skips the others. What lies between sections is
    // counted in the first pass.
    void sections(int pass)
    {
        RawGroup r;
        int order = 0;
        std::string orderedBy;
        const bool count = pass <= 0;
        while (true) {
            // A file that ends after a whole section without its EOF lacks nothing.
            if (!nextRaw(r)) return;
            if (r.code == 999) continue;
            if (r.code == 9) {
                // Header variables after the header (an old writer's fault):
                // skipped, and counted.
                if (count) ++dropped_["variable(s) d'en-tête hors de la section HEADER"];
                skipToRecord(true);
                continue;
            }
            if (r.code != 0) {
                fault("groupe 0 attendu, code " + std::to_string(r.code) + " trouvé", "groupe(s) hors d'une section", r.where,
                      count);
                skipToRecord();
                continue;
            }
            const std::string_view what = trim(r.text);
            if (what == "EOF") return;
            if (what != "SECTION") {
                fault("SECTION attendu, \"" + std::string(what.substr(0, 40)) + "\" trouvé", "enregistrement(s) hors d'une section",
                      r.where, count);
                skipToRecord();
                continue;
            }
            const size_t at = r.where;
            if (!nextRaw(r)) {
                if (!tolerant_) tok_.fail("nom de section attendu", r.where);
                // The data ends before the section's name.
                if (count) repaired("enregistrement(s) coupé(s) par la fin du fichier", at);
                return;
            }
            if (r.code != 2) tok_.fail("nom de section attendu", r.where);
            const std::string name(trim(r.text));
            const int rank = sectionRank(name);
            if (std::min(rank, 3) < order)
                fault("section " + name + " après la section " + orderedBy, "section(s) hors de leur place", at, count);
            if (std::min(rank, 3) > order) {
                order = std::min(rank, 3);
                orderedBy = name;
            }
            if (pass >= 0 && rank != pass) {
                skipSection();
                continue;
            }
            section_ = name;
            sectionEnded_ = false;
            if (name == "HEADER") header();
            else if (name == "CLASSES") classes();
            else if (name == "TABLES") tables();
            else if (name == "BLOCKS") blocks();
            else if (name == "ENTITIES") entities(nullptr);
            else if (name == "OBJECTS") objects();
            else otherSection(name);
        }
    }

    // A fault of the file: the strict read stops at it; the recovering read
    // counts it (count) under repair, with the first place it was met.
    void fault(const std::string& what, const std::string& repair, size_t where, bool count = true)
    {
        if (!tolerant_) tok_.fail(what, where);
        if (count) repaired(repair, where);
    }

    // A fault that either read repairs; where 0: no place to give.
    void repaired(const std::string& what, size_t where)
    {
        auto [it, fresh] = repaired_.try_emplace(what, 0, where);
        ++it->second.first;
        if (!fresh) it->second.second = std::min(it->second.second, where);
    }

    // Up to the next group 0 (or 9, variable), left for the next reading.
    void skipToRecord(bool variable = false)
    {
        RawGroup r;
        while (nextRaw(r))
            if (r.code == 0 || (variable && r.code == 9)) {
                pushBack(r);
                return;
            }
    }

    // A section another pass reads, up to where its reading would end.
    void skipSection()
    {
        RawGroup r;
        while (nextRaw(r)) {
            if (r.code != 0) continue;
            const std::string_view t = trim(r.text);
            if (t == "ENDSEC") return;
            if (t == "SECTION" || t == "EOF") {
                pushBack(r);
                return;
            }
        }
    }

    // The data ends within the section (recovering read: the section ends
    // there).
    void endOfData()
    {
        if (!tolerant_) throw DxfError("fin de fichier dans la section " + section_ + " (" + tok_.place(lastWhere_) + ")");
        repaired("section(s) sans ENDSEC", lastWhere_);
        sectionEnded_ = true;
    }

private:
    static std::string_view trim(std::string_view s)
    {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
        return s;
    }

    bool nextRaw(RawGroup& r)
    {
        if (hasBack_) {
            r = back_;
            hasBack_ = false;
            return true;
        }
        if (!tok_.next(r)) return false;
        lastWhere_ = r.where;
        return true;
    }

    void pushBack(const RawGroup& r)
    {
        // The tokenizer's buffer may move before the group is taken again.
        backText_.assign(r.text.data(), r.text.size());
        back_ = r;
        back_.text = backText_;
        hasBack_ = true;
    }

    // Converts a raw group into a typed group.
    void typed(const RawGroup& r, Group& g)
    {
        g.code = static_cast<int16_t>(r.code);
        g.precision = -1;
        g.dim = 3;
        g.id = nullptr;
        ValueKind k = groupCodeType(r.code);
        if (k == ValueKind::None || k == ValueKind::EntityName) k = ValueKind::String;
        g.kind = k;
        switch (k) {
        case ValueKind::Real:
        case ValueKind::Point:
            if (r.isBinaryValue) g.d[0] = r.real;
            else if (!parseReal(r.text, g.d[0]))
                tok_.fail("nombre réel invalide \"" + std::string(r.text.substr(0, 40)) + "\" (code " + std::to_string(r.code) + ")", r.where);
            g.d[1] = g.d[2] = 0;
            if (k == ValueKind::Point) g.dim = 1;
            break;
        case ValueKind::Int16:
        case ValueKind::Int32:
        case ValueKind::Int64:
        case ValueKind::Bool:
            if (r.isBinaryValue) g.i = r.integer;
            else if (!parseInt(r.text, g.i))
                tok_.fail("nombre entier invalide \"" + std::string(r.text.substr(0, 40)) + "\" (code " + std::to_string(r.code) + ")", r.where);
            if (k == ValueKind::Int16 && (g.i < -32768 || g.i > 65535))
                tok_.fail("entier hors limites " + std::to_string(g.i) + " (code " + std::to_string(r.code) + ")", r.where);
            if (k == ValueKind::Int16 && g.i > 32767) g.i -= 65536;
            if (k == ValueKind::Int32 && (g.i < INT32_MIN || g.i > UINT32_MAX))
                tok_.fail("entier hors limites (code " + std::to_string(r.code) + ")", r.where);
            if (k == ValueKind::Int32 && g.i > INT32_MAX) g.i -= 4294967296LL;
            break;
        case ValueKind::Binary:
            if (r.isBinaryValue) g.b.assign(r.text.data(), r.text.size());
            else {
                g.b.clear();
                const std::string_view t = trim(r.text);
                if (t.size() % 2) tok_.fail("données binaires de longueur impaire (code " + std::to_string(r.code) + ")", r.where);
                for (size_t j = 0; j + 1 < t.size(); j += 2) {
                    int v = 0;
                    auto res = std::from_chars(t.data() + j, t.data() + j + 2, v, 16);
                    if (res.ec != std::errc() || res.ptr != t.data() + j + 2)
                        tok_.fail("données binaires invalides (code " + std::to_string(r.code) + ")", r.where);
                    g.b.push_back(static_cast<char>(v));
                }
            }
            break;
        case ValueKind::ObjectId: {
            const std::string_view t = trim(r.text);
            const Handle h = Handle::fromText(t);
            g.s.clear();
            if (h.isNull()) {
                // Some writers give a name where a handle belongs (340
                // "Standard" in a dimension style): kept for the record's
                // reading to look it up.
                if (!t.empty() && !std::all_of(t.begin(), t.end(), [](char c) { return c == '0'; })) {
                    codec_.decode(t, g.s);
                    namedRefs_ = true;
                }
                g.id = nullptr;
            } else {
                ObjectId id;
                db_->getObjectId(id, h, true);
                g.id = id.stub();
            }
            break;
        }
        default:
            codec_.decode(r.text, g.s);
            break;
        }
    }

    // The value of a coordinate group (y or z of a point).
    double coordinate(const RawGroup& r)
    {
        if (r.isBinaryValue) return r.real;
        double v = 0;
        if (!parseReal(r.text, v))
            tok_.fail("nombre réel invalide \"" + std::string(r.text.substr(0, 40)) + "\" (code " + std::to_string(r.code) + ")", r.where);
        return v;
    }

    // Where the y (dy 10) or z (dy 20) of code goes among the last groups
    // of a record: the point of code - dy still waiting for it. Most files
    // give x, y and z in a row; some give 10, 11, 20, 21.
    static Group* pointFor(GroupList& out, size_t count, int code, int dy)
    {
        const int x = code - dy;
        const bool ok = (x >= 10 && x <= 18) || (x >= 110 && x <= 112) || (x >= 1010 && x <= 1013);
        const int want = dy == 10 ? 1 : 2;
        if (code == 220 || code == 230) {
            if (count && out[count - 1].code == 210 && out[count - 1].dim == (code == 220 ? 1 : 2)) return &out[count - 1];
            return nullptr;
        }
        if (!ok || !count) return nullptr;
        if (out[count - 1].code == x) return out[count - 1].dim == want ? &out[count - 1] : nullptr;
        if (x == 18) return nullptr;  // 38 is an elevation wherever 18 is not right before it
        for (size_t k = count, seen = 0; k-- > 0 && seen < 16; ++seen)
            if (out[k].code == x) return out[k].dim == want ? &out[k] : nullptr;
        return nullptr;
    }

    // The groups of one record (up to the next group 0), points joined.
    void record(GroupList& out, size_t& count)
    {
        count = 0;
        size_t waiting = 0;  // points still without their y
        RawGroup r;
        while (nextRaw(r)) {
            if (r.code == 0) {
                pushBack(r);
                break;
            }
            if (r.code == 999) continue;
            if ((r.code >= 20 && r.code <= 38) || (r.code >= 120 && r.code <= 132) || r.code == 220 || r.code == 230 ||
                (r.code >= 1020 && r.code <= 1033)) {
                const bool z = (r.code >= 30 && r.code <= 38) || (r.code >= 130 && r.code <= 132) || r.code == 230 ||
                               r.code >= 1030;
                const int dy = z ? 20 : 10;
                if (Group* p = pointFor(out, count, r.code, dy)) {
                    p->d[dy / 10] = coordinate(r);
                    p->dim = static_cast<uint8_t>(dy / 10 + 1);
                    if (dy == 10) --waiting;
                    continue;
                }
            }
            if (count >= out.size()) out.emplace_back();
            Group& g = out[count];
            typed(r, g);
            if (g.kind == ValueKind::Point && isPointCode(r.code)) {
                g.dim = 1;
                ++waiting;
            }
            ++count;
            if (count > 50'000'000) tok_.fail("objet trop grand", r.where);
        }
        // A point given without its y.
        if (waiting)
            for (size_t k = 0; k < count; ++k)
                if (out[k].dim == 1 && out[k].kind == ValueKind::Point) out[k].dim = 2;
    }

    // The next record: its type name, and its groups in buf (size count).
    // False at the end of the section.
    bool nextRecord(std::string& type, size_t& where)
    {
        if (again_) {
            // The record met again (a BLOCK that closed the block before it).
            again_ = false;
            type = recordType_;
            where = recordWhere_;
            return true;
        }
        if (sectionEnded_) return false;
        RawGroup r;
        do {
            if (!nextRaw(r)) {
                endOfData();
                return false;
            }
        } while (r.code == 999);
        if (r.code != 0) {
            fault("groupe 0 attendu, code " + std::to_string(r.code) + " trouvé", "groupe(s) hors d'un enregistrement", r.where);
            skipToRecord();
            if (!nextRaw(r)) {
                endOfData();
                return false;
            }
        }
        type.assign(trim(r.text));
        where = r.where;
        if (type == "ENDSEC") {
            sectionEnded_ = true;
            return false;
        }
        if (type == "EOF" || type == "SECTION") {
            // The section's ENDSEC is missing.
            fault(type + " avant la fin de la section " + section_, "section(s) sans ENDSEC", r.where);
            pushBack(r);
            sectionEnded_ = true;
            return false;
        }
        record(buf_, count_);
        if (tok_.cut()) {
            // The data ends within this record: what it held is not known.
            repaired("enregistrement(s) coupé(s) par la fin du fichier", where);
            repaired("section(s) sans ENDSEC", where);
            sectionEnded_ = true;
            return false;
        }
        recordType_ = type;
        recordWhere_ = where;
        groups_.assign(std::make_move_iterator(buf_.begin()), std::make_move_iterator(buf_.begin() + static_cast<long>(count_)));
        buf_.resize(count_);
        laterNames_ = false;
        if (namedRefs_) namedReferences(type);
        return true;
    }

    // The table a reference by name points into, by the record and code.
    static int tableOfName(const std::string& type, int code)
    {
        if (type == "DIMSTYLE") {
            if (code == 340) return kTextStyleTable;
            if (code >= 341 && code <= 344) return kBlockTable;
            if (code >= 345 && code <= 347) return kLinetypeTable;
        }
        if (type == "LTYPE" && code == 340) return kTextStyleTable;
        return -1;
    }

    // References given by name: found in the tables read so far, else (a
    // dimension style's blocks come later in the file) looked up once the
    // file is read; any other is dropped and counted.
    void namedReferences(const std::string& type)
    {
        namedRefs_ = false;
        bool later = false;
        for (size_t k = 0; k < groups_.size();) {
            Group& g = groups_[k];
            if (g.kind != ValueKind::ObjectId || g.id || g.s.empty()) {
                ++k;
                continue;
            }
            const int table = tableOfName(type, g.code);
            if (ObjectStub* s = findRecord(db_, table, g.s)) {
                g.id = s;
                g.s.clear();
            } else if (type == "DIMSTYLE") {
                later = true;
            } else {
                ++dropped_["référence(s) par nom sans objet"];
                groups_.erase(groups_.begin() + static_cast<long>(k));
                continue;
            }
            ++k;
        }
        laterNames_ = later;
    }

    // A section the host does not use: its groups kept as read.
    void otherSection(const std::string& name)
    {
        RawSection sec;
        sec.name = name;
        while (true) {
            size_t count = 0;
            record(buf_, count);
            for (size_t k = 0; k < count; ++k) sec.groups.push_back(std::move(buf_[k]));
            RawGroup r;
            if (!nextRaw(r)) {
                endOfData();
                break;
            }
            const std::string_view what = trim(r.text);
            if (what == "ENDSEC") break;
            if (what == "EOF" || what == "SECTION") {
                fault(std::string(what) + " avant la fin de la section " + name, "section(s) sans ENDSEC", r.where);
                pushBack(r);
                break;
            }
            Group g;
            typed(r, g);
            sec.groups.push_back(std::move(g));
        }
        db_->extraSections().push_back(std::move(sec));
    }

    void header()
    {
        RawGroup r;
        std::string name;
        GroupList values;
        auto flush = [&]() {
            // A variable the data ends in, without its value, goes.
            if (!name.empty() && !(tolerant_ && values.empty() && tok_.cut())) {
                if (name == "$ACADVER" && !values.empty()) version_ = narrow(values[0].s);
                if (name == "$DWGCODEPAGE" && !values.empty()) codepage_ = narrow(values[0].s);
                if (name == "$HANDSEED" && !values.empty()) handseed_ = Handle::fromText(values[0].s).value();
                if (name == "$ACADVER" && !values.empty()) codec_.utf8 = narrow(values[0].s) >= "AC1021";
                db_->setHeaderVariable(name, values);
                ++variables_;
            }
            name.clear();
            values.clear();
        };
        while (true) {
            if (!nextRaw(r)) {
                if (!tolerant_) throw DxfError("fin de fichier dans l'en-tête");
                flush();
                endOfData();
                return;
            }
            if (r.code == 0) {
                flush();
                if (trim(r.text) == "ENDSEC") return;
                fault("ENDSEC attendu dans l'en-tête", "section(s) sans ENDSEC", r.where);
                pushBack(r);
                return;
            }
            if (r.code == 9) {
                flush();
                name = std::string(trim(r.text));
                continue;
            }
            if (r.code == 999) continue;
            pushBack(r);
            Group g;
            recordOne(g);
            values.push_back(std::move(g));
        }
    }

    void recordOne(Group& g)
    {
        RawGroup r;
        nextRaw(r);
        typed(r, g);
        if (g.kind == ValueKind::Point && isPointCode(r.code)) {
            const int yc = r.code == 210 ? 220 : r.code + 10, zc = r.code == 210 ? 230 : r.code + 20;
            RawGroup q;
            g.dim = 2;
            if (nextRaw(q)) {
                if (q.code == yc) {
                    Group y;
                    typed(q, y);
                    g.d[1] = y.d[0];
                    if (nextRaw(q)) {
                        if (q.code == zc) {
                            Group z;
                            typed(q, z);
                            g.d[2] = z.d[0];
                            g.dim = 3;
                        } else {
                            pushBack(q);
                        }
                    }
                } else {
                    pushBack(q);
                }
            }
        }
    }

    void classes()
    {
        std::string type;
        size_t where;
        while (nextRecord(type, where)) {
            if (type != "CLASS") {
                ++dropped_["enregistrement(s) " + type + " dans la section CLASSES"];
                continue;
            }
            ClassRecord c;
            for (const Group& g : groups_) {
                switch (g.code) {
                case 1: c.dxfName = narrow(g.s); break;
                case 2: c.className = narrow(g.s); break;
                case 3: c.appName = narrow(g.s); break;
                case 90: c.proxyFlags = static_cast<int>(g.i); break;
                case 280: c.wasProxy = static_cast<int>(g.i); break;
                case 281: c.isEntity = g.i != 0; break;
                default: break;
                }
            }
            if (!c.dxfName.empty()) classRecords_.push_back(c);
        }
    }

    ObjectStub* stubFor(const std::string& type)
    {
        // Handle: 5, or 105 for dimension styles.
        uint64_t h = 0;
        for (const Group& g : groups_)
            if ((g.code == 5 || (g.code == 105 && type == "DIMSTYLE")) && g.kind == ValueKind::String) {
                h = Handle::fromText(g.s).value();
                break;
            }
        if (h) {
            ObjectId id;
            db_->getObjectId(id, Handle(h), true);
            ObjectStub* s = id.stub();
            if (!s->object) return s;
        }
        // No handle, or one taken twice: one of its own after the reading.
        unhandled_.push_back(static_cast<uint32_t>(db_->stubCount()));
        return db_->newStub(0);
    }

    static const ClassInfo* recordClass(int kind) { return findClassByDxfName(tableName(kind)); }

    const ClassInfo* classFor(const std::string& type, bool entity)
    {
        if (type == "POLYLINE") return polylineClass(groups_);
        // One cache per section kind: a name met among the objects (say a
        // DICTIONARY) must not give its class to a record of that name
        // among the entities, which becomes a proxy entity.
        auto& cache = classCache_[entity ? 1 : 0];
        auto it = cache.find(type);
        if (it != cache.end()) return it->second;
        const ClassInfo* c = findClassByDxfName(type);
        if (c && (!c->create || c->isEntity() != entity || c->isDerivedFrom(SymbolTableRecord::desc()) ||
                  c->isDerivedFrom(SymbolTable::desc()) || c == ProxyEntity::desc() || c == ProxyObject::desc()))
            c = nullptr;
        cache[type] = c;
        return c;
    }

    // Makes the object of the current record and reads its groups.
    Object* make(const std::string& type, const ClassInfo* cls, bool entity)
    {
        ObjectStub* s = stubFor(type);
        Object* o = nullptr;
        if (cls) o = cls->create();
        if (!o) {
            // A class the host does not know: kept as it was read.
            if (entity) {
                auto* p = new ProxyEntity();
                fillProxy(p->proxyDataForWrite(), type, true);
                o = p;
            } else {
                auto* p = new ProxyObject();
                fillProxy(p->proxyDataForWrite(), type, false);
                o = p;
            }
        }
        s->object = o;
        o->setStub(s);
        filer_.reset(FilerType::File);
        filer_.groups().swap(groups_);
        o->readAllGroups(&filer_);
        filer_.groups().swap(groups_);
        if (entity) adoptCommonGroups(o);
        return o;
    }

    // Groups common to all entities (layer, linetype, colour ...) that a
    // writer put after the entity's own subclass marker, or before
    // AcDbEntity, and that its class left unread: the entity's, wherever
    // they stand. Read again among the entity's groups, where they are
    // then written.
    void adoptCommonGroups(Object* o)
    {
        ObjectExtras* x = o->extras();
        if (!x || x->stash.empty() || objectCast<ProxyEntity>(o)) return;
        bool any = false;
        for (StashedGroup& g : x->stash)
            if (Entity::isCommonGroup(g.group.code) && g.marker != u"AcDbEntity") {
                g.marker = u"AcDbEntity";
                any = true;
            }
        if (!any) return;
        DxfFiler f(FilerType::File, db_);
        o->writeAllGroups(&f);
        o->readAllGroups(&f);
    }

    void fillProxy(ProxyData& d, const std::string& type, bool entity)
    {
        d.dxfName = type;
        d.isEntity = entity;
        for (const ClassRecord& c : classRecords_)
            if (c.dxfName == type) {
                d.className = c.className;
                d.appName = c.appName;
                d.proxyFlags = c.proxyFlags;
            }
    }

    void tables()
    {
        std::string type;
        size_t where;
        SymbolTable* table = nullptr;
        while (nextRecord(type, where)) {
            if (type == "TABLE") {
                std::string name;
                for (const Group& g : groups_)
                    if (g.code == 2) {
                        name = narrow(g.s);
                        break;
                    }
                const int kind = tableKindOf(name);
                table = nullptr;
                unknownTable_ = kind < 0 ? (name.empty() ? std::string("?") : name) : std::string();
                if (kind < 0) continue;
                static const char* const kTableClasses[] = {"AcDbBlockTable", "AcDbLayerTable", "AcDbLinetypeTable",
                                                            "AcDbTextStyleTable", "AcDbViewTable", "AcDbUCSTable",
                                                            "AcDbViewportTable", "AcDbDimStyleTable", "AcDbRegAppTable"};
                if (kind == kBlockTable) blockRecordTable_ = true;
                if (auto* t = objectCast<SymbolTable>(peek(db_->symbolTableId(kind)))) {
                    table = t;
                    continue;
                }
                const ClassInfo* c = findClass(kTableClasses[kind]);
                ObjectStub* s = stubFor(type);
                groups_.erase(std::remove_if(groups_.begin(), groups_.end(), [](const Group& x) { return x.code == 2; }),
                              groups_.end());
                Object* o = c->create();
                s->object = o;
                o->setStub(s);
                filer_.reset(FilerType::File);
                filer_.groups().swap(groups_);
                o->readAllGroups(&filer_);
                filer_.groups().swap(groups_);
                table = objectCast<SymbolTable>(o);
                db_->setTables(kind, ObjectId(s));
                ++objects_;
                continue;
            }
            if (type == "ENDTAB") {
                table = nullptr;
                unknownTable_.clear();
                continue;
            }
            if (!table) {
                if (!unknownTable_.empty()) ++dropped_["enregistrement(s) " + type + " de la table inconnue " + unknownTable_];
                else ++dropped_[type + " hors d'une table"];
                continue;
            }
            // Only a record of the table's own class goes in (a BLOCK is no
            // record of the BLOCK_RECORD table).
            const int kind = tableKindOf(type);
            const ClassInfo* c = findClassByDxfName(type);
            if (kind != table->kind() || (c && !c->isDerivedFrom(recordClass(kind)))) {
                fault("enregistrement " + type + " dans la table " + tableName(table->kind()),
                      "enregistrement(s) d'une autre table", where);
                continue;
            }
            if (!c || !c->create) {
                ++dropped_["enregistrement(s) " + type];
                continue;
            }
            std::u16string name;
            for (const Group& g : groups_)
                if (g.code == 2) name = g.s;
            // A text style without a name names a shape file (complex
            // linetypes); a block record may take its name from its BLOCK.
            if (name.empty() && kind != kTextStyleTable && kind != kBlockTable) {
                ++dropped_["enregistrement(s) " + type + " sans nom"];
                continue;
            }
            // A name given twice (a record or a table repeated): the first
            // stays, which what follows refers to. Viewports share a name.
            if (!name.empty() && kind != kViewportTable && findRecord(db_, kind, name)) {
                ++dropped_["enregistrement(s) " + type + " en double"];
                continue;
            }
            Object* o = make(type, c, false);
            o->setOwnerStub(table->stub());
            table->attach(o->stub());
            if (laterNames_) {
                laterNames_ = false;
                laterNamed_.push_back(o->stub());
            }
            ++objects_;
        }
    }

    // An object the reading makes: its handle comes with those of the
    // objects the file gave without one, above every handle of the file.
    ObjectStub* place(Object* o, ObjectStub* owner)
    {
        unhandled_.push_back(static_cast<uint32_t>(db_->stubCount()));
        ObjectStub* s = db_->newStub(0);
        s->object = o;
        o->setStub(s);
        o->setOwnerStub(owner);
        return s;
    }

    // A block record the file lacks: made under the handle at, when the
    // file names it by a handle that holds nothing.
    BlockTableRecord* newBlockRecord(const std::u16string& name, ObjectStub* at = nullptr)
    {
        if (!db_->blockTableId().isValid()) db_->setTables(kBlockTable, ObjectId(place(new BlockTable(), nullptr)));
        auto* table = objectCast<SymbolTable>(peek(db_->blockTableId()));
        if (!table) throw DxfError("table des blocs invalide");
        auto* rec = new BlockTableRecord();
        rec->setNameDirect(name);
        if (at && !at->object) {
            at->object = rec;
            rec->setStub(at);
            rec->setOwnerStub(table->stub());
            table->attach(at);
        } else {
            table->attach(place(rec, table->stub()));
        }
        return rec;
    }

    // The record of a block: its owner, else the record of its name (R12
    // files have no BLOCK_RECORD table: the record is made here). A block
    // without any name gets an anonymous one once the file is read.
    BlockTableRecord* blockRecord(const GroupList& g, ObjectStub* owner)
    {
        std::u16string name;
        for (const Group& x : g)
            if (x.code == 2 || (x.code == 3 && name.empty())) {
                name = x.s;
                if (x.code == 2 && !name.empty()) break;
            }
        if (auto* b = objectCast<BlockTableRecord>(peek(owner))) {
            if (b->name().empty() && !name.empty()) b->setNameDirect(name);
            return b;
        }
        if (name.empty()) {
            BlockTableRecord* b = newBlockRecord(name);
            unnamed_.push_back(b->stub());
            return b;
        }
        std::u16string n = name;
        const std::u16string f = foldName(n);
        if (f == u"$MODEL_SPACE") n = u"*Model_Space";
        if (f == u"$PAPER_SPACE") n = u"*Paper_Space";
        if (auto* b = objectCast<BlockTableRecord>(peek(findRecord(db_, kBlockTable, n)))) return b;
        // A file with a BLOCK_RECORD table (R2000 and later) lacks this one.
        if (blockRecordTable_) repaired("enregistrement(s) BLOCK_RECORD manquant(s), recréé(s)", recordWhere_);
        return newBlockRecord(n, owner);
    }

    void blocks()
    {
        std::string type;
        size_t where;
        while (nextRecord(type, where)) {
            if (type != "BLOCK") {
                fault(type + " hors d'un bloc", type + " hors d'un bloc", where);
                continue;
            }
            ObjectStub* owner = nullptr;
            for (const Group& g : groups_)
                if (g.code == 330) owner = g.id;
            BlockTableRecord* b = blockRecord(groups_, owner);
            // The block's own values go to its record.
            for (const Group& g : groups_) {
                switch (g.code) {
                case 70: b->setBlockFlags(static_cast<int>(g.i)); break;
                case 10: b->setOrigin(g.point()); break;
                case 1: b->setPathName(g.s); break;
                case 4: b->setComments(g.s); break;
                default: break;
                }
            }
            Object* begin = make(type, BlockBegin::desc(), true);
            begin->setOwnerStub(b->stub());
            ObjectStub* end = nullptr;
            end = entities(b);
            b->setBeginEnd(begin->stub(), end);
        }
    }

    // Entities up to ENDSEC (block null) or ENDBLK (returned).
    ObjectStub* entities(BlockTableRecord* block)
    {
        std::string type;
        size_t where;
        PolylineBase* poly = nullptr;
        BlockReference* insert = nullptr;
        BlockReference* lastInsert = nullptr;
        const bool inBlock = block != nullptr;
        // A complex entity without its SEQEND gets one, as the file lacks it.
        auto close = [&] {
            if (!poly && !insert) return;
            repaired("entité(s) complexe(s) sans SEQEND", recordWhere_);
            Object* owner = poly ? static_cast<Object*>(poly) : insert;
            ObjectStub* s = place(new SequenceEnd(), owner->stub());
            if (poly) poly->setSeqend(s);
            else insert->setSeqend(s);
            poly = nullptr;
            insert = nullptr;
        };
        while (nextRecord(type, where)) {
            if (inBlock && type == "ENDBLK") {
                close();
                Object* e = make(type, BlockEnd::desc(), true);
                e->setOwnerStub(block->stub());
                return e->stub();
            }
            if (type == "BLOCK" || type == "ENDBLK") {
                if (inBlock && type == "BLOCK") {
                    // The block before it lacks its ENDBLK: closed here.
                    fault("BLOCK inattendu", "bloc(s) sans ENDBLK", where);
                    close();
                    again_ = true;
                    return nullptr;
                }
                fault(type + " inattendu", type + " hors d'un bloc", where);
                continue;
            }
            if (type == "VERTEX") {
                if (!poly) {
                    fault("VERTEX hors d'une POLYLINE", "VERTEX hors d'une POLYLINE", where);
                    continue;
                }
                Object* v = make(type, Vertex::desc(), true);
                v->setOwnerStub(poly->stub());
                poly->subStubs().push_back(v->stub());
                ++objects_;
                continue;
            }
            // Some writers leave out the 66 of an INSERT whose ATTRIBs follow.
            if (type == "ATTRIB" && !insert && lastInsert) insert = lastInsert;
            lastInsert = nullptr;
            if (type == "ATTRIB" && insert) {
                Object* a = make(type, Attribute::desc(), true);
                a->setOwnerStub(insert->stub());
                insert->subStubs().push_back(a->stub());
                ++objects_;
                continue;
            }
            if (type == "SEQEND") {
                if (!poly && !insert) {
                    // Nothing to close: the SEQEND goes.
                    ++dropped_["SEQEND sans entité complexe"];
                    continue;
                }
                Object* s = make(type, SequenceEnd::desc(), true);
                if (poly) {
                    s->setOwnerStub(poly->stub());
                    poly->setSeqend(s->stub());
                } else {
                    s->setOwnerStub(insert->stub());
                    insert->setSeqend(s->stub());
                }
                poly = nullptr;
                insert = nullptr;
                ++objects_;
                continue;
            }
            close();
            bool follows = false;
            ObjectStub* owner = nullptr;
            bool paper = false;
            for (const Group& g : groups_) {
                if (g.code == 66) follows = g.i != 0;
                else if (g.code == 330 && !owner) owner = g.id;
                else if (g.code == 67) paper = g.i != 0;
            }
            const ClassInfo* c = classFor(type, true);
            Object* o = make(type, c, true);
            ++objects_;
            BlockTableRecord* target = block;
            if (!target) {
                target = objectCast<BlockTableRecord>(peek(owner));
                if (!target) target = space(paper ? u"*Paper_Space" : u"*Model_Space");
            }
            o->setOwnerStub(target->stub());
            target->attachEntity(o->stub());
            // The classes of these names are these kinds (classFor).
            if (type == "POLYLINE") poly = objectCast<PolylineBase>(o);
            else if (type == "INSERT" && follows) insert = objectCast<BlockReference>(o);
            else if (type == "INSERT") lastInsert = objectCast<BlockReference>(o);
        }
        close();
        if (inBlock) fault("bloc sans ENDBLK", "bloc(s) sans ENDBLK", lastWhere_);
        return nullptr;
    }

    // The record of the model or paper space, made when the file lacks it.
    BlockTableRecord* space(const char16_t* name)
    {
        if (auto* b = objectCast<BlockTableRecord>(peek(findRecord(db_, kBlockTable, name)))) return b;
        GroupList g{Group(2, name)};
        return blockRecord(g, nullptr);
    }

    void objects()
    {
        std::string type;
        size_t where;
        bool first = true;
        while (nextRecord(type, where)) {
            const ClassInfo* c = classFor(type, false);
            Object* o = make(type, c, false);
            ++objects_;
            if (first && objectCast<Dictionary>(o)) db_->setNamedObjectsDictionary(o->objectId());
            first = false;
        }
    }

    void finish()
    {
        // Handles for the objects that had none (every object of a genuine
        // R12 file), then for the layers and standard objects made below:
        // all above the file's $HANDSEED and every handle the file holds,
        // so that none takes the handle of an object or a reference of the
        // file.
        db_->reserveHandles(handseed_);
        for (uint32_t at : unhandled_) db_->setStubHandle(at, db_->handseed().value());
        unhandled_ = {};
        nameBlocks();
        for (int k = 0; k < 9; ++k)
            if (auto* t = objectCast<SymbolTable>(peek(db_->symbolTableId(k)))) t->reindex();
        blockEnds();
        db_->buildDefaults();
        laterReferences();
        // Names of blocks and styles read before their records, and the
        // layers that entities use but the LAYER table lacks.
        auto* layers = objectCast<SymbolTable>(peek(db_->layerTableId()));
        db_->forEachStub([&](ObjectStub* s) {
            auto* e = objectCast<Entity>(s->object);
            if (auto* l = objectCast<LayerTableRecord>(s->object); l && l->extras() && !l->extras()->pendingLinetype.empty()) {
                // A linetype named before its table (or a file without one).
                if (ObjectStub* lt = findRecord(db_, kLinetypeTable, l->extras()->pendingLinetype)) {
                    l->setLinetypeObjectId(ObjectId(lt));
                    l->extras()->pendingLinetype.clear();
                }
            }
            if (!e) return;
            e->resolveReferences(db_);
            if (e->layerId().isNull()) {
                const std::u16string name = e->extras() && !e->extras()->pendingLayer.empty() ? e->extras()->pendingLayer : u"0";
                if (!findRecord(db_, kLayerTable, name) && layers) {
                    // The file's name as it is, as for the records of its table.
                    auto* rec = new LayerTableRecord();
                    rec->setNameDirect(name);
                    rec->setLinetypeObjectId(db_->continuousLinetype());
                    ObjectId id;
                    db_->addObject(id, rec, layers->objectId());
                    layers->attach(id.stub());
                }
                e->resolvePendingNames(db_);
            }
            // Entities' lists are left as they grew: shrinking one holds
            // it twice for a moment, at the reading's peak.
            if (auto* b = objectCast<BlockTableRecord>(s->object)) b->reindexEntities();
        });
        std::vector<ClassRecord>& keep = db_->classRecords();
        keep = classRecords_;
        if (version_.empty() && tok_.binary()) version_ = tok_.binaryVersion();
        DxfVersion v = DxfVersion::R2013;
        if (version_ <= "AC1009") v = DxfVersion::R12;
        else if (version_ <= "AC1015") v = DxfVersion::R2000;
        else if (version_ <= "AC1018") v = DxfVersion::R2004;
        else if (version_ <= "AC1021") v = DxfVersion::R2007;
        else if (version_ <= "AC1024") v = DxfVersion::R2010;
        db_->setOriginalVersion(v);
    }

    // A block record whose BLOCK or ENDBLK the file lacks gets its own,
    // with handles, as a new block does.
    void blockEnds()
    {
        auto* table = objectCast<SymbolTable>(peek(db_->blockTableId()));
        if (!table) return;
        for (ObjectId id : table->recordIds()) {
            auto* b = objectCast<BlockTableRecord>(peek(id));
            if (!b) continue;
            ObjectStub* begin = b->blockBeginId().stub();
            ObjectStub* end = b->blockEndId().stub();
            const bool hasBegin = objectCast<BlockBegin>(peek(begin)), hasEnd = objectCast<BlockEnd>(peek(end));
            if (hasBegin && hasEnd) continue;
            if (blockRecordTable_ && !hasBegin) repaired("enregistrement(s) BLOCK_RECORD sans BLOCK", 0);
            ObjectId made;
            if (!hasBegin) {
                db_->addObject(made, new BlockBegin(), id);
                begin = made.stub();
            }
            if (!hasEnd) {
                db_->addObject(made, new BlockEnd(), id);
                end = made.stub();
            }
            b->setBeginEnd(begin, end);
        }
    }

    // Blocks that the file gives without any name become anonymous ones.
    void nameBlocks()
    {
        if (unnamed_.empty()) return;
        auto* table = objectCast<SymbolTable>(peek(db_->blockTableId()));
        int n = 0;
        for (ObjectStub* s : unnamed_) {
            auto* b = objectCast<BlockTableRecord>(s->object);
            if (!b || !b->name().empty()) continue;
            std::u16string name;
            do {
                name = u"*U" + widen(std::to_string(++n));
            } while (table && table->has(name));
            b->setNameDirect(name);
            b->setBlockFlags(b->blockFlags() | 1);
            if (table) table->reindex();
        }
    }

    // Dimension styles naming blocks (or other records) read after them.
    void laterReferences()
    {
        for (ObjectStub* s : laterNamed_) {
            Object* o = s->object;
            DxfFiler f(FilerType::File, db_);
            o->writeAllGroups(&f);
            GroupList& g = f.groups();
            for (size_t k = 0; k < g.size();) {
                if (g[k].kind == ValueKind::ObjectId && !g[k].id && !g[k].s.empty()) {
                    if (ObjectStub* r = findRecord(db_, tableOfName("DIMSTYLE", g[k].code), g[k].s)) {
                        g[k].id = r;
                        g[k].s.clear();
                    } else {
                        ++dropped_["référence(s) par nom sans objet"];
                        g.erase(g.begin() + static_cast<long>(k));
                        continue;
                    }
                }
                ++k;
            }
            o->readAllGroups(&f);
        }
        laterNamed_ = {};
    }

public:
    // What the reading repaired and what it dropped, in one line; empty
    // when nothing.
    std::string messageText() const
    {
        std::string fixed, lost;
        for (const auto& [what, nw] : repaired_)
            fixed += (fixed.empty() ? "" : ", ") + std::to_string(nw.first) + " " + what +
                     (nw.second ? " (" + tok_.place(nw.second) + ")" : std::string());
        for (const auto& [what, n] : dropped_) lost += (lost.empty() ? "" : ", ") + std::to_string(n) + " " + what;
        std::string r;
        if (!fixed.empty()) r = "réparé : " + fixed;
        if (!lost.empty()) r += (r.empty() ? "" : " ; ") + std::string("lu sans : ") + lost;
        return r;
    }

private:
    Database* db_;
    std::string_view data_;  // recovering read: the whole file
    Tokenizer tok_;
    bool tolerant_ = false;
    TextCodec codec_;
    RawGroup back_;
    std::string backText_;
    bool hasBack_ = false;
    size_t lastWhere_ = 0;
    GroupList buf_, groups_;
    size_t count_ = 0;
    DxfFiler filer_{FilerType::File, nullptr};
    std::unordered_map<std::string, const ClassInfo*> classCache_[2];
    std::vector<ClassRecord> classRecords_;
    std::vector<uint32_t> unhandled_;    // positions of the stubs made without a handle
    std::vector<ObjectStub*> unnamed_;     // block records without a name
    std::vector<ObjectStub*> laterNamed_;  // records with names to look up at the end
    std::map<std::string, size_t> dropped_;
    std::map<std::string, std::pair<size_t, size_t>> repaired_;  // what: how many, first place
    std::string section_;                  // the section being read
    bool sectionEnded_ = false;            // its end met without ENDSEC
    bool again_ = false;                   // the last record is given again
    std::string recordType_;
    size_t recordWhere_ = 0;
    bool blockRecordTable_ = false;        // the file has a BLOCK_RECORD table
    size_t variables_ = 0;                 // header variables read
    std::string unknownTable_;             // the table being skipped
    bool namedRefs_ = false, laterNames_ = false;
    std::string version_, codepage_;
    uint64_t handseed_ = 0;
    size_t objects_ = 0;
};

}  // namespace

namespace {

// A reading, then (the strict one failed) a recovering one when whole
// gives the file's bytes; when that fails too, the strict one's fault.
template <class MakeReader>
ErrorStatus readWith(Database* db, std::string* message, MakeReader make, const std::function<bool(std::string_view&)>& whole)
{
    const bool off = !db->undoRecording();
    db->disableUndoRecording(true);
    std::string fault;
    try {
        auto reader = make();
        reader.run();
        if (message) *message = reader.messageText();
        db->disableUndoRecording(off);
        return eOk;
    } catch (const DxfError& e) {
        fault = std::string("DXF : ") + e.what();
    } catch (const std::bad_alloc&) {
        fault = "DXF : mémoire insuffisante";
    } catch (const std::exception& e) {
        fault = std::string("DXF : ") + e.what();
    }
    db->clearAll();
    std::string_view bytes;
    if (fault != "DXF : mémoire insuffisante" && whole && whole(bytes)) {
        try {
            Reader reader(db, bytes, true);
            reader.run();
            if (message) *message = reader.messageText();
            db->disableUndoRecording(off);
            return eOk;
        } catch (const std::exception&) {
            db->clearAll();
        }
    }
    if (message) *message = fault;
    db->disableUndoRecording(off);
    return eBadDxfFile;
}

bool isRealDwg(std::string_view head, std::string* message)
{
    if (head.size() >= 6 && head.substr(0, 4) == "AC10" && std::isdigit(static_cast<unsigned char>(head[4])) &&
        std::isdigit(static_cast<unsigned char>(head[5]))) {
        if (message) *message = "fichier DWG : seul le DXF est lu (enregistrez-le en DXF)";
        return true;
    }
    return false;
}

}  // namespace

ErrorStatus readDxfInto(Database* db, std::string_view bytes, std::string* message)
{
    if (isRealDwg(bytes, message)) return eDwgNeedsRecovery;
    return readWith(db, message, [&] { return Reader(db, bytes); }, [&](std::string_view& all) {
        all = bytes;
        return true;
    });
}

ErrorStatus readDxfStream(Database* db, std::function<size_t(char*, size_t)> read, std::string* message,
                          const std::function<bool(std::string&)>& whole)
{
    // The first bytes tell a real DWG; they are then given to the reader.
    std::string head(6, '\0');
    size_t got = 0;
    while (got < head.size()) {
        const size_t n = read(head.data() + got, head.size() - got);
        if (n == 0) break;
        got += n;
    }
    head.resize(got);
    if (isRealDwg(head, message)) return eDwgNeedsRecovery;
    size_t given = 0;
    auto chained = [&, read = std::move(read)](char* out, size_t n) -> size_t {
        if (given < head.size()) {
            const size_t k = std::min(n, head.size() - given);
            std::memcpy(out, head.data() + given, k);
            given += k;
            return k;
        }
        return read(out, n);
    };
    std::string bytes;
    return readWith(db, message, [&] { return Reader(db, Tokenizer::Reader(chained)); }, [&](std::string_view& all) {
        if (!whole || !whole(bytes)) return false;
        all = bytes;
        return true;
    });
}

}  // namespace cad
