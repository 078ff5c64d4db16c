// The drawing interpreter: its own keys on the drawer and the renderer,
// the object bound to a record on first need and written back at the end,
// nested drawings, and a line's user text run by waudraw.
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/cad/Database.h"
#include "platform/sys/encoding.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Symboles.h"
#include "wyn/host/Services.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/styles/CWauDrawUser.h"
#include "wyn/styles/cartolgn.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/styles/gpr_acad.h"
#include "wyn/tests/Aides.h"
#include "wyn/tests/PolyAides.h"
#include "wyn/tests/Rendu.h"
#include "wyn/tests/StylesAides.h"
#include "wyn/styles/wau_jeu.h"

namespace {

using namespace wyntest;

class DrawUser : public ::testing::Test {
protected:
    void SetUp() override
    {
        cad::setWorkingDatabase(&db);
        p = new dialcarto("dialcarto");
        p->Normalise();
        p->facteur = 0.5;
        dialcarto_ecran = p;
        rendu = std::make_unique<Rendu>();
        d = std::make_unique<cartolgn>(rendu.get());
        d->parametres = p;
        d->base = &db;
        rendu->carto = p;
        remplit(poly, {{0, 0}, {10, 0}, {10, 5}});
    }
    void TearDown() override
    {
        d.reset();
        rendu.reset();
        dialcarto_ecran = nullptr;
        delete p;
        cad::setWorkingDatabase(nullptr);
    }
    int lance(const char* user)
    {
        CWauDrawUser u(d.get(), &poly);
        u.Init(user);
        resultat_traite = u.Traite();
        return u.resultat;
    }
    cad::Database db;
    std::unique_ptr<Rendu> rendu;
    dialcarto* p = nullptr;
    std::unique_ptr<cartolgn> d;
    CPolyArc3D poly;
    int resultat_traite = -9;
};

TEST_F(DrawUser, ColourScalesAndRenderMode)
{
    rendu->courant.rang = 100;
    EXPECT_EQ(lance("!dc=3"), 1);
    EXPECT_EQ(rendu->couleur(), 3);
    d->echelles[cartolgn::T] = 7;
    lance("!dt=2,0,1");
    EXPECT_DOUBLE_EQ(d->echelles[cartolgn::L], 1.0);
    EXPECT_DOUBLE_EQ(d->echelles[cartolgn::T], 7);
    EXPECT_DOUBLE_EQ(d->echelles[4], 0.5);
    rendu->mode_rendu = 2;
    lance("!ds=9");
    EXPECT_EQ(rendu->mode_rendu, 2);
    lance("!ds=4,+e");
    EXPECT_EQ(rendu->mode_rendu, 4);
    EXPECT_EQ(rendu->options, 1);
    lance("!ds=,-e");
    EXPECT_EQ(rendu->options, 0);
    // A new colour order; a rank below 20 is set again with its letterendu->
    rendu->courant.rang = 2;
    rendu->courant.couleur = 5;
    lance("!dc=,WZ");
    EXPECT_STREQ(p->ordre_couleurs, "WZ");
    EXPECT_EQ(rendu->couleur(), 5);
}

TEST_F(DrawUser, FontsLinetypesAndLayers)
{
    lance("!dS=ROMANS,NOM2");
    EXPECT_TRUE(d->a_police);
    EXPECT_EQ(d->police, "ROMANS");
    EXPECT_EQ(d->nom2, "NOM2");
    lance("!dS=");
    EXPECT_FALSE(d->a_police);
    const cad::ObjectId symboles = d->ltypes[cartolgn::SYMBOLES];
    lance("!dl=TIRET");
    cad::ObjectId tiret;
    ASSERT_EQ(tbl_ltype_id("TIRET", &tiret, 0, &db), 0);
    EXPECT_EQ(d->ltypes[cartolgn::CORPS], tiret);
    EXPECT_EQ(rendu->courant.ltype, tiret);
    EXPECT_EQ(d->ltypes[cartolgn::SYMBOLES], symboles);
    // Layers: the drawer's zone prefix kept; an empty value takes the body.
    p->prefixe_calque = 0;
    d->set_calque("Z1$ROUTE");
    lance("!dp=BORD,,=HACH");
    cad::ObjectId bord, hach;
    ASSERT_EQ(tbl_layer_id("Z1$BORD", &bord, 0, &db), 0);
    ASSERT_EQ(tbl_layer_id("HACH", &hach, 0, &db), 0);
    EXPECT_EQ(d->calques[cartolgn::CORPS], bord);
    EXPECT_EQ(d->calques[cartolgn::SYMBOLES], bord);
    EXPECT_EQ(d->calques[cartolgn::HACHURES], hach);
    EXPECT_TRUE(d->calques[cartolgn::CONTOUR].isNull());
    EXPECT_EQ(rendu->courant.calque, bord);
    // A drawer layer with the section sign marks the polyline.
    d->set_calque("Z1$\xA7" "BATI");
    lance("!dp=X");
    EXPECT_EQ(poly.mode() & 16, 16);
    cad::ObjectId bati;
    EXPECT_EQ(tbl_layer_id("Z1$BATI", &bati, 0, &db), 0);
}

TEST_F(DrawUser, StopAndBaseCommandsOnTheBoundObject)
{
    EXPECT_EQ(lance("!Q=!dc=4"), 1);
    EXPECT_EQ(resultat_traite, 0);
    {
        CWauDrawUser u(d.get(), &poly);
        u.Init("!p=BATI");
        u.Traite();
        ASSERT_TRUE(u.courant);
        EXPECT_FALSE(u.tete);
        EXPECT_EQ(u.genre_courant, 1);
    }
    EXPECT_EQ(sys::fromUtf16(poly.layer()), "BATI");
}


// Drawing with another carto line: without a current entity the object,
// with one the current entity's geometry (nothing when it is no polyline).
TEST_F(DrawUser, DrawingWithAnotherLine)
{
    Wauload(d.get());
    ASSERT_GT(cartolgn(p).ajoute_tligne("TRAIT", "CARTO", "3,1000!1,100", 1), 0);
    auto trace = [&]() {
        rendu->trace_chemin();
        std::string t;
        for (const auto& r : rendu->runs)
            for (const auto& q : r.pts) t += texte(std::round(q.x * 1e6) / 1e6) + "," + texte(std::round(q.y * 1e6) / 1e6) + " ";
        rendu->runs.clear();
        return t;
    };
    const struct {
        const char* user;
        int resultat;   // the drawing result
        std::string trace;
    } cas[] = {
        {"!de=TRAIT", 1, "0,0 10,0 10,5 "},
        // An unknown line draws nothing and gives 0.
        {"!de=NULLE", 0, ""},
        // With a current entity: its geometry, the result left.
        {"!j=1,2!de=TRAIT", 1, "0,0 10,0 "},
        {"!j=1,2!de=NULLE", 1, ""},
        // A current insert opens to no polyline: nothing.
        {"!W=ARBRE,CAL!de=TRAIT", 1, ""},
        // «e» draws the object through waudraw, whatever is current.
        {"!e=TRAIT", 1, "0,0 10,0 10,5 "},
        {"!j=1,2!e=TRAIT|X", 1, "0,0 10,0 10,5 "},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.user);
        EXPECT_EQ(lance(c.user), c.resultat);
        EXPECT_EQ(trace(), c.trace);
    }
    // Emission draws the current entity (or the object) with the record's
    // line; other record types are not drawn.
    _UENT* emis = e_alloc(1, nullptr);
    type(emis, "POLYLINE");
    std::string t = "TRAIT";
    e_write(emis, 6, t.data());
    t = "EMIS";
    e_write(emis, 8, t.data());
    _UENT* point = e_alloc(1, nullptr);
    type(point, "POINT");
    {
        CWauDrawUser u(d.get(), &poly);
        EXPECT_EQ(u.TraiteEntite(emis, nullptr, 1, nullptr), 1);
        EXPECT_EQ(trace(), "0,0 10,0 10,5 ");
        u.Init("!j=1,2");
        u.Traite();
        ASSERT_TRUE(u.courant);
        EXPECT_EQ(u.TraiteEntite(emis, nullptr, 1, nullptr), 1);
        EXPECT_EQ(trace(), "0,0 10,0 ");
        EXPECT_EQ(u.TraiteEntite(point, nullptr, 1, nullptr), 0);
        EXPECT_EQ(trace(), "");
        // The line is the record's.
        t = "NULLE";
        e_write(emis, 6, t.data());
        EXPECT_EQ(u.TraiteEntite(emis, nullptr, 1, nullptr), 0);
        EXPECT_EQ(trace(), "");
    }
    e_libere(&emis);
    e_libere(&point);
}

// A line's user text run by waudraw; nested drawings end at their depth.
TEST_F(DrawUser, LineUserTextThroughWaudraw)
{
    p->jeu = wau_charge(stylestest::ecrit("DESSIN.WAU", stylestest::crlf({
        "L,1,1,ROUTE{CARTO!dc=3!dt=4}", "L,2,1,BOUCLE{CARTO!e=BOUCLE!dt=+1}", "L,3,1,ARRET{CARTO!Q=!dc=5}"})).c_str());
    ASSERT_TRUE(p->jeu);
    p->utilise_wau = 1;
    d->set_ligne("ROUTE");
    EXPECT_EQ(waudraw(d.get(), &poly), 1);
    EXPECT_EQ(rendu->couleur(), 3);
    EXPECT_DOUBLE_EQ(d->echelles[cartolgn::L], 2.0);
    d->set_ligne("ARRET");
    EXPECT_EQ(waudraw(d.get(), &poly), 1);
    EXPECT_NE(rendu->couleur(), 5);
    d->set_ligne("BOUCLE");
    EXPECT_EQ(waudraw(d.get(), &poly), 1);
}

}  // namespace
