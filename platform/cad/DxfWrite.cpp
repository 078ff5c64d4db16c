// The DXF writer: ASCII and binary files of R12 to 2013.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

#include "platform/cad/Dxf.h"
#include "platform/cad/Entities.h"
#include "platform/cad/EntityRecords.h"
#include "platform/cad/Internal.h"
#include "platform/cad/Objects.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/encoding.h"

namespace cad {

// Writes a real as DXF text that always carries a decimal point or an exponent, so a reader cannot
// take it for an integer. A precision of 16 or more, or a negative one, asks for the shortest text
// that reads back to the same double. Anything lower gives that many decimals, less the trailing
// zeros: 2.5 at precision 4 goes from "2.5000" to "2.5".
std::string realText(double v, int precision)
{
    char buf[64];
    // Infinities and NaN have no DXF spelling, so they are written as zero.
    if (!std::isfinite(v)) v = 0;
    std::to_chars_result r;
    if (precision >= 16 || precision < 0) {
        r = std::to_chars(buf, buf + sizeof buf, v);
    } else {
        r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, precision);
        // Trailing zeros go, the decimal point stays.
        char* e = r.ptr;
        // The search for a point protects whole numbers: at precision 0, 100 prints as "100" and
        // its zeros must stay.
        if (std::memchr(buf, '.', static_cast<size_t>(e - buf))) {
            while (e > buf && e[-1] == '0') --e;
            r.ptr = e;
        }
        // At precision 0, -0.3 rounds to "-0"; the sign is taken off here.
        if (r.ptr - buf == 2 && buf[0] == '-' && buf[1] == '0') {
            buf[0] = '0';
            r.ptr = buf + 1;
        }
    }
    std::string s(buf, r.ptr);
    // The shortest form of a negative zero is "-0", which did not pass through the branch above.
    if (s == "-0") s = "0";
    // A bare "3" becomes "3.0" and "1e+20" is left alone. A text stripped down to its point, such
    // as "7." from 7 at precision 3, gets one zero back.
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    else if (s.back() == '.') s += "0";
    return s;
}

namespace {

// What a CLASS record needs for classes that neither a custom class nor the database's own class
// list describes. classes() turns to this table after those two sources.
struct BuiltinClass {
    const char* dxf;
    const char* cls;
    const char* app;
    // Goes out as group 90 of the CLASS record.
    int flags;
    bool entity;
};
const BuiltinClass kClasses[] = {
    {"LAYOUT", "AcDbLayout", "ObjectDBX Classes", 0, false},
    {"SORTENTSTABLE", "AcDbSortentsTable", "ObjectDBX Classes", 0, false},
    {"IMAGEDEF", "AcDbRasterImageDef", "ISM", 0, false},
    {"IMAGEDEF_REACTOR", "AcDbRasterImageDefReactor", "ISM", 1, false},
    {"IMAGE", "AcDbRasterImage", "ISM", 2175, true},
};

// Decides whether an entity can go into an R12 file under its own name. entity() converts or drops
// the others, and replaced() uses the same test on a proposed substitute.
bool r12Entity(const std::string& n)
{
    // A DIMENSION goes as its block: the readers of R12 files show that.
    static const std::set<std::string> k = {"LINE", "POINT", "CIRCLE", "ARC", "TRACE", "SOLID", "TEXT", "SHAPE",
                                            "INSERT", "ATTDEF", "ATTRIB", "POLYLINE", "VERTEX", "SEQEND", "3DFACE",
                                            "BLOCK", "ENDBLK"};
    return k.count(n) != 0;
}

// The group codes let through to an R12 file. A colour in 62 or extended data in 1001 passes,
// while subclass markers (100), application brackets (102) and handle references such as 330 do
// not.
bool r12Code(int c)
{
    return c < 100 || (c >= 210 && c <= 239) || c == 999 || c >= 1000;
}

// Thrown by code() when the caller's sink refuses bytes and caught in writeDxfTo, so the many
// small writing methods need no return value to check.
struct SpillFailed {};

// Turns a database into DXF groups. Each object writes its groups into the shared filer_, then
// they are filtered and sent through group() to str(), real() or integer(), which all begin with
// code(). Since filer_ is reused, a loop over its groups must be finished before the next object
// is written. For R12, entities the format lacks are converted or dropped along the way, and both
// are counted for the report.
class Writer {
public:
    // The output string and the sink are held by reference and pointer, so both must outlive the
    // writer. R12 gets no sink because run() later cuts the body out of the string and puts the
    // header before it, which needs all the bytes still there.
    Writer(const Database* db, const SaveOptions& o, std::string& out,
           const std::function<bool(std::string_view)>& spill)
        : db_(db), opt_(o), out_(out), spill_(o.version == DxfVersion::R12 ? nullptr : &spill),
          r12_(o.version == DxfVersion::R12),
          utf8_(o.version >= DxfVersion::R2007), filer_(FilerType::File, const_cast<Database*>(db), o.version)
    {
    }

