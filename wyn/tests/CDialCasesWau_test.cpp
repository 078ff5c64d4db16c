// The WAU symbol tablets driven as a user would: the page model, the cells
// and their variants, the chooser, the commands sent, the grid's colours in
// its canvas, the registry value, the fold timer, the LISP symbols, the
// FLAGS menu and the buttons.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cad/Application.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/keystate.h"
#include "platform/sys/registry.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Driver.h"
#include "platform/ui/ListView.h"
#include "platform/ui/dump.h"
#include "wyn/host/EnvoiMenus.h"
#include "wyn/host/EtatPalettes.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/styles/CDialCasesWau.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/tests/Imprime.h"
#include "wyn/tests/StylesAides.h"
#include "platform/sys/files.h"
#include "widgal/chantier/Cchantier.h"

namespace {

using stylestest::crlf;
using stylestest::ecrit;

// Page 1: appel 100, cells 1 to 12; element 104 belongs to page 2.
const std::string kTable = crlf({
    "N,1,3,VOIRIE",
    "N,2,1,VEGETAL",
    "P,1,PAGE1,0,100,1,12{TIT!Première page}",
    "S,101,1,1ARBRE,VEGETAL{TIT!Arbre}",
    "S,101,1,2ARBRE,VEGETAL",
    "L,102,3,ROUTE,VOIRIE{TIT!Route}",
    "E,103,5,TEXTE1,VOIRIE,STANDARD,3.0,1.0,0.0",
    "S,105,2,POTEAU,VOIRIE",
    "L,106,1,CHEMIN,VOIRIE{TIT!Sentier forestier}",
    "L,112,4,HAIE,VEGETAL",
    "P,2,PAGE2,0,200,0,3",
    "S,104,1,BORNE,VOIRIE",
    "L,201,1,ARBRE",
});

// Filled by enregistre while a test runs; tests clear it before each step they measure, so a stale
// command cannot satisfy a later expectation.
std::vector<std::string> g_envois;
// Stands in for SendMenuCommand through the wau_envoi pointer, so that commands are recorded and
// never run. Tests that depend on a command's effect must therefore produce that effect
// themselves, as is done with modtxt in the FLAGS test.
int enregistre(const char* macro, int)
{
    // A null macro is stored as an empty string, because a std::string cannot be built from a null
    // pointer.
    g_envois.emplace_back(macro ? macro : "");
    return 1;
}

// Each test starts from a fresh host, drawing, symbol table and command recorder. The tablets, the
// page names, the current cell and the load stage are globals, so what SetUp sets and TearDown
// restores is what keeps the tests independent of their order.
struct Tablette : ::testing::Test {
    void SetUp() override
    {
        cad::createHostWindows();
        cad::newDocument();
        _print = imprimeTest;
        // Bit 4 of the load stage stands for a loaded drawing. Without it a change of input mode
        // leaves the LISP symbols unwritten, as the variants test shows by clearing it.
        etape_chargement |= 4;
        sys::RegKey cle;
        profil_cle("Vek DialMenus", true, cle);
        // A page name already held here wins over the one stored in the drawing, so a name left by
        // an earlier test would decide the page that a tablet opens on.
        for (std::string& n : noms_pages) n.clear();
        charge(kTable);
        g_envois.clear();
        wau_envoi = enregistre;
        CDialCasesWau::boutons_souris = 1;
    }
    void TearDown() override
    {
        // The tablets go first, then the waiting messages are dispatched, and only then is the
        // table deleted: no window message is handled here after the table is gone.
        for (int i = 0; i < 4; ++i) wau_tablette_detruit(i);
        pompe();
        delete dialcarto_ecran;
        dialcarto_ecran = nullptr;
        wau_envoi = SendMenuCommand;
        wau_case_courante = nullptr;
        etape_chargement &= ~4;
        CDialCasesWau::boutons_souris = 1;
        // An Escape typed in a tablet would cancel the next test's LISP.
        sys::getAsyncKeyState(sys::VK_ESCAPE);
        cad::shutdownHost();
    }
    static void charge(const std::string& table)
    {
        // Deleting a null pointer is harmless, so this serves both the first load and a reload. A
        // test that reloads destroys its tablet beforehand, since the table is replaced under it.
        delete dialcarto_ecran;
        dialcarto_ecran = new dialcarto("dialcarto", 0);
        // ChargeTables takes no argument: the path has to be in the object before it is called.
        std::strcpy(dialcarto_ecran->wau, ecrit("TAB.WAU", table).c_str());
        dialcarto_ecran->ChargeTables();
    }
    static void pompe()
    {
        // Drains the queue without blocking. The zero window and the zero range filter nothing
        // out, and the loop ends when no message is left.
        sys::Msg m;
        while (sys::peekMessage(m, 0, 0, 0, sys::PM_REMOVE)) sys::dispatchMessage(m);
    }
    // Tablet n opened and expanded (not by the mouse).
    static CDialCasesWau* ouvre(int n)
    {
        // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and cannot be
        // used in a function that returns one. The test goes on after a failure here, hence the
        // null check below and the ASSERT_TRUE(t) in the callers.
        EXPECT_EQ(wau_tablette_ouvre(n), 1);
        CDialCasesWau* t = wau_tablette(n);
        if (t) t->SetRepli(2);
        return t;
    }
    // The names of the cells ("-" empty).
    static std::vector<std::string> noms(const CDialCasesWau& t)
    {
        // The index in the result is the cell's index in the tablet, so "-" keeps the place of an
        // empty cell and position 0 is the zoning line BYLAYER.
        std::vector<std::string> v;
        for (const auto& c : t.cases) v.emplace_back(c ? c->nom : "-");
        return v;
    }
};

// Builds the command expected from a click or a choice: genre is the cell's kind (2 symbol, 6
// line, 7 text style) and n the element number, not the cell's. ssnom(6, 102) ends in "6 0 102"
// for ROUTE, which is cell 2.
std::string ssnom(int genre, int n)
{
    // These are two real control characters, unlike the "^C^C" of other commands, which is
    // printable text. A \x escape swallows every hexadecimal digit that follows it, so the next
    // character must not be 0 to 9 or A to F; the parenthesis ends it here.
    return "*\x03\x03(exi_typ \"SSNOM\" -2) " + std::to_string(genre) + " 0 " + std::to_string(n);
}

// A cell's text as painted, its ground and its ink.
struct Vue {
    bool trouvee = false;
    ui::Color fond = 0, encre = 0;
};
// Finds the first text operation that equals texte exactly, then walks back through the drawing
// order to the latest fill under it, which is the ground seen behind the text. Exact comparison
// matters: "4" must not be found inside another label.
Vue vue(const ui::Canvas& c, const std::string& texte)
{
    const auto& ops = c.ops();
    for (size_t i = 0; i < ops.size(); ++i) {
        if (ops[i].kind != ui::Canvas::Kind::Text || ops[i].text != texte) continue;
        Vue v;
        v.trouvee = true;
        v.encre = ops[i].color;
        // Counts down from i - 1 to 0. The test comes before the decrement, so the unsigned index
        // does not wrap inside the loop, and nothing is visited when the text is the first
        // operation.
        for (size_t j = i; j-- > 0;) {
            const ui::Rect& r = ops[j].rect;
            // Only the top left corner of the text has to lie in the fill, with left and top
            // included and right and bottom excluded, so that a neighbouring cell that merely
            // touches the text is not taken for its ground.
            if (ops[j].kind == ui::Canvas::Kind::Fill && r.left <= ops[i].rect.left && r.right > ops[i].rect.left &&
                r.top <= ops[i].rect.top && r.bottom > ops[i].rect.top) {
                v.fond = ops[j].color;
                break;
            }
        }
        return v;
    }
    // No such text: trouvee stays false and both colours stay 0. The expected grounds in this file
    // are all non-zero, so a colour check alone also fails on a missing label.
    return {};
}

}  // namespace

