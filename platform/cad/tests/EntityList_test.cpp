// The entity-list interface: entget, entmod of each kind of property,
// entmake of complex entities and blocks, entnext, handent after a reload,
// tables and dictionaries; selection sets and their filters.
#include <gtest/gtest.h>

#include <memory>

#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/EntityList.h"
#include "platform/cad/Objects.h"
#include "platform/cad/Selection.h"
#include "platform/cad/tests/Fixture.h"

using namespace cad;
using namespace cadtest;

namespace {

// A result-buffer list built from (code, value) items.
struct List {
    // The list owns this chain and frees it in the destructor. The calls under test get `head` as
    // a plain pointer and do not take it over, so one list can be passed and then left to go out
    // of scope. An empty list stays null.
    ResBuf* head = nullptr;
    ~List() { relRb(head); }
    // Every builder stores the new head returned by rbAppend, since the first item turns a null
    // head into a real one, and returns the list so that calls can be chained in group order.
    List& s(int code, std::u16string_view v)
    {
        head = rbAppend(head, newRbString(static_cast<int16_t>(code), v));
        return *this;
    }
    List& r(int code, double v)
    {
        head = rbAppend(head, rbReal(static_cast<int16_t>(code), v));
        return *this;
    }
    List& p(int code, double x, double y, double z = 0)
    {
        head = rbAppend(head, rbPoint(static_cast<int16_t>(code), x, y, z));
        return *this;
    }
    // The value is narrowed to 16 bits, so this form suits flags, colours and lineweights, not
    // larger integers.
    List& i(int code, int v)
    {
        head = rbAppend(head, rbShort(static_cast<int16_t>(code), static_cast<int16_t>(v)));
        return *this;
    }
    List& n(int code, const AdsName name)
    {
        head = rbAppend(head, rbName(static_cast<int16_t>(code), name));
        return *this;
    }
};

// Returns the first item with the code, or null. The result points into the list, so it has to be
// read before relRb frees that list.
const ResBuf* find(const ResBuf* l, int code)
{
    for (; l; l = l->rbnext)
        if (l->restype == code) return l;
    return nullptr;
}

// A sample drawing installed as the working database, which the ent*, tbl* and ss* calls use
// without being given one. The destructor body runs before `db` is destroyed, so the global
// pointer is cleared while the database still exists. It is reset to null, not to the previous
// value, so two of these must not be nested.
struct Drawing {
    Database db;
    Drawing()
    {
        fillSample(&db);
        setWorkingDatabase(&db);
    }
    ~Drawing() { setWorkingDatabase(nullptr); }
};

// Turns an entity name into the id that ObjectPtr opens. The status of getObjectId is dropped, so
// callers pass names that an earlier call has just returned.
ObjectId named(const AdsName n)
{
    ObjectId id;
    getObjectId(id, n);
    return id;
}

}  // namespace

TEST(EntityList, EntgetGivesNameTypeOwnerHandleAndGroups)
{
    Drawing d;
    AdsName e;
    // A null name starts the walk at the first entity, which in the sample is the line on layer
    // Bâtiments.
    ASSERT_EQ(entNext(nullptr, e), RTNORM);
    ResBuf* l = entGet(e);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->restype, -1);
    EXPECT_EQ(l->resval.rlname[0], e[0]);
    EXPECT_EQ(std::u16string(find(l, 0)->resval.rstring), u"LINE");
    EXPECT_EQ(std::u16string(find(l, 8)->resval.rstring), u"Bâtiments");
    EXPECT_EQ(find(l, 10)->resval.rpoint[0], 0);
    EXPECT_EQ(find(l, 11)->resval.rpoint[1], 5);
    EXPECT_EQ(find(l, -3), nullptr);  // no application asked
    relRb(l);
    // Extended data is returned only for the applications listed, so the same entity is read a
    // second time with WYN asked for.
    List apps;
    apps.s(1, u"WYN");
    l = entGet(e, apps.head);
    ASSERT_TRUE(find(l, -3));
    EXPECT_EQ(std::u16string(find(l, 1001)->resval.rstring), u"WYN");
    EXPECT_EQ(find(l, 1040)->resval.rreal, 2.5);
    relRb(l);
}