    void run()
    {
        // The length is given because the signature ends in a NUL that belongs to the file: 18
        // letters and spaces, CR, LF, 0x1A and the NUL make 22.
        if (opt_.binary) out_.append("AutoCAD Binary DXF\r\n\x1a", 22);
        if (r12_) {
            // The shapes of converted entities take handles after those
            // written: the header, with the seed, is written once they are.
            nextHandle_ = 1;
            for (const ObjectStub* s : db_->allStubs())
                if (live(s) && written(s->object)) nextHandle_ = std::max(nextHandle_, s->handle + 1);
            // Marks the place just after the binary signature, or the start in a text file, where
            // the header has to be inserted.
            const size_t at = out_.size();
            tables();
            blocks();
            entities();
            otherSections();
            str(0, "EOF");
            std::string body = out_.substr(at);
            out_.resize(at);
            header();
            out_ += body;
            return;
        }
        header();
        classes();
        tables();
        blocks();
        entities();
        objects();
        otherSections();
        str(0, "EOF");
    }

    // What an R12 file could not hold as it was: "converties : 2 MTEXT en
    // TEXT, ... ; non écrites : 1 XLINE"; empty when nothing.
    std::string r12Report() const
    {
        // Both maps are filled only while writing R12, so other versions give an empty report.
        // Three lightweight polylines and one XLINE give "DXF R12 : converties : 3 LWPOLYLINE en
        // POLYLINE ; non écrites (sans équivalent en R12) : 1 XLINE".
        std::string c, d;
        for (const auto& [what, n] : converted_) c += (c.empty() ? "" : ", ") + std::to_string(n) + " " + what;
        for (const auto& [what, n] : dropped_) d += (d.empty() ? "" : ", ") + std::to_string(n) + " " + what;
        std::string r;
        if (!c.empty()) r = "converties : " + c;
        if (!d.empty()) r += (r.empty() ? "" : " ; ") + std::string("non écrites (sans équivalent en R12) : ") + d;
        return r.empty() ? r : "DXF R12 : " + r;
    }

private:
    // --- Low level ---------------------------------------------------------
    void code(int c)
    {
        // Every group starts here: past a megabyte the bytes go out.
        if (spill_ && *spill_ && out_.size() >= kSpill) {
            // The check runs before a group begins, so a chunk handed over never ends inside a
            // group. The buffer is emptied only after the sink accepted it.
            if (!(*spill_)(out_)) throw SpillFailed{};
            out_.clear();
        }
        if (opt_.binary) {
            // R12 binary files hold a code in one byte. The value 255 announces a two-byte code,
            // so 255 itself has to take the long form too: 1001 becomes FF E9 03 on a
            // little-endian machine.
            if (r12_) {
                if (c >= 0 && c < 255) out_.push_back(static_cast<char>(c));
                else {
                    out_.push_back(static_cast<char>(255));
                    const int16_t v = static_cast<int16_t>(c);
                    out_.append(reinterpret_cast<const char*>(&v), 2);
                }
            } else {
                // Later binary files use two bytes for every code, in the machine's byte order.
                const int16_t v = static_cast<int16_t>(c);
                out_.append(reinterpret_cast<const char*>(&v), 2);
            }
            return;
        }
        char buf[16];
        auto r = std::to_chars(buf, buf + sizeof buf, c);
        const size_t n = static_cast<size_t>(r.ptr - buf);
        // Text codes are right-aligned to three columns: 0 becomes two spaces and "0", while 1001
        // stays as it is.
        if (n < 3) out_.append(3 - n, ' ');
        out_.append(buf, n);
        out_.append("\r\n");
    }

    // The value ends with a NUL in binary and with a line end in text. It must contain neither,
    // which is why names come through plain() and drawing text through encode().
    void str(int c, std::string_view s)
    {
        code(c);
        if (opt_.binary) {
            out_.append(s);
            out_.push_back('\0');
        } else {
            out_.append(s);
            out_.append("\r\n");
        }
    }

    // A name the file gave as it was (a record's type, a header variable,
    // a section): a control character in it would end its line or string.
    static std::string plain(std::string_view s)
    {
        std::string r(s);
        for (char& c : r)
            if (static_cast<unsigned char>(c) < 0x20) c = '?';
        return r;
    }