// Follows one tablet through page 1, compression, page 2 and back, then a table without pages. The
// number of cells comes from the page's last cell: 12 gives 13 entries with cell 0, and 3 gives 4.
TEST_F(Tablette, ThePageModelUncompressedAndCompressed)
{
    CDialCasesWau* t = ouvre(0);
    ASSERT_TRUE(t);
    ui::ComboBox pages(t->item(IDC_WAU_PAGE));
    ASSERT_EQ(pages.count(), 2);
    // The entry is the page name, followed by a colon and the title when the page line has a TIT
    // text; PAGE2 has none and appears bare.
    EXPECT_EQ(pages.lbText(0), "PAGE1:Première page");
    EXPECT_EQ(pages.lbText(1), "PAGE2");
    EXPECT_EQ(t->page_texte, "PAGE1");
    EXPECT_EQ(t->page_numero, 1);
    EXPECT_EQ(t->appel, 100);
    // Cells 1 to 12 for the elements 101 to 112; 104 is on another page.
    EXPECT_EQ(noms(*t), (std::vector<std::string>{"BYLAYER", "1ARBRE", "ROUTE", "TEXTE1", "-", "POTEAU", "CHEMIN", "-",
                                                  "-", "-", "-", "-", "HAIE"}));
    // Cell 0 does not come from the table: it is the provisional zoning line, with a kind, a plane
    // and a title of its own.
    const wau_case& zonage = *t->cases[0];
    EXPECT_EQ(zonage.genre, 1);
    EXPECT_STREQ(zonage.nom_plan, "$$ZONAGE");
    EXPECT_STREQ(zonage.titre, "Ligne Provisoire de Zonage ");
    const wau_case& route = *t->cases[2];
    EXPECT_EQ(route.genre, 6);
    // The page's appel plus the cell's position: 100 + 2 = 102. The colour is the third field of
    // the element's line.
    EXPECT_EQ(route.numero, 102);
    EXPECT_EQ(route.couleur, 3);
    EXPECT_STREQ(route.titre, "Route");
    EXPECT_STREQ(route.nom_plan, "VOIRIE");
    EXPECT_EQ(t->cases[3]->genre, 7);
    EXPECT_EQ(t->cases[5]->genre, 2);
    // Compressed: the filled cells packed behind cell 0.
    ui::Driver d;
    // Compression removes the empty cells and so changes the indices: POTEAU moves from 5 to 4 and
    // HAIE from 12 to 6. The elements themselves are unchanged.
    d.check(IDC_WAU_COMPRESSE, true);
    d.run(t->hwnd());
    EXPECT_EQ(noms(*t), (std::vector<std::string>{"BYLAYER", "1ARBRE", "ROUTE", "TEXTE1", "POTEAU", "CHEMIN", "HAIE"}));
    // The other page; then back, uncompressed.
    d.select(IDC_WAU_PAGE, 1);
    d.run(t->hwnd());
    EXPECT_EQ(t->page_texte, "PAGE2");
    EXPECT_EQ(noms(*t), (std::vector<std::string>{"BYLAYER", "ARBRE"}));
    // Choosing a page stores its name in the drawing, under a key that ends in the tablet's
    // number, as well as in the slot of noms_pages with that number.
    EXPECT_EQ(Dicrvar("autocad", "NomPageWau_0"), "PAGE2");
    EXPECT_EQ(noms_pages[0], "PAGE2");
    d.check(IDC_WAU_COMPRESSE, false);
    d.run(t->hwnd());
    EXPECT_EQ(noms(*t), (std::vector<std::string>{"BYLAYER", "ARBRE", "-", "-"}));

    // A table without pages: two entries that name no page, cell 0 alone.
    wau_tablette_detruit(0);
    // The old tablet has just been destroyed, so t is dangling until it is assigned again from
    // ouvre.
    charge(crlf({"L,1,1,ROUTE"}));
    t = ouvre(0);
    ASSERT_TRUE(t);
    ui::ComboBox vides(t->item(IDC_WAU_PAGE));
    ASSERT_EQ(vides.count(), 2);
    EXPECT_EQ(vides.lbText(0), "$LIGNES$:Table des Lignes");
    EXPECT_EQ(vides.lbText(1), "$SYMB$:Table des Symboles");
    EXPECT_EQ(t->page_numero, 0);
    EXPECT_EQ(noms(*t), std::vector<std::string>{"BYLAYER"});
}

// Clicks go through the grid by column and are checked in three places: the command sent, the fold
// that follows it, and the current cell. The order of the rows matters, since the checks after the
// loop look at the last click of each kind.
TEST_F(Tablette, ClicksSendTheirCommandsAndMakeTheCurrentCell)
{
    CDialCasesWau* t = ouvre(0);
    ASSERT_TRUE(t);
    ui::Driver d;
    // Row 0: the label column, then cells 0 to 9.
    const struct {
        // The label column shifts the grid by one, so column c is cell c - 1: column 3 is cell 2,
        // ROUTE, element 102.
        int colonne;
        std::string envoi;  // "" nothing sent
    } cas[] = {
        {2, ssnom(2, 101)},
        {3, ssnom(6, 102)},
        {4, ssnom(7, 103)},
        {6, ssnom(2, 105)},
        {1, "*^C^C(exi_typ \"SSFIX\" -3) 6 0 BYLAYER"},
        {5, ""},  // an empty cell
        {0, ""},  // the label column
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.colonne);
        g_envois.clear();
        // A click that sends a command folds the tablet, so each pass has to unfold it again.
        t->SetRepli(2);
        d.clickCell(IDC_WAU_GRILLE, 0, c.colonne);
        d.run(t->hwnd());
        if (c.envoi.empty()) {
            EXPECT_TRUE(g_envois.empty());
            continue;
        }
        ASSERT_EQ(g_envois.size(), 1u);
        EXPECT_EQ(g_envois[0], c.envoi);
        // The mask keeps the state (1 folded, 2 unfolded) and drops bit 8, which appears when
        // hovering unfolds the tablet.
        EXPECT_EQ(t->repli & 7, 1);  // folded
    }
    // The zoning line does not become current; the last symbol, line and
    // style clicked do.
    EXPECT_EQ(t->courantes[0], 105);
    // Slots 0, 1 and 2 hold the element number of the last symbol, line and style. Symbol 101 was
    // clicked first and 105 after it, so slot 0 ends at 105.
    EXPECT_EQ(t->courantes[1], 102);
    EXPECT_EQ(t->courantes[2], 103);
    ASSERT_TRUE(wau_case_courante);
    // The zoning line leaves those three slots alone but does become the global current cell. The
    // clicks that follow it, on an empty cell and on the label column, do not replace it.
    EXPECT_STREQ(wau_case_courante->nom, "BYLAYER");
    // The figure mode "Substitution": a line cell sends SSUBSTITUE.
    t->SetRepli(2);
    g_envois.clear();
    d.select(IDC_WAU_FIGURE, "Substitution").clickCell(IDC_WAU_GRILLE, 0, 3);
    d.run(t->hwnd());
    // This command carries no element number, so which cell was clicked is checked through
    // wau_case_courante instead.
    EXPECT_EQ(g_envois, std::vector<std::string>{"*\x03\x03SSUBSTITUE"});
    ASSERT_TRUE(wau_case_courante);
    EXPECT_STREQ(wau_case_courante->nom, "ROUTE");
    EXPECT_STREQ(wau_case_courante->titre, "Route");
    EXPECT_STREQ(wau_case_courante->nom_plan, "VOIRIE");
}

