// The geometry window and the reference frame window driven as a user
// would: windows the fit driver opens, captions and menu marks by kind,
// ".Geom" files saved and reopened, weights, reports (tidy), the object
// applied to a points file (planes at distance 0, Helmert against cct),
// and the constraints of a new frame with their listing.
#include "geomesure/windows/CDialGeometrie.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/console/console.h"
#include "fundal/tests/DossierDeTest.h"
#include "fundal/tests/fenetre_texte.h"
#include "geomesure/ajustements/CDroite.h"
#include "geomesure/ajustements/CHelmert.h"
#include "geomesure/ajustements/CPlane.h"
#include "geomesure/ajustements/sObjetsGeom.h"
#include "geomesure/params/VAdudCodes.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/tables/CLinePoint.h"
#include "geomesure/tables/CLinesPoints.h"
#include "geomesure/tables/CodeChamp.h"
#include "geomesure/windows/CDialGeomesure.h"
#include "geomesure/windows/CDialRepere.h"
#include "geomesure/windows/Ressources.h"
#include "platform/sys/bus.h"
#include "platform/sys/ini.h"
#include "platform/sys/screen.h"
#include "platform/sys/window.h"
#include "platform/ui/Driver.h"
#include "platform/ui/dump.h"
#include "platform/ui/ListView.h"
#include "testsupport/child.h"
#include "widgal/chantier/Cchantier.h"
#include "formes.h"
#include "nombres_texte.h"

namespace {

using formes::V3;
using tavik::test::consoleOutput;
constexpr int IDC_NOM_FICHIER = 1148;  // the file dialog's name box

// The code and parameter tables are globals, so SetUp refills them for each test from a freshly
// written TOPO.ini and then installs the geometry window. TearDown undoes the window side: it
// closes what is still open and clears the hook.
class Geometrie : public DossierDeTest {
protected:
    void SetUp() override
    {
        DossierDeTest::SetUp();
        // Must be written before the parameters are loaded. The weights test reads these lines
        // back from the menu: entry 1, "0.002;0.002;0.005", comes out as "Affecter le poids 1 :
        // (0.002, 0.002, 0.005)".
        ecrit("C:\\TAVIK_32\\INI\\TOPO.ini",
              "[EMQ_GEOMETRIE]\r\n1=0.002;0.002;0.005\r\n2=0.01;0.01;0.02\r\n"
              "[CODES]\r\nOK=B;20;Valide\r\nNo=N;60;Nom\r\n_X=C;90;X\r\n_Y=C;90;Y\r\n_Z=C;90;Z\r\n"
              "Poid=N;40;Poids\r\n");
        // Reports are not opened in a browser.
        sys::writeProfileString("PROGRAMMES", "iexplore.exe", "true", sys::platformIni());
        g_VAdudCodes.Reset();
        g_VAdudParams.SetDefaultValues();
        g_VAdudParams.LoadEmqGeom();
        // After this the fit driver opens its results in a CDialGeometrie, which ajuste relies on
        // when it casts FenetreGeom::Courante().
        CDialGeometrie::Installe();
    }
    void TearDown() override
    {
        // A window left open would give the next test's its settings.
        while (auto* f = dynamic_cast<CDialGeometrie*>(FenetreGeom::Courante())) {
            // Each destroy() makes another window current, or none, so the loop asks again. An
            // object that is current but has no window ends it, since closing it would change
            // nothing and the loop would not finish.
            if (!f->isWindow()) break;
            f->destroy();
        }
        FenetreGeom::s_Nouvelle = nullptr;
    }