    // Text in the file's encoding, control characters in caret notation.
    std::string encode(std::u16string_view s) const
    {
        // From 2007 on the text is UTF-8, before that it is Windows-1252 with escapes for what
        // that page lacks. The caret notation is applied first, in both cases.
        std::string r;
        r.reserve(s.size());
        if (utf8_) {
            bool ascii = true;
            // Plain ASCII without carets needs no conversion, so it skips the two passes below.
            for (char16_t ch : s)
                if (ch >= 0x80 || ch < 0x20 || ch == u'^') ascii = false;
            if (ascii) {
                for (char16_t ch : s) r.push_back(static_cast<char>(ch));
                return r;
            }
        }
        std::u16string esc;
        esc.reserve(s.size());
        for (char16_t ch : s) {
            if (ch < 0x20) {
                esc.push_back(u'^');
                // Adding 0x40 gives the letter of the caret notation: a tab, 9, becomes "^I", and
                // a line feed becomes "^J".
                esc.push_back(static_cast<char16_t>(ch + u'@'));
            } else if (ch == u'^') {
                // A caret that was in the text gets a space after it. Without that, "a^J" would
                // read back as a line feed.
                esc.append(u"^ ");
            } else {
                esc.push_back(ch);
            }
        }
        if (utf8_) return utf16ToUtf8(esc);
        for (char16_t ch : esc) {
            const int b = sys::unicodeToCp1252(ch);
            if (b >= 0) {
                r.push_back(static_cast<char>(b));
            } else {
                char buf[12];
                // The escape is made per UTF-16 unit: an omega gives \U+03A9, and a character
                // outside the basic plane gives two escapes, one for each surrogate.
                std::snprintf(buf, sizeof buf, "\\U+%04X", static_cast<unsigned>(ch));
                r.append(buf);
            }
        }
        return r;
    }

    // A binary file takes the whole double, so precision matters to text files only.
    void real(int c, double v, int precision)
    {
        code(c);
        if (opt_.binary) {
            out_.append(reinterpret_cast<const char*>(&v), 8);
            return;
        }
        int p = opt_.precision;
        // A group may ask for fewer decimals than the save options but not for more; a negative
        // value means it has no wish of its own.
        if (precision >= 0 && precision < p) p = precision;
        out_.append(realText(v, p));
        out_.append("\r\n");
    }

    // The kind sets the number of bytes in a binary file. There it must match what the code
    // implies, or a reader would lose its place in all that follows. In text it affects only the
    // padding.
    void integer(int c, int64_t v, ValueKind k)
    {
        code(c);
        if (opt_.binary) {
            switch (k) {
            case ValueKind::Int16: {
                // Wider values are cut to the size of the code's type.
                const int16_t x = static_cast<int16_t>(v);
                out_.append(reinterpret_cast<const char*>(&x), 2);
                break;
            }
            case ValueKind::Int32: {
                const int32_t x = static_cast<int32_t>(v);
                out_.append(reinterpret_cast<const char*>(&x), 4);
                break;
            }
            case ValueKind::Bool: out_.push_back(static_cast<char>(v ? 1 : 0)); break;
            default: out_.append(reinterpret_cast<const char*>(&v), 8); break;
            }
            return;
        }
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        std::string_view t(buf, static_cast<size_t>(r.ptr - buf));
        // 16-bit values are right-aligned to six columns; the wider ones are written without
        // padding.
        if (t.size() < 6 && k == ValueKind::Int16) out_.append(6 - t.size(), ' ');
        out_.append(t);
        out_.append("\r\n");
    }

    void group(const Group& g)
    {
        // A group's own kind may differ from the code's (read from a list);
        // the file follows the code.
        ValueKind k = groupCodeType(g.code);
        // Codes without a known type are written as strings.
        if (k == ValueKind::None || k == ValueKind::EntityName) k = ValueKind::String;
        switch (k) {
        case ValueKind::Point: {
            const int yc = g.code == 210 ? 220 : g.code + 10, zc = g.code == 210 ? 230 : g.code + 20;
            real(g.code, g.d[0], g.precision);
            real(yc, g.d[1], g.precision);
            // The third coordinate is left out only for a group that is itself a two-dimensional
            // point. A group of another kind under a point code writes all three.
            if (g.dim != 2 || g.kind != ValueKind::Point) real(zc, g.d[2], g.precision);
            break;
        }
        case ValueKind::Real:
            // An integer stored under a real code is converted, since its value sits in another
            // field of the group.
            real(g.code, g.kind == ValueKind::Real || g.kind == ValueKind::Point ? g.d[0] : static_cast<double>(g.i), g.precision);
            break;
        case ValueKind::Int16:
        case ValueKind::Int32:
        case ValueKind::Int64:
        case ValueKind::Bool:
            // The opposite case: a real under an integer code loses its fraction, so 2.9 is
            // written as 2.
            integer(g.code, g.kind == ValueKind::Real ? static_cast<int64_t>(g.d[0]) : g.i, k);
            break;
        case ValueKind::Binary:
            if (opt_.binary) {
                // Chunks of at most 127 bytes, as the platform writes them.
                std::string_view b = g.b;
                // The test comes last so that empty data still writes one group with length zero.
                // 300 bytes go out as three groups of 127, 127 and 46.
                do {
                    const size_t n = std::min<size_t>(b.size(), 127);
                    code(g.code);
                    // The length is a single byte in front of the data, and the limit of 127 keeps
                    // it within a signed char.
                    out_.push_back(static_cast<char>(n));
                    out_.append(b.substr(0, n));
                    b.remove_prefix(n);
                } while (!b.empty());
            } else {
                static const char kHex[] = "0123456789ABCDEF";
                std::string_view b = g.b;
                do {
                    // The same chunks in hexadecimal, so a full line has 254 digits.
                    const size_t n = std::min<size_t>(b.size(), 127);
                    std::string h;
                    for (size_t j = 0; j < n; ++j) {
                        // Without the unsigned cast, a byte from 0x80 up could be negative and
                        // index outside the digits.
                        h.push_back(kHex[static_cast<unsigned char>(b[j]) >> 4]);
                        h.push_back(kHex[static_cast<unsigned char>(b[j]) & 15]);
                    }
                    str(g.code, h);
                    b.remove_prefix(n);
                } while (!b.empty());
            }
            break;
        case ValueKind::ObjectId: {
            // A null reference is written as handle 0, so the group is still there for readers
            // that count on it.
            const uint64_t h = g.id ? g.id->handle : 0;
            str(g.code, Handle(h).text());
            break;
        }
        default:
            str(g.code, encode(g.s));
            break;
        }
    }

