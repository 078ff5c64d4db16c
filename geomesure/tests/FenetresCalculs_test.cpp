// The computations page, the points selection menu, the network DXF and
// the change of projection, driven through the survey main window; the
// DXF read back by ezdxf, the projections against PROJ's cs2cs.
#include <algorithm>
#include <functional>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/geodesy/CtesProj.h"
#include "fundal/strings/NumText.h"
#include "fundal/tests/DossierDeTest.h"
#include "geomesure/calculs/Progression.h"
#include "geomesure/com/VAdudAcad.h"
#include "geomesure/params/VAdudCodes.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/tables/CLineCarnet.h"
#include "geomesure/tables/CLinePoint.h"
#include "geomesure/tables/CLinesCarnet.h"
#include "geomesure/tables/CLinesPoints.h"
#include "geomesure/tables/CodeChamp.h"
#include "geomesure/tests/ReseauDeTest.h"
#include "geomesure/windows/CDialGeomesure.h"
#include "geomesure/windows/Ressources.h"
#include "platform/sys/bus.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/ui/Driver.h"
#include "platform/ui/dump.h"
#include "testsupport/child.h"
#include "widgal/chantier/Cchantier.h"

namespace {

constexpr int kListePoints = 1003;
// The projection dialog: its final projection and its confirming button.
constexpr int kProjFinale = 1073, kAppliquer = 1074;

// Drives a real main window without a user: records go straight into the tables of its pages, a
// scripted driver does the clicks, and results are read back from the records, the page's
// controls, the message boxes or the files written. After changing a table directly, a test calls
// UpdateDialog(1) before it relies on the lists.
class PageCalculs : public DossierDeTest {
protected:
    void SetUp() override
    {
        DossierDeTest::SetUp();
        // The parameters are global and several tests change the kind of computation, so the
        // defaults are set again on both sides of each test.
        g_VAdudCodes.Reset();
        g_VAdudParams.SetDefaultValues();
        chtdef.m_NomCht.clear();
        ASSERT_TRUE(w.createModeless());
    }
    void TearDown() override
    {
        w.destroy();
        g_VAdudParams.SetDefaultValues();
    }
    CLinesPoints& points() { return *w.m_DialPoints.m_pLinesPoints; }
    CLinesPoints& theoriques() { return *w.m_DialPointsTh.m_pLinesPoints; }
    CLinesCarnet& carnet() { return *w.m_DialCarnet.m_pLinesCarnet; }
    // The network's records moved into the window's tables.
    void prend(ReseauDeTest& r)
    {
        // The pointers are copied out first because emptying the network's arrays loses them.
        // RemoveAll(0) has to leave the records themselves alive, as the same objects are then
        // handed to the window's tables.
        std::vector<CLineBuf*> p, c;
        for (int i = 0; i < r.pts.GetSize(); ++i) p.push_back(r.pts.At(static_cast<unsigned>(i)));
        for (int i = 0; i < r.carnet.GetSize(); ++i) c.push_back(r.carnet.At(static_cast<unsigned>(i)));
        r.pts.RemoveAll(0);
        r.carnet.RemoveAll(0);
        for (CLineBuf* x : p) points().Add(x, 1);
        for (CLineBuf* x : c) carnet().Add(x, 1);
        w.UpdateDialog(1);
    }
    // The first letter of types is the planimetric state and the second the height's; the default
    // "FF" is a point fixed in both. The record returned is the one in the table, so a test can go
    // on changing it.
    CLinePoint* pt(CLinesPoints& t, const char* nom, double x, double y, double z, const char* types = "FF")
    {
        CPoint3d p(x, y, z);
        CLinePoint* r = t.Add(nom, &p, nullptr);
        std::snprintf(r->m_Type, sizeof r->m_Type, "%s", types);
        return r;
    }
    // The row of a point in the points page's list.
    int rang(const char* nom)
    {
        // The row is searched by name in what the list shows, so callers need not know its order;
        // -1 when the point is not shown.
        const std::vector<CLineBuf*> rows = w.m_DialPoints.m_ListPoints.Rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (std::string(static_cast<CLinePoint*>(rows[i])->m_Nom) == nom) return static_cast<int>(i);
        return -1;
    }
    // A right click on the selected rows of the points page and a command
    // of the menu; the menu shown.
    // suite: the steps after the command (the dialogs it opens).
    std::string menu(const std::vector<const char*>& noms, int commande,
                     const std::function<void(ui::Driver&)>& suite = nullptr)
    {
        ui::Driver d;
        // The first click goes without Ctrl and so starts a new selection; the others add to it
        // with Ctrl. Selections left by an earlier call therefore do not carry over.
        for (std::size_t i = 0; i < noms.size(); ++i) d.clickCell(kListePoints, rang(noms[i]), 0, i ? ui::kCtrl : 0);
        // The right click lands on a row that is already selected, so the menu applies to the
        // whole selection. Command 0 is used by callers who only want the menu's text.
        d.rightClickCell(kListePoints, rang(noms[0]), 0).menu(commande);
        // The steps for a dialog must be queued before run, because the command opens it while the
        // script is being played.
        if (suite) suite(d);
        d.run(w.hwnd());
        EXPECT_FALSE(d.menus().empty()) << testing::PrintToString(d.log());
        return d.menus().empty() ? std::string() : d.menus().back().items;
    }
    // A report's row from its name cell; c(text) a cell of it.
    static std::string c(const std::string& texte) { return "> " + texte + " <"; }
    static std::string ligneDe(const std::string& html, const std::string& nom)
    {
        // The marks around the cell's text are part of the search, so "P1" does not match a longer
        // name, nor "**" a longer row of stars. A point without a row gives an empty string.
        const std::size_t a = html.find(c(nom));
        if (a == std::string::npos) return {};
        return html.substr(a, html.find("</tr>", a) - a);
    }
    // Declared before the window, hence built first and destroyed last: boxes shown while the
    // window goes away are still caught.
    BoitesDeTest boites;
    CDialGeomesure w;
};

// A hidden window that, each time a computation hands it its message,
// notes the progress bar's state from ui::dump and asks again.
class Enregistreur : public ui::Window {
public:
    static constexpr unsigned kMessage = ui::WM_USER + 77;
    std::vector<std::string> etats;
    bool actif = true;
    ui::LResult windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam) override
    {
        if (message != kMessage) return Window::windowProc(message, wParam, lParam);
        // Once actif is false the message is no longer posted again. The loops that empty the
        // queue depend on it, as they would otherwise find a new message after each one
        // dispatched.
        if (!actif) return 0;
        if (g_pProgressCalculs) {
            const std::string d = ui::dump(g_pProgressCalculs->hwnd());
            const std::size_t p = d.find("position ");
            // Keeps the text from "position " to the end of its line, for example "position 1 sur
            // 0..3".
            etats.push_back(d.substr(p, d.find('\n', p) - p));
        }
        // Posting itself again leaves exactly one message waiting, so each time the computation
        // serves its queue one more state is noted.
        post(kMessage);
        return 0;
    }
};

}  // namespace