// The blank is what starts a search. A number is tried with the page's appel added, then as it
// stands; a name is found whatever its case; * and ? make it a pattern.
TEST_F(Tablette, TheChooserByNumberNameAndPattern)
{
    CDialCasesWau* t = ouvre(0);
    ASSERT_TRUE(t);
    const struct {
        const char* tape;
        bool entree;
        std::string envoi;
    } cas[] = {
        {"5 ", false, ssnom(2, 105)},      // appel + 5
        {"2", true, ssnom(6, 102)},        // Enter appends the blank
        {"201 ", false, ssnom(6, 201)},    // 301 missing: the plain number
        {"arbre ", false, ssnom(6, 201)},  // the line before the symbol
        {"POTEAU ", false, ssnom(2, 105)},
        {"texte1 ", false, ssnom(7, 103)},
        {"9 ", false, ""},                 // nothing at 109 nor at 9
        {"INCONNU ", false, ""},
        {"12", false, ""},                 // no blank yet
    };
    // Typing 5 and a blank tries 100 + 5 = 105 and finds POTEAU. Typing 201 tries 301, which does
    // not exist, then 201. Typing 12 without a blank sends nothing although element 112 exists.
    for (const auto& c : cas) {
        SCOPED_TRACE(c.tape);
        g_envois.clear();
        ui::Driver d;
        d.type(IDC_WAU_CHOIX, c.tape);
        if (c.entree) d.key(ui::VK_RETURN);
        d.run(t->hwnd());
        if (c.envoi.empty()) EXPECT_TRUE(g_envois.empty());
        else EXPECT_EQ(g_envois, std::vector<std::string>{c.envoi});
    }
    // The text put back without its blank.
    EXPECT_EQ(t->itemText(IDC_WAU_CHOIX), "12");

    // Patterns: the list of matches, one chosen.
    const struct {
        const char* tape;
        // A row reads kind, name padded to ten characters, title and number; the kind is 0 for a
        // symbol and 1 for a line. An empty list means that no dialog is expected at all.
        std::vector<std::string> lignes;
        int choisie;
        std::string envoi;
    } motifs[] = {
        {"AR* ", {"1!ARBRE     !  201"}, 0, ssnom(6, 201)},
        {"*ARB ", {"0!1ARBRE    !Arbre  101", "1!ARBRE     !  201"}, 0, ssnom(2, 101)},
        {"*forest ", {}, -1, ""},
        {"**forest ", {"1!CHEMIN    !Sentier forestier  106"}, 0, ssnom(6, 106)},
        {"?OUTE ", {"1!ROUTE     !Route  102"}, -1, ""},  // cancelled
    };
    // "AR*" is held to the start of the name and misses 1ARBRE, while "*ARB" finds the text
    // anywhere in it. One star does not look into titles, so "*forest" finds nothing; two stars
    // do, and find "Sentier forestier". A single match still opens the list.
    for (const auto& m : motifs) {
        SCOPED_TRACE(m.tape);
        g_envois.clear();
        ui::Driver d;
        std::vector<std::string> vues;
        std::string titre;
        d.type(IDC_WAU_CHOIX, m.tape);
        if (!m.lignes.empty()) {
            // The steps are queued and played by d.run. This one has to come after the typing and
            // before the closing, because the list can be read only while the modal dialog is up.
            d.call([&] {
                ui::Dialog* l = ui::currentModalDialog();
                ASSERT_NE(l, nullptr);
                titre = l->text();
                ui::ComboBox c(l->item(1005));
                for (int i = 0; i < c.count(); ++i) vues.push_back(c.lbText(i));
            });
            if (m.choisie >= 0) d.select(1005, m.choisie).close(ui::IDOK);
            else d.close(ui::IDCANCEL);
        }
        d.run(t->hwnd());
        // When no dialog is expected nothing was read, so both lists are empty and still compare
        // equal.
        EXPECT_EQ(vues, m.lignes);
        if (!m.lignes.empty()) {
            EXPECT_EQ(titre, "Choisissez L'élément désiré");
        }
        if (m.envoi.empty()) EXPECT_TRUE(g_envois.empty());
        else EXPECT_EQ(g_envois, std::vector<std::string>{m.envoi});
    }
}