    // Points on the plane z = 0.1 x - 0.2 y + 5, RMS 1 mm.
    static std::unique_ptr<CLinesPoints> plan()
    {
        std::vector<V3> p;
        // Gives 4 x 3 = 12 points lying exactly on the plane. For i=2, j=1: x=20, y=7, z = 2 - 1.4
        // + 5 = 5.6.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j) p.push_back(V3(i * 10.0, j * 7.0, 0.1 * i * 10 - 0.2 * j * 7 + 5));
        return formes::table(p, 0.001);
    }
    static std::unique_ptr<CLinesPoints> cercle()
    {
        std::vector<V3> p;
        // Eight points of a circle of radius 5 centred on (100, 200), flat at z=30. The last angle
        // is 7 * 0.8 = 5.6 rad, short of a full turn (6.28), so no point is doubled. Being
        // coplanar, they also suit a plane fit.
        for (int i = 0; i < 8; ++i)
            p.push_back(V3(100 + 5 * std::cos(i * 0.8), 200 + 5 * std::sin(i * 0.8), 30));
        return formes::table(p, 0.001);
    }
    // A fit from the points menu's way: a new set, a new window.
    static CDialGeometrie* ajuste(int kind, CLinesPoints* pts, CDialPoints* parent = nullptr)
    {
        auto* set = new sObjetsGeom(parent);
        // EXPECT and not ASSERT, because gtest's ASSERT macros need a function returning void. The
        // result can therefore be null, and callers check it with ASSERT_NE before using it.
        EXPECT_EQ(C_MCarreGeom(set, kind, pts, nullptr, nullptr, 0x7F), 1);
        auto* f = dynamic_cast<CDialGeometrie*>(FenetreGeom::Courante());
        EXPECT_NE(f, nullptr);
        return f;
    }
    static bool coche(const ui::Menu& m, int id)
    {
        // An id that is not in the menu counts as unchecked. An EXPECT_TRUE thus also proves that
        // the entry exists, while an EXPECT_FALSE does not.
        const ui::Menu::Item* it = m.find(id);
        return it && (it->flags & ui::MF_CHECKED);
    }
};

TEST_F(Geometrie, DriverOpensAGeometryWindowWithItsCaptionMarksAndKinds)
{
    auto pts = plan();
    CDialGeometrie* f = ajuste(1, pts.get());
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->isWindow());
    EXPECT_EQ(f->text(), "Plan");
    EXPECT_NE(f->icon(true), 0u);  // icon 159, big and small
    EXPECT_EQ(f->icon(false), f->icon(true));
    EXPECT_EQ(f->m_pLinesPoints->GetSize(), 12);
    EXPECT_NE(f->m_Resume.find("Calcul : Plan Moindres Carrés"), CString::npos);
    EXPECT_NE(f->itemText(IDC_RESUME).find("Calcul : Plan"), std::string::npos);
    EXPECT_EQ(ui::ListView(f->item(IDC_LIST_POINTS)).itemCount(), 12);

    ui::Driver d;
    // The circle comes first on purpose: choosing a kind puts the Helmert mode back to 3, so the
    // 2D command sent after it is what leaves mode 1. The caption then announces a calculation to
    // do ("Calcul géométrique : Cercle") instead of the plain name of a finished one.
    d.command(ID_GEOM_CERCLE).command(ID_HELMERT_2D).command(ID_HELMERT_ECHELLE).command(ID_GEOM_GLOBALE);
    d.run(f->hwnd());
    EXPECT_EQ(f->m_TypeObjet, 2);
    EXPECT_EQ(f->m_ModeHelmert, 1);
    EXPECT_EQ(f->m_ModeEchelle, 2);
    EXPECT_FALSE(f->m_bFonctionGlobale);
    EXPECT_EQ(f->text(), "Calcul géométrique : Cercle");

    // A kind chosen resets the Helmert mode; the marks follow the settings
    // when a popup opens.
    ui::Driver d2;
    d2.command(ID_HELMERT_2D1).command(ID_GEOM_DROITE);
    d2.run(f->hwnd());
    EXPECT_EQ(f->m_ModeHelmert, 3);
    ui::Menu& barre = *f->menu();
    // The marks are refreshed on WM_INITMENUPOPUP, and no popup is really opened here, so the
    // message is sent by hand with the popup's handle and its position in the bar.
    for (int i : {1, 3})
        sys::sendMessage(f->hwnd(), ui::WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(barre.itemAt(i)->popup.get()), i);
    EXPECT_TRUE(coche(barre, ID_GEOM_DROITE));
    EXPECT_FALSE(coche(barre, ID_GEOM_CERCLE));
    EXPECT_FALSE(coche(barre, ID_GEOM_GLOBALE));
    // The 3D mark goes with mode 3, restored by choosing the line. The scale mode 2 set by the
    // first driver run is not reset by a change of kind, hence its mark below.
    EXPECT_TRUE(coche(barre, ID_HELMERT_3D));
    EXPECT_FALSE(coche(barre, ID_HELMERT_2D1));
    EXPECT_TRUE(coche(barre, ID_HELMERT_ECHELLE));
    EXPECT_FALSE(coche(barre, ID_HELMERT_ECHELLE_1));
    // The helmert popup is last; the separators stand where they should.
    EXPECT_EQ(barre.itemAt(barre.itemCount() - 1)->text, "*** Helmert ***");
    ui::Driver d3;
    d3.hover(IDC_CALCUL_GEOM);
    d3.run(f->hwnd());
    EXPECT_EQ(f->text(), "[VADUD-]  relance un calcul de forme géométrique");
    // Hovering over the button has put its hint in the caption. The stored title is written back
    // so that the dump can be searched for it.
    f->setText(f->m_Titre);
    const std::string dump = ui::dump(f->hwnd());
    EXPECT_NE(dump.find("Calcul géométrique : Droite"), std::string::npos) << dump;
    // The handle is copied while the object exists: closing deletes the window object, so f must
    // not be touched after d4 has run.
    const sys::Hwnd h = f->hwnd();
    ui::Driver d4;
    d4.command(ID_GEOM_FERMER);
    d4.run(h);  // the window closes and deletes itself
    EXPECT_FALSE(sys::isWindow(h));
    EXPECT_EQ(FenetreGeom::Courante(), nullptr);
}

