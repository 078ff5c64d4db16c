// The centroids page on a copy of the sample office database: contour
// texts and boxes (rows read back with the sqlite3 shell), the question
// of a replacement, the portal row, the zoom size, the page layouts
// (corners against Python's computation of the same formula on a point
// converted by cs2cs), attaching a chantier and the editor's arguments.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/geodesy/CtesProj.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/state/fVar.h"
#include "fundal/strings/NumText.h"
#include "platform/ui/Driver.h"
#include "tavikgen/frame/CAcadFunctions.h"
#include "tavikgen/html/CGeolocDlg.h"
#include "tavikgen/office/CDialCentros.h"
#include "tavikgen/office/CDialGesUlme.h"
#include "tavikgen/office/CGesUlme.h"
#include "tavikgen/office/Contours.h"
#include "tavikgen/office/GesUlme.h"
#include "tavikgen/tests/BaseBureau.h"
#include "widgal/chantier/Cchantier.h"

namespace {

using bureau::shell;

// Fixture shared by the page tests. SetUp prepares the office base and the projections and saves
// the page's three static hooks; a test may then put its own function in a hook, and TearDown puts
// the saved ones back so that the next test doesn't inherit it.
class Centros : public ::testing::Test {
protected:
    void SetUp() override
    {
        bureau::prepareBase();
        // An ASSERT failing inside prepareBase leaves only that function, so SetUp has to test for
        // the failure itself before going on.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(sys::createDirectories(std::string(pvg->DirRef) + "INI"));
        // The definitions file is put under INI before InitProjections is called; the two asserts
        // that follow stop the test if no projection, or no default one for the office, came out
        // of it.
        ASSERT_TRUE(sys::replaceFile(std::string(pvg->DirRef) + "INI\\Projections.DEF",
                                     tavik::test::readHostFile(std::string(TAVIK_SOURCE_DIR) + "/samples/Projections.DEF")));
        ASSERT_NE(CtesProj::InitProjections(1), nullptr);
        ASSERT_NE(CtesProj::g_pProjDefGesulme, nullptr);
        // No service is known: chantier names stay as they are.
        ASSERT_TRUE(sys::replaceFile(std::string(pvg->DirLocal) + "ini\\services.ini", ""));
        // Saved after the asserts above: when one of them stops SetUp, the members keep their
        // nullptr and TearDown writes that into the hooks.
        m_Edite = CDialCentros::s_EditeListe;
        m_Choix = CDialCentros::s_ChoixChantier;
        m_Lance = CDialCentros::s_Lance;
    }
    void TearDown() override
    {
        CDialCentros::s_EditeListe = m_Edite;
        CDialCentros::s_ChoixChantier = m_Choix;
        CDialCentros::s_Lance = m_Lance;
        bureau::fermeBureau();
    }
    // Opens the office window on an affair, then loads the centroids page for the same affair.
    // Returns nullptr when no window could be made, so each caller asserts on the result before
    // using it.
    CDialGesUlme* fenetre(const char* affaire)
    {
        CDialGesUlme* d = bureau::fenetre();
        if (!d) return nullptr;
        d->UpdateDialog(affaire);
        d->m_DialCentros.UpdateDialog(affaire, 1);
        return d;
    }
    bool (*m_Edite)(const std::string&, std::string&) = nullptr;
    int (*m_Choix)(Cchantier&) = nullptr;
    int (*m_Lance)(const std::vector<std::string>&) = nullptr;
    // Runs an action of the page under a driver (boxes take their default).
    static void joue(CDialCentros& p, std::function<void()> f)
    {
        ui::Driver pilote;
        pilote.call(std::move(f));
        pilote.run(p.hwnd());
    }
    // Reads GCHTMinMax through the sqlite3 shell rather than through the page, so a test sees what
    // was really written to the base. Columns come back joined by '|', and a NULL reads as an
    // empty text unless the query wraps it in ifnull.
    static std::string ligne(const std::string& quoi, const std::string& ou)
    {
        return shell(std::string("SELECT ") + quoi + " FROM GCHTMinMax WHERE " + ou + ";");
    }
};

// The absolute points of a stored contour text.
std::vector<std::pair<long, long>> points(const std::string& objet)
{
    std::vector<std::pair<long, long>> r;
    // Without a ';' find gives npos, and npos + 1 wraps to 0: the scan starts on the text itself
    // and stops at the first sscanf that doesn't find two numbers.
    const std::size_t pv = objet.find(';');
    long x0 = 0, y0 = 0;
    // The scan ends at the first '}', so only the first contour of a text holding several is read;
    // coinsAttendus cuts its text in two for this reason.
    for (std::size_t i = pv + 1; i < objet.size() && objet[i] != '}';) {
        long x = 0, y = 0;
        if (std::sscanf(objet.c_str() + i, "%ld,%ld", &x, &y) != 2) break;
        // The offsets count from the first point, not from the one before.
        // "C,SG_TOPO,0;5,5!10,0!10,10!}" gives (5,5), (15,5) and (15,15).
        if (r.empty()) x0 = x, y0 = y;
        else x += x0, y += y0;
        r.emplace_back(x, y);
        i = objet.find('!', i) + 1;
    }
    return r;
}

// A CAD host that answers at once with fixed values. Prompts are kept in the order they were
// asked, and the last zoom is kept with its centre, projection and size, for the tests to compare
// afterwards.
struct AcadEssai : CAcadFunctions {
    // The size starts at -1 because 0 is a result the page can send: a zoom that was never asked
    // for can't pass for one of size 0.
    double taille = -1, centre[2] = {0, 0};
    std::string projection;
    std::vector<std::string> invites;
    CStringArray objets;
    int GAcadObj(const char* prompt, CStringArray& result) override
    {
        invites.push_back(prompt);
        result = objets;
        return 1;
    }
    int GAcadGetPoint(double*, const char* prompt, double* point) override
    {
        invites.push_back(prompt);
        // This first point is the upper right one, although it answers the prompt for the lower
        // left; GAcadGetCorner then gives the lower left. The page has to sort the two, and the
        // fractions show that it truncates: 700200.9 is stored as 700200.
        point[0] = 700200.9, point[1] = 6600300.2;
        return 1;
    }
    int GAcadGetCorner(double*, const char* prompt, double* point) override
    {
        invites.push_back(prompt);
        point[0] = 700000.4, point[1] = 6600000.7;
        return 1;
    }
    int GAcadZoomC(double* point, const char* proj, double size) override
    {
        centre[0] = point[0], centre[1] = point[1];
        projection = proj;
        taille = size;
        return 1;
    }
};

// A web map without a page: the scripts it is asked to run are kept; the
// shapes come back as the page would send them.
struct CarteEssai : CGeoPortailDlg {
    std::vector<std::string> scripts;
    HRESULT ExecScript(const char* script, web::Page*) override
    {
        // Building a std::string from a null pointer is undefined, so a null script is kept as an
        // empty text.
        scripts.push_back(script ? script : "");
        return 0;
    }
};

// An office point on the web-map plane, as "x,y" (or another separator).
std::string surCarte(double x, double y, const char* entre = ",")
{
    // XYToCarte converts in place: p goes in as office coordinates and is read back as map
    // coordinates. The third value is only there to fill the point.
    double p[3] = {x, y, 0};
    EXPECT_NE(XYToCarte(p), 0);
    return fundal::formatC("%.6f%s%.6f", p[0], entre, p[1]);  // the page's decimal point, whatever the locale
}

}  // namespace

