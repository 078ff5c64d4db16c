// The thematic plans' engine: parcel contours of a small network written
// to a binary DXF in their theme's line style, the legend entries a run
// records and the legend drawn from them, both files read with
// python3-ezdxf; the zone output's ZON guard; the splitters.
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/system/DOS.h"
#include "fundal/system/HtmlHelp.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/paths.h"
#include "platform/ui/Driver.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/tests/Python.h"
#include "testsupport/child.h"
#include "widgal/tables/CEDynamique.h"
#include "widgal/tables/CTbl.h"
#include "wyn/cadastre/RemembThema.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Objets.h"
#include "wyn/polyline/PolyRecords.h"
#include "fundal/state/fVar.h"
#include "platform/cad/Database.h"
#include "platform/cad/Editor.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/encoding.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Services.h"
#include "wyn/tests/Aides.h"
#include "wyn/tests/AidesVues.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/tests/CadastreAides.h"
#include "wyn/tests/PolyTavik.h"
#include "wyn/tests/StylesAides.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Variables.h"

using namespace wyntest;

namespace {

// The texts of the message boxes in the order they were shown. The tests read it by index or from
// the end, so some clear it between two steps to count from a known point.
std::vector<std::string> boites;
// The answer to boxes with Yes, No and Cancel, which Legendes shows to choose between the used
// themes, all of them, or no legend.
int reponse_question = sys::IDYES;
int reponse_oui_non = sys::IDYES;
// Called while a box is up, before its answer is returned, so that a test can act in the middle of
// a run.
std::function<void(const std::string&)> sur_boite;

// Takes the place of the message boxes: records the text, lets sur_boite act, then answers by the
// kind of buttons.
int repond(sys::Hwnd, std::string_view texte, std::string_view, unsigned type)
{
    boites.emplace_back(texte);
    if (sur_boite) sur_boite(boites.back());
    // The low four bits of the type hold the set of buttons; the mask removes the icon and
    // default-button flags, without which the comparison would fail.
    if ((type & 0xF) == sys::MB_YESNOCANCEL) return reponse_question;
    // reponse_oui_non answers the grouping offer; other questions Yes.
    if ((type & 0xF) == sys::MB_YESNO) return texte.rfind("Grouper", 0) == 0 ? reponse_oui_non : sys::IDYES;
    return sys::IDOK;
}

// Gives each test an empty list of boxes and Yes as the default answers, so that an answer changed
// by one test does not reach the next. The former handler is kept in avant and put back at the
// end.
class Thema : public BaseDeTest {
protected:
    sys::MessageBoxHandler avant = nullptr;
    void SetUp() override
    {
        BaseDeTest::SetUp();
        boites.clear();
        reponse_question = sys::IDYES;
        reponse_oui_non = sys::IDYES;
        sur_boite = nullptr;
        avant = sys::setMessageBoxHandler(repond);
        io_std();
    }
    void TearDown() override
    {
        d_ferme_tout(0, 1);
        io_std();
        sys::setMessageBoxHandler(avant);
        BaseDeTest::TearDown();
    }
};

// Turns a path of drive C: into the host's path under the test root: "C:\\THEMA\\PLAN.DXF" becomes
// "drives/c/THEMA/PLAN.DXF" there. The first two characters are skipped without being looked at,
// so a path on another drive would wrongly land in the same folder.
std::string hote(const std::string& windows)
{
    std::string h = tavik::test::rootPath() + "/drives/c";
    for (size_t i = 2; i < windows.size(); ++i) h += windows[i] == '\\' ? '/' : windows[i];
    return h;
}

// A 2 x 2 grid of 10 m parcels from (0, 0), origin 0.
Couche* grille()
{
    Couche* c = vc_init("PARC", "*", "*", nullptr, 0);
    const double zero[3] = {0, 0, 0};
    prj_origine_fixe(c->projet, zero);
    // 100000 units make 10 m, so a unit is a tenth of a millimetre. Each pass adds one vertical
    // and one horizontal side of 10 m, twelve in all, and a side shared by two parcels is present
    // once. The parcels' middles are 5 and 15 on both axes, the points used by the tests.
    for (int32_t i = 0; i <= 2; ++i)
        for (int32_t j = 0; j < 2; ++j) {
            ligne(c, i * 100000, j * 100000, 0, i * 100000, (j + 1) * 100000, 0);
            ligne(c, j * 100000, i * 100000, 0, (j + 1) * 100000, i * 100000, 0);
        }
    return c;
}

// The model space of a DXF: one line per entity.
std::string lit(const std::string& windows, bool calques = false)
{
    static const char* script = R"(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
for e in doc.modelspace():
    t = e.dxftype()
    if t == "POLYLINE" and len(sys.argv) > 2:
        print(t, e.dxf.linetype, e.dxf.layer, e.dxf.color)
    elif t == "POLYLINE":
        pts = [(round(v.dxf.location.x, 6), round(v.dxf.location.y, 6)) for v in e.vertices]
        print(t, e.dxf.linetype, int(e.is_closed), pts)
    elif t == "TEXT":
        print(t, e.dxf.style, round(e.dxf.height, 6), (round(e.dxf.insert.x, 6), round(e.dxf.insert.y, 6)),
              e.dxf.text)
    else:
        print(t)
)";
    int rc = -1;
    // The extra "1" is only there to make sys.argv longer than two, which is the script's sign to
    // print layers and colours.
    const std::string s = tavik::test::runProgram(calques ? std::vector<std::string>{"/usr/bin/python3", "-c", script, hote(windows), "1"}
                                                    : std::vector<std::string>{"/usr/bin/python3", "-c", script, hote(windows)},
                                            &rc);
    EXPECT_EQ(rc, 0) << s;
    return s;
}

// Cuts at each newline and drops what follows the last one: "a\nb\n" gives two lines, but "a\nb"
// only one.
std::vector<std::string> lignes(const std::string& s)
{
    std::vector<std::string> r;
    size_t d = 0;
    for (size_t f; (f = s.find('\n', d)) != std::string::npos; d = f + 1) r.push_back(s.substr(d, f - d));
    return r;
}

}  // namespace

TEST(ThemaSplit, StylesPointsAndLegendValues)
{
    // The name starts after the first ";" and the rest stays whole, so "1;A;B" gives "A;B". The
    // legend's form differs in one case: with nothing before the ";", as in ";LPARC", it keeps the
    // text as it is.
    const struct { const char* style; const char* nom; const char* legende; } kStyles[] = {
        {"3;LPARC", "LPARC", "LPARC"}, {"LPARC", "LPARC", "LPARC"}, {";LPARC", "LPARC", ";LPARC"},
        {"1;A;B", "A;B", "A;B"},       {"", "", ""},
    };
    for (const auto& c : kStyles) {
        SCOPED_TRACE(c.style);
        EXPECT_EQ(thema_style_nom(c.style), c.nom);
        EXPECT_EQ(thema_style_legende(c.style), c.legende);
    }
    EXPECT_EQ(thema_style_nom(nullptr), "");

    // n is how many numbers were read before the first thing that is not one: "4,y" gives 1 and
    // keeps the 4, while "x,3" gives 0 and never reaches the 3.
    const struct { const char* xy; int n; double x, y; } kXy[] = {
        {"12.5,-3.25", 2, 12.5, -3.25}, {"7", 1, 7, 0}, {"", 0, 0, 0}, {"x,3", 0, 0, 0}, {"4,y", 1, 4, 0},
    };
    for (const auto& c : kXy) {
        SCOPED_TRACE(c.xy);
        // Filled with 9 so that a coordinate left unwritten would show; the three must be set, to
        // 0 where nothing was read.
        double p[3] = {9, 9, 9};
        EXPECT_EQ(thema_lit_xy(c.xy, p), c.n);
        EXPECT_EQ(p[0], c.x);
        EXPECT_EQ(p[1], c.y);
        EXPECT_EQ(p[2], 0.0);
    }

    // The first "!" separates the style from the text, so "A!B!C" gives "A" and "B!C". Without "!"
    // the value serves as both, and a null value gives the style SCO001 with the same text.
    const struct { const char* valeur; const char* style; const char* texte; } kValeurs[] = {
        {"LBOIS!Bois de pins", "LBOIS", "Bois de pins"}, {"LBOIS", "LBOIS", "LBOIS"},
        {"!seul", "", "seul"},                           {"A!B!C", "A", "B!C"},
        {nullptr, "SCO001", "SCO001"},
    };
    for (const auto& c : kValeurs) {
        SCOPED_TRACE(c.valeur ? c.valeur : "(null)");
        std::string s, t;
        thema_legende_valeur(c.valeur, s, t);
        EXPECT_EQ(s, c.style);
        EXPECT_EQ(t, c.texte);
    }
    // A value longer than the buffer is cut, never overrun.
    std::string s, t;
    // 1500 characters come back as 999.
    thema_legende_valeur(std::string(1500, 'L').c_str(), s, t);
    EXPECT_EQ(s.size(), 999u);
}

