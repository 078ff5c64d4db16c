// The user-command interpreter: a table of (user string, input record,
// expected records, result, printed lines), the geometry of shapes, blocks
// and arcs against python3-shapely, real centroid blocks and a parcel database, and the
// bounds of a run (jumps, switches, allow-lists, file names, block caps).
#include <array>
#include <chrono>
#include <memory>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/geometry/angles.h"
#include "fundal/settings/settings.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/ResBuf.h"
#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/Pose.h"
#include "platform/cad/Editor.h"
#include "wyn/host/Basic.h"
#include "wyn/script/B2cListes.h"
#include "wyn/host/Services.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/styles/CWauUserTraite.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/tests/Aides.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/tests/CadastreAides.h"
#include "wyn/tests/PolyAides.h"
#include "wyn/tests/StylesAides.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/vectorbase/Base.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Integration.h"
#include "wyn/vectorbase/XData.h"

namespace {

using namespace wyntest;

// --- Records. The writer trims texts in place: a copy is handed over.
void ecrit(_UENT* r, int code, const char* t)
{
    std::string copie = t;
    e_write(r, code, copie.data());
}

// The caller owns the record this makes. The tests hand it to garde, directly or through insert,
// polyligne and ligne_c, so that TearDown frees it. The type is written before the groups, and the
// layer defaults to "0", which is also the layer named in the messages of runs on such records.
_UENT* rec(const char* t, const char* calque = "0")
{
    _UENT* r = e_alloc(1, nullptr);
    type(r, t);
    ecrit(r, 8, calque);
    return r;
}

// The value is narrowed to 16 bits before e_write sees it, so v must lie between -32768 and 32767
// to arrive as given. Rows that test larger values pass them in the user string instead, where the
// interpreter does its own bounding.
void court(_UENT* r, int code, int v)
{
    const int16_t s = static_cast<int16_t>(v);
    e_write(r, code, &s);
}

// Appends to the chain headed by m, so vertices come out in call order and must be added before
// e_poly_seqend closes the polyline. The form byte is set straight in the field, as this helper
// has no group code for it; the pieces cut by "E=T,2" and "h" tests depend on it.
_UENT* vertex(_UENT* m, double x, double y, double b = 0, int forme = 0, double z = 0)
{
    _UENT* v = e_ajoute(2, m);
    type(v, "VERTEX");
    const double p[3] = {x, y, z};
    e_write(v, 10, p);
    // A zero bulge is left unwritten. The bulge is the tangent of a quarter of the arc's angle,
    // positive for counter-clockwise: 1 is a half circle, so (0,0) to (2,0) with b = 1 has radius
    // 1.
    if (b != 0) e_write(v, 42, &b);
    v->v.forme = static_cast<uint8_t>(forme);
    return v;
}

// An insert with attributes (tag=text, ...), at (10, 20, 12.3456).
_UENT* insert(const char* bloc, std::initializer_list<std::pair<const char*, const char*>> attributs,
              const char* calque = "0")
{
    _UENT* r = rec("INSERT", calque);
    ecrit(r, 2, bloc);
    // The odd height is there for the "z" rows, which format it: "##.##" gives 12.35, "##.#" gives
    // 12.3 and "###" gives 12. The scales 2 and 3 differ so that a mix-up of X and Y shows in the
    // shapes.
    pt(r, 10, 10, 20, 12.3456);
    reel(r, 41, 2);
    reel(r, 42, 3);
    reel(r, 43, 1);
    reel(r, 50, 0);
    double y = 20;
    // y is lowered by 2 before each attribute is placed, so the first stands at (12,18) and the
    // second at (12,16). Many expected strings and the distance tests rest on these places: the
    // first attribute is at (2,-2) from the insert point.
    for (const auto& [tag, t] : attributs) {
        _UENT* a = e_ajoute(1, r);
        type(a, "ATTRIB");
        ecrit(a, 8, "0");
        ecrit(a, 2, tag);
        ecrit(a, 1, t);
        pt(a, 10, 12, y -= 2, 0);
        reel(a, 40, 1);
        court(a, 62, 7);
    }
    e_complete(r);
    return r;
}

// Each quadruple is x, y, bulge and form; heights stay 0, which un leaves out of its text. The
// closing SEQEND is what stops the walk in chaine, so it must come after the last vertex.
_UENT* polyligne(std::initializer_list<std::array<double, 4>> pts, const char* calque = "0")
{
    _UENT* p = rec("POLYLINE", calque);
    for (const auto& q : pts) vertex(p, q[0], q[1], q[2], static_cast<int>(q[3]));
    e_poly_seqend(p);
    return p;
}

std::string n6(double v)
{
    if (v == _RVIDE) return "-";
    // Rounding to six decimals keeps tiny errors of the geometry out of the string comparisons.
    // Adding 0.0 turns a negative zero into a plain one: -1e-9 rounds to -0, which could otherwise
    // print as "-0" and fail against "0".
    return texte(std::round(v * 1e6) / 1e6 + 0.0);
}

// One record: type, layer, colour, linetype, block, text, style, points.
std::string un(_UENT* r)
{
    // The mark is tested before any other field, so a null pointer or a record that is no longer
    // live gives "null" instead of being read. Rows whose run leaves no current record expect this
    // word.
    if (!r || r->marque != MARQUE_VIVANT) return "null";
    std::string s = ent_types[r->type].nom;
    // Records of kind 2 take a short form and return before the entity fields are read. A vertex
    // shows its height and bulge when they are not zero, so "VERTEX(0,0)" in an expected string
    // also asserts a zero height and a straight segment.
    if (r->genre == 2) {
        if (r->type == T_VERTEX)
            s += "(" + n6(r->v.pt[0]) + "," + n6(r->v.pt[1]) + (r->v.pt[2] != 0 ? "," + n6(r->v.pt[2]) : "") +
                 (r->v.renflement != 0 ? " b" + n6(r->v.renflement) : "") + ")";
        return s;
    }
    s += " 8=" + std::string(static_cast<const char*>(e_read(r, 8)));
    auto chaine = [&](int code) {
        const char* t = static_cast<const char*>(e_read(r, code));
        if (t && *t) s += " " + std::to_string(code) + "=" + t;
    };
    chaine(6);
    chaine(2);
    chaine(7);
    chaine(1);
    // Colours 256 and 0 are dropped from the text, so an expected string without "62=" accepts
    // either of them and rejects the rest. A row that checks a colour must therefore use another
    // value.
    const int16_t c = r->e.c62;
    if (c != 256 && c != 0) s += " 62=" + std::to_string(c);
    if (r->e.c70[1] != 0) s += " 71=" + std::to_string(r->e.c70[1]);
    // A polyline's own point is left out, since its vertices carry the geometry. For other
    // entities an X of _RVIDE means that the point was not set, and nothing is printed.
    if (r->type != T_POLYLINE && r->e.pts[0][0] != _RVIDE)
        s += " 10=" + n6(r->e.pts[0][0]) + "," + n6(r->e.pts[0][1]);
    return s;
}

// A record and the records of its chain up to its SEQEND.
std::string chaine(_UENT* r)
{
    if (!r || r->marque != MARQUE_VIVANT) return "null";
    std::string s = un(r);
    // A dead record or one of kind 0 ends the walk as well as SEQEND, so it can't run on into a
    // neighbouring entity. When the current record is an attribute the text starts there, which is
    // why a row with "A=U" shows the second attribute without its insert.
    for (_UENT* x = r->suivant; x && x->marque == MARQUE_VIVANT && x->type != T_SEQEND && x->genre != 0;
         x = x->suivant)
        s += " | " + un(x);
    return s;
}

// An interpreter that keeps what it emits.
class Essai : public CWauUserTraite {
public:
    using CWauUserTraite::CWauUserTraite;
    std::vector<std::string> emis;
    // Filled together with emis, so index k in both describes the same emission. The rotation is
    // kept apart because un does not print it.
    std::vector<double> rotations;
    // The interpreter calls this for each emission. The record is turned into text at once,
    // because what is emitted can differ from what remains: "A=T!e=ST,2" emits a TEXT, yet the
    // current record is an ATTRIB again after the run. Keeping the pointer would lose that. The
    // return value 1 reports the entity as handled.
    int TraiteEntite(_UENT* r, cad::Database* c, int, const char* options) override
    {
        rotations.push_back(r->e.angles[0]);
        // Options and target are added when present, so a plain row needs no suffix. The target is
        // shown by the low 12 bits of its address: 0x110 gives "cible=272". That is enough to tell
        // the made-up addresses of TargetsByName apart.
        emis.push_back(chaine(r) + (options && *options ? " opt=" + std::string(options) : "") +
                       (c ? " cible=" + std::to_string(reinterpret_cast<std::uintptr_t>(c) & 0xFFF) : ""));
        return 1;
    }
};

// Holds the records of a test and catches what the interpreter prints, read back with texte(). The
// polyline factory must be set before a run that needs offsets or contours, and the base fixture
// goes up first and down last because the project and its layers belong to it.
class User : public BaseDeTest {
protected:
    void SetUp() override
    {
        BaseDeTest::SetUp();
        poly_fabrique = [] { return new CPolyArc3D(); };
        sortie = std::make_unique<Sortie>();
    }
    void TearDown() override
    {
        // Records are freed before the captured output and the base are taken down. The loop takes
        // each entry by reference, since e_libere receives the address of the pointer; null
        // entries are passed over.
        for (_UENT*& e : records)
            if (e) e_libere(&e);
        sortie.reset();
        poly_fabrique = nullptr;
        chtdef.m_Fichiers.clear();
        BaseDeTest::TearDown();
    }
    // Hands the record over to the fixture and returns the same pointer, so it can wrap the
    // expression that makes it. Registering before the run matters: a failed ASSERT leaves the
    // test early, and TearDown still frees the record. Each record must be registered once, or it
    // would be freed twice.
    _UENT* garde(_UENT* r)
    {
        records.push_back(r);
        return r;
    }
    std::vector<_UENT*> records;
    std::unique_ptr<Sortie> sortie;
};

struct Cas {
    const char* user;
    // A function and not a ready record, because a run changes its input in place. Each row thus
    // builds its own, and rows can be added or reordered without affecting one another.
    std::function<_UENT*()> entree;
    std::string courant;   // the current record's chain after the run
    int resultat;
    std::string imprime;   // what the run printed
    // The empty default is itself a check: a row that leaves this out fails if its run emits
    // something.
    std::string emis = "";  // emissions, ';'-separated
};

// The plain input of the table: a segment from (0,0) to (10,0) on ROUTE. The colour is the
// parameter because the "T=C" and "T=V,62" rows branch on it, while the layer shows which "p"
// items were run.
_UENT* ligne_c(int couleur)
{
    _UENT* r = rec("LINE", "ROUTE");
    court(r, 62, couleur);
    pt(r, 10, 0, 0);
    pt(r, 11, 10, 0);
    return r;
}

// Each row is run on a fresh record and checked on four sides: the result of Traite, the current
// record with its chain, the printed text and the emissions. The final layer tells the path taken:
// "!G=fin!p=A!L=fin!p=X" ends on X, while the same jump without a following item reports the label
// as missing and goes on to A.
TEST_F(User, TableOfStrings)
{
    const char* const A = "\xA7";  // the section sign of layer names
    (void)A;
    // In the plain form of T a test that fails skips the next item: with colour 4,
    // "T=V,62,<,5!p=A" gives A and "T=V,62,/,4!p=A" leaves ROUTE. With ".-1" a test that holds
    // steps over the next item: "T=V.-1,8,=,ROUTE!Q=!p=A" jumps past the stop and reaches A, while
    // RUE lets Q end the run.
    const std::vector<Cas> cas = {
        // No item, stop, unknown key.
        {"pas d'item", [] { return ligne_c(3); }, "LINE 8=ROUTE 62=3 10=0,0", 0, ""},
        {"!Q=!p=A", [] { return ligne_c(3); }, "LINE 8=ROUTE 62=3 10=0,0", 0, ""},
        {"!k=1!p=B", [] { return ligne_c(3); }, "LINE 8=B 62=3 10=0,0", 0, ""},
        {"!abc!p=B", [] { return ligne_c(3); }, "LINE 8=B 62=3 10=0,0", 0, ""},
        // Jumps and labels.
        {"!G=fin!p=A!L=fin!p=X", [] { return ligne_c(3); }, "LINE 8=X 62=3 10=0,0", 0, ""},
        {"!G=fin!p=A!L=fin", [] { return ligne_c(3); }, "LINE 8=A 62=3 10=0,0", 0, "\nLabel:fin Innexistant"},
        {"!G=fin!p=A!L=fin}!p=X", [] { return ligne_c(3); }, "LINE 8=A 62=3 10=0,0", 0, "\nLabel:fin Innexistant"},
        {"!p=A!L=b !G=c!L=c!p=C", [] { return ligne_c(3); }, "LINE 8=C 62=3 10=0,0", 0, ""},
        {"!G=!p=D", [] { return ligne_c(3); }, "LINE 8=D 62=3 10=0,0", 0, ""},
        // Conditional skips.
        {"!T=C.2,1!p=A!p=B!p=C", [] { return ligne_c(3); }, "LINE 8=C 62=3 10=0,0", 0, ""},
        {"!T=C.2,1!p=A!p=B!p=C", [] { return ligne_c(1); }, "LINE 8=C 62=1 10=0,0", 0, ""},
        {"!T=C.2,1!p=A!p=B", [] { return ligne_c(1); }, "LINE 8=B 62=1 10=0,0", 0, ""},
        {"!T=C.-1,1!p=A!p=B", [] { return ligne_c(1); }, "LINE 8=B 62=1 10=0,0", 0, ""},
        {"!T=C!p=A", [] { return ligne_c(1); }, "LINE 8=ROUTE 62=1 10=0,0", 0, ""},
        {"!T=V.-1,8,=,ROUTE!Q=!p=A", [] { return ligne_c(1); }, "LINE 8=A 62=1 10=0,0", 0, ""},
        {"!T=V.-1,8,=,route!Q=!p=A", [] { return ligne_c(1); }, "LINE 8=A 62=1 10=0,0", 0, ""},
        {"!T=V.-1,8,=,RUE!Q=!p=A", [] { return ligne_c(1); }, "LINE 8=ROUTE 62=1 10=0,0", 0, ""},
        {"!T=V,62,=,1,3,5!p=A", [] { return ligne_c(5); }, "LINE 8=A 62=5 10=0,0", 0, ""},
        {"!T=V,62,=,1,3,5!p=A", [] { return ligne_c(4); }, "LINE 8=ROUTE 62=4 10=0,0", 0, ""},
        {"!T=V,62,<,5!p=A", [] { return ligne_c(4); }, "LINE 8=A 62=4 10=0,0", 0, ""},
        {"!T=V,62,/,4!p=A", [] { return ligne_c(4); }, "LINE 8=ROUTE 62=4 10=0,0", 0, ""},
        {"!T=V,62!p=A", [] { return ligne_c(4); }, "LINE 8=ROUTE 62=4 10=0,0", 0, ""},
        {"!T=Z.3!p=A", [] { return ligne_c(4); }, "LINE 8=A 62=4 10=0,0", 0, ""},
        {"!T=P,ROU*!p=A", [] { return ligne_c(4); }, "LINE 8=A 62=4 10=0,0", 0, ""},
        {"!T=N!p=A", [] { return ligne_c(4); }, "LINE 8=A 62=4 10=0,0", 0, ""},
        {"!T=V,#NP,=,3!p=A",
         [] { return polyligne({{{0, 0, 0, 0}}, {{1, 0, 0, 0}}, {{1, 1, 0, 0}}}, "L"); },
         "POLYLINE 8=A | VERTEX(0,0) | VERTEX(1,0) | VERTEX(1,1)", 0, ""},
        {"!T=v,abc,a*!p=A", [] { return ligne_c(4); }, "LINE 8=A 62=4 10=0,0", 0, ""},
        {"!T=1,ORD!p=A", [] { return insert("B", {{"T", "NORD"}}); }, "INSERT 8=0 2=B 10=10,20 | ATTRIB 8=0 2=T 1=NORD 62=7 10=12,18", 0, ""},
        {"!A=T!T=1,ORD!p=A", [] { return insert("B", {{"T", "NORD"}}); }, "ATTRIB 8=A 2=T 1=NORD 62=7 10=12,18", 0, ""},
        {"!T=S,XB!p=A", [] { return insert("BAT", {}); }, "INSERT 8=A 2=BAT 10=10,20", 0, ""},
        {"!T=E,1000,2000!p=A", [] { return ligne_c(4); }, "LINE 8=ROUTE 62=4 10=0,0", 0, ""},
        // Properties and zone prefixes.
        {"!p=ROUTE", [] { return rec("LINE", "\xA7" "BATI"); }, "LINE 8=BATI 71=16", 0, ""},
        {"!p=ROUTE!p=ROUTE", [] { return rec("LINE", "\xA7" "BATI"); }, "LINE 8=BATI 71=16", 0, ""},
        {"!p=ROUTE", [] { return rec("LINE", "Z12$BATI"); }, "LINE 8=Z12$ROUTE", 0, ""},
        {"!p=ROUTE", [] { return rec("LINE", "Z12$" "\xA7" "BATI"); }, "LINE 8=Z12$BATI 71=16", 0, ""},
        {"!p=-,4,TIRET", [] { return rec("LINE", "A"); }, "LINE 8= 6=TIRET 62=4", 0, ""},
        {"!p=,,TIRET!p=,,-", [] { return rec("LINE", "A"); }, "LINE 8=A", 0, ""},
        // Fields with value modifiers.
        {"!x=-62,A5", [] {
             // A5 rounds down to a multiple of 5: the insert's 13 becomes 10 and the attributes' 7
             // becomes 5. The negative code is what carries the change beyond the insert to its
             // attributes.
             _UENT* r = insert("B", {{"T", "a"}, {"U", "b"}});
             court(r, 62, 13);
             return r;
         },
         "INSERT 8=0 2=B 62=10 10=10,20 | ATTRIB 8=0 2=T 1=a 62=5 10=12,18 | ATTRIB 8=0 2=U 1=b 62=5 10=12,16", 0, ""},
        // On a polyline: the vertices, which carry no colour, are passed over.
        {"!x=-62,A5", [] {
             _UENT* r = polyligne({{{0, 0, 0, 0}}, {{1, 0, 0, 0}}});
             court(r, 62, 13);
             return r;
         },
         "POLYLINE 8=0 62=10 | VERTEX(0,0) | VERTEX(1,0)", 0, ""},
        {"!x=62,A5", [] {
             // The same change with a positive code stops at the insert: 13 becomes 10, while the
             // attribute keeps its 7. This row and the one with -62 fix the difference between the
             // two signs.
             _UENT* r = insert("B", {{"T", "a"}});
             court(r, 62, 13);
             return r;
         },
         "INSERT 8=0 2=B 62=10 10=10,20 | ATTRIB 8=0 2=T 1=a 62=7 10=12,18", 0, ""},
        // A value beyond the group's width keeps its nearest bound.
        {"!x=62,200000", [] { return ligne_c(3); }, "LINE 8=ROUTE 62=32767 10=0,0", 0, ""},
        {"!x=62,-1e300", [] { return ligne_c(3); }, "LINE 8=ROUTE 62=-32768 10=0,0", 0, ""},
        {"!x=62,|1e300", [] { return ligne_c(3); }, "LINE 8=ROUTE 62=32767 10=0,0", 0, ""},
        {"!x=10,A5,R0,", [] { return insert("B", {}); }, "INSERT 8=0 2=B 10=10,20", 0, ""},
        {"!x=10,7,M3", [] { return insert("B", {}); }, "INSERT 8=0 2=B 10=7,2", 0, ""},
        {"!x=1,texte", [] { return rec("TEXT", "T"); }, "TEXT 8=T 1=texte", 0, ""},
        {"!x=p10,11", [] { return insert("B", {{"T", "a"}}); }, "INSERT 8=0 2=B 10=10,20 | ATTRIB 8=0 2=T 1=a 62=7 10=12,18", 0, ""},
        // Slots.
        {"!O=S1!p=A!O=R1", [] { return ligne_c(3); }, "LINE 8=ROUTE 62=3 10=0,0", 0, ""},
        {"!O=S11!p=A", [] { return ligne_c(3); }, "LINE 8=A 62=3 10=0,0", 0, ""},
        {"!A=U!O=S2!O=!O=r2", [] { return insert("B", {{"T", "a"}, {"U", "b"}}); }, "ATTRIB 8=0 2=U 1=b 62=7 10=12,16", 0, ""},
        {"!A=T,E", [] { return insert("B", {{"T", "a"}, {"U", "b"}}); }, "INSERT 8=0 2=B 10=10,20 | ATTRIB 8=0 2=U 1=b 62=7 10=12,16", 0, ""},
        {"!A=u!O=!p=Z", [] { return insert("B", {{"U", "b"}}); }, "INSERT 8=Z 2=B 10=10,20 | ATTRIB 8=0 2=U 1=b 62=7 10=12,18", 0, ""},
        // Attribute values.
        {"!z=2,Alt:##.## m,30,ALT", [] { return insert("B", {}); },
         "INSERT 8=0 2=B 10=10,20 | ATTRIB 8=0 2=ALT 1=Alt:12.35 m 10=10,20", 0, ""},
        {"!z=2,Alt:### m,30,ALT", [] { return insert("B", {}); },
         "INSERT 8=0 2=B 10=10,20 | ATTRIB 8=0 2=ALT 1=Alt:12 m 10=10,20", 0, ""},
        {"!z=2,+##.#,30,ALT", [] { return insert("B", {}); },
         "INSERT 8=0 2=B 10=10,20 | ATTRIB 8=0 2=ALT 1=12.3 10=10,20", 0, ""},
        {"!z=2,+##.#,30,ALT,S1!z=2,x,30,ALT,S2", [] { return insert("B", {}); },
         "INSERT 8=0 2=B 10=10,20 | ATTRIB 8=0 2=ALT 7=S2 1=12.3 10=10,20", 0, ""},
        {"!z=2,N,30,NUM,,1.2,3,4", [] { return insert("B", {}); },
         "INSERT 8=0 2=B 10=10,20 | ATTRIB 8=0 2=NUM 1=N 10=13,24", 0, ""},
        // On another entity the attribute made first is found again.
        {"!z=2,a,30,ALT!z=2,b,30,ALT,S2", [] { return ligne_c(3); },
         "LINE 8=ROUTE 62=3 10=0,0 | ATTRIB 8=0 2=ALT 7=S2 1=a 10=0,0", 0, ""},
        {"!z=2,a,30,ALT!z=2,b,30,ALT,S2", [] { return polyligne({{{0, 0, 0, 0}}, {{1, 0, 0, 0}}}); },
         "POLYLINE 8=0 | VERTEX(0,0) | VERTEX(1,0) | ATTRIB 8=0 2=ALT 7=S2 1=a 10=0,0", 0, ""},
        // Rotation.
        {"!g=+50", [] {
             // The expected text shows no rotation, so this row checks that the other fields are
             // left alone and nothing is printed. The angle itself, 100 + 50 = 150 grads, is
             // checked in RotationOfAnInsertAndItsTexts.
             _UENT* r = insert("B", {});
             reel(r, 50, 100 * grade_en_radian);
             return r;
         },
         "INSERT 8=0 2=B 10=10,20", 0, ""},
        // Insert scale and unknown words.
        {"!U=ECHY", [] { return insert("B", {}); }, "INSERT 8=0 2=B 10=10,20", 0, ""},
        {"!U=XX", [] { return insert("B", {}); }, "INSERT 8=0 2=B 10=10,20", 0, "\n !U=XX,.. Inconnue ou non développée"},
        {"!U=!U=AMAX", [] { return insert("B", {}); }, "INSERT 8=0 2=B 10=10,20", 0, ""},
        // Pieces.
        {"!E=X", [] { return polyligne({{{0, 0, 0, 0}}, {{1, 0, 0, 0}}}); }, "POLYLINE 8=0 | VERTEX(0,0) | VERTEX(1,0)", 0,
         "\n!E=X Non Disponible"},
        {"!E=T,2",
         [] { return polyligne({{{0, 0, 0, 0}}, {{1, 0, 0, 2}}, {{2, 0, 0, 2}}, {{3, 0, 0, 0}}, {{4, 0, 0, 2}}}); },
         "POLYLINE 8=0 | VERTEX(1,0) | VERTEX(2,0) | VERTEX(3,0)", 0, ""},
        {"!E=T,2!O=!E=T,2",
         [] { return polyligne({{{0, 0, 0, 0}}, {{1, 0, 0, 2}}, {{2, 0, 0, 2}}, {{3, 0, 0, 0}}, {{4, 0, 0, 2}}}); },
         "null", 0, ""},
        {"!j=1,3,4", [] { return polyligne({{{0, 0, 0, 0}}, {{1, 0, 0, 0}}, {{2, 0, 0, 0}}, {{3, 0, 0, 0}}, {{4, 0, 0, 0}}}); },
         "POLYLINE 8=0 | VERTEX(0,0) | VERTEX(2,0) | VERTEX(3,0)", 0, ""},
        // Reversal by area sign.
        {"!i=1", [] { return polyligne({{{0, 0, 0, 0}}, {{1, 0, 0, 0}}, {{1, 1, 0, 0}}}); },
         "POLYLINE 8=0 | VERTEX(1,1) | VERTEX(1,0) | VERTEX(0,0)", 0, ""},
        // Emission.
        {"!e=TIRET,0.5,X", [] { return polyligne({{{0, 0, 0, 0}}, {{1, 0, 0, 0}}}); },
         "POLYLINE 8=0 6=TIRET | VERTEX(0,0) | VERTEX(1,0)", 0, "", "POLYLINE 8=0 6=TIRET | VERTEX(0,0) | VERTEX(1,0) opt=X"},
        {"!e=B2", [] { return insert("B", {{"T", "a"}}); }, "INSERT 8=0 2=B2 10=10,20 | ATTRIB 8=0 2=T 1=a 62=7 10=12,18", 0, "",
         "INSERT 8=0 2=B2 10=10,20"},
        {"!e=+", [] { return insert("B", {{"T", "a"}}); }, "INSERT 8=0 2=B 10=10,20 | ATTRIB 8=0 2=T 1=a 62=7 10=12,18", 0, "",
         "INSERT 8=0 2=B 10=10,20 | ATTRIB 8=0 2=T 1=a 62=7 10=12,18"},
        {"!A=T!e=ST,2", [] { return insert("B", {{"T", "a"}}); }, "ATTRIB 8=0 2=T 1=a 62=7 10=12,18", 0, "",
         "TEXT 8=0 2=T 7=ST 1=a 62=7 10=12,18"},
        {"!s=2", [] { return insert("B", {{"T", "a"}, {"U", "b"}}); },
         "INSERT 8=0 2=B 10=10,20 | ATTRIB 8=0 2=T 1=a 62=7 10=12,18 | ATTRIB 8=0 2=U 1=b 62=7 10=12,16", 0, "",
         "TEXT 8=0 2=T 7=T 1=a 62=7 10=12,18;TEXT 8=0 2=U 7=U 1=b 62=7 10=12,16"},
        {"!s=11", [] { return insert("B", {{"T", "a"}}); },
         "INSERT 8=0 2=B 10=10,20 | ATTRIB 8=0 2=T 1=a 62=7 10=12,18", 0, "", "ATTRIB 8=0 2=T 1=a 62=7 10=12,18"},
        // Shapes.
        {"!c=p", [] { return insert("B", {}, "C"); }, "POINT 8=C 10=10,20", 0, ""},
        {"!c=t,1,NORD,ST", [] { return insert("B", {}, "C"); }, "TEXT 8=C 7=ST 1=NORD 10=10,20", 0, ""},
        {"!c=?", [] { return insert("B", {}, "C"); }, "null", 0, ""},
        {"!c=b,ARBRE,NUM", [] {
             // The text's layer and point pass to the new insert, and its value "12" becomes the
             // attribute NUM. The attribute stands at the same point but on layer 0, not on the
             // text's layer T.
             _UENT* t = rec("TEXT", "T");
             ecrit(t, 1, "12");
             pt(t, 10, 5, 6);
             return t;
         },
         "INSERT 8=T 2=ARBRE 10=5,6 | ATTRIB 8=0 2=NUM 1=12 10=5,6", 0, ""},
        // Bands: the polyline and its offset, closed; both offsets 0 or a
        // failed offset mark the polyline.
        {"!c=s,0,1", [] { return polyligne({{{0, 0, 0, 0}}, {{10, 0, 0, 0}}}); },
         "POLYLINE 8=0 | VERTEX(0,0) | VERTEX(10,0) | VERTEX(10,-1) | VERTEX(0,-1) | VERTEX(0,0)", 0, ""},
        {"!c=s,1*1,2", [] {
             // Group 42 gives the width 0.5 and takes precedence over a width in the string. An
             // offset "a*b" is a plus b times the width: 1*1 gives 1 + 0.5 = 1.5 and the plain 2
             // stays 2, so the band lies between y = -1.5 and y = -2. In the next row 0.25 is read
             // from the string for want of a group 42.
             _UENT* r = polyligne({{{0, 0, 0, 0}}, {{10, 0, 0, 0}}});
             reel(r, 42, 0.5);
             return r;
         },
         "POLYLINE 8=0 | VERTEX(0,-1.5) | VERTEX(10,-1.5) | VERTEX(10,-2) | VERTEX(0,-2) | VERTEX(0,-1.5)", 0, ""},
        // Without a group 42 the width is the value after both offsets.
        {"!c=s,0*1,1*1,0.25", [] { return polyligne({{{0, 0, 0, 0}}, {{10, 0, 0, 0}}}); },
         "POLYLINE 8=0 | VERTEX(0,-0.25) | VERTEX(10,-0.25) | VERTEX(10,-1.25) | VERTEX(0,-1.25) | VERTEX(0,-0.25)", 0, ""},
        {"!c=s,0*1,1,0.25", [] { return polyligne({{{0, 0, 0, 0}}, {{10, 0, 0, 0}}}); },
         "POLYLINE 8=0 | VERTEX(0,-0.25) | VERTEX(10,-0.25) | VERTEX(10,-1) | VERTEX(0,-1) | VERTEX(0,-0.25)", 0, ""},
        {"!c=s,0,0", [] { return polyligne({{{0, 0, 0, 0}}, {{10, 0, 0, 0}}}); },
         "POLYLINE 8=0 62=230 | VERTEX(0,0) | VERTEX(10,0)", 0, ""},
        // The head polyline offset by the factor times the current width
        // (positive: on the right).
        {"!l=0.5!d=2", [] { return polyligne({{{0, 0, 0, 0}}, {{10, 0, 0, 0}}}); },
         "POLYLINE 8=0 | VERTEX(0,-1) | VERTEX(10,-1)", 0, ""},
        {"!l=0.5!d=", [] { return polyligne({{{0, 0, 0, 0}}, {{10, 0, 0, 0}}}); },
         "POLYLINE 8=0 | VERTEX(0,-0.5) | VERTEX(10,-0.5)", 0, ""},
        {"!l=-0.5!d=2", [] { return polyligne({{{0, 0, 0, 0}}, {{10, 0, 0, 0}}}); },
         "POLYLINE 8=0 | VERTEX(0,1) | VERTEX(10,1)", 0, ""},
        // Displacement along the rotation.
        {"!d=2x,1", [] { return insert("B", {}); }, "INSERT 8=0 2=B 10=14,21", 0, ""},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.user);
        // The captured output is shared by the whole test, so it is emptied before each row;
        // otherwise a message from one row would be counted against the next.
        texte().clear();
        _UENT* e = garde(c.entree());
        // The third argument is the initial target; null here, which keeps "cible=" out of the
        // emissions. The interpreter stays in scope until the comparisons are done, since the
        // current record may be one that the run made itself.
        Essai u(e, c.user, nullptr, 1, 0);
        EXPECT_EQ(u.Traite(), c.resultat);
        EXPECT_EQ(chaine(u.courant), c.courant);
        EXPECT_EQ(texte(), c.imprime);
        std::string emis;
        // Emissions are joined with ';' in order, so both their number and their sequence are
        // compared by a single string.
        for (const std::string& s : u.emis) emis += (emis.empty() ? "" : ";") + s;
        EXPECT_EQ(emis, c.emis);
    }
}