// The input mode drives three things together: the variant shown in a cell, the Type field and the
// LISP symbol modnbr. The second half goes the other way, from the symbols to the lists of the
// tablet.
TEST_F(Tablette, VariantsFollowTheInputModeAndTheLispSymbols)
{
    CDialCasesWau* t = ouvre(0);
    ASSERT_TRUE(t);
    ui::Driver d;
    // No drawing loaded yet: the symbols are not written.
    etape_chargement &= ~4;
    d.select(IDC_WAU_SAISIE, "3Pts");
    d.run(t->hwnd());
    {
        cad::ResBuf* v = nullptr;
        cad::getSym(u"modnbr", &v);
        // Either no value at all or a value that is not a real shows that nothing was written.
        EXPECT_TRUE(!v || v->restype != cad::RTREAL);
        cad::relRb(v);
    }
    etape_chargement |= 4;
    const struct {
        const char* mode;
        const char* nom;
        const char* type;
        double modnbr;
    } cas[] = {
        {"2Pts", "2ARBRE", "2", 2.0},
        {"3Pts", "1ARBRE", "3", 3.0},  // no variant 3: the next of the cycle
        {"1Pt", "1ARBRE", "1", 1.0},
        {"2Pt+Z", "2ARBRE", "2", 2.3},
        {"diagonale", "1ARBRE", "3", 3.7},
    };
    // In every row the whole part of modnbr is the Type digit, and the fraction tells apart modes
    // that share it: 2.3 for "2Pt+Z" against 2.0 for "2Pts". Element 101 has only variants 1 and
    // 2, so Type 3 goes round to 1ARBRE.
    for (const auto& c : cas) {
        SCOPED_TRACE(c.mode);
        d.select(IDC_WAU_SAISIE, c.mode);
        d.run(t->hwnd());
        ASSERT_TRUE(t->cases[1]);
        EXPECT_STREQ(t->cases[1]->nom, c.nom);
        EXPECT_EQ(t->itemText(IDC_WAU_TYPE), c.type);
        cad::ResBuf* v = nullptr;
        ASSERT_EQ(cad::getSym(u"modnbr", &v), cad::RTNORM);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->restype, cad::RTREAL);
        EXPECT_DOUBLE_EQ(v->resval.rreal, c.modnbr);
        cad::relRb(v);
    }
    EXPECT_STREQ(t->cases[1]->nom_plan, "VEGETAL");
    // A Type that is not a digit stays; the buttons choose the first modes.
    d.type(IDC_WAU_TYPE, "X").click(IDC_WAU_2PTS);
    d.run(t->hwnd());
    // The text X survives and the variant still changes, so the variant follows the mode and not
    // what the Type field shows.
    EXPECT_EQ(t->itemText(IDC_WAU_TYPE), "X");
    EXPECT_STREQ(t->cases[1]->nom, "2ARBRE");

    // The symbols read back when the tablet is shown again.
    auto pose = [](const char16_t* nom, int type, double valeur) {
        // The type chooses the field that is filled. Anything but RTREAL goes through a short, so
        // a fraction given with RTSHORT would be lost.
        cad::ResBuf* v = cad::newRb(static_cast<int16_t>(type));
        if (type == cad::RTREAL) v->resval.rreal = valeur;
        else v->resval.rint = static_cast<short>(valeur);
        cad::putSym(nom, v);
        cad::relRb(v);
    };
    pose(u"modnbr", cad::RTREAL, 2.3);
    pose(u"modsub", cad::RTSHORT, 3);
    pose(u"modlgn", cad::RTSHORT, 8);
    // The symbols are read when the tablet is shown, and opening a tablet that is already visible
    // is refused with 0. It must therefore be hidden first for the new values to be taken.
    t->show(sys::SW_HIDE);
    ASSERT_EQ(wau_tablette_ouvre(0), 1);
    EXPECT_EQ(t->itemText(IDC_WAU_SAISIE), "2Pt+Z");
    EXPECT_EQ(t->itemText(IDC_WAU_SUBSTITUTION), "Substit+Rot");
    EXPECT_EQ(t->itemText(IDC_WAU_FIGURE), "CONTOUR");
    pose(u"modlgn", cad::RTSHORT, 2);
    pose(u"lisp_modfig", cad::RTSHORT, 4);
    t->show(sys::SW_HIDE);
    ASSERT_EQ(wau_tablette_ouvre(0), 1);
    // With modlgn at 8 the figure was CONTOUR. With 2, the value of the polyline button,
    // lisp_modfig decides, and 4 gives "Rect.Boite".
    EXPECT_EQ(t->itemText(IDC_WAU_FIGURE), "Rect.Boite");
}

// Checks the colours as painted rather than as computed. With "No Cases" a label is a letter and
// the cell number; the letter is the first of the name, except for a style, which shows E: TEXTE1
// in cell 3 is "E 3".
TEST_F(Tablette, CellColoursInTheGridsCanvas)
{
    CDialCasesWau* t = ouvre(0);
    ASSERT_TRUE(t);
    ui::Driver d;
    d.select(IDC_WAU_LIBELLES, "No Cases");
    d.run(t->hwnd());
    auto grille = [&] {
        // Pending painting is forced first, otherwise the canvas would still show the state before
        // the last change.
        ui::paintPending();
        return ui::canvasOf(t->item(IDC_WAU_GRILLE));
    };
    const ui::Color blanc = ui::rgb(255, 255, 255);
    {
        // The lambda's deduced return type drops any reference, so c is bound to a copy whose life
        // it extends. It stays a picture of this one painting.
        const ui::Canvas& c = grille();
        const struct {
            const char* texte;
            ui::Color fond, encre;
        } cas[] = {
            {"1 1", blanc, ui::rgb(100, 0, 0)},      // symbol
            {"R 2", blanc, ui::rgb(0, 100, 0)},      // line
            {"E 3", blanc, ui::rgb(0, 0, 100)},      // style: 'E'
            {"4", blanc, ui::rgb(150, 150, 150)},    // empty cell: its position
            {"B 0", blanc, ui::rgb(150, 150, 150)},  // the zoning line
            {"0", ui::rgb(240, 240, 240), ui::rgb(0, 0, 0)},  // the label column
        };
        for (const auto& x : cas) {
            SCOPED_TRACE(x.texte);
            // The label must match to the last character. Cell 1 is "1 1" because the name 1ARBRE
            // begins with a digit.
            const Vue v = vue(c, x.texte);
            ASSERT_TRUE(v.trouvee) << c.text();
            EXPECT_EQ(v.fond, x.fond);
            EXPECT_EQ(v.encre, x.encre);
        }
    }
    // Type letters: blue 200; a TIT text in a name, plane or title: red 200.
    d.type(IDC_WAU_TYPE, "r").type(IDC_WAU_TIT, "veg");
    d.run(t->hwnd());
    {
        const ui::Canvas& c = grille();
        // ROUTE begins with R, so the lower-case "r" matches it. HAIE and 1ARBRE are tinted by
        // their plane VEGETAL, and POTEAU, which matches neither field, stays white.
        EXPECT_EQ(vue(c, "R 2").fond, ui::rgb(255, 255, 200));
        EXPECT_EQ(vue(c, "1 1").fond, ui::rgb(200, 255, 255));   // plane VEGETAL
        EXPECT_EQ(vue(c, "H 12").fond, ui::rgb(200, 255, 255));
        EXPECT_EQ(vue(c, "P 5").fond, blanc);
    }
    d.type(IDC_WAU_TYPE, "H").type(IDC_WAU_TIT, "forest");
    d.run(t->hwnd());
    EXPECT_EQ(vue(grille(), "H 12").fond, ui::rgb(255, 255, 200));
    EXPECT_EQ(vue(grille(), "C 6").fond, ui::rgb(200, 255, 255));  // its title
    // The current cell: yellow.
    d.clickCell(IDC_WAU_GRILLE, 0, 3);
    d.run(t->hwnd());
    // The click has folded the tablet, which hides the grid, so it is unfolded before being
    // painted again.
    t->SetRepli(2);
    EXPECT_EQ(vue(grille(), "R 2").fond, ui::rgb(255, 255, 130));
    // The label modes: what is written, the row height.
    const struct {
        const char* mode;
        const char* texte;
        int hauteur;
    } modes[] = {
        {"Noms", "ROUTE", 19},
        {"NosGen", "R 102", 19},
        {"Nos & Noms", "R 2", 33},
        {"Nos&NosGen&Noms", "R 102", 47},
    };
    // The row height is 5 plus 14 for each line of the label: 19 for one, 33 for two and 47 for
    // three. Every line is painted as a text of its own, which is why a single line can be looked
    // up by itself.
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode);
        d.select(IDC_WAU_LIBELLES, m.mode);
        d.run(t->hwnd());
        EXPECT_TRUE(vue(grille(), m.texte).trouvee) << grille().text();
        EXPECT_EQ(ui::ListView(t->item(IDC_WAU_GRILLE)).rowHeight(), m.hauteur);
    }
}