// The cases run in order on one line and their effects add up. The final checks therefore also
// prove that refused changes leave the old value: linetype INCONNU must leave TIRETS, colour 300
// must leave 5, and layer A<B must leave NOUVEAU.
TEST(EntityList, EntmodOfEveryPropertyKind)
{
    Drawing d;
    AdsName e;
    ASSERT_EQ(entNext(nullptr, e), RTNORM);
    const struct {
        const char* what;
        int code;
        double real;
        const char16_t* text;
        int result;
    } kCases[] = {
        {"layer made when missing", 8, 0, u"NOUVEAU", RTNORM},
        {"linetype", 6, 0, u"TIRETS", RTNORM},
        {"unknown linetype", 6, 0, u"INCONNU", RTERROR},
        {"colour", 62, 5, nullptr, RTNORM},
        {"colour out of range", 62, 300, nullptr, RTERROR},
        {"lineweight", 370, 50, nullptr, RTNORM},
        {"linetype scale", 48, 2.5, nullptr, RTNORM},
        {"thickness", 39, 1.5, nullptr, RTNORM},
        {"end point", 11, 7, nullptr, RTNORM},
        {"invalid layer name", 8, 0, u"A<B", RTERROR},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        List l;
        // The list holds just the entity name and one changed group. Groups left out must keep
        // their values, which is why the start point is still (0,0,0) at the end.
        l.n(-1, e);
        // Picks the value type the group code calls for. Text goes first, then 11 becomes a point,
        // so 7 gives (7,7,0). Codes 60 to 79 and 370 are short integers, and the rest, here 48 and
        // 39, are reals.
        if (c.text) l.s(c.code, c.text);
        else if (c.code == 11) l.p(11, c.real, c.real, 0);
        else if (c.code >= 60 && c.code < 80) l.i(c.code, static_cast<int>(c.real));
        else if (c.code == 370) l.i(c.code, static_cast<int>(c.real));
        else l.r(c.code, c.real);
        EXPECT_EQ(entMod(l.head), c.result);
    }
    ObjectPtr<Line> line(named(e), OpenMode::Read);
    EXPECT_EQ(line->layer(), u"NOUVEAU");
    EXPECT_EQ(line->linetype(), u"TIRETS");
    EXPECT_EQ(line->colorIndex(), 5);
    EXPECT_EQ(line->lineWeight(), 50);
    EXPECT_EQ(line->linetypeScale(), 2.5);
    EXPECT_EQ(line->thickness(), 1.5);
    EXPECT_EQ(line->endPoint(), Point3(7, 7, 0));
    EXPECT_EQ(line->startPoint(), Point3(0, 0, 0));  // untouched
    // Extended data: the application's data replaced, the others kept.
    List x;
    x.n(-1, e);
    // The -3 item opens the extended data section; the 1001 item then names the application that
    // owns the values after it.
    x.head = rbAppend(x.head, newRb(-3));
    x.s(1001, u"WYN").s(1000, u"NOUVELLE$valeur");
    // The read opening is released before entMod modifies the same entity.
    line->close();
    EXPECT_EQ(entMod(x.head), RTNORM);
    ObjectPtr<Line> again(named(e), OpenMode::Read);
    ASSERT_TRUE(again->xDataGroups());
    EXPECT_EQ(again->xDataGroups()->size(), 2u);
}