// --- Geometry.
std::string anneau(_UENT* p)
{
    std::string t;
    // Stops at the first record that is not a vertex, so attributes and the SEQEND stay out of the
    // ring. Values are not rounded to six decimals as in n6, because the oracle computes with
    // them. The bulge is given too, as arcs would otherwise be taken for chords.
    for (_UENT* v = p->suivant; v && v->marque == MARQUE_VIVANT && v->type == T_VERTEX; v = v->suivant)
        t += texte(v->v.pt[0]) + " " + texte(v->v.pt[1]) + " " + texte(v->v.renflement) + "\n";
    return t;
}

TEST_F(User, CircleShapeAgainstShapely)
{
    _UENT* e = garde(insert("B", {}, "C"));  // X scale 2 at (10, 20)
    Essai u(e, "!c=c,TIRET,CERCLES", nullptr, 1, 0);
    EXPECT_EQ(u.Traite(), 0);
    ASSERT_TRUE(u.courant);
    EXPECT_EQ(un(u.courant), "POLYLINE 8=CERCLES 6=TIRET");
    // The oracle gets the centre, the expected radius and the ring, and answers with two numbers.
    // The first is compared with the area: the X scale 2 is the radius, hence 4 times pi. The loop
    // below then checks that each vertex lies on the circle itself, which an area alone would not
    // prove.
    const std::vector<double> r = nombres(oracle("user_oracle.py", "CERCLE 10 20 2\n" + anneau(u.courant)));
    ASSERT_EQ(r.size(), 2u);
    EXPECT_NEAR(r[0], 4 * M_PI, 1e-3);
    EXPECT_LT(r[1], 1e-3);
    for (_UENT* v = u.courant->suivant; v && v->type == T_VERTEX; v = v->suivant)
        EXPECT_NEAR(std::hypot(v->v.pt[0] - 10, v->v.pt[1] - 20), 2, 1e-9);
}