    // --- Objects -----------------------------------------------------------
    void object(const Object* o, std::string_view nameOverride = {})
    {
        // Writes one object: its type in group 0, then the groups it produces itself. The override
        // serves where the file's type name is not the object's own, as for table records and
        // unnamed proxies.
        const std::string name = nameOverride.empty() ? dxfNameOf(o) : std::string(nameOverride);
        filer_.reset(FilerType::File);
        o->writeAllGroups(&filer_);
        // Must come before the output, while the entries can still be taken out of the list.
        if (objectCast<Dictionary>(o)) dropEntries(filer_.groups());
        str(0, plain(name));
        // An object with no stub has no handle in the database, so it takes the next free one.
        // Handles in use by the database's written objects were passed over in run().
        if (r12_ && !o->stub()) newHandle();  // a shape made for the file
        int inApp = 0;
        for (const Group& g : filer_.groups()) {
            if (r12_) {
                if (g.code == 102) {
                    // Application data sits between a 102 group starting with "{" and a closing
                    // 102. Both brackets and all groups between them are skipped, even those whose
                    // codes R12 would accept.
                    inApp = !g.s.empty() && g.s[0] == u'{';
                    continue;
                }
                if (inApp || !r12Code(g.code) || g.code == 100) continue;
                if (g.code == 5 && o->isKindOf(SymbolTable::desc())) continue;
            }
            group(g);
        }
    }

    // A stub can outlast its object or stand for an erased one kept for undo; neither may be
    // written.
    bool live(const ObjectStub* s) const { return s && s->object && !(s->flags & ObjectStub::kErased); }

    // Objects of the OBJECTS section left out of the file although not
    // erased: those under an erased owner (the extension dictionary and
    // fields of an erased text) and records of an erased entity. They stay
    // in the drawing, for undo.
    bool dropped(const ObjectStub* s)
    {
        // Walks up the owners: one that is not live, or is dropped itself, takes down everything
        // beneath it. Answers are remembered for the writer's life, so the database must not
        // change during a save.
        if (!live(s)) return true;
        if (auto it = droppedMemo_.find(s); it != droppedMemo_.end()) return it->second;
        droppedMemo_[s] = false;  // an ownership loop ends here
        const Object* o = s->object;
        const ObjectStub* owner = o->ownerId().stub();
        // Only owners in the same database count, and an object that owns itself is not followed.
        // An object without an owner is judged by orphanRecord alone.
        const bool out = (owner && owner != s && (owner->db == s->db) && dropped(owner)) || records::orphanRecord(o);
        droppedMemo_[s] = out;
        return out;
    }

    // Objects an R12 file holds.
    static bool written(const Object* o)
    {
        // Used by run() to find the highest handle in use. Block records are left out because
        // tables() writes no block table for R12.
        if (objectCast<SymbolTableRecord>(o)) return !objectCast<BlockTableRecord>(o);
        if (auto* e = objectCast<Entity>(o)) return r12Entity(dxfNameOf(e)) || objectCast<LwPolyline>(e);
        return false;
    }