// ------------------------------------------------------------- texts

TEST(Contours, PointsRelativeToTheFirstAndTheBox)
{
    // Each case gives the input text, the box before the call, the number of points expected as
    // the return value, the text built and the box after the call.
    const struct {
        const char* entree;
        long boite[4];  // before
        int n;
        const char* texte;
        long apres[4];
    } kCas[] = {
        {"C,_TL_,0;700010,6600020;700110,6600020;700060,6600120;", {0, 0, 0, 0}, 3,
         "C,SG_TOPO,0;700010,6600020!100,0!50,100!", {700010, 6600020, 700110, 6600120}},
        {"C,_TL_,0;700010,6600020;700110,6600020;", {0, 0, 0, 0}, 2, "C,SG_TOPO,0;700010,6600020!100,0!",
         {700010, 6600020, 700110, 6600020}},
        // Appended: the box widens.
        {"L,_TL_,1;5,5;20,-3;8,9;", {1, 1, 10, 10}, 3, "L,SG_TOPO,1;5,5!15,-8!3,4!", {1, -3, 20, 10}},
        // X_MIN and Y_MIN both 0: the first point is the box.
        {"C,_TL_,0;30,40;31,41;29,42;", {0, 0, 100, 100}, 3, "C,SG_TOPO,0;30,40!1,1!-1,2!", {29, 40, 31, 42}},
        {"M,_TL_,0,A4 _TL_;1,2;", {1, 1, 1, 1}, 1, "M,SG_TOPO,0,A4 SG_TOPO;1,2!", {1, 1, 1, 2}},
        {"sans point-virgule", {0, 0, 0, 0}, 0, "", {0, 0, 0, 0}},
    };
    for (const auto& c : kCas) {
        // The box is both input and output of ConstruitContour, so each case works on a copy and
        // the table stays as written.
        long boite[4] = {c.boite[0], c.boite[1], c.boite[2], c.boite[3]};
        std::string texte;
        EXPECT_EQ(ConstruitContour(c.entree, "SG_TOPO", boite, texte), c.n) << c.entree;
        EXPECT_EQ(texte, c.texte);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(boite[k], c.apres[k]) << c.entree << " " << k;
    }
    // The line type is what stands before the '|'. An empty text falls back to SG_AUTRE, while a
    // text with nothing before its bar is kept whole.
    EXPECT_EQ(TypeLigneContour(""), "SG_AUTRE");
    EXPECT_EQ(TypeLigneContour("SG_TOPO|Topographie"), "SG_TOPO");
    EXPECT_EQ(TypeLigneContour("|x"), "|x");
    // A line type holding the marker is put in once.
    long b[4] = {0, 0, 0, 0};
    std::string t;
    // The replacement text "_TL_X" contains the marker "_TL_" again. Searching from the start
    // after each replacement would find it once more and lengthen the text without end, so the
    // search has to go on after the inserted part.
    ConstruitContour("C,_TL_,0;1,1;2,2;3,3;", "_TL_X", b, t);
    EXPECT_EQ(t.substr(0, 10), "C,_TL_X,0;");
}