TEST_F(User, BandAlongABentPolylineAgainstShapely)
{
    _UENT* p = garde(polyligne({{{0, 0, 0, 0}}, {{10, 0, 0, 0}}, {{10, 6, 0, 0}}, {{3, 9, 0, 0}}}));
    Essai u(p, "!c=s,0,1.5", nullptr, 1, 0);
    u.Traite();
    ASSERT_TRUE(u.courant);
    // A failed offset would leave the input polyline current with a mark on it. Asking for a
    // different record rules that out before the ring is compared with the oracle's band of width
    // 1.5 along the same axis.
    ASSERT_NE(u.courant, p);
    const std::vector<double> r = nombres(oracle("user_oracle.py", "BANDE 1.5 0 0 10 0 10 6 3 9\n" + anneau(u.courant)));
    ASSERT_EQ(r.size(), 2u);
    EXPECT_GT(r[0], 20);
    EXPECT_LT(r[1], 1e-6);
}

TEST_F(User, OtherShapes)
{
    const struct {
        // The shapes are drawn from the insert point, with the scales as sizes. The rectangle "r"
        // runs from (10,20) to (12,23) and repeats its first point, whereas "x" and "l" stay open.
        // The Y scale counts on both sides for "f", which reaches from 17 to 23.
        const char* user;
        std::string anneau;
    } cas[] = {
        // Rotation 0, X scale 2, Y scale 3 at (10, 20).
        {"!c=r", "10 20 0\n10 23 0\n12 23 0\n12 20 0\n10 20 0\n"},
        {"!c=f", "10 20 0\n10 17 0\n12 20 0\n10 23 0\n10 20 0\n"},
        {"!c=x", "10 20 0\n12 23 0\n12 20 0\n10 23 0\n"},
        {"!c=l", "10 20 0\n12 20 0\n"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.user);
        _UENT* e = garde(insert("B", {}, "C"));
        Essai u(e, c.user, nullptr, 1, 0);
        u.Traite();
        ASSERT_TRUE(u.courant);
        std::string t;
        for (_UENT* v = u.courant->suivant; v && v->type == T_VERTEX; v = v->suivant)
            t += n6(v->v.pt[0]) + " " + n6(v->v.pt[1]) + " " + n6(v->v.renflement) + "\n";
        EXPECT_EQ(t, c.anneau);
    }
}

