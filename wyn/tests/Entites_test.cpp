// Entity records: allocation and reuse, chains and their invariants after
// each operation, copies, release, numbering and the memory list, the
// completion of polylines and inserts, frames.
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "wyn/tests/Aides.h"
#include "fundal/geometry/Mat3D.h"
#include "fundal/geometry/angles.h"
#include "wyn/channels/Codes.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/PolyRecords.h"

namespace {

using wyntest::Sortie;
using wyntest::type;
// A reference, not a copy: text written to the buffer after this binding is still seen through
// g_sortie.
std::string& g_sortie = wyntest::texte();


// The chain's picture ("POLYLINE VERTEX SEQEND +2" for two spares) after
// checking its invariants: links both ways, the main's owner on the last
// live record, every sub-record's owner on the main, spares only behind it.
std::string chaine(_UENT* m)
{
    std::string s;
    EXPECT_EQ(m->precedent, nullptr);
    _UENT* dernier = m;
    int spares = 0;
    for (_UENT* x = m; x; x = x->suivant) {
        // The mark and the back link are tested before the spare test, so spares must satisfy them
        // too; only the ownership checks are limited to live records.
        EXPECT_EQ(x->marque, MARQUE_VIVANT);
        if (x->suivant) {
            EXPECT_EQ(x->suivant->precedent, x);
        }
        // A walk ends at the first spare; what lies behind it is storage.
        if (spares || x->genre == 0) {
            // Once one spare has been met the count is sticky: a later record is counted as a
            // spare whatever its genre, so the names can't resume after a gap.
            ++spares;
            continue;
        }
        // The main record is left out because its own proprio means something else: it points
        // forward to the last live record, which dernier tracks for the check after the loop.
        if (x != m) {
            EXPECT_EQ(x->proprio, m);
            dernier = x;
        }
        if (!s.empty()) s += ' ';
        s += ent_types[static_cast<int>(x->type)].nom;
        if (x->type == T_SEQEND) {
            EXPECT_TRUE(!x->suivant || x->suivant->genre == 0) << "SEQEND not last";
        }
    }
    // With no live sub-record there is no last one to point to, so both forms are accepted: the
    // main record owning itself, or a null owner.
    if (dernier == m) {
        EXPECT_TRUE(m->proprio == m || m->proprio == nullptr);
    } else {
        EXPECT_EQ(m->proprio, dernier);
    }
    if (spares) s += " +" + std::to_string(spares);
    return s;
}

// Appends one vertex to the chain of m and returns it so that a step can keep the pointer.
// e_ajoute chooses the place: behind the last live record, but before a SEQEND if there is one,
// and on a spare when the chain has some.
_UENT* vertex(_UENT* m, double x, double y, double z = 0)
{
    _UENT* v = e_ajoute(2, m);
    type(v, "VERTEX");
    const double p[3] = {x, y, z};
    e_write(v, 10, p);
    return v;
}

TEST(Entites, ChainOperationsKeepTheirInvariants)
{
    _UENT* m = e_alloc(1, nullptr);
    ASSERT_NE(m, nullptr);
    type(m, "polyline");
    _UENT* a = nullptr;
    _UENT* b = nullptr;
    _UENT* c = nullptr;
    // The steps run in this order on the same chain and each starts from what the last one left,
    // so none can be moved or removed alone. The lambdas capture by reference, which lets a later
    // step use the a, b and c set earlier. For example, freeing b leaves three vertices and a
    // SEQEND, and these four become the "+4" when the main record is allocated again.
    const struct {
        const char* etape;
        std::function<void()> faire;
        const char* attendu;
    } kEtapes[] = {
        {"alone", [] {}, "POLYLINE"},
        {"append", [&] { a = vertex(m, 1, 0); }, "POLYLINE VERTEX"},
        {"append", [&] { b = vertex(m, 2, 0); }, "POLYLINE VERTEX VERTEX"},
        {"seqend", [&] { e_seqend(m, 1); }, "POLYLINE VERTEX VERTEX SEQEND"},
        {"append before SEQEND", [&] { c = vertex(m, 3, 0); }, "POLYLINE VERTEX VERTEX VERTEX SEQEND"},
        {"insert after a", [&] { type(e_insere(2, a, nullptr), "VERTEX"); },
         "POLYLINE VERTEX VERTEX VERTEX VERTEX SEQEND"},
        {"move c after a", [&] { EXPECT_EQ(e_insere(2, a, c), c); EXPECT_EQ(a->suivant, c); },
         "POLYLINE VERTEX VERTEX VERTEX VERTEX SEQEND"},
        {"swap a and b", [&] { EXPECT_EQ(e_permute(a, b, 0), 1); },
         "POLYLINE VERTEX VERTEX VERTEX VERTEX SEQEND"},
        {"free a vertex", [&] { EXPECT_EQ(e_libere(&b), 1); EXPECT_EQ(b, nullptr); },
         "POLYLINE VERTEX VERTEX VERTEX SEQEND"},
        {"reuse: the chain becomes spares", [&] { EXPECT_EQ(e_alloc(1, m), m); type(m, "POLYLINE"); },
         "POLYLINE +4"},
        {"append reuses a spare", [&] { a = vertex(m, 5, 5); }, "POLYLINE VERTEX +3"},
        {"copy of a record", [&] { b = e_copie(nullptr, a, 0); EXPECT_DOUBLE_EQ(b->v.pt[0], 5); },
         "POLYLINE VERTEX +3"},
        {"copy of the chain", [&] {
             // The source has three spares behind its vertex, but the copy shows none, and its
             // release returns 2: the main record and one vertex. The record b from the step
             // before stands outside the chain, so it has to be released separately here.
             _UENT* copie = e_scopie(nullptr, m, 3);
             EXPECT_EQ(chaine(copie), "POLYLINE VERTEX");
             EXPECT_EQ(e_libere(&copie), 2);
             EXPECT_EQ(e_libere(&b), 1);
         },
         "POLYLINE VERTEX +3"},
    };
    for (const auto& e : kEtapes) {
        // Two steps are both called "append", so a failure there has to be told apart by its
        // expected picture.
        SCOPED_TRACE(e.etape);
        e.faire();
        EXPECT_EQ(chaine(m), e.attendu);
    }
    // The main record frees its chain and its spares.
    EXPECT_EQ(e_libere(&m), 5);
    // The five released were the main record, its one live vertex and three spares. The caller's
    // pointer is nulled, which makes a second release harmless: it returns 0.
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(e_libere(&m), 0);
}

TEST(Entites, KindOneOverKindTwoKeepsItsPlace)
{
    _UENT* m = e_alloc(1, nullptr);
    type(m, "INSERT");
    _UENT* v = e_ajoute(2, m);
    type(v, "VERTEX");
    _UENT* s = e_ajoute(2, m);
    type(s, "SEQEND");
    ASSERT_EQ(v->taille, 132);
    // A record of kind 1 takes 483 bytes where v has 132, so v's own block can't hold it. From
    // here on only n is used; v must be treated as gone.
    _UENT* n = e_alloc(1, v);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->taille, 483);
    EXPECT_EQ(n->genre, 1);
    // The new record must be wired in at all its ends: from m forward, to the SEQEND and back from
    // it, and up to its owner. A missed link would leave a neighbour pointing at the old record.
    EXPECT_EQ(m->suivant, n);
    EXPECT_EQ(n->suivant, s);
    EXPECT_EQ(s->precedent, n);
    EXPECT_EQ(n->proprio, m);
    type(n, "ATTRIB");
    EXPECT_EQ(chaine(m), "INSERT ATTRIB SEQEND");
    // A new record of kind 1 starts with layer "0" and line weight -1, not with bytes left over
    // from the record it replaced.
    EXPECT_STREQ(n->e.calque, "0");
    EXPECT_EQ(n->e.epaisseur_ligne, -1);
    e_libere(&m);
}

