// The text entry dialog driven as a user would (ui::Driver): the proposed
// text, the search modes against Python's accent folding, the 51-word
// stop, the menus without a chantier, the recent dictionaries and the
// history, the editor started without a shell; the traceability filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "fundal/system/DOS.h"
#include "platform/cad/Application.h"
#include "platform/cad/Database.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Driver.h"
#include "testsupport/child.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/drafting/Stexte.h"
#include "wyn/host/Services.h"
#include "wyn/tests/Python.h"

#include <sys/resource.h>

namespace {

std::string dossier_local()
{
    char local[260] = "", reference[260] = "";
    DOS::Tavik_32(local, reference);
    return local;
}

struct Stexte : ::testing::Test {
    void SetUp() override
    {
        cad::createHostWindows();
        cad::newDocument();
        chtdef.m_NomCht.clear();
        sys::createDirectories(dossier_local() + "\\ini");
        local = dossier_local() + "\\ini\\DICOTXT.TXT";
        sys::replaceFile(local, "");
    }
    void TearDown() override
    {
        stexte_libere();
        chtdef.m_NomCht.clear();
        cad::shutdownHost();
    }
    static ui::Dialog& dlg() { return *ui::currentModalDialog(); }
    static std::vector<std::string> mots()
    {
        ui::ListBox l(dlg().item(CStexte::ID_MOTS));
        std::vector<std::string> v;
        for (int i = 0; i < l.count(); ++i) v.push_back(l.text(i));
        return v;
    }
    // One run of the dialog: the steps, then OK.
    static int entre(const std::string& texte, std::string* sortie = nullptr)
    {
        ui::Driver d;
        d.type(CStexte::ID_TEXTE, "").call([&] { dlg().setItemText(CStexte::ID_TEXTE, texte); }).close(ui::IDOK);
        std::string t;
        const int r = c_stexte(t);
        if (sortie) *sortie = t;
        return r;
    }
    std::string local;
};

TEST(StextePropose, TrailingNumberPlusTheIncrement)
{
    struct Cas {
        const char *dernier, *increment, *attendu;
    };
    for (const Cas& c : {Cas{"P009", "1", "P010"}, Cas{"12.50", "1.1", "13.60"}, Cas{"P009", "0", "P009"},
                         Cas{"BORNE", "1", "BORNE"}, Cas{"A99", "1", "A100"}, Cas{"P009", "x", "P009"}})
        EXPECT_EQ(stexte_propose(c.dernier, c.increment), c.attendu) << c.dernier << " " << c.increment;
}

// The newest text comes back with its number increased; 21 texts keep
// the 20 newest; the symbols for LISP.
TEST_F(Stexte, ProposalAndHistory)
{
    std::string t;
    ASSERT_EQ(entre("P009", &t), 1);
    EXPECT_EQ(t, "P009");
    {
        ui::Driver d;
        d.call([] { EXPECT_EQ(dlg().itemText(CStexte::ID_TEXTE), "P010"); }).close(ui::IDOK);
        std::string s;
        EXPECT_EQ(c_stexte(s), 1);
        EXPECT_EQ(s, "P010");
    }
    {
        ui::Driver d;
        d.call([] { dlg().setItemText(CStexte::ID_INCREMENT, "0"); }).close(ui::IDCANCEL);
        std::string s = "X";
        EXPECT_EQ(c_stexte(s), 0);
        EXPECT_EQ(s, "X");
    }
    for (int i = 0; i < 21; ++i) ASSERT_EQ(entre("T" + std::to_string(100 + i)), 1);
    CStexte* d = stexte_dialogue();
    ASSERT_TRUE(d);
    ASSERT_EQ(d->m_Historique.size(), 20u);
    EXPECT_EQ(d->m_Historique.front(), "T120");
    EXPECT_EQ(d->m_Historique.back(), "T101");
}

// "Debut mot" against "N'importe ou" on ROU; typing ECOLE finds the words
// Python's unicodedata folds to it.
TEST_F(Stexte, SearchModesAndAccentFolding)
{
    const std::vector<std::string> mots_dico = {"CHEMIN-ROUTE", "LA ROUTE", "DEROUTE", "école", "ÉCOLE normale",
                                                "écolier", "ecole", "Électrique", "Sainte-Écolâtre"};
    std::string dico;
    // The literals are Windows-1252 (the sources' execution set); Python
    // gets them in UTF-8.
    std::vector<std::string> utf8;
    for (const std::string& m : mots_dico) {
        dico += m + "\r\n";
        utf8.push_back(sys::toUtf8(m));
    }
    sys::replaceFile(local, dico);
    const std::string ref = python(
        "import sys, unicodedata\n"
        "f = lambda w: ''.join(c for c in unicodedata.normalize('NFD', w) if not unicodedata.combining(c)).upper()\n"
        "print('|'.join(sorted(w for w in sys.argv[2:] if f(w).startswith('ECOLE'))))\n",
        "C:\\", utf8);
    std::string attendu = ref.substr(0, ref.find('\n'));
    ui::Driver d;
    d.click(CStexte::ID_DEBUT_MOT)
        .type(CStexte::ID_TEXTE, "rou")
        .call([] {
            const std::vector<std::string> v = mots();
            EXPECT_EQ(v, (std::vector<std::string>{"CHEMIN-ROUTE", "LA ROUTE"}));
        })
        .click(CStexte::ID_PARTOUT)
        .call([] { EXPECT_EQ(mots().size(), 3u); })
        .click(CStexte::ID_DEBUT_LIGNE)
        .call([] { dlg().setItemText(CStexte::ID_TEXTE, ""); })
        .type(CStexte::ID_TEXTE, "ECOLE")
        .call([&] {
            std::string v;
            for (const std::string& m : mots()) v += (v.empty() ? "" : "|") + sys::toUtf8(m);
            // Sorted on the bytes in the dialog; Python's order is of code
            // points: compare as sets of lines.
            std::vector<std::string> a, b;
            for (size_t p = 0, q; p <= v.size(); p = q + 1) {
                q = v.find('|', p);
                if (q == std::string::npos) q = v.size();
                a.push_back(v.substr(p, q - p));
            }
            for (size_t p = 0, q; p <= attendu.size(); p = q + 1) {
                q = attendu.find('|', p);
                if (q == std::string::npos) q = attendu.size();
                b.push_back(attendu.substr(p, q - p));
            }
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            EXPECT_EQ(a, b);
            EXPECT_EQ(a.size(), 3u) << v << " / " << attendu;
        })
        .close(ui::IDCANCEL);
    std::string t;
    c_stexte(t);
}

// 51 of 200 matching words while typing, all 200 once the list has the
// focus; without a chantier the project items stay disabled.
TEST_F(Stexte, FiftyOneWhileTypingAndMenusWithoutChantier)
{
    std::string dico;
    for (int i = 0; i < 200; ++i) dico += "MOT" + std::to_string(1000 + i) + "\r\n";
    dico += "AUTRE\r\n";
    sys::replaceFile(local, dico);
    ui::Driver d;
    d.type(CStexte::ID_TEXTE, "MOT")
        .call([] { EXPECT_EQ(mots().size(), 51u); })
        .call([] { dlg().gotoControl(dlg().item(CStexte::ID_MOTS)); })
        .call([] {
            EXPECT_EQ(mots().size(), 200u);
            const ui::Menu* m = dlg().menu();
            ASSERT_TRUE(m);
            EXPECT_TRUE(m->find(CStexte::M_CHANTIER)->flags & ui::MF_GRAYED);
            EXPECT_TRUE(m->find(CStexte::M_VISIBLE_CHANTIER)->flags & ui::MF_GRAYED);
            EXPECT_FALSE(m->find(CStexte::M_LOCAL)->flags & ui::MF_GRAYED);
        })
        .close(ui::IDCANCEL);
    std::string t;
    c_stexte(t);
}

// The eleventh dictionary opened pushes the oldest out, in memory and in
// the settings.
TEST_F(Stexte, TenRecentDictionaries)
{
    CStexte d(0, "ESSAI11");
    for (int i = 0; i < 11; ++i) {
        const std::string f = "C:\\DICOS\\D" + std::to_string(i) + ".TXT";
        sys::createDirectories("C:\\DICOS");
        sys::replaceFile(f, "MOT\r\n");
        ASSERT_TRUE(d.dico_charge(f, true));
    }
    ASSERT_EQ(d.m_Recents.size(), 10u);
    EXPECT_EQ(d.m_Recents.front(), "C:\\DICOS\\D10.TXT");
    EXPECT_EQ(d.m_Recents.back(), "C:\\DICOS\\D1.TXT");
    CStexte relu(0, "ESSAI11");
    EXPECT_EQ(relu.m_Recents, d.m_Recents);
    EXPECT_FALSE(d.dico_charge("C:\\DICOS\\ABSENT.TXT", true));
    EXPECT_EQ(d.m_Recents.front(), "C:\\DICOS\\D10.TXT");
}

// The editor of Editeur= gets the dictionary's path as one argument,
// blanks, quotes and ';' included.
TEST_F(Stexte, EditorWithoutShell)
{
    const std::string trace = tavik::test::rootPath() + "/argv.txt";
    const std::string script = tavik::test::rootPath() + "/rec.sh";
    tavik::test::writeHostFile(script, "printf '%s\\n' \"$#\" \"$1\" > '" + trace + "'\n");
    tavik::test::PlatformIni ini("[PROGRAMMES]\nMONEDIT.exe=/bin/sh " + script + "\n");
    ASSERT_NE(DOS::Sets_ini("TAVIK", "ACAD", "L", "Editeur", "MONEDIT"), 0);
    const std::string dossier = "C:\\AFF 1;'q\"\\";
    sys::createDirectories(dossier);
    chtdef.m_NomCht = dossier + "X12.CHT";
    sys::replaceFile(dossier + "X12DIC.TXT", "B\r\nA\r\n");
    ui::Driver d;
    d.command(CStexte::M_EDITER_CHANTIER).close(ui::IDCANCEL);
    std::string t;
    c_stexte(t);
    // A host program gets the host path of a Windows path.
    EXPECT_EQ(tavik::test::readHostFile(trace), "1\n" + sys::hostPath(dossier + "X12DIC.TXT") + "\n");
}

// The style box lists the drawing's text styles, the current one shown;
// "STYLE Autocad" runs the host's style dialog: a style made current there
// shows in the box, a cancelled dialog changes nothing; OK keeps the box's
// style current.
TEST_F(Stexte, TextStylesAndTheHostStyleDialog)
{
    {
        cad::ObjectPtr<cad::SymbolTable> t(cad::workingDatabase()->textStyleTableId(), cad::OpenMode::Write);
        ASSERT_TRUE(t);
        for (const char16_t* n : {u"Cadastre", u"Routes"}) {
            auto* r = new cad::TextStyleTableRecord;
            ASSERT_EQ(r->setName(n), cad::eOk);
            ASSERT_EQ(t->add(r), cad::eOk);
            r->close();
        }
    }
    const auto boite = [] {
        ui::ComboBox c(dlg().item(CStexte::ID_STYLE));
        std::vector<std::string> v;
        for (int i = 0; i < c.count(); ++i) v.push_back(c.lbText(i));
        std::sort(v.begin(), v.end());
        return v;
    };
    const auto choisi = [](const char* nom) {
        ui::ComboBox c(dlg().item(1001));
        ASSERT_GE(c.setCurSel(c.findStringExact(-1, nom)), 0) << nom;
    };
    ui::Driver d;
    d.call([&] {
         EXPECT_EQ(boite(), (std::vector<std::string>{"CADASTRE", "ROUTES", "STANDARD"}));
         EXPECT_EQ(dlg().itemText(CStexte::ID_STYLE), "STANDARD");
     })
        .click(CStexte::ID_DDSTYLE)
        .call([&] {
            EXPECT_EQ(dlg().text(), "Style de texte");
            choisi("Routes");
        })
        .close(ui::IDCANCEL)
        .call([] { EXPECT_EQ(dlg().itemText(CStexte::ID_STYLE), "STANDARD"); })
        .click(CStexte::ID_DDSTYLE)
        .call([&] { choisi("Cadastre"); })
        .close(ui::IDOK)
        .call([] { EXPECT_EQ(dlg().itemText(CStexte::ID_STYLE), "CADASTRE"); })
        .call([] { dlg().setItemText(CStexte::ID_TEXTE, "P1"); })
        .close(ui::IDOK);
    std::string t;
    EXPECT_EQ(c_stexte(t), 1);
    std::u16string style;
    ASSERT_TRUE(cad::getVarString(u"TEXTSTYLE", style));
    EXPECT_EQ(cad::foldName(style), u"CADASTRE");
}

// The purge of the local dictionary in a child whose files may not grow
// past 20,000 bytes (a full disk): the rewrite fails and the dictionary
// stays whole, no temporary file left beside it; the same purge here
// sorts it and drops the doubles.
TAVIK_CHILD(purgeDisquePlein)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limite{20000, 20000};
    if (::setrlimit(RLIMIT_FSIZE, &limite) != 0) return 3;
    cad::createHostWindows();
    cad::newDocument();
    chtdef.m_NomCht.clear();
    {
        ui::Driver d;
        d.command(CStexte::M_PURGER_LOCAL).close(ui::IDCANCEL);
        std::string t;
        c_stexte(t);
    }
    stexte_libere();
    cad::shutdownHost();
    return 0;
}

