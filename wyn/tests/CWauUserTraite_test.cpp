// The user-command interpreter: a table of (user string, input record,
// expected records, result, printed lines), the geometry of shapes, blocks
// and arcs against python3-shapely, the cadastre through a fake, and the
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
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Objets.h"
#include "wyn/host/Basic.h"
#include "wyn/host/Services.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/styles/CWauUserTraite.h"
#include "wyn/tests/Aides.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/tests/PolyAides.h"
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

_UENT* rec(const char* t, const char* calque = "0")
{
    _UENT* r = e_alloc(1, nullptr);
    type(r, t);
    ecrit(r, 8, calque);
    return r;
}

void court(_UENT* r, int code, int v)
{
    const int16_t s = static_cast<int16_t>(v);
    e_write(r, code, &s);
}

_UENT* vertex(_UENT* m, double x, double y, double b = 0, int forme = 0, double z = 0)
{
    _UENT* v = e_ajoute(2, m);
    type(v, "VERTEX");
    const double p[3] = {x, y, z};
    e_write(v, 10, p);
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
    pt(r, 10, 10, 20, 12.3456);
    reel(r, 41, 2);
    reel(r, 42, 3);
    reel(r, 43, 1);
    reel(r, 50, 0);
    double y = 20;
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
    return texte(std::round(v * 1e6) / 1e6 + 0.0);
}

// One record: type, layer, colour, linetype, block, text, style, points.
std::string un(_UENT* r)
{
    if (!r || r->marque != MARQUE_VIVANT) return "null";
    std::string s = ent_types[r->type].nom;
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
    const int16_t c = r->e.c62;
    if (c != 256 && c != 0) s += " 62=" + std::to_string(c);
    if (r->e.c70[1] != 0) s += " 71=" + std::to_string(r->e.c70[1]);
    if (r->type != T_POLYLINE && r->e.pts[0][0] != _RVIDE)
        s += " 10=" + n6(r->e.pts[0][0]) + "," + n6(r->e.pts[0][1]);
    return s;
}

// A record and the records of its chain up to its SEQEND.
std::string chaine(_UENT* r)
{
    if (!r || r->marque != MARQUE_VIVANT) return "null";
    std::string s = un(r);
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
    int TraiteEntite(_UENT* r, cad::Database* c, int, const char* options) override
    {
        emis.push_back(chaine(r) + (options && *options ? " opt=" + std::string(options) : "") +
                       (c ? " cible=" + std::to_string(reinterpret_cast<std::uintptr_t>(c) & 0xFFF) : ""));
        return 1;
    }
};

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
        for (_UENT*& e : records)
            if (e) e_libere(&e);
        sortie.reset();
        poly_fabrique = nullptr;
        cadastre_crochets = cadastre_crochets_t{};
        BaseDeTest::TearDown();
    }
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
    std::function<_UENT*()> entree;
    std::string courant;   // the current record's chain after the run
    int resultat;
    std::string imprime;   // what the run printed
    std::string emis = "";  // emissions, ';'-separated
};

_UENT* ligne_c(int couleur)
{
    _UENT* r = rec("LINE", "ROUTE");
    court(r, 62, couleur);
    pt(r, 10, 0, 0);
    pt(r, 11, 10, 0);
    return r;
}

TEST_F(User, TableOfStrings)
{
    const char* const A = "\xA7";  // the section sign of layer names
    (void)A;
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
             _UENT* r = insert("B", {{"T", "a"}, {"U", "b"}});
             court(r, 62, 13);
             return r;
         },
         "INSERT 8=0 2=B 62=10 10=10,20 | ATTRIB 8=0 2=T 1=a 62=5 10=12,18 | ATTRIB 8=0 2=U 1=b 62=5 10=12,16", 0, ""},
        {"!x=62,A5", [] {
             _UENT* r = insert("B", {{"T", "a"}});
             court(r, 62, 13);
             return r;
         },
         "INSERT 8=0 2=B 62=10 10=10,20 | ATTRIB 8=0 2=T 1=a 62=7 10=12,18", 0, ""},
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
        // Rotation.
        {"!g=+50", [] {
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
             _UENT* t = rec("TEXT", "T");
             ecrit(t, 1, "12");
             pt(t, 10, 5, 6);
             return t;
         },
         "INSERT 8=T 2=ARBRE 10=5,6 | ATTRIB 8=0 2=NUM 1=12 10=5,6", 0, ""},
        // Displacement along the rotation.
        {"!d=2x,1", [] { return insert("B", {}); }, "INSERT 8=0 2=B 10=14,21", 0, ""},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.user);
        texte().clear();
        _UENT* e = garde(c.entree());
        Essai u(e, c.user, nullptr, 1, 0);
        EXPECT_EQ(u.Traite(), c.resultat);
        EXPECT_EQ(chaine(u.courant), c.courant);
        EXPECT_EQ(texte(), c.imprime);
        std::string emis;
        for (const std::string& s : u.emis) emis += (emis.empty() ? "" : ";") + s;
        EXPECT_EQ(emis, c.emis);
    }
}

}  // namespace