// The value is a list of twelve numbers: bottom, left, right and top of the folded rectangle, the
// same four for the unfolded one, then columns, compression, label mode and the shared option. A
// shorter list is accepted, and the missing end keeps its defaults.
TEST_F(Tablette, TheRegistryValueReadAndWritten)
{
    {
        sys::RegKey cle;
        ASSERT_TRUE(profil_cle("Vek DialMenus", false, cle));
        ASSERT_EQ(cle.setString("CasesPage1", "300,5,25,200,600"), 0);
        ASSERT_EQ(cle.setString("CasesPage2", "300,5,25,200,600,5,505,250,1,1,2,0"), 0);
    }
    ASSERT_EQ(wau_tablette_ouvre(1), 1);
    const CDialCasesWau* un = wau_tablette(1);
    EXPECT_EQ(un->rect_reduit.left, 5);
    EXPECT_EQ(un->rect_reduit.top, 200);
    EXPECT_EQ(un->rect_reduit.right, 25);
    EXPECT_EQ(un->rect_reduit.bottom, 300);
    EXPECT_EQ(un->rect_deplie.bottom, 600);
    EXPECT_EQ(un->rect_deplie.right, 500);  // the rest at the defaults
    EXPECT_EQ(un->colonnes, "10");
    EXPECT_EQ(wau_option_commune(), 1);
    // The tablet opens folded, so its place on the screen is the folded rectangle.
    const sys::Rect f = un->screenRect();
    EXPECT_EQ(f.left, 5);
    EXPECT_EQ(f.bottom, 300);
    ASSERT_EQ(wau_tablette_ouvre(2), 1);
    const CDialCasesWau* deux = wau_tablette(2);
    EXPECT_EQ(deux->colonnes, "2");  // 1 read: 2
    EXPECT_EQ(deux->compresse, 1);
    EXPECT_EQ(deux->mode_libelle, 2);
    // This option is shared by all the tablets: the last number read for tablet 2 replaces the 1
    // that was in force after tablet 1 was opened.
    EXPECT_EQ(wau_option_commune(), 0);
    EXPECT_EQ(deux->itemText(IDC_WAU_COLONNES), "2");
    // Destroying a tablet writes its value. What is read back below is the corrected and completed
    // list, with the column count 1 stored as 2.
    wau_tablette_detruit(2);
    wau_tablette_detruit(1);
    sys::RegKey cle;
    ASSERT_TRUE(profil_cle("Vek DialMenus", false, cle));
    std::string texte;
    EXPECT_TRUE(profil_lit(cle, "CasesPage2", texte));
    EXPECT_EQ(texte, "300,5,25,200,600,5,505,250,2,1,2,0");
    EXPECT_TRUE(profil_lit(cle, "CasesPage1", texte));
    // The final 0 comes from tablet 2, whose opening changed the shared option; tablet 1 had none
    // in its own value.
    EXPECT_EQ(texte, "300,5,25,200,600,0,500,200,10,0,3,0");
    // Tablet 0 writes "CasesPage".
    ASSERT_EQ(wau_tablette_ouvre(0), 1);
    wau_tablette_detruit(0);
    EXPECT_TRUE(profil_lit(cle, "CasesPage", texte));
}

// Valid numbers are 0 to 3. Opening returns 1 when the tablet becomes visible and 0 when the
// number is out of range or the tablet is already shown, so a caller cannot read 0 as "not open".
TEST_F(Tablette, OpeningRefusedOutOfRangeOrWhenShown)
{
    EXPECT_EQ(wau_tablette_ouvre(4), 0);
    EXPECT_EQ(wau_tablette_ouvre(-1), 0);
    EXPECT_EQ(wau_tablette(4), nullptr);
    EXPECT_EQ(wau_tablette_ouvre(0), 1);
    EXPECT_EQ(wau_tablette_ouvre(0), 0);
    // SCW opens the first tablet not shown and gives it the page name of
    // the drawing.
    Dicwvar("autocad", "NomPageWau_1", "PAGE2");
    SCW();
    EXPECT_TRUE(wau_tablette_visible(1));
    EXPECT_FALSE(wau_tablette(2));
    // Shown again after being hidden; the same object.
    CDialCasesWau* t = wau_tablette(0);
    t->show(sys::SW_HIDE);
    EXPECT_EQ(wau_tablette_ouvre(0), 1);
    // Hiding does not destroy: the same object comes back, so pointers to it hold until
    // wau_tablette_detruit.
    EXPECT_EQ(wau_tablette(0), t);
    EXPECT_EQ(wau_tablette(1)->page_texte, "PAGE2");
    EXPECT_EQ(wau_tablette(1)->itemText(IDC_WAU_PAGE), "PAGE2");
    EXPECT_EQ(noms_pages[1], "PAGE2");
    EXPECT_EQ(noms_pages[0], "PAGE1");
    // A known name is kept.
    Dicwvar("autocad", "NomPageWau_1", "PAGE1");
    pages_wau_noms();
    // noms_pages[1] is already filled, so the drawing's new name PAGE1 is not taken up. A name has
    // to be cleared there before the drawing is consulted again.
    EXPECT_EQ(wau_tablette(1)->page_texte, "PAGE2");
}

// A page chosen in a tablet is kept in the drawing and the chantier; a
// drawing that has none takes the chantier's (its "$autocad" key, third
// field) when the tablet is shown.
TEST_F(Tablette, ThePageOfTheChantierWhenTheDrawingHasNone)
{
    ASSERT_TRUE(sys::createDirectories("C:\\CHT"));
    ASSERT_TRUE(sys::replaceFile("C:\\CHT\\A.CHT", "$VARCHT;TITRE;Essai\r\n$autocad;NomPageWau_0;PAGE2\r\n"));
    // chtdef is a global that outlives the tests, so its name is cleared both before loading this
    // chantier and at the end.
    chtdef.m_NomCht.clear();
    ASSERT_NE(chtdef.Set("C:\\CHT\\A.CHT", 0), 0);
    // An empty string counts as having no page name, which is what lets the chantier's PAGE2
    // through.
    Dicwvar("autocad", "NomPageWau_0", "");
    SCW();
    ASSERT_TRUE(wau_tablette_visible(0));
    EXPECT_EQ(wau_tablette(0)->page_texte, "PAGE2");
    EXPECT_EQ(noms_pages[0], "PAGE2");
    // The drawing's own name comes first.
    wau_tablette_detruit(0);
    // Without this the PAGE2 kept from the first half would win, and the drawing's PAGE1 would not
    // be consulted.
    noms_pages[0].clear();
    Dicwvar("autocad", "NomPageWau_0", "PAGE1");
    SCW();
    EXPECT_EQ(wau_tablette(0)->page_texte, "PAGE1");
    chtdef.m_NomCht.clear();
}