TEST_F(Geometrie, CalculRefitsWithTheNewKindAndTraceNeedsACalcul)
{
    auto pts = cercle();
    CDialGeometrie* f = ajuste(1, pts.get());
    ASSERT_NE(f, nullptr);
    // The window was opened by a plane fit. Setting the members directly stands for the menu
    // commands, and the button then refits the same eight points as a circle.
    f->m_TypeObjet = 2;
    f->m_bFonctionGlobale = false;
    ui::Driver d;
    d.click(IDC_CALCUL_GEOM);
    d.run(f->hwnd());
    EXPECT_EQ(f->m_Resultat, 1);
    ASSERT_NE(f->m_pObjet, nullptr);
    // The result points into the window's object set, at its circle member, and is not a separate
    // object. Parameter 15 of a circle is its radius, 5 here.
    EXPECT_EQ(f->m_pObjet, &f->m_pObjets->m_Cercle);
    EXPECT_NEAR(f->m_pObjet->m_Param[15], 5.0, 1e-6);
    EXPECT_EQ(f->m_pLinesPoints->GetSize(), 8);
    EXPECT_EQ(f->text(), "Cercle");
    // A run the driver stops (a valid point without RMS) leaves the window's
    // records in place, still owned by its table.
    CLinePoint* sansEmq = f->m_pLinesPoints->At(3);
    // Weight -1 means that the point's own RMS is used, so no class value replaces the void x and
    // the fit stops on it.
    sansEmq->m_Poids = -1;
    sansEmq->m_Emq.x = _RVIDE;
    const std::string l = consoleOutput([&] { f->Recalcule(); });
    EXPECT_NE(l.find("erreur EMQ vide"), std::string::npos);
    ASSERT_EQ(f->m_pLinesPoints->GetSize(), 8);
    // Compares addresses, not contents: the record must be the same one as before the stopped run.
    // The SetValue and owner checks that follow would fail if the window had kept a copy or lost
    // the link to its table.
    EXPECT_EQ(f->m_pLinesPoints->At(3), sansEmq);
    sansEmq->SetValue(__Code("04"), "borne");
    EXPECT_EQ(sansEmq->m_pOwner, f->m_pLinesPoints);
    f->OnClose();

    // A window opened empty has no trace to show before a "CALCUL".
    CDialGeometrie vide;
    ASSERT_TRUE(vide.createModeless(0, false));
    ui::Driver d2;
    // The command must end in one message box telling the user to run "CALCUL" first; the driver
    // collects the boxes so that their number and text can be checked.
    d2.command(ID_GEOM_TRACE);
    d2.run(vide.hwnd());
    ASSERT_EQ(d2.boxes().size(), 1u);
    EXPECT_NE(d2.boxes()[0].text.find("CALCUL"), std::string::npos);
    // "CALCUL" without object or set does nothing.
    vide.Recalcule();
    EXPECT_EQ(vide.m_pLinesPoints->GetSize(), 0);
}