// Complex entities are made over several entMake calls, with state kept between them: a header,
// its parts, then a closing record. The order of the calls is the point of the test, for the
// polyline as for the block.
TEST(EntityList, EntmakeOfComplexEntitiesAndBlocks)
{
    Drawing d;
    {
        List l;
        // Group 66 announces that vertices follow, and bit 1 of group 70 makes the polyline
        // closed, which isClosed checks below.
        l.s(0, u"POLYLINE").i(66, 1).i(70, 1).s(8, u"POLY");
        ASSERT_EQ(entMake(l.head), RTNORM);
    }
    // Gives the vertices (0,0), (10,5) and (10,5). The last two coincide, and the count of 3 below
    // shows that duplicates are kept.
    for (double x : {0.0, 10.0, 10.0}) {
        List v;
        v.s(0, u"VERTEX").p(10, x, x == 10.0 ? 5 : 0).r(42, 0.5);
        ASSERT_EQ(entMake(v.head), RTNORM);
    }
    {
        List s;
        s.s(0, u"SEQEND");
        ASSERT_EQ(entMake(s.head), RTNORM);
    }
    AdsName last;
    // entLast gives the polyline itself, not its last vertex or its SEQEND, so the walk below can
    // start from it.
    ASSERT_EQ(entLast(last), RTNORM);
    {
        ObjectPtr<Polyline2d> p(named(last), OpenMode::Read);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->vertexIds().size(), 3u);
        EXPECT_TRUE(p->isClosed());
        EXPECT_EQ(p->layer(), u"POLY");
    }
    // entnext walks into the vertices and out past the SEQEND.
    AdsName v1, v2, v3, se, after;
    ASSERT_EQ(entNext(last, v1), RTNORM);
    ASSERT_EQ(entNext(v1, v2), RTNORM);
    ASSERT_EQ(entNext(v2, v3), RTNORM);
    ASSERT_EQ(entNext(v3, se), RTNORM);
    ResBuf* l = entGet(se);
    EXPECT_EQ(std::u16string(find(l, 0)->resval.rstring), u"SEQEND");
    relRb(l);
    EXPECT_EQ(entNext(se, after), RTERROR);  // the last entity of the drawing
    // A vertex before its polyline is refused.
    List orphan;
    // The SEQEND above ended the earlier polyline, so this vertex has nothing to join.
    orphan.s(0, u"VERTEX").p(10, 0, 0);
    EXPECT_EQ(entMake(orphan.head), RTERROR);
    // An anonymous block.
    List b;
    // The name *U asks for a generated one. It is known only when ENDBLK closes the block, through
    // the second argument of entMake, so the test checks the prefix and then looks the block up by
    // the name received.
    b.s(0, u"BLOCK").s(2, u"*U").i(70, 1).p(10, 0, 0);
    ASSERT_EQ(entMake(b.head), RTNORM);
    List c;
    c.s(0, u"CIRCLE").p(10, 0, 0).r(40, 1);
    ASSERT_EQ(entMake(c.head), RTNORM);
    List eb;
    eb.s(0, u"ENDBLK");
    std::u16string name;
    ASSERT_EQ(entMake(eb.head, &name), RTNORM);
    EXPECT_EQ(name.substr(0, 2), u"*U");
    ResBuf* t = tblSearch(u"BLOCK", name);
    ASSERT_TRUE(t);
    // Group -2 names the first entity of the block, so its presence shows that the circle went
    // into the definition.
    EXPECT_TRUE(find(t, -2));
    relRb(t);
}

// An entity name belongs to the open database, while a handle is written to the file. Only the
// handle text and the DXF bytes leave the inner scope, so the lookup cannot lean on the first
// drawing.
TEST(EntityList, HandentFindsTheSameEntityAfterAReload)
{
    std::string bytes, handle;
    {
        Drawing d;
        AdsName e;
        ASSERT_EQ(entLast(e), RTNORM);
        ResBuf* l = entGet(e);
        // Handles are hexadecimal digits, so narrowing each character loses nothing.
        for (char16_t c : std::u16string(find(l, 5)->resval.rstring)) handle.push_back(static_cast<char>(c));
        relRb(l);
        ASSERT_EQ(d.db.writeDxfBytes(bytes), eOk);
    }
    Database back(false);
    ASSERT_EQ(back.readDxfBytes(bytes), eOk);
    // handEnt searches the working database, so the reloaded one is installed by hand and removed
    // again before `back` is destroyed.
    setWorkingDatabase(&back);
    AdsName e;
    ASSERT_EQ(handEnt(std::u16string(handle.begin(), handle.end()), e), RTNORM);
    EXPECT_EQ(named(e).handle().text(), handle);
    EXPECT_EQ(handEnt(u"FFFFFF", e), RTERROR);
    setWorkingDatabase(nullptr);
}