// Hovering starts a timer that compares the cursor with the tablet's rectangle at each tick: two
// ticks inside unfold it and three outside fold it. The waits are counted in ticks of 30, so
// changing the timer's period means changing them too.
TEST_F(Tablette, TheFoldTimerAndTheHelpLines)
{
    // Opened directly and not through ouvre, which would unfold it and leave nothing for the timer
    // to do.
    ASSERT_EQ(wau_tablette_ouvre(0), 1);
    CDialCasesWau* t = wau_tablette(0);
    const sys::Hwnd h = t->hwnd();
    ui::Driver d;
    ui::setCursorPos({10, 250});
    d.hover(IDC_WAU_TYPE);
    d.run(h);
    EXPECT_EQ(t->itemText(IDC_WAU_TITRE), "Couleur Bleu :V=proj.Vectoriel; A=Appli; E=tExtes; autre=1ere Lettre du Nom");
    EXPECT_TRUE(t->minuterie_active);
    d.wait(30);
    d.run(h);
    EXPECT_EQ(t->repli & 15, 1);  // one tick: not yet
    d.wait(30);
    d.run(h);
    // State 2 is unfolded; bit 8 comes with it when the timer did the unfolding.
    EXPECT_EQ(t->repli & 15, 2 | 8);
    sys::Rect r = t->screenRect();
    EXPECT_EQ(r.right, t->rect_deplie.right);
    EXPECT_EQ(r.bottom, t->rect_deplie.bottom);
    // The focus may be on the chooser itself or on a child of it, such as the edit field of a
    // combo box.
    EXPECT_TRUE(ui::isDescendant(t->item(IDC_WAU_CHOIX), sys::getFocus()));
    EXPECT_TRUE(sys::isWindowVisible(t->item(IDC_WAU_GRILLE)));
    // 4 pixels outside counts as inside; beyond, three ticks fold it.
    ui::setCursorPos({r.right + 3, r.top + 50});
    d.wait(120);
    d.run(h);
    EXPECT_EQ(t->repli & 15, 2 | 8);
    ui::setCursorPos({r.right + 10, r.top + 50});
    // Two ticks outside are not enough; the wait of 30 that follows makes the third.
    d.wait(60);
    d.run(h);
    EXPECT_EQ(t->repli & 15, 2 | 8);
    d.wait(30);
    d.run(h);
    EXPECT_EQ(t->repli & 15, 1);
    r = t->screenRect();
    EXPECT_EQ(r.right, t->rect_reduit.right);
    EXPECT_FALSE(sys::isWindowVisible(t->item(IDC_WAU_GRILLE)));
    // Moving the window changes the rectangle of its state.
    sys::moveWindow(h, sys::Rect{30, 240, 50, 340});
    EXPECT_EQ(t->rect_reduit.left, 30);
    EXPECT_EQ(t->rect_reduit.top, 240);
    EXPECT_EQ(t->rect_reduit.right, 50);
    EXPECT_EQ(t->rect_reduit.bottom, 340);
    EXPECT_EQ(t->rect_deplie.right, 500);
    // Escape is ignored; closing folds.
    t->SetRepli(2);
    d.type(IDC_WAU_TYPE, "").key(ui::VK_ESCAPE);
    d.run(h);
    EXPECT_EQ(t->repli & 7, 2);
    sys::sendMessage(h, ui::WM_CLOSE, 0, 0);
    EXPECT_EQ(t->repli & 7, 1);
    // Closing only folds: the window is still there and goes on being used below.
    EXPECT_TRUE(t->isWindow());
    // Over a new cell: the title line and the preview.
    t->SetRepli(2);
    d.hoverCell(IDC_WAU_GRILLE, 0, 3);
    d.run(h);
    // The line reads cell number, element number, name, plane and then the title after a bar. The
    // bar disappears with an empty title, as for POTEAU further down.
    EXPECT_EQ(t->itemText(IDC_WAU_TITRE), "No=2 : 102 ; ROUTE * VOIRIE | Route");
    ui::paintPending();
    {
        // A closed square of the plug-in's polyline.
        const std::string ligne = ui::canvasOf(t->item(IDC_WAU_APERCU)).text();
        EXPECT_NE(ligne.find("line "), std::string::npos) << ligne;
    }
    {
        // The symbol POTEAU: a reference of its block.
        cad::Database* db = cad::workingDatabase();
        ASSERT_TRUE(db);
        cad::ObjectPtr<cad::BlockTable> bt(db->blockTableId(), cad::OpenMode::Write);
        // The inner block ends the write access to the block table before the hover needs the
        // definition. The record and the circle are closed, not deleted, once they have been
        // added.
        auto* b = new cad::BlockTableRecord;
        b->setName(u"POTEAU");
        cad::ObjectId bid;
        bt->add(bid, b);
        auto* c = new cad::Circle({0, 0, 0}, {0, 0, 1}, 2.0);
        b->appendEntity(c);
        c->close();
        b->close();
    }
    d.hoverCell(IDC_WAU_GRILLE, 0, 6);
    d.run(h);
    EXPECT_EQ(t->itemText(IDC_WAU_TITRE), "No=5 : 105 ; POTEAU * VOIRIE");
    ui::paintPending();
    {
        const std::string symbole = ui::canvasOf(t->item(IDC_WAU_APERCU)).text();
        EXPECT_NE(symbole.find("line "), std::string::npos) << symbole;
        // Framed at 1.2 times its extents (4.8 units), at least 0.005 x the
        // scale 1000.
        EXPECT_GE(std::min(t->apercu.vue->fieldWidth(), t->apercu.vue->fieldHeight()), 5.0 - 1e-9);
        // The circle of radius 2 is 4 units across, and 4 x 1.2 = 4.8 is below the floor of 0.005
        // x 1000 = 5, so the floor applies. The smaller side is measured because the shape of the
        // control can widen the other.
        EXPECT_LT(std::min(t->apercu.vue->fieldWidth(), t->apercu.vue->fieldHeight()), 5.5);
    }
    d.hoverCell(IDC_WAU_GRILLE, 0, 4);
    d.run(h);
    EXPECT_EQ(t->itemText(IDC_WAU_TITRE), "No=3 : 103 ; TEXTE1 * VOIRIE");
    ui::paintPending();
    const std::string apercu = ui::canvasOf(t->item(IDC_WAU_APERCU)).text();
    EXPECT_NE(apercu.find("TEXTE1"), std::string::npos) << apercu;
}