TEST_F(Geometrie, GeomFilesRoundTripPerKind)
{
    auto pts = cercle();
    // Point 0 keeps its class, so the fit gives it class 1's RMS (0.002, 0.002, 0.005). The seven
    // others keep their own 0.001, which matches no class of TOPO.ini. On reopening, the classes
    // are found again from the RMS: one point in class 1 and seven at -1.
    for (int i = 1; i < 8; ++i) pts->At(static_cast<unsigned>(i))->m_Poids = -1;  // custom RMS
    // The first takes class 1's RMS from the fit; reopened, its class comes back.
    CDialGeometrie* f = ajuste(2, pts.get());
    ASSERT_NE(f, nullptr);
    f->m_bFonctionGlobale = false;
    f->m_TypeObjet = 2;
    f->Recalcule();
    ASSERT_EQ(f->m_Resultat, 1);
    const std::string chemin = P("C.Geom");
    EXPECT_GT(f->SauverGeom(chemin.c_str()), 0);
    const std::string texte = lit(chemin);
    EXPECT_NE(texte.find("PARAM_GEOM=2;3;1"), std::string::npos) << texte;
    EXPECT_NE(texte.find("RESULTAT="), std::string::npos);
    EXPECT_NE(texte.find("RES_EMQ="), std::string::npos);
    // Radius and summary are copied before OnClose, because the window and the object they are
    // read from do not outlive it.
    const double rayon = f->m_pObjet->m_Param[15];
    const CString resume = f->m_Resume;
    f->OnClose();

    CDialGeometrie g;
    ASSERT_TRUE(g.createModeless(0, false));
    ui::Driver d;
    // The command opens the modal file dialog, so the typing and the Return key that follow in the
    // chain act on that dialog and not on the geometry window.
    d.command(ID_GEOM_OUVRIR).type(IDC_NOM_FICHIER, chemin).key(ui::VK_RETURN);
    d.run(g.hwnd());
    ASSERT_NE(g.m_pObjet, nullptr);
    EXPECT_EQ(g.m_TypeObjet, 2);
    EXPECT_EQ(g.m_pObjet->m_Type, 2);
    // The tight tolerance requires the file to store parameters with nearly full double precision,
    // unlike the point tables, which are written with 4 decimals.
    EXPECT_NEAR(g.m_pObjet->m_Param[15], rayon, 1e-12);
    EXPECT_EQ(g.m_Resume, resume);
    EXPECT_EQ(g.m_FilePath, chemin);
    ASSERT_EQ(g.m_pLinesPoints->GetSize(), 8);
    // Classes from the RMS: the one at class 1's values, the others custom.
    int un = 0, perso = 0;
    for (int i = 0; i < 8; ++i) {
        const int c = g.m_pLinesPoints->At(static_cast<unsigned>(i))->m_Poids;
        un += c == 1;
        perso += c == -1;
    }
    EXPECT_EQ(un, 1);
    EXPECT_EQ(perso, 7);
    // Reopening its own file asks first; No keeps the window.
    ui::Driver d2;
    // The answer is queued in advance because the question is modal: it appears while the driver
    // is still running the chain.
    d2.command(ID_GEOM_OUVRIR).type(IDC_NOM_FICHIER, chemin).key(ui::VK_RETURN).answer(ui::IDNO);
    d2.run(g.hwnd());
    ASSERT_EQ(d2.boxes().size(), 1u);
    EXPECT_EQ(d2.boxes()[0].text, "Fichiers Origine et à Traiter identiques (CONTINUER ?)");

    // A line becomes a CDroite; a cylinder's object has m_Type 3.
    for (int kind : {7, 3}) {
        SCOPED_TRACE(kind);
        const std::string p = P("K" + std::to_string(kind) + ".Geom");
        // A hand-written file with a single point, where the kind is the first number of
        // PARAM_GEOM. The object has to come from the RESULTAT line, as no fit is run.
        ecrit(p, "VERSION=100\r\nSEPARATOR=;\r\nPARAM_GEOM=" + std::to_string(kind) +
                     ";3;1\r\nRESULTAT=0;0;1;1;2;3;4;0;\r\nTY=FF;No=A;_X=1;_Y=2;_Z=3\r\n");
        CDialGeometrie h;
        // This object has no window created, so opening a file has to work on the data alone.
        EXPECT_EQ(h.OuvrirGeom(p.c_str()), 1);
        ASSERT_NE(h.m_pObjet, nullptr);
        if (kind == 7) EXPECT_NE(dynamic_cast<CDroite*>(h.m_pObjet), nullptr);
        else EXPECT_EQ(h.m_pObjet->m_Type, 3);
    }
}

TEST_F(Geometrie, WeightsMenuListsTheClassesAndSetsTheSelection)
{
    auto pts = plan();
    CDialGeometrie* f = ajuste(1, pts.get());
    ASSERT_NE(f, nullptr);
    ui::Driver d;
    // The left click selects the row, and the right click then opens the menu that acts on the
    // selection. Rows 2 and 3 get different choices, so a weight applied to the wrong row would
    // show.
    d.clickCell(IDC_LIST_POINTS, 2, 1).rightClickCell(IDC_LIST_POINTS, 2, 1).menu(ID_POIDS_0 + 1);
    d.clickCell(IDC_LIST_POINTS, 3, 1).rightClickCell(IDC_LIST_POINTS, 3, 1).menu(ID_POIDS_PERSO);
    d.run(f->hwnd());
    ASSERT_GE(d.menus().size(), 2u) << testing::PrintToString(d.log());
    EXPECT_EQ(d.menus()[0].chosen, ID_POIDS_0 + 1);
    const std::string& items = d.menus()[0].items;
    EXPECT_NE(items.find("Poids personnalisé"), std::string::npos) << items;
    EXPECT_NE(items.find("Affecter le poids 1 : (0.002, 0.002, 0.005)"), std::string::npos) << items;
    EXPECT_NE(items.find("Affecter le poids 2 : (0.010, 0.010, 0.020)"), std::string::npos) << items;
    // The custom weight has its own entry, "Poids personnalisé", and must not also be listed as a
    // numbered class.
    EXPECT_EQ(items.find("Affecter le poids -1"), std::string::npos);
    auto ligne = [&](int row) {
        return static_cast<CLinePoint*>(f->m_ListPoints.Record(row));
    };
    // Menu ids count from 0 and classes from 1, so ID_POIDS_0 + 1 assigns class 2.
    EXPECT_EQ(ligne(2)->m_Poids, 2);
    EXPECT_EQ(ligne(3)->m_Poids, -1);
    f->OnClose();
}