TEST(Contours, ZoomSize)
{
    // The size is one and a half times the longer side, and 0 when that side is under 30. A box of
    // 100 by 40 gives 150, one of 30 by 0 gives 45, and one of 29 by 10 gives 0.
    EXPECT_EQ(TailleZoom(0, 0, 29, 10), 0);
    EXPECT_EQ(TailleZoom(0, 0, 100, 40), 150);
    EXPECT_EQ(TailleZoom(0, 0, 40, 100), 150);
    EXPECT_EQ(TailleZoom(0, 0, 30, 0), 45);
}

TEST(Contours, LayoutListReading)
{
    // A layout takes five fields: the "$MEP" mark, the name, the values kept after the name, the
    // insertion and the scale. The list puts the scale first, and the reserved "DER$" record
    // doesn't appear in it.
    const std::vector<std::string> champs = {
        "$MEP", "A4",   "1,0", "INS,600000,2200000,100,21,29.7", "ECH,500",
        "$MEP", "DER$", "0",   "INS,1,1,100,1,1",                "ECH,100",
        "$MEP", "A3",   "2,0", "INS,600100,2200100,50,42,29.7",  "ECH,200"};
    const std::string liste = TexteMiseEnPages("L-IIE:", champs);
    EXPECT_EQ(liste, "PROJECTION=L-IIE:\r\nECH,500;A4:1,0\tINS,600000,2200000,100,21,29.7\r\n"
                     "ECH,200;A3:2,0\tINS,600100,2200100,50,42,29.7\r\n");
    // One layout record is listed too.
    EXPECT_EQ(TexteMiseEnPages("", {"$MEP", "A4", "1", "INS,1,2,100,3,4", "ECH,5"}),
              "PROJECTION=\r\nECH,5;A4:1\tINS,1,2,100,3,4\r\n");
    // An empty line stops; short lines, lines without INS and flat ones are
    // left out.
    const ListeMiseEnPage l = LitListeMiseEnPage(
        "projection= L-93 \r\nECH,500;A4:1,0\tINS,600000,2200000,100,21,29.7\r\ncourte\r\n"
        "ECH,100;SANS:1,0\tX\r\nECH,100;PLAT:1,0\tINS,1,2,100,3,0\r\n\r\nECH,200;A3:2,0\tINS,1,2,3,4,5\r\n");
    EXPECT_TRUE(l.projectionDonnee);
    EXPECT_EQ(l.projection, "L-93");
    // An assert rather than an expect, since the lines below read pages[0].
    ASSERT_EQ(l.pages.size(), 1u);
    EXPECT_EQ(l.pages[0].nom, "A4");
    EXPECT_EQ(l.pages[0].echelle, 500);
    EXPECT_EQ(l.pages[0].hauteur, 29.7);
}

// ------------------------------------------------------------- the page

TEST_F(Centros, StoringContoursAsksBeforeReplacing)
{
    CDialGesUlme* d = fenetre("AF-1234");
    ASSERT_NE(d, nullptr);
    CDialCentros& p = d->m_DialCentros;
    ASSERT_GE(p.m_Liste.itemCount(), 1);
    // The row current after loading is the one the queries of this test look up by its number.
    EXPECT_EQ(p.m_IndexCourant, 100001);
    const char* triangle = "C,_TL_,0;700010,6600020;700110,6600020;700060,6600120;";
    // An empty OBJECT: no question; the box is the contour's.
    EXPECT_EQ(p.StoreContour(triangle, 2), 1);
    EXPECT_EQ(ligne("X_MIN, Y_MIN, X_MAX, Y_MAX, OBJECT", "\"Index\" = 100001"),
              "700010|6600020|700110|6600120|C,SG_TOPO,0;700010,6600020!100,0!50,100!}");
    // Two points: nothing stored.
    EXPECT_EQ(p.StoreContour("C,_TL_,0;1,1;2,2;", 0), 0);
    const char* carre = "L,_TL_,0;700000,6600000;700200,6600000;700200,6600300;";
    struct Cas {
        int reponse;
        const char* objet;
        const char* boite;
    };
    const std::string premier = "C,SG_TOPO,0;700010,6600020!100,0!50,100!}";
    const std::string second = "L,SG_TOPO,0;700000,6600000!200,0!200,300!}";
    // The order of the answers matters, as each one works on the row left by the one before.
    // Cancel keeps the triangle, No adds the second contour behind it, and Yes then removes both
    // and stores the second alone.
    for (const Cas& c : {Cas{ui::IDCANCEL, "", ""}, Cas{ui::IDNO, "+", "700000|6600000|700200|6600300"},
                         Cas{ui::IDYES, "=", "700000|6600000|700200|6600300"}}) {
        ui::Driver pilote;
        // The call blocks on the question until it is answered, so the action and its answer are
        // both queued before run starts.
        pilote.call([&] { p.StoreContour(carre, 2); }).answer(c.reponse);
        pilote.run(p.hwnd());
        ASSERT_EQ(pilote.boxes().size(), 1u);
        // The literal is cut after \xE9 because a hexadecimal escape takes every hex digit that
        // follows: the letters c and d would otherwise become part of the character's number.
        EXPECT_EQ(pilote.boxes()[0].text,
                  "Effacer les pr\xE9" "c\xE9" "dents CONTOURS ASSOCIES avant d'ajouter celui-\xE7i\nANNULER pour Laisser en l'\xE9tat");
        const std::string objet = ligne("OBJECT", "\"Index\" = 100001");
        const std::string boite = ligne("X_MIN, Y_MIN, X_MAX, Y_MAX", "\"Index\" = 100001");
        if (c.reponse == ui::IDCANCEL) {
            EXPECT_EQ(objet, premier);
            EXPECT_EQ(boite, "700010|6600020|700110|6600120");
        } else if (c.reponse == ui::IDNO) {
            // Contours are simply put end to end, each closed by its own '}'. The second box
            // encloses the first, which is why No and Yes lead to the same four values.
            EXPECT_EQ(objet, premier + second);
            EXPECT_EQ(boite, c.boite);
        } else {
            EXPECT_EQ(objet, second);
            EXPECT_EQ(boite, c.boite);
        }
    }
}

