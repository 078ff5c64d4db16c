/*
 * Builds and keeps selection sets: a request is turned into a list of entities, tested against a
 * filter list, and stored under a numeric name that the other calls take. ssGet drives the work,
 * gathering candidates by mode, letting passes decide on each, and handing the survivors to
 * newSet. Filters are first parsed into tests, then evaluated against the groups of an entity,
 * with strings compared by the wildcard matcher. All sets, the previous selection, the pickfirst
 * list and the pick details live in one shared Sets object whose mutex is not recursive, so
 * helpers such as setOf and newSet count on the caller holding it.
 */
#include "platform/cad/Selection.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_set>

#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/EntityList.h"
#include "platform/cad/HostState.h"
#include "platform/cad/Internal.h"
#include "platform/cad/Objects.h"
#include "platform/cad/SymbolTables.h"

namespace cad {

// --- Wildcards -------------------------------------------------------------

namespace {

// ASCII letters, the accented Latin range 0xC0 to 0x24F without the signs × and ÷, Greek and
// Cyrillic. The wildcard "." is defined as neither letter nor digit, so a character of another
// script matches "." and not "@".
bool isLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) ||
           (c >= 0x370 && c <= 0x3FF) || (c >= 0x400 && c <= 0x4FF);
}

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

char16_t fold(char16_t c) { return foldName(std::u16string_view(&c, 1))[0]; }

// Matches one alternative against the whole text without recursion. Only the last "*" is
// remembered: on a dead end the pattern goes back to just after it and the star swallows one more
// character. With "ABAC" and "*AC", the A at 0 matches but B is not C, the retry from 1 fails at
// once, and the one from 2 matches A and C to the end.
bool matchOne(std::u16string_view t, std::u16string_view p)
{
    size_t ti = 0, pi = 0;
    size_t starP = std::u16string_view::npos, starT = 0;
    while (ti < t.size()) {
        bool adv = false;
        if (pi < p.size()) {
            const char16_t c = p[pi];
            if (c == u'*') {
                // The star first takes nothing; starT is the text position to try again from, and
                // it moves on by one at each failure.
                starP = pi++;
                starT = ti;
                continue;
            }
            const char16_t x = t[ti];
            size_t next = pi + 1;
            bool ok = false;
            switch (c) {
            case u'?': ok = true; break;
            case u'#': ok = isDigit(x); break;
            case u'@': ok = isLetter(x); break;
            case u'.': ok = !isLetter(x) && !isDigit(x); break;
            case u'`':
                // The character after the backquote is compared literally, so both pattern
                // characters are consumed together. A backquote at the end of the pattern matches
                // nothing.
                if (pi + 1 < p.size()) {
                    ok = fold(p[pi + 1]) == fold(x);
                    next = pi + 2;
                }
                break;
            case u'[': {
                size_t k = pi + 1;
                bool neg = false;
                if (k < p.size() && p[k] == u'~') {
                    neg = true;
                    ++k;
                }
                bool in = false;
                bool first = true;
                // A "]" straight after "[" or "[~" is a member and not the end, so "[]A]" matches
                // "]" or "A".
                while (k < p.size() && (p[k] != u']' || first)) {
                    first = false;
                    // A dash makes a range only with a character on both sides: "[A-C]" takes A to
                    // C, while in "[A-]" the dash stands for itself. Both ends are folded, so
                    // ranges ignore case as single characters do.
                    if (k + 2 < p.size() && p[k + 1] == u'-' && p[k + 2] != u']') {
                        if (fold(x) >= fold(p[k]) && fold(x) <= fold(p[k + 2])) in = true;
                        k += 3;
                    } else {
                        if (fold(p[k]) == fold(x)) in = true;
                        ++k;
                    }
                }
                // A class that is never closed uses up the rest of the pattern instead of reading
                // past its end.
                next = k < p.size() ? k + 1 : k;
                ok = in != neg;
                break;
            }
            default: ok = fold(c) == fold(x); break;
            }
            if (ok) {
                pi = next;
                ++ti;
                adv = true;
            }
        }
        if (!adv) {
            // Without a star to fall back on, the first mismatch settles the result.
            if (starP == std::u16string_view::npos) return false;
            pi = starP + 1;
            ti = ++starT;
        }
    }
    while (pi < p.size() && p[pi] == u'*') ++pi;
    // The text is used up here, so what is left of the pattern may only be stars, which match
    // nothing.
    return pi == p.size();
}

}  // namespace

bool wildcardMatch(std::u16string_view text, std::u16string_view pattern)
{
    // Alternatives separated by commas (` escapes one).
    size_t start = 0;
    // The index runs one past the last character so that the alternative after the last comma is
    // tested too. An empty pattern is thus one empty alternative, which matches only empty text.
    for (size_t k = 0; k <= pattern.size(); ++k) {
        if (k < pattern.size() && pattern[k] == u'`') {
            ++k;
            continue;
        }
        if (k == pattern.size() || pattern[k] == u',') {
            std::u16string_view alt = pattern.substr(start, k - start);
            bool neg = false;
            // The tilde negates its own alternative only: "~A*,AB" takes "XY" by the first
            // alternative and "AB" by the second, but not "AC".
            if (!alt.empty() && alt[0] == u'~') {
                neg = true;
                alt.remove_prefix(1);
            }
            if (matchOne(text, alt) != neg) return true;
            start = k + 1;
        }
    }
    return false;
}