    void entity(const ObjectStub* s)
    {
        const auto* o = objectCast<Entity>(s->object);
        if (!o) return;  // a block's list holds entities only
        std::string name = dxfNameOf(o);
        if (r12_ && !r12Entity(name)) {
            if (auto* lw = objectCast<LwPolyline>(o)) {
                lwAsPolyline(lw);
                ++converted_["LWPOLYLINE en POLYLINE"];
                return;
            }
            if (replaced(o, name)) return;
            R12Shapes shapes;
            // Fills the shapes and returns the name of what they became; an empty name means there
            // is no conversion.
            const std::string to = r12Shapes(o, const_cast<Database*>(db_), shapes);
            if (to.empty()) {
                ++dropped_[name];
                return;
            }
            ++converted_[name + " en " + to];
            for (const R12Polyline& pl : shapes.polylines) polyline(o, pl);
            for (const auto& e : shapes.entities) object(e.get());
            return;
        }
        // A proxy that has lost its original type name still needs something in group 0.
        if (objectCast<ProxyEntity>(o) && name.empty()) name = "ACAD_PROXY_ENTITY";
        object(o, name);
        // Polylines and block references own a run of sub-entities. Those have to follow directly
        // and be closed by a SEQEND, since their position in the file ties them to their owner.
        const std::vector<ObjectStub*>* subs = nullptr;
        const ObjectStub* seqend = nullptr;
        if (auto* p = objectCast<PolylineBase>(o)) {
            subs = &p->subStubs();
            seqend = p->seqendId().stub();
        } else if (auto* b = objectCast<BlockReference>(o)) {
            subs = &b->subStubs();
            seqend = b->seqendId().stub();
            bool any = false;
            for (const ObjectStub* x : *subs)
                if (live(x)) any = true;
            // An insert without live attributes has no run to close. A polyline gets its SEQEND
            // even with no vertices.
            if (!any) return;
        }
        if (!subs) return;
        for (const ObjectStub* x : *subs)
            if (live(x)) object(x->object);
        if (live(seqend)) {
            object(seqend->object);
        } else {
            // The database has no live end marker for this run, so a bare one is written.
            str(0, "SEQEND");
            if (r12_) newHandle();
        }
    }

    // What the entity's class gives an old file in its place (a custom
    // entity's classic polyline ...), written with its vertices.
    bool replaced(const Entity* e, const std::string& name)
    {
        Entity* rep = nullptr;
        ObjectId repId;
        bool exchange = false;
        // The replacement is accepted only on success with an entity returned; otherwise entity()
        // goes on to the general shapes.
        if (e->decomposeForSave(opt_.version, rep, repId, exchange) != eOk || !rep) return false;
        // The replacement belongs to the writer from here on and is deleted on each way out.
        std::unique_ptr<Entity> keep(rep);
        const std::string to = dxfNameOf(rep);
        // A substitute that R12 does not know either is of no use.
        if (!r12Entity(to)) return false;
        ++converted_[name + " en " + to];
        object(rep);
        if (auto* p = objectCast<PolylineBase>(rep)) {
            for (const ObjectStub* x : p->subStubs())
                if (x && x->object) object(x->object);
            str(0, "SEQEND");
            newHandle();
            str(8, encode(rep->layer()));
        }
        return true;
    }

    // An LWPOLYLINE as the 2D POLYLINE of R12.
    void lwAsPolyline(const LwPolyline* lw)
    {
        // Points and bulges are filled in step, one for each vertex, and polyline() relies on that
        // when it looks up the widths by the same index. The elevation is carried apart, so z
        // stays 0.
        R12Polyline pl;
        pl.normal = lw->normal();
        pl.elevation = lw->elevation();
        pl.closed = lw->isClosed();
        for (const auto& v : lw->vertices()) {
            pl.pts.push_back({v.x, v.y, 0});
            pl.bulges.push_back(v.bulge);
        }
        polyline(lw, pl, lw);
    }

    // A POLYLINE of R12 with the properties of an entity.
    void polyline(const Entity* props, const R12Polyline& pl, const LwPolyline* lw = nullptr)
    {
        // Builds temporary polyline and vertex objects so that their own writing code produces the
        // groups. The properties come from the source entity. If lw is given, it must have at
        // least as many vertices as there are points.
        std::unique_ptr<PolylineBase> p;
        if (pl.is3d) p = std::make_unique<Polyline3d>();
        else p = std::make_unique<Polyline2d>();
        p->setPropertiesFrom(props);
        if (pl.is3d) {
            p->setPolylineFlags(8);
        } else {
            p->setNormal(pl.normal);
            p->setElevation(pl.elevation);
        }
        p->setClosed(pl.closed);
        if (lw) {
            p->setThickness(lw->thickness());
            if (lw->constantWidth() != 0) p->setDefaultWidths(lw->constantWidth(), lw->constantWidth());
        }
        filer_.reset(FilerType::File);
        p->writeAllGroups(&filer_);
        str(0, "POLYLINE");
        newHandle();
        // Group 5 is skipped because newHandle() has just written one.
        for (const Group& g : filer_.groups())
            if (r12Code(g.code) && g.code != 100 && g.code != 5) group(g);
        for (size_t k = 0; k < pl.pts.size(); ++k) {
            // In 2D the height is in the polyline's elevation, so z is forced to 0. A list of
            // bulges shorter than the points is completed with 0, a straight segment.
            Vertex vx(pl.is3d ? pl.pts[k] : Point3(pl.pts[k].x, pl.pts[k].y, 0), k < pl.bulges.size() ? pl.bulges[k] : 0);
            vx.setPropertiesFrom(props);
            if (pl.is3d) vx.setVertexFlags(32);
            if (lw) vx.setWidths(lw->vertices()[k].startWidth, lw->vertices()[k].endWidth);
            filer_.reset(FilerType::File);
            vx.writeAllGroups(&filer_);
            str(0, "VERTEX");
            newHandle();
            for (const Group& g : filer_.groups())
                if (r12Code(g.code) && g.code != 100) group(g);
        }
        str(0, "SEQEND");
        newHandle();
        str(8, encode(props->layer()));
    }