TEST_F(Centros, PortalRowIsMadeOnceAndTitled)
{
    CDialGesUlme* d = fenetre("AF-1234");
    ASSERT_NE(d, nullptr);
    CDialCentros& p = d->m_DialCentros;
    // Cleared so that the check at the end proves that storing a contour marks the affair as
    // modified.
    d->m_ModifAffaire = 0;
    for (const char* c : {"C,_TL_,0;1000,2000;1100,2000;1100,2100;", "C,_TL_,0;5,5;15,5;15,15;"}) {
        // Bit 1 of m_Capture sends the next contour to the portal row instead of the current one.
        // StoreContour clears it, so it has to be set again for each contour.
        p.m_Capture |= 1;
        EXPECT_EQ(p.StoreContour(c, 2), 1);  // no question: the portal row is replaced
        EXPECT_EQ(p.m_Capture & 1, 0);
    }
    EXPECT_EQ(ligne("count(*)", "NOM_CHT = 'GEOFONCIER' COLLATE BINARY"), "1");
    // Only the second contour is left, with its points relative to (5,5): 15,5 becomes 10,0 and
    // 15,15 becomes 10,10.
    EXPECT_EQ(ligne("REF_ARC, TITRE_CHT, OBJECT", "NOM_CHT = 'GEOFONCIER' COLLATE BINARY"),
              "AF-1234|AF-1234 (GEOFONCIER)|C,SG_TOPO,0;5,5!10,0!10,10!}");
    EXPECT_EQ(d->m_ModifAffaire & 1, 1u);
    // The sample's row is left as it was.
    EXPECT_EQ(ligne("ifnull(OBJECT, '')", "\"Index\" = 100001"), "");
}

TEST_F(Centros, NewRowFromTheListMenuIsNumberedAndBelongsToTheAffair)
{
    CDialGesUlme* d = fenetre("AF-1234");
    ASSERT_NE(d, nullptr);
    CDialCentros& p = d->m_DialCentros;
    // The condition "1" is true for every row, so this lists all the numbers in use before the new
    // row is made; the new number is searched for in it below.
    const std::string avant = ligne("group_concat(\"Index\")", "1");
    ASSERT_EQ(ligne("count(*)", "REF_ARC = 'AF-1234' COLLATE BINARY"), "1");
    // The first load sets the row height to 18 (the list view adds its
    // one-pixel line to the row).
    EXPECT_EQ(p.m_Liste.ItemHeight(), 18);
    RECT rangee{};
    ASSERT_TRUE(p.m_Liste.itemRect(0, rangee, ui::LVIR_BOUNDS));
    EXPECT_EQ(rangee.bottom - rangee.top, 19);
    d->show(sys::SW_SHOW);
    p.show(sys::SW_SHOW);  // the page in front, as its tab would
    std::string colonne;
    ui::Driver pilote;
    pilote.rightClickCell(IDC_CEN_LISTE, 0, 0)
        .menu(1)  // "Nouvel Enregistrement": a blank row, its editor open
        .call([&] {
            ASSERT_NE(p.m_Liste.m_pEditWnd, nullptr);
            EXPECT_EQ(p.m_Liste.m_nCurItem, 1);
            // Moves the cell editor one column on; the title read next shows that it landed on
            // TITRE_CHT, so the text typed goes there.
            p.m_Liste.SetCurrentSubItemOffset(1);
            colonne = p.m_Liste.columnTitle(p.m_Liste.m_nCurSubItem);
            p.m_Liste.m_pEditWnd->setText("Leve topo");
            EXPECT_NE(p.ModifEnCoursOk(), 0);  // leaving the record writes it
        });
    pilote.run(p.hwnd());
    ASSERT_FALSE(pilote.menus().empty());
    EXPECT_NE(pilote.menus()[0].items.find("Nouvel Enregistrement"), std::string::npos);
    // The record has to be written without any message or question to the user.
    EXPECT_TRUE(pilote.boxes().empty());
    EXPECT_EQ(ligne("count(*)", "REF_ARC = 'AF-1234' COLLATE BINARY"), "2");
    // The new row took a number of its own, beside the sample's rows.
    const std::string nouveau = ligne("\"Index\"", "REF_ARC = 'AF-1234' COLLATE BINARY AND \"Index\" <> 100001");
    EXPECT_EQ(ligne("count(*)", "\"Index\" = " + nouveau), "1");
    EXPECT_EQ(avant.find(nouveau), std::string::npos) << avant << " / " << nouveau;
    EXPECT_EQ(colonne, "TITRE_CHT");
    // The name left blank is stored as an empty text and not as NULL, since ifnull would then have
    // shown 'null' before the bar.
    EXPECT_EQ(ligne("ifnull(NOM_CHT, 'null'), TITRE_CHT", "\"Index\" = " + nouveau), "|Leve topo");
    EXPECT_EQ(p.m_Liste.itemCount(), 2);
}