// Covers the controls that act outside the tablet: recorded commands, LISP functions called
// directly, and system variables. The LISP functions are replaced by small ones that store what
// they receive in a global symbol.
TEST_F(Tablette, ButtonsFlagsAndFigures)
{
    CDialCasesWau* t = ouvre(0);
    ASSERT_TRUE(t);
    const sys::Hwnd h = t->hwnd();
    ASSERT_EQ(cad::evalText(u"(defun c:mdlgnARX (n) (setq vu_lgn n)) (defun c:MFIG (n) (setq vu_fig n))"),
              cad::RTNORM);
    auto vu = [](const char16_t* nom) {
        cad::ResBuf* v = nullptr;
        // -1 stands for a missing or non-integer symbol and is not among the expected values, so a
        // call that was never made is not mistaken for "Maille", whose value is 0.
        int n = -1;
        if (cad::getSym(nom, &v) == cad::RTNORM && v && v->restype == cad::RTSHORT) n = v->resval.rint;
        cad::relRb(v);
        return n;
    };
    ui::Driver d;
    d.click(IDC_WAU_STAT).click(IDC_WAU_DYN).click(IDC_WAU_SSCOM).click(IDC_WAU_CENTRO);
    d.run(h);
    EXPECT_EQ(g_envois, (std::vector<std::string>{"(ros1)", "(rod1)", "*^C^C(exi_typ \"SSCOM\" 1) 0", "^C^Csub4"}));
    EXPECT_EQ(t->itemText(IDC_WAU_SUBSTITUTION), "Centroide");
    const struct {
        int bouton;
        const char* figure;
        const char16_t* symbole;
        int valeur;
    } figures[] = {
        {IDC_WAU_POLY, nullptr, u"vu_lgn", 2},  {IDC_WAU_CONTOUR, nullptr, u"vu_lgn", 8},
        {0, "3DFACE", u"vu_lgn", 4},            {0, "Maille", u"vu_fig", 0},
        {0, "Cercle 3Pts", u"vu_fig", 2},       {0, "Substitution", u"vu_fig", 5},
    };
    // Rows that share a symbol expect different values one after the other (2, 8, 4, then 0, 2,
    // 5), so a value left by the previous row cannot pass.
    for (const auto& f : figures) {
        SCOPED_TRACE(f.valeur);
        if (f.bouton) d.click(f.bouton);
        else d.select(IDC_WAU_FIGURE, f.figure);
        d.run(h);
        EXPECT_EQ(vu(f.symbole), f.valeur);
    }
    // B.Mouse sets MBUTTONPAN.
    cad::setVarInt(u"MBUTTONPAN", 0);
    // The box is cleared and then ticked so that a change takes place whatever its state was at
    // the start.
    d.check(IDC_WAU_SOURIS, false).check(IDC_WAU_SOURIS, true);
    d.run(h);
    int pan = 0;
    cad::getVarInt(u"MBUTTONPAN", pan);
    EXPECT_EQ(pan, 1);
    EXPECT_EQ(wau_option_commune(), 1);

    // FLAGS: the entries mirror the values; ATTMODE offers the other two.
    cad::setVarInt(u"ATTREQ", 1);
    // Entries 10, 11 and 12 stand for ATTMODE 0, 1 and 2, and the current value is left out of the
    // menu. With 1 in force, 11 is absent and choosing 12 sets 2.
    cad::setVarInt(u"ATTMODE", 1);
    g_envois.clear();
    t->SetRepli(2);
    d.click(IDC_WAU_FLAGS).menu(12);
    d.run(h);
    ASSERT_EQ(d.menus().size(), 1u);
    const std::string& items = d.menus()[0].items;
    EXPECT_NE(items.find("1 Saisie des Attributs (ATTREQ) [coché]"), std::string::npos) << items;
    EXPECT_NE(items.find("10 Tous les attributs Invisible (ATTMODE)"), std::string::npos) << items;
    EXPECT_EQ(items.find("11 "), std::string::npos) << items;
    EXPECT_NE(items.find("12 Tous les attributs Visible (ATTMODE)"), std::string::npos) << items;
    EXPECT_NE(items.find("--\n20 Insersion Symboles Mode Dynamique (sinon STATIC)\n"), std::string::npos) << items;
    int attmode = 0;
    cad::getVarInt(u"ATTMODE", attmode);
    EXPECT_EQ(attmode, 2);
    EXPECT_EQ(g_envois, std::vector<std::string>{"^C^C_regen"});
    EXPECT_EQ(t->repli & 7, 1);
    d.click(IDC_WAU_FLAGS).menu(1);
    d.run(h);
    // Starts at the value that would be wrong, so a failed read cannot look like a successful
    // toggle. The same is done with attmode and attdia.
    int attreq = 1;
    cad::getVarInt(u"ATTREQ", attreq);
    EXPECT_EQ(attreq, 0);
    // The dynamic mode entry sends the other mode.
    g_envois.clear();
    d.click(IDC_WAU_FLAGS).menu(20);
    d.run(h);
    // The (rod1) sent just before was only recorded, so modtxt has to be set by hand for the menu
    // to see the dynamic mode; the same entry then sends (ros1).
    ASSERT_EQ(cad::evalText(u"(setq modtxt 1)"), cad::RTNORM);
    d.click(IDC_WAU_FLAGS).menu(20);
    d.run(h);
    EXPECT_EQ(g_envois, (std::vector<std::string>{"(rod1)", "(ros1)"}));
    EXPECT_NE(d.menus().back().items.find("20 Insersion Symboles Mode Dynamique (sinon STATIC) [coché]"),
              std::string::npos);

    // ATTDIA toggled; the three modes' entries mirror their symbols and
    // call their functions; the tablet folds after each choice.
    cad::setVarInt(u"ATTDIA", 0);
    ASSERT_EQ(cad::evalText(u"(setq modimp 1 modgrp nil modmot nil)"
                            u"(defun c:imprec () (setq vu_imp 1)) (defun c:attgrp () (setq vu_grp 1))"
                            u"(defun c:motgrp () (setq vu_mot 1))"),
              cad::RTNORM);
    t->SetRepli(2);
    d.click(IDC_WAU_FLAGS).menu(2);
    d.run(h);
    int attdia = 0;
    cad::getVarInt(u"ATTDIA", attdia);
    EXPECT_EQ(attdia, 1);
    EXPECT_EQ(t->repli & 7, 1);
    const std::string& coches = d.menus().back().items;
    EXPECT_NE(coches.find("21 Mode Imrereri  (Symboles et Courbes) [coché]"), std::string::npos) << coches;
    // The line break right after the text proves that there is no tick, since a tick is written
    // between the two. modgrp is nil here, while modimp is 1 and its entry is ticked.
    EXPECT_NE(coches.find("22 Mode de selection/traitement des Attributs = GROUPE\n"), std::string::npos) << coches;
    EXPECT_NE(coches.find("23 Mode de traitement d'une Entite Texte/Attdef MOT par MOT"), std::string::npos);
    EXPECT_EQ(coches.find("23 Mode de traitement d'une Entite Texte/Attdef MOT par MOT [coché]"), std::string::npos);
    const struct {
        int commande;
        const char16_t* symbole;
    } modes[] = {{21, u"vu_imp"}, {22, u"vu_grp"}, {23, u"vu_mot"}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.commande);
        t->SetRepli(2);
        d.click(IDC_WAU_FLAGS).menu(m.commande);
        d.run(h);
        cad::ResBuf* v = nullptr;
        ASSERT_EQ(cad::getSym(m.symbole, &v), cad::RTNORM);
        EXPECT_TRUE(v && v->restype == cad::RTSHORT && v->resval.rint == 1);
        cad::relRb(v);
        EXPECT_EQ(t->repli & 7, 1);
    }
}

