// The editor's computations: the coordinates of a line, the word-list
// replacement against Python's str.replace, the time formats against
// Python's time.strftime, headers and footers, the go-to arithmetic.
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"
#include "tools/tavikpad/Coordonnees.h"
#include "tools/tavikpad/Dialogues.h"
#include "tools/tavikpad/Impression.h"
#include "tools/tavikpad/MotsRemplace.h"

using tavik::test::readHostFile;
using tavik::test::rootPath;
using tavik::test::runProgram;
using tavik::test::writeHostFile;

namespace {

// Returns what Python printed even when it failed: EXPECT_EQ only records the failure, so the
// caller's comparison still runs. rc starts at -1 so that a code never filled in counts as a
// failure.
std::string python(const std::string& code)
{
    int rc = -1;
    const std::string out = runProgram({"/usr/bin/python3", "-c", code}, &rc, 60000);
    EXPECT_EQ(rc, 0) << out;
    return out;
}

}  // namespace

TEST(Coordonnees, TheLinesOfTheTable)
{
    // The caret counts only in the third case: column 10 of "P1 10.5 20.25 3.5" is the point
    // inside 20.25, so reading starts with that whole number and 10.5 is left out. A line with a
    // single number gives an empty text, not half a point.
    struct Cas {
        const char* ligne;
        int caret;
        const char* texte;
    } cas[] = {
        {"X=100.5 Y=200.25", 0, "100.50,200.25"},
        {"X,Y,Z: 10,20,30", 0, "10.00,20.00,30.00"},
        {"P1 10.5 20.25 3.5", 10, "20.25,3.50"},
        {"1,2,3", 0, "1.00,2.00,3.00"},
        {"seulement 12.5", 0, ""},
        {"x = 1 y = 2 z = 3", 0, "1.00,2.00,3.00"},
        {"XY 5 6", 0, "5.00,6.00"},
        {"", 0, ""},
    };
    for (const Cas& c : cas) {
        int colonne = -1;
        EXPECT_EQ(tavikpad::lit_coordonnees(c.ligne, colonne, c.caret), c.texte) << c.ligne;
    }
}

TEST(Coordonnees, TheCharactersLParam)
{
    // 65 << 16 is 0x00410000, so 'A' gives 0xC0410001, a negative value once held in 32 signed
    // bits.
    EXPECT_EQ(tavikpad::parametre_caractere('A'), static_cast<std::int32_t>(0xC0000001u + (65u << 16)));
    // A byte above 127 is a negative character.
    EXPECT_EQ(tavikpad::parametre_caractere(static_cast<char>(0xE9)),
              static_cast<std::int32_t>(0xC0000001u + (static_cast<std::uint32_t>(-23) << 16)));
}

TEST(MotsRemplace, LinesOfTheWordList)
{
    // A second separator ends the replacement and the rest is a comment; blanks and the line end
    // are trimmed from "  xyz \t\r\n". An empty replacement is read as valid, but an empty word or
    // a missing separator refuses the line. Spaces inside a word stay part of it.
    struct Cas {
        const char* ligne;
        bool lu;
        const char* mot;
        const char* par;
    } cas[] = {
        {"abc!xyz!comment", true, "abc", "xyz"},
        {"abc!  xyz \t\r\n", true, "abc", "xyz"},
        {"abc!", true, "abc", ""},
        {"sans separateur", false, "", ""},
        {"!xyz", false, "", ""},
        {"a b!c d!", true, "a b", "c d"},
    };
    for (const Cas& c : cas) {
        tavikpad::MotRemplace m;
        EXPECT_EQ(tavikpad::lit_ligne_mots(c.ligne, '!', m), c.lu) << c.ligne;
        if (c.lu) {
            EXPECT_EQ(m.mot, c.mot) << c.ligne;
            EXPECT_EQ(m.remplacement, c.par) << c.ligne;
        }
    }
}