    // Has to follow the group 0 of the record it names. In R12 the final value becomes the handle
    // seed, so no handle may be given out once header() has run.
    void newHandle() { str(5, Handle(nextHandle_++).text()); }

    // --- Sections ----------------------------------------------------------
    void section(const char* name)
    {
        // The caller closes the section with its own ENDSEC.
        str(0, "SECTION");
        str(2, name);
    }

    // For R12 this runs last although it stands first in the file, because the seed is not known
    // before.
    void header()
    {
        section("HEADER");
        str(9, "$ACADVER");
        str(1, acadVer(opt_.version));
        if (!r12_ || true) {
            str(9, "$DWGCODEPAGE");
            str(3, "ANSI_1252");
        }
        str(9, "$HANDSEED");
        // R12 holds fewer objects than the database (no dictionaries, no
        // layouts): the seed follows those written, so that a file read and
        // written again keeps it.
        str(5, Handle(r12_ ? nextHandle_ : db_->handseed().value()).text());
        if (r12_) {
            str(9, "$HANDLING");
            integer(70, 1, ValueKind::Int16);
        }
        for (const std::string& n : db_->headerVariableNames()) {
            // These four are settled by the writer itself; the stored values describe the file
            // that was read and would appear a second time.
            if (n == "$ACADVER" || n == "$DWGCODEPAGE" || n == "$HANDSEED" || n == "$HANDLING") continue;
            const GroupList* v = db_->headerVariable(n);
            if (!v) continue;
            if (r12_) {
                // One group that R12 cannot hold drops the whole variable, as a name with part of
                // its values would mislead a reader.
                bool ok = true;
                for (const Group& g : *v)
                    if (!r12Code(g.code) || g.kind == ValueKind::ObjectId) ok = false;
                if (!ok) continue;
            }
            str(9, plain(n));
            for (const Group& g : *v) group(g);
        }
        str(0, "ENDSEC");
    }

    // Describes the non-standard classes the written objects belong to. The sources are tried in
    // order of preference: custom classes known to the program, records from the database, the
    // built-in table, then proxies.
    void classes()
    {
        section("CLASSES");
        // The type names present among the objects to be written; registered and built-in classes
        // without an instance get no record.
        std::set<std::string> used;
        std::map<std::string, const ClassInfo*> custom;
        for (const ObjectStub* s : db_->allStubs()) {
            if (dropped(s)) continue;
            const ClassInfo* c = s->object->isA();
            if (c->custom) custom[c->dxfName] = c;
            used.insert(dxfNameOf(s->object));
        }
        std::set<std::string> done;
        auto write = [&](const std::string& dxf, const std::string& cls, const std::string& app, int flags,
                         int wasProxy, bool entity) {
            // The first description of a type name wins, so the order of the calls below is what
            // sets the priority.
            if (done.count(dxf)) return;
            done.insert(dxf);
            str(0, "CLASS");
            str(1, encode(widen(dxf)));
            str(2, encode(widen(cls)));
            str(3, encode(widen(app)));
            integer(90, flags, ValueKind::Int32);
            if (opt_.version >= DxfVersion::R2004) {
                // The instance count, in group 91, follows the same dropped() rule as the output,
                // so erased objects are not counted. It scans the database once for each class
                // written.
                int64_t count = 0;
                for (const ObjectStub* s : db_->allStubs())
                    if (!dropped(s) && dxfNameOf(s->object) == dxf) ++count;
                integer(91, count, ValueKind::Int32);
            }
            integer(280, wasProxy, ValueKind::Int16);
            integer(281, entity ? 1 : 0, ValueKind::Int16);
        };
        for (const auto& [dxf, c] : custom) write(dxf, c->name, c->appName, c->proxyFlags, 0, c->isEntity());
        for (const ClassRecord& r : db_->classRecords())
            if (used.count(r.dxfName)) {
                // A registered class now known keeps its own description.
                auto it = custom.find(r.dxfName);
                if (it != custom.end()) continue;
                write(r.dxfName, r.className, r.appName, r.proxyFlags, r.wasProxy, r.isEntity);
            }
        for (const BuiltinClass& b : kClasses)
            if (used.count(b.dxf)) write(b.dxf, b.cls, b.app, b.flags, 0, b.entity);
        // Proxies of classes that the file did not list.
        for (const ObjectStub* s : db_->allStubs()) {
            if (!live(s)) continue;
            // A proxy without a class name uses its DXF name for both. The 1 passed here marks the
            // class as unknown to the program when the file was written.
            if (auto* p = objectCast<ProxyEntity>(s->object))
                write(p->originalDxfName(), p->originalClassName().empty() ? p->originalDxfName() : p->originalClassName(),
                      p->proxyData().appName, p->proxyFlags(), 1, true);
            else if (auto* q = objectCast<ProxyObject>(s->object))
                write(q->originalDxfName(), q->originalClassName().empty() ? q->originalDxfName() : q->originalClassName(),
                      q->proxyData().appName, q->proxyData().proxyFlags, 1, false);
        }
        str(0, "ENDSEC");
    }

