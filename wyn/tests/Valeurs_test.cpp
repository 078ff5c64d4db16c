// Vector values by group code, their lists and printing, reversal,
// barycentres, copies into another project, the conversions into
// calculation and entity records (arcs against python3-ezdxf), and the
// reference point of an entity.
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/tests/Aides.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/tests/PolyAides.h"
#include "wyn/tests/StylesAides.h"
#include "fundal/state/fVar.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Elements.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Valeurs.h"

namespace {

using namespace wyntest;
std::string& g_sortie = wyntest::texte();
constexpr double kPi = 3.14159265358979323846;

class Valeurs : public BaseDeTest {
protected:
    void SetUp() override
    {
        BaseDeTest::SetUp();
        garde_degeneres = GardeDegeneres{};
        p = etat_base.courant;
        std::strcpy(p->titre, "P");
        const double o[3] = {1000, 0, 0};
        prj_origine_fixe(p, o);
    }
    Projet* p = nullptr;
};

std::vector<double> pt3(const void* v)
{
    double p[3];
    std::memcpy(p, v, sizeof p);
    return {p[0], p[1], p[2]};
}

TEST_F(Valeurs, CodesTheTypeLacksReadNull)
{
    // Layers that declare 11, 12, 13 and 42 as attributes: the type still
    // decides for reads.
    Couche* c = vc_init("L", "*", "*", "11,12,13,42", 0);
    Vecteur* pt = point(c, 1, 2, 3);
    Vecteur* a = arc(c, 0, 0, 100, 0, 1.0);
    Vecteur* f = face(c, {0, 0, 0, 10, 0, 0, 0, 10, 0});
    Vecteur* l = ligne(c, 0, 0, 0, 5, 5, 0);
    const struct {
        Vecteur* v;
        int code;
    } kNuls[] = {{pt, 11}, {pt, 42}, {a, 12}, {a, 13}, {f, 13}, {l, 42}, {l, 860}, {pt, 999}, {a, 62}};
    for (const auto& k : kNuls) EXPECT_EQ(vect_lit_code(k.v, k.code), nullptr) << k.code;
    // Points in world coordinates of the vector's project (origin 1000 m).
    const auto a10 = pt3(vect_lit_code(pt, 10));
    EXPECT_NEAR(a10[0], 1000.0001, 1e-9);
    EXPECT_NEAR(a10[1], 0.0002, 1e-12);
    EXPECT_NEAR(a10[2], 0.0003, 1e-12);
    const auto f12 = pt3(vect_lit_code(f, 12));
    EXPECT_NEAR(f12[1], 0.001, 1e-12);
    double angle;
    std::memcpy(&angle, vect_lit_code(a, 42), 8);
    EXPECT_EQ(angle, 1.0);
    int16_t type;
    std::memcpy(&type, vect_lit_code(a, 810), 2);
    EXPECT_EQ(type, VC_ARC);
    // 800 names the vector itself, 801 and 802 its neighbours in the chain.
    ent_handle h;
    std::memcpy(h, vect_lit_code(a, 800), sizeof h);
    EXPECT_EQ(eh_record(h), a);
    std::memcpy(h, vect_lit_code(a, 801), sizeof h);
    EXPECT_EQ(eh_record(h), pt);
    std::memcpy(h, vect_lit_code(a, 802), sizeof h);
    EXPECT_EQ(eh_record(h), f);
    EXPECT_EQ(vect_lit_code(pt, 801), nullptr);
    // A write of a code the type lacks goes to the declared attribute.
    const double q[3] = {1, 2, 3};
    EXPECT_EQ(vect_ecrit_code(pt, 11, q), 24);
    EXPECT_EQ(vect_lit_code(pt, 11), nullptr);
    EXPECT_EQ(vect_lit_code(nullptr, 10), nullptr);
}

TEST_F(Valeurs, WritesByCode)
{
    Couche* c = vc_init("L", "*", "*", "1,20,62", 0);
    Vecteur* v = ligne(c, 0, 0, 0, 10, 0, 0);
    Vecteur* a = arc(c, 0, 0, 100, 0, 1.0);
    // A 21-byte text attribute keeps 20 characters and the terminator.
    EXPECT_EQ(vect_ecrit_code(v, 1, "abcdefghijklmnopqrstuvwxyz1234"), 21);
    EXPECT_STREQ(static_cast<const char*>(vect_lit_code(v, 1)), "abcdefghijklmnopqrst");
    const int16_t couleur = 3;
    EXPECT_EQ(vect_ecrit_code(v, 62, &couleur), 2);
    int16_t lu;
    std::memcpy(&lu, vect_lit_code(v, 62), 2);
    EXPECT_EQ(lu, 3);
    // A point moves the vector and widens the boxes of its block, group and
    // layer (which also hold the arc, widened by its sagitta 13 + 1); they
    // never shrink.
    const std::string avant = "-14,-14,-14 114,14,14", apres = "-14,-14,-14 1000000,500000,14";
    EXPECT_EQ(boite(c->boite), avant);
    const double loin[3] = {1100, 50, 0};
    EXPECT_EQ(vect_ecrit_code(v, 11, loin), 12);
    EXPECT_EQ(points(v), "0,0,0 1000000,500000,0");
    EXPECT_EQ(boite(v->bloc->boite), apres);
    EXPECT_EQ(boite(v->bloc->groupe->boite), apres);
    EXPECT_EQ(boite(c->boite), apres);
    const double pres[3] = {1000.001, 0, 0};
    EXPECT_EQ(vect_ecrit_code(v, 11, pres), 12);
    EXPECT_EQ(boite(c->boite), apres);
    // The angle is written, the sagitta left alone.
    int32_t fleche;
    std::memcpy(&fleche, reinterpret_cast<char*>(a) + offsetof(VecteurArc, fleche), 4);
    const double b = -2.0;
    EXPECT_EQ(vect_ecrit_code(a, 42, &b), 8);
    double lb;
    std::memcpy(&lb, vect_lit_code(a, 42), 8);
    EXPECT_EQ(lb, -2.0);
    int32_t fleche2;
    std::memcpy(&fleche2, reinterpret_cast<char*>(a) + offsetof(VecteurArc, fleche), 4);
    EXPECT_EQ(fleche2, fleche);
    // The marks word: right byte then left.
    const uint8_t marques[2] = {2, 8};
    EXPECT_EQ(vect_ecrit_code(v, 851, marques), 2);
    EXPECT_EQ(v->dg[0], 2);
    EXPECT_EQ(v->dg[1], 8);
    // Refused: read-only codes, undeclared codes, a null value.
    const ent_handle h = {0, 0};
    for (int code : {800, 801, 802, 810, 6, 42 + 1000}) EXPECT_EQ(vect_ecrit_code(v, code, h), 0) << code;
    EXPECT_EQ(vect_ecrit_code(v, 42, &b), 0);  // a line has no angle
    EXPECT_EQ(vect_ecrit_code(v, 1, nullptr), 0);
}

TEST_F(Valeurs, FaceLinks)
{
    Couche* c = vc_init("L", "*", "*", "", 0);
    Vecteur* f = face(c, {0, 0, 0, 10, 0, 0, 0, 10, 0});
    Vecteur* g = face(c, {10, 0, 0, 10, 10, 0, 0, 10, 0});
    Vecteur* l = ligne(c, 0, 0, 0, 5, 5, 0);
    ent_handle h;
    vect_poignee(h, g);
    EXPECT_EQ(vect_ecrit_code(f, 861, h), 4);
    ent_handle lu;
    std::memcpy(lu, vect_lit_code(f, 861), sizeof lu);
    EXPECT_EQ(eh_record(lu), g);
    EXPECT_EQ(vect_lit_code(f, 860), nullptr);
    // Only a face may be linked; {0, 0} unlinks.
    vect_poignee(h, l);
    EXPECT_EQ(vect_ecrit_code(f, 862, h), 0);
    const ent_handle zero = {0, 0};
    EXPECT_EQ(vect_ecrit_code(f, 861, zero), 4);
    EXPECT_EQ(vect_lit_code(f, 861), nullptr);
    EXPECT_EQ(vect_ecrit_code(l, 860, zero), 0);
}

struct Appels {
    std::vector<int> codes;
};

void note(int code, const void*, const void*, void* c) { static_cast<Appels*>(c)->codes.push_back(code); }

int noteListe(int code, void*, int, void* c)
{
    static_cast<Appels*>(c)->codes.push_back(code);
    return 1;
}

TEST_F(Valeurs, CodesInOrderListsAndPrinting)
{
    Couche* c = vc_init("L", "*", "*", "8,62", 0);
    Vecteur* a = arc(c, 0, 0, 100, 0, 1.0);
    Vecteur* f = face(c, {0, 0, 0, 10, 0, 0, 0, 10, 0});
    Vecteur* g = face(c, {10, 0, 0, 10, 10, 0, 0, 10, 0});
    ent_handle h;
    vect_poignee(h, g);
    ASSERT_EQ(vect_ecrit_code(f, 860, h), 4);
    Appels x;
    EXPECT_EQ(vect_codes(a, note, 1, &x), 10);
    EXPECT_EQ(x.codes, (std::vector<int>{800, 801, 802, 810, 851, 857, 70, 10, 11, 42, 8, 62, -999}));
    x.codes.clear();
    EXPECT_EQ(vect_codes(f, note, 1, &x), 11);
    EXPECT_EQ(x.codes, (std::vector<int>{800, 801, 802, 810, 851, 10, 11, 12, 860, 8, 62, -999}));
    x.codes.clear();
    EXPECT_EQ(vect_codes(f, note, 0, &x), 10);
    EXPECT_EQ(x.codes, (std::vector<int>{800, 801, 802, 810, 851, 10, 11, 12, 8, 62}));
    // The list: every value the vector has, links left out (the first
    // vector has no previous slot).
    liste_codee* l = liste_new(200);
    EXPECT_EQ(vect_vers_liste(a, l), 11);
    x.codes.clear();
    liste_parcourt(l, noteListe, &x);
    EXPECT_EQ(x.codes, (std::vector<int>{800, 802, 810, 851, 857, 70, 10, 11, 42, 8, 62}));
    liste_free(l);
    EXPECT_EQ(vect_vers_liste(a, nullptr), 0);
    // Printing: one element a line, the points in world coordinates.
    {
        Sortie s;
        EXPECT_EQ(vect_dump(a), 10);
        EXPECT_NE(g_sortie.find("POINT  = 1000.0000,0.0000,0.0000"), std::string::npos) << g_sortie;
        EXPECT_NE(g_sortie.find("REAL   = 1.000000"), std::string::npos) << g_sortie;
        EXPECT_NE(g_sortie.find("DGINFO = "), std::string::npos) << g_sortie;
    }
    {
        Sortie s;
        EXPECT_EQ(vc_dump(c, 0), 3);
        size_t n = 0;
        for (size_t i = 0; (i = g_sortie.find("code = 800 ", i)) != std::string::npos; ++i) ++n;
        EXPECT_EQ(n, 3u);
        EXPECT_EQ(vc_dump(p, 0), 0);
    }
}

TEST_F(Valeurs, ReversalOfLinesAndArcs)
{
    Couche* c = vc_init("L", "*", "*", "", 0);
    Vecteur* l = ligne(c, 1, 2, 3, 4, 5, 6);
    l->dg[0] = 2;
    l->dg[1] = 8;
    EXPECT_EQ(vect_inverse(l), 2);
    EXPECT_EQ(points(l), "4,5,6 1,2,3");
    EXPECT_EQ(l->dg[0], 8);
    EXPECT_EQ(l->dg[1], 2);
    Vecteur* a = arc(c, 0, 0, 100, 0, 1.0);
    EXPECT_EQ(vect_inverse(a), 2);
    double b;
    std::memcpy(&b, vect_lit_code(a, 42), 8);
    EXPECT_EQ(b, -1.0);
    Vecteur* pt = point(c, 7, 7, 7);
    EXPECT_EQ(vect_inverse(pt), 1);
    EXPECT_EQ(points(pt), "7,7,7");

    // The layer reversed: from the last to the first, each line or arc
    // copied reversed to the end, points and faces staying.
    Couche* d = vc_init("D", "*", "*", "", 0);
    ligne(d, 0, 0, 0, 10, 0, 0);
    point(d, 5, 5, 0);
    arc(d, 10, 0, 20, 0, 0.5);
    face(d, {0, 0, 0, 1, 0, 0, 0, 1, 0});
    ligne(d, 20, 0, 0, 30, 0, 0);
    EXPECT_EQ(vc_inverse_sens(d), 3);
    EXPECT_EQ(visites(d), (std::vector<std::string>{"51:5,5,0", "54:0,0,0 1,0,0 0,1,0", "52:30,0,0 20,0,0",
                                                    "53:20,0,0 10,0,0", "52:10,0,0 0,0,0"}));
    Couche* e = vc_init("E", "*", "*", "", 0);
    EXPECT_EQ(vc_inverse_sens(e), 0);
    point(e, 1, 1, 1);
    EXPECT_EQ(vc_inverse_sens(e), 0);
    EXPECT_EQ(visites(e), (std::vector<std::string>{"51:1,1,1"}));
}

TEST_F(Valeurs, Barycentres)
{
    Couche* c = vc_init("L", "*", "*", "", 0);
    int32_t b[3];
    double r[3];
    // Half a unit rounds away from zero, both ways.
    EXPECT_EQ(vect_barycentre(ligne(c, 0, 0, 0, 1, -1, 0), b, r), 2);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[1], -1);
    EXPECT_DOUBLE_EQ(r[0], 0.00005);
    EXPECT_EQ(vect_barycentre(face(c, {0, 0, 0, 30, 0, 3, 0, 60, 6}), b, nullptr), 3);
    EXPECT_EQ(b[0], 10);
    EXPECT_EQ(b[1], 20);
    EXPECT_EQ(b[2], 3);
    EXPECT_EQ(vect_barycentre(arc(c, 0, 0, 100, 0, 3.0), nullptr, r), 2);
    EXPECT_DOUBLE_EQ(r[0], 0.005);
}