TEST_F(Geometrie, ReportsPassTidyAndGoToLastTopoFileWithoutAParent)
{
    auto pts = cercle();
    auto* page = new CDialPoints;
    // The parent's file path decides where the report goes: LEVE.Points gives "LEVE_Rapport Cercle
    // Moindres Carrés.HTM" in the same folder. The page needs no window for this.
    page->m_FilePath = P("LEVE.Points");
    CDialGeometrie* f = ajuste(2, pts.get(), page);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Parent(), page);
    f->Rapport();
    const std::string beside = P("LEVE_Rapport Cercle Moindres Carrés.HTM");
    // The helper lit returns "(absent)" for a file that does not exist, so this checks that the
    // report was written.
    ASSERT_NE(lit(beside), "(absent)");
    delete page;  // the window forgets it
    EXPECT_EQ(f->Parent(), nullptr);
    f->Rapport();
    const std::string temp = "C:\\TEMP\\LastTopoFile\\Rapport Cercle Moindres Carrés.HTM";
    const std::string html = lit(temp);
    ASSERT_NE(html, "(absent)");
    EXPECT_NE(html.find("Ecart/Cercle (m)"), std::string::npos);
    EXPECT_NE(html.find("Ecart/Plan (m)"), std::string::npos);
    for (const std::string& p : {beside, temp}) {
        int code = -1;
        const std::string sortie = tavik::test::runProgram({"/usr/bin/tidy", "-e", "-q", sys::hostPath(p)}, &code);
        EXPECT_LT(code, 2) << sortie;  // 2: errors
    }
    f->OnClose();

    // Every kind's report, a Helmert one with a final point missing.
    auto finaux = cercle();
    // Leaves 7 final points facing 8 initial ones, so the Helmert report has to cope with a point
    // that has no counterpart.
    finaux->Remove(finaux->At(0)->m_Nom);
    for (int kind = 1; kind <= 7; ++kind) {
        SCOPED_TRACE(kind);
        CDialGeometrie g;
        g.m_TypeObjet = kind;
        g.NewObjetGeom();
        // Reports are written here without any fit: parameters 9 to 16 simply get 0.9 to 1.6, so
        // that each kind has non-zero values to print.
        for (int i = 9; i <= 16; ++i) g.m_pObjet->m_Param[i] = 0.1 * i;
        for (int i = 0; i < pts->GetSize(); ++i) {
            CPoint3d x = pts->At(static_cast<unsigned>(i))->m_Pt, e(0.001, 0.001, 0.001);
            g.m_pLinesPoints->Add(pts->At(static_cast<unsigned>(i))->m_Nom, &x, &e);
        }
        // Kind 6 comes up once in the loop, so the table is released once. After that finaux is
        // empty and the table is reached through g.
        if (kind == 6) g.m_pPointsFinaux = finaux.release();
        g.Rapport();
        const std::string t = std::string("C:\\TEMP\\LastTopoFile\\Rapport ") + NomType(kind) + " Moindres Carrés.HTM";
        const std::string h = lit(t);
        ASSERT_NE(h, "(absent)");
        EXPECT_NE(h.find(kind == 6 ? "Résidu" : "Ecart/"), std::string::npos);
        int code = -1;
        const std::string sortie = tavik::test::runProgram({"/usr/bin/tidy", "-e", "-q", sys::hostPath(t)}, &code);
        EXPECT_LT(code, 2) << sortie;
    }
}