TEST(Entites, RecordsOfTheirKindAndOfTheCallersStorage)
{
    _UENT* r = e_alloc(2, nullptr);
    EXPECT_EQ(rec_type(r, 0), 2);
    EXPECT_EQ(rec_type(r, 12), 2);
    EXPECT_EQ(rec_type(r, 124), 2);
    EXPECT_EQ(rec_type(r, 4), 0);
    EXPECT_EQ(rec_type(nullptr, 0), 0);
    liste_codee* l = liste_new(100);
    // With 0 the list answers with its own kind, 253, while 12 gives 0 although it accepted the
    // entity record above; the second argument therefore narrows what is recognised.
    EXPECT_EQ(rec_type(l, 0), 253);
    EXPECT_EQ(rec_type(l, 12), 0);
    liste_free(l);
    // Kind -4 in the caller's storage: neither recognised nor freed.
    alignas(8) unsigned char local[8 + 210];
    // The record starts 2 bytes into the array, which leaves 216 of its 218 bytes for the 210 that
    // a record of kind 4 takes. The negative kind asks for use of this storage, and the record
    // then carries kind 4 with the local mark in place of the living one.
    _UENT* c = e_alloc(-4, reinterpret_cast<_UENT*>(local + 2));
    EXPECT_EQ(c->genre, 4);
    EXPECT_EQ(c->marque, MARQUE_LOCAL);
    EXPECT_EQ(rec_type(c, 0), 0);
    EXPECT_EQ(e_libere(&c), 0);
    EXPECT_EQ(e_cfree(c), 0);
    e_libere(&r);
    EXPECT_EQ(e_taille(1), 483);
    EXPECT_EQ(e_taille(2), 132);
    EXPECT_EQ(e_taille(4), 210);
    EXPECT_EQ(e_taille(3), 0);
}