    // Writes each table as its own head groups, then its records, then ENDTAB. A table missing
    // from the database is passed over.
    void tables()
    {
        section("TABLES");
        const int order[] = {kViewportTable, kLinetypeTable, kLayerTable, kTextStyleTable, kViewTable,
                             kUcsTable,      kRegAppTable,   kDimStyleTable, kBlockTable};
        for (int k : order) {
            if (k == kBlockTable && r12_) continue;
            auto* t = objectCast<SymbolTable>(peek(db_->symbolTableId(k)));
            if (!t) continue;
            // The head groups must all be out before the first record, because object() reuses the
            // same filer.
            filer_.reset(FilerType::File);
            t->writeAllGroups(&filer_);
            str(0, "TABLE");
            str(2, tableName(k));
            for (const Group& g : filer_.groups()) {
                if (r12_ && (!r12Code(g.code) || g.code == 100 || g.code == 5 || g.code == 71)) continue;
                group(g);
            }
            for (ObjectId id : t->recordIds()) {
                const auto* rec = objectCast<SymbolTableRecord>(peek(id));
                if (!rec) continue;
                if (r12_ && k == kLinetypeTable) {
                    // R12 knows no BYBLOCK and BYLAYER linetypes.
                    const std::u16string n = foldName(rec->name());
                    if (n == u"BYBLOCK" || n == u"BYLAYER") continue;
                }
                // A record's type is the same name as in its table's group 2.
                object(rec, tableName(k));
            }
            str(0, "ENDTAB");
        }
        str(0, "ENDSEC");
    }

    // Gives the R12 names of the two main spaces, and an empty string in all other cases; blocks()
    // uses the empty result as its test.
    std::string blockName(const BlockTableRecord* b) const
    {
        const std::u16string f = foldName(b->name());
        if (r12_ && f == u"*MODEL_SPACE") return "$Model_Space";
        if (r12_ && f == u"*PAPER_SPACE") return "$Paper_Space";
        return {};
    }

    // Writes each block as a begin, its entities and an end. It covers the spaces as well, though
    // the two main ones stay empty here because entities() holds their contents.
    void blocks()
    {
        section("BLOCKS");
        auto* table = objectCast<SymbolTable>(peek(db_->blockTableId()));
        if (table)
            for (ObjectId id : table->recordIds()) {
                // The reader lets no other kind into the table; a record of
                // another kind would be no block to write.
                auto* b = objectCast<BlockTableRecord>(peek(id));
                if (!b) continue;
                const std::u16string f = foldName(b->name());
                // The names must match in full, so a further layout's block such as *Paper_Space0
                // is not caught and its entities are written inside the block.
                const bool activeSpace = f == u"*MODEL_SPACE" || f == u"*PAPER_SPACE";
                if (live(b->blockBeginId().stub())) {
                    if (r12_ && !blockName(b).empty()) {
                        filer_.reset(FilerType::File);
                        b->blockBeginId().stub()->object->writeAllGroups(&filer_);
                        str(0, "BLOCK");
                        for (const Group& g : filer_.groups()) {
                            if (!r12Code(g.code) || g.code == 100 || g.code == 102) continue;
                            // Both name groups of the begin must change together, or the block
                            // would carry two names.
                            if (g.code == 2 || g.code == 3) str(g.code, blockName(b));
                            else group(g);
                        }
                    } else {
                        object(b->blockBeginId().stub()->object);
                    }
                } else {
                    // A block without a live begin still needs one for the section to parse. The
                    // temporary one gets the block record as its owner, as a real one would; the
                    // end below is handled alike.
                    BlockBegin tmp;
                    tmp.setOwnerStub(b->stub());
                    object(&tmp);
                }
                if (!activeSpace)
                    for (ObjectStub* s : b->entityStubs())
                        if (live(s)) entity(s);
                if (live(b->blockEndId().stub())) object(b->blockEndId().stub()->object);
                else {
                    BlockEnd tmp;
                    tmp.setOwnerStub(b->stub());
                    object(&tmp);
                }
            }
        str(0, "ENDSEC");
    }