TEST_F(PageCalculs, CaptionsByKindStatusLineAndPendingRefresh)
{
    for (int i = 0; i < 12; ++i) pt(points(), ("P" + std::to_string(i)).c_str(), 100 + i, 200, 10);
    // The lines added below are split on this character, so it is set before them.
    carnet().m_Separ = ';';
    // The thirty lines go round by three: station, sight, comment. Ten are comments, which leaves
    // the twenty shown in the status line.
    for (int i = 0; i < 30; ++i) {
        CLineBuf* l = carnet().Add(i % 3 == 2 ? "TY=V;05=P1;CO=note" : (i % 3 ? "TY=V;05=P2" : "TY=S;02=P0"), 1);
        ASSERT_NE(l, nullptr);
        if (i % 3 == 2) l->m_Type[0] = '\'';  // a comment line, never shown
    }
    w.UpdateDialog(1);
    const struct {
        int kind;
        const char *approches, *bloc;
    } cas[] = {{0, "Pts. Approchés XYZ", "Calcul en Bloc XYZ"},
               {1, "Pts. Approchés Z", "Calcul en Bloc Z"},
               {2, "Pts. Approchés XY", "Calcul en Bloc XY"}};
    for (const auto& c : cas) {
        g_VAdudParams.m_TypeCalcul = c.kind;
        ui::Driver d;
        // Leaving the page and coming back makes it read the kind of computation again; changing
        // the parameter alone does not touch the captions.
        d.select(IDC_TAB_GEOMESURE, 0).select(IDC_TAB_GEOMESURE, 2);
        d.run(w.hwnd());
        EXPECT_EQ(w.m_DialCalculs.itemText(IDC_APPROCHES), c.approches);
        EXPECT_EQ(w.m_DialCalculs.itemText(IDC_BLOC), c.bloc);
    }
    EXPECT_EQ(w.m_DialCalculs.itemText(IDC_STATUS), " 12 Points dont 12 Affichés ; 30 Visées dont 20 Affichées");
    // The computations find their progress bar through this global pointer. It is set while the
    // page is shown and null once it is hidden, as checked further down.
    EXPECT_EQ(g_pProgressCalculs, &w.m_DialCalculs.m_Progress);
    EXPECT_FALSE(ui::Window(w.m_DialCalculs.item(IDC_DEV)).isVisible());

    // Hidden, with only the residuals flag: pending, nothing shown anew.
    ui::Driver d;
    d.select(IDC_TAB_GEOMESURE, 0);
    d.run(w.hwnd());
    EXPECT_EQ(g_pProgressCalculs, nullptr);
    carnet().Add("TY=V;05=P3", 1);
    w.m_DialCalculs.UpdateDialog(8);
    // -1 marks a refresh put off because the page is hidden. The status line still says 30 sights
    // although the table already holds 31.
    EXPECT_EQ(w.m_DialCalculs.m_nRefresh, -1);
    EXPECT_EQ(w.m_DialCalculs.itemText(IDC_STATUS), " 12 Points dont 12 Affichés ; 30 Visées dont 20 Affichées");
    ui::Driver montre;
    // Showing the page carries out the pending refresh, which brings the counts to 31 and 21 and
    // the mark back to 0.
    montre.select(IDC_TAB_GEOMESURE, 2);
    montre.run(w.hwnd());
    EXPECT_EQ(w.m_DialCalculs.itemText(IDC_STATUS), " 12 Points dont 12 Affichés ; 31 Visées dont 21 Affichées");
    EXPECT_EQ(w.m_DialCalculs.m_nRefresh, 0);
}