TEST_F(Centros, MapCapturesAskTheirShapeAndStoreWhatComesBack)
{
    vfVar.VersionGeoportail = 2.0;
    CDialGesUlme* d = fenetre("AF-1234");
    ASSERT_NE(d, nullptr);
    CDialCentros& p = d->m_DialCentros;
    // Building the map is enough to make it the current one, as the next assert checks; the page
    // sends its scripts to it from then on.
    CarteEssai carte;
    ASSERT_EQ(CGeolocDlg::Courante(), &carte);
    // Clicks a button of the page and returns the script it sent to the map. Older scripts are
    // cleared first, so an empty result means that this click sent none.
    auto bouton = [&](int id) {
        carte.scripts.clear();
        joue(p, [&] { p.send(ui::WM_COMMAND, static_cast<ui::WParam>(id), 0); });
        return carte.scripts.empty() ? std::string() : carte.scripts.back();
    };
    // R_G: a rectangle; its corners become the current row's box.
    EXPECT_EQ(bouton(IDC_CEN_RG), "GetForme('rectangle');");
    EXPECT_EQ(CGeolocDlg::m_TypeForme, 0);
    joue(p, [&] {
        // The map answers with ENDFORME once the shape is drawn. The corners given are the lower
        // right and the upper left, so the box must be sorted: x from 618100.4 to 618300.2 and y
        // from 6754100.7 to 6754400.9, then truncated.
        EXPECT_EQ(d->GesulmeCmde("ENDFORME", ("rectangle:" + surCarte(618300.2, 6754100.7) + ";" +
                                              surCarte(618100.4, 6754400.9))
                                                 .c_str()),
                  "OK");
    });
    EXPECT_EQ(ligne("X_MIN, Y_MIN, X_MAX, Y_MAX, ifnull(OBJECT, '')", "\"Index\" = 100001"),
              "618100|6754100|618300|6754400|");
    // C_G: a polygon added to the current row's contours.
    EXPECT_EQ(bouton(IDC_CEN_CG), "GetForme('polygon');");
    EXPECT_EQ(p.m_Capture & 1, 0);
    // The page's polygon: "x y" points between commas.
    const std::string poly = "polygon:POLYGON((" + surCarte(618150.5, 6754150.5, " ") + "," +
                             surCarte(618250.5, 6754150.5, " ") + "," + surCarte(618200.5, 6754350.5, " ") + "))";
    joue(p, [&] { d->GesulmeCmde("ENDFORME", poly.c_str()); });
    const std::string objet = ligne("OBJECT", "\"Index\" = 100001");
    EXPECT_EQ(objet.rfind("C,", 0), 0u) << objet;
    EXPECT_EQ(points(objet), (std::vector<std::pair<long, long>>{{618150, 6754150}, {618250, 6754150}, {618200, 6754350}}))
        << objet;
    // The same polygon text is used for both captures; no portal row yet shows that C_G wrote to
    // the current row alone.
    EXPECT_EQ(ligne("count(*)", "NOM_CHT = 'GEOFONCIER' COLLATE BINARY"), "0");
    // G_G: the polygon goes to the affair's portal row.
    EXPECT_EQ(bouton(IDC_CEN_GG), "GetForme('polygon');");
    // The bit stays set between the click and the shape's return, as it is what tells the two
    // captures apart when ENDFORME arrives.
    EXPECT_EQ(p.m_Capture & 1, 1);
    joue(p, [&] { d->GesulmeCmde("ENDFORME", poly.c_str()); });
    EXPECT_EQ(p.m_Capture & 1, 0);
    EXPECT_EQ(ligne("REF_ARC, TITRE_CHT", "NOM_CHT = 'GEOFONCIER' COLLATE BINARY"), "AF-1234|AF-1234 (GEOFONCIER)");
    EXPECT_EQ(points(ligne("OBJECT", "NOM_CHT = 'GEOFONCIER' COLLATE BINARY")),
              (std::vector<std::pair<long, long>>{{618150, 6754150}, {618250, 6754150}, {618200, 6754350}}));
}