TEST(MotsRemplace, TheListAgainstPythonOnRandomTexts)
{
    // The seed is fixed, so each run tries the same texts and a failing trial number can be
    // reproduced.
    std::mt19937 g(92);
    const std::string alphabet = "abcAB ,.\n";
    // The lines act in order, each on the result of the one before. "zz" cannot occur, as the
    // alphabet has no z and no replacement adds a small one, so it covers the absent word. " a "
    // keeps its blanks as a word while its replacement is trimmed to "Z".
    const std::string mots = "ab!X\nBa!yy!note\nc!\n a !  Z  \nzz!q\n";
    writeHostFile(rootPath() + "/mots.txt", mots);
    for (int essai = 0; essai < 20; ++essai) {
        std::string texte;
        for (int i = 0; i < 400; ++i) texte += alphabet[g() % alphabet.size()];
        // Only "c!" depends on this flag: with true each c is deleted, with false the line is
        // skipped.
        for (const bool vide : {false, true}) {
            std::string t = texte;
            tavikpad::remplace_serie(t, mots, '!', true, vide);
            writeHostFile(rootPath() + "/texte.txt", texte);
            // The same list applied by Python, in the file's order; an
            // absent word is passed over, an empty replacement only when
            // allowed.
            const std::string attendu = python(
                "import sys\n"
                "t=open(sys.argv[0] if False else '" + rootPath() + "/texte.txt',newline='').read()\n"
                "for l in open('" + rootPath() + "/mots.txt',newline='').read().split('\\n'):\n"
                "  if '!' not in l: continue\n"
                "  m,r=l.split('!',1)\n"
                "  if not m: continue\n"
                "  r=r.split('!',1)[0] if '!' in r else r.strip(' \\t')\n"
                "  if r=='' and not " + std::string(vide ? "True" : "False") + ": continue\n"
                "  if m in t: t=t.replace(m,r)\n"
                "sys.stdout.write(t)\n");
            EXPECT_EQ(t, attendu) << "essai " << essai << " vide " << vide;
        }
    }
}

TEST(MotsRemplace, AListThatGrowsTheTextWithoutEndIsGivenUp)
{
    // Each line doubles the text: 40 of them would make a terabyte.
    std::string mots;
    for (int i = 0; i < 40; ++i) mots += "x!xx\n";
    std::string t = "a x b";
    // After n lines the text would hold 4 + 2^n bytes. Twenty lines make 1,048,580, just past the
    // 1 << 20 passed as the bound, so the answer is -1.
    EXPECT_EQ(tavikpad::remplace_serie(t, mots, '!', true, false, 1 << 20), -1);
    // Giving up must leave the caller's text as it was, without the doublings already worked out.
    EXPECT_EQ(t, "a x b");
    // Under the bound the same lines apply.
    EXPECT_EQ(tavikpad::remplace_serie(t, mots.substr(0, 5 * 3), '!', true, false), 3);
    // Each list line is five characters, so the first 15 are three lines and the single x becomes
    // 2, 4, then 8. The 3 returned counts lines applied; the single replacements would be 1 + 2 +
    // 4 = 7.
    EXPECT_EQ(t, "a xxxxxxxx b");
}

TEST(Impression, TimeFormatsAgainstPythonsStrftime)
{
    const std::time_t t = 1'800'000'000;  // 2027-01-15
    const std::string formats = "%d|%m|%Y|%y|%H|%M|%S|%j|%w|%I|%%";
    // Python is asked for gmtime, so the local zone must be UTC for both sides to show the same
    // hour. tzset makes the C library take up the new TZ.
    setenv("TZ", "UTC", 1);
    tzset();
    const std::string nous = tavikpad::formate_temps(formats, t);
    const std::string python_ = python("import time,sys\nsys.stdout.write(time.strftime('" + formats +
                                       "',time.gmtime(1800000000)))");
    EXPECT_EQ(nous, python_);
    // The French tables.
    EXPECT_EQ(tavikpad::formate_temps("%x", t), "15/01/2027");
    EXPECT_EQ(tavikpad::formate_temps("%c", t), "15/01/2027 08:00:00");
    EXPECT_EQ(tavikpad::formate_temps("%A %B", t), "vendredi janvier");
    // A result that is too long comes back empty, not cut short.
    EXPECT_EQ(tavikpad::formate_temps(std::string(200, 'a'), t), "");
}

TEST(Impression, HeaderAndFooterCodes)
{
    setenv("TZ", "UTC", 1);
    tzset();
    const std::time_t t = 1'800'000'000;
    // Both kinds of code are expanded in one text: "&p" and "&t" give the page and the title, and
    // "%c" goes through the French time formats.
    EXPECT_EQ(tavikpad::texte_marge("P:&p le %c &t", 3, "C:\\a.txt", "a.txt", t), "P:3 le 15/01/2027 08:00:00 a.txt");
    // Only the first "&p" is the page.
    EXPECT_EQ(tavikpad::texte_marge("&p / &p &f", 2, "C:\\a.txt", "a.txt", t), "2 / &p C:\\a.txt");
}