TEST_F(PageCalculs, HintsOfThePageInTheMainWindowsTitle)
{
    pt(points(), "A", 1, 2, 3);
    w.m_DialPoints.m_FilePath = "C:\\X\\A.Points";
    std::vector<std::string> titres;
    ui::Driver d;
    d.select(IDC_TAB_GEOMESURE, 2);
    // Each hover is followed at once by a reading of the title, since the next control replaces
    // the hint.
    for (int id : {IDC_BLOC, IDC_VISU, IDC_LIST_CALC_POINTS, IDC_PROGRESS})
        d.hover(id).call([&] { titres.push_back(w.text()); });
    d.run(w.hwnd());
    ASSERT_EQ(titres.size(), 4u);
    EXPECT_EQ(titres[0], "[VADUD-] Compensation en Bloc (XYZ) de tous les points connus en coordonnées 'FCA'. Les points "
                         "Approchés (A) deviennent (C=Compensés)");
    EXPECT_EQ(titres[1], "[VADUD-] Lance un export DXF du levé, en se servant des coordonnées des points");
    EXPECT_EQ(titres[2], "[VADUD-] 1 Points (C:\\X\\A.Points)");
    // The progress bar's hint gives both tables; the brackets are empty for the field book, which
    // has no file yet.
    EXPECT_EQ(titres[3], "[VADUD-] 1 Points (C:\\X\\A.Points) ; 0 Li.Carnet ()");
    EXPECT_EQ(ui::Window(w.item(IDC_NOM_FICHIER_COURANT)).text(), "");
}

TEST_F(PageCalculs, ApproximationsThroughThePageMoveItsProgressBar)
{
    // Two fixed stations 100 m apart both sight P1, P2 and P3, which start as unknown. The network
    // keeps the true coordinates in vrai, against which the result is compared.
    ReseauDeTest r;
    r.point("S1", 1000, 1000, 100, "FF");
    r.point("S2", 1100, 1000, 101, "FF");
    r.point("P1", 1050, 1080, 102, "II");
    r.point("P2", 1040, 930, 99, "II");
    r.point("P3", 1150, 1060, 98, "II");
    r.station("S1", 1.5, 0);
    for (const char* n : {"S2", "P1", "P2", "P3"}) r.visee(n, 1.6);
    r.station("S2", 1.5, 37);
    for (const char* n : {"S1", "P1", "P2", "P3"}) r.visee(n, 1.6);
    prend(r);
    ui::Driver d;
    d.select(IDC_TAB_GEOMESURE, 2);
    d.run(w.hwnd());
    ASSERT_NE(g_pProgressCalculs, nullptr);
    Enregistreur e;
    ASSERT_TRUE(e.create(ui::kStaticClass, "", ui::WS_POPUP, ui::Rect{0, 0, 10, 10}, 0));
    // The first message is posted before the computation starts; from then on the recorder feeds
    // itself whenever the computation lets messages through.
    e.post(Enregistreur::kMessage);
    w.m_DialCalculs.OnApproches();
    // The recorder is stopped before the queue is emptied, otherwise the loop below would never
    // end.
    e.actif = false;
    sys::Msg m;
    while (sys::peekMessage(m, e.hwnd())) sys::dispatchMessage(m);
    // One message handled per planimetric point (and the end of the search).
    ASSERT_GE(e.etats.size(), 3u);
    // The range is the number of points to find, here three, and the position moves by one for
    // each of them.
    EXPECT_EQ(e.etats[0], "position 1 sur 0..3");
    EXPECT_EQ(e.etats[1], "position 2 sur 0..3");
    EXPECT_EQ(e.etats[2], "position 3 sur 0..3");
    // The bar goes back to 0 when the computation ends, ready for the next one.
    EXPECT_EQ(g_pProgressCalculs->pos(), 0);
    for (const char* n : {"P1", "P2", "P3"}) {
        const CLinePoint* p = points().Find(n);
        ASSERT_NE(p, nullptr);
        EXPECT_NEAR(p->m_Pt.x, r.vrai[n].x, 1e-4) << n;
        EXPECT_EQ(p->m_Type[0], 'A') << n;
    }
    // Headless, the same run moves nothing and handles no message.
    g_pProgressCalculs = nullptr;
    // The points were found by the first run, so their planimetric letter goes back to 'I' to give
    // the second one the same work.
    for (const char* n : {"P1", "P2", "P3"}) points().Find(n)->m_Type[0] = 'I';
    e.actif = true;
    e.etats.clear();
    e.post(Enregistreur::kMessage);
    w.m_DialCalculs.OnApproches();
    EXPECT_TRUE(e.etats.empty());
    e.actif = false;
    while (sys::peekMessage(m, e.hwnd())) sys::dispatchMessage(m);
}