TEST_F(Centros, ZoomCentresOnTheBoxWithItsSize)
{
    AcadEssai acad;
    // The global host pointer is kept and put back at the end, because acad is a local and the
    // pointer would outlive it.
    CAcadFunctions* avant = vfVar.pAcadFunctions;
    vfVar.pAcadFunctions = &acad;
    CDialGesUlme* d = fenetre("AF-1234");
    ASSERT_NE(d, nullptr);
    joue(d->m_DialCentros, [&] { d->m_DialCentros.OnZoom(); });  // 618200 6754300 618600 6754700
    // The box is 400 by 400, so the size is 400 * 1.5 = 600 and the centre lies 200 from each
    // side, at 618400, 6754500.
    EXPECT_EQ(acad.taille, 600);
    EXPECT_EQ(acad.centre[0], 618400);
    EXPECT_EQ(acad.centre[1], 6754500);
    EXPECT_EQ(acad.projection, CtesProj::g_PROJDefGesulme);
    // The box becomes 29 by 10, just under the limit of 30, which gives a size of 0. The page
    // works on the rows it has loaded, so it is loaded again after this change made behind its
    // back.
    shell("UPDATE GCHTMinMax SET X_MAX = 618229, Y_MAX = 6754310 WHERE \"Index\" = 100001;");
    d->m_DialCentros.UpdateDialog("AF-1234", 1);
    joue(d->m_DialCentros, [&] { d->m_DialCentros.OnZoom(); });
    EXPECT_EQ(acad.taille, 0);
    vfVar.pAcadFunctions = avant;
}

void coinsAttendus(const std::string& objet);

TEST_F(Centros, LayoutsBecomeContoursReplaceThenAppend)
{
    CDialGesUlme* d = fenetre("AF-1234");
    ASSERT_NE(d, nullptr);
    // A contour already in the row makes the page ask its question before the first layout is
    // stored.
    shell("UPDATE GCHTMinMax SET OBJECT = 'C,X,0;1,1!1,0!0,1!}' WHERE \"Index\" = 100001;");
    d->m_DialCentros.UpdateDialog("AF-1234", 1);
    // The hook is a plain function pointer, which a lambda can become only if it captures nothing;
    // the text therefore has to be static to be reached from it.
    static std::string liste;
    liste = "PROJECTION=L-IIE:\r\n"
            "ECH,500;A4:1,0\tINS,600000.5,2200000.25,100,21,29.7\r\n"
            "ECH,250;A3:1,0\tINS,601000,2201000,37.5,42,29.7\r\n"
            "court\r\n";
    CDialCentros::s_EditeListe = [](const std::string& titre, std::string& texte) {
        EXPECT_EQ(titre, "Laissez Uniquement les MEP que vous voulez conserver (Effacez les Autres)");
        texte = liste;
        return true;
    };
    ui::Driver pilote;
    pilote.call([&] { d->m_DialCentros.AjouteMiseEnPages(); }).answer(ui::IDYES);
    pilote.run(d->m_DialCentros.hwnd());
    EXPECT_EQ(pilote.boxes().size(), 1u);  // the first layout asks, the next appends
    const std::string objet = ligne("OBJECT", "\"Index\" = 100001");
    ASSERT_EQ(objet.find("C,X,0;"), std::string::npos) << objet;
    // One contour's '}' followed by the next one's "M," marks the border between the two layouts.
    // The second text starts one character further on, after the brace.
    const std::size_t second = objet.find("}M,");
    ASSERT_NE(second, std::string::npos) << objet;
    EXPECT_EQ(objet.rfind("M,SG_TOPO,0,A4;", 0), 0u) << objet;
    EXPECT_EQ(objet.compare(second + 1, 15, "M,SG_TOPO,0,A3;"), 0) << objet;

    coinsAttendus(objet);
}