TEST_F(Stexte, PurgeOnAFullDiskKeepsTheDictionary)
{
    std::string dico;
    // 3,000 words and 300 doubles: sorted and purged, still 33,000 bytes.
    for (int i = 3300; i > 0; --i) dico += "MOT" + std::to_string(10000 + i % 3000) + "\r\n";
    ASSERT_GT(dico.size(), 30000u);
    ASSERT_TRUE(sys::replaceFile(local, dico));
    const std::string ini = sys::hostPath(dossier_local() + "\\ini");
    const std::vector<std::string> fichiers = tavik::test::listHostDir(ini);
    int rc = -1;
    const std::string sortie = tavik::test::runChild("purgeDisquePlein", {}, &rc);
    ASSERT_EQ(rc, 0) << sortie;
    std::string lu;
    ASSERT_TRUE(sys::readFile(local, lu));
    EXPECT_EQ(lu, dico);
    EXPECT_EQ(tavik::test::listHostDir(ini), fichiers);
    {
        ui::Driver d;
        d.command(CStexte::M_PURGER_LOCAL).close(ui::IDCANCEL);
        std::string t;
        c_stexte(t);
    }
    ASSERT_TRUE(sys::readFile(local, lu));
    EXPECT_EQ(lu.size(), dico.size() - 300 * 10);
    EXPECT_EQ(lu.substr(0, 20), "MOT10000\r\nMOT10001\r\n");
}

