// Semi points of a DMPC in the console host's drawing: the layers loaded
// from the drawing's texts and numbered blocks, contours numbered with the
// marks S, +, -, A/T (against the lines of the layer PAN), what they draw.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/strings/NumText.h"
#include "platform/cad/Application.h"
#include "platform/cad/Database.h"
#include "wyn/cadastre/DMPC.h"
#include "wyn/cadastre/Semis.h"
#include "wyn/channels/Objets.h"
#include "wyn/host/Services.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/tests/CadastreAides.h"
#include "wyn/zones/GestionZone.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Dictionnaire.h"
#include "wyn/vectorbase/Integration.h"
#include "wyn/vectorbase/Parcours.h"

using namespace cadtest;

namespace {

// A TEXT made in the drawing.
void texte(const char* t, const char* calque, double x, double y)
{
    _UENT* r = enregistrement("TEXT", calque);
    e_write(r, 1, t);
    const double p[3] = {x, y, 0};
    e_write(r, 10, p);
    ASSERT_EQ(e_make(r), 5100);
    e_libere(&r);
}

// A closed contour record through the points.
_UENT* contour(const std::vector<std::pair<double, double>>& points)
{
    _UENT* p = enregistrement("POLYLINE");
    for (const auto& [x, y] : points) {
        _UENT* v = e_ajoute(2, p);
        char t[8] = "VERTEX";
        e_write(v, 0, t);
        const double q[3] = {x, y, 0};
        e_write(v, 10, q);
    }
    e_poly_seqend(p);
    return p;
}

struct Semis : wyntest::BaseDeTest {
    void SetUp() override
    {
        BaseDeTest::SetUp();
        dessinCentroides();
        doc.projet_cadastre = "**Courant**";
        doc.projet_arpentage = "**Courant**";
    }
    void TearDown() override
    {
        cad::closeDocument(cad::curDocument());
        delete gestionZone;
        gestionZone = nullptr;
        BaseDeTest::TearDown();
    }
    // The drawing's entities of a type on a layer, as "text@x,y" (the
    // insertion point, a text's alignment point).
    static std::string dessines(int type, const char* calque)
    {
        Records d{entitesDuDessin()};
        std::string s;
        for (_UENT* r : d.v) {
            if (r->type != type || std::string(r->e.calque) != calque) continue;
            const char* t = type == T_INSERT ? (r->suivant && r->suivant->type == T_ATTRIB ? r->suivant->e.texte : "")
                                             : r->e.texte;
            // A justified text is placed by its alignment point.
            const int i = type == T_TEXT ? 1 : 0;
            s += fundal::formatC("%s@%g,%g ", t ? t : "", r->e.pts[i][0], r->e.pts[i][1]);
        }
        return s;
    }
    CDMPC doc;
};

TEST_F(Semis, LoadedFromTheDrawing)
{
    texte("12", "PTSEMI", 1, 1);
    texte("A15", "PTSEMI", 2, 2);
    texte("B9", "PTSEMI", 3, 3);
    texte("99", "AUTRE", 4, 4);
    EXPECT_EQ(doc.ChargeSemis(1), 3);
    EXPECT_EQ(doc.premier_no, 15);
    ASSERT_TRUE(doc.calques_semi[1]);
    std::string numero;
    const double p[3] = {2, 2, 0};
    EXPECT_TRUE(semi_calque_cherche(&doc, p, 0.01, doc.calques_semi[1], &numero));
    EXPECT_EQ(numero, "A15");
    const double loin[3] = {4, 4, 0};
    EXPECT_FALSE(semi_calque_cherche(&doc, loin, 0.01, doc.calques_semi[1], &numero));
    EXPECT_EQ(numero, "");
    // Kind 0: the numbered blocks; both kinds share the current project
    // and so the layer name, reloading one leaves no stale pointer.
    _UENT* b = centroide("PTNUMDMPC", 20, 20, {{"NUM", "S20", 20, 20}});
    ASSERT_EQ(e_make(b), 5100);
    e_libere(&b);
    EXPECT_EQ(doc.ChargeSemis(0), 1);
    EXPECT_EQ(doc.premier_no, 20);
    EXPECT_EQ(doc.calques_semi[1], nullptr);
    EXPECT_EQ(doc.ChargeSemis(1), 3);
    EXPECT_EQ(doc.calques_semi[0], nullptr);
    // Numbers of texts.
    EXPECT_EQ(semi_calque_ajoute(&doc, p, "ABC", doc.calques_semi[1]), 1);
    EXPECT_EQ(doc.premier_no, 20);
    EXPECT_EQ(semi_calque_ajoute(&doc, p, "", doc.calques_semi[1]), 0);
    EXPECT_EQ(semi_calque_ajoute(&doc, p, "PT0X31", doc.calques_semi[1]), 1);
    EXPECT_EQ(doc.premier_no, 31);
}

TEST_F(Semis, NumberedContours)
{
    texte("12", "PTSEMI", 100, 100);
    texte("A15", "PTSEMI", 101, 100);
    ASSERT_EQ(doc.ChargeSemis(1), 2);
    EXPECT_EQ(doc.premier_no, 15);
    // Every vertex numbered: nothing added.
    _UENT* plein = contour({{100, 100}, {101, 100}});
    EXPECT_EQ(semi_numerote(&doc, plein, '+'), 0);
    EXPECT_EQ(semi_numerote(&doc, nullptr, '+'), 0);
    e_libere(&plein);
    // "+": texts 16 and 17, right-justified, 0.75 high without a scale.
    _UENT* p = contour({{100, 100}, {110, 100}, {110, 110}});
    EXPECT_EQ(semi_numerote(&doc, p, '+'), 2);
    EXPECT_EQ(doc.premier_no, 17);
    EXPECT_EQ(dessines(T_TEXT, "SEMIDMPC$NOSEMI"), "16@110,100 17@110,110 ");
    {
        Records d{entitesDuDessin()};
        for (_UENT* r : d.v)
            if (r->type == T_TEXT && std::string(r->e.calque) == "SEMIDMPC$NOSEMI") {
                EXPECT_EQ(r->e.c70[2], 2);
                EXPECT_EQ(r->e.reels[2], 0.75);
                EXPECT_LT(r->e.pts[0][0], 110);  // placed left of its point
            }
    }
    EXPECT_EQ(vc_compte(doc.calques_semi[1], 0, 0), 4);
    EXPECT_EQ(semi_numerote(&doc, p, '+'), 0);  // numbered now
    e_libere(&p);
    // "-": only the layer.
    doc.calques_semi[2] = vc_init("$PTNOUV_PTSTRUC", "*", "*", "1,15", 0, etat_base.courant);
    ASSERT_TRUE(doc.calques_semi[2]);
    _UENT* m = contour({{200, 200}, {210, 200}});
    Records compte{entitesDuDessin()};
    EXPECT_EQ(semi_numerote(&doc, m, '-'), 2);
    Records apres{entitesDuDessin()};
    EXPECT_EQ(apres.v.size(), compte.v.size());
    std::string n;
    const double q[3] = {210, 200, 0};
    ASSERT_TRUE(semi_calque_cherche(&doc, q, 0, doc.calques_semi[2], &n));
    EXPECT_EQ(n, "19");
    e_libere(&m);
}

TEST_F(Semis, MarksAAndTAgainstTheLinesOfPan)
{
    ASSERT_EQ(doc.ChargeSemis(0), 0);
    ASSERT_TRUE(doc.calques_semi[0]);
    doc.premier_no = 15;
    Couche* pan = vc_init("PAN", "*", "*", "", 0, etat_base.courant);
    ASSERT_TRUE(pan);
    _UENT* l = enregistrement("LINE");
    const double a[3] = {10, 0, 0}, b[3] = {10, 10, 0};
    e_write(l, 10, a);
    e_write(l, 11, b);
    ASSERT_GT(vc_integre_entite(l, pan), 0);
    e_libere(&l);
    // The zone Z12AB current in the zones manager of a drawing that lists it.
    cad::Database zones;
    Dicwvar("VAR_ZONES", std::vector<std::string>{"255", "Essai,X", "Z12AB"}, &zones);
    gestionZone = new GestionZone(0, &zones);
    _UENT* p = contour({{0, 0}, {10, 5}, {10.0005, 8}});
    EXPECT_EQ(semi_numerote(&doc, p, 'A'), 3);
    e_libere(&p);
    EXPECT_EQ(dessines(T_INSERT, "Z12AB$NUMPT__7"), "T16@0,0 ");
    EXPECT_EQ(dessines(T_INSERT, "Z12AB$NUMPT__6"), "A17@10,5 A18@10.0005,8 ");
    // Plain marks: "S" for 0, on NUMPT__7 without a zone.
    delete gestionZone;
    gestionZone = nullptr;
    std::memset(vfVar.ZoneCourante, 0, sizeof vfVar.ZoneCourante);
    _UENT* s = contour({{50, 50}});
    EXPECT_EQ(semi_numerote(&doc, s, 0), 1);
    e_libere(&s);
    EXPECT_EQ(dessines(T_INSERT, "NUMPT__7"), "S19@50,50 ");
}

}  // namespace