    // Model space goes first, then paper space, each in the order of its block's entity list.
    void entities()
    {
        section("ENTITIES");
        for (ObjectId space : {db_->modelSpaceId(), db_->paperSpaceId()}) {
            auto* b = objectCast<BlockTableRecord>(peek(space));
            if (!b) continue;
            for (ObjectStub* s : b->entityStubs())
                if (live(s)) entity(s);
        }
        str(0, "ENDSEC");
    }

    // A dictionary's entries whose objects are left out go too.
    void dropEntries(GroupList& groups)
    {
        // R12 files have no OBJECTS section, so there is nothing to prune.
        if (r12_) return;
        GroupList kept;
        kept.reserve(groups.size());
        for (size_t k = 0; k < groups.size(); ++k) {
            const Group& g = groups[k];
            // An entry is a name in group 3 followed by its reference in 350 or 360, and the two
            // must go together. If "A" points to a dropped object and "B" to a live one, only B's
            // pair is kept.
            if (g.code == 3 && k + 1 < groups.size() && (groups[k + 1].code == 350 || groups[k + 1].code == 360) &&
                groups[k + 1].id && dropped(groups[k + 1].id)) {
                ++k;
                continue;
            }
            kept.push_back(g);
        }
        groups.swap(kept);
    }

    void objects()
    {
        section("OBJECTS");
        std::vector<const ObjectStub*> all;
        for (const ObjectStub* s : db_->allStubs()) {
            if (dropped(s)) continue;
            const Object* o = s->object;
            // These have already been written in the tables, blocks and entities sections.
            if (objectCast<Entity>(o) || objectCast<SymbolTable>(o) || objectCast<SymbolTableRecord>(o)) continue;
            all.push_back(s);
        }
        // The order of handles makes the output independent of the order in which the database
        // lists its stubs.
        std::sort(all.begin(), all.end(), [](const ObjectStub* a, const ObjectStub* b) { return a->handle < b->handle; });
        const ObjectStub* nod = db_->namedObjectsDictionaryId().stub();
        // The named objects dictionary is the root of the section and comes first whatever its
        // handle, so the loop below passes over it.
        if (live(nod)) object(nod->object);
        for (const ObjectStub* s : all)
            if (s != nod) object(s->object);
        str(0, "ENDSEC");
    }

    // The sections of the file read that the host does not use, where the
    // version written has them: a preview from 2000 on, the ACDSDATA of
    // 3D solids from 2013 on, any other in its own version or a later one.
    void otherSections()
    {
        for (const RawSection& sec : db_->extraSections()) {
            const DxfVersion since = sec.name == "THUMBNAILIMAGE" ? DxfVersion::R2000
                                     : sec.name == "ACDSDATA"      ? DxfVersion::R2013
                                                                   : db_->originalVersion();
            // An ACDSDATA section is therefore left out of a save to any version before 2013, and
            // a preview out of R12.
            if (opt_.version < since) continue;
            str(0, "SECTION");
            str(2, plain(sec.name));
            for (const Group& g : sec.groups) group(g);
            str(0, "ENDSEC");
        }
    }

    const Database* db_;
    SaveOptions opt_;
    std::string& out_;
    const std::function<bool(std::string_view)>* spill_;
    // The size at which code() hands over the buffer, 1,048,576 bytes. A chunk can be larger, as
    // the check waits for the next group.
    static constexpr size_t kSpill = size_t{1} << 20;
    bool r12_, utf8_;
    DxfFiler filer_;
    // Counts for r12Report(), keyed by "X en Y" for conversions and by the type name for dropped
    // entities.
    std::map<std::string, int> converted_, dropped_;
    uint64_t nextHandle_ = 1;  // R12: the next handle for a shape made for the file
    std::unordered_map<const ObjectStub*, bool> droppedMemo_;
};

}  // namespace

// With a sink, the string holds only the last bytes not yet handed over, which the caller still
// has to write. For R12 the sink is not called and the whole file is in the string. A precision
// outside 0 to 16 is refused before the string is touched.
ErrorStatus writeDxfTo(const Database* db, std::string& out, const SaveOptions& opt, std::string* message,
                       const std::function<bool(std::string_view)>& spill)
{
    if (opt.precision < 0 || opt.precision > 16) return eInvalidInput;
    out.clear();
    Writer w(db, opt, out, spill);
    try {
        w.run();
    } catch (const SpillFailed&) {
        // Chunks accepted earlier are already with the sink, so the caller is left with an
        // incomplete file, and the message is not set.
        return eFileAccessErr;
    }
    if (message) *message = w.r12Report();
    return eOk;
}

}  // namespace cad