TEST_F(PageCalculs, GreyedComputationsByKind)
{
    pt(points(), "A", 1, 2, 3);
    w.UpdateDialog(1);
    // Kind 0 computes XYZ, 1 heights only and 2 planimetry only. An entry is greyed as soon as it
    // needs a part that the kind leaves out, so the XYZ entries are greyed for both 1 and 2.
    const struct {
        int kind;
        bool xy, z, xyz;
    } cas[] = {{0, false, false, false}, {1, true, false, true}, {2, false, true, true}};
    for (const auto& c : cas) {
        g_VAdudParams.m_TypeCalcul = c.kind;
        const std::string m = menu({"A"}, 0);
        // Looks for the mark on the entry's own line only, up to the line break, so that a greyed
        // neighbour does not count. A missing entry fails the test and does not pass for an
        // enabled one.
        auto gris = [&](const char* entree) {
            const std::size_t p = m.find(entree);
            EXPECT_NE(p, std::string::npos) << entree;
            return p != std::string::npos && m.substr(p, m.find('\n', p) - p).find("[grisé]") != std::string::npos;
        };
        EXPECT_EQ(gris("515 XY Approché puis XY Moindres carré"), c.xy) << c.kind;
        EXPECT_EQ(gris("516 XY Moindres carré (à partir du XY actuel)"), c.xy) << c.kind;
        EXPECT_EQ(gris("514 Z Moindres carré"), c.z) << c.kind;
        EXPECT_EQ(gris("512 XY Approché puis XYZ Moindres carrés"), c.xyz) << c.kind;
        EXPECT_EQ(gris("513 XYZ Moindres carrés"), c.xyz) << c.kind;
        if (c.kind == 0) {
            EXPECT_NE(m.find("> Changer Type Point Z\n  288 F:pts Fixes Imposés\n  289 f:pts Fixes à recalculer\n"
                             "  296 C:pts Calculés\n  297 A:Approchés\n  298 I:Inconnus\n  299 R:Rayonnés\n"
                             "  300 X:Verticale\n  301 ?:Non Déterminé\n  302 N:Nothing(pas de Calcul)\n"),
                      std::string::npos)
                << m;
            // The XY entries start at 272 and the Z ones at 288, with the same offset for a
            // letter: X is 300 - 288 = 12, which would be 284 here.
            EXPECT_EQ(m.find("284 X:Verticale"), std::string::npos);  // not in the XY submenu
        }
    }
}

TEST_F(PageCalculs, TypeChangesAndClearing)
{
    struct Cas {
        const char* types;
        int commande;
        const char* apres;
        const char *mX, *mZ;
    };
    // A command is 256, plus 16 for XY alone or 32 for Z alone, plus the letter's offset: 0 for F,
    // 1 for f, 9 for A, 14 for N. So 256 + 16 + 9 = 281 sets A in planimetry and leaves the
    // height's letter alone. F writes a deviation of 0.0000 on the side it fixes, while f, A and N
    // leave it empty.
    const Cas cas[] = {
        {"CC", 256 + 32, "CF", "0.5000", "0.0000"},  // Z "F": the planimetric side kept
        {"CC", 257 + 32, "CF", "0.5000", ""},        // "f": fixed and weighted
        {"FF", 256 + 16 + 9, "AF", "", ""},        // XY "A"
        {"II", 256, "FF", "0.0000", "0.0000"},     // XYZ "F"
        {"AC", 256 + 14, "NN", "", ""},            // XYZ "N"
    };
    for (const Cas& c : cas) {
        CLinePoint* p = pt(points(), "T", 1, 2, 3, c.types);
        // A third character is put in on purpose: the comparison after the command also proves
        // that the type ends after its two letters.
        p->m_Type[2] = 'Z';
        // The old deviation is what separates the cases: it stays when only the height changes,
        // becomes zero with F, and is emptied with A or N.
        p->SetValue(CODE("mX"), "0.5");
        w.UpdateDialog(1);
        menu({"T"}, c.commande);
        EXPECT_STREQ(p->m_Type, c.apres) << c.commande;
        CString v;
        p->GetValue(CODE("mX"), v);
        EXPECT_EQ(v, c.mX) << c.commande;
        p->GetValue(CODE("mZ"), v);
        EXPECT_EQ(v, c.mZ) << c.commande;
        // Every case uses the same name, so the point is taken out before the next one adds its
        // own.
        points().Remove("T");
    }
    // Clearing: a fixed point keeps its letters, computed and approximate
    // ones become unknown; coordinates and reference values emptied.
    CLinePoint* f = pt(points(), "F1", 10, 20, 30, "FF");
    f->SetValue(CODE("10"), "10.000");
    CLinePoint* a = pt(points(), "A1", 11, 21, 31, "AC");
    pt(points(), "K", 12, 22, 32, "CC");
    w.UpdateDialog(1);
    // 0x400 is the clearing command. It acts on the two selected points, and K keeps its
    // coordinates.
    menu({"F1", "A1"}, 0x400);
    EXPECT_STREQ(f->m_Type, "FF");
    EXPECT_STREQ(a->m_Type, "II");
    for (CLinePoint* p : {f, a}) {
        // _RVIDE marks a coordinate as absent. Zero would not do, since it is a legitimate value.
        EXPECT_EQ(p->m_Pt.x, _RVIDE);
        EXPECT_EQ(p->m_Pt.z, _RVIDE);
        CString v;
        p->GetValue(CODE("10"), v);
        EXPECT_EQ(v, "");
    }
    EXPECT_EQ(points().Find("K")->m_Pt.x, 12);
}