TEST_F(User, LongArcsHalved)
{
    // A half circle of radius 1 (200 grads), then a straight segment.
    _UENT* p = garde(polyligne({{{0, 0, 1, 0}}, {{2, 0, 0, 0}}, {{3, 0, 0, 0}}}));
    // An arc that equals the limit is still halved: 200 grads become two of 100, and those become
    // four of 50. With the straight segment's start and the last point that makes 4 + 2 = 6
    // vertices. Four times the arc tangent of a bulge is the arc's angle, so 50 grads reads as pi
    // / 4.
    Essai u(p, "!U=AMAX,100", nullptr, 1, 0);
    u.Traite();
    std::vector<_UENT*> v;
    for (_UENT* x = p->suivant; x && x->type == T_VERTEX; x = x->suivant) v.push_back(x);
    ASSERT_EQ(v.size(), 6u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(4 * std::atan(v[i]->v.renflement), M_PI / 4, 1e-12) << i;  // 50 grads
        EXPECT_NEAR(std::hypot(v[i]->v.pt[0] - 1, v[i]->v.pt[1]), 1, 1e-12) << i;
    }
    EXPECT_EQ(v[4]->v.renflement, 0);
    // Every arc below the limit: nothing more.
    Essai w(p, "!U=AMAX,51!U=AMAX,-1", nullptr, 1, 0);
    // The arcs of 50 grads are below 51, and the negative limit in the second item splits nothing
    // either. The count must therefore stay at the 6 vertices left by the first run.
    w.Traite();
    int n = 0;
    for (_UENT* x = p->suivant; x && x->type == T_VERTEX; x = x->suivant) ++n;
    EXPECT_EQ(n, 6);
}

TEST_F(User, BlocksAlongAPolyline)
{
    // On a length of 25 the step 10 gives 0, 10 and 20, with 5 left over. R stretches the step so
    // that the last block falls on the end: two steps of 12.5. M puts a single block at the
    // middle, and a step of 30, longer than the polyline, gives none.
    const struct {
        const char* user;
        std::vector<double> x;
    } cas[] = {
        {"!B=ARBRE,R,10,0", {0, 12.5, 25}},
        {"!B=ARBRE,,10,0", {0, 10, 20}},
        {"!B=ARBRE,M,,0", {12.5}},
        {"!B=ARBRE,,30,0", {}},
        {"!B=ARBRE,RP,10,0", {0, 12.5, 25}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.user);
        _UENT* p = garde(polyligne({{{0, 0, 0, 0}}, {{25, 0, 0, 0}}}, "HAIE"));
        Essai u(p, c.user, nullptr, 1, 0);
        u.Traite();
        ASSERT_EQ(u.emis.size(), c.x.size());
        // With P the blocks take the polyline's layer HAIE, otherwise they go to layer 0. The
        // expected layer is chosen by looking for a capital P anywhere in the string, which works
        // because no other part of these rows contains one; a new row has to respect that.
        for (size_t i = 0; i < c.x.size(); ++i)
            EXPECT_EQ(u.emis[i], "INSERT 8=" + std::string(std::strchr(c.user, 'P') ? "HAIE" : "0") + " 2=ARBRE 10=" +
                                     n6(c.x[i]) + ",0");
    }
    // E: the first block takes the polyline's extended data and becomes
    // current.
    _UENT* p = garde(polyligne({{{0, 0, 0, 0}}, {{25, 0, 0, 0}}}, "HAIE"));
    std::string v = "x";
    ecrit(p, 6, "L");
    variables_generales.XDT = 1;
    xd_ecrit_wyn(p, "K", v.data());
    Essai u(p, "!B=ARBRE,E,10,0", nullptr, 1, 0);
    // With E there is no emission at all, though the step would give several places. The block at
    // (0,0) becomes the current record, and the key K written on the polyline must be readable on
    // it.
    u.Traite();
    EXPECT_TRUE(u.emis.empty());
    ASSERT_TRUE(u.courant);
    EXPECT_EQ(un(u.courant), "INSERT 8=0 2=ARBRE 10=0,0");
    ASSERT_TRUE(xd_lit(u.courant, "K"));
}

// T: each block turned along the polyline, its arcs followed; a place at a
// segment's end takes that segment's end bearing.
TEST_F(User, BlocksTurnAlongTheSegmentsAndArcs)
{
    // A straight 10, then a half circle of radius 5 about (10, 5), counter-
    // clockwise through (15, 5).
    _UENT* p = garde(polyligne({{{0, 0, 0, 0}}, {{10, 0, 1, 0}}, {{10, 10, 0, 0}}}));
    Essai u(p, "!B=ARBRE,T,5,0", nullptr, 1, 0);
    u.Traite();
    // The length is 10 + 5 * pi, about 25.7, so a step of 5 gives places at 0, 5, 10, 15, 20 and
    // 25.
    ASSERT_EQ(u.emis.size(), 6u);
    for (size_t k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        // Past the straight part, the angle travelled is the remaining length over the radius: at
        // d = 15, t = (15 - 10) / 5 = 1 radian, giving x = 10 + 5 sin 1 and y = 5 - 5 cos 1. At d
        // = 10 both segments meet and t is 0. The rotations are compared modulo a full turn.
        const double d = 5.0 * static_cast<double>(k), t = d <= 10 ? 0 : (d - 10) / 5;
        const double x = d <= 10 ? d : 10 + 5 * std::sin(t), y = d <= 10 ? 0 : 5 - 5 * std::cos(t);
        EXPECT_EQ(u.emis[k], "INSERT 8=0 2=ARBRE 10=" + n6(x) + "," + n6(y));
        EXPECT_NEAR(std::remainder(u.rotations[k] - t, 2 * M_PI), 0, 1e-9);
    }
    // Without T the blocks keep no rotation.
    Essai w(p, "!B=ARBRE,,5,0", nullptr, 1, 0);
    w.Traite();
    ASSERT_EQ(w.rotations.size(), 6u);
    for (double r : w.rotations) EXPECT_TRUE(r == 0 || r == _RVIDE) << r;
}

TEST_F(User, BlockStepCapped)
{
    _UENT* p = garde(polyligne({{{0, 0, 0, 0}}, {{25, 0, 0, 0}}}));
    // A step of 1e-9 on a length of 25 asks for 25 thousand million places. The blocks up to the
    // cap are still emitted, then the message is printed. The time limit is wide on purpose: it
    // tells a bounded run from an endless one and is no measure of speed.
    Essai u(p, "!B=ARBRE,,1e-9,0", nullptr, 1, 0);
    const auto t0 = std::chrono::steady_clock::now();
    u.Traite();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(60));
    EXPECT_EQ(u.emis.size(), static_cast<size_t>(CWauUserTraite::limite_blocs));
    EXPECT_EQ(texte(), "\n!B=ARBRE : plus de 100000 places, arret");
}