TEST_F(Thema, ContoursInTheirStylesAndTheLegendOfKindEight)
{
    sys::createDirectories("C:\\THEMA");
    Couche* parc = grille();
    CDialRemembThema d;
    d.m_pAppAnciennes = reinterpret_cast<Application*>(parc);  // the contour search takes either
    d.m_NbVecteurs = 1;
    d.m_FichierResultat = "C:\\THEMA\\PLAN";
    d.m_FichierLegende = "C:\\THEMA\\LEG.DXF";
    d.m_bLegende = 1;
    d.m_PosLegende[0] = 1000;
    d.m_PosLegende[1] = 500;
    ASSERT_EQ(d.Prepare(1 | 8 | 16), 1) << (boites.empty() ? "" : boites[0]);
    ASSERT_NE(d.m_pTableCreees, nullptr);

    // The key is built in two pieces because a hexadecimal escape takes all the hex digits that
    // follow: in "\x02F001" the F001 would be read as part of the number.
    const std::string folio = std::string(1, '\x02') + "F001";
    EXPECT_EQ(d.ContourXY(1, "5,5", "3;LPARC", folio.c_str(), "Dupont", nullptr), 1);
    // The same key again: drawn in its own style, the first entry kept.
    EXPECT_EQ(d.ContourXY(1, "15,5", "AUTRE", folio.c_str(), "Martin", nullptr), 1);
    EXPECT_EQ(d.ContourXY(1, "5,15", "LBOIS", nullptr, "Bois", nullptr), 1);
    EXPECT_EQ(d.ContourXY(1, "15,15", "LVIGNE", "", nullptr, nullptr), 1);
    EXPECT_EQ(d.ContourXY(1, "15,15", "LVIGNE", nullptr, "autre", nullptr), 1);
    // Outside every parcel, and a side without application.
    EXPECT_EQ(d.ContourXY(1, "50,50", "LPARC", nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(d.ContourXY(2, "5,5", "LPARC", nullptr, nullptr, nullptr), 0);

    // Seven calls, three entries: the folio, LBOIS and LVIGNE. The second folio call and the
    // second LVIGNE call find their key already there, and the two calls that drew nothing record
    // nothing.
    EXPECT_EQ(d.m_pTableCreees->iCount(), 3);
    // Bit 2 comes from the key that begins with byte 2, bit 8 from the themes given without a key
    // or with an empty one.
    EXPECT_EQ(d.m_LegendesUtilisees, 2 | 8);
    // k only serves as the search key and is deleted here. The entry found belongs to the table
    // and must not be used after Legendes, which does away with the table.
    CEDynamique* k = CEDynamique::Create(folio.c_str(), nullptr, 0);
    auto* e = static_cast<CEDynamique*>(d.m_pTableCreees->Find(k, 0));
    delete k;
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->Valeur(), "LPARC!Dupont");

    // No database: the account's entries cannot be drawn, the themes are.
    EXPECT_EQ(d.Legendes(), 2);
    EXPECT_EQ(d.m_pTableCreees, nullptr);
    EXPECT_EQ(CTbl::Localise("$RembrCreer"), nullptr);
    ASSERT_EQ(boites.size(), 1u);
    EXPECT_EQ(boites[0], "Uniquement la légende des Themes Utilisés (Sinon legende complete)");

    // The five contours that returned 1, in the order of the calls. The repeated ones are there as
    // well: only the legend drops duplicates.
    const std::vector<std::string> plan = lignes(lit("C:\\THEMA\\PLAN.DXF"));
    ASSERT_EQ(plan.size(), 5u);
    const char* types[] = {"LPARC", "AUTRE", "LBOIS", "LVIGNE", "LVIGNE"};
    for (size_t i = 0; i < plan.size(); ++i) {
        SCOPED_TRACE(plan[i]);
        // The space after the type makes the comparison cover the whole word.
        EXPECT_EQ(plan[i].rfind(std::string("POLYLINE ") + types[i] + " ", 0), 0u);
    }
    // Only the corners are looked for, since the vertex the contour starts from and its direction
    // are not part of what is tested.
    for (const char* coin : {"(0.0, 0.0)", "(0.0, 10.0)", "(10.0, 10.0)", "(10.0, 0.0)"})
        EXPECT_NE(plan[0].find(coin), std::string::npos) << plan[0];

    // s = 10 at the default 1/1000; a theme without text is its own text.
    const std::vector<std::string> leg = lignes(lit("C:\\THEMA\\LEG.DXF"));
    ASSERT_EQ(leg.size(), 4u) << lit("C:\\THEMA\\LEG.DXF");
    // The box is 2s wide and s high, so 20 by 10 hanging from (1000, 500). Its text is s/3 high,
    // at 2.2s to the right on the level of the lower side. The next box starts 1.5s lower, 500 to
    // 485, and after the second one the position is 470.
    EXPECT_EQ(leg[0], "POLYLINE LBOIS 1 [(1000.0, 500.0), (1020.0, 500.0), (1020.0, 490.0), (1000.0, 490.0)]");
    EXPECT_EQ(leg[1], "TEXT E3 3.333333 (1022.0, 490.0) Bois");
    EXPECT_EQ(leg[2], "POLYLINE LVIGNE 1 [(1000.0, 485.0), (1020.0, 485.0), (1020.0, 475.0), (1000.0, 475.0)]");
    EXPECT_EQ(leg[3], "TEXT E3 3.333333 (1022.0, 475.0) LVIGNE");
    EXPECT_DOUBLE_EQ(d.m_PosLegende[1], 470.0);
}

TEST_F(Thema, AnEntryWithoutTextMovesByOneUnit)
{
    sys::createDirectories("C:\\THEMA3");
    CDialRemembThema d;
    d.m_SortieCourante = "C:\\THEMA3\\LEG";
    ASSERT_EQ(d_wopen(1, d.m_SortieCourante.c_str(), "B", nullptr, 0), 1);
    // With s = 10, an entry without text moves down by 10 and one with text by 15: 0, -10, -20,
    // then -35. A null text and an empty one count the same.
    EXPECT_EQ(d.DessineLegende("A", nullptr), 1);
    EXPECT_DOUBLE_EQ(d.m_PosLegende[1], -10.0);
    EXPECT_EQ(d.DessineLegende("B", ""), 1);
    EXPECT_DOUBLE_EQ(d.m_PosLegende[1], -20.0);
    EXPECT_EQ(d.DessineLegende("C", "c"), 1);
    EXPECT_DOUBLE_EQ(d.m_PosLegende[1], -35.0);
    ASSERT_EQ(d_wclose(1, 0), 1);
    // Three boxes but one text line: entries without text draw only their box. C starts at -20, so
    // its text sits at -30.
    const std::vector<std::string> leg = lignes(lit("C:\\THEMA3\\LEG.DXF"));
    ASSERT_EQ(leg.size(), 4u);
    EXPECT_EQ(leg[1], "POLYLINE B 1 [(0.0, -10.0), (20.0, -10.0), (20.0, -20.0), (0.0, -20.0)]");
    EXPECT_EQ(leg[3], "TEXT E3 3.333333 (22.0, -30.0) c");
}

TEST_F(Thema, LegendAtOneToFiveHundred)
{
    sys::createDirectories("C:\\THEMA4");
    dialcarto* carto_avant = dialcarto_ecran;
    dialcarto carto;
    // 1/500 halves s from 10 to 5: the box is 10 by 5, the text 5/3 high and 11 to the right, and
    // the next entry 7.5 lower.
    carto.facteur = 0.05;
    dialcarto_ecran = &carto;
    CDialRemembThema d;
    d.m_SortieCourante = "C:\\THEMA4\\LEG";
    d.m_PosLegende[0] = 100;
    ASSERT_EQ(d_wopen(1, d.m_SortieCourante.c_str(), "B", nullptr, 0), 1);
    EXPECT_EQ(d.DessineLegende("A", "a"), 1);
    ASSERT_EQ(d_wclose(1, 0), 1);
    // The global pointer is put back while carto still exists; left as it was, it would point to a
    // local that has gone when the next test runs.
    dialcarto_ecran = carto_avant;
    const std::vector<std::string> leg = lignes(lit("C:\\THEMA4\\LEG.DXF"));
    ASSERT_EQ(leg.size(), 2u);
    EXPECT_EQ(leg[0], "POLYLINE A 1 [(100.0, 0.0), (110.0, 0.0), (110.0, -5.0), (100.0, -5.0)]");
    EXPECT_EQ(leg[1], "TEXT E3 1.666667 (111.0, -5.0) a");
    EXPECT_DOUBLE_EQ(d.m_PosLegende[1], -7.5);
}

TEST_F(Thema, CancelAndRefusals)
{
    sys::createDirectories("C:\\THEMA2");
    Couche* parc = grille();
    CDialRemembThema d;
    d.m_pAppAnciennes = reinterpret_cast<Application*>(parc);
    d.m_FichierResultat = "C:\\THEMA2\\PLAN.DXF";
    d.m_FichierLegende = "C:\\THEMA2\\LEG.DXF";
    d.m_bLegende = 1;
    // Before any integration.
    EXPECT_EQ(d.Prepare(-1 & ~2), 0);
    ASSERT_FALSE(boites.empty());
    EXPECT_EQ(boites.back(), "Veuillez INTEGRER votre Projet Thematique AUTOCAD");
    d_wclose(1, 1);

    d.m_NbVecteurs = 1;
    // A folder that does not exist. The message quotes the name as it was given, without an
    // extension.
    d.m_FichierResultat = "C:\\PAS\\DE\\DOSSIER\\PLAN";
    EXPECT_EQ(d.Prepare(1), 0);
    EXPECT_EQ(boites.back(), "impossible d'ouvrir le fichier de sortie:C:\\PAS\\DE\\DOSSIER\\PLAN");

    d.m_FichierResultat = "C:\\THEMA2\\PLAN.DXF";
    ASSERT_EQ(d.Prepare(1 | 8 | 16), 1);
    EXPECT_EQ(d.ContourXY(1, "5,5", "LPARC", nullptr, nullptr, nullptr), 1);
    // Cancel refuses the legend only: no legend file is made, but the run is still ended, with the
    // table dropped and the plan closed.
    reponse_question = sys::IDCANCEL;
    EXPECT_EQ(d.Legendes(), 0);
    EXPECT_EQ(d.m_pTableCreees, nullptr);
    EXPECT_FALSE(sys::fileExists("C:\\THEMA2\\LEG.DXF"));
    // The result channel was closed: the plan is complete.
    EXPECT_EQ(lignes(lit("C:\\THEMA2\\PLAN.DXF")).size(), 1u);
}

// Into a zone: the contour made in the drawing on that zone's layer, its
// id kept, ZON as it was afterwards; a record the drawing refuses gives 0
// and ZON as it was too.
TEST_F(Thema, ZoneOutputKeepsIdsAndZon)
{
    cad::Database db{true};
    db_courante_fixe(&db, 0);
    enregistrePolys();
    // The maker used when a polyline must be created in the drawing. It is global, like the
    // current database, so both are set back at the end of the test.
    poly_fabrique = [] { return static_cast<CPolyArc3D*>(new PolyQuorz()); };
    Couche* parc = grille();
    CDialRemembThema d;
    d.m_pAppAnciennes = reinterpret_cast<Application*>(parc);
    d.m_NbVecteurs = 1;
    d.m_FichierResultat = "$PARCELLES$ Parcelles du plan";
    // ZON and ZoneCourante get two different values, so that the checks after the contour tell
    // whether each came back to its own.
    varmod_traite("ZON", cad::RTSTR, "AVANT$");
    ASSERT_EQ(d.Prepare(1 | 8 | 16), 1);
    // Seven bytes: the six characters of "AUTRE$" and the closing zero.
    std::memcpy(vfVar.ZoneCourante, "AUTRE$", 7);
    EXPECT_EQ(d.ContourXY(1, "5,5", "LPARC", nullptr, nullptr, "LIMITES"), 1);
    EXPECT_STREQ(variables_generales.ZON, "AVANT$");
    EXPECT_STREQ(vfVar.ZoneCourante, "AUTRE$");
    vfVar.ZoneCourante[0] = 0;
    ASSERT_EQ(d.m_IdsCrees.size(), 1u);
    {
        // The object is held open for reading within this block only, and is closed before the
        // outputs that follow.
        cad::ObjectPtr<cad::Object> o(d.m_IdsCrees[0], cad::OpenMode::Read);
        _UENT* lu = nullptr;
        ASSERT_EQ(c_entget(o.get(), &lu, 1), cad::RTNORM);
        // The zone is the text between the first two "$" of the result name. The layer passed to
        // ContourXY follows it, so "$PARCELLES$ ..." and "LIMITES" give PARCELLES$LIMITES.
        EXPECT_STREQ(lu->e.calque, "PARCELLES$LIMITES");
        EXPECT_STREQ(lu->e.ltype, "LPARC");
        e_libere(&lu);
    }
    // A record of a type that makes no entity: Sortie returns 0, adds no id and still leaves ZON
    // as it was. A null record gives 0 too.
    _UENT* r = e_alloc(1, nullptr);
    r->type = T_AUTRE;
    EXPECT_EQ(d.Sortie(r, 1), 0);
    EXPECT_EQ(d.m_IdsCrees.size(), 1u);
    EXPECT_STREQ(variables_generales.ZON, "AVANT$");
    EXPECT_EQ(d.Sortie(nullptr, 1), 0);
    e_libere(&r);
    d.Legendes();
    poly_fabrique = nullptr;
    db_courante_fixe(nullptr, 0);
}

// The database kinds: rows of the consolidation database drawn by folio
// and by farmer, the legend limited to the used rows (in the tables'
// order) or complete.
TEST_F(Thema, DatabaseRowsAndTheirLegends)
{
    // The whole scene is built once for each answer, with a base and a folder of its own, because
    // Legendes uses up the entries of a run.
    for (int reponse : {sys::IDYES, sys::IDNO}) {
        SCOPED_TRACE(reponse);
        prj_reinit_base();
        // The rows hold the special cases: a folio with a quote in it, a class with an empty code,
        // parcel 3 without a centroid text, and parcel 4 whose folio F3 is not in COMPTES.
        cadtest::baseParcelles({
            "INSERT INTO CLASSES (SCle, STypeLigne) VALUES ('A', 'LA'), ('B', 'LB'), ('', 'LX'), ('C', 'LC')",
            "INSERT INTO COMPTES (CFOLIO, NomCourt, CTypeLigne) VALUES ('O''B', 'OBrien', 'LOB'), ('F2', 'Autre', 'LF2')",
            "INSERT INTO EXPLOITANTS (EIndex, ETypeLigne, Enom, Eprenom) VALUES (7, 'LE7', 'FERMIER', 'Paul'), "
            "(8, 'LE8', 'BERGER', '')",
            "INSERT INTO PApport (ACommune, ASect, ANParc, AFolio, AXyCentro, AExploitant) VALUES "
            "(1, 'A', '1', 'O''B', '5,5', 7), (1, 'A', '2', 'O''B', '15,5', 0), (1, 'A', '3', 'F2', '', 7), "
            "(1, 'A', '4', 'F3', '5,15', 0)",
        });
        const std::string dossier = "C:\\THEMA5" + std::to_string(reponse);
        sys::createDirectories(dossier);
        Couche* parc = grille();
        CDialRemembThema d;
        d.m_pAppAnciennes = d.m_pAppClasses = reinterpret_cast<Application*>(parc);
        d.m_NbVecteurs = 1;
        d.m_FichierResultat = dossier + "\\PLAN";
        d.m_FichierLegende = dossier + "\\LEG";
        d.m_bLegende = 1;
        reponse_question = reponse;
        ASSERT_EQ(d.Prepare(-1), 1) << (boites.empty() ? "" : boites.back());
        // Parcels 1 and 2 belong to O'B, hence 2. An empty folio selects nothing, even with a
        // style given.
        EXPECT_EQ(d.ThemeFolio(1, "O'B", "LOB", "O'B OBrien", nullptr), 2);
        EXPECT_EQ(d.ThemeFolio(1, "", "LOB", nullptr, nullptr), 0);
        // The farmer's second parcel has no centroid text.
        EXPECT_EQ(d.ThemeExploitant(1, 7, "LE7", "FERMIER", nullptr), 1);
        // Farmer 0 stands for none: parcels 2 and 4 carry this number and still nothing is drawn.
        EXPECT_EQ(d.ThemeExploitant(1, 0, "LE7", nullptr, nullptr), 0);
        // The key's byte 1 and its letter are two literals, because C would otherwise be read as a
        // hex digit of the escape.
        EXPECT_EQ(d.ContourXY(0, "15,15", "LC", "\x01" "C", "C", nullptr), 1);
        EXPECT_EQ(d.ContourXY(0, "5,15", "LA", "\x01" "A", "A", nullptr), 1);
        // One bit per kind of key used: 1 for the classes, 2 for the folios, 4 for the farmers.
        EXPECT_EQ(d.m_LegendesUtilisees, 1 | 2 | 4);
        std::vector<std::string> attendu;
        // Each entry makes two lines, the box and its text, which is why the count expected from
        // Legendes is half the size of attendu.
        auto boite = [&](const char* lt, const char* t) {
            attendu.push_back(std::string("POLYLINE ") + lt);
            attendu.push_back(std::string("TEXT ") + t);
        };
        // C was drawn before A, but the legend follows the table and puts LA first. LB, LF2 and
        // LE8 were not used and are missing; the complete legend has them, but neither has the
        // class with an empty code.
        if (reponse == sys::IDYES) {
            boite("LA", "A ");
            boite("LC", "C ");
            boite("LOB", "O'B OBrien");
            boite("LE7", "00007 FERMIER Paul");
        } else {
            boite("LA", "A ");
            boite("LB", "B ");
            boite("LC", "C ");
            boite("LOB", "O'B OBrien");
            boite("LF2", "F2 Autre");
            boite("LE7", "00007 FERMIER Paul");
            boite("LE8", "00008 BERGER");
        }
        EXPECT_EQ(d.Legendes(), static_cast<int>(attendu.size() / 2));
        const std::vector<std::string> leg = lignes(lit(dossier + "\\LEG.DXF"));
        ASSERT_EQ(leg.size(), attendu.size());
        for (size_t i = 0; i < leg.size(); ++i) {
            const std::string& a = attendu[i];
            // A text line is compared by its end, after the style, height and position that lit
            // prints first; a box line by its start, where " 1 " is the closed flag.
            if (a.rfind("TEXT ", 0) == 0) {
                const std::string t = a.substr(5);
                EXPECT_EQ(leg[i].substr(leg[i].size() - t.size()), t) << leg[i];
            } else {
                EXPECT_EQ(leg[i].rfind(a + " 1 ", 0), 0u) << leg[i];
            }
        }
        // Two contours for the folio, one for the farmer and two for the classes; the choice of
        // legend does not change the plan.
        EXPECT_EQ(lignes(lit(dossier + "\\PLAN.DXF")).size(), 5u);
    }
}

// The style table of the runs: loaded once for its name, its elements
// applied to the contours (layer and colour), released when the name
// changes; the carto parameters' own set is never released.
TEST_F(Thema, StyleTableAppliedAndKept)
{
    // A table of two records; the results below show the second one giving contours of style
    // LIMITE the layer PARCELLES and colour 3.
    const std::string wau = stylestest::ecrit("THEMA.WAU", stylestest::crlf({"N,1,5,PARCELLES", "L,1,3,LIMITE,PARCELLES"}));
    sys::createDirectories("C:\\THEMA6");
    Couche* parc = grille();
    CDialRemembThema d;
    d.m_pAppAnciennes = reinterpret_cast<Application*>(parc);
    d.m_NbVecteurs = 1;
    d.m_FichierResultat = "C:\\THEMA6\\PLAN";
    d.m_NomWau = wau;
    ASSERT_EQ(d.Prepare(1 | 4 | 8 | 16), 1);
    wau_jeu* jeu = d.m_pWau;
    ASSERT_NE(jeu, nullptr);
    // The group number is removed before the style is looked up, so "2;LIMITE" finds LIMITE.
    EXPECT_EQ(d.ContourXY(1, "5,5", "2;LIMITE", nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(d.ContourXY(1, "15,5", "LIMITE", nullptr, nullptr, "A_MOI"), 1);
    reponse_question = sys::IDCANCEL;
    d.Legendes();
    // The first contour takes layer and colour from the table. The second brought its own layer,
    // which is kept, and then its colour is 256, the DXF value for "by layer".
    EXPECT_EQ(lit("C:\\THEMA6\\PLAN.DXF", true), "POLYLINE LIMITE PARCELLES 3\nPOLYLINE LIMITE A_MOI 256\n");
    ASSERT_EQ(d.Prepare(4), 1);
    // The same pointer as before: the name has not changed, so the table was not loaded again.
    EXPECT_EQ(d.m_pWau, jeu);
    // Another name that loads nothing: the carto parameters' set, kept.
    dialcarto* carto_avant = dialcarto_ecran;
    dialcarto carto;
    // A set owned by this test and lent to carto. Prepare falls back on it when ABSENT.WAU gives
    // nothing, and LibereWau must let go of it without freeing it.
    wau_jeu propre;
    wau_jeu_init(&propre);
    carto.jeu = &propre;
    dialcarto_ecran = &carto;
    d.m_NomWau = "ABSENT.WAU";
    ASSERT_EQ(d.Prepare(4), 1);
    EXPECT_EQ(d.m_pWau, &propre);
    d.LibereWau();
    // The table loaded from THEMA.WAU, on the other hand, was freed and is no longer found by its
    // path.
    EXPECT_EQ(wau_jeu_cherche(wau_chemin("THEMA.WAU")), nullptr);
    carto.jeu = nullptr;
    dialcarto_ecran = carto_avant;
}

// One dialog per drawing, kept until the drawing goes.
TEST(ThemaDialogue, OnePerDrawingDeletedWithIt)
{
    CDialRemembThema* d = rememb_thema_de(nullptr, true);
    ASSERT_NE(d, nullptr);
    // A mark on this dialog: the same pointer comes back as long as the drawing lasts, and a new
    // dialog shows 0 instead of 12.
    d->m_NbVecteurs = 12;
    EXPECT_EQ(rememb_thema_de(nullptr, true), d);
    // Deletes the dialog, so d must not be used from here on. Asking with false only looks and
    // creates nothing, hence the null.
    dialogues_document_supprime(nullptr);
    EXPECT_EQ(rememb_thema_de(nullptr, false), nullptr);
    EXPECT_EQ(rememb_thema_de(nullptr, true)->m_NbVecteurs, 0);
    rememb_thema_supprime(nullptr);
}

namespace {

// The dialog's run through its controls: a drawing of parcels written by
// ezdxf, a project whose integration application takes every layer and
// whose parcel application takes PARC, the database rows of the tiling.
class ThemaPlan : public Thema {
public:
    // Public because ilesDesExploitants, a plain function, reads base through the fixture. graine
    // and genre choose the tiling and must be set before SetUp, which gives them to the script.
    std::string base, dxf, genre = "grille";
    int graine = 3;
    // The order matters: the script writes the drawing and prints the rows, the base is made from
    // them, the drawing is opened, and only then is the project built with its applications. The
    // integration application takes all layers, the others the PARC layer.
    void SetUp() override
    {
        Thema::SetUp();
        // Static, so that each test of the run writes a drawing with a name of its own.
        static int serie = 0;
        dxf = tavik::test::rootPath() + "/pavage" + std::to_string(++serie) + ".dxf";
        const std::string sql = lanceOracle("thema_pavage.py", {"ecrit", dxf, std::to_string(graine), genre});
        base = cadtest::baseParcelles(lignes(sql));
        // Drive Z: is used here to reach the host's file system from its root, so a host path only
        // needs the prefix.
        ASSERT_NE(cad::openDocument("Z:" + dxf), nullptr);
        mode_acad = 1;
        prj_reinit_base();
        Projet* p = prj_cree(0, "THEMA");
        ASSERT_NE(p, nullptr);
        Application* integ = va_init("INTEGRATION", -1, "*", nullptr, p);
        ASSERT_NE(integ, nullptr);
        p->integration = integ;
        ASSERT_NE(vc_init("PARC", "PARC", "*", nullptr, 0, p), nullptr);
        ASSERT_NE(va_init("1PARC", -1, "PARC", nullptr, p), nullptr);
        ASSERT_NE(va_init("1CLASSE", -1, "PARC", nullptr, p), nullptr);
        sys::createDirectories("C:\\THEMA7");
        // The chantier's path without its extension is the start of the default output names:
        // ESSAI.CHT gives ESSAICCL, ESSAIEXA and so on.
        chtdef.m_NomCht = "C:\\THEMA7\\ESSAI.CHT";
    }
    // The drawing's dialog goes before the drawing it belongs to. chtdef is global, so its names
    // are emptied for the tests that follow.
    void TearDown() override
    {
        rememb_thema_supprime(nullptr);
        cad::closeDocument(cad::curDocument());
        chtdef.m_NomCht.clear();
        chtdef.m_Fichiers.clear();
        Thema::TearDown();
    }
};

}  // namespace

// Defaults and the theme kinds' output names: a zone is kept, kinds 5 and
// 6 without a data file refuse and untick the legend; the list of kind
// "RIEN" is disabled with its buttons.
TEST_F(ThemaPlan, DefaultNamesAndZones)
{
    chtdef.m_Fichiers.clear();
    CDialRemembThema d;
    // Names before any choice: the chantier's name followed by CCL, the ending of kind 0.
    EXPECT_EQ(d.m_FichierResultat, "C:\\THEMA7\\ESSAICCL");
    EXPECT_EQ(d.m_Projet, "THEMA");
    EXPECT_EQ(d.m_ModeIntegration, "T");
    d.m_bLegende = 1;
    bool desactivee = false;
    {
        // The steps are only queued here; they are carried out in order while doModal runs, so the
        // checks inside call() see the living dialog. The list is disabled until one of its kinds
        // is chosen.
        ui::Driver pilote;
        pilote.call([&] {
            desactivee = !ui::Window(d.item(IDC_THEMA_LISTE)).isEnabled() &&
                         !ui::Window(d.item(IDC_THEMA_ANCIENNES)).isEnabled() &&
                         !ui::Window(d.item(IDC_THEMA_NOUVELLES)).isEnabled();
        });
        // No data file is known, so kind 5 is refused with one message. The result name stays, and
        // the legend is unticked both in the member and on screen.
        pilote.select(IDC_THEMA_THEME, 5);
        pilote.call([&] {
            EXPECT_EQ(boites.size(), 1u);
            EXPECT_EQ(d.m_FichierResultat, "C:\\THEMA7\\ESSAICCL");
            EXPECT_EQ(d.m_bLegende, 0);
            EXPECT_EQ(d.isButtonChecked(IDC_THEMA_LEGENDE), 0);
        });
        pilote.select(IDC_THEMA_THEME, 3);
        pilote.call([&] {
            EXPECT_EQ(d.m_FichierResultat, "C:\\THEMA7\\ESSAIPRA");
            EXPECT_EQ(d.m_FichierLegende, "C:\\THEMA7\\ESSAIPRL");
        });
        // Kind 1 would name the result ESSAIEXA, but a name that starts with a zone is kept; the
        // legend's name changes all the same, to ESSAIEXL.
        pilote.type(IDC_THEMA_RESULTAT, "$PLAN$ zone");
        pilote.select(IDC_THEMA_THEME, 1);
        pilote.close(ui::IDOK);
        EXPECT_EQ(d.doModal(), ui::IDOK);
    }
    EXPECT_TRUE(desactivee);
    ASSERT_FALSE(boites.empty());
    EXPECT_EQ(boites[0], "Vous devez avoir un fichier ACCESS en LIGNE");
    EXPECT_EQ(d.m_FichierResultat, "$PLAN$ zone");
    EXPECT_EQ(d.m_FichierLegende, "C:\\THEMA7\\ESSAIEXL");
    EXPECT_EQ(d.m_TypeTheme, 1);
    // With a data file, kind 5 names the contour file after it.
    chtdef.m_Fichiers = "C:\\CAD\\REMEMB.mdb";
    {
        ui::Driver pilote;
        pilote.select(IDC_THEMA_THEME, 5).close(ui::IDOK);
        d.doModal();
    }
    EXPECT_EQ(d.m_FichierResultat, "C:\\CAD\\REMEMB$N3");
}

class ThemaVoronoi : public ThemaPlan {
protected:
    // Set in the constructor because GoogleTest calls SetUp after it: the drawing is then made
    // with these values and not with the defaults of ThemaPlan.
    ThemaVoronoi() { genre = "voronoi"; graine = 11; }
};

// <INTEGRE> then CREER THEMATIQUE by farmers of the old parcels, grouping
// accepted: each island's outline is shapely's union of its parcels, every
// parcel's row numbered by its island, one label block an island.
// Theme 1 (farmers) or 3 (accounts) of the old parcels.
void ilesDesExploitants(ThemaPlan& t, const std::string& genre, int graine, int theme = 1)
{
    const bool comptes = theme == 3;
    const std::string& base = t.base;
    CDialRemembThema d;
    {
        ui::Driver pilote;
        // A source mode must be chosen before INTEGRE, otherwise the dialog stops at "Problème de
        // données". THEMA_REOUVRE means that the dialog closed itself to be shown again, so each
        // further step needs another doModal.
        pilote.select(IDC_THEMA_MODE_INTEG, 0).click(IDC_THEMA_INTEGRE);
        EXPECT_EQ(d.doModal(), THEMA_REOUVRE);
    }
    EXPECT_GT(d.m_NbVecteurs, 0);
    ASSERT_NE(d.m_pAppAnciennes, nullptr);
    EXPECT_EQ(d.m_pAppNouvelles, nullptr);
    ASSERT_GE(boites.size(), 1u);
    // Only a warning: the project has a 1PARC application but none for new parcels, and the
    // integration still succeeds.
    EXPECT_EQ(boites.back(), "Votre Projet n'a pas d'aplication Parcelle Nouvelles(1S213 ou 1PARCNO)");
    // Emptied so that the boxes of the creation are counted from 0; the grouping offer is the
    // second of them.
    boites.clear();
    // Cancel at the legend's question leaves the summary with 0 entries.
    reponse_question = sys::IDCANCEL;
    std::string bilan, etat;
    {
        ui::Driver pilote;
        // The state of the base is read from the dialog shown after the integration, and the
        // summary from the one shown after the creation, as a user would see them.
        pilote.call([&] { etat = d.itemText(IDC_THEMA_ETAT_BASE); });
        pilote.select(IDC_THEMA_THEME, theme).select(IDC_THEMA_MODE_DONNEES, 0).click(IDC_THEMA_CREER);
        EXPECT_EQ(d.doModal(), THEMA_REOUVRE);
    }
    {
        ui::Driver pilote;
        pilote.call([&] { bilan = d.itemText(IDC_THEMA_BILAN); }).close(ui::IDOK);
        d.doModal();
    }
    EXPECT_EQ(etat, "Base Contenant " + std::to_string(d.m_NbVecteurs) + " Vecteurs intégrés");
    ASSERT_GE(boites.size(), 2u);
    EXPECT_EQ(boites[1], comptes ? "Grouper les PROPRIETES Contigues et mettre à jour les Nos 'ParcPro' dans ACCESS"
                                 : "Grouper les EXPLOITATIONS Contigues et mettre à jour les Nos 'ParcExp' dans ACCESS");
    const std::string resultat = comptes ? "C:\\THEMA7\\ESSAIPRA" : "C:\\THEMA7\\ESSAIEXA";
    EXPECT_EQ(d.m_FichierResultat, resultat);
    // The script gets the seed and the kind of tiling, which let it know the parcels, then
    // compares the drawn outlines and the numbers stored in the column with shapely's unions. It
    // answers "OK n", n being the number of islands.
    const std::string verdict =
        lanceOracle("thema_pavage.py", {"verifie", hote(resultat + ".DXF"), sys::hostPath(base),
                                        std::to_string(graine), genre, comptes ? "ANParcPro" : "ANParcExp"});
    ASSERT_EQ(verdict.rfind("OK ", 0), 0u) << verdict;
    // Skips "OK " and reads the number of islands.
    const int iles = std::stoi(verdict.substr(3));
    EXPECT_EQ(d.m_NbGroupes, iles);
    EXPECT_EQ(bilan, std::to_string(iles) + " Contours Créés ; 0 Légende ");
    // One label block an island in the drawing, numbered 1 to n.
    cadtest::Records dessin{cadtest::entitesDuDessin()};
    // The numbers written on the label blocks. They are sorted further down because the blocks
    // need not come in the order of the islands; sorted, they must be 1 to n without a gap or a
    // repeat.
    std::vector<int> numeros;
    for (_UENT* r : dessin.v)
        if (r->type == T_INSERT && std::string(r->e.bloc) == (comptes ? "1PROLOA" : "1EXPLOA")) {
            _UENT* a = cadtest::attribut(r, comptes ? "ILOTAPRO" : "ILOTAEXP");
            ASSERT_NE(a, nullptr);
            numeros.push_back(std::atoi(a->e.texte));
            EXPECT_STREQ(r->e.calque, comptes ? "PARCAPRO" : "PARCAEXP");
            _UENT* e = cadtest::attribut(r, comptes ? "FOLIO" : "EXPL");
            ASSERT_NE(e, nullptr);
            // The place of the colon-led text shows the owner's number before it: one character
            // for a farmer, "1:M. NOM", two for an account, "F1:COMPTE".
            EXPECT_EQ(std::string(e->e.texte).find(comptes ? ":COMPTE" : ":M. NOM"), comptes ? 2u : 1u) << e->e.texte;
            // The label's area is its island's (the outline's polyline area).
            _UENT* sur = cadtest::attribut(r, "SUR");
            ASSERT_NE(sur, nullptr);
            // Zero is what an area that was never computed would show.
            EXPECT_STRNE(sur->e.texte, "S = 00 00 00");
        }
    std::sort(numeros.begin(), numeros.end());
    ASSERT_EQ(static_cast<int>(numeros.size()), iles);
    for (int i = 0; i < iles; ++i) EXPECT_EQ(numeros[static_cast<size_t>(i)], i + 1);
}

TEST_F(ThemaPlan, IslandsOfFarmersMatchShapely) { ilesDesExploitants(*this, genre, graine); }
TEST_F(ThemaVoronoi, IslandsOfFarmersMatchShapely) { ilesDesExploitants(*this, genre, graine); }
// The same check by account, where contiguous parcels of one folio make an island and the numbers
// go to ANParcPro instead of ANParcExp.
TEST_F(ThemaVoronoi, IslandsOfAccountsMatchShapely) { ilesDesExploitants(*this, genre, graine, 3); }

// Theme 5 into the "$N3" contour file: every old parcel's row holds the
// offset of its contour, followed by its centroid block; then plans from
// the database list: a farmer's parcels, the tables of the schema, a table
// named "A]B", a forged name refused.
TEST_F(ThemaPlan, ContourFileThenDatabaseLists)
{
    CDialRemembThema d;
    {
        ui::Driver pilote;
        pilote.select(IDC_THEMA_MODE_INTEG, 0).click(IDC_THEMA_INTEGRE);
        ASSERT_EQ(d.doModal(), THEMA_REOUVRE);
    }
    {
        ui::Driver pilote;
        pilote.select(IDC_THEMA_THEME, 5).select(IDC_THEMA_MODE_DONNEES, 0).click(IDC_THEMA_CREER);
        ASSERT_EQ(d.doModal(), THEMA_REOUVRE);
    }
    // The base's path with its four-character extension replaced by "$N3", the name that kind 5
    // gives by itself.
    const std::string n3 = base.substr(0, base.size() - 4) + "$N3";
    EXPECT_EQ(d.m_FichierResultat, n3);
    EXPECT_EQ(d.m_Bilan, "25 Contours Créés ; 0 Légende ");
    // The script takes the offsets stored in the base and looks in the contour file at those
    // places; it must find the 25 parcels.
    const std::string refs = lanceOracle("thema_pavage.py", {"references", hote(n3 + ".DXF"), sys::hostPath(base)});
    EXPECT_EQ(refs, "OK 25\n");

    {
        db::Connection c;
        c.open("Data Source=" + db::quoteConnectionValue(base));
        // Inside brackets a "]" is written twice, so the table is really called "A]B". It gets one
        // row, with the centroid of parcel 0001, hence the single contour expected from it.
        c.execute("CREATE TABLE [A]]B] (TypeLigne TEXT(30), Texte TEXT(40), AXyCentro TEXT(40))");
        c.execute("INSERT INTO [A]]B] SELECT 'LX', 'x', AXyCentro FROM PApport WHERE ANParc = '0001'");
        c.close();
    }
    // The shell's answer ends with a newline, which is taken off before the summary is compared.
    const std::string deux = cadtest::sqlite(base, "SELECT COUNT(*) FROM PApport WHERE AExploitant = 2");
    d.m_FichierResultat = "C:\\THEMA7\\LISTE";
    std::vector<std::string> exploitants, filtres, tables, vues;
    // Copies the list as it is on screen, three columns joined by "|", so that a whole list is
    // compared at once.
    const auto lignes_liste = [&d](std::vector<std::string>& v) {
        v.clear();
        for (int i = 0; i < d.m_Liste.itemCount(); ++i)
            v.push_back(d.m_Liste.itemText(i, 0) + "|" + d.m_Liste.itemText(i, 1) + "|" + d.m_Liste.itemText(i, 2));
    };
    std::string bilan_exploitant, bilan_forge, bilan_ab;
    bool forge_refuse = false;
    {
        ui::Driver pilote;
        pilote.select(IDC_THEMA_TYPE_LISTE, 1).call([&] { lignes_liste(exploitants); });
        // The filter "om2" keeps NOM2, so it looks inside the name and does not mind the case.
        pilote.type(IDC_THEMA_FILTRE, "om2").click(IDC_THEMA_TRI_NOMS).call([&] { lignes_liste(filtres); });
        pilote.clickCell(IDC_THEMA_LISTE, 0, 0).click(IDC_THEMA_ANCIENNES).call([&] { bilan_exploitant = d.m_Bilan; });
        pilote.select(IDC_THEMA_TYPE_LISTE, 3).call([&] { lignes_liste(vues); });
        pilote.select(IDC_THEMA_TYPE_LISTE, 4).call([&] { lignes_liste(tables); });
        pilote.call([&] {
            // A name the schema did not list is never opened.
            int forge = 0;
            while (forge < d.m_Liste.itemCount() && d.m_Liste.itemText(forge, 0) != "COMPTES") ++forge;
            d.m_Liste.setItemText(forge, 0, "PApport] ; DROP TABLE COMPTES; [X");
            d.m_Liste.setItemState(forge, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
            forge_refuse = d.ThemeListe(1) == 0;
            bilan_forge = d.m_Bilan;
            // Deselected, otherwise the forged row would be part of the next call as well.
            d.m_Liste.setItemState(forge, 0, ui::LVIS_SELECTED);
            for (int i = 0; i < d.m_Liste.itemCount(); ++i)
                if (d.m_Liste.itemText(i, 0) == "A]B") d.m_Liste.setItemState(i, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
            d.ThemeListe(1);
            bilan_ab = d.m_Bilan;
        });
        pilote.close(ui::IDOK);
        d.doModal();
    }
    EXPECT_EQ(exploitants, (std::vector<std::string>{"00001|NOM1 P|LE1", "00002|NOM2 P|LE2", "00003|NOM3 P|LE3"}));
    EXPECT_EQ(filtres, (std::vector<std::string>{"00002|NOM2 P|LE2"}));
    EXPECT_EQ(bilan_exploitant, deux.substr(0, deux.size() - 1) + " Contours Créés ; 0 Légende ");
    const std::string schema = cadtest::sqlite(base, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    // The catalogue leaves out the engine's and the platform's own tables.
    std::vector<std::string> attendues;
    for (const std::string& t : lignes(schema))
        if (t.rfind("sqlite_", 0) != 0 && t.rfind("tavik_", 0) != 0) attendues.push_back(t);
    std::vector<std::string> listees;
    for (const std::string& t : tables) listees.push_back(t.substr(0, t.find('|')));
    // Both lists are sorted because only their content is compared, not the order in which the
    // dialog shows the tables.
    std::sort(listees.begin(), listees.end());
    std::sort(attendues.begin(), attendues.end());
    EXPECT_EQ(listees, attendues);
    // The list of kind 3 holds the views; a view has a name but nothing in the two other columns.
    EXPECT_EQ(vues, (std::vector<std::string>{"ReqComptesAnciens||"}));
    EXPECT_TRUE(forge_refuse);
    EXPECT_EQ(bilan_forge, "0 Contours Créés ; 0 Légende ");
    EXPECT_EQ(bilan_ab, "1 Contours Créés ; 0 Légende ");
    EXPECT_EQ(cadtest::sqlite(base, "SELECT COUNT(*) FROM COMPTES"), "3\n");
}

// SRTHEMA shows the drawing's dialog again while it ends with -100: an
// <INTEGRE> without a source mode stops at "Problème de données" with the
// base left empty, the next one integrates; TERMINE ends the command.
TEST_F(ThemaPlan, SrthemaShowsTheDialogAgain)
{
    std::vector<std::string> etats;
    // The dialog is looked up when the step runs: SRTHEMA creates it, so there is none yet when
    // the steps are queued.
    const auto etat = [&] { etats.push_back(rememb_thema_de(nullptr, false)->itemText(IDC_THEMA_ETAT_BASE)); };
    {
        ui::Driver pilote;
        // Three showings of the same dialog, each giving its state first: without a source mode
        // the base stays empty, then the integration fills it, and the third showing is closed.
        pilote.call(etat).click(IDC_THEMA_INTEGRE);
        pilote.call(etat).select(IDC_THEMA_MODE_INTEG, 0).click(IDC_THEMA_INTEGRE);
        pilote.call(etat).close(ui::IDOK);
        SRTHEMA();
        // All the queued steps were used, so the dialog was shown as often as expected.
        EXPECT_TRUE(pilote.done());
    }
    ASSERT_EQ(etats.size(), 3u);
    EXPECT_EQ(etats[0], "Base Vide");
    EXPECT_EQ(etats[1], "Base Vide");
    CDialRemembThema* d = rememb_thema_de(nullptr, false);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(etats[2], "Base Contenant " + std::to_string(d->m_NbVecteurs) + " Vecteurs intégrés");
    ASSERT_FALSE(boites.empty());
    EXPECT_EQ(boites[0], "Problème de données");
    // The legend starts 100 units right of the integrated data's corner.
    int32_t mini[3], maxi[3];
    // The extent comes in whole units of the base and is converted to drawing coordinates. The
    // legend is placed from the upper right corner: x plus 100, y unchanged.
    vc_etendue(static_cast<Projet*>(prj_cherche(0))->integration, mini, maxi, 0, 0);
    double coin[3];
    prj_base_vers_pt(coin, maxi, prj_cherche(0));
    EXPECT_DOUBLE_EQ(d->m_PosLegende[0], coin[0] + 100.0);
    EXPECT_DOUBLE_EQ(d->m_PosLegende[1], coin[1]);
}

// Grouping declined, "Groupe:" 2: only the parcels whose farmer's style
// begins with group 2 are drawn, one contour each, in the style's line
// type (the part after ';').
TEST_F(ThemaPlan, GroupFilterWithoutGrouping)
{
    {
        db::Connection c;
        c.open("Data Source=" + db::quoteConnectionValue(base));
        // Farmer 2 gets group 2, farmer 3 group 1, and farmer 1 keeps a style without a group;
        // only farmer 2's parcels may pass the filter.
        c.execute("UPDATE EXPLOITANTS SET ETypeLigne = '2;LE2' WHERE EIndex = 2");
        c.execute("UPDATE EXPLOITANTS SET ETypeLigne = '1;LE3' WHERE EIndex = 3");
        c.close();
    }
    const std::string deux = cadtest::sqlite(base, "SELECT COUNT(*) FROM PApport WHERE AExploitant = 2");
    // No to the grouping offer: parcels that touch are not merged, so the number of contours is
    // the number of farmer 2's parcels in the table.
    reponse_oui_non = sys::IDNO;
    reponse_question = sys::IDCANCEL;
    CDialRemembThema d;
    {
        ui::Driver pilote;
        pilote.select(IDC_THEMA_MODE_INTEG, 0).click(IDC_THEMA_INTEGRE);
        ASSERT_EQ(d.doModal(), THEMA_REOUVRE);
    }
    {
        ui::Driver pilote;
        pilote.select(IDC_THEMA_THEME, 1).select(IDC_THEMA_MODE_DONNEES, 0).select(IDC_THEMA_GROUPE, 2);
        pilote.click(IDC_THEMA_CREER);
        ASSERT_EQ(d.doModal(), THEMA_REOUVRE);
    }
    EXPECT_EQ(d.m_Groupe, "2");
    EXPECT_EQ(d.m_Bilan, deux.substr(0, deux.size() - 1) + " Contours Créés ; 0 Légende ");
    const std::vector<std::string> plan = lignes(lit("C:\\THEMA7\\ESSAIEXA.DXF", true));
    int polylignes = 0, blocs = 0;
    for (const std::string& l : plan) {
        if (l.rfind("POLYLINE ", 0) == 0) {
            ++polylignes;
            // The group is not part of the line type: "2;LE2" is drawn as LE2.
            EXPECT_EQ(l.rfind("POLYLINE LE2 ", 0), 0u) << l;
        } else if (l == "INSERT") {
            ++blocs;
        }
    }
    EXPECT_EQ(std::to_string(polylignes) + "\n", deux);
    // Ungrouped, each contour still has one block beside it.
    EXPECT_EQ(blocs, polylignes);
}

// Theme 0: every parcel outlined in its class's line type; the legend of
// the used classes in CLASSES order.
TEST_F(ThemaPlan, ClassesAndTheirLegend)
{
    CDialRemembThema d;
    {
        ui::Driver pilote;
        pilote.select(IDC_THEMA_MODE_INTEG, 0).click(IDC_THEMA_INTEGRE);
        ASSERT_EQ(d.doModal(), THEMA_REOUVRE);
    }
    {
        ui::Driver pilote;
        pilote.select(IDC_THEMA_THEME, 0).select(IDC_THEMA_MODE_DONNEES, 0).check(IDC_THEMA_LEGENDE, true);
        pilote.click(IDC_THEMA_CREER);
        ASSERT_EQ(d.doModal(), THEMA_REOUVRE);
    }
    EXPECT_EQ(d.m_FichierLegende, "C:\\THEMA7\\ESSAICLL");
    // In this tiling the class styles are LS followed by the farmer's number, so the expected line
    // types can be read straight from the parcels in row order.
    const std::string classes =
        cadtest::sqlite(base, "SELECT 'POLYLINE LS' || AExploitant FROM PApport ORDER BY rowid");
    std::string plan;
    for (const std::string& l : lignes(lit("C:\\THEMA7\\ESSAICCL.DXF", true)))
        if (l.rfind("POLYLINE ", 0) == 0) plan += l.substr(0, l.find(' ', 9)) + "\n";
    EXPECT_EQ(plan, classes);
    EXPECT_EQ(d.m_Bilan, "25 Contours Créés ; 3 Légende ");
    std::string legende;
    // Removes the coordinates and keeps the rest: a box line is cut before " 1 [", a text line
    // before its position, and then what follows the closing bracket is added back. The texts end
    // with a space because the class is followed by an empty label.
    for (const std::string& l : lignes(lit("C:\\THEMA7\\ESSAICLL.DXF")))
        legende += l.substr(0, l.rfind(l[0] == 'P' ? " 1 [" : " (")) + (l[0] == 'T' ? l.substr(l.rfind(')') + 1) : "") + "|";
    EXPECT_EQ(legende, "POLYLINE LS1|TEXT E3 3.333333 C1 |POLYLINE LS2|TEXT E3 3.333333 C2 |POLYLINE LS3|TEXT E3 3.333333 C3 |");
}

// A database held by another connection's write transaction: the lock
// message once, the plan still drawn (the numbers' column could not be
// made), the other connection's work kept (it commits while the message
// is shown).
TEST_F(ThemaPlan, LockedDatabaseReportedOnce)
{
    db::Connection autre;
    autre.open("Data Source=" + db::quoteConnectionValue(base));
    // The update inside this open transaction holds the write lock on the base until the message
    // is shown.
    autre.beginTrans();
    autre.execute("UPDATE PApport SET ADrapeau = 1");
    // Commits at the moment the lock message appears, so the other connection's work ends during
    // the run. The function refers to autre and is removed before that connection is closed.
    sur_boite = [&autre](const std::string& t) {
        if (t.rfind("ERREUR***", 0) == 0) autre.commitTrans();
    };
    reponse_question = sys::IDCANCEL;
    CDialRemembThema d;
    {
        ui::Driver pilote;
        pilote.select(IDC_THEMA_MODE_INTEG, 0).click(IDC_THEMA_INTEGRE);
        ASSERT_EQ(d.doModal(), THEMA_REOUVRE);
    }
    {
        ui::Driver pilote;
        pilote.select(IDC_THEMA_THEME, 1).select(IDC_THEMA_MODE_DONNEES, 0).click(IDC_THEMA_CREER);
        ASSERT_EQ(d.doModal(), THEMA_REOUVRE);
    }
    sur_boite = nullptr;
    autre.close();
    int verrous = 0;
    for (const std::string& b : boites)
        if (b == "ERREUR***:Votre base ACCESS est peut être Vérouillée par une autre personne \n Elle ne sera pas mise à JOUR??")
            ++verrous;
    // A run updates many rows, but the lock must be reported a single time.
    EXPECT_EQ(verrous, 1);
    EXPECT_GT(d.m_NbGroupes, 0);
    EXPECT_EQ(d.m_Bilan, std::to_string(d.m_NbGroupes) + " Contours Créés ; 0 Légende ");
    // The 25 flags written by the other connection are there: the run went on without undoing
    // them.
    EXPECT_EQ(cadtest::sqlite(base, "SELECT COUNT(*) FROM PApport WHERE ADrapeau = 1"), "25\n");
}

// "....": an empty field or a zone starts from the chantier's name; with
// FILEDIA 0 the name is asked on the command line and written back.
TEST_F(ThemaPlan, FileButtonsStartFromTheChantier)
{
    // With FILEDIA 0 the file choice is made on the command line, where the line reader below can
    // answer.
    ASSERT_TRUE(cad::setVarInt(u"FILEDIA", 0));
    // An empty answer accepts the name offered between "<" and ">"; the second one replaces it.
    std::deque<std::u16string> reponses = {u"", u"D:\\PLANS\\R.DXF"};
    // Returns false once the answers are used up, the sign that there is no more input.
    cad::setLineReader([&](std::u16string& l, std::u16string_view) {
        if (reponses.empty()) return false;
        l = reponses.front();
        reponses.pop_front();
        return true;
    });
    std::string dit;
    cad::setOutputSink([&](std::u16string_view t) { dit += sys::fromUtf16(t); });
    CDialRemembThema d;
    {
        ui::Driver pilote;
        pilote.click(IDC_THEMA_CHOIX_LEGENDE);
        pilote.type(IDC_THEMA_RESULTAT, "$Z$ zone").click(IDC_THEMA_CHOIX_RESULTAT);
        pilote.close(ui::IDOK);
        d.doModal();
    }
    // Put back before the locals that the reader and the sink refer to go out of scope.
    cad::setVarInt(u"FILEDIA", 1);
    cad::setLineReader(nullptr);
    cad::setOutputSink(nullptr);
    EXPECT_EQ(d.m_FichierLegende, "C:\\THEMA7\\ESSAI");
    EXPECT_EQ(d.m_FichierResultat, "D:\\PLANS\\R.DXF");
    size_t n = 0;
    // Both buttons must offer the chantier's name: the first field is empty and the second holds a
    // zone, which is no file name to start from.
    for (size_t p = 0; (p = dit.find("<C:\\THEMA7\\ESSAI> : ", p)) != std::string::npos; ++p) ++n;
    EXPECT_EQ(n, 2u) << dit;
}

// The help: the AIDE button opens the dialog's page, F1 the consolidation
// page, of the help file.
TEST_F(ThemaPlan, HelpPages)
{
    std::vector<std::string> bouton, f1;
    {
        // Records the help pages asked for instead of showing them. prend() hands over what has
        // come so far, so f1 holds only the page opened by the key.
        wyntest::AidesVues aides;
        CDialRemembThema d;
        ui::Driver pilote;
        pilote.click(IDC_THEMA_AIDE)
            .call([&] {
                bouton = aides.prend();
                // F1 is pressed from an edit field, so that its page is seen not to depend on the
                // AIDE button having the focus.
                ui::Window(d.item(IDC_THEMA_RESULTAT)).setFocus();
            })
            .key(ui::VK_F1)
            .call([&] { f1 = aides.prend(); })
            .close(ui::IDCANCEL);
        d.doModal();
    }
    EXPECT_EQ(bouton, (std::vector<std::string>{"C:\\TAVIK_32\\DLL\\VEK.CHM|0|DIAL_THEMAPARCELLAIRE.HTM"}));
    EXPECT_EQ(f1, (std::vector<std::string>{"C:\\TAVIK_32\\DLL\\VEK.CHM|0|DIAL_AMENAGE_THEMA.HTM"}));
}

// Two centroids in one parcel whose farmers (theme 1) or accounts (theme 3)
// differ: the island takes the first one read, the other is reported with
// both numbers and its place.
TEST_F(ThemaPlan, ADifferentOwnerInAnIslandIsReported)
{
    // Parcel 1 and the first parcel of another owner (rows in parcel order).
    const std::vector<std::string> proprietaires =
        lignes(cadtest::sqlite(base, "SELECT AExploitant FROM PApport ORDER BY rowid"));
    ASSERT_GT(proprietaires.size(), 2u);
    // The owner of parcel 1, then the first parcel with another owner. Rows are counted from 0 and
    // parcels from 1, hence k + 1; j different from 0 also ends the loop.
    const int e1 = std::stoi(proprietaires[0]);
    int j = 0, ej = 0;
    for (size_t k = 1; k < proprietaires.size() && !j; ++k)
        if (std::stoi(proprietaires[k]) != e1) {
            j = static_cast<int>(k) + 1;
            ej = std::stoi(proprietaires[k]);
        }
    ASSERT_NE(j, 0);
    // The drawing again with a second centroid in parcel 1, of parcel j.
    cad::closeDocument(cad::curDocument());
    // The second centroid is put 0.7 from the first on both axes, within the same parcel, but
    // carries the number of parcel j. The script prints both places with four decimals, the form
    // in which the messages are compared.
    const std::string points = python(R"(import sys, ezdxf
d = ezdxf.readfile(sys.argv[1])
msp = d.modelspace()
premier = [i for i in msp.query('INSERT') if i.get_attrib_text('PAR') == '1A&1'][0]
x, y = premier.dxf.insert.x + 0.7, premier.dxf.insert.y + 0.7
r = msp.add_blockref('1PARC', (x, y), dxfattribs={'layer': 'CENTRO'})
r.add_attrib('PAR', '1A&%d' % int(sys.argv[2]), (x, y - 1.5), dxfattribs={'height': 1.0, 'layer': 'CENTRO'})
d.saveas(sys.argv[1])
print('%.4f,%.4f %.4f,%.4f' % (premier.dxf.insert.x, premier.dxf.insert.y, x, y))
)",
                                      dxf, {std::to_string(j)});
    // The output is "x,y x,y" and a newline: p1 is the part before the space, pj the part between
    // the space and the newline.
    const std::string p1 = points.substr(0, points.find(' '));
    const std::string pj = points.substr(points.find(' ') + 1, points.find('\n') - points.find(' ') - 1);
    ASSERT_NE(cad::openDocument("Z:" + dxf), nullptr);
    // The drawing was closed, rewritten and opened again, so the project that SetUp built on it is
    // made anew.
    prj_reinit_base();
    Projet* p = prj_cree(0, "THEMA");
    ASSERT_NE(p, nullptr);
    p->integration = va_init("INTEGRATION", -1, "*", nullptr, p);
    vc_init("PARC", "PARC", "*", nullptr, 0, p);
    va_init("1PARC", -1, "PARC", nullptr, p);
    const struct {
        int theme;
        std::string a, b;  // the two ways the message can read (which centroid is met first)
    } cas[] = {
        {1, "\nErreur NoEXp " + std::to_string(e1) + " <> " + std::to_string(ej) + " en " + pj,
         "\nErreur NoEXp " + std::to_string(ej) + " <> " + std::to_string(e1) + " en " + p1},
        {3, "\nErreur Folio F" + std::to_string(e1) + " <> F" + std::to_string(ej) + " en " + pj,
         "\nErreur Folio F" + std::to_string(ej) + " <> F" + std::to_string(e1) + " en " + p1},
    };
    for (const auto& c : cas) {
        reponse_question = sys::IDCANCEL;
        CDialRemembThema d;
        {
            ui::Driver pilote;
            pilote.select(IDC_THEMA_MODE_INTEG, 0).click(IDC_THEMA_INTEGRE);
            ASSERT_EQ(d.doModal(), THEMA_REOUVRE);
        }
        // Collects the command-line text of this theme's run only, since it is created after the
        // integration.
        wyntest::Sortie sortie;
        {
            ui::Driver pilote;
            pilote.select(IDC_THEMA_THEME, c.theme).select(IDC_THEMA_MODE_DONNEES, 0).click(IDC_THEMA_CREER);
            ASSERT_EQ(d.doModal(), THEMA_REOUVRE);
        }
        const std::string& lu = wyntest::texte();
        // Either centroid may be met first, and the one met second is reported with its place:
        // with parcel 1 first the message ends with pj, otherwise with p1.
        EXPECT_TRUE(lu.find(c.a) != std::string::npos || lu.find(c.b) != std::string::npos)
            << c.theme << "\n" << c.a << "\n" << c.b << "\n" << lu;
        // Every report names the two owners (the parcel's sides carried the
        // second one's number too, so a neighbour of that owner may be
        // reported as well).
        for (size_t q = lu.find("\nErreur "); q != std::string::npos; q = lu.find("\nErreur ", q + 1))
            EXPECT_TRUE(lu.compare(q, c.a.find(" en "), c.a, 0, c.a.find(" en ")) == 0 ||
                        lu.compare(q, c.b.find(" en "), c.b, 0, c.b.find(" en ")) == 0)
                << lu.substr(q, 60);
        // Leaves no dialog of this drawing behind for the next theme.
        rememb_thema_supprime(nullptr);
    }
}

// A whole run into a zone of the drawing ("$PLAN$ ..."): the island
// outlines are made in the drawing on the zone's layers, one an island,
// each shapely's union of its farmer's contiguous parcels; ZON is as it
// was afterwards.
TEST_F(ThemaPlan, WholeRunIntoAZone)
{
    // The host's polyline entities, as the plug-in registers them.
    enregistrePolys();
    poly_fabrique = [] { return static_cast<CPolyArc3D*>(new PolyQuorz()); };
    // The destructor resets the global maker however the test ends, also when an ASSERT returns
    // early.
    struct Fin {
        ~Fin() { poly_fabrique = nullptr; }
    } fin;
    reponse_question = sys::IDCANCEL;
    varmod_traite("ZON", cad::RTSTR, "AVANT$");
    CDialRemembThema d;
    {
        ui::Driver pilote;
        pilote.select(IDC_THEMA_MODE_INTEG, 0).click(IDC_THEMA_INTEGRE);
        ASSERT_EQ(d.doModal(), THEMA_REOUVRE);
    }
    {
        ui::Driver pilote;
        // The name is typed after the theme is chosen, because choosing a theme writes its default
        // name in this field.
        pilote.select(IDC_THEMA_THEME, 1).select(IDC_THEMA_MODE_DONNEES, 0).type(IDC_THEMA_RESULTAT, "$PLAN$ zone");
        pilote.click(IDC_THEMA_CREER);
        ASSERT_EQ(d.doModal(), THEMA_REOUVRE);
    }
    EXPECT_EQ(d.m_FichierResultat, "$PLAN$ zone");
    EXPECT_STREQ(variables_generales.ZON, "AVANT$");
    // The polylines of the drawing, written by ezdxf into a
    // DXF of their own for the reference's check.
    std::string anneaux;
    std::set<std::string> calques;
    cadtest::Records dessin{cadtest::entitesDuDessin()};
    for (_UENT* r : dessin.v) {
        if (r->type != T_POLYLINE) continue;
        calques.insert(r->e.calque);
        anneaux += "R";
        // The vertices follow their polyline in the chain; the first record of another type ends
        // them.
        for (_UENT* v = ent_poly_premier_vertex(r); v && v->type == T_VERTEX; v = v->suivant)
            for (int k = 0; k < 2; ++k) {
                char t[40];
                // to_chars writes the shortest digits that read back as the same number, so
                // nothing is lost on the way to Python. It adds no closing zero, which is why the
                // string is built up to its end pointer.
                const auto fin_nombre = std::to_chars(t, t + sizeof t, v->v.pt[k]);
                anneaux += " " + std::string(t, fin_nombre.ptr);
            }
        anneaux += "\n";
    }
    const std::string fichier = tavik::test::rootPath() + "/zone_anneaux.txt";
    tavik::test::writeHostFile(fichier, anneaux);
    const std::string resultat = tavik::test::rootPath() + "/zone_iles.dxf";
    python(R"(import sys, ezdxf
doc = ezdxf.new('R2010')
for l in open(sys.argv[2]):
    v = list(map(float, l.split()[1:]))
    doc.modelspace().add_polyline2d(list(zip(v[0::2], v[1::2])), close=True)
doc.saveas(sys.argv[3])
)",
           dxf, {fichier, resultat});
    // The same check as for a plan file, made on the rebuilt outlines, with the island numbers
    // read from the base.
    const std::string verdict = lanceOracle(
        "thema_pavage.py", {"verifie", resultat, sys::hostPath(base), std::to_string(graine), genre, "ANParcExp"});
    ASSERT_EQ(verdict.rfind("OK ", 0), 0u) << verdict << anneaux << d.m_Bilan;
    EXPECT_EQ(d.m_NbGroupes, std::stoi(verdict.substr(3)));
    // Every polyline of the drawing is in the zone (its layers have the
    // zone's prefix).
    for (const std::string& c : calques) EXPECT_EQ(c.rfind("PLAN$", 0), 0u) << c;
    // Without this the loop over the layers would also pass if no polyline had been made.
    EXPECT_FALSE(calques.empty());
}

// Theme 6: the new parcels (1PARCNO centroids, PNouvelles rows) into the
// "$N8" contour file: every new parcel's row holds the offset of its
// contour, followed by its centroid block, as a reader of the binary
// format finds them.
TEST_F(ThemaPlan, NewParcelsIntoTheContourFile)
{
    // The drawing is closed first because the script rewrites its file, turning the 1PARC blocks
    // into 1PARCNO.
    cad::closeDocument(cad::curDocument());
    python(R"(import sys, ezdxf
d = ezdxf.readfile(sys.argv[1])
b = d.blocks.new('1PARCNO')
b.add_circle((0, 0), 0.5)
b.add_attdef('PAR', (0, -1.5), dxfattribs={'height': 1.0})
for i in d.modelspace().query('INSERT[name=="1PARC"]'):
    i.dxf.name = '1PARCNO'
d.saveas(sys.argv[1])
)",
           dxf);
    // The new parcels are copies of the old ones in the same row order, so the same 25 keys exist
    // in both tables.
    cadtest::sqlite(base, "INSERT INTO PNouvelles (NCommune, NSect, NNParc, NExploitant) "
                          "SELECT ACommune, ASect, ANParc, AExploitant FROM PApport ORDER BY rowid;");
    ASSERT_NE(cad::openDocument("Z:" + dxf), nullptr);
    prj_reinit_base();
    Projet* p = prj_cree(0, "THEMA");
    ASSERT_NE(p, nullptr);
    p->integration = va_init("INTEGRATION", -1, "*", nullptr, p);
    vc_init("PARC", "PARC", "*", nullptr, 0, p);
    va_init("1PARCNO", -1, "PARC", nullptr, p);
    CDialRemembThema d;
    {
        ui::Driver pilote;
        pilote.select(IDC_THEMA_MODE_INTEG, 0).click(IDC_THEMA_INTEGRE);
        ASSERT_EQ(d.doModal(), THEMA_REOUVRE);
    }
    // This project has the 1PARCNO application that the others lack, so the new parcels' side is
    // found.
    ASSERT_NE(d.m_pAppNouvelles, nullptr);
    {
        ui::Driver pilote;
        pilote.select(IDC_THEMA_THEME, 6).select(IDC_THEMA_MODE_DONNEES, 0).click(IDC_THEMA_CREER);
        ASSERT_EQ(d.doModal(), THEMA_REOUVRE);
    }
    const std::string n8 = base.substr(0, base.size() - 4) + "$N8";
    EXPECT_EQ(d.m_FichierResultat, n8);
    EXPECT_EQ(d.m_Bilan, "25 Contours Créés ; 0 Légende ");
    // "N" makes the script check the new parcels' references. As the keys are the same in both
    // tables, the next check makes sure that the old table was not written by mistake.
    EXPECT_EQ(lanceOracle("thema_pavage.py", {"references", hote(n8 + ".DXF"), sys::hostPath(base), "N"}), "OK 25\n");
    // The old parcels' references untouched.
    EXPECT_EQ(cadtest::sqlite(base, "SELECT COUNT(*) FROM PApport WHERE ARefContour > 0"), "0\n");
}

namespace {

std::vector<std::string> g_charges;

// Takes the place of Cchantier::cht_charge: keeps the path and answers 1, so that no project is
// really loaded. A null path is kept as an empty text.
int chargeEnregistree(const char* chemin)
{
    g_charges.emplace_back(chemin ? chemin : "");
    return 1;
}

}  // namespace

// INSERE CHT: the chantier chosen in the chantier dialog (its title the
// button's) has its projects loaded; a cancelled choice loads nothing.
TEST_F(ThemaPlan, InsereChtLoadsTheChosenChantier)
{
    constexpr const char* kCht = "C:\\THEMA7\\AUTRE.CHT";
    ASSERT_TRUE(sys::replaceFile(kCht, "$VARCHT;TITRE;Autre\r\n"
                                       "$VARCHT;TABLES_DEF;STYLES.WAU;TABLE.LGN;TABLE.SYM;CARTOUCHE.DWG\r\n"));
    g_charges.clear();
    // The loader is a static member shared by the whole program, so the real one is kept and put
    // back after the dialog.
    const auto avant = Cchantier::cht_charge;
    Cchantier::cht_charge = chargeEnregistree;
    std::string titre;
    std::vector<std::string> apres_annule;
    CDialRemembThema d;
    {
        ui::Driver pilote;
        // The click opens a second dialog over the first, and the steps that follow act on the one
        // on top until it closes. Its title is read there, then it is cancelled.
        pilote.click(IDC_THEMA_INSERE_CHT);
        pilote.call([&] {
                  titre = ui::Window(ui::currentModalDialog()->hwnd()).text();
              })
            .close(ui::IDCANCEL);
        // Copied between the two choices: a count made only at the end could not tell which of
        // them had loaded the file.
        pilote.call([&] { apres_annule = g_charges; });
        pilote.click(IDC_THEMA_INSERE_CHT).type(1148, kCht).close(ui::IDOK);
        pilote.close(ui::IDCANCEL);
        d.doModal();
    }
    Cchantier::cht_charge = avant;
    EXPECT_EQ(titre, "Chantier à INSERER");
    EXPECT_TRUE(apres_annule.empty());
    ASSERT_EQ(g_charges.size(), 1u);
    EXPECT_TRUE(sys::equalsNoCase(g_charges[0], kCht)) << g_charges[0];
}