TEST(EntityList, TablesDictionariesAndRegapp)
{
    Drawing d;
    ResBuf* l = tblSearch(u"LAYER", u"éteint");
    ASSERT_TRUE(l);
    EXPECT_EQ(find(l, 62)->resval.rint, -5);  // off
    relRb(l);
    int layers = 0;
    // Passing true restarts the table walk; later calls go on from the position kept between them
    // until null. Each record returned is freed by the caller.
    for (ResBuf* t = tblNext(u"LAYER", true); t; t = tblNext(u"LAYER")) {
        ++layers;
        relRb(t);
    }
    EXPECT_EQ(layers, 3);
    EXPECT_EQ(regApp(u"RIZEDE"), RTNORM);
    EXPECT_EQ(regApp(u"RIZEDE"), RTERROR);
    AdsName nod, dict, xrec;
    ASSERT_EQ(namedObjDict(nod), RTNORM);
    ResBuf* sub = dictSearch(nod, u"TAVIK_32");
    ASSERT_TRUE(sub);
    // The name is copied out of the result before relRb frees it.
    dict[0] = sub->resval.rlname[0];
    dict[1] = 0;
    relRb(sub);
    ResBuf* rec = dictSearch(dict, u"AUTOCAD");
    ASSERT_TRUE(rec);
    EXPECT_EQ(std::u16string(find(rec, 1)->resval.rstring), u"entete");
    relRb(rec);
    List x;
    x.s(0, u"XRECORD").s(100, u"AcDbXrecord").s(1, u"nouveau").r(40, 3.5);
    // entMakeX makes the record without placing it in a dictionary; dictAdd below does that under
    // a key, and refuses a key already in use.
    ASSERT_EQ(entMakeX(x.head, xrec), RTNORM);
    ASSERT_EQ(dictAdd(dict, u"SECOND", xrec), RTNORM);
    EXPECT_EQ(dictAdd(dict, u"SECOND", xrec), RTERROR);
    // As with tblNext, true restarts the walk. The second entry must be the record just added,
    // recognised by its 3.5.
    ResBuf* n1 = dictNext(dict, true);
    ResBuf* n2 = dictNext(dict);
    ASSERT_TRUE(n1 && n2);
    EXPECT_EQ(find(n2, 40)->resval.rreal, 3.5);
    relRb(n1);
    relRb(n2);
    // Removing by the lower-case key shows that dictionary keys ignore case.
    EXPECT_EQ(dictRemove(dict, u"second"), RTNORM);
    EXPECT_EQ(dictSearch(dict, u"SECOND"), nullptr);
}