TEST_F(Valeurs, CopyIntoAnotherProject)
{
    Couche* s = vc_init("S", "BAT*", "*", "8,1,5", 0);
    s->serie = 7;
    s->signe_contour = 0;
    ligne(s, 20000000, 0, 0, 20000010, 5, 0);
    vect_attribut_ecrit(vc_premier(s), 8, "BATI");
    EXPECT_EQ(vc_prj_copie(nullptr, s, 0), nullptr);
    EXPECT_EQ(vc_prj_copie(p, s, 0), nullptr);
    Projet* q = prj_cree(2, "Q");
    const double o[3] = {2000, 0, 0};
    prj_origine_fixe(q, o);
    Couche* t = vc_prj_copie(q, s, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->projet, q);
    EXPECT_STREQ(t->nom, "S");
    EXPECT_STREQ(t->calques, "BAT*");
    EXPECT_EQ(t->taille_attributs, s->taille_attributs);
    EXPECT_EQ(std::memcmp(t->attributs, s->attributs, sizeof t->attributs), 0);
    EXPECT_EQ(t->serie, 7);
    EXPECT_EQ(t->signe_contour, 0);
    // Same world position: 1000 m lower in base units of the target.
    EXPECT_EQ(visites(t), (std::vector<std::string>{"52:10000000,0,0 10000010,5,0"}));
    EXPECT_STREQ(static_cast<const char*>(vect_attribut(vc_premier(t), 8)), "BATI");
    // Copied again: the layer of that name is emptied, not doubled.
    EXPECT_EQ(vc_prj_copie(q, s, 0), t);
    EXPECT_EQ(visites(t).size(), 1u);
    int couches = 0;
    for (auto* i = static_cast<ItemBase*>(q->premier); i; i = i->suivant) couches += i->type == 'Q';
    EXPECT_EQ(couches, 1);
}