// --- Bounds of a run.
TEST_F(User, BlocksInALoopEndAtTheBudget)
{
    _UENT* p = garde(polyligne({{{0, 0, 0, 0}}, {{25, 0, 0, 0}}}));
    // The cap on one B does not bound a loop around it, since each pass could emit another full
    // set. The item budget has to cover the blocks too, which is why the emissions are compared
    // with limite_items. Reaching the budget is reported in the text, while Traite still returns
    // 0.
    Essai u(p, "!L=a!B=ARBRE,,1e-9,0!G=a", nullptr, 1, 0);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(u.Traite(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(120));
    EXPECT_LE(u.emis.size(), static_cast<size_t>(CWauUserTraite::limite_items));
    EXPECT_NE(texte().find("\nProbleme chaine utilisateur (0) : limite de items atteinte"), std::string::npos);
}

TEST_F(User, BackwardJumpEndsAtTheBudget)
{
    _UENT* e = garde(ligne_c(3));
    // Four ways to keep a loop busy: changing a value, jumping between two labels, testing, and
    // writing an attribute. The same record serves for all four, as its content is not checked
    // here.
    for (const char* user : {"!L=a!x=62,|1!G=a", "!L=a!G=b!L=b!G=a", "!L=a!T=O.-1!G=a", "!L=a!z=2,x,30!G=a"}) {
        SCOPED_TRACE(user);
        texte().clear();
        Essai u(e, user, nullptr, 1, 0);
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(u.Traite(), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
        // A result of 0 from rfind with start 0 means that the text begins with the message. The
        // kind of limit is left open, because it depends on the string which budget runs out
        // first. The name in brackets is the record's layer.
        EXPECT_EQ(texte().rfind("\nProbleme chaine utilisateur (ROUTE) : limite de ", 0), 0u) << texte();
    }
}

// Strings the fuzzer found: a backward jump over "z" and "x=-62" once made
// the chain one attribute longer each pass and the walk of "x" quadratic;
// with "x=-2" renaming the tags each pass, "z" does append one each pass,
// and every later item pays one for each: with at least three items a pass,
// under a thousand appends spend the budget.
TEST_F(User, LoopsOverAttributeValuesEndAtTheBudget)
{
    const struct {
        const char* user;
        const char* limite;
        int attributs;  // at most, beside the insert's own
    } cas[] = {
        {"!c=c!=! xG=x!L=x !z=2,Am,3.,A!zA!p=B!x=-62,A5!G=x!L2,Alt:##.#[Vm,30,A!z=", "sauts", 1},
        {"!,!d=1,\xa3S,=2,A5!G=x!L=x !z=2,Alt:#,.## mo,B!x=-62,\x10'5!G=x!LL2!s12!ee!L==+X!f=.", "sauts", 1},
        {"!b!L==! xG=x!L=x !z=2,Am,J3.,A!#:Vm,zA!p=B!x=-2\xff\xff\xff\t!G=x!\xc6L2,At#", "items", 1000},
    };
    for (const auto& c : cas) {
        // Each string runs on an insert with one attribute and on a polyline without any, as "z"
        // attaches its attribute to both. The plus sign turns each lambda into a function pointer,
        // giving the list a single element type.
        for (_UENT* (*entree)() : {+[] { return insert("ARBRE", {{"NUM", "7"}}, "Z1$BATI"); },
                                   +[] { return polyligne({{{0, 0, 1, 0}}, {{2, 0, 0, 2}}, {{2, 5, 0, 0}}}, "ROUTE"); }}) {
            SCOPED_TRACE(c.user);
            texte().clear();
            _UENT* e = garde(entree());
            Essai u(e, c.user, nullptr, 1, 0);
            EXPECT_EQ(u.Traite(), 0);
            EXPECT_NE(texte().find(std::string(" : limite de ") + c.limite + " atteinte, traitement arrete"),
                      std::string::npos)
                << texte();
            // Walks the chain with the same end conditions as chaine and counts the live
            // attributes. The insert brings one of its own, hence the extra 1 allowed for it
            // below. A limit of 1 shows that later passes found the first attribute again instead
            // of appending.
            int attributs = 0;
            for (_UENT* x = e->suivant; x && x->marque == MARQUE_VIVANT && x->genre != 0 && x->type != T_SEQEND;
                 x = x->suivant)
                if (x->type == T_ATTRIB && x->genre == 1) ++attributs;
            EXPECT_LE(attributs, c.attributs + (e->type == T_INSERT ? 1 : 0)) << chaine(e);
        }
    }
}

// The records "x" walks with a negative code count against the items.
TEST_F(User, WalksOfLongChainsCountAsItems)
{
    _UENT* p = rec("POLYLINE", "ROUTE");
    for (int i = 0; i < 200; ++i) vertex(p, i, 0);
    e_poly_seqend(p);
    garde(p);
    // Each pass has three items but walks 200 vertices. The exact text asks for the "items" limit:
    // if walked records were not counted, the jumps could run out first and the message would
    // differ.
    Essai u(p, "!L=a!x=-62,|1!G=a", nullptr, 1, 0);
    EXPECT_EQ(u.Traite(), 0);
    EXPECT_EQ(texte(), "\nProbleme chaine utilisateur (ROUTE) : limite de items atteinte, traitement arrete");
}

// A band made of its own band doubles the vertices each pass: the band's
// vertices are paid for before it is made.
TEST_F(User, BandsOfBandsEndAtTheBudget)
{
    _UENT* p = garde(polyligne({{{0, 0, 0, 0}}, {{10, 0, 0, 0}}, {{10, 10, 0, 0}}, {{0, 10, 0, 0}}}, "ROUTE"));
    // A band holds both offset sides and the closing point, so n vertices become about 2n + 1: 4,
    // 9, 19, 39 and so on. More than 1000 vertices prove that several passes were made, and fewer
    // than limite_items that the last band was refused before it was built.
    Essai u(p, "!L=a!c=s,1,2!G=a", nullptr, 1, 0);
    EXPECT_EQ(u.Traite(), 0);
    EXPECT_EQ(texte(), "\nProbleme chaine utilisateur (ROUTE) : limite de items atteinte, traitement arrete");
    int n = 0;
    for (_UENT* x = u.courant ? u.courant->suivant : nullptr; x && x->type == T_VERTEX; x = x->suivant) ++n;
    EXPECT_GT(n, 1000);
    EXPECT_LT(n, CWauUserTraite::limite_items);
}

// The polylines "j" makes are kept to the end of the run: in a loop, the
// vertices it walks to and copies count as items (2 KB of text once held
// millions of vertices).
TEST_F(User, VertexCopiesInALoopEndAtTheBudget)
{
    std::string user = "!L=a!j=";
    // Vertex 1 is asked for 900 times, so the cost of a pass comes from the list in the string and
    // not from the polyline, which has three vertices.
    for (int i = 0; i < 900; ++i) user += "1,";
    user += "!G=a";
    _UENT* p = garde(polyligne({{{0, 0, 0, 0}}, {{10, 0, 0, 0}}, {{10, 10, 0, 0}}}, "ROUTE"));
    Essai u(p, user.c_str(), nullptr, 1, 0);
    EXPECT_EQ(u.Traite(), 0);
    EXPECT_EQ(texte(), "\nProbleme chaine utilisateur (ROUTE) : limite de items atteinte, traitement arrete");
}

TEST_F(User, ContinueWithAnotherElement)
{
    wau_jeu* jeu = wau_charge(stylestest::ecrit("USER.WAU", stylestest::crlf({
        "L,1,1,ROUTE{DESSIN!p=A!p=B}{BOUCLE!p=Z!R=,ROUTE|BOUCLE}{INS!x=62,|1!R=I,ROUTE|INS}",
        "L,2,1,RUE{DESSIN!p=R!G=x!p=S!L=x !p=T}"})).c_str());
    ASSERT_TRUE(jeu);
    const struct {
        const char* user;
        std::string courant;
        std::string imprime;
    } cas[] = {
        {"!R=I,ROUTE|DESSIN!p=C", "LINE 8=C 6=ROUTE 62=3 10=0,0", ""},
        {"!R=I,ROUTE|DESSIN!x=62,7", "LINE 8=B 6=ROUTE 62=7 10=0,0", ""},
        {"!R=,ROUTE|DESSIN!p=C", "LINE 8=B 6=ROUTE 62=3 10=0,0", ""},
        {"!R=,RUE|DESSIN,x!p=C", "LINE 8=T 6=ROUTE 62=3 10=0,0", ""},
        {"!R=M,RUE|DESSIN", "LINE 8=T 6=RUE 62=3 10=0,0", ""},
        {"!R=,ROUTE|RIEN!p=C", "LINE 8=C 6=ROUTE 62=3 10=0,0", ""},
        {"!R=,AUTRE|DESSIN!p=C", "LINE 8=C 6=ROUTE 62=3 10=0,0", ""},
        {"!R=,ROUTE|BOUCLE", "LINE 8=Z 6=ROUTE 62=3 10=0,0",
         "\nProbleme chaine utilisateur (ROUTE) : limite de R atteinte, traitement arrete"},
        {"!R=I,ROUTE|INS", "LINE 8=ROUTE 6=ROUTE 62=3 10=0,0",
         "\nProbleme chaine utilisateur (ROUTE) : limite de R atteinte, traitement arrete"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.user);
        texte().clear();
        _UENT* e = garde(ligne_c(3));
        // Group 6 is filled in so that the rows show whether R touched it: it stays ROUTE except
        // under M.
        ecrit(e, 6, "ROUTE");
        CParamsExport ctx;
        ctx.jeu = jeu;
        Essai u(e, c.user, nullptr, 1, 0);
        // R looks up its drawings in the set held by the context, so the context has to be
        // attached before Traite. It must also outlive the interpreter's use of it, which is why
        // it is declared first.
        u.contexte = &ctx;
        u.Traite();
        EXPECT_EQ(chaine(u.courant), c.courant);
        EXPECT_EQ(texte(), c.imprime);
    }
    // Without a context nothing happens.
    _UENT* e = garde(ligne_c(3));
    ecrit(e, 6, "ROUTE");
    Essai u(e, "!R=I,ROUTE|DESSIN!p=C", nullptr, 1, 0);
    u.Traite();
    EXPECT_EQ(chaine(u.courant), "LINE 8=C 6=ROUTE 62=3 10=0,0");
    wau_detache(jeu);
    wau_libere(jeu);
}

// --- Calls out.
std::string g_entree;
int g_statut = -1;
int essai_basic(int statut)
{
    // The buffer is copied with its length, since the packed arguments contain zero bytes that
    // would cut a plain string short. The copy lets the test compare the bytes after the run.
    g_entree.assign(reinterpret_cast<const char*>(b2c_ctx.entree), b2c_ctx.lg_entree);
    g_statut = statut;
    return statut;
}
// Both functions share one callback, so g_entree tells whether a call was made. FOPEN differs by
// its last flag, which keeps it refused even when the setting lists it. The last row has an empty
// name and no function.
const b2c_fonc table_essai[] = {
    {"TESTB", 0, essai_basic, ""}, {"FOPEN", 0, essai_basic, "", true}, {"", 0, nullptr, ""}};

TEST_F(User, BasicBytesAndAllowList)
{
    // The table and the BASIC setting are global. Both are put back at the end, so that later
    // tests start with nothing allowed.
    b2c_table_installe(table_essai);
    _UENT* e = garde(ligne_c(3));
    g_entree.clear();
    {
        Essai u(e, "!b=TESTB,3,abc,12,1.5", nullptr, 1, 0);
        u.Traite();
    }
    EXPECT_EQ(g_entree, "");
    EXPECT_EQ(texte(), "\n!b=TESTB : fonction BASIC non autorisee");
    // Until this line the setting is empty and TESTB is refused with a message and no call. The
    // list is matched without regard to case: "testb" admits TESTB.
    ASSERT_NE(sets_ini("TAVIK", "WAUUSER", "L", "BASIC", "testb,FOPEN"), 0);
    texte().clear();
    {
        Essai u(e, "!b=TESTB,3,abc,12,1.5,,-2", nullptr, 1, 0);
        u.Traite();
    }
    EXPECT_EQ(texte(), "");
    EXPECT_EQ(g_statut, 3);
    // Expected layout: the 8-byte entity name, then the arguments without separators. Text goes in
    // as it stands, whole numbers as two bytes with the high one first (12 is 00 0C, -2 is FF FE)
    // and a number with a decimal point as the 8 bytes of a double. The empty argument between 1.5
    // and -2 adds nothing. The number after the function name, 3, is the status and is not packed.
    std::string attendu(8, '\0');
    ent_handle h;
    eh_pose(h, e);
    b2c_nom_cle(h, attendu.data());
    attendu += "abc";
    attendu += std::string("\x00\x0C", 2);
    const double d = 1.5;
    attendu.append(reinterpret_cast<const char*>(&d), 8);
    attendu += std::string("\xFF\xFE", 2);
    attendu += '\0';
    EXPECT_EQ(g_entree.size(), attendu.size());
    // The full length is compared on the line above, 8 + 3 + 2 + 8 + 2 + 1 = 24 bytes, but the
    // content of the last byte is left out of the comparison.
    EXPECT_EQ(g_entree.substr(0, attendu.size() - 1), attendu.substr(0, attendu.size() - 1));
    // A flagged row stays refused, even listed.
    texte().clear();
    g_entree.clear();
    {
        Essai u(e, "!b=FOPEN,0,x", nullptr, 1, 0);
        u.Traite();
    }
    EXPECT_EQ(g_entree, "");
    EXPECT_EQ(texte(), "\n!b=FOPEN : fonction BASIC non autorisee");
    // Arguments beyond the buffer.
    texte().clear();
    {
        // The two texts alone are 600 bytes, beyond the 511 named in the message. The check is on
        // the sum: each of the two would fit by itself.
        const std::string long_ = "!b=TESTB,0," + std::string(300, 'a') + "," + std::string(300, 'b');
        Essai u(e, long_.c_str(), nullptr, 1, 0);
        u.Traite();
    }
    EXPECT_EQ(texte(), "\n!b=TESTB : arguments trop longs (511 octets au plus)");
    b2c_table_installe(nullptr);
    sets_ini("TAVIK", "WAUUSER", "L", "BASIC", "");
}

TEST_F(User, LispAllowList)
{
    _UENT* e = garde(ligne_c(3));
    {
        Essai u(e, "!El=C:FORMAT", nullptr, 1, 0);
        u.Traite();
    }
    EXPECT_EQ(texte(), "\n!El=C:FORMAT : fonction LISP non autorisee");
    // The list may be separated by a semicolon and a space, and case is ignored again: the call
    // below writes "c:format". The empty "El=" after it must pass without a message.
    ASSERT_NE(sets_ini("TAVIK", "WAUUSER", "L", "LISP", "c:autre; C:FORMAT"), 0);
    texte().clear();
    {
        Essai u(e, "!El=c:format!El=", nullptr, 1, 0);
        EXPECT_EQ(u.Traite(), 0);
    }
    EXPECT_EQ(texte(), "");
    sets_ini("TAVIK", "WAUUSER", "L", "LISP", "");
}

// Reads a LISP symbol as text. A symbol without a value gives "(aucun)", which keeps it apart from
// one set to an empty string; a value that is not a string shows its type number between angle
// brackets.
std::string symbole(const char16_t* nom)
{
    cad::ResBuf* r = nullptr;
    if (cad::getSym(nom, &r) != cad::RTNORM || !r) return "(aucun)";
    std::string t = r->restype == cad::RTSTR ? sys::fromUtf16(r->resval.rstring ? r->resval.rstring : u"")
                                              : "<" + std::to_string(r->restype) + ">";
    // The result buffer belongs to the caller and is released here, after its string has been
    // copied into t.
    cad::relRb(r);
    return t;
}

TEST_F(User, LispCallGetsTheEntityName)
{
    // The function stores its argument, so the test can see what the call passed. The value must
    // be an entity name whose two words equal the handle that eh_pose gives for the same record.
    ASSERT_EQ(cad::evalText(u"(defun C:VU (e) (setq vu-ent e))"), cad::RTNORM);
    ASSERT_NE(sets_ini("TAVIK", "WAUUSER", "L", "LISP", "C:VU"), 0);
    _UENT* e = garde(ligne_c(3));
    Essai u(e, "!El=C:VU", nullptr, 1, 0);
    u.Traite();
    EXPECT_EQ(texte(), "");
    cad::ResBuf* r = nullptr;
    ASSERT_EQ(cad::getSym(u"vu-ent", &r), cad::RTNORM);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->restype, cad::RTENAME);
    ent_handle h;
    eh_pose(h, e);
    EXPECT_EQ(r->resval.rlname[0], h[0]);
    EXPECT_EQ(r->resval.rlname[1], h[1]);
    cad::relRb(r);
    sets_ini("TAVIK", "WAUUSER", "L", "LISP", "");
}

TEST_F(User, ExtendedDataKeysAndLispSymbols)
{
    variables_generales.XDT = 1;
    _UENT* e = garde(ligne_c(3));
    std::string v = "nord";
    xd_ecrit_wyn(e, "K", v.data());
    // X copies a key into a LISP symbol, Y writes a key and Z writes one under a named
    // application. The missing key ABSENT sets its symbol to an empty string rather than leaving
    // it alone. X without a symbol, Y without a key and Z without an application are passed over,
    // and the items after them still run.
    Essai u(e, "!X=K,VUK!X=ABSENT,VUA!X=K!Y=K2,sud!Y=,x!Z=MONAPP,CLE,valeur!Z=MONAPP,AUTRE,a!Z=,CLE,x", nullptr, 1, 0);
    u.Traite();
    EXPECT_EQ(symbole(u"VUK"), "nord");
    EXPECT_EQ(symbole(u"VUA"), "");
    ASSERT_TRUE(xd_lit(e, "K2"));
    EXPECT_STREQ(xd_lit(e, "K2")->valeur, "sud");
    XdAppli* a = xd_appli_cherche(e, "MONAPP");
    ASSERT_TRUE(a);
    ASSERT_TRUE(xd_cle_cherche(a, "CLE"));
    EXPECT_STREQ(xd_cle_cherche(a, "CLE")->valeur, "valeur");
    // An empty value takes the key away.
    Essai w(e, "!Z=MONAPP,CLE,", nullptr, 1, 0);
    w.Traite();
    EXPECT_FALSE(xd_cle_cherche(xd_appli_cherche(e, "MONAPP"), "CLE"));
    EXPECT_TRUE(xd_cle_cherche(xd_appli_cherche(e, "MONAPP"), "AUTRE"));
}

// The debug pause: help, LISP through C:EXeval, an empty answer goes on,
// the end of input stops the run.
TEST_F(User, DebugPauseAnswers)
{
    ASSERT_EQ(cad::evalText(u"(setq vus nil) (defun C:EXeval (s) (setq vus (cons s vus)))"), cad::RTNORM);
    std::string lu;
    cad::setOutputSink([&](std::u16string_view t) { lu += sys::fromUtf16(t); });
    // The "?" prints the help. The LISP expression goes to C:EXeval as it is, and "!x" goes there
    // without its exclamation mark. Since that function puts each new text at the front of the
    // list, the expected value shows "x" before "(setq x 1)".
    std::vector<std::u16string> reponses = {u"?", u"(setq x 1)", u"!x", u""};
    size_t k = 0;
    cad::setLineReader([&](std::u16string& l, std::u16string_view) {
        if (k >= reponses.size()) return false;
        l = reponses[k++];
        return true;
    });
    _UENT* e = garde(ligne_c(3));
    {
        Essai u(e, "!S=!p=A", nullptr, 1, 0);
        EXPECT_EQ(u.Traite(), 0);
    }
    EXPECT_EQ(k, 4u);
    EXPECT_STREQ(static_cast<const char*>(e_read(e, 8)), "A");
    EXPECT_NE(lu.find("\n****************************************************************\n"), std::string::npos);
    EXPECT_NE(lu.find("\n'SVAENT' = [ANAME] de l'entit\xE9 origine du traitement ;"), std::string::npos) << lu;
    std::u16string vus;
    ASSERT_EQ(cad::evalText(u"vus", false, &vus), cad::RTNORM);
    EXPECT_EQ(sys::fromUtf16(vus), "(\"x\" \"(setq x 1)\")");
    {
        // The four answers are used up, so the reader returns false at the first question. The run
        // ends with -1 before "p=B", and the layer stays at the A set by the first run.
        Essai u(e, "!S=!p=B", nullptr, 1, 0);
        EXPECT_EQ(u.Traite(), -1);
    }
    EXPECT_STREQ(static_cast<const char*>(e_read(e, 8)), "A");
    // The reader and the sink hold references to local variables of this test, so both must be
    // removed before it returns.
    cad::setLineReader(nullptr);
    cad::setOutputSink(nullptr);
}

// --- Targets.
class Contexte : public CParamsExport {
public:
    int ouvertes = 0;
    // Returns made-up addresses in place of opened databases: 0x110 for the first target, 0x120
    // for the second. They are for comparison and must not be dereferenced. The counter shows
    // through the address whether a name was opened again or found among those already made.
    cad::Database* cible(int, const char*) override
    {
        return reinterpret_cast<cad::Database*>(static_cast<std::uintptr_t>(0x100 + 0x10 * ++ouvertes));
    }
};

TEST_F(User, TargetsByName)
{
    cad::Database* const initiale = reinterpret_cast<cad::Database*>(std::uintptr_t{0x20});
    cad::Database* const erreur = reinterpret_cast<cad::Database*>(std::uintptr_t{0x30});
    // "#8" takes the name from group 8 and "#1000|CIB" from the extended data key CIB. A path is
    // cut to its last part, so "..\\..\\x" opens x. A bare number gets a leading byte 1. When no
    // usable name is left, as with ".." or a missing key, the target stays as it was and the
    // record is marked.
    const struct {
        const char* user;
        bool erreur_cible;
        std::string nom;  // the name of the last target made ("" none)
        cad::Database* cible;
        int marquees;
    } cas[] = {
        {"!f=#err", false, "", initiale, 0},
        {"!f=#ERR", true, "", erreur, 0},
        {"!f=#0", true, "", initiale, 0},
        {"!f=#8", false, "ROUTE", reinterpret_cast<cad::Database*>(std::uintptr_t{0x110}), 0},
        {"!f=#1000|CIB", false, "sortie", reinterpret_cast<cad::Database*>(std::uintptr_t{0x110}), 0},
        {"!f=12", false, "\x01" "12", reinterpret_cast<cad::Database*>(std::uintptr_t{0x110}), 0},
        {"!f=plan", false, "plan", reinterpret_cast<cad::Database*>(std::uintptr_t{0x110}), 0},
        {"!f=..\\..\\x", false, "x", reinterpret_cast<cad::Database*>(std::uintptr_t{0x110}), 0},
        {"!f=C:/tmp/y", false, "y", reinterpret_cast<cad::Database*>(std::uintptr_t{0x110}), 0},
        {"!f=a!f=B!f=A", false, "B", reinterpret_cast<cad::Database*>(std::uintptr_t{0x110}), 0},
        {"!f=..", false, "", initiale, 1},
        {"!f=#1000|AUTRE", false, "", initiale, 1},
    };
    variables_generales.XDT = 1;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.user);
        _UENT* e = garde(ligne_c(3));
        std::string v = "sortie";
        xd_ecrit_wyn(e, "CIB", v.data());
        Contexte ctx;
        if (c.erreur_cible) ctx.cible_erreur = erreur;
        Essai u(e, c.user, initiale, 1, 0);
        u.contexte = &ctx;
        u.Traite();
        EXPECT_EQ(u.cible, c.cible);
        // New targets go to the front of the list, so front() is the latest one made. After "a",
        // "B", "A" it is still B while the target is 0x110 again: A was matched with a and nothing
        // was opened.
        EXPECT_EQ(ctx.cibles.empty() ? "" : ctx.cibles.front().first, c.nom);
        EXPECT_EQ(ctx.marquees, c.marquees);
        EXPECT_EQ(ctx.erreurs, c.marquees);
        if (c.marquees) {
            // A record whose target could not be named gets colour 230, and the context's report
            // receives a line about it. The error count equals the number of marked records.
            EXPECT_EQ(e->e.c62, 230);
            EXPECT_EQ(ctx.rapport.rfind("\n****La Commande 'f=", 0), 0u);
        }
    }
    // a, B, A: two targets, the second name found again without regard to case.
    Contexte ctx;
    _UENT* e = garde(ligne_c(3));
    // Following the names with an emission shows where it goes: 272 is 0x110, the target first
    // opened for "a".
    Essai u(e, "!f=a!f=B!f=A!e=", initiale, 1, 0);
    u.contexte = &ctx;
    u.Traite();
    EXPECT_EQ(ctx.cibles.size(), 2u);
    EXPECT_EQ(u.emis, std::vector<std::string>{"LINE 8=ROUTE 62=3 10=0,0 cible=272"});
}