TEST_F(Geometrie, ApplyingPlanesLinesAndHelmertToAPointsFile)
{
    ecrit(P("IN.txt"), "A,10.5,20.25,7\r\nB,-3,4,100\r\nC,1000,2000,-50\r\n");
    // Plane and line: the projected points lie on the object (1e-9 m in
    // memory; the table format's 4 decimals in the file).
    for (int kind : {1, 7}) {
        SCOPED_TRACE(kind);
        CDialGeometrie g;
        ASSERT_TRUE(g.createModeless(0, false));
        g.m_TypeObjet = kind;
        g.NewObjetGeom();
        if (kind == 1) {
            CPlane& pl = static_cast<CPlane&>(*g.m_pObjet);
            // The normal has unit length (0.2304 + 0.36 + 0.4096 = 1), so the plane's signed
            // distance is in metres and the tolerances below mean what they say.
            pl.m_Param[9] = 0.48; pl.m_Param[10] = -0.6; pl.m_Param[11] = 0.64; pl.m_Param[12] = -12;
        } else {
            CDroite& dr = static_cast<CDroite&>(*g.m_pObjet);
            dr.SetDirection(CPoint3d(1, 2, 2));
            dr.m_Param[12] = 5; dr.m_Param[13] = -1; dr.m_Param[14] = 3;
        }
        const std::string sortie = P("OUT" + std::to_string(kind) + ".Points");
        std::string propose;
        ui::Driver d;
        // Two file dialogs follow each other: the input file, then the output. The call step runs
        // while the second is open and reads the name it proposes, made of the input name,
        // "_proj_" and the kind, before that name is typed over.
        d.command(ID_GEOM_APPLIQUER)
            .type(IDC_NOM_FICHIER, P("IN.txt")).key(ui::VK_RETURN)
            .call([&] { propose = ui::currentModalDialog()->itemText(IDC_NOM_FICHIER); })
            .type(IDC_NOM_FICHIER, sortie).key(ui::VK_RETURN);
        d.run(g.hwnd());
        EXPECT_EQ(propose, kind == 1 ? "IN_proj_Plan" : "IN_proj_Droite");
        auto ecart = [&](const CPoint3d& x) {
            return kind == 1 ? static_cast<CPlane&>(*g.m_pObjet).DistanceSignee(x)
                             : static_cast<CDroite&>(*g.m_pObjet).Distance(x);
        };
        CLinesPoints t(nullptr);
        ASSERT_EQ(t.LoadFromFile(sortie.c_str(), 0), 3);
        CLinesPoints m(nullptr);
        ASSERT_EQ(m.ImportPointsTxt(P("IN.txt").c_str(), nullptr, 0), 3);
        // The same projection reached another way: t holds what the window wrote to disk, m is
        // projected in memory. Comparing both separates an error in the geometry from one in the
        // file.
        CDialGeometrie::Applique(kind, g.m_pObjet, m);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(ecart(m.At(static_cast<unsigned>(i))->m_Pt), 0, 1e-9);
            EXPECT_NEAR(ecart(t.At(static_cast<unsigned>(i))->m_Pt), 0, 1e-4);
            // Rounding to 4 decimals moves each coordinate by 0.00005 at most, so the 3D gap is at
            // most 0.00005 * sqrt(3) = 0.000087, under the tolerance.
            EXPECT_NEAR((t.At(static_cast<unsigned>(i))->m_Pt - m.At(static_cast<unsigned>(i))->m_Pt).dist3d(), 0,
                        1e-4);
        }
    }
    // Helmert against cct (position vector): 1 mm.
    CDialGeometrie h;
    ASSERT_TRUE(h.createModeless(0, false));
    h.m_TypeObjet = 6;
    h.NewObjetGeom();
    // One arc second in radians: a half turn is 180 * 3600 = 648000 seconds.
    constexpr double kSec = M_PI / 648000;
    double* P6 = h.m_pObjet->m_Param;
    // For Helmert, parameters 9 to 11 are the rotations in radians, 12 the scale factor and 13 to
    // 15 the translations. This differs from the plane and the line, so indexes cannot be carried
    // over from one kind to another.
    P6[9] = 20 * kSec; P6[10] = -35 * kSec; P6[11] = 120 * kSec; P6[12] = 1.00004;
    P6[13] = 12.5; P6[14] = -7.25; P6[15] = 3.1;
    const std::string sortie = P("OUTH.Points");
    ui::Driver d;
    d.command(ID_GEOM_APPLIQUER)
        .type(IDC_NOM_FICHIER, P("IN.txt")).key(ui::VK_RETURN)
        .type(IDC_NOM_FICHIER, sortie).key(ui::VK_RETURN);
    d.run(h.hwnd());
    ecrit(P("cct.txt"), "10.5 20.25 7\n-3 4 100\n1000 2000 -50\n");
    int code = -1;
    // The same transformation in cct's units: rotations in arc seconds, and scale in parts per
    // million, so +s=40 matches the factor 1.00004. The +exact option uses the full rotation
    // matrix instead of the small-angle approximation.
    const std::string ref = tavik::test::runProgram(
        {"/usr/bin/cct", "-d", "6", "+proj=helmert", "+convention=position_vector", "+exact", "+rx=20",
         "+ry=-35", "+rz=120", "+s=40", "+x=12.5", "+y=-7.25", "+z=3.1", sys::hostPath(P("cct.txt"))},
        &code);
    ASSERT_EQ(code, 0) << ref;
    const std::vector<double> v = nombresDuTexte(ref);
    CLinesPoints t(nullptr);
    ASSERT_EQ(t.LoadFromFile(sortie.c_str(), 0), 3);
    ASSERT_GE(v.size(), 12u);  // x y z t per line
    for (int i = 0; i < 3; ++i) {
        const CPoint3d& x = t.At(static_cast<unsigned>(i))->m_Pt;
        // The stride of 4 skips the time that cct prints after z: point 2 is read from v[8], v[9]
        // and v[10].
        EXPECT_NEAR(x.x, v[i * 4], 1e-3);
        EXPECT_NEAR(x.y, v[i * 4 + 1], 1e-3);
        EXPECT_NEAR(x.z, v[i * 4 + 2], 1e-3);
    }
}