TEST_F(Valeurs, OneCodeWrittenIntoEveryVector)
{
    Couche* c = vc_init("L", "*", "*", "62", 0);
    ligne(c, 0, 0, 0, 1, 1, 0);
    Vecteur* b = point(c, 1, 1, 1);
    arc(c, 0, 0, 100, 0, 1.0);
    b->dg[0] = 8;
    const int16_t couleur = 5;
    EXPECT_EQ(vc_modifie_code(c, 62, &couleur, 0), 3);
    int16_t lu;
    std::memcpy(&lu, vect_lit_code(b, 62), 2);
    EXPECT_EQ(lu, 5);
    const int16_t rouge = 1;
    EXPECT_EQ(vc_modifie_code(c, 62, &rouge, 1), 1);  // the selected one only
    std::memcpy(&lu, vect_lit_code(b, 62), 2);
    EXPECT_EQ(lu, 1);
    EXPECT_EQ(vc_modifie_code(c, 8, "X", 0), 0);  // not declared
    const double angle = 2.0;
    EXPECT_EQ(vc_modifie_code(c, 42, &angle, 0), 1);  // the arc only
}

TEST_F(Valeurs, VectorsAsElements)
{
    Couche* c = vc_init("L", "*", "*", "", 0);
    Vecteur* l = ligne(c, 0, 0, 0, 30000, 40000, 0);
    _UENT* e = nullptr;
    EXPECT_EQ(vect_vers_entite(l, e, 0), VC_LIGNE);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->c.tag1, '4');
    EXPECT_GE(e->c.tag2, 2);
    EXPECT_EQ(pt3(e_read(e, 10)), (std::vector<double>{1000, 0, 0}));
    EXPECT_DOUBLE_EQ(*static_cast<double*>(e_read(e, 43)), 5.0);
    ent_handle h;
    std::memcpy(h, e->source, sizeof h);
    EXPECT_EQ(eh_record(h), l);
    // The record in use: the next vector goes into a new record of its
    // chain, in metres without origin.
    Vecteur* a = arc(c, 0, 0, 10000, 0, -1.0);
    EXPECT_EQ(vect_vers_entite(a, e, 1), VC_ARC);
    _UENT* s = e->suivant;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->genre, 4);
    EXPECT_EQ(pt3(e_read(s, 11)), (std::vector<double>{1, 0, 0}));
    EXPECT_EQ(s->c.tag1, '5');
    EXPECT_DOUBLE_EQ(*static_cast<double*>(e_read(s, 42)), -1.0);
    // Faces are not computed; points are. A record reused keeps nothing of
    // its earlier element.
    _UENT* r4 = nullptr;
    ASSERT_EQ(vect_vers_entite(l, r4, 0), VC_LIGNE);
    r4->c.tag2 = 0;
    EXPECT_EQ(vect_vers_entite(face(c, {0, 0, 0, 1, 0, 0, 0, 1, 0}), r4, 0), VC_FACE3);
    EXPECT_EQ(*static_cast<double*>(e_read(r4, 13)), _RVIDE);
    EXPECT_EQ(*static_cast<double*>(e_read(r4, 43)), 0.0);
    e_libere(&r4);
    EXPECT_EQ(vect_vers_entite(face(c, {0, 0, 0, 1, 0, 0, 0, 1, 0}), e, 0), VC_FACE3);
    EXPECT_EQ(vect_vers_entite(point(c, 1, 1, 1), e, 0), VC_POINT);
    e_libere(&e);

    // A degenerate line: kept aside during an integration that keeps them.
    Vecteur* d = ligne(c, 5, 5, 0, 6, 5, 0);
    _UENT* f = nullptr;
    EXPECT_EQ(vect_vers_entite(d, f, 0), VC_LIGNE);
    EXPECT_EQ(f->c.tag2, -1);
    EXPECT_EQ(d->type, VC_LIGNE);
    garde_degeneres.actif = 1;
    f->c.tag2 = 0;
    EXPECT_EQ(vect_vers_entite(d, f, 0), 0);
    EXPECT_EQ(d->type, VC_LIGNE + 10);
    ASSERT_NE(garde_degeneres.liste, nullptr);
    EXPECT_EQ(garde_degeneres.liste->c.tag2, -1);
    EXPECT_EQ(garde_degeneres.liste->type, VC_LIGNE);
    e_libere(&garde_degeneres.liste);
    e_libere(&f);
    EXPECT_EQ(vect_vers_entite(nullptr, f, 0), 0);
}

