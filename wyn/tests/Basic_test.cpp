// The BASIC table and its dispatcher: the search, the refusals, the
// conversions of the call context. Expected bytes are written by hand from
// the layouts (big-endian heads in the BASIC order).
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "wyn/tests/Imprime.h"
#include "wyn/host/Basic.h"
#include "wyn/host/SessionBasic.h"
#include "wyn/host/Wyn.h"
#include "widgal/sort/CTri.h"

namespace {

std::string octets(std::initializer_list<int> v)
{
    std::string s;
    for (int c : v) s += static_cast<char>(c);
    return s;
}

// The context of a call into caller buffers, in BASIC order.
struct Contexte {
    std::string entree;
    std::string sortie;
    explicit Contexte(std::string e, size_t cap = 16, char fond = '#') : entree(std::move(e)), sortie(cap, fond)
    {
        b2c_ctx = b2c_contexte{};
        b2c_ctx.entree = reinterpret_cast<const unsigned char*>(entree.data());
        b2c_ctx.lg_entree = static_cast<std::uint32_t>(entree.size());
        b2c_ctx.sortie = reinterpret_cast<unsigned char*>(sortie.data());
        b2c_ctx.cap_sortie = static_cast<std::uint32_t>(cap);
        b2c_ctx.ordre_basic = 1;
    }
};

TEST(BasicTable, EveryNameFoundWithinTenComparisonsExactCaseOnly)
{
    b2c_table_installe(nullptr);
    ASSERT_EQ(matb2c(), nb_b2c_foncs);
    std::set<std::string> noms;
    int mode1 = 0;
    for (int i = 0; i < nb_b2c_foncs; ++i) {
        const b2c_fonc& f = b2c_foncs[i];
        noms.insert(f.nom);
        mode1 += f.mode;
        int n = 0;
        EXPECT_EQ(b2c_cherche(f.nom, &n), &f) << f.nom;
        EXPECT_LE(n, 10) << f.nom;
        EXPECT_LT(std::strlen(f.desc), sizeof f.desc);
    }
    EXPECT_EQ(noms.size(), 282u);
    EXPECT_EQ(mode1, 17);
    EXPECT_STREQ(b2c_foncs[nb_b2c_foncs].nom, "");
    EXPECT_STREQ(b2c_cherche(" ")->desc, "aide en ligne sur les fonctions C ADS");
    for (const char* absent : {"aide", "Retacad", "", "A", "ZZZZ", "0", "RETACAD ", "\xFF"}) {
        int n = 0;
        EXPECT_EQ(b2c_cherche(absent, &n), nullptr) << absent;
        EXPECT_LE(n, 10) << absent;
    }
    EXPECT_EQ(b2c_cherche(nullptr), nullptr);
}

// A name called before names the row of the table installed now: the rows
// of the other table are not found again after a table is installed.
TEST(BasicTable, CallsFollowTheInstalledTable)
{
    static const b2c_fonc premiere[] = {{"ESSAI", 0, [](int s) { return s + 1; }, ""},
                                        {"AUTRE", 0, [](int s) { return s + 10; }, ""},
                                        {"", 0, nullptr, ""}};
    static const b2c_fonc seconde[] = {{"AUTRE", 0, [](int s) { return s + 1000; }, ""},
                                       {"ESSAI", 0, [](int s) { return s + 100; }, ""},
                                       {"", 0, nullptr, ""}};
    auto appel = [](const char* nom, int statut) {
        const int erreur = c_wynfunc(nom, &statut, nullptr, 0, nullptr, 0);
        return erreur ? -erreur : statut;
    };
    b2c_table_installe(premiere);
    for (int tour = 0; tour < 3; ++tour) {
        EXPECT_EQ(appel("ESSAI", 5), 6);
        EXPECT_EQ(appel("AUTRE", 5), 15);
    }
    b2c_table_installe(seconde);
    EXPECT_EQ(appel("ESSAI", 5), 105);
    EXPECT_EQ(appel("AUTRE", 5), 1005);
    EXPECT_EQ(appel("ESSAI", 5), 105);
    b2c_table_installe(nullptr);
    EXPECT_EQ(appel("RIEN", 5), 5);
    EXPECT_EQ(b2c_cherche("ESSAI"), nullptr);
}

// A call reaches the row the bisection finds, for every name of the table
// and of a small one with prefixes and a name twice; names without a row
// reach none.
int rang1(int) { return 1; }
int rang2(int) { return 2; }
int rang3(int) { return 3; }
int rang4(int) { return 4; }
int rang5(int) { return 5; }

int appelle(const char* nom)
{
    int statut = -7;
    c_wynfunc(nom, &statut, nullptr, 0, nullptr, 0);
    return statut;
}

TEST(BasicTable, CallsReachTheRowTheSearchFinds)
{
    const print_routine avant = _print;
    _print = imprimeTest;
    mode_acad = 0;
    static const b2c_fonc petite[] = {{"AB", 0, rang1, ""},  {"ABC", 0, rang2, ""}, {"A", 0, rang3, ""},
                                      {"ABC", 0, rang4, ""}, {"BA", 0, rang5, ""},  {"", 0, nullptr, ""}};
    b2c_table_installe(petite);
    for (const char* nom : {"AB", "ABC", "A", "BA"}) EXPECT_EQ(appelle(nom), b2c_cherche(nom)->fonction(0)) << nom;
    for (const char* nom : {"ab", "ABCD", "B", "", "AB "}) {
        EXPECT_EQ(b2c_cherche(nom), nullptr) << nom;
        EXPECT_EQ(appelle(nom), 0) << nom;
    }
    // Many names, so that their hashes meet: each still reaches its row.
    std::vector<std::string> noms;
    std::vector<b2c_fonc> grande;
    int (*const rangs[])(int) = {rang1, rang2, rang3, rang4, rang5};
    for (int i = 0; i < 600; ++i) noms.push_back("F" + std::to_string(i * 7919 % 1000));
    for (size_t i = 0; i < noms.size(); ++i) grande.push_back({noms[i].c_str(), 0, rangs[i % 5], ""});
    grande.push_back({"", 0, nullptr, ""});
    b2c_table_installe(grande.data());
    for (const std::string& nom : noms) EXPECT_EQ(appelle(nom.c_str()), b2c_cherche(nom.c_str())->fonction(0)) << nom;
    for (const char* nom : {"F", "F1000", "f1"}) EXPECT_EQ(appelle(nom), 0) << nom;
    // The plug-in's table: RIEN gives the status back, names without a row
    // are unknown.
    b2c_table_installe(nullptr);
    EXPECT_EQ(appelle("RIEN"), -7);
    for (const char* nom : {"rien", "RIENS", "RIE", "ZZZZ"}) {
        g_imprime.clear();
        EXPECT_EQ(appelle(nom), 0) << nom;
        EXPECT_EQ(g_imprime.rfind(std::string("Commande '") + nom + "'inconnue \n", 0), 0u) << g_imprime;
    }
    b2c_table_installe(nullptr);
    _print = avant;
}

// The rows that reach files, folders, devices or processes carry the flag
// that keeps them from the styles' user strings; the others do not.
TEST(BasicTable, RowsReachingFilesOrProcessesAreFlagged)
{
    b2c_table_installe(nullptr);
    int flagged = 0;
    for (int i = 0; i < nb_b2c_foncs; ++i) flagged += b2c_foncs[i].risque;
    EXPECT_EQ(flagged, 54);
    for (const char* nom : {"FOPEN", "fopen", "FWRITE", "DIR", "CMD", "COMMAND", "DCOPY", "WAULOAD", "BDSAVE", "MSGBOX"})
        EXPECT_TRUE(b2c_fonc_risque(nom)) << nom;
    for (const char* nom : {"RIEN", "RETACAD", "EMOD", "STRUPR", "ZZZZ", ""}) EXPECT_FALSE(b2c_fonc_risque(nom)) << nom;
    EXPECT_TRUE(b2c_fonc_risque(nullptr));
}

TEST(BasicTable, UnknownAndRefusedCalls)
{
    b2c_table_installe(nullptr);
    const print_routine avant = _print;
    _print = imprimeTest;
    g_imprime.clear();
    char sortie[8];
    std::memset(sortie, '#', sizeof sortie);
    int statut = 7;
    // Unknown: the line, error 8, status 0, and the name's help (no help
    // file here: its line).
    mode_acad = 1;
    EXPECT_EQ(c_wynfunc("aide", &statut, "", 0, sortie, sizeof sortie), 8);
    EXPECT_EQ(statut, 0);
    EXPECT_EQ(g_imprime, "Commande 'aide'inconnue \n\nFichier arx_wyn.chm introuvable...\nVeuillez corriger ");
    // A function of the CAD program outside it: status 0, no call, no
    // line, error and output untouched.
    _print = imprimeTest;
    mode_acad = 0;
    g_imprime.clear();
    statut = 5;
    EXPECT_EQ(c_wynfunc("COMMAND", &statut, "LINE", 0, sortie, sizeof sortie), 0);
    EXPECT_EQ(statut, 0);
    EXPECT_EQ(g_imprime, "");
    EXPECT_EQ(std::string(sortie, 8), std::string(8, '#'));
    // RIEN gives the status back; a row not in this build says so.
    statut = 42;
    EXPECT_EQ(b2c_wynfunc("RIEN", &statut, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(statut, 42);
    _print = imprimeTest;
    g_imprime.clear();
    statut = 3;
    {
        // Every row of the plug-in has its handler now: a table of the test's own.
        static const b2c_fonc absente[] = {{"ABSENTE", 0, b2c_non_disponible, ""}, {"", 0, nullptr, ""}};
        b2c_table_installe(absente);
        EXPECT_EQ(c_wynfunc("ABSENTE", &statut, nullptr, 0, nullptr, 0), 8);
        b2c_table_installe(nullptr);
    }
    EXPECT_EQ(statut, 0);
    EXPECT_EQ(g_imprime, "\nFonction BASIC ABSENTE non disponible dans cette version\n");
    // TRILISTE lists the general sort functions; the status is their count.
    g_imprime.clear();
    statut = 99;
    EXPECT_EQ(c_wynfunc("TRILISTE", &statut, nullptr, 0, nullptr, 0), 0);
    int n = 0;
    std::string liste;
    for (const TableFminmax* f = FonctionsTriGeneral; f->fct; ++f, ++n) {
        char ligne[256];
        std::snprintf(ligne, sizeof ligne, "\n%-10s : %-60s", f->nom, f->texte);
        liste += ligne;
    }
    EXPECT_GT(n, 0);
    EXPECT_EQ(statut, n);
    EXPECT_EQ(g_imprime, liste);
    EXPECT_NE(g_imprime.find("\nASCII      : Pointeur sur un Texte"), std::string::npos);
    _print = avant;

    // The runtime's window given from outside; null changes nothing.
    b2c_session.fen_basic = 0;
    EXPECT_EQ(Init_B2c(0x10024), 1);
    EXPECT_EQ(b2c_session.fen_basic, 0x10024u);
    EXPECT_EQ(Init_B2c(0), 1);
    EXPECT_EQ(b2c_session.fen_basic, 0x10024u);
    b2c_session.fen_basic = 0;
}

TEST(BasicTable, ReadingArguments)
{
    char dest[16];
    {
        Contexte c("AB  ");
        std::memset(dest, '#', sizeof dest);
        EXPECT_EQ(b2c_lit_arg(dest, 10, 'S', 0), 2);
        EXPECT_EQ(std::string(dest, 3), octets({'A', 'B', 0}));
        std::memset(dest, '#', sizeof dest);
        EXPECT_EQ(b2c_lit_arg(dest, 2, 'S', 0), 2);
        EXPECT_EQ(std::string(dest, 3), "AB#");
        EXPECT_EQ(b2c_lit_arg(dest, 10, 'b', 3), 1);
        EXPECT_EQ(b2c_lit_arg(dest, 10, 'b', 4), 0);
        EXPECT_EQ(b2c_lit_arg(dest, 10, 'b', 9), 0);
        EXPECT_EQ(b2c_lit_arg(nullptr, 10, 'b', 0), 0);
    }
    {
        // Total 0x20 in BASIC order but 14 bytes there: cut to 14, stored
        // back natively; the two element heads turned to native order.
        Contexte c(octets({0x00, 0x20, 0xFE, 0xFE, 0x13, 0x8B, 0x00, 0x06, 0x00, 0x07, 0x13, 0x88,
                           0x00, 0x04}));
        std::memset(dest, 0, sizeof dest);
        EXPECT_EQ(b2c_lit_arg(dest, 16, 'L', 0), 14);
        EXPECT_EQ(std::string(dest, 14), octets({14, 0, 0xFE, 0xFE, 0x8B, 0x13, 0x06, 0x00, 0x00,
                                                 0x07, 0x88, 0x13, 0x04, 0x00}));
    }
    {
        // An element length of 0 ends the walk at its length field.
        Contexte c(octets({0x00, 0x0C, 0xFE, 0xFE, 0x13, 0x8B, 0x00, 0x00, 1, 2, 3, 4}));
        EXPECT_EQ(b2c_lit_arg(dest, 16, 'l', 0), 6);
        // Without the marker nothing is read as a list.
        Contexte d(octets({0x00, 0x08, 0xFE, 0x00, 0, 0, 0, 0}));
        EXPECT_EQ(b2c_lit_arg(dest, 16, 'L', 0), 0);
        // Native order: the list's own length.
        Contexte e(octets({0x06, 0x00, 0xFE, 0xFE, 9, 9, 9, 9}));
        b2c_ctx.ordre_basic = 0;
        EXPECT_EQ(b2c_lit_arg(dest, 16, 'L', 0), 6);
    }
    b2c_ctx.ordre_basic = 1;
    EXPECT_EQ(b2c_swap16(0x1234), 0x3412);
    EXPECT_EQ(b2c_swap32(0x12345678u), 0x78563412u);
    b2c_ctx.ordre_basic = 0;
    EXPECT_EQ(b2c_swap16(0x1234), 0x1234);
    EXPECT_EQ(b2c_swap32(0x12345678u), 0x12345678u);
}

TEST(BasicTable, WritingResults)
{
    auto bloc = std::make_unique<b2c_partage>();
    const struct {
        int type;
        std::string sortie;
        int resultat;
        std::uint32_t lg_sortie;
    } kCas[] = {
        {'s', "ABC     ", 3, 8},
        {'b', "ABC#####", 3, 3},
        {0, octets({'A', 'B', 'C', 0, 0, 0, 0, 0}), 3, 8},
        {32, "ABC     ", 3, 8},
        {-1, "ABC#####", 3, 3},
        {1000, "ABC#####", 3, 3},
    };
    for (const auto& c : kCas) {
        std::memset(bloc->sortie, '#', 8);
        bloc->lg_sortie = 0;
        b2c_ctx = b2c_contexte{};
        b2c_ctx.sortie = bloc->sortie;
        b2c_ctx.cap_sortie = 8;
        b2c_ctx.ordre_basic = 1;
        b2c_ctx.partage = bloc.get();
        EXPECT_EQ(b2c_ecrit_res("ABC", 3, c.type, 0), c.resultat) << c.type;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(bloc->sortie), 8), c.sortie) << c.type;
        EXPECT_EQ(bloc->lg_sortie, c.lg_sortie) << c.type;
    }
    // Cut to the capacity left.
    EXPECT_EQ(b2c_ecrit_res("ABCDEFGHIJ", 10, 'b', 5), 3);
    EXPECT_EQ(b2c_ecrit_res("A", 1, 'b', 8), 0);

    // A native list written in BASIC order: total and heads big-endian.
    Contexte c("", 16);
    const std::string liste = octets({14, 0, 0xFE, 0xFE, 0x8B, 0x13, 6, 0, 0x07, 0x00, 0x88, 0x13, 4, 0});
    EXPECT_EQ(b2c_ecrit_res(liste.data(), 14, 'l', 0), 14);
    EXPECT_EQ(c.sortie.substr(0, 14), octets({0, 14, 0xFE, 0xFE, 0x13, 0x8B, 0, 6, 0x07, 0x00,
                                              0x13, 0x88, 0, 4}));
    EXPECT_EQ(c.sortie.substr(14), "##");

    // The pending list: written when it holds more than 5 bytes.
    Contexte d("", 16);
    b2c_liste_resultat.assign(liste.begin(), liste.begin() + 5);
    b2c_liste_resultat[0] = 5;
    EXPECT_EQ(b2c_liste_retour(), 1);
    EXPECT_EQ(d.sortie, std::string(16, '#'));
    EXPECT_TRUE(b2c_liste_resultat.empty());
    b2c_liste_resultat.assign(liste.begin(), liste.end());
    b2c_liste_argument.assign(3, 1);
    EXPECT_EQ(b2c_liste_retour(), 1);
    EXPECT_EQ(d.sortie.substr(0, 4), octets({0, 14, 0xFE, 0xFE}));
    EXPECT_TRUE(b2c_liste_resultat.empty());
    EXPECT_TRUE(b2c_liste_argument.empty());
}

}  // namespace