// The two layouts at (600000.5, 2200000.25) and (601000, 2201000) of
// L-IIE:, scales 500 and 250, angles 100 and 37.5 grads, 21 x 29.7 and
// 42 x 29.7, stored as two contours in objet: their corners against cs2cs
// for the insertion points and Python for the formula.
void coinsAttendus(const std::string& objet)
{
    const std::size_t second = objet.find("}M,");
    ASSERT_NE(second, std::string::npos) << objet;
    // The insertion points by cs2cs (NTF with the same three-parameter
    // shift), the corners by Python's reading of the formula.
    int rc = -1;
    tavik::test::writeHostFile(tavik::test::rootPath() + "/ins.txt", "600000.5 2200000.25\n601000 2201000\n");
    // cs2cs reads the two points from the file and gives them in EPSG:2154, Lambert-93, the plane
    // in which the stored corners are compared.
    const std::string l93 = tavik::test::runProgram(
        {"/usr/bin/cs2cs", "-f", "%.4f", "+proj=lcc", "+lat_1=46.8", "+lat_0=46.8", "+lon_0=0", "+k_0=0.99987742",
         "+x_0=600000", "+y_0=2200000", "+a=6378249.2", "+rf=293.4660212936269", "+pm=paris",
         "+towgs84=-168,-60,320", "+units=m", "+to", "EPSG:2154", tavik::test::rootPath() + "/ins.txt"},
        &rc);
    ASSERT_EQ(rc, 0) << l93;
    // Lengths on paper times scale / 100 give ground lengths, and an angle of 100 grads means no
    // rotation. The first page, 21 x 29.7 at 500, covers 105 by 148.5, so its corners are (x,y),
    // (x,y+148.5), (x+105,y+148.5) and (x+105,y). The second is turned by 37.5 - 100 = -62.5
    // grads.
    const std::string script =
        "import math,sys\n"
        "pts=[list(map(float,l.split()[:2])) for l in sys.argv[1].strip().splitlines()]\n"
        "pages=[(500,100,21,29.7),(250,37.5,42,29.7)]\n"
        "for (x,y),(e,a,w,h) in zip(pts,pages):\n"
        "  r=(a-100)*math.pi/200; s=math.sin(r)*e/100; c=math.cos(r)*e/100\n"
        "  p2=(x-s*h,y+c*h); p3=(p2[0]+c*w,p2[1]+s*w); p4=(x+c*w,y+s*w)\n"
        "  print(' '.join('%.3f %.3f'%q for q in [(x,y),p2,p3,p4]))\n";
    const std::string attendu = tavik::test::runProgram({"/usr/bin/python3", "-c", script, l93}, &rc);
    ASSERT_EQ(rc, 0) << attendu;
    std::vector<double> v;
    // The C form of the numbers, whatever the process's locale.
    for (const char *q = attendu.c_str(), *e = q + attendu.size(); q < e;) {
        double x = 0;
        const auto r = std::from_chars(q, e, x);
        // from_chars doesn't skip blanks, so it fails on each space or line end; the scan then
        // moves on by one character and tries again.
        if (r.ec != std::errc()) {
            ++q;
            continue;
        }
        v.push_back(x);
        q = r.ptr;
    }
    // Two layouts of four corners, two values each.
    ASSERT_EQ(v.size(), 16u) << attendu;
    std::vector<std::pair<long, long>> lus = points(objet.substr(0, second + 1));
    const auto b = points(objet.substr(second + 1));
    lus.insert(lus.end(), b.begin(), b.end());
    ASSERT_EQ(lus.size(), 8u) << objet;
    for (std::size_t k = 0; k < 8; ++k) {
        // Stored coordinates are whole numbers while Python's have decimals, so a difference of up
        // to one unit is accepted.
        EXPECT_NEAR(lus[k].first, v[2 * k], 1.0) << k;
        EXPECT_NEAR(lus[k].second, v[2 * k + 1], 1.0) << k;
    }
}

TEST_F(Centros, LayoutsOfAChantierFileListedThenStored)
{
    // A chantier file of the affair's row, as the chantier program writes
    // it: its page layouts in "$MEP", one of them the reserved "DER$".
    ASSERT_TRUE(sys::createDirectories("C:\\GES\\MEP"));
    ASSERT_TRUE(sys::replaceFile("C:\\GES\\MEP\\Plans.cht",
                                 "'Chantier des planches\r\n"
                                 "$VARCHT;TITRE;Planches\r\n"
                                 "$GESULME;PROJECTION;L-IIE:\r\n"
                                 "$MEP;A4;1,0;INS,600000.5,2200000.25,100,21,29.7;ECH,500\r\n"
                                 "$MEP;DER$;0;INS,1,1,100,1,1;ECH,100\r\n"
                                 "$MEP;A3;1,0;INS,601000,2201000,37.5,42,29.7;ECH,250\r\n"
                                 "VAR;NIVEAU;1\r\n"));
    // The row must name the chantier file before the window is opened, since the page finds the
    // layouts through the row it loads.
    shell("UPDATE GCHTMinMax SET NOM_CHT = 'C:\\GES\\MEP\\Plans.cht', OBJECT = NULL WHERE \"Index\" = 100001;");
    CDialGesUlme* d = fenetre("AF-1234");
    ASSERT_NE(d, nullptr);
    static std::string montre;
    montre.clear();
    CDialCentros::s_EditeListe = [](const std::string&, std::string& texte) {
        montre = texte;
        // The user names the layouts' projection, then keeps every layout.
        texte = "PROJECTION=L-IIE:" + texte.substr(std::string("PROJECTION=").size());
        return true;
    };
    ui::Driver pilote;
    pilote.call([&] { d->m_DialCentros.AjouteMiseEnPages(); }).answer(ui::IDYES);
    pilote.run(d->m_DialCentros.hwnd());
    // This is the text as it was shown, before the edit: the "DER$" layout of the file is not
    // offered.
    EXPECT_EQ(montre, "PROJECTION=\r\nECH,500;A4:1,0\tINS,600000.5,2200000.25,100,21,29.7\r\n"
                      "ECH,250;A3:1,0\tINS,601000,2201000,37.5,42,29.7\r\n");
    const std::string objet = ligne("OBJECT", "\"Index\" = 100001");
    EXPECT_EQ(objet.rfind("M,SG_TOPO,0,A4;", 0), 0u) << objet;
    coinsAttendus(objet);
}