// The counts follow from the 17 entities listed below. "~*LINE,HATCH" gives 12 because the tilde
// negates only its own alternative: 17 less the 5 *LINE types, with the hatches already among the
// rest. The XOR case gives 14: 16 entities on layer 0, less the circle and arc, which meet both
// conditions. "~BORNE" gives 2, as entities with no group 2 do not match even a negated pattern.
TEST(Selection, FiltersOnATableOfCases)
{
    Drawing d;
    // Model space holds: LINE (Bâtiments, colour 1, xdata WYN), POINT,
    // CIRCLE r 2.5, ARC r 3, ELLIPSE, SPLINE, 3DFACE, SOLID, TEXT (ROMANS),
    // MTEXT, INSERT BORNE, POLYLINE x2, LWPOLYLINE, HATCH x2, IMAGE.
    const struct {
        const char* what;
        std::vector<std::pair<int, std::u16string>> strings;  // code, text
        // Coming after the strings lets a trailing -4 operator apply to the first real: "> 2.7"
        // keeps the arc of radius 3 and drops the circle of 2.5, while "<= 3" keeps both.
        std::vector<std::pair<int, double>> reals;             // after the strings
        int count;
    } kCases[] = {
        {"type", {{0, u"CIRCLE"}}, {}, 1},
        {"types with wildcards", {{0, u"*LINE"}}, {}, 5},
        {"type list", {{0, u"ARC,CIRCLE"}}, {}, 2},
        {"negated type", {{0, u"~*LINE,HATCH"}}, {}, 12},
        {"layer wildcard", {{8, u"B@timents"}}, {}, 1},
        {"layer class", {{8, u"[AB]*"}}, {}, 1},
        {"type and layer", {{0, u"LINE"}, {8, u"b@TIMENTS"}}, {}, 1},
        {"type and another layer", {{0, u"LINE"}, {8, u"0"}}, {}, 0},
        {"layer and colour", {{8, u"~B*"}}, {{62, 256}}, 16},
        {"block name", {{2, u"BORNE"}}, {}, 1},
        {"type and block", {{0, u"INSERT"}, {2, u"B?RNE"}}, {}, 1},
        {"type and another block", {{0, u"INSERT"}, {2, u"BORNES"}}, {}, 0},
        {"another block name, or a hatch's pattern", {{2, u"~BORNE"}}, {}, 2},
        {"text style", {{7, u"ROMANS"}}, {}, 1},
        {"colour by layer", {}, {{62, 256}}, 16},
        {"OR", {{-4, u"<OR"}, {0, u"ARC"}, {0, u"POINT"}, {-4, u"OR>"}}, {}, 2},
        {"NOT", {{-4, u"<NOT"}, {0, u"*LINE"}, {-4, u"NOT>"}}, {}, 12},
        {"XOR", {{-4, u"<XOR"}, {0, u"CIRCLE,ARC"}, {8, u"0"}, {-4, u"XOR>"}}, {}, 14},
        {"AND in OR", {{-4, u"<OR"}, {-4, u"<AND"}, {0, u"LINE"}, {8, u"~0"}, {-4, u"AND>"}, {0, u"SOLID"}, {-4, u"OR>"}}, {}, 2},
        {"relational radius", {{0, u"CIRCLE,ARC"}, {-4, u">"}}, {{40, 2.7}}, 1},
        {"relational <=", {{0, u"CIRCLE,ARC"}, {-4, u"<="}}, {{40, 3}}, 2},
        {"extended data", {{-3, u"WYN"}}, {}, 1},
        {"extended data wildcard", {{-3, u"W*"}}, {}, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        ResBuf* f = nullptr;
        for (const auto& [code, text] : c.strings) {
            // An application name is not a plain group: it needs the -3 marker first, then the
            // pattern under code 1001.
            if (code == -3) {
                f = rbAppend(f, newRb(-3));
                f = rbAppend(f, newRbString(1001, text));
            } else {
                f = rbAppend(f, newRbString(static_cast<int16_t>(code), text));
            }
        }
        for (const auto& [code, v] : c.reals)
            f = rbAppend(f, code == 62 ? rbShort(62, static_cast<int16_t>(v)) : rbReal(static_cast<int16_t>(code), v));
        AdsName ss;
        const int rc = ssGet(u"X", nullptr, nullptr, nullptr, f, ss);
        relRb(f);
        int32_t n = 0;
        // A filter that matches nothing yields no set, so `n` stays 0 and is compared with the
        // cases that expect 0. Only a set that was made is freed.
        if (rc == RTNORM) ssLength(ss, n);
        EXPECT_EQ(n, c.count);
        if (rc == RTNORM) ssFree(ss);
    }
}

TEST(Selection, WindowCrossingFenceAndSetFunctions)
{
    Drawing d;
    // Only the circle (5,5 r 2.5) lies inside 2..8 x 2..8; the line from
    // (0,0) to (10,5) and the lwpolyline cross it.
    const Point3 a(2, 2, 0), b(8, 8, 0);
    AdsName w, c;
    // A window takes what lies wholly inside, a crossing also what passes through. The circle
    // spans 2.5 to 7.5 on both axes, and the line runs through the square from (4,2) to (8,4).
    ASSERT_EQ(ssGet(u"W", &a, &b, nullptr, nullptr, w), RTNORM);
    int32_t n = 0;
    ssLength(w, n);
    EXPECT_EQ(n, 1);
    ASSERT_EQ(ssGet(u"_C", &a, &b, nullptr, nullptr, c), RTNORM);
    int32_t nc = 0;
    ssLength(c, nc);
    EXPECT_GT(nc, n);
    AdsName first;
    ASSERT_EQ(ssName(w, 0, first), RTNORM);
    EXPECT_EQ(ssMemb(first, c), RTNORM);
    ResBuf* how = ssNameX(w, 0);
    ASSERT_TRUE(how);
    EXPECT_EQ(how->rbnext->resval.rint, 2);  // window
    relRb(how);
    // Removal and addition are both checked on `c` itself, so ssAdd must change the set it is
    // given as well as return a name.
    ASSERT_EQ(ssDel(first, c), RTNORM);
    EXPECT_EQ(ssMemb(first, c), RTERROR);
    AdsName added;
    ASSERT_EQ(ssAdd(first, c, added), RTNORM);
    EXPECT_EQ(ssMemb(first, c), RTNORM);
    // The fence runs along y = 2.5 and meets the line at (5,2.5), so the selection cannot be
    // empty.
    const std::vector<Point3> fence = {{-1, 2.5, 0}, {20, 2.5, 0}};
    AdsName f;
    ASSERT_EQ(ssGet(u"F", nullptr, nullptr, &fence, nullptr, f), RTNORM);
    // The previous set is the last one selected.
    AdsName p;
    ASSERT_EQ(ssGet(u"P", nullptr, nullptr, nullptr, nullptr, p), RTNORM);
    int32_t nf = 0, np = 0;
    ssLength(f, nf);
    ssLength(p, np);
    EXPECT_EQ(nf, np);
    // A layer switched off hides its entities from windows, not from "X".
    {
        // The inner scope closes the write opening before the next selection. The window that
        // found the circle earlier must now find nothing and return RTERROR.
        ObjectPtr<LayerTableRecord> l(d.db.recordId(kLayerTable, u"0"), OpenMode::Write);
        l->setIsOff(true);
    }
    AdsName none;
    EXPECT_EQ(ssGet(u"W", &a, &b, nullptr, nullptr, none), RTERROR);
    AdsName x;
    ASSERT_EQ(ssGet(u"X", nullptr, nullptr, nullptr, nullptr, x), RTNORM);
    EXPECT_EQ(ssFree(x), RTNORM);
    // Once freed, the name no longer stands for a set, so a second release is refused.
    EXPECT_EQ(ssFree(x), RTERROR);
    // Interactive modes need the editor.
    AdsName s;
    EXPECT_EQ(ssGet(u"_:S", nullptr, nullptr, nullptr, nullptr, s), RTCAN);
}

// Each case isolates one rule: # takes a digit, @ a letter, accented ones included, and . a
// character that is neither. A backquote makes the comma literal instead of a separator between
// alternatives, ~ negates a pattern or a bracketed class, and case is ignored. A star may match
// nothing, but ? needs exactly one character, so "a?c" does not match "ab".
TEST(Selection, Wildcards)
{
    const struct {
        const char16_t* text;
        const char16_t* pattern;
        bool match;
    } kCases[] = {
        {u"LAYER1", u"LAYER#", true},   {u"LAYERA", u"LAYER#", false}, {u"abc", u"ABC", true},
        {u"A-B", u"A.B", true},         {u"AXB", u"A.B", false},       {u"Éé", u"@@", true},
        {u"TOTO", u"~T*", false},       {u"ZOZO", u"~T*", true},       {u"a,b", u"a`,b", true},
        {u"B", u"[A-C]", true},         {u"D", u"[~A-C]", true},       {u"X1", u"Y*,X?", true},
        {u"", u"*", true},              {u"abc", u"a*c*", true},       {u"ab", u"a?c", false},
    };
    for (const auto& c : kCases) EXPECT_EQ(wildcardMatch(c.text, c.pattern), c.match) << (const char*)c.pattern;
}