TEST_F(PageCalculs, ComparisonReportStarsByTolerance)
{
    // The report is named after the points file: MES.Points gives MES_Comp_Coord.HTM in the same
    // folder.
    w.m_DialPoints.m_FilePath = P("MES.Points");
    const double t = g_VAdudParams.m_TolXY;  // 0.005, as the Z one
    pt(theoriques(), "P1", 100, 200, 10);
    pt(theoriques(), "P2", 100, 200, 10);
    pt(theoriques(), "P3", 100, 200, 10);
    pt(theoriques(), "P4", 100, 200, 10);
    // With the tolerance of 0.005 the gap is 4.5 x 0.005 = 0.0225 m, which is why 100.0225 is
    // looked for in the row. P2 is 0.0145 m away and gets "/", the mark for no star.
    pt(points(), "P1", 100 + 4.5 * t, 200, 10);   // two stars
    pt(points(), "P2", 100 + 2.9 * t, 200, 10);   // none
    // One metre is 200 tolerances in each of X and Z, far beyond what seven stars can express.
    pt(points(), "P3", 101, 200, 11);             // seven at most
    pt(points(), "P4", 100, 200, 10 - 4.5 * t);  // two, from the height
    pt(points(), "P5", 100, 200, 10);             // no namesake: left out
    w.UpdateDialog(1);
    menu({"P1", "P2", "P3", "P4", "P5"}, 0x317);
    std::string html = lit(P("MES_Comp_Coord.HTM"));
    // Four pairs are counted out of five selected points. On failure only the last 4000 characters
    // of the report are printed.
    EXPECT_NE(html.find("Nombre de points comparés : 4"), std::string::npos) << html.substr(html.size() > 4000 ? html.size() - 4000 : 0);
    EXPECT_NE(html.find("Comparaison de coordonnées"), std::string::npos);
    EXPECT_NE(html.find("DXYZ (m)"), std::string::npos);
    EXPECT_NE(ligneDe(html, "P1").find(c("**")), std::string::npos) << ligneDe(html, "P1");
    EXPECT_NE(ligneDe(html, "P1").find(c("100.0225")), std::string::npos) << ligneDe(html, "P1");
    EXPECT_NE(ligneDe(html, "P2").find(c("/")), std::string::npos) << ligneDe(html, "P2");
    EXPECT_NE(ligneDe(html, "P3").find(c("*******")), std::string::npos) << ligneDe(html, "P3");
    EXPECT_NE(ligneDe(html, "P4").find(c("**")), std::string::npos) << ligneDe(html, "P4");
    EXPECT_EQ(ligneDe(html, "P5"), "");
    int code = -1;
    const std::string tidy = tavik::test::runProgram(
        {"/usr/bin/tidy", "-e", "-q", "--input-encoding", "win1252", sys::hostPath(P("MES_Comp_Coord.HTM"))}, &code);
    EXPECT_LE(code, 1) << tidy;  // 2: errors

    // Heights only: the Z columns, no planimetric star.
    g_VAdudParams.m_TypeCalcul = 1;
    // The same file is written again and read anew. P1 is off in X only, so it loses its stars,
    // whereas P4 is off in height and keeps them.
    menu({"P1", "P4"}, 0x317);
    html = lit(P("MES_Comp_Coord.HTM"));
    EXPECT_EQ(html.find("X th (m)"), std::string::npos);
    EXPECT_NE(html.find("Z th (m)"), std::string::npos);
    EXPECT_NE(ligneDe(html, "P1").find(c("/")), std::string::npos) << ligneDe(html, "P1");
    EXPECT_NE(ligneDe(html, "P4").find(c("**")), std::string::npos) << ligneDe(html, "P4");
}