TEST_F(Valeurs, VectorsForDrawing)
{
    Couche* c = vc_init("L", "*", "*", "6,8,62,850,70", 0);
    Vecteur* l = ligne(c, 0, 0, 0, 10000, 0, 0);
    vect_ecrit_code(l, 6, "TIRETS");
    vect_ecrit_code(l, 8, "BATI");
    const int16_t couleur = 3, drapeaux = 9;
    vect_ecrit_code(l, 62, &couleur);
    vect_ecrit_code(l, 70, &drapeaux);
    _UENT* r = e_alloc(1, nullptr);
    // 6, 8, 10, 11, 70, 62 written, then the type.
    EXPECT_EQ(vect_entget(l, r, nullptr, nullptr), 7);
    EXPECT_STREQ(static_cast<const char*>(e_read(r, 0)), "LINE");
    EXPECT_STREQ(static_cast<const char*>(e_read(r, 6)), "TIRETS");
    EXPECT_STREQ(static_cast<const char*>(e_read(r, 8)), "BATI");
    EXPECT_EQ(pt3(e_read(r, 11)), (std::vector<double>{1001, 0, 0}));
    EXPECT_EQ(*static_cast<int16_t*>(e_read(r, 62)), 3);
    EXPECT_EQ(*static_cast<int16_t*>(e_read(r, 70)), 9);
    // The general variables TLI and PLN come before the attributes, the
    // names given before them.
    std::strcpy(variables_generales.TLI, "AXE");
    std::strcpy(variables_generales.PLN, "PLAN");
    vect_entget(l, r, nullptr, nullptr);
    EXPECT_STREQ(static_cast<const char*>(e_read(r, 6)), "AXE");
    EXPECT_STREQ(static_cast<const char*>(e_read(r, 8)), "PLAN");
    vect_entget(l, r, "CALQUE", "TRAIT");
    EXPECT_STREQ(static_cast<const char*>(e_read(r, 6)), "TRAIT");
    EXPECT_STREQ(static_cast<const char*>(e_read(r, 8)), "CALQUE");
    // Without either, outside the CAD program: no linetype, layer "0".
    variables_generales = VariablesGenerales{};
    Couche* d = vc_init("D", "*", "*", "", 0);
    Vecteur* f = face(d, {0, 0, 0, 10, 0, 0, 0, 10, 0});
    EXPECT_EQ(vect_entget(f, r, nullptr, nullptr), 7);
    EXPECT_STREQ(static_cast<const char*>(e_read(r, 0)), "3DFACE");
    EXPECT_STREQ(static_cast<const char*>(e_read(r, 6)), "");
    EXPECT_STREQ(static_cast<const char*>(e_read(r, 8)), "0");
    EXPECT_EQ(pt3(e_read(r, 13)), pt3(e_read(r, 12)));
    EXPECT_EQ(vect_entget(point(d, 1, 2, 3), r, nullptr, nullptr), 4);
    EXPECT_STREQ(static_cast<const char*>(e_read(r, 0)), "POINT");
    EXPECT_EQ(vect_entget(f, nullptr, nullptr, nullptr), 0);
    e_libere(&r);
}