TEST(Entites, TypeNamesUpperCasedInTheCallersBuffer)
{
    Sortie s;
    // An array and not a string literal, because the lookup writes the upper-cased name back into
    // it.
    char ligne[] = "line";
    EXPECT_EQ(e_type_cherche(ligne), 1);
    EXPECT_STREQ(ligne, "LINE");
    char lignes[] = "LINES";
    EXPECT_EQ(e_type_cherche(lignes), 0);
    // The whole text is compared, so the successful lookup of "line" must have added no message
    // before this one.
    EXPECT_EQ(g_sortie, "\nErreur : code basic 'LINES' inconnu (ENTITES, 451)");
    _UENT* r = e_alloc(1, nullptr);
    type(r, "TEXT");
    // With 0 the record's type is returned as it is; with a type, 0 means the record is of another
    // one.
    EXPECT_EQ(e_type(r, 0), T_TEXT);
    EXPECT_EQ(e_type(r, T_LINE), 0);
    // The lists end at -1. A 0 inside one matches whatever the type is, and a list with nothing
    // before its -1 does the same, so an empty list means no restriction.
    const int parmi[] = {T_LINE, T_TEXT, -1}, autres[] = {T_LINE, -1}, tous[] = {0, -1}, vide[] = {-1};
    EXPECT_EQ(e_type_parmi(r, parmi), T_TEXT);
    EXPECT_EQ(e_type_parmi(r, autres), 0);
    EXPECT_EQ(e_type_parmi(r, tous), T_TEXT);
    EXPECT_EQ(e_type_parmi(r, vide), T_TEXT);
    e_libere(&r);
}

// Every row of the table, found again from its name in small letters; and
// names that share a first letter, a prefix or a longer tail with a row.
TEST(Entites, TypeNamesEveryRowAndNearMisses)
{
    Sortie s;
    // Row 0 is skipped since 0 is also the answer for an unknown name.
    for (int i = 1; i < nb_ent_types; ++i) {
        char nom[16] = {};
        std::strcpy(nom, ent_types[i].nom);
        // The cast to unsigned char matters: tolower is undefined for a negative char other than
        // EOF. The zero padding of the buffer passes through unchanged.
        for (char& c : nom) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(e_type_cherche(nom), i) << ent_types[i].nom;
        EXPECT_STREQ(nom, ent_types[i].nom);
    }
    const char* const absents[] = {"", "L", "LIN", "LINEX", "POLY", "POLYLINES", "LWPOLYLINE2", "TAVIKPOLYLINE",
                                   "DIMAGEREFERENCE", "VERTEXES", "V", "**", "3DFAC", "X"};
    for (const char* a : absents) {
        char nom[32] = {};
        std::strcpy(nom, a);
        EXPECT_EQ(e_type_cherche(nom), 0) << a;
    }
    // The name is upper-cased in place even when it is unknown, accented
    // letters included.
    char accent[] = "ligne\xe9";
    EXPECT_EQ(e_type_cherche(accent), 0);
    // The byte 0xE9 becomes a plain E, so the name keeps its six characters and loses its accent.
    EXPECT_STREQ(accent, "LIGNEE");
}

