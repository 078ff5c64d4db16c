// Layers and applications: creation and re-initialisation, attribute
// tables, temporary layers, unlinking, patterns, the 500-layer cap, keyed
// settings and their listing, copies between projects.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cad/ResBuf.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/tests/Aides.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Unites.h"

namespace {

using namespace wyntest;
std::string& g_sortie = wyntest::texte();

class Couches : public BaseDeTest {};

std::string attributs(const Couche* c)
{
    std::string s;
    for (int i = 0; i < 30 && c->attributs[i][0] != -10; ++i)
        s += std::to_string(c->attributs[i][0]) + "(" + std::to_string(c->attributs[i][1]) + ")";
    return s;
}

TEST_F(Couches, InitModesAndKeptFields)
{
    const long avant = etat_base.couches;
    variables_generales.VCO = 0;
    Couche* c = vc_init("bati", "z1$bat*", "52,53", "8,1,5,40", 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(etat_base.couches, avant + 1);
    EXPECT_STREQ(c->nom, "BATI");
    EXPECT_STREQ(c->calques, "Z1$BAT*");
    EXPECT_EQ(c->types_permis, 12u);
    EXPECT_EQ(attributs(c), "8(33)1(6)40(8)");
    EXPECT_EQ(c->taille_attributs, 47);
    EXPECT_EQ(c->taille_bloc, 6000u);
    EXPECT_EQ(c->octets_libres, 6000u);
    EXPECT_EQ(c->arcs_negatifs, 0);
    EXPECT_EQ(c->masque, 0xFFFFFFFFu);
    for (int i = 0; i < 70; ++i) ligne(c, i, 0, 0, i, 1, 0);
    c->serie = 4;
    // Mode 2: unchanged, vectors included.
    EXPECT_EQ(vc_init("BATI", "*", "*", nullptr, 2), c);
    EXPECT_EQ(vc_compte(c, 0, 0), 70);
    // Mode 0: the same record emptied; "=" keeps the AutoCAD layers and the
    // attributes, "*" opens every type.
    variables_generales.VCO = 1;
    EXPECT_EQ(vc_init("Bati", "=", "*", "=", 0), c);
    EXPECT_EQ(etat_base.couches, avant + 1);
    EXPECT_EQ(vc_compte(c, 0, 0), 0);
    EXPECT_EQ(c->premier_groupe, nullptr);
    EXPECT_STREQ(c->calques, "Z1$BAT*");
    EXPECT_EQ(attributs(c), "8(33)1(6)40(8)");
    EXPECT_EQ(c->types_permis, 0xFFFFFFFFu);
    EXPECT_EQ(c->serie, 0);
    EXPECT_EQ(c->arcs_negatifs, 1);
    EXPECT_EQ(c->bloc_courant, -1);
    // A code list of nothing, and types of none: all allowed.
    vc_init("Bati", "=", ",,", "*", 0);
    EXPECT_EQ(attributs(c), "");
    EXPECT_EQ(c->taille_bloc, 3650u);
    EXPECT_EQ(c->types_permis, 0xFFFFFFFFu);
    // Names are cut to 32 characters: a longer name finds what it made.
    const std::string long40(40, 'n');
    Couche* l = vc_init(long40.c_str(), "*", "*", nullptr, 0);
    EXPECT_EQ(std::strlen(l->nom), 32u);
    EXPECT_EQ(vc_init(long40.c_str(), "*", "*", nullptr, 2), l);
    EXPECT_EQ(vc_cherche(long40.c_str(), 'Q', nullptr), reinterpret_cast<ItemBase*>(l));
    const std::string motif60(60, 'p');
    vc_init("M", motif60.c_str(), "*", nullptr, 0);
    EXPECT_EQ(std::strlen(reinterpret_cast<Couche*>(vc_cherche("M", 'Q', nullptr))->calques), 49u);
    // Without a project there is no layer.
    etat_base.courant = nullptr;
    EXPECT_EQ(vc_init("X", "*", "*", nullptr, 0), nullptr);
}

TEST_F(Couches, AttributeTables)
{
    Couche* c = vc_init("A", "*", "*", nullptr, 0);
    const struct {
        const char* codes;
        const char* table;
        int taille;
    } kCas[] = {
        {"8,1,5,40", "8(33)1(6)40(8)", 47},
        {"1", "1(21)", 21},            // a free text ending the list: 20 characters
        {"1 | 3,70", "1(4)70(2)", 6},  // the length is the number after the code
        {"10,62", "10(24)62(2)", 26},
        {"*", "", 0},
        {"", "", 0},
    };
    for (const auto& k : kCas) {
        EXPECT_EQ(vc_attributs(c, k.codes), static_cast<int>(std::count(k.table, k.table + std::strlen(k.table), '(')))
            << k.codes;
        EXPECT_EQ(attributs(c), k.table) << k.codes;
        EXPECT_EQ(c->taille_attributs, k.taille) << k.codes;
    }
    std::string trente;
    for (int i = 0; i < 31; ++i) trente += "40,";
    EXPECT_EQ(vc_attributs(c, trente.c_str()), 29);
    EXPECT_EQ(c->taille_attributs, 29 * 8);
    EXPECT_EQ(c->attributs[29][0], -10);
    EXPECT_EQ(vc_attributs(nullptr, "8"), 0);
}

TEST_F(Couches, TemporaryLayersNumberedByPrefix)
{
    for (int n : {1, 3, 12}) vc_init(("#CNTR" + std::to_string(n)).c_str(), "*", "*", nullptr, 0)->serie = static_cast<uint16_t>(n);
    vc_init("#CNTRX", "*", "*", nullptr, 0);  // serial 0: not one of them
    char nom[64];
    EXPECT_EQ(vc_nom_temp(nom, "#CNTR", 'S', nullptr), 13);
    EXPECT_STREQ(nom, "#CNTR13");
    EXPECT_EQ(vc_nom_temp(nom, "#CNTR", 'P', nullptr), 1);
    EXPECT_STREQ(nom, "#CNTR1");
    EXPECT_EQ(vc_nom_temp(nom, "#CNTR", 'd', nullptr), 12);
    EXPECT_STREQ(nom, "#CNTR12");
    EXPECT_EQ(vc_nom_temp(nom, "#AUTRE", 'P', nullptr), 0);
    EXPECT_STREQ(nom, "");
    EXPECT_EQ(vc_nom_temp(nom, "#AUTRE", 'S', nullptr), 1);
    Couche* t = vc_init_temp("#CNTR", "*", "8", 0);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->nom, "#CNTR13");
    EXPECT_EQ(t->serie, 13);
    EXPECT_EQ(t->taille_attributs, 33);
    EXPECT_EQ(vc_del_temp("#CNTR", 'D'), 309);
    EXPECT_EQ(vc_cherche("#CNTR13", 'Q', nullptr), nullptr);
    EXPECT_EQ(vc_del_temp("#CNTR", 'P'), 309);
    EXPECT_EQ(vc_cherche("#CNTR1", 'Q', nullptr), nullptr);
    point(reinterpret_cast<Couche*>(vc_cherche("#CNTR12", 'Q', nullptr)), 1, 1, 1);
    EXPECT_EQ(vc_del_temp("#CNTR", '*'), 309 * 2 + 3672);
    EXPECT_EQ(vc_del_temp("#CNTR", '*'), 0);
    EXPECT_NE(vc_cherche("#CNTRX", 'Q', nullptr), nullptr);
    // A prefix is kept to 29 characters.
    const std::string p35(35, 'T');
    vc_init_temp(p35.c_str(), "*", nullptr, 0);
    EXPECT_NE(vc_cherche((std::string(29, 'T') + "1").c_str(), 'Q', nullptr), nullptr);
}

TEST_F(Couches, ApplicationPatternsAndRelease)
{
    int trouve = -1;
    Application* a = va_init("app", vt_masque_texte("52,53"), "b*", &trouve);
    EXPECT_EQ(trouve, 0);
    EXPECT_STREQ(a->motif, "~$*,~#*,~_*,B*");
    EXPECT_EQ(a->masque, 12u);
    EXPECT_EQ(va_init("APP", -1, "x", &trouve), a);
    EXPECT_EQ(trouve, 1);
    EXPECT_STREQ(va_init("D", -1, "$z*", nullptr)->motif, "~#*,~_*,$Z*");
    EXPECT_STREQ(va_init("E", -1, "a*,#t*", nullptr)->motif, "~$*,~_*,A*,#T*");
    EXPECT_STREQ(va_init("F", -1, "_x,$y,#z", nullptr)->motif, "_X,$Y,#Z");
    EXPECT_EQ(va_init(nullptr, -1, "x"), nullptr);
    EXPECT_EQ(va_init("G", -1, nullptr), nullptr);
    // Settings from the general variables at creation.
    variables_generales.ITG = 3;
    variables_generales.NBC = -5;
    vb_distance_fixe(0.01);
    Application* h = va_init("H", -1, "*");
    EXPECT_EQ(h->itg, 3);
    EXPECT_EQ(h->nbc, -5);
    EXPECT_DOUBLE_EQ(h->tolerance, 0.01);
    // The layers of an application, special layers out.
    Couche* b1 = vc_init("B1", "*", "*", nullptr, 0);
    Couche* b2 = vc_init("B2", "*", "*", nullptr, 0);
    vc_init("#B3", "*", "*", nullptr, 0);
    vc_init("C1", "*", "*", nullptr, 0);
    Couche* t[VA_COUCHES_MAX];
    EXPECT_EQ(va_couches(a->motif, nullptr, t), 2);
    EXPECT_EQ(t[0], b1);
    EXPECT_EQ(t[1], b2);
    std::strcpy(b1->calques, "VOI*");
    std::strcpy(b2->calques, "Z1$BAT*,BATI");
    EXPECT_EQ(va_couche_cherche(a, "BATI"), b2);
    EXPECT_EQ(va_couche_cherche(a, "VOIRIE"), b1);
    EXPECT_EQ(va_couche_cherche(a, "AUTRE"), nullptr);
    EXPECT_EQ(va_couche_cherche(reinterpret_cast<Application*>(b1), "BATI"), nullptr);
    // Modes: 0 and 1 empty the layers, 2 deletes them with the application,
    // 3 the application alone.
    point(b1, 1, 1, 1);
    EXPECT_EQ(va_libere(a, 0), 3672);
    EXPECT_EQ(vc_non_vide(b1, 0), 0);
    Application* d = va_init("D2", -1, "C*");
    EXPECT_EQ(va_libere(d, 3), 1);
    EXPECT_NE(vc_cherche("C1", 'Q', nullptr), nullptr);
    EXPECT_EQ(va_libere(a, 2), 309 * 2 + 1);
    EXPECT_EQ(vc_cherche("B1", 'Q', nullptr), nullptr);
    EXPECT_EQ(vc_cherche("APP", 'R', nullptr), nullptr);
    Couche* c1 = reinterpret_cast<Couche*>(vc_cherche("C1", 'Q', nullptr));
    EXPECT_EQ(va_libere(reinterpret_cast<Application*>(c1), 2), 0);  // not an application
}

TEST_F(Couches, UnlinkingMovesTheProjectsItems)
{
    Projet* p = etat_base.courant;
    Couche* a = vc_init("A", "*", "*", nullptr, 0);
    Couche* b = vc_init("B", "*", "*", nullptr, 0);
    Application* r = va_init("R", -1, "*");
    Application* z = va_init("Z", -1, "*");
    ent_handle h;
    eh_pose(h, a);
    ASSERT_EQ(vamod_traite(z, "ZON", cad::RTENAME, h), 1);
    EXPECT_EQ(z->zonage, a);
    p->integration = b;
    p->courant = r;
    p->maillage = b;
    // The integration item goes: the first item takes its place, and the
    // current item stays.
    vc_libere(b, 2);
    EXPECT_EQ(p->integration, a);
    EXPECT_EQ(p->courant, r);
    EXPECT_EQ(p->maillage, nullptr);
    // The current item goes: the integration item becomes current.
    va_libere(r, 3);
    EXPECT_EQ(p->courant, a);
    // A zoning contour deleted is forgotten.
    vc_libere(a, 2);
    EXPECT_EQ(z->zonage, nullptr);
    EXPECT_EQ(p->integration, z);
    EXPECT_EQ(p->courant, z);
    EXPECT_EQ(p->premier, z);
    EXPECT_EQ(vc_libere(reinterpret_cast<Couche*>(z), 2), 0);  // not a layer
}

TEST_F(Couches, FiveHundredLayersAnApplication)
{
    for (int i = 0; i < 502; ++i) vc_init(("K" + std::to_string(i)).c_str(), "*", "*", nullptr, 0);
    std::vector<Couche*> t(VA_COUCHES_MAX + 10);
    Sortie s;
    EXPECT_EQ(va_couches("K*", nullptr, t.data()), 500);
    EXPECT_EQ(g_sortie, "\nDépassement capacité d'une application (nombre maxi de couches 500)\n");
    EXPECT_STREQ(t[499]->nom, "K499");
}

TEST_F(Couches, ApplicationKeysAndListing)
{
    Application* a = va_init("APP", -1, "B*");
    Couche* c = vc_init("BZ", "*", "*", nullptr, 0);
    ent_handle h;
    eh_pose(h, c);
    const int16_t cinq = 5;
    const double tol = 0.003;
    const struct {
        const char* cle;
        int genre;
        const void* valeur;
        int resultat;
    } kCas[] = {
        {"ecf", cad::RTSHORT, &cinq, 1}, {"INTEGR", cad::RTSTR, "3", 1}, {"NBC", cad::RTSTR, "12", 1},
        {"PLAN", cad::RTSTR, "Z1$BATI", 1}, {"T", cad::RTSTR, "013", 1}, {"TC4", cad::RTSHORT, &cinq, 1},
        {"TITRE", cad::RTSTR, "Bâtiments", 1}, {"LIGNE", cad::RTSTR, "TIRETS", 1}, {"TOL", cad::RTREAL, &tol, 1},
        {"FILTRE", cad::RTENAME, h, 1},     {"TOL", cad::RTSHORT, &cinq, 0}, {"PLN", cad::RTSHORT, &cinq, 0},
        {"XYZ", cad::RTSTR, "1", 0},
    };
    for (const auto& k : kCas) EXPECT_EQ(vamod_traite(a, k.cle, k.genre, k.valeur), k.resultat) << k.cle;
    EXPECT_EQ(a->tc3, (1 << 1) | (1 << 2) | (1 << 4));
    EXPECT_EQ(a->tc4, 5);
    EXPECT_EQ(a->zonage, c);
    EXPECT_EQ(vamod_traite(a, "TC", cad::RTSTR, "9"), 1);
    EXPECT_EQ(a->tc3, 1 << 10);
    Sortie s;
    EXPECT_EQ(vamod_traite(a, "?", 0, nullptr), 1);
    EXPECT_EQ(g_sortie,
              "\nECF| éclatement face-lignes (av/dvcopy).... actif"
              "\nITG| intégration des vecteurs.............. active (3), arcs -> lignes"
              "\nNBC| nombre de vecteurs par contour........ 12"
              "\nTC3| tefs forts intégrés................... 9"
              "\nTC4| tefs faibles intégrés................. 1"
              "\nPLN| plan associé.......................... Z1$BATI"
              "\nTIT| titre................................. Bâtiments"
              "\nTLI| type de ligne associé................. TIRETS"
              "\nTOL| tolérance............................. 0.003000 m"
              "\nZON| contour de zonage (filtre)............ BZ "
              "\n======================== Informations  (lecture seule) ========================"
              "\nnom| nom de l'application.................. APP"
              "\nprj| projet d'appartenance................. 1"
              "\ntvc| couches touchées...................... ~$*,~#*,~_*,B*");
    // An empty handle clears the zoning; a released layer is refused.
    const ent_handle vide = {0, -1};
    EXPECT_EQ(vamod_traite(a, "ZON", cad::RTENAME, vide), 1);
    EXPECT_EQ(a->zonage, nullptr);
    vc_libere(c, 2);
    EXPECT_EQ(vamod_traite(a, "ZON", cad::RTENAME, h), 0);
    Couche* d = vc_init("D", "*", "*", nullptr, 0);
    EXPECT_EQ(vamod_traite(reinterpret_cast<Application*>(d), "?", 0, nullptr), 0);
}

TEST_F(Couches, EntityStyleFromTheApplication)
{
    Application* a = va_init("APP", -1, "*");
    std::strcpy(a->ltype, "TIRETS");
    std::strcpy(a->calque, "BATI");
    _UENT* r = e_alloc(1, nullptr);
    char calque[] = "Z1$MUR";
    e_write(r, 8, calque);
    EXPECT_EQ(va_entite_style(r, a, 3), 1);
    EXPECT_STREQ(static_cast<const char*>(e_read(r, 8)), "Z1$BATI");
    EXPECT_STREQ(static_cast<const char*>(e_read(r, 6)), "TIRETS");
    char mur[] = "MUR";
    e_write(r, 8, mur);
    va_entite_style(r, a, 2);
    EXPECT_STREQ(static_cast<const char*>(e_read(r, 8)), "BATI");
    EXPECT_EQ(va_entite_style(r, nullptr, 3), 0);
    e_libere(&r);
}

// Copies between projects keep the world position; attributes follow the
// target's table.
TEST_F(Couches, CopiesBetweenProjects)
{
    Projet* p = etat_base.courant;
    std::strcpy(p->titre, "P");  // no longer the default project, which a new one replaces
    const double o1[3] = {0, 0, 0};
    prj_origine_fixe(p, o1);
    Couche* s = vc_init("S", "*", "*", "8,1,5", 0);
    Vecteur* v = ligne(s, 20000000, 0, 0, 20000010, 5, 0);
    vect_attribut_ecrit(v, 8, "BATI");
    vect_attribut_ecrit(v, 1, "abcdefgh");
    v->dg[1] = 8;
    Projet* q = prj_cree(2, "Q");
    const double o2[3] = {1000, 0, 0};
    prj_origine_fixe(q, o2);
    Couche* t = vc_init("T", "*", "*", "1,3,8", 0, q);
    EXPECT_EQ(vc_copie(t, s, 0, 0), 1);
    Vecteur* w = vc_premier(t);
    EXPECT_EQ(points(w), "10000000,0,0 10000010,5,0");
    EXPECT_STREQ(static_cast<const char*>(vect_attribut(w, 1)), "abc");  // cut to its 3 characters
    EXPECT_STREQ(static_cast<const char*>(vect_attribut(w, 8)), "BATI");
    EXPECT_EQ(w->dg[1], 8);
    EXPECT_EQ(boite(t->boite), "10000000,0,0 10000010,5,0");
    // With the delete flag the source goes; a protected target refuses.
    EXPECT_EQ(vc_copie(t, s, 1, 0), 1);
    EXPECT_EQ(vc_non_vide(s, 0), 0);
    Vecteur* x = ligne(s, 1, 1, 1, 2, 2, 2);
    t->etat = 1;
    EXPECT_EQ(vc_copie(t, s, 0, 0), -1);
    EXPECT_EQ(vect_copie(x, t, 0), nullptr);
    t->etat = 0;
    // A copy into a slot too small for the copy and its attributes.
    Vecteur* petit = point(t, 0, 0, 0);
    EXPECT_EQ(vect_copie(x, petit, 0), nullptr);
    EXPECT_EQ(petit->type, VC_POINT);
}

}  // namespace