TEST_F(PageCalculs, ChecksOfTheSelectionLeaveEveryValidityAsItWas)
{
    // The check's report takes its name from the field book, here C_Controle.HTM.
    carnet().m_NomFichier = P("C.Carnet");
    pt(points(), "Q", 0, 0, 0, "FF");        // fixed at 0, not selected
    pt(points(), "R", 0, 0, 0, "FF");        // fixed at 0, selected
    CLinePoint* d1 = pt(points(), "D1", 5, 5, 5, "CC");
    d1->m_Flags |= 1;                         // devalidated, selected
    pt(points(), "V", 6, 6, 6, "CC");         // valid, not selected
    carnet().Add("TY=S;02=R", 1);
    carnet().Add("TY=V;05=V;07=10", 1);
    w.UpdateDialog(1);
    // One character per point in table order, '0' for a devalidated one. With Q, R, D1 and V this
    // gives "1101".
    auto validites = [&] {
        std::string s;
        for (int i = 0; i < points().GetSize(); ++i) s += (points().At(static_cast<unsigned>(i))->m_Flags & 1) ? '0' : '1';
        return s;
    };
    const std::string avant = validites();
    // The command opens a dialog, and the validities must be the same afterwards whether it is
    // confirmed or cancelled.
    for (int reponse : {ui::IDOK, ui::IDCANCEL}) {
        menu({"R", "D1"}, 0x320, [&](ui::Driver& d) { d.close(reponse); });
        EXPECT_EQ(validites(), avant) << reponse;
    }
    const std::string html = lit(P("C_Controle.HTM"));
    EXPECT_NE(html.find("Contrôle des mesures"), std::string::npos);
    // R and Q have the same defect, but only R was selected, so only R may have a row.
    EXPECT_NE(ligneDe(html, "R").find("Point fixe en XY avec Coordonnées Nulles"), std::string::npos) << html;
    EXPECT_EQ(ligneDe(html, "Q"), "");  // not among the checked points
}

TEST_F(PageCalculs, NetworkDxfReadByEzdxf)
{
    ReseauDeTest r;
    r.point("S1", 1000, 1000, 102.5, "FF");
    r.point("S2", 1100, 1000, 101, "FF");
    r.point("P1", 1050, 1080, 0, "CC");
    r.point("P9", 5000, 5000, 50, "CC");
    r.station("S1", 1.5, 0);  // the first line is replaced below
    r.visee("P9", 1.6);
    r.station("S1", 1.5, 0);
    r.visee("S2", 1.6);
    r.visee("P1", 1.6);
    r.station("S2", 1.5, 0);
    r.visee("S1", 1.6);
    prend(r);
    // With the first station line gone, the sight to P9 comes first in the field book and has no
    // station to start from.
    carnet().Remove(carnet().At(0), 3);  // a sight before any station
    points().Find("P1")->m_Pt.z = _RVIDE;
    points().Find("S2")->m_Ellipse = CPoint3d(0.3, 0.02, 0.01);
    w.OnExportDXF();
    ASSERT_FALSE(BoitesDeTest::vues().empty());
    const std::string& boite = BoitesDeTest::vues().back();
    // The path is known only from the message box, which gives it between single quotes.
    const std::size_t a = boite.find('\'');
    ASSERT_NE(a, std::string::npos) << boite;
    const std::string chemin = boite.substr(a + 1, boite.find('\'', a + 1) - a - 1);
    // The file name holds the thread's number in at least four hexadecimal digits. rfind from
    // position 0 finds the text only at the very start, so this is a test of the prefix.
    EXPECT_EQ(chemin.rfind(fundal::formatC("C:\\TEMP\\Topo_%04x-", static_cast<unsigned>(sys::getCurrentThreadId())), 0),
              0u)
        << chemin;
    // The script turns the drawing into plain lines: errors, layers with colours, counts by type
    // and layer, the vertical lines of layer VISEES_, and the inserted symbols with their
    // attributes. The checks below search for these lines word for word, so both have to change
    // together.
    const std::string script =
        "import sys, collections, ezdxf\n"
        "from ezdxf import recover\n"
        "doc, a = recover.readfile(sys.argv[1])\n"
        "print('erreurs', len(a.errors), len(doc.audit().errors))\n"
        "print('calques', ' '.join('%s:%d' % (l.dxf.name, l.dxf.color) for l in doc.layers))\n"
        "n = collections.Counter((e.dxftype(), e.dxf.layer) for e in doc.modelspace())\n"
        "for k in sorted(n): print('compte', k[0], k[1], n[k])\n"
        "for e in doc.modelspace().query('LINE[layer==\"VISEES_\"]'):\n"
        "  s, f = e.dxf.start, e.dxf.end\n"
        "  print('chute %d %.3f %.3f %.3f %.3f %.3f %.3f' % (e.dxf.color, s.x, s.y, s.z, f.x, f.y, f.z))\n"
        "for e in doc.modelspace().query('INSERT'):\n"
        "  p = e.dxf.insert\n"
        "  print('insert', e.dxf.layer, ' '.join(x.dxf.text for x in e.attribs), '%.2f %.2f %.2f' % (p.x, p.y, p.z))\n"
        "print('loin', any(max(abs(e.dxf.end.x), abs(e.dxf.start.x)) > 4000 for e in doc.modelspace().query('LINE')))\n";
    tavik::test::writeHostFile(tavik::test::rootPath() + "/reseau_dxf.py", script);
    int code = -1;
    const std::string sortie = tavik::test::runProgram(
        {"/usr/bin/python3", tavik::test::rootPath() + "/reseau_dxf.py", sys::hostPath(chemin)}, &code);
    ASSERT_EQ(code, 0) << sortie;
    // The first number counts the errors met while reading, the second those of ezdxf's own audit
    // of the document.
    EXPECT_NE(sortie.find("erreurs 0 0"), std::string::npos) << sortie;
    // In DXF a negative colour means that the layer is switched off, so the heights and the
    // ellipses are in the file but hidden at first.
    EXPECT_NE(sortie.find("calques 0:7 NUM:7 ALTI:-7 POLYGO:10 POLYGO_:21 VISEES:91 VISEES_:71 PTS_VISES:7 "
                          "STATIONS:7 ELLIPSES:-7"),
              std::string::npos)
        << sortie;
    EXPECT_NE(sortie.find("compte INSERT STATIONS 2"), std::string::npos) << sortie;
    EXPECT_NE(sortie.find("compte INSERT PTS_VISES 3"), std::string::npos) << sortie;  // P1 twice, P9 once
    EXPECT_NE(sortie.find("compte LINE ELLIPSES 4"), std::string::npos) << sortie;
    EXPECT_NE(sortie.find("compte LINE POLYGO "), std::string::npos) << sortie;
    EXPECT_NE(sortie.find("compte LINE VISEES "), std::string::npos) << sortie;
    EXPECT_EQ(sortie.find("POLYGO_"), sortie.find("POLYGO_:21"));  // no drop line at a station
    // The target without height: its symbol at 0, a drop line from the
    // station's 102.5 down to 0.
    EXPECT_NE(sortie.find("chute 256 1050.000 1080.000 102.500 1050.000 1080.000 0.000"), std::string::npos) << sortie;
    // The attributes are the name and the height. P1 has none, so it reads 0.00 and its symbol is
    // inserted at Z = 0.
    EXPECT_NE(sortie.find("insert PTS_VISES P1 0.00 1050.00 1080.00 0.00"), std::string::npos) << sortie;
    // P9 lies at 5000, 5000 and is the only point beyond 4000, so a line reaching that far could
    // only be its sight.
    EXPECT_NE(sortie.find("loin False"), std::string::npos) << sortie;  // the sight before any station
}