TEST(Entites, NumbersFromTheLispAndBasicCountersAndTheMemoryList)
{
    // The call origin is a global that other tests share; it is saved here and put back once the
    // four records are made.
    const int16_t avant = origine_appel;
    // Empties the memory list first, since the checks below expect exactly the records made in
    // this test.
    emem_vide(0, 0);
    // The origin picks the counter: 1 numbers from the Lisp one, 2 from the Basic one. That is why
    // a gets 1 and b gets 1000.
    origine_appel = 1;
    _UENT* a = e_alloc(1, nullptr);
    origine_appel = 2;
    _UENT* b = e_alloc(2, nullptr);
    emem_numero_basic = 1001;
    _UENT* c = e_alloc(4, nullptr);
    emem_numero_lisp = -5;  // below 1 counts as 1
    origine_appel = 1;
    _UENT* d = e_alloc(1, nullptr);
    origine_appel = avant;
    EXPECT_EQ(a->numero, 1);
    EXPECT_EQ(b->numero, 1000);
    EXPECT_EQ(c->numero, 1001);
    EXPECT_EQ(d->numero, 1);
    // Both counters go back to the values that a and b were numbered from, so the numbers forced
    // above don't leak into later tests.
    emem_numero_lisp = 1;
    emem_numero_basic = 1000;
    // Sub-records are not numbered.
    _UENT* v = e_ajoute(2, a);
    EXPECT_EQ(v->numero, 0);

    // Turns a list into its record numbers and frees it, so a list can be passed only once. The
    // handle is copied out of the value's bytes before it is resolved to a record. A null list
    // gives an empty string.
    auto numeros = [](liste_codee* l) {
        std::string s;
        for (cad::ResBuf* e = liste_tete(l); e; e = e->rbnext) {
            ent_handle h;
            std::memcpy(h, &e->resval, sizeof h);
            s += std::to_string(static_cast<_UENT*>(eh_record(h))->numero) + " ";
        }
        liste_free(l);
        return s;
    };
    // Bounds 0 and 0 take in the whole list. The order is that of creation, not of number: the
    // last 1 is d, made after c.
    EXPECT_EQ(numeros(emem_liste(0, 0)), "1 1000 1001 1 ");
    EXPECT_EQ(numeros(emem_liste(1000, 1000)), "1000 ");
    EXPECT_EQ(numeros(emem_liste(2, 999)), "");
    EXPECT_EQ(emem_liste(2, 999), nullptr);

    // The cursor survives the release of the record it holds.
    emem_curseur = b;
    e_libere(&b);
    // The cursor held b and has moved on to the next record in the list, so a walk can go on after
    // a release.
    EXPECT_EQ(emem_curseur, c);
    EXPECT_EQ(emem_vide(1000, 1001), 1);  // c only: b is gone
    EXPECT_EQ(emem_curseur, d);
    // Two and not three: the vertex goes with a but isn't counted here, whereas e_libere counts
    // sub-records as well.
    EXPECT_EQ(emem_vide(0, 0), 2);        // a with its vertex, and d
    EXPECT_EQ(emem_premier(), nullptr);
    EXPECT_EQ(emem_curseur, nullptr);
}

// Builds a polyline of four vertices without its SEQEND. The last vertex lies dernier_x away from
// the first in plan, and at height 0 where the others are at 5, so a height taken from the first
// vertex shows.
_UENT* polyligne(double dernier_x, bool ferme)
{
    _UENT* m = e_alloc(1, nullptr);
    type(m, "POLYLINE");
    const int16_t f = ferme ? 1 : 0;
    e_write(m, 70, &f);
    vertex(m, 0, 0, 5);
    vertex(m, 10, 0, 5);
    vertex(m, 10, 10, 5);
    vertex(m, dernier_x, 0, 0);
    return m;
}