// --- Parcel contours of real centroid blocks, the commune codes and relic
// assignments from a parcel database.
TEST_F(User, ParcelContours)
{
    Projet* p = etat_base.courant;
    ASSERT_TRUE(p);
    // A closed square of side 100, with its first point repeated. The centroids below lie inside
    // it at (50,40), so the contour found around them must have the area 10000.
    _UENT* carre = garde(polyligne({{{0, 0, 0, 0}}, {{0, 100, 0, 0}}, {{100, 100, 0, 0}}, {{100, 0, 0, 0}}, {{0, 0, 0, 0}}}));
    Couche* c = vc_contour_cree(carre, 1, p);
    ASSERT_TRUE(c);
    const std::string nom = c->nom;
    // Commune 7 is INSEE 33007; no parcel is known, so relics keep their
    // letter's assignment (E: A).
    cadtest::baseParcelles({"INSERT INTO COMMUNES VALUES (7, '33', '007', 'X')"});
    _UENT* h = garde(cadtest::centroide("1PARC", 50, 40, {{"PAR", "7AB&12"}, {"NUM", "7AB&12"}, {"LAY", "P_REST"}}));
    // The height is added to the centroid because the run keeps the last centroid's point in a
    // static member, from which "ZV=T" further down takes its value.
    pt(h, 10, 50, 40, 12);
    Contexte ctx;
    ctx.projet = p;
    {
        // A leading slash takes the layer from the centroid's data instead of from the string.
        // "7AB&12" is spread out to 00007_AB_0012: the commune on five digits, the section, the
        // parcel on four. With #CENTRO# the commune 7 is replaced by its code from the database,
        // 33 followed by 007.
        const std::string user = ("!C=" + nom + ",S_PARC,/#NUM");
        Essai u(h, user.c_str(), nullptr, 1, 0);
        u.contexte = &ctx;
        EXPECT_EQ(u.Traite(), 0);
        ASSERT_TRUE(u.courant);
        EXPECT_EQ(un(u.courant), "POLYLINE 8=00007_AB_0012 6=S_PARC");
        double perimetre = 0;
        // The sign of the area depends on the direction in which the contour was followed, so its
        // absolute value is compared.
        EXPECT_NEAR(std::fabs(ent_poly_surface(u.courant, &perimetre, 0, 0)), 10000, 1e-6);
        EXPECT_EQ(CWauUserTraite::dernier_centroide[0], 50);
        EXPECT_EQ(CWauUserTraite::dernier_centroide[2], 12);
    }
    // The commune's INSEE code through the context's parcel database.
    {
        const std::string user = ("!C=" + nom + ",S_PARC,/#CENTRO#");
        Essai u(h, user.c_str(), nullptr, 1, 0);
        u.contexte = &ctx;
        u.Traite();
        ASSERT_TRUE(u.courant);
        EXPECT_EQ(un(u.courant), "POLYLINE 8=33007_AB_0012 6=S_PARC");
    }
    // The last centroid's height to the vertices.
    {
        _UENT* l = garde(polyligne({{{0, 0, 0, 0}}, {{1, 0, 0, 0}}}));
        // No centroid is given here: the height 12 comes from the runs before it. This block
        // therefore has to stay after them and before a centroid of another height is used.
        Essai u(l, "!ZV=T", nullptr, 1, 0);
        u.Traite();
        EXPECT_EQ(chaine(l), "POLYLINE 8=0 | VERTEX(0,0,12) | VERTEX(1,0,12)");
    }
    // A reference label: the parcel reference in the PARCEL block.
    {
        const std::string user = ("!C=" + nom + ",,/LAY,#REFCAD");
        Essai u(h, user.c_str(), nullptr, 1, 0);
        u.contexte = &ctx;
        u.Traite();
        ASSERT_TRUE(u.courant);
        EXPECT_EQ(un(u.courant), "POLYLINE 8=P_REST");
        XdAppli* a = xd_appli_cherche(u.courant, "PARCEL");
        ASSERT_TRUE(a);
    }
    // The document mode over a "1TER" block: each division's contour
    // emitted, _REST made _EMPR by the relic assignment of E; a division
    // whose letter has no relic kind (Z) is passed over.
    _UENT* ter = garde(cadtest::centroide("1TER", 50, 40,
                                          {{"PAR", "7AB&12"}, {"NPAR", "12"}, {"LAY", "P_REST"},
                                           {"R1", "E", 30, 30}, {"R2", "Z", 60, 70}}));
    ctx.option_defaut = "P";
    {
        // The star asks for the document mode, where contours are emitted instead of becoming
        // current. The context's default option is handed on with the emission as "opt=P". Of the
        // two divisions, E gives its contour and Z gives none, hence a single emission.
        const std::string user = ("!C=*" + nom + ",,/LAY");
        Essai u(ter, user.c_str(), nullptr, 1, 0);
        u.contexte = &ctx;
        u.Traite();
        ASSERT_EQ(u.emis.size(), 1u);
        EXPECT_EQ(u.emis[0].substr(0, 21), "POLYLINE 8=P_EMPR | V");
        EXPECT_EQ(u.emis[0].substr(u.emis[0].size() - 6), " opt=P");
    }
    // #BRAMS over the document: the PARCEL block between braces and the
    // label text from the division's R attribute.
    {
        const std::string user = "!C=*" + nom + ",,LAB,#BRAMS,2.5";
        Essai u(ter, user.c_str(), nullptr, 1, 0);
        u.contexte = &ctx;
        u.Traite();
        ASSERT_EQ(u.emis.size(), 2u);
        // The text comes before its contour and goes to the layer with "_TXT" added. Its place is
        // cut off at " 10=", so the test fixes the content and the order but not where the label
        // stands.
        EXPECT_EQ(u.emis[0].substr(0, u.emis[0].find(" 10=")), "TEXT 8=LAB_TXT 2=R1 1=33007000AB0012000E_0012");
        EXPECT_EQ(u.emis[1].substr(0, 17), "POLYLINE 8=LAB | ");
    }
    // A centroid without a section: reported, the run ends.
    {
        _UENT* d = garde(cadtest::centroide("1PARC", 50, 40, {{"PAR", "7&"}, {"LAY", "P_REST"}}));
        const std::string user = ("!C=" + nom + ",,/LAY,#REFCAD!p=X");
        Essai u(d, user.c_str(), nullptr, 1, 0);
        u.contexte = &ctx;
        EXPECT_EQ(u.Traite(), 0);
        // The context is shared by the blocks above, and its counter adds up. A value of 1 thus
        // also shows that none of the earlier runs reported an error.
        EXPECT_EQ(ctx.erreurs, 1);
        EXPECT_EQ(ctx.rapport.rfind("\n****Le Centroide Ref:7   NPARC:  en xy=50,40 a un prob", 0), 0u) << ctx.rapport;
    }
    // #DMPC: the "WYN" keys, DANUM's number.
    variables_generales.XDT = 1;
    {
        // DANUM holds pairs of parcel and number: for parcel 0012 the number is 34, which replaces
        // the parcel in 33007_AB_34. The whole text is also kept under DMPC_ER. The label goes
        // into these keys and no PARCEL block is written.
        _UENT* d = garde(cadtest::centroide("1PARC", 50, 40, {{"PAR", "7AB&12"}, {"DANUM", "0012=34;5"}}));
        const std::string user = "!C=" + nom + ",,LAB,#DMPC";
        Essai u(d, user.c_str(), nullptr, 1, 0);
        u.contexte = &ctx;
        u.Traite();
        ASSERT_TRUE(u.courant);
        ASSERT_TRUE(xd_lit(u.courant, "DMPC"));
        EXPECT_STREQ(xd_lit(u.courant, "DMPC")->valeur, "33007_AB_34");
        ASSERT_TRUE(xd_lit(u.courant, "DMPC_ER"));
        EXPECT_STREQ(xd_lit(u.courant, "DMPC_ER")->valeur, "0012=34;5");
        EXPECT_FALSE(xd_appli_cherche(u.courant, "PARCEL"));
    }
    // An unknown application: the message, no current entity.
    texte().clear();
    {
        Essai u(h, "!C=NULLE", nullptr, 1, 0);
        u.contexte = &ctx;
        u.Traite();
        EXPECT_FALSE(u.courant);
        EXPECT_EQ(texte(), "\nAPLICATION :'NULLE'INNEXISTANTE");
    }
    chtdef.m_Fichiers.clear();
}