TEST_F(Centros, AttachingUpdatesTheAffairsRowAndTheEditorGetsOnePath)
{
    CDialGesUlme* d = fenetre("AF-1236");
    ASSERT_NE(d, nullptr);
    CDialCentros& p = d->m_DialCentros;
    ASSERT_TRUE(sys::createDirectories("C:\\GES\\AF 1236"));
    // The name holds blanks and quotes on purpose, to follow it through the base, the chantier
    // file and the editor's arguments.
    ASSERT_TRUE(sys::replaceFile("C:\\GES\\AF 1236\\Plan \"A\".cht", "$GENERAL;TITRE;Plan\r\n"));
    CDialCentros::s_ChoixChantier = [](Cchantier& c) {
        c.m_NomCht = "C:\\GES\\AF 1236\\Plan \"A\".cht";
        c.m_Titre = "Plan du parc";
        return static_cast<int>(ui::IDOK);
    };
    const std::string avant = ligne("count(*)", "1");
    joue(p, [&] { p.OnAttache(); });
    // Counted against the number of rows before, so the test doesn't depend on how many the sample
    // holds.
    EXPECT_EQ(ligne("count(*)", "1"), std::to_string(std::stoi(avant) + 1));
    const std::string nom = ligne("NOM_CHT", "TITRE_CHT = 'Plan du parc' COLLATE BINARY");
    ASSERT_FALSE(nom.empty());
    joue(p, [&] { p.OnAttache(); });  // the same chantier: its row updated
    EXPECT_EQ(ligne("count(*)", "1"), std::to_string(std::stoi(avant) + 1));
    std::string fichier = tavik::test::readHostFile(sys::hostPath("C:\\GES\\AF 1236\\Plan \"A\".cht"));
    // Attaching also writes the affair's reference into the chantier file, not just into the base.
    EXPECT_NE(fichier.find("AF-1236;"), std::string::npos) << fichier;

    static std::vector<std::string> lance;
    CDialCentros::s_Lance = [](const std::vector<std::string>& args) {
        lance = args;
        return 1;
    };
    joue(p, [&] { p.OnEdite(); });
    // The path travels as one argument of its own: the blanks and quotes in it neither split it
    // nor need escaping.
    ASSERT_EQ(lance.size(), 2u);
    EXPECT_EQ(lance[0], "EDIT");
    EXPECT_NE(lance[1].find("Plan \"A\""), std::string::npos) << lance[1];
}

TEST_F(Centros, CapturesInTheCadHost)
{
    AcadEssai acad;
    CAcadFunctions* avant = vfVar.pAcadFunctions;
    vfVar.pAcadFunctions = &acad;
    CDialGesUlme* d = fenetre("AF-1234");
    ASSERT_NE(d, nullptr);
    CDialCentros& p = d->m_DialCentros;
    // R_A: the box from two corners, truncated toward zero.
    {
        ui::Driver pilote;
        pilote.click(IDC_CEN_RA);
        pilote.run(p.hwnd());
    }
    EXPECT_EQ(ligne("X_MIN, Y_MIN, X_MAX, Y_MAX, ifnull(OBJECT, '')", "\"Index\" = 100001"),
              "700000|6600000|700200|6600300|");
    // C_A: the first contour replaces, the next are appended.
    acad.objets = {"C,_TL_,0;10,10;20,10;20,20;", "L,CONTOUR,3;8,8;12,8;12,30;"};
    {
        ui::Driver pilote;
        pilote.click(IDC_CEN_CA);
        pilote.run(p.hwnd());
    }
    // The box starts as 10,10 to 20,20 and the second contour widens it to 8,8 and 20,30. That
    // contour has no "_TL_" marker, so it keeps its own line type CONTOUR. 12,30 is stored as 4,22
    // from its first point 8,8.
    EXPECT_EQ(ligne("X_MIN, Y_MIN, X_MAX, Y_MAX, OBJECT", "\"Index\" = 100001"),
              "8|8|20|30|C,SG_TOPO,0;10,10!10,0!10,10!}L,CONTOUR,3;8,8!4,0!4,22!}");
    // G_A: to the portal row.
    acad.objets = {"C,_TL_,0;1,1;3,1;3,3;"};
    {
        ui::Driver pilote;
        pilote.click(IDC_CEN_GA);
        pilote.run(p.hwnd());
    }
    EXPECT_EQ(ligne("OBJECT", "NOM_CHT = 'GEOFONCIER' COLLATE BINARY"), "C,SG_TOPO,0;1,1!2,0!2,2!}");
    EXPECT_EQ(p.m_Capture, 0);
    // The whole list is compared, so an extra prompt, a missing one or a change in their order
    // would fail here.
    EXPECT_EQ(acad.invites, (std::vector<std::string>{"\nCoin Bas Gauche de la boite : ", "\nCoin Haut Droit de la boite : ",
                                                      "\nSelectionnez les Contour(s)/Mep/Objet \xE0 m\xE9moriser : ",
                                                      "\nSelectionnez le Contour Geofoncier \xE0 m\xE9moriser : "}));
    vfVar.pAcadFunctions = avant;
}