// The third argument has no effect; both names give the same match.
bool wcMatch(std::u16string_view text, std::u16string_view pattern, bool) { return wildcardMatch(text, pattern); }

// --- Sets ------------------------------------------------------------------

namespace {

// One selected entity and how it was found. The method is 1 for a point or an interactive pick, 2
// for a window, 3 for a crossing, 4 for a fence and 0 for the rest; ssNameX reports it. The pick
// detail is shared, so copying a member does not copy it.
struct Member {
    ObjectStub* s;
    int method;
    std::vector<Point3> points;
    std::shared_ptr<PickDetail> pick;  // a nested single pick's detail
};

struct SelSet {
    std::vector<Member> members;
};

// State shared by the whole process. The previous selection is a list of its own and not a
// reference to a set, so mode "P" still works after that set has been freed.
struct Sets {
    std::mutex mutex;
    std::map<uint32_t, std::unique_ptr<SelSet>> sets;
    uint32_t next = 1;
    // Entities of the last set made by ssGet. Some may have been erased since; add in ssGet turns
    // those down when the list is used again.
    std::vector<ObjectStub*> previous;
    std::vector<ObjectStub*> pickFirst;
    // Half the side of the square tried around a picked point, in drawing units.
    double aperture = 1e-3;
    InteractiveSelector selector;
    std::vector<PickDetail> picks;       // noted by the selector, taken by ssGet
    std::u16string prompts[2];           // of the next ":$" selection
};

Sets& sets()
{
    static Sets s;
    return s;
}

constexpr int64_t kBase = int64_t(1) << 40;

// A mode made only of the interactive flags (":S:N", ":N:S-M", "+.:S" ...).
bool flagMode(const std::u16string& m)
{
    static const std::u16string_view kFlags[] = {u":S", u":N", u":E", u":$", u":U", u":V", u"-M", u"-A",
                                                 u"-C", u"-P", u"-V", u"-X", u"+."};
    size_t i = 0;
    // Consumes the mode one flag at a time; a single unknown piece makes the whole mode invalid.
    // ":S:N" is eaten as ":S" and ":N". The caller passes the mode already folded, since the
    // comparison is exact.
    while (i < m.size()) {
        bool pris = false;
        for (std::u16string_view f : kFlags)
            if (m.compare(i, f.size(), f) == 0) {
                i += f.size();
                pris = true;
                break;
            }
        if (!pris) return false;
    }
    return !m.empty();
}

// Finds the set of a name, or null when the name has the wrong form or its set was freed. The
// pointer is good only while the caller holds the mutex, because ssFree destroys the set.
SelSet* setOf(const AdsName ss)
{
    if (!isSelectionSetName(ss)) return nullptr;
    const uint32_t serial = static_cast<uint32_t>((ss[0] - kBase) >> 8);
    auto it = sets().sets.find(serial);
    return it == sets().sets.end() ? nullptr : it->second.get();
}

// Stores the members under a fresh serial and writes the name to ss. The caller must hold the
// mutex. It also replaces the previous selection, which ssAdd has to undo.
void newSet(AdsName ss, std::vector<Member> m)
{
    Sets& s = sets();
    const uint32_t serial = s.next++;
    auto p = std::make_unique<SelSet>();
    p->members = std::move(m);
    s.previous.clear();
    for (const Member& x : p->members) s.previous.push_back(x.s);
    s.sets[serial] = std::move(p);
    // The name is the base, the serial shifted by 8 bits, and the mark 0x81 in the low byte that
    // isSelectionSetName looks for. Serial 1 gives kBase + 256 + 129; setOf subtracts the base and
    // shifts 385 right by 8 to get 1 back.
    ss[0] = kBase + (static_cast<int64_t>(serial) << 8) + 0x81;
    ss[1] = 0;
}

// The stub of an entity name, or null when the name does not resolve or its object is not there.
// The erased flag is not looked at here; alive does that.
ObjectStub* entStub(const AdsName ent)
{
    ObjectId id;
    if (!ent || getObjectId(id, ent) != eOk || !id.stub()->object) return nullptr;
    return id.stub();
}

bool alive(const ObjectStub* s) { return s && s->object && !(s->flags & ObjectStub::kErased); }

// --- Filters ---------------------------------------------------------------

struct Test {
    std::u16string op;  // relational operator or empty
    Group g;
};

bool numCmp(const std::u16string& op, double a, double b)
{
    // The tolerance grows with the filter's value: 1e-10 up to a magnitude of 1, and 1e-4 for a
    // value of 1000000. Equality, inequality, "<=" and ">=" use it; "<" and ">" compare exactly.
    const double tol = 1e-10 * std::max(1.0, std::fabs(b));
    if (op.empty() || op == u"=") return std::fabs(a - b) <= tol;
    if (op == u"!=" || op == u"/=" || op == u"<>") return std::fabs(a - b) > tol;
    if (op == u"<") return a < b;
    if (op == u"<=") return a <= b + tol;
    if (op == u">") return a > b;
    if (op == u">=") return a >= b - tol;
    if (op == u"*") return true;
    // The bit tests work on whole numbers, with any fraction cut off. "&" asks for at least one
    // common bit, "&=" for every bit of the filter's value: 5 against 4 passes "&=", 5 against 6
    // passes only "&".
    if (op == u"&") return (static_cast<int64_t>(a) & static_cast<int64_t>(b)) != 0;
    if (op == u"&=") return (static_cast<int64_t>(a) & static_cast<int64_t>(b)) == static_cast<int64_t>(b);
    return false;
}

bool groupTest(const Test& t, const Group& v)
{
    const Group& f = t.g;
    switch (f.kind) {
    case ValueKind::String: {
        if (t.op == u"*") return true;
        const bool m = wildcardMatch(v.s, f.s);
        if (t.op == u"!=" || t.op == u"/=" || t.op == u"<>") return !m;
        return m;
    }
    case ValueKind::Point: {
        // A point may carry one operator per axis, separated by commas: ">,<,*" compares x and y
        // and lets any z through. With only two given, the third stays empty and z must be equal.
        std::u16string ops[3];
        int n = 0;
        for (char16_t c : t.op) {
            if (c == u',') {
                if (++n > 2) break;
                continue;
            }
            ops[n].push_back(c);
        }
        // Without a comma the one operator goes for all three axes, so ">" needs x, y and z each
        // to be greater.
        if (n == 0)
            for (int k = 1; k < 3; ++k) ops[k] = ops[0];
        for (int k = 0; k < 3; ++k)
            if (!numCmp(ops[k], v.d[k], f.d[k])) return false;
        return true;
    }
    case ValueKind::Real: return numCmp(t.op, v.kind == ValueKind::Real ? v.d[0] : double(v.i), f.d[0]);
    case ValueKind::ObjectId:
    case ValueKind::EntityName: return t.op == u"*" || v.id == f.id;
    default: return numCmp(t.op, v.kind == ValueKind::Real ? v.d[0] : double(v.i), double(f.i));
    }
}

bool testEntity(const Test& t, const GroupList& eg)
{
    const int code = t.g.code;
    if (code == -3) {
        // (-3 ("APP")): data of a matching application.
        for (const Group& x : eg)
            if (x.code == 1001 && wildcardMatch(x.s, t.g.s)) return true;
        return false;
    }
    bool seen = false;
    for (const Group& x : eg) {
        if (x.code != code) continue;
        seen = true;
        // A code may occur several times in an entity's list, and one occurrence that passes is
        // enough. With "!=" this means that one differing occurrence passes the test.
        if (groupTest(t, x)) return true;
    }
    // The defaults below apply only when the group is absent; a group that is there and fails is
    // final.
    if (seen) return false;
    // Defaults of groups a list leaves out.
    Group d;
    d.code = static_cast<int16_t>(code);
    switch (code) {
    case 62: d.kind = ValueKind::Int16; d.i = 256; break;
    case 6: d.kind = ValueKind::String; d.s = u"BYLAYER"; break;
    case 67: d.kind = ValueKind::Int16; d.i = 0; break;
    case 39: d.kind = ValueKind::Real; d.d[0] = 0; break;
    case 48: d.kind = ValueKind::Real; d.d[0] = 1; break;
    case 370: d.kind = ValueKind::Int16; d.i = -1; break;
    case 210: d.kind = ValueKind::Point; d.d[0] = 0; d.d[1] = 0; d.d[2] = 1; break;
    case 60: d.kind = ValueKind::Int16; d.i = 0; break;
    default: return t.op == u"*" ? false : false;
    }
    // The default is tested like a real group, so a filter for colour 256 takes an entity whose
    // list has no group 62.
    return groupTest(t, d);
}

// Recursive evaluation of the filter list from index k (one item).
bool evalItem(const std::vector<Test>& f, size_t& k, const GroupList& eg, bool& bad);

// Evaluates the items of a logic group up to its closing word and leaves k just past it. Every
// item is evaluated even when the outcome is already settled, because evaluation is what moves k
// over nested groups.
bool evalUntil(const std::vector<Test>& f, size_t& k, const GroupList& eg, const std::u16string& close,
               std::vector<bool>& results, bool& bad)
{
    while (k < f.size()) {
        if (f[k].g.code == -4 && foldName(f[k].g.s) == close) {
            ++k;
            return true;
        }
        results.push_back(evalItem(f, k, eg, bad));
        if (bad) return false;
    }
    bad = true;  // a group never closed
    return false;
}

// Evaluates the item at k, a plain test or a whole logic group, and moves k past it. A malformed
// list is reported through bad, and the result then means nothing. parseFilter keeps code -4 only
// on logic words, so one that opens no group here is a closing word without its opening.
bool evalItem(const std::vector<Test>& f, size_t& k, const GroupList& eg, bool& bad)
{
    const Test& t = f[k];
    if (t.g.code == -4) {
        const std::u16string op = foldName(t.g.s);
        if (op == u"<AND" || op == u"<OR" || op == u"<XOR" || op == u"<NOT") {
            ++k;
            std::vector<bool> r;
            // The closing word is built from the opening one: "<AND" loses its first character and
            // gains ">", giving "AND>". An empty AND group holds and an empty OR group does not.
            evalUntil(f, k, eg, op.substr(1) + u">", r, bad);
            if (bad) return false;
            if (op == u"<AND") return std::all_of(r.begin(), r.end(), [](bool b) { return b; });
            if (op == u"<OR") return std::any_of(r.begin(), r.end(), [](bool b) { return b; });
            if (op == u"<XOR") {
                // XOR needs exactly two items and NOT exactly one; any other count makes the
                // filter malformed rather than false.
                if (r.size() != 2) bad = true;
                return r.size() == 2 && r[0] != r[1];
            }
            if (r.size() != 1) bad = true;
            return r.size() == 1 && !r[0];
        }
        bad = true;  // a relational operator not followed by its group
        return false;
    }
    ++k;
    return testEntity(t, eg);
}

// Reads a filter list into tests (relational operators attached to the
// group that follows them). False for a malformed list.
bool parseFilter(const ResBuf* filter, std::vector<Test>& out)
{
    std::u16string op;
    bool inX = false;
    for (const ResBuf* rb = filter; rb; rb = rb->rbnext) {
        if (rb->restype == RTLB || rb->restype == RTLE || rb->restype == RTDOTE) continue;
        if (rb->restype == -3) {
            inX = true;
            continue;
        }
        GroupList g;
        // A copy cut off from its successors, so that rbToGroups converts this one item and not
        // the rest of the list.
        ResBuf one = *rb;
        one.rbnext = nullptr;
        // After a -3 marker each application name becomes a test of its own. As tests at the top
        // level must all hold, two names ask for data of both applications.
        if (inX && rb->restype == 1001) {
            Test t;
            rbToGroups(&one, g);
            t.g = g[0];
            t.g.code = -3;
            out.push_back(t);
            continue;
        }
        inX = false;
        if (rbToGroups(&one, g) != eOk || g.empty()) return false;
        if (g[0].code == -4) {
            const std::u16string v = foldName(g[0].s);
            static const std::u16string kLogic[] = {u"<AND", u"AND>", u"<OR", u"OR>", u"<XOR", u"XOR>", u"<NOT", u"NOT>"};
            // Logic words are items in their own right and drop a pending relational operator; any
            // other -4 string is held in op for the next group.
            if (std::find(std::begin(kLogic), std::end(kLogic), v) != std::end(kLogic)) {
                Test t;
                t.g = g[0];
                out.push_back(t);
                op.clear();
            } else {
                op = g[0].s;
            }
            continue;
        }
        Test t;
        t.op = op;
        t.g = g[0];
        op.clear();
        out.push_back(t);
    }
    return true;
}

GroupList entityGroups(ObjectStub* s)
{
    AdsName n;
    getAdsName(n, ObjectId(s));
    // The pattern "*" asks entGet for the extended data of all applications, which the -3 tests
    // need. The request and the returned list are both released here, once the groups have been
    // converted.
    ResBuf* all = newRbString(1001, u"*");
    ResBuf* l = entGet(n, all);
    relRb(all);
    GroupList g;
    rbToGroups(l, g);
    relRb(l);
    return g;
}

// A list of plain tests (no logic groups, no extended data) holds only if
// each holds: its tests of the type (0), layer (8) and a block reference's
// block (2) are tried on those groups alone first, so that most entities are decided without their
// whole list being made. -1 turned down, 1 taken (every test was one of
// those), 0 for the whole list to decide.
int typeAndLayer(ObjectStub* s, const std::vector<Test>& f)
{
    const Object* o = s ? s->object : nullptr;
    if (!o) return 0;
    // Entity names take their serials in the order they are first asked
    // for: this one's and its owner's, as its whole list asks for them.
    AdsName n;
    getAdsName(n, ObjectId(s));
    getAdsName(n, o->ownerId());
    GroupList q;
    bool all = true;
    for (const Test& t : f) {
        // An earlier plain test that failed has already returned -1, which is right even before a
        // logic group, since the items at the top level are joined by AND.
        if (t.g.code == -4 || t.g.code == -3) return 0;
        if (t.g.code != 0 && t.g.code != 8 && t.g.code != 2) {
            all = false;
            continue;
        }
        if (q.empty()) {
            q.push_back(Group(0, widen(dxfNameOf(o))));
            if (const auto* e = objectCast<Entity>(const_cast<Object*>(o))) q.push_back(Group(8, e->layer()));
            // A block reference's group 2 is its block's name.
            if (const auto* b = objectCast<BlockReference>(const_cast<Object*>(o))) q.push_back(Group(2, b->blockName()));
        }
        // The entity may still carry this group in its whole list, for example a group 2 on
        // something that is no block reference, so the quick way must leave it undecided.
        if (std::none_of(q.begin(), q.end(), [&](const Group& g) { return g.code == t.g.code; })) {
            all = false;
            continue;
        }
        // With the filter LINE and colour 1, a circle is turned down here on its type alone, while
        // a line goes on to 0 because colour is not among the quick groups.
        if (!testEntity(t, q)) return -1;
    }
    return all ? 1 : 0;
}

// True when the entity meets every item at the top level; an empty filter takes everything. The
// full group list is built only when typeAndLayer cannot decide.
bool passes(ObjectStub* s, const std::vector<Test>& f, bool& bad)
{
    if (f.empty()) return true;
    if (const int quick = typeAndLayer(s, f); quick != 0) return quick > 0;
    const GroupList eg = entityGroups(s);
    size_t k = 0;
    while (k < f.size()) {
        if (!evalItem(f, k, eg, bad)) return false;
        if (bad) return false;
    }
    return true;
}

// --- Geometry of the modes -------------------------------------------------

struct Seg {
    double ax, ay, bx, by;
};

// Flattens an entity to segments in world x and y, with z dropped. The vector must come in empty,
// since an empty result is what calls for the box of the extents. When that fails too it stays
// empty, and ssGet passes the entity over.
void segmentsOf(const Entity* e, std::vector<Seg>& out)
{
    std::vector<Entity::Piece> ps;
    e->pieces(ps);
    for (const Entity::Piece& p : ps) {
        if (!p.arc) {
            out.push_back({p.a.x, p.a.y, p.b.x, p.b.y});
            continue;
        }
        const Matrix3d m = Matrix3d::planeToWorld(p.normal);
        const double end = p.full ? p.start + 2 * kPi : p.end;
        // A full circle gets chords of 5.625°, which lie at most about 0.12 units inside an arc of
        // radius 100. The angle runs straight from start to end without wrapping: 350° to 370° is
        // a 20° arc, but 350° to 10° would run back through 340°.
        const int n = 64;
        Point3 prev = m.apply({p.center.x + p.radius * std::cos(p.start), p.center.y + p.radius * std::sin(p.start), p.center.z});
        for (int k = 1; k <= n; ++k) {
            const double a = p.start + (end - p.start) * k / n;
            const Point3 q = m.apply({p.center.x + p.radius * std::cos(a), p.center.y + p.radius * std::sin(a), p.center.z});
            out.push_back({prev.x, prev.y, q.x, q.y});
            prev = q;
        }
    }
    if (out.empty()) {
        // No outline: the box of its extents.
        Extents3d x;
        if (e->getGeomExtents(x) == eOk && !x.isEmpty()) {
            out.push_back({x.min.x, x.min.y, x.max.x, x.min.y});
            out.push_back({x.max.x, x.min.y, x.max.x, x.max.y});
            out.push_back({x.max.x, x.max.y, x.min.x, x.max.y});
            out.push_back({x.min.x, x.max.y, x.min.x, x.min.y});
        }
    }
}

// Tells whether two segments meet, touching included. Each segment's ends must not lie on the same
// side of the other: (0,0)-(2,0) and (1,0)-(1,5) give the signs 0 and 1, then 1 and -1, so they
// meet.
bool segsCross(const Seg& s, const Seg& t)
{
    auto orient = [](double ax, double ay, double bx, double by, double cx, double cy) {
        const double v = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
        return (v > 0) - (v < 0);
    };
    auto onSeg = [](double ax, double ay, double bx, double by, double cx, double cy) {
        return std::min(ax, bx) <= cx && cx <= std::max(ax, bx) && std::min(ay, by) <= cy && cy <= std::max(ay, by);
    };
    const int o1 = orient(s.ax, s.ay, s.bx, s.by, t.ax, t.ay), o2 = orient(s.ax, s.ay, s.bx, s.by, t.bx, t.by);
    const int o3 = orient(t.ax, t.ay, t.bx, t.by, s.ax, s.ay), o4 = orient(t.ax, t.ay, t.bx, t.by, s.bx, s.by);
    if (o1 != o2 && o3 != o4) return true;
    // For segments on one line all four signs are 0, and only an end lying within the other's box
    // tells overlap from a gap.
    if (o1 == 0 && onSeg(s.ax, s.ay, s.bx, s.by, t.ax, t.ay)) return true;
    if (o2 == 0 && onSeg(s.ax, s.ay, s.bx, s.by, t.bx, t.by)) return true;
    if (o3 == 0 && onSeg(t.ax, t.ay, t.bx, t.by, s.ax, s.ay)) return true;
    if (o4 == 0 && onSeg(t.ax, t.ay, t.bx, t.by, s.bx, s.by)) return true;
    return false;
}

// Counts the outline's crossings to the right of the point; an odd number means inside. The
// comparison on y is half open, so a vertex shared by two edges is not counted twice, and it also
// skips level edges, which would divide by zero. For an upright rectangle, points on the left and
// bottom sides count as inside and those on the right and top as outside.
bool inPolygon(const std::vector<Point3>& poly, double x, double y)
{
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        if (((poly[i].y > y) != (poly[j].y > y)) &&
            x < (poly[j].x - poly[i].x) * (y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
            in = !in;
    }
    return in;
}

// An entity whose layer cannot be found counts as visible.
bool visible(const Entity* e)
{
    if (e->visibility() == Visibility::Invisible) return false;
    auto* l = objectCast<LayerTableRecord>(peek(e->layerId()));
    if (l && (l->isOff() || l->isFrozen())) return false;
    return true;
}

// Layers frozen in the paper-space viewport the user works in (CVPORT).
bool frozenInViewport(const Database* db, const Entity* e)
{
    // The question arises only for model-space entities seen from a layout, that is with $TILEMODE
    // at 0.
    if (db->headerInt("$TILEMODE", 1) != 0 || e->isPaperSpace()) return false;
    const int current = currentViewport();
    auto* ps = objectCast<BlockTableRecord>(peek(db->paperSpaceId()));
    // Viewport 1 is the sheet itself, so only numbers from 2 up are viewports with frozen layers
    // of their own.
    if (!ps || current < 2) return false;
    for (ObjectStub* s : ps->entityStubs())
        if (auto* v = objectCast<Viewport>(s->object); v && alive(s) && v->number() == current)
            return v->isLayerFrozenInViewport(e->layerId());
    return false;
}

}  // namespace

bool isSelectionSetName(const AdsName ss)
{
    return ss && ss[0] > kBase && (ss[0] & 0xFF) == 0x81;
}

void setPickFirst(const std::vector<ObjectId>& ids)
{
    Sets& s = sets();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.pickFirst.clear();
    for (ObjectId id : ids) s.pickFirst.push_back(id.stub());
}

void setPickAperture(double size)
{
    Sets& s = sets();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Zero or a negative size falls back to the initial aperture, so the pick square never loses
    // its area.
    s.aperture = size > 0 ? size : 1e-3;
}

void notePickDetail(const PickDetail& d)
{
    std::lock_guard<std::mutex> lock(sets().mutex);
    sets().picks.push_back(d);
}

// Hands over the detail noted for the entity, the latest if there are several, and empties the
// whole list. Details of other entities are dropped with it, so a second call finds nothing until
// more are noted.
bool takePickDetail(ObjectId entity, PickDetail& d)
{
    std::lock_guard<std::mutex> lock(sets().mutex);
    auto& v = sets().picks;
    bool found = false;
    for (const PickDetail& p : v)
        if (p.entity == entity) {
            d = p;
            found = true;
        }
    v.clear();
    return found;
}

void setSelectionPrompts(std::u16string_view add, std::u16string_view remove)
{
    std::lock_guard<std::mutex> lock(sets().mutex);
    sets().prompts[0] = add;
    sets().prompts[1] = remove;
}

// Returns a reference into the shared state: its text changes when setSelectionPrompts runs, which
// ssGet does after every ":$" selection.
const std::u16string& selectionPrompt(bool removing) { return sets().prompts[removing ? 1 : 0]; }

void setInteractiveSelector(InteractiveSelector selector)
{
    Sets& s = sets();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.selector = std::move(selector);
}

// Tests one entity without making a set. A null filter takes any live entity; a malformed one
// takes none.
bool ssFilterMatches(ObjectId entity, const ResBuf* filter)
{
    std::vector<Test> f;
    if (!alive(entity.stub()) || !parseFilter(filter, f)) return false;
    bool bad = false;
    return passes(entity.stub(), f, bad) && !bad;
}

// Makes a set from a mode, points and a filter. The name is zeroed first and written only on
// success, so a failed call leaves a null name. An empty result is an error too, and leaves the
// previous selection as it was.
int ssGet(std::u16string_view mode, const Point3* pt1, const Point3* pt2, const std::vector<Point3>* points,
          const ResBuf* filter, AdsName ss)
try {
    Database* db = workingDatabase();
    if (!db || !ss) return RTERROR;
    ss[0] = ss[1] = 0;
    std::vector<Test> f;
    if (!parseFilter(filter, f)) return RTERROR;
    std::u16string m = foldName(mode);
    while (!m.empty() && (m[0] == u'_' || m[0] == u'.')) m.erase(0, 1);
    Sets& S = sets();
    std::vector<Member> picked;
    std::unordered_set<const ObjectStub*> seen;  // each entity once, in linear time
    bool bad = false;
    // The only way into the result: drops erased entities, those the filter turns down and those
    // already taken. A malformed filter shows up only here, when an entity is evaluated, and is
    // reported after the loops through bad.
    auto add = [&](ObjectStub* s, int method, std::vector<Point3> pts = {}) {
        if (!alive(s) || !passes(s, f, bad)) return;
        if (!seen.insert(s).second) return;
        picked.push_back({s, method, std::move(pts), nullptr});
    };
    auto spaceStubs = [&](ObjectId space) {
        auto* b = objectCast<BlockTableRecord>(peek(space));
        return b ? b->entityStubs() : std::vector<ObjectStub*>();
    };
    const ObjectId current = db->currentSpaceId();
    if (m == u"X") {
        for (ObjectId sp : {db->modelSpaceId(), db->paperSpaceId()})
            for (ObjectStub* s : spaceStubs(sp)) add(s, 0);
    } else if (m == u"A") {
        for (ObjectStub* s : spaceStubs(current))
            if (alive(s)) {
                auto* l = objectCast<LayerTableRecord>(peek(static_cast<Entity*>(s->object)->layerId()));
                // Mode "A" leaves out entities on frozen layers but takes those on layers that are
                // merely off, while mode "X" does not look at layers at all.
                if (!l || !l->isFrozen()) add(s, 0);
            }
    } else if (m == u"L") {
        AdsName n;
        if (entLast(n) == RTNORM) add(entStub(n), 0);
    } else if (m == u"P") {
        for (ObjectStub* s : std::vector<ObjectStub*>(S.previous)) add(s, 0);
    } else if (m == u"I") {
        for (ObjectStub* s : std::vector<ObjectStub*>(S.pickFirst)) add(s, 0);
    } else if (m == u"W" || m == u"C" || m == u"WP" || m == u"CP" || m == u"F" || (m.empty() && pt1)) {
        std::vector<Point3> poly;
        const bool fence = m == u"F";
        const bool window = m == u"W" || m == u"WP";
        if (m == u"W" || m == u"C") {
            if (!pt1 || !pt2) return RTERROR;
            const double x0 = std::min(pt1->x, pt2->x), x1 = std::max(pt1->x, pt2->x);
            const double y0 = std::min(pt1->y, pt2->y), y1 = std::max(pt1->y, pt2->y);
            poly = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
        } else if (m == u"WP" || m == u"CP" || fence) {
            // A fence needs two points to have one edge, a polygon three to enclose an area.
            if (!points || points->size() < (fence ? 2u : 3u)) return RTERROR;
            poly = *points;
        } else {
            const double a = S.aperture;
            // A single point becomes a small square handled like a crossing box: at an aperture of
            // 0.5 the point (10, 10) covers 9.5 to 10.5 both ways.
            poly = {{pt1->x - a, pt1->y - a, 0}, {pt1->x + a, pt1->y - a, 0}, {pt1->x + a, pt1->y + a, 0}, {pt1->x - a, pt1->y + a, 0}};
        }
        std::vector<Seg> edges;
        // A fence stays open, so the edge from the last point back to the first is left out.
        const size_t ne = fence ? poly.size() - 1 : poly.size();
        for (size_t k = 0; k < ne; ++k) {
            const Point3& a = poly[k];
            const Point3& b = poly[(k + 1) % poly.size()];
            edges.push_back({a.x, a.y, b.x, b.y});
        }
        const int method = fence ? 4 : window ? 2 : m.empty() ? 1 : 3;
        std::vector<ObjectStub*> cands = spaceStubs(current);
        if (m.empty()) std::reverse(cands.begin(), cands.end());  // the one drawn last first
        for (ObjectStub* s : cands) {
            if (!alive(s)) continue;
            auto* e = static_cast<Entity*>(s->object);
            if (!visible(e) || frozenInViewport(db, e)) continue;
            std::vector<Seg> segs;
            segmentsOf(e, segs);
            if (segs.empty()) continue;
            // A fence has no inside: allIn starts false, the end tests are skipped, and only a
            // crossing can select.
            bool allIn = !fence, anyIn = false, crosses = false;
            for (const Seg& g : segs) {
                for (int end = 0; end < 2 && !fence; ++end) {
                    const bool in = inPolygon(poly, end ? g.bx : g.ax, end ? g.by : g.ay);
                    anyIn |= in;
                    allIn &= in;
                }
                if (!crosses)
                    for (const Seg& ed : edges)
                        if (segsCross(g, ed)) {
                            crosses = true;
                            break;
                        }
            }
            bool take = window ? allIn : (anyIn || crosses);
            if (window && crosses && !allIn) take = false;
            if (take) add(s, method, method == 1 ? std::vector<Point3>{*pt1} : std::vector<Point3>{});
            // The search stops once something was really added, not at the first hit, so an entity
            // on top that the filter rejects does not hide the one beneath it.
            if (m.empty() && !picked.empty()) break;  // a point picks one entity
        }
    } else if (m.empty() || flagMode(m)) {
        InteractiveSelector sel;
        {
            std::lock_guard<std::mutex> lock(S.mutex);
            // The selector is copied under the lock and called without it, because it may call
            // notePickDetail, which takes the same mutex and would deadlock.
            sel = S.selector;
        }
        if (!sel) return RTCAN;
        std::vector<ObjectId> ids;
        const int rc = sel(m, ids);
        // The prompts serve one selection only, so they are cleared before the return code is
        // looked at, on a cancel as well.
        if (m.find(u":$") != std::u16string::npos) setSelectionPrompts(u"", u"");
        if (rc != RTNORM) return rc;
        const bool nested = m.find(u":N") != std::u16string::npos && m.find(u":S") != std::u16string::npos;
        for (ObjectId id : ids) {
            add(id.stub(), 1);
            PickDetail d;
            // The check on the last member matters when add turned this entity down: the last one
            // is then an earlier pick, which must not get this detail.
            if (nested && takePickDetail(id, d) && !picked.empty() && picked.back().s == id.stub())
                picked.back().pick = std::make_shared<PickDetail>(d);
        }
    } else {
        return RTERROR;
    }
    if (bad) return RTERROR;
    if (picked.empty()) return RTERROR;
    std::lock_guard<std::mutex> lock(S.mutex);
    newSet(ss, std::move(picked));
    return RTNORM;
} catch (...) {
    return RTERROR;
}

// Counts the members as stored; an entity erased after the selection is still counted.
int ssLength(const AdsName ss, int32_t& length)
{
    std::lock_guard<std::mutex> lock(sets().mutex);
    SelSet* s = setOf(ss);
    if (!s) return RTERROR;
    length = static_cast<int32_t>(s->members.size());
    return RTNORM;
}

int ssName(const AdsName ss, int32_t index, AdsName ent)
{
    ObjectStub* st = nullptr;
    {
        std::lock_guard<std::mutex> lock(sets().mutex);
        SelSet* s = setOf(ss);
        if (!s || index < 0 || static_cast<size_t>(index) >= s->members.size()) return RTERROR;
        st = s->members[static_cast<size_t>(index)].s;
    }
    return getAdsName(ent, ObjectId(st)) == eOk ? RTNORM : RTERROR;
}

// Gives the members in set order. The output is cleared before the name is checked, so an unknown
// set leaves it empty.
int ssIds(const AdsName ss, std::vector<ObjectId>& ids)
{
    ids.clear();
    std::lock_guard<std::mutex> lock(sets().mutex);
    SelSet* s = setOf(ss);
    if (!s) return RTERROR;
    ids.reserve(s->members.size());
    for (const Member& m : s->members) ids.emplace_back(m.s);
    return RTNORM;
}

// Adds an entity to a set, or makes a new set when ss is null or zero. A null or zero entity name
// is allowed and makes an empty set, but a name that does not resolve is an error. Adding a member
// again changes nothing and succeeds.
int ssAdd(const AdsName ent, const AdsName ss, AdsName result)
{
    ObjectStub* e = ent && ent[0] ? entStub(ent) : nullptr;
    if (ent && ent[0] && !e) return RTERROR;
    std::lock_guard<std::mutex> lock(sets().mutex);
    if (!ss || ss[0] == 0) {
        std::vector<Member> m;
        if (e) m.push_back({e, 0, {}, nullptr});
        auto prev = sets().previous;
        newSet(result, std::move(m));
        sets().previous = prev;  // a set made by ssadd is not a selection
        return RTNORM;
    }
    SelSet* s = setOf(ss);
    if (!s) return RTERROR;
    if (e && std::none_of(s->members.begin(), s->members.end(), [&](const Member& x) { return x.s == e; }))
        s->members.push_back({e, 0, {}, nullptr});
    result[0] = ss[0];
    result[1] = ss[1];
    return RTNORM;
}

int ssDel(const AdsName ent, const AdsName ss)
{
    ObjectStub* e = entStub(ent);
    std::lock_guard<std::mutex> lock(sets().mutex);
    SelSet* s = setOf(ss);
    if (!s || !e) return RTERROR;
    // Removing a member moves those after it down by one, so a caller going through the set by
    // index must not step on after a removal.
    auto it = std::find_if(s->members.begin(), s->members.end(), [&](const Member& x) { return x.s == e; });
    if (it == s->members.end()) return RTERROR;
    s->members.erase(it);
    return RTNORM;
}

// RTERROR stands both for an entity that is not in the set and for a set or entity name that is
// not valid.
int ssMemb(const AdsName ent, const AdsName ss)
{
    ObjectStub* e = entStub(ent);
    std::lock_guard<std::mutex> lock(sets().mutex);
    SelSet* s = setOf(ss);
    if (!s || !e) return RTERROR;
    return std::any_of(s->members.begin(), s->members.end(), [&](const Member& x) { return x.s == e; }) ? RTNORM : RTERROR;
}

// Describes how a member was selected, as a list of result buffers, or null for a bad set or
// index. Nothing here keeps the list, so releasing it is up to the caller.
ResBuf* ssNameX(const AdsName ss, int32_t index)
{
    Member mem;
    {
        std::lock_guard<std::mutex> lock(sets().mutex);
        SelSet* s = setOf(ss);
        if (!s || index < 0 || static_cast<size_t>(index) >= s->members.size()) return nullptr;
        // The member is copied so that the list can be built without holding the lock.
        mem = s->members[static_cast<size_t>(index)];
    }
    AdsName n;
    // A nested pick gives the method 1, the name, the marker, a sublist with 0, the picked point
    // and the view vector, and then the transform if there is one.
    if (mem.pick && mem.pick->hasPoint) {
        const PickDetail& d = *mem.pick;
        // The nested entity is named when there is one, otherwise the selected entity itself.
        getAdsName(n, d.nested ? d.nested : ObjectId(mem.s));
        ResBuf* head = rbShort(RTLB, 0);
        rbAppend(head, rbShort(RTSHORT, 1));
        rbAppend(head, rbName(RTENAME, n));
        ResBuf* marker = rbShort(RTLONG, 0);
        marker->resval.rlong = static_cast<int32_t>(d.marker);
        rbAppend(head, marker);
        rbAppend(head, rbShort(RTLB, 0));
        rbAppend(head, rbShort(RTSHORT, 0));
        rbAppend(head, rbPoint(RT3DPOINT, d.pick.x, d.pick.y, d.pick.z));
        rbAppend(head, rbPoint(RT3DPOINT, d.view.x, d.view.y, d.view.z));
        rbAppend(head, rbShort(RTLE, 0));
        if (d.hasXform) {
            // The transform goes out as four points: where the origin lands, then the images of
            // the x, y and z axes. A pure move by (5, 0, 0) gives (5, 0, 0) and the three unit
            // axes.
            const Point3 o = d.xform.apply(Point3(0, 0, 0));
            const Vector3 axes[3] = {d.xform.applyVector(Vector3(1, 0, 0)), d.xform.applyVector(Vector3(0, 1, 0)),
                                     d.xform.applyVector(Vector3(0, 0, 1))};
            rbAppend(head, rbPoint(RT3DPOINT, o.x, o.y, o.z));
            for (const Vector3& a : axes) rbAppend(head, rbPoint(RT3DPOINT, a.x, a.y, a.z));
        }
        rbAppend(head, rbShort(RTLE, 0));
        return head;
    }
    getAdsName(n, ObjectId(mem.s));
    ResBuf* head = rbShort(RTLB, 0);
    rbAppend(head, rbShort(RTSHORT, static_cast<int16_t>(mem.method)));
    rbAppend(head, rbName(RTENAME, n));
    rbAppend(head, rbShort(RTSHORT, 0));
    // Only a member picked by a point given to ssGet has a point here; for the others the list
    // ends after the 0.
    for (const Point3& p : mem.points) rbAppend(head, rbPoint(RT3DPOINT, p.x, p.y, p.z));
    rbAppend(head, rbShort(RTLE, 0));
    return head;
}

// Frees the set but neither its entities nor the previous selection. A second call with the same
// name finds no set and returns RTERROR.
int ssFree(const AdsName ss)
{
    std::lock_guard<std::mutex> lock(sets().mutex);
    if (!isSelectionSetName(ss)) return RTERROR;
    const uint32_t serial = static_cast<uint32_t>((ss[0] - kBase) >> 8);
    return sets().sets.erase(serial) ? RTNORM : RTERROR;
}

}  // namespace cad