// --- Polyline pieces, widths and slopes.
TEST_F(User, ReverseBySignAndWidthSide)
{
    // Clockwise: a positive area.
    auto horaire = [] { return polyligne({{{0, 0, 0, 0}}, {{0, 1, 0, 0}}, {{1, 1, 0, 0}}}); };
    auto anti = [] { return polyligne({{{0, 0, 0, 0}}, {{1, 0, 0, 0}}, {{1, 1, 0, 0}}}); };
    const struct {
        const char* user;
        std::function<_UENT*()> p;
        bool inverse;
    } cas[] = {
        {"!i=2", horaire, false}, {"!i=2", anti, true}, {"!i=3", horaire, true},
        {"!i=3", anti, false},    {"!i=7", anti, true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.user);
        _UENT* p = garde(c.p());
        double per = 0;
        const double avant = ent_poly_surface(p, &per, 0, 0);
        Essai u(p, c.user, nullptr, 1, 0);
        u.Traite();
        // Reversing a ring changes the sign of its area. The triangles have the area 0.5 and not
        // zero, so an area that differs from the one before the run proves the reversal.
        EXPECT_EQ(ent_poly_surface(p, &per, 0, 0) != avant, c.inverse);
    }
    _UENT* p = garde(anti());
    reel(p, 42, 0.4);
    // The width in group 42 wins over the 0.5 of the string. The third value -1 chooses the other
    // side: the width becomes -0.4 and the vertices are reversed. The run after this has no group
    // 42 and no side, and so keeps 0.5.
    Essai u(p, "!l=0.5,,-1", nullptr, 1, 0);
    u.Traite();
    EXPECT_NEAR(u.largeur, -0.4, 1e-9);
    EXPECT_EQ(chaine(p), "POLYLINE 8=0 | VERTEX(1,1) | VERTEX(1,0) | VERTEX(0,0)");
    Essai w(garde(anti()), "!l=0.5", nullptr, 1, 0);
    w.Traite();
    EXPECT_EQ(w.largeur, 0.5);
}

TEST_F(User, SlopeSplitAndItsFault)
{
    _UENT* p = garde(polyligne({{{0, 0, 0, 0}}, {{10, 0, 0, 0}}, {{10, 5, 0, 2}}, {{0, 5, 0, 0}}, {{0, 8, 0, 0}}}));
    // After a split the given polyline stays current and the head is another record. When it can't
    // be split, as with the two vertices below, the head is null and the message gives the
    // polyline's first point with two decimals.
    Essai u(p, "!h=", nullptr, 1, 0);
    u.Traite();
    EXPECT_EQ(u.courant, p);
    ASSERT_TRUE(u.tete);
    EXPECT_NE(u.tete, p);
    EXPECT_EQ(texte(), "");
    _UENT* q = garde(polyligne({{{1, 2, 0, 0}}, {{10, 0, 0, 0}}}));
    Essai w(q, "!h=", nullptr, 1, 0);
    w.Traite();
    EXPECT_FALSE(w.tete);
    EXPECT_EQ(texte(), "\nProbleme Talus : X=1.00 Y=2.00");
}

// --- Value helpers.
TEST(UserValeurs, ModifierAndExpressions)
{
    // A rounds down to a multiple (12.34 to 10), R rounds to a number of decimals (12.3) and M
    // gives the remainder (2.34). The bit operators work on whole numbers: 4 | 1 is 5, 5 & 6 is 4.
    // A plain number replaces the value, an empty one leaves it. A multiple of 0 gives 0 rather
    // than a division by zero.
    const struct {
        const char* v;
        double avant, apres;
    } cas[] = {{"A5", 12.34, 10}, {"R1", 12.34, 12.3}, {"M5", 12.34, 2.34}, {"|1", 4, 5},   {"&6", 5, 4},
               {"7", 12.34, 7},   {"B2", 12.34, 0},    {"A0", 12.34, 0},   {"0", 3, 0},    {"", 3, 3}};
    for (const auto& c : cas) {
        const std::string t = std::string("!x=") + c.v;
        CWauUserTraite u(nullptr, t.c_str(), nullptr, 1, 0);
        // The order counts: ItemSuivant moves to the item and LitCle reads its key, and only then
        // does ModifieValeur find the value text. No record is needed for this, so null is passed.
        ASSERT_EQ(u.ItemSuivant(), 1);
        u.LitCle();
        double d = c.avant;
        u.ModifieValeur(&d);
        EXPECT_NEAR(d, c.apres, 1e-12) << c.v;
    }
    // The letters stand for the three values: 2x is 2 * 3 = 6, and 2x+1y is 6 + 4 = 10. The
    // percent sign takes the value at the given index, here 5 for index 2. Empty text gives 0.
    double s[3] = {3, 4, 5};
    EXPECT_EQ(CWauUserTraite::EvalueExpression("2x", s, 0), 6);
    EXPECT_EQ(CWauUserTraite::EvalueExpression("%", s, 2), 5);
    EXPECT_EQ(CWauUserTraite::EvalueExpression("1.5", s, 0), 1.5);
    EXPECT_EQ(CWauUserTraite::EvalueExpression("", s, 0), 0);
    EXPECT_EQ(CWauUserTraite::EvalueExpression("2x+1y", s, 0), 10);
    double t[3] = {3, _RVIDE, 5};
    // When the value at the index is _RVIDE, the percent sign falls back on the first one, 3, and
    // also stores it in the array. Callers must expect their values to be filled in by the call.
    EXPECT_EQ(CWauUserTraite::EvalueExpression("%", t, 1), 3);
    EXPECT_EQ(t[1], 3);
}

TEST_F(User, ForgettingTheHeadKeepsIt)
{
    _UENT* e = garde(ligne_c(3));
    Essai u(e, "", nullptr, 1, 0);
    _UENT* x = e;
    // Oublie gets the address of the pointer and could change it. For the head it must leave all
    // three alone: the interpreter's head, the record's live mark and the caller's pointer.
    u.Oublie(&x, 3);
    EXPECT_EQ(u.tete, e);
    EXPECT_EQ(e->marque, MARQUE_VIVANT);
    EXPECT_EQ(x, e);
}


// --- Rotations, scales, displacements, the middle block.
double grades(_UENT* r) { return r->e.angles[0] / grade_en_radian; }

TEST_F(User, RotationOfAnInsertAndItsTexts)
{
    // A sign makes the angle relative, 100 + 50 = 150 and 100 - 25 = 75; without one it replaces
    // the old angle, and an empty value keeps it. From 0, a capital Q leaves the angle at 0 where
    // a small q sets 50. G without a context acts as a plain angle.
    const struct {
        const char* user;
        double avant, apres;
    } cas[] = {{"!g=+50", 100, 150}, {"!g=50,Q", 0, 0},  {"!g=50,q", 0, 50},  {"!g=-25", 100, 75},
               {"!g=30", 100, 30},   {"!g=", 100, 100}, {"!g=20,G", 100, 20}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.user);
        _UENT* e = garde(insert("B", {}));
        reel(e, 50, c.avant * grade_en_radian);
        Essai u(e, c.user, nullptr, 1, 0);
        u.Traite();
        EXPECT_NEAR(grades(e), c.apres, 1e-9);
    }
    // With a context the view angle less 100 grads is added under G.
    _UENT* e = garde(insert("B", {}));
    CParamsExport ctx;
    // Under G the result is 20 + (130 - 100) = 50 grads.
    ctx.angle_vue = 130;
    Essai u(e, "!g=20,G", nullptr, 1, 0);
    u.contexte = &ctx;
    u.Traite();
    EXPECT_NEAR(grades(e), 50, 1e-9);
    // T turns the attributes about their own point, R about the insert's.
    for (const char* user : {"!g=+100,T", "!g=+100,R"}) {
        SCOPED_TRACE(user);
        _UENT* i = garde(insert("B", {{"T", "a"}}));
        Essai w(i, user, nullptr, 1, 0);
        w.Traite();
        _UENT* a = i->suivant;
        EXPECT_NEAR(grades(a), 100, 1e-9);
        const std::vector<double> p = lpt(a, 10);
        // Position 8 of the string is the option letter. Both options turn the attribute's own
        // angle to 100 grads; they differ in whether its point stays at (12,18) or moves round the
        // insert point.
        if (user[8] == 'T') {
            EXPECT_NEAR(p[0], 12, 1e-9);
            EXPECT_NEAR(p[1], 18, 1e-9);
        } else {
            // (2, -2) from (10, 20) turned a quarter clockwise: (-2, -2).
            EXPECT_NEAR(p[0], 8, 1e-9);
            EXPECT_NEAR(p[1], 18, 1e-9);
        }
    }
}