// Without a layer of its own, a vector takes the plane of its linetype's
// line style in the loaded style set, after the current zone prefix; a
// linetype the set does not know, or a set freed since, leaves the host's
// layer ("0" outside the CAD program).
TEST_F(Valeurs, TheLayerOfTheLinetypesStyleInTheLoadedSet)
{
    wau_jeu* jeu = wau_charge(stylestest::ecrit("V.WAU", stylestest::crlf({"N,1,5,VOIRIE", "N,2,1,BATI",
                                                                          "L,1,3,ROUTE,VOIRIE", "L,2,3,MUR,BATI",
                                                                          "L,3,3,SANSPLAN"}))
                                  .c_str());
    ASSERT_TRUE(jeu);
    Couche* c = vc_init("W", "*", "*", "6,8", 0);
    Vecteur* l = ligne(c, 0, 0, 0, 100, 0, 0);
    _UENT* r = e_alloc(1, nullptr);
    variables_generales.WAU = jeu;
    const struct {
        const char* ltype;
        const char* zone;
        const char* calque;
    } cas[] = {
        {"ROUTE", "", "VOIRIE"},
        {"mur", "", "BATI"},            // the style found whatever the case
        {"ROUTE", "Z1$", "Z1$VOIRIE"},  // the zone prefix in front
        {"SANSPLAN", "", "0"},          // a style without plane
        {"INCONNU", "", "0"},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.ltype);
        vect_ecrit_code(l, 6, k.ltype);
        std::memset(vfVar.ZoneCourante, 0, sizeof vfVar.ZoneCourante);
        std::strcpy(vfVar.ZoneCourante, k.zone);
        vect_entget(l, r, nullptr, nullptr);
        EXPECT_STREQ(static_cast<const char*>(e_read(r, 8)), k.calque);
    }
    std::memset(vfVar.ZoneCourante, 0, sizeof vfVar.ZoneCourante);
    // The vector's own layer comes first.
    vect_ecrit_code(l, 6, "ROUTE");
    vect_ecrit_code(l, 8, "PROPRE");
    vect_entget(l, r, nullptr, nullptr);
    EXPECT_STREQ(static_cast<const char*>(e_read(r, 8)), "PROPRE");
    vect_ecrit_code(l, 8, "");
    wau_detache(jeu);
    wau_libere(jeu);
    vect_entget(l, r, nullptr, nullptr);
    EXPECT_STREQ(static_cast<const char*>(e_read(r, 8)), "0");
    variables_generales.WAU = nullptr;
    e_libere(&r);
}