TEST_F(Geometrie, MainWindowOpensGeometryAndFrameWindows)
{
    const std::string cht = P("AFF\\AFF.CHT");
    ecrit(cht, "$VARCHT;TITRE;Levé\r\n");
    // chtdef is global. The name set here gives the main window a chantier to save its keys to,
    // and it is cleared at the end so that other tests do not inherit it.
    chtdef.m_NomCht = cht;
    CDialGeomesure w;
    ASSERT_TRUE(w.createModeless());
    ui::Driver d;
    d.command(ID_FUNC_GEOMETRIE).command(ID_FUNC_REPERE);
    d.run(w.hwnd());
    auto* f = dynamic_cast<CDialGeometrie*>(FenetreGeom::Courante());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Parent(), &w.m_DialPoints);
    EXPECT_TRUE(f->isWindow());
    EXPECT_EQ(f->text(), "Géométrie");
    bool repere = false;
    // The frame window is not reachable from a pointer here, so it is looked for by its caption
    // among the open windows.
    for (sys::Hwnd h : sys::enumWindows()) repere = repere || CWnd(h).text() == "Repère";
    EXPECT_TRUE(repere);
    // The current geometry window's settings go with the chantier's keys.
    f->m_TypeObjet = 4;
    f->m_ModeEchelle = 2;
    f->OnClose();  // its parent's main window saves the keys
    CStringArray cle;
    chtdef.Getvar("$Geomesure", "DIALGEOM", 0, cle);
    ASSERT_EQ(cle.size(), 5u);
    // The kind is at index 2 and the scale mode at index 4, as set just above. The 3 between them
    // was left untouched by the test.
    EXPECT_EQ(cle[2] + ";" + cle[3] + ";" + cle[4], "4;3;2");
    chtdef.m_NomCht.clear();
}

// ------------------------------------------------------------ frame window

class Repere : public DossierDeTest {};

TEST_F(Repere, KindsShowTheirCoefficientsAndUnits)
{
    CDialRepere r;
    ASSERT_TRUE(r.createModeless(0, false));
    // index is both the position in the type list and in m_Types. Each row gives six units because
    // the window has six fields; the fields a kind does not use must have their unit blanked as
    // well as being hidden.
    const struct {
        int index, edits;
        const char* unites[6];
        const char* premierRole;
    } kCas[] = {
        {0, 3, {"m", "m", "m", "", "", ""}, "coincide avec l'origine"},
        {1, 6, {"m", "m", "m", "", "", ""}, "intersecte l'origine"},
        {2, 4, {"", "", "", "", "", ""}, "intersecte l'origine"},
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(c.index);
        ui::Driver d;
        d.select(IDC_REP_TYPE, c.index);
        d.run(r.hwnd());
        ASSERT_EQ(r.m_pType, &r.m_Types[c.index]);
        int visibles = 0;
        for (int i = 0; i < 6; ++i) {
            // Reads the control's own style bit, which does not depend on the parent window being
            // shown.
            visibles += (CWnd(r.item(kRepEdits[i])).style() & ui::WS_VISIBLE) != 0;
            EXPECT_EQ(r.itemText(kRepUnites[i]), c.unites[i]) << i;
        }
        EXPECT_EQ(visibles, c.edits);
        EXPECT_EQ(r.itemText(IDC_REP_ROLE), c.premierRole);
    }
    // Relies on the loop having ended on index 2, the kind with four coefficients, whose fourth is
    // named d.
    EXPECT_EQ(r.itemText(kRepNoms[3]), "d =");
}