// Uses two tablets so close together that the cursor over the second still counts as inside the
// first. The first cannot fold through its own timer, so its folding has to come from the other's
// unfolding.
TEST_F(Tablette, AnotherTabletUnfoldedFoldsTheFirst)
{
    {
        // Tablet 1 beside tablet 0's expanded rectangle, within its margin
        // of 4 pixels: only tablet 1's unfolding folds tablet 0.
        sys::RegKey cle;
        ASSERT_TRUE(profil_cle("Vek DialMenus", false, cle));
        // Tablet 1 starts at x = 502 and tablet 0, unfolded, ends at 500. The cursor is placed at
        // 503 further down, over the first and within 500 + 4 of the second.
        ASSERT_EQ(cle.setString("CasesPage1", "300,502,522,200,550,502,1000,200,10,0,3,1"), 0);
    }
    ASSERT_EQ(wau_tablette_ouvre(0), 1);
    ASSERT_EQ(wau_tablette_ouvre(1), 1);
    CDialCasesWau* a = wau_tablette(0);
    CDialCasesWau* b = wau_tablette(1);
    ui::Driver d;
    ui::setCursorPos({10, 250});
    d.hover(IDC_WAU_TYPE);
    d.run(a->hwnd());
    // Two ticks unfold the tablet. Running the queue after each wait lets the timer message be
    // handled before the next one.
    for (int i = 0; i < 2; ++i) {
        d.wait(30);
        d.run(a->hwnd());
    }
    ASSERT_EQ(a->repli & 15, 2 | 8);
    ui::setCursorPos({503, 250});
    d.hover(IDC_WAU_TYPE);
    d.run(b->hwnd());
    for (int i = 0; i < 4; ++i) {
        d.wait(30);
        d.run(b->hwnd());
    }
    EXPECT_EQ(b->repli & 15, 2 | 8);
    EXPECT_EQ(a->repli & 15, 1);
}

// When compressed, the number of columns comes from the window's width and has to be worked out
// again on each resize; otherwise it is the number chosen by the user, plus the label column.
TEST_F(Tablette, TheCompressedGridFollowsTheWindowWidth)
{
    CDialCasesWau* t = ouvre(0);
    ASSERT_TRUE(t);
    ui::Driver d;
    d.check(IDC_WAU_COMPRESSE, true);
    d.run(t->hwnd());
    const ui::ListView g(t->item(IDC_WAU_GRILLE));
    // Recomputes from the client width at each call, so it can be compared before and after the
    // move. 25 is set aside from the width, and a very narrow grid still gets one column.
    auto tiennent = [&] { return std::max(1, (g.clientRect().right - 25) / t->largeur_colonne); };
    const int large = t->colonnes_grille;
    EXPECT_EQ(large, tiennent());
    EXPECT_EQ(g.columnCount(), large);  // no label column
    // Narrower by half: fewer columns, more rows; the rectangle taken.
    sys::moveWindow(t->hwnd(), sys::Rect{30, 200, 280, 550});
    EXPECT_EQ(t->rect_deplie.left, 30);
    EXPECT_EQ(t->rect_deplie.right, 280);
    EXPECT_LT(t->colonnes_grille, large);
    EXPECT_EQ(t->colonnes_grille, tiennent());
    EXPECT_EQ(g.columnCount(), t->colonnes_grille);
    // The rows are the cells divided by the columns, rounded up: the 7 cells of this page in 3
    // columns would need (7 + 2) / 3 = 3 rows.
    EXPECT_EQ(g.itemCount(),
              static_cast<int>((t->cases.size() + static_cast<size_t>(t->colonnes_grille) - 1) /
                               static_cast<size_t>(t->colonnes_grille)));
    // Uncompressed the columns are the chosen ones, whatever the width.
    d.check(IDC_WAU_COMPRESSE, false);
    d.run(t->hwnd());
    EXPECT_EQ(t->colonnes_grille, 10);
    EXPECT_EQ(g.columnCount(), 11);
}

// The preview's view is set up on the first hover, for the working
// drawing, kept while it stays the working one and set up again for
// another; before set-up a resize of the control does nothing.
TEST_F(Tablette, ThePreviewFollowsTheWorkingDrawing)
{
    CDialCasesWau* t = ouvre(0);
    ASSERT_TRUE(t);
    const sys::Hwnd h = t->hwnd(), apercu = t->item(IDC_WAU_APERCU);
    // Resized before any hover, so no view exists yet and the stored width stays 0. The size is
    // picked up later, when the first hover sets the view up at 120 x 90.
    sys::moveWindow(apercu, sys::Rect{0, 0, 120, 90});
    EXPECT_FALSE(t->apercu.vue);
    EXPECT_EQ(t->apercu.largeur, 0);
    cad::Database* premier = cad::workingDatabase();
    {
        // The symbol POTEAU only in the first drawing.
        cad::ObjectPtr<cad::BlockTable> bt(premier->blockTableId(), cad::OpenMode::Write);
        auto* b = new cad::BlockTableRecord;
        b->setName(u"POTEAU");
        cad::ObjectId bid;
        bt->add(bid, b);
        auto* c = new cad::Circle({0, 0, 0}, {0, 0, 1}, 2.0);
        b->appendEntity(c);
        c->close();
        b->close();
    }
    ui::Driver d;
    d.hoverCell(IDC_WAU_GRILLE, 0, 6);
    d.run(h);
    ui::paintPending();
    ASSERT_TRUE(t->apercu.vue);
    EXPECT_EQ(t->apercu.database, premier);
    EXPECT_EQ(t->apercu.largeur, 120);
    EXPECT_EQ(t->apercu.hauteur, 90);
    EXPECT_NE(ui::snapshot(apercu).text().find("line "), std::string::npos);
    // A mark on the view: kept by a hover in the same drawing.
    t->apercu.vue->setBackground(0x123456);
    d.hoverCell(IDC_WAU_GRILLE, 0, 4);
    d.run(h);
    ui::paintPending();
    // The colour put on the view by hand is still there, which shows that the hover reused the
    // view rather than building another.
    EXPECT_EQ(t->apercu.vue->background(), 0x123456u);
    EXPECT_NE(ui::snapshot(apercu).text().find("TEXTE1"), std::string::npos);
    // Resized once set up: the device follows.
    sys::moveWindow(apercu, sys::Rect{0, 0, 100, 80});
    EXPECT_EQ(t->apercu.largeur, 100);
    EXPECT_EQ(t->apercu.hauteur, 80);
    // Another drawing: a new view for it, where POTEAU is not defined.
    ASSERT_TRUE(cad::newDocument());
    ASSERT_NE(cad::workingDatabase(), premier);
    d.hoverCell(IDC_WAU_GRILLE, 0, 6);
    d.run(h);
    ui::paintPending();
    EXPECT_EQ(t->apercu.database, cad::workingDatabase());
    // The mark has gone and the ground is white again, so this is a new view. It draws no line
    // because the block POTEAU was added to the first drawing only.
    EXPECT_EQ(t->apercu.vue->background(), 0xFFFFFFu);
    EXPECT_EQ(ui::snapshot(apercu).text().find("line "), std::string::npos) << ui::snapshot(apercu).text();
}