TEST(Entites, PolylineClosedWithinHalfAMillimetre)
{
    // 0.0004 from the first: the closed flag goes, no vertex is added, the
    // last vertex takes the first's place and height.
    _UENT* m = polyligne(0.0004, true);
    EXPECT_EQ(e_poly_seqend(m), 1);
    EXPECT_EQ(chaine(m), "POLYLINE VERTEX VERTEX VERTEX VERTEX SEQEND");
    EXPECT_EQ(m->e.c70[0] & 1, 0);
    EXPECT_EQ(m->e.c66, 1);
    _UENT* d = ent_poly_dernier_vertex(m);
    // Exact equality on purpose: the 0.0004 must have been replaced by the first vertex's 0, not
    // merely be close to it.
    EXPECT_EQ(d->v.pt[0], 0.0);
    EXPECT_EQ(d->v.pt[2], 5.0);
    EXPECT_EQ(m->e.pts[0][2], 5.0);  // elevation of the first vertex
    e_libere(&m);
    // 0.001: a closing vertex copied from the first.
    m = polyligne(0.001, true);
    EXPECT_EQ(e_poly_seqend(m), 1);
    EXPECT_EQ(chaine(m), "POLYLINE VERTEX VERTEX VERTEX VERTEX VERTEX SEQEND");
    d = ent_poly_dernier_vertex(m);
    EXPECT_EQ(d->v.pt[0], 0.0);
    EXPECT_EQ(d->v.pt[2], 5.0);
    EXPECT_EQ(m->e.c70[0] & 1, 0);
    e_libere(&m);
    // Open: nothing more than the SEQEND.
    m = polyligne(0.001, false);
    EXPECT_EQ(e_poly_seqend(m), 0);
    EXPECT_EQ(chaine(m), "POLYLINE VERTEX VERTEX VERTEX VERTEX SEQEND");
    e_libere(&m);
    // Without vertices: a SEQEND all the same, and 0.
    m = e_alloc(1, nullptr);
    type(m, "POLYLINE");
    EXPECT_EQ(e_poly_seqend(m), 0);
    EXPECT_EQ(chaine(m), "POLYLINE SEQEND");
    e_libere(&m);
}

TEST(Entites, InsertCompletedWithItsAttributes)
{
    _UENT* m = e_alloc(1, nullptr);
    type(m, "INSERT");
    _UENT* t = e_ajoute(1, m);
    type(t, "TEXT");
    char num[] = "NUM", alt[] = "ALT";
    e_write(t, 7, num);
    const int16_t v = 2;
    e_write(t, 73, &v);
    _UENT* a = e_ajoute(1, m);
    type(a, "ATTRIB");
    e_write(a, 2, alt);
    // The result counts the attributes, the converted TEXT included. In that conversion the style
    // name written under 7 becomes the tag in bloc, and the 2 written under 73 ends up in c70[4]
    // while c70[3] is cleared.
    EXPECT_EQ(e_complete(m), 2);
    EXPECT_EQ(chaine(m), "INSERT ATTRIB ATTRIB SEQEND");
    EXPECT_STREQ(t->e.bloc, "NUM");
    EXPECT_EQ(t->e.c70[4], 2);
    EXPECT_EQ(t->e.c70[3], 0);
    // A vertex among the attributes: -1.
    _UENT* x = e_insere(2, t, nullptr);
    type(x, "VERTEX");
    EXPECT_EQ(e_complete(m), -1);
    e_libere(&m);
}