TEST_F(Repere, SourcesPointGeomAndTypedValuesThenTheListing)
{
    CDialGeomesure w;
    CPoint3d p7(10, 20, 30);
    w.m_DialPoints.m_pLinesPoints->Add("P7", &p7, nullptr);
    CDialRepere r(&w);
    ASSERT_TRUE(r.createModeless(0, false));
    // Starts from typed values, so that the change to source 1 seen below can be put down to
    // typing a point name. updateData(false) copies the members to the controls.
    r.m_Source = 3;
    r.updateData(false);
    ui::Driver d;
    d.type(IDC_REP_POINT, "P7");
    d.run(r.hwnd());
    EXPECT_EQ(r.m_Source, 1);
    EXPECT_TRUE(r.isButtonChecked(IDC_REP_MATRICULE));
    EXPECT_EQ(r.m_Coeffs[0], 10);
    EXPECT_EQ(r.m_Coeffs[2], 30);
    EXPECT_EQ(r.itemText(kRepEdits[1]), "20.000000");
    ui::Driver a;
    // Role 2 of a point is the "coordonnée Y>0" looked for in the listing further down.
    a.select(IDC_REP_ROLE, 2).click(IDC_REP_AJOUTER);
    a.run(r.hwnd());
    ASSERT_EQ(ui::ListView(r.item(IDC_REP_LISTE)).itemCount(), 1);

    // A line from a ".Geom" file: point and direction, kind "Droite".
    ecrit(P("D.Geom"), "VERSION=100\r\nSEPARATOR=;\r\nPARAM_GEOM=7;3;1\r\n"
                       "RESULTAT=0.6;0;0.8;1.5;2.5;3.5;0;0;\r\n");
    ui::Driver b;
    b.click(IDC_REP_PARCOURIR).type(IDC_NOM_FICHIER, P("D.Geom")).key(ui::VK_RETURN).click(IDC_REP_AJOUTER);
    b.run(r.hwnd());
    EXPECT_EQ(r.m_pType, &r.m_Types[1]);
    EXPECT_EQ(r.m_Source, 2);
    // The file's RESULTAT gives the direction first and the point second (0.6;0;0.8 then
    // 1.5;2.5;3.5). The window's coefficients for a line go the other way round.
    const double attendu[6] = {1.5, 2.5, 3.5, 0.6, 0, 0.8};
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(r.m_Coeffs[i], attendu[i]) << i;
    ASSERT_EQ(ui::ListView(r.item(IDC_REP_LISTE)).itemCount(), 2);

    // Typed values: an empty one is refused.
    ui::Driver c;
    // The kind at index 2 needs four coefficients and the fourth is left empty, so the addition
    // must end in one box and the list must keep its 2 rows.
    c.select(IDC_REP_TYPE, 2).click(IDC_REP_COEFFS).type(kRepEdits[0], "1").type(kRepEdits[1], "0")
        .type(kRepEdits[2], "0").type(kRepEdits[3], "").key(ui::VK_DELETE).click(IDC_REP_AJOUTER);
    c.run(r.hwnd());
    ASSERT_EQ(c.boxes().size(), 1u);
    EXPECT_EQ(c.boxes()[0].text, "Impossible d'ajouter la contrainte : un des coefficient est vide");
    EXPECT_EQ(ui::ListView(r.item(IDC_REP_LISTE)).itemCount(), 2);

    // The listing names each record's own kind and role.
    const std::string l = consoleOutput([&] { r.OnCalcul(); });
    EXPECT_NE(l.find("\n=============================\nCALCUL Repere Moindres Carrés\n"
                     "=============================\n\nListing des éléments utilisés pour le calcul :"),
              std::string::npos) << l;
    char ligne[300];
    // Built with printf widths so that the padding matches the listing. These widths count bytes,
    // so an accented letter stored on two bytes costs one space of padding.
    std::snprintf(ligne, sizeof ligne, "\ntype : %10s, Action : %30s, Coeffs : %s ", "Point", "coordonnée Y>0",
                  "X=10.000m Y=20.000m Z=30.000m ");
    EXPECT_NE(l.find(ligne), std::string::npos) << l;
    // By now the window shows another kind, from the refused entry. The listing must still print
    // this record as "Droite", with its first role, and with metres on the point but no unit on
    // the direction.
    std::snprintf(ligne, sizeof ligne, "\ntype : %10s, Action : %30s, Coeffs : %s ", "Droite",
                  "intersecte l'origine", "X=1.500m Y=2.500m Z=3.500m a=0.600 b=0.000 c=0.800 ");
    EXPECT_NE(l.find(ligne), std::string::npos) << l;
}

TEST_F(Repere, TheTwentyFirstConstraintIsRefused)
{
    CDialRepere r;
    ASSERT_TRUE(r.createModeless(0, false));
    r.m_Source = 3;
    for (int i = 0; i < 3; ++i) r.m_Coeffs[i] = i;
    r.updateData(false);
    // The same three coefficients are added each time: identical constraints are accepted, and the
    // limit is on their number.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(r.OnAjouter()) << i;
    ui::Driver d;
    // The addition beyond the limit goes through the button and the driver, because the refusal
    // opens a modal box that has to be collected. The list must stay at 20 rows.
    d.click(IDC_REP_AJOUTER);
    d.run(r.hwnd());
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_NE(d.boxes()[0].text.find("20"), std::string::npos);
    EXPECT_EQ(ui::ListView(r.item(IDC_REP_LISTE)).itemCount(), 20);
}

}  // namespace