TEST_F(User, ScalesOfInsertsAndTexts)
{
    _UENT* e = garde(insert("B", {}));  // scales 2, 3, 1
    // Each scale has its own expression: 2x is 2 * 2 = 4, the percent sign keeps the present Y
    // scale 3, and the Z scale is set to 3. The insert point must not move.
    Essai u(e, "!t=2x,%,3", nullptr, 1, 0);
    u.Traite();
    EXPECT_EQ(lpt(e, 10)[0], 10);
    double s[3];
    std::memcpy(s, &e->e.reels[3], sizeof s);
    EXPECT_EQ(s[0], 4);
    EXPECT_EQ(s[1], 3);
    EXPECT_EQ(s[2], 3);
    // A text of height 1 aligned on (10, 0): twice the height, twice the width.
    _UENT* t = garde(rec("TEXT"));
    pt(t, 10, 0, 0);
    pt(t, 11, 10, 0);
    reel(t, 40, 1);
    reel(t, 41, 1);
    // The text grows away from its second point: the distance of 10 from (10,0) doubles, so the
    // first point goes to 10 - 20 = -10. The height goes from 1 to 2, while the width factor stays
    // 1, since the height already widens the text.
    Essai w(t, "!t=2", nullptr, 1, 0);
    w.Traite();
    EXPECT_EQ(lpt(t, 10)[0], -10);
    EXPECT_EQ(t->e.reels[2], 2);
    EXPECT_EQ(t->e.reels[3], 1);
    // Option A: the attribute moves about the insert point by the ratio.
    _UENT* i = garde(insert("B", {{"T", "a"}}));
    // The attribute's offset (2,-2) from the insert point is doubled with its size to (4,-4),
    // which puts it at (14,16).
    Essai a(i, "!A=T!t=2,A", nullptr, 1, 0);
    a.Traite();
    EXPECT_EQ(lpt(i->suivant, 10)[0], 14);
    EXPECT_EQ(lpt(i->suivant, 10)[1], 16);
    // N: a negative Y scale mirrored back.
    _UENT* n = garde(insert("B", {}));
    reel(n, 42, -3);
    // The Y scale turns positive, and a half turn takes its place. That turn would swing the block
    // to the other side of its point, so the point moves by the X scale, from 10 to 12, and the
    // block still spans 10 to 12.
    Essai m(n, "!t=,,,N", nullptr, 1, 0);
    m.Traite();
    EXPECT_EQ(n->e.reels[4], 3);
    EXPECT_NEAR(n->e.angles[0], M_PI, 1e-12);
    EXPECT_EQ(lpt(n, 10)[0], 12);
}

TEST_F(User, DisplacementsRelativeToTheInsert)
{
    for (const char* user : {"!d=3,,,o", "!d=3,,,O"}) {
        SCOPED_TRACE(user);
        _UENT* i = garde(insert("B", {{"T", "a"}}));
        Essai u(i, user, nullptr, 1, 0);
        u.Traite();
        const std::vector<double> p = lpt(i->suivant, 10);
        const double r = std::hypot(p[0] - 10, p[1] - 20);
        // The small letter adds to the distance between attribute and insert, the square root of 8
        // plus 3; the capital sets the distance to 3. The direction is kept in both cases, as the
        // next check shows.
        EXPECT_NEAR(r, user[7] == 'o' ? std::sqrt(8.0) + 3 : 3, 1e-9);
        EXPECT_NEAR(p[0] - 10, -(p[1] - 20), 1e-9);  // still on the bearing
    }
    _UENT* i = garde(insert("B", {{"T", "a"}}));
    // S moves the insert together with its attributes: 10 becomes 11 and 12 becomes 13. The offset
    // between them is unchanged.
    Essai u(i, "!d=1,,,S", nullptr, 1, 0);
    u.Traite();
    EXPECT_EQ(lpt(i, 10)[0], 11);
    EXPECT_EQ(lpt(i->suivant, 10)[0], 13);
}

TEST_F(User, BlockAtTheMiddleOfTheFirstSegmentInside)
{
    for (bool horaire : {true, false}) {
        SCOPED_TRACE(horaire);
        // The same first segment bounds a square below it in one case and above it in the other.
        // The block stands at its middle, x = 5, and 0.3 to the inside: y = -0.3 for the clockwise
        // ring and 0.3 for the other. A fixed side would fail one of the two.
        _UENT* p = garde(horaire ? polyligne({{{0, 0, 0, 0}}, {{10, 0, 0, 0}}, {{10, -10, 0, 0}}, {{0, -10, 0, 0}}, {{0, 0, 0, 0}}})
                                 : polyligne({{{0, 0, 0, 0}}, {{10, 0, 0, 0}}, {{10, 10, 0, 0}}, {{0, 10, 0, 0}}, {{0, 0, 0, 0}}}));
        Essai u(p, "!W=ARBRE,CAL", nullptr, 1, 0);
        u.Traite();
        ASSERT_TRUE(u.courant);
        EXPECT_EQ(un(u.courant), std::string("INSERT 8=CAL 2=ARBRE 10=5,") + (horaire ? "-0.3" : "0.3"));
    }
}

// --- The vector base: fits and heights.
TEST_F(User, FitOntoTheVectorsOfAnApplication)
{
    Projet* p = etat_base.courant;
    ASSERT_TRUE(p);
    const double zero[3] = {0, 0, 0};
    prj_origine_fixe(p, zero);
    Couche* c = vc_init("TERRAIN", "*", "*", nullptr, 0, p);
    ASSERT_TRUE(c);
    // The base counts in ten-thousandths of the drawing unit: 100000 is 10. The vector thus runs
    // from (0,0) to (10,0) in the polyline's terms.
    ligne(c, 0, 0, 0, 100000, 0, 0);
    CParamsExport ctx;
    ctx.projet = p;
    // The vertex (5,0.004) falls onto the line, and (10.003,0.002), about 0.0036 from the vector's
    // end, onto that end; both are within 0.01. The application name is matched without regard to
    // case. Without a distance, or with an unknown name, the vertices keep their places.
    const struct {
        const char* user;
        std::string courant;
    } cas[] = {
        // The second value is the distance of the fit.
        {"!ea=TERRAIN,0.01", "POLYLINE 8=0 | VERTEX(5,0) | VERTEX(10,0)"},
        {"!ea=terrain,0.01", "POLYLINE 8=0 | VERTEX(5,0) | VERTEX(10,0)"},
        {"!ea=TERRAIN", "POLYLINE 8=0 | VERTEX(5,0.004) | VERTEX(10.003,0.002)"},
        {"!ea=AUTRE,0.01", "POLYLINE 8=0 | VERTEX(5,0.004) | VERTEX(10.003,0.002)"},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.user);
        _UENT* e = garde(polyligne({{{5, 0.004, 0, 0}}, {{10.003, 0.002, 0, 0}}}));
        Essai u(e, k.user, nullptr, 1, 0);
        u.contexte = &ctx;
        u.Traite();
        EXPECT_EQ(chaine(e), k.courant);
    }
}

TEST_F(User, HeightsFromTheLinkedVectors)
{
    Projet* p = etat_base.courant;
    ASSERT_TRUE(p);
    const double zero[3] = {0, 0, 0};
    prj_origine_fixe(p, zero);
    Couche* talus = vc_init("TALUS", "*", "*", nullptr, 0, p);
    Couche* route = vc_init("ROUTE", "*", "*", nullptr, 0, p);
    ASSERT_TRUE(talus && route);
    ligne(talus, 0, 0, 125000, 100000, 0, 135000);
    // ROUTE starts at height 0, which counts as no height, and ends at 14. So ROUTE alone leaves
    // (10,0) without a height and gives 14 to (10,5), and it does not overwrite the 13.5 that
    // TALUS gives to the point they share.
    ligne(route, 100000, 0, 0, 100000, 50000, 140000);
    const struct {
        const char* user;
        bool lie;
        std::string courant;
    } cas[] = {
        // The first vertex lies on TALUS, the second on ROUTE: the ends of
        // each vector with a height give it to the vertex and the next.
        {"!ZV=F,TAL*", true, "POLYLINE 8=0 | VERTEX(0,0,12.5) | VERTEX(10,0,13.5) | VERTEX(10,5) | VERTEX(0,5)"},
        {"!ZV=F,ROUTE", true, "POLYLINE 8=0 | VERTEX(0,0) | VERTEX(10,0) | VERTEX(10,5,14) | VERTEX(0,5)"},
        {"!ZV=F,*", true, "POLYLINE 8=0 | VERTEX(0,0,12.5) | VERTEX(10,0,13.5) | VERTEX(10,5,14) | VERTEX(0,5)"},
        {"!ZV=F", true, "POLYLINE 8=0 | VERTEX(0,0,12.5) | VERTEX(10,0,13.5) | VERTEX(10,5,14) | VERTEX(0,5)"},
        {"!ZV=F,AUTRE", true, "POLYLINE 8=0 | VERTEX(0,0) | VERTEX(10,0) | VERTEX(10,5) | VERTEX(0,5)"},
        {"!ZV=X,*", true, "POLYLINE 8=0 | VERTEX(0,0) | VERTEX(10,0) | VERTEX(10,5) | VERTEX(0,5)"},
        // Not linked: nothing.
        {"!ZV=F,*", false, "POLYLINE 8=0 | VERTEX(0,0) | VERTEX(10,0) | VERTEX(10,5) | VERTEX(0,5)"},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.user);
        _UENT* e = garde(polyligne({{{0, 0, 0, 0}}, {{10, 0, 0, 0}}, {{10, 5, 0, 0}}, {{0, 5, 0, 0}}}));
        // vc_pose ties the record to the vectors of both layers. The run has no context, so these
        // links are its way to the heights, and without them the vertices keep 0.
        if (k.lie) {
            vc_pose(talus, e, 4, 0.01, 0);
            vc_pose(route, e, 4, 0.01, 0);
        }
        Essai u(e, k.user, nullptr, 1, 0);
        u.Traite();
        EXPECT_EQ(chaine(e), k.courant);
    }
}

TEST_F(User, ApplicationFitNeedsAnApplication)
{
    _UENT* e = garde(ligne_c(1));
    // Without a context there is no project to look in, so even a name that another test creates
    // is reported as missing.
    Essai u(e, "!ea=TERRAIN,12", nullptr, 1, 0);
    u.Traite();
    EXPECT_EQ(texte(), "\nAPLICATION :'TERRAIN'INNEXISTANTE");
}


// The message box: abort ends the run with -2, the other buttons go on.
TEST_F(User, MessageBoxAbortsOrGoesOn)
{
    for (int reponse : {sys::IDABORT, sys::IDRETRY, sys::IDIGNORE}) {
        // The variable is static because the handler is a lambda without captures; it is set anew
        // for each button before the run.
        static int g_reponse;
        g_reponse = reponse;
        const sys::MessageBoxHandler avant =
            sys::setMessageBoxHandler([](sys::Hwnd, std::string_view, std::string_view, unsigned) { return g_reponse; });
        _UENT* e = garde(ligne_c(3));
        Essai u(e, "!m=Attention!p=A", nullptr, 1, 0);
        // Abort returns -2 and leaves the layer at ROUTE, since "p=A" is not reached. Retry and
        // Ignore both go on, and the box is not shown a second time for Retry.
        EXPECT_EQ(u.Traite(), reponse == sys::IDABORT ? -2 : 0);
        EXPECT_EQ(std::string(static_cast<const char*>(e_read(e, 8))), reponse == sys::IDABORT ? "ROUTE" : "A");
        sys::setMessageBoxHandler(avant);
    }
}


// Scale bounds through the context's carto parameters; angles compared as
// reals.
TEST_F(User, TestsOnTheScaleAndOnAngles)
{
    dialcarto carto("dialcarto");
    carto.facteur = 0.1;  // 1/1000
    CParamsExport ctx;
    ctx.carto = &carto;
    // With the scale 1/1000, the bounds 500 to 2000 hold, an upper bound of 999 fails and a lower
    // bound of 1000 holds, so the bound itself is included. Without a context the scale is unknown
    // and the test fails. The angle 1.0 is compared with 0.5 as a real number.
    const struct {
        const char* user;
        bool contexte;
        std::string calque;
    } cas[] = {{"!T=E,500,2000!p=A", true, "A"},  {"!T=E,,999!p=A", true, "ROUTE"}, {"!T=E,1000!p=A", true, "A"},
               {"!T=E,500,2000!p=A", false, "ROUTE"}, {"!T=V,50,>,0.5!p=A", false, "A"},
               {"!T=V,50,<,0.5!p=A", false, "ROUTE"}, {"!T=D,1!p=A", false, "A"}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.user);
        _UENT* e = garde(ligne_c(3));
        reel(e, 50, 1.0);
        Essai u(e, c.user, nullptr, 1, 0);
        if (c.contexte) u.contexte = &ctx;
        u.Traite();
        EXPECT_EQ(std::string(static_cast<const char*>(e_read(e, 8))), c.calque);
    }
    // D: an attribute farther than the distance from its insert.
    for (double d : {1.0, 5.0}) {
        // The attribute stands at the square root of 8, about 2.83, from its insert. With the
        // distance 5 the "p" item is run and the layer becomes LOIN; with 1 it is skipped and the
        // layer stays "0".
        _UENT* i = garde(insert("B", {{"T", "a"}}));
        const std::string user = "!A=T!T=D," + texte(d) + "!p=LOIN";
        Essai u(i, user.c_str(), nullptr, 1, 0);
        u.Traite();
        EXPECT_EQ(std::string(static_cast<const char*>(e_read(i->suivant, 8))), d < 2.8 ? "0" : "LOIN") << d;
    }
}

}  // namespace