TEST_F(PageCalculs, ChangeOfProjectionAgainstCs2cs)
{
    // The definitions must be in place before InitProjections is called, as the projections are
    // loaded from them.
    ecrit("C:\\TAVIK_32\\REF\\INI\\Projections.DEF",
          tavik::test::readHostFile(std::string(TAVIK_SOURCE_DIR) + "/samples/Projections.DEF"));
    CtesProj::InitProjections(1);
    g_VAdudParams.m_Projection = "L-93 :";
    CLinePoint* a = pt(points(), "A", 652431.123, 6862047.456, 100);
    // A also carries its position as reference values, which have to follow the change of
    // projection; B has none.
    a->SetValue(CODE("10"), "652431.123");
    a->SetValue(CODE("11"), "6862047.456");
    CLinePoint* b = pt(points(), "B", 701234.5, 6612345.6, 50);
    CLinePoint* c = pt(points(), "C", 700000, 6600000, 0);
    c->m_Flags |= 1;  // devalidated: left as it is
    w.UpdateDialog(1);
    // Cancelled: nothing.
    {
        ui::Driver d;
        // The answer is queued before the call, because the command returns only after its dialog
        // has been closed.
        d.close(ui::IDCANCEL);
        w.OnFuncChangeProjection();
        EXPECT_EQ(a->m_Pt.x, 652431.123);
        EXPECT_EQ(g_VAdudParams.m_Projection, "L-93 :");
    }
    ui::Driver d;
    // The list is searched by the full name of the projection, which is taken from the loaded
    // definition.
    const CtesProj* liieDef = CtesProj::GetProjection("L-IIE");
    ASSERT_NE(liieDef, nullptr);
    d.select(kProjFinale, liieDef->m_Nom).click(kAppliquer);
    w.OnFuncChangeProjection();
    EXPECT_TRUE(d.done()) << testing::PrintToString(d.log());
    // cs2cs receives both projections parameter by parameter. The expected values therefore do not
    // depend on Projections.DEF, and a change in that file which moves the library's results shows
    // up here.
    const std::vector<std::string> l93 = {"+proj=lcc", "+lat_1=49", "+lat_2=44", "+lat_0=46.5", "+lon_0=3",
                                          "+x_0=700000", "+y_0=6600000", "+ellps=GRS80", "+towgs84=0,0,0",
                                          "+units=m", "+no_defs"};
    // This one counts its longitudes from the Paris meridian and uses another ellipsoid, so the
    // conversion includes a change of datum by the three shifts.
    const std::vector<std::string> liie = {"+proj=lcc", "+lat_1=46.8", "+lat_0=46.8", "+lon_0=0",
                                           "+k_0=0.99987742", "+x_0=600000", "+y_0=2200000", "+a=6378249.2",
                                           "+rf=293.4660212936269", "+pm=paris", "+towgs84=-168,-60,320",
                                           "+units=m", "+no_defs"};
    // The coordinates of A and B again, one point per line; they have to stay equal to those given
    // to the points above.
    tavik::test::writeHostFile(tavik::test::rootPath() + "/pts.txt",
                               "652431.123 6862047.456\n701234.5 6612345.6\n");
    std::vector<std::string> argv = {"/usr/bin/cs2cs", "-f", "%.6f"};
    argv.insert(argv.end(), l93.begin(), l93.end());
    argv.push_back("+to");
    argv.insert(argv.end(), liie.begin(), liie.end());
    argv.push_back(tavik::test::rootPath() + "/pts.txt");
    int code = -1;
    const std::string sortie = tavik::test::runProgram(argv, &code);
    ASSERT_EQ(code, 0) << sortie;
    std::vector<double> v;
    for (const char* p = sortie.c_str(); *p;) {
        while (*p == ' ' || *p == '\t' || *p == '\n') ++p;
        if (!*p) break;
        v.push_back(fundal::atofC(p));
        while (*p && *p != ' ' && *p != '\t' && *p != '\n') ++p;
    }
    // cs2cs writes X, Y and Z for each point even without a height in the input, so two points
    // give six numbers and B starts at index 3.
    ASSERT_EQ(v.size(), 6u) << sortie;
    EXPECT_NEAR(a->m_Pt.x, v[0], 0.001);
    EXPECT_NEAR(a->m_Pt.y, v[1], 0.001);
    EXPECT_NEAR(b->m_Pt.x, v[3], 0.001);
    EXPECT_NEAR(b->m_Pt.y, v[4], 0.001);
    double x10 = 0;
    ASSERT_TRUE(a->GetReal(CODE("10"), x10));
    EXPECT_NEAR(x10, v[0], 0.001);
    EXPECT_EQ(c->m_Pt.x, 700000);
    // The current projection changes along with the points; otherwise their coordinates would be
    // read in the wrong system.
    EXPECT_EQ(g_VAdudParams.m_Projection.rfind("L-IIE", 0), 0u) << g_VAdudParams.m_Projection;
    ASSERT_FALSE(BoitesDeTest::vues().empty());
    // The devalidated C is not counted, which leaves two.
    EXPECT_EQ(BoitesDeTest::vues().back(), "Changement de projection : 2 Points transformés");
}