TEST(Goto, LinesAndPositions)
{
    // "ab\r\ncde\r\n\r\nf": lines at 0, 4, 9, 11.
    tavikpad::CGoto g({0, 4, 9, 11}, 12, 0, 0);
    EXPECT_EQ(g.PositionDeLigne(0), 0);
    EXPECT_EQ(g.PositionDeLigne(1), 0);
    EXPECT_EQ(g.PositionDeLigne(2), 4);
    EXPECT_EQ(g.PositionDeLigne(4), 11);
    int ligne = 0, colonne = 0;
    g.LigneDePosition(6, ligne, colonne);
    EXPECT_EQ(ligne, 2);
    EXPECT_EQ(colonne, 2);
    g.LigneDePosition(11, ligne, colonne);
    EXPECT_EQ(ligne, 4);
    EXPECT_EQ(colonne, 0);
}


// ------------------------------------------------------- the CAD host's input window

#include "fundal/state/FundalSeg.h"
#include "platform/sys/window.h"

TEST(Coordonnees, TheHostsViewAfterItsStatusBarAndADeadWorkerCleared)
{
    // Windows with default procedures stand for the host, since the search goes by what can be
    // seen from outside, such as classes and captions.
    sys::registerClass("AfxMDIFrame", sys::defWindowProc);
    sys::registerClass("msctls_statusbar32", sys::defWindowProc);
    sys::registerClass("AfxFrameOrView", sys::defWindowProc);
    g_pSQuorzTAVIK->hWndDoc = 0;
    const sys::Hwnd principale =
        sys::createWindow("AfxMDIFrame", "cadconsole - [Plan.dxf]", sys::WS_VISIBLE, {0, 0, 800, 600});
    const sys::Hwnd vue = sys::createWindow("AfxFrameOrView", "", sys::WS_CHILD | sys::WS_VISIBLE, {0, 0, 700, 500},
                                            principale, 0xE900);
    sys::createWindow("msctls_statusbar32", "", sys::WS_CHILD | sys::WS_VISIBLE, {0, 580, 800, 600}, principale, 1);
    // A worker thread that no longer exists.
    pvg->ThreadWynId[3] = 0x7FFFFFF0;
    sys::Hwnd trouvee = 0;
    // By the drawing's name in a "VEK:" caption, and by the host's caption.
    EXPECT_EQ(tavikpad::fenetre_saisie("VEK:plan Calculs", &trouvee), vue);
    EXPECT_EQ(trouvee, principale);
    // The search itself empties the slot, as no thread has the number stored there.
    EXPECT_EQ(pvg->ThreadWynId[3], 0);
    EXPECT_EQ(tavikpad::fenetre_saisie("TavikPad", &trouvee), vue);
    sys::destroyWindow(principale);
    EXPECT_EQ(tavikpad::fenetre_saisie("TavikPad", &trouvee), 0u);
}

// ------------------------------------------------------- the preview

#include "platform/ui/Driver.h"
#include "tools/tavikpad/Ressources.h"

TEST(Apercu, FromPageThreeTwoPagesOnIsLeftOnPageFive)
{
    std::vector<int> dessinees;
    tavikpad::CApercu a(6, 3, [&](ui::Canvas&, int page) { dessinees.push_back(page); }, 0);
    ui::Driver d;
    // The clicks are queued before doModal, which plays them once the dialog runs: page 3 goes to
    // 4, then 5, and the dialog closes without printing.
    d.click(tavikpad::IDC_APERCU_SUIVANTE).click(tavikpad::IDC_APERCU_SUIVANTE).click(tavikpad::IDC_APERCU_FERMER);
    a.doModal();
    EXPECT_EQ(a.m_nPage, 5);
    EXPECT_FALSE(a.m_bImprime);
    // An ASSERT, because back() on an empty vector is undefined.
    ASSERT_FALSE(dessinees.empty());
    EXPECT_EQ(dessinees.back(), 5);
    // Pages outside the document are brought back inside it.
    tavikpad::CApercu b(2, 9, nullptr, 0);
    EXPECT_EQ(b.m_nPage, 2);
}

TEST(Options, SeventeenTabStopsAndNineteenLinesAreRefused)
{
    tavikpad::Options o(0);
    ui::Driver d;
    // A refused OK leaves the dialog open, so the whole script acts on one dialog. The 16 typed in
    // the second attempt is still there when the third is accepted. The pairs 16/17 and 19/20 fix
    // both limits.
    d.type(tavikpad::IDC_TABSTOPS, "17").click(ui::IDOK);                                      // refused
    d.type(tavikpad::IDC_TABSTOPS, "16").type(tavikpad::IDC_LIGNES, "19").click(ui::IDOK);   // refused
    d.type(tavikpad::IDC_LIGNES, "20").click(ui::IDOK);
    EXPECT_EQ(o.doModal(), ui::IDOK);
    EXPECT_EQ(o.m_nTabStops, 16);
    EXPECT_EQ(o.m_nLignes, 20);
}