TEST_F(Valeurs, ArcsDrawnAsEzdxfBuildsThem)
{
    // An arc of -1 rad is drawn from point 2 to point 1 with sweep 1 rad;
    // then random arcs of both signs.
    std::mt19937 g(37107);
    std::uniform_int_distribution<int32_t> c(-2000000, 2000000);
    std::uniform_real_distribution<double> s(0.05, 2 * kPi - 0.05);
    struct Cas {
        int32_t x1, y1, x2, y2;
        double b;
    };
    std::vector<Cas> cas = {{0, 0, 100000, 0, -1.0}};
    for (int i = 0; i < 200; ++i) cas.push_back({c(g), c(g), c(g), c(g), (i % 2 ? -1 : 1) * s(g)});
    std::string lignes;
    for (const Cas& k : cas)
        lignes += "ARC " + texte(1000 + k.x1 * 1e-4) + " " + texte(k.y1 * 1e-4) + " " + texte(1000 + k.x2 * 1e-4) +
                  " " + texte(k.y2 * 1e-4) + " " + texte(k.b) + "\n";
    const std::vector<double> ref = nombres(oracle("elements_oracle.py", lignes));
    ASSERT_EQ(ref.size(), cas.size() * 5);
    Couche* l = vc_init("L", "*", "*", "", 0);
    _UENT* r = e_alloc(1, nullptr);
    auto ecart = [](double a, double b) { return std::fabs(std::remainder(a - b, 2 * kPi)); };
    for (size_t i = 0; i < cas.size(); ++i) {
        const Cas& k = cas[i];
        Vecteur* v = arc(l, k.x1, k.y1, k.x2, k.y2, k.b);
        ASSERT_EQ(vect_entget(v, r, nullptr, nullptr), 7) << i;
        ASSERT_STREQ(static_cast<const char*>(e_read(r, 0)), "ARC");
        const double* o = &ref[i * 5];
        const double rayon = *static_cast<double*>(e_read(r, 40));
        const auto centre = pt3(e_read(r, 10));
        // Within 1e-9 of the radius (at least a micrometre) on the ground.
        const double tol = 1e-9 * std::max(1000.0, o[4]);
        EXPECT_NEAR(rayon, o[4], tol) << i;
        EXPECT_NEAR(centre[0], o[0], tol) << i;
        EXPECT_NEAR(centre[1], o[1], tol) << i;
        // Both run counter-clockwise from 50 to 51.
        EXPECT_LT(ecart(*static_cast<double*>(e_read(r, 50)), o[2]) * o[4], tol) << i;
        EXPECT_LT(ecart(*static_cast<double*>(e_read(r, 51)), o[3]) * o[4], tol) << i;
        EXPECT_NEAR(*static_cast<double*>(e_read(r, 51)) - *static_cast<double*>(e_read(r, 50)), std::fabs(k.b),
                    1e-12) << i;
    }
    e_libere(&r);
}