namespace {

// Notes the progress bar's position and range at each drawing call.
class AcadQuiNote : public VAdudAcad {
public:
    int DrawPt(double*, std::string name, void*, double) override
    {
        note(name);
        return 1;
    }
    int DrawVisee(double*, double* b, int) override
    {
        // A sight is named by the X of its far end, so the points of the test need different X
        // values: the sight to B at 200 becomes "visée 200".
        note("visée " + std::to_string(static_cast<int>(b[0])));
        return 1;
    }
    void note(const std::string& quoi)
    {
        // The bar is read without a check for null, so the computations page has to be shown
        // before anything is drawn.
        int bas = 0, haut = 0;
        g_pProgressCalculs->getRange(bas, haut);
        appels.push_back(quoi + " " + std::to_string(g_pProgressCalculs->pos()) + " sur " + std::to_string(haut));
    }
    std::vector<std::string> appels;
};

}  // namespace

TEST_F(PageCalculs, DrawingMovesTheBarOfTheShownPage)
{
    pt(points(), "A", 100, 0, 0);
    pt(points(), "B", 200, 0, 0);
    pt(points(), "C", 300, 0, 0);
    pt(points(), "D", 400, 0, 0);
    carnet().Add("TY=S;02=A", 1);
    carnet().Add("TY=V;05=B", 1);
    carnet().Add("TY=V;05=C", 1);
    carnet().Add("TY=V;05=D", 1);
    w.UpdateDialog(1);
    ui::Driver d;
    d.select(IDC_TAB_GEOMESURE, 2);
    d.run(w.hwnd());
    AcadQuiNote acad;
    // The drawing goes through this global pointer. It is set back to null right after the call
    // because the recorder is a local object.
    g_pVAdudAcad = &acad;
    w.OnFuncDessinAutoCAD();
    g_pVAdudAcad = nullptr;
    // The points take the first hundred of the range and the field book lines the second, each in
    // steps of 100 / 4 = 25. The station line stands at 100 and draws no sight, so the first sight
    // is noted at 125.
    const std::vector<std::string> attendu = {"A 0 sur 200",      "B 25 sur 200",     "C 50 sur 200",
                                              "D 75 sur 200",     "visée 200 125 sur 200", "visée 300 150 sur 200",
                                              "visée 400 175 sur 200"};
    EXPECT_EQ(acad.appels, attendu);
    EXPECT_EQ(g_pProgressCalculs->pos(), 0);
}