TEST(Entites, FrameRoundTripCarriesTheVertices)
{
    _UENT* m = polyligne(20, false);
    // A unit vector, as 0.36 + 0.64 = 1, tilted off z so that the frame really changes the
    // coordinates.
    const double n[3] = {0.6, 0.0, 0.8};
    Mat3D f;
    f.SetFromNormVector(n);
    const double avant[3] = {10, 10, 5};
    // Position 3 from the main record is the third vertex, the one built at (10, 10, 5).
    _UENT* v = e_pos(m, 3);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(e_matrice(m, &f, 1), 0);
    ASSERT_NE(m->e.repere, nullptr);
    EXPECT_GT(std::fabs(v->v.pt[0] - avant[0]) + std::fabs(v->v.pt[2] - avant[2]), 1.0);
    // A null frame brings the vertices back to their first coordinates; the tolerance below allows
    // for the rounding of the two changes.
    e_matrice(m, nullptr, 1);
    EXPECT_EQ(m->e.repere, nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(v->v.pt[i], avant[i], 1e-12);
    // A normal along z removes the frame; the same normal changes nothing.
    EXPECT_EQ(e_normale(m, n), 1);
    // The pointer is kept to show that setting the same normal again doesn't replace the frame:
    // its address has to stay the same.
    const Mat3D* r = m->e.repere;
    EXPECT_EQ(e_normale(m, n), 1);
    EXPECT_EQ(m->e.repere, r);
    const double z[3] = {0, 0, -1};
    EXPECT_EQ(e_normale(m, z), 1);
    EXPECT_EQ(m->e.repere, nullptr);
    e_libere(&m);
}

TEST(Entites, CopyDuplicatesWhatTheRecordOwns)
{
    _UENT* a = e_alloc(1, nullptr);
    type(a, "TEXT");
    e_write(a, 1, "Borne 12");
    const double n[3] = {0, 0.6, 0.8};
    e_write(a, 210, n);
    const int16_t c = 5;
    e_write(a, 1070, &c);  // no current application: refused
    // This names the current application, without which extended data is refused; it has to come
    // before the 1000 below.
    e_write(a, 1001, const_cast<char*>("wyn"));
    e_write(a, 1000, const_cast<char*>("route$A12"));
    e_write(a, 999, "note");
    // Mode 3 also copies the extended data and the extra values, which mode 0 further down leaves
    // null. The pointers must differ between a and b, because a is released first and b is read
    // afterwards.
    _UENT* b = e_copie(nullptr, a, 3);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b->e.texte, a->e.texte);
    EXPECT_STREQ(b->e.texte, "Borne 12");
    EXPECT_NE(b->e.repere, a->e.repere);
    EXPECT_NE(b->e.applis, nullptr);
    EXPECT_NE(b->e.applis, a->e.applis);
    EXPECT_NE(b->e.extra, nullptr);
    _UENT* d = e_copie(nullptr, a, 0);
    EXPECT_EQ(d->e.applis, nullptr);
    EXPECT_EQ(d->e.extra, nullptr);
    e_libere(&a);
    EXPECT_STREQ(b->e.texte, "Borne 12");
    EXPECT_STREQ(static_cast<const char*>(e_read(b, 999)), "note");
    e_libere(&b);
    e_libere(&d);
    // Contents swapped between two records of one size.
    _UENT* x = e_alloc(4, nullptr);
    _UENT* y = e_alloc(4, nullptr);
    const double un = 1, deux = 2;
    e_write(x, 40, &un);
    e_write(y, 40, &deux);
    // A last argument of 1 swaps the contents and leaves the records where they are, so x now
    // reads 2. With 0 their places in a chain are swapped instead, which needs a previous record.
    EXPECT_EQ(e_permute(x, y, 1), 1);
    EXPECT_EQ(x->c.reels[0], 2.0);
    EXPECT_EQ(e_permute(x, y, 0), 0);  // neither has a previous record
    e_libere(&x);
    e_libere(&y);
}

TEST(Entites, WidthsInHundredThousandths)
{
    _UENT* v = e_alloc(2, nullptr);
    e_ecrit_larg(v, 45.5);
    // 45.5 times 100000 is 4550000, which reads back exactly.
    EXPECT_EQ(v->v.largeur, 4550000);
    EXPECT_EQ(e_lit_larg(v), 45.5);
    e_ecrit_larg(v, _RVIDE);
    // The empty value has no stored form of its own: it is written as width 0.
    EXPECT_EQ(v->v.largeur, 0);
    e_ecrit_larg(v, 0.123456);
    // 0.123456 times 100000 is 12345.6, so the width is rounded to the nearest unit; cutting it
    // off would give 12345.
    EXPECT_EQ(v->v.largeur, 12346);
    e_libere(&v);
}

}  // namespace