// The filter's defaults, its dates and its upper-cased texts.
TEST(Ctrace, DefaultsDatesAndUpperCase)
{
    cad::createHostWindows();
    Ctrace c;
    EXPECT_EQ(c.m_AvecOperateur, 1);
    EXPECT_EQ(c.m_AvecPoste, 1);
    EXPECT_EQ(c.m_AvecMaxi, 0);
    EXPECT_EQ(c.m_AvecMini, 0);
    EXPECT_EQ(c.m_SansTrace, 0);
    EXPECT_EQ(c.m_AvecModif, 0);
    EXPECT_EQ(c.m_Modif, "AC");
    EXPECT_EQ(c.m_Poste, std::string(DOS::ComputerName()).substr(0, 20));
    EXPECT_TRUE(c.m_DateMaxi.valide);
    Ctrace::DateHeure h;
    ASSERT_TRUE(Ctrace::date_lue("01/01/1900 12:00:00", h));
    EXPECT_DOUBLE_EQ(h.valeur, 2.5);
    EXPECT_EQ(Ctrace::date_texte(h), "01/01/1900 12:00:00");
    EXPECT_FALSE(Ctrace::date_lue("29/02/2023 10:00:00", h));
    EXPECT_FALSE(h.valide);
    EXPECT_TRUE(Ctrace::date_lue("29/02/2024 23:59:59", h));
    ui::Driver d;
    d.type(Ctrace::ID_OPERATEUR, "abc")
        .type(Ctrace::ID_MODIF, "mo")
        .call([] { ui::currentModalDialog()->setItemText(Ctrace::ID_POSTE, "poste-é"); })
        .close(ui::IDOK);
    ASSERT_EQ(c.doModal(), ui::IDOK);
    EXPECT_EQ(c.m_Operateur, "ABC");
    EXPECT_EQ(c.m_Modif, "MO");
    EXPECT_EQ(c.m_Poste, "POSTE-\xC9");
    Ctrace copie;
    copie.Copie(c);
    EXPECT_EQ(copie.m_Operateur, "ABC");
    EXPECT_EQ(copie.m_DateMaxi.valeur, c.m_DateMaxi.valeur);
    cad::shutdownHost();
}

}  // namespace