TEST_F(Valeurs, ReferencePoints)
{
    double pt[3];
    _UENT* i = e_alloc(1, nullptr);
    type(i, "INSERT");
    const double ins[3] = {12, 34, 5};
    e_write(i, 10, ins);
    EXPECT_EQ(ent_point_reference(pt, i, nullptr), 1);
    EXPECT_EQ(pt3(pt), pt3(ins));
    type(i, "LINE");
    EXPECT_EQ(ent_point_reference(pt, i, nullptr), 0);
    e_libere(&i);

    // A polyline: the middle of its longest segment in plan, the closing
    // one included when it is closed, an arc's middle on the arc.
    _UENT* m = e_alloc(1, nullptr);
    type(m, "POLYLINE");
    char continu[] = "CONTINU";
    e_write(m, 6, continu);
    auto sommet = [&](double x, double y, double bulge) {
        _UENT* v = e_ajoute(2, m);
        type(v, "VERTEX");
        const double q[3] = {x, y, 0};
        e_write(v, 10, q);
        e_write(v, 42, &bulge);
    };
    sommet(0, 0, 0);
    sommet(10, 0, 0);
    sommet(10, 3, 0);
    sommet(-10, 3, 0);
    EXPECT_EQ(ent_point_reference(pt, m, nullptr), 1);
    EXPECT_EQ(pt3(pt), (std::vector<double>{0, 3, 0}));
    int16_t ferme = 1;
    e_write(m, 70, &ferme);
    sommet(-20, -40, 0);  // the closing segment (to 0,0) is now the longest
    EXPECT_EQ(ent_point_reference(pt, m, nullptr), 1);
    EXPECT_NEAR(pt[0], -10, 1e-12);
    EXPECT_NEAR(pt[1], -20, 1e-12);
    e_libere(&m);
    m = e_alloc(1, nullptr);
    type(m, "POLYLINE");
    sommet(0, 0, 1);  // a half circle below the chord of 10
    sommet(10, 0, 0);
    sommet(15, 0, 0);
    EXPECT_EQ(ent_point_reference(pt, m, nullptr), 1);
    EXPECT_NEAR(pt[0], 5, 1e-9);
    EXPECT_NEAR(pt[1], -5, 1e-9);
    e_libere(&m);
    EXPECT_EQ(ent_point_reference(pt, nullptr, nullptr), 0);
}

}  // namespace
