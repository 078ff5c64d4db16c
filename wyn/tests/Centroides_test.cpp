// Centroid records: the kinds of block names, parcel references, numbers,
// folios, parcel-number texts and relic codes, by table and against a
// Python implementation of the rules (wyn/tests/data/centroides_oracle.py)
// over 2,000 generated references; the sort of centroids, the block chain.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/child.h"
#include "widgal/tables/CTbl.h"
#include "wyn/cadastre/Centroides.h"
#include "wyn/tests/CadastreAides.h"
#include "wyn/tests/Python.h"

using namespace cadtest;

namespace {

// Checks how parcel data are read from block names, reference texts and attributes. centroide
// builds a chain of records, the block first and its attributes after it through suivant; the
// readers fill a CCentroParc, and centro_normalise_folio then brings the folio to its final form,
// so it runs after the reading. Fixed tables cover the readers, and a Python script given the same
// generated references must agree line by line. The remaining tests cover the sort of centroids
// and what the containers own and free.
TEST(Centroides, KindsOfBlockNames)
{
    const struct {
        const char* nom;
        int genre;
    } cas[] = {
        {"1S215", 1},    {"1CLASS", 1},   {"1CLASSE3", 1}, {"1S213", 3},   {"1S214", 3},    {"1PARCN12", 3},
        {"1S212", 2},    {"1PARC", 2},    {"1PARCA7", 2},  {"1PARCDA", 2}, {"1PARCX", 0},   {"1PARDMPC", 4},
        {"1PARDMPC2", 0}, {"1TER", 5},    {"1TER2", 5},    {"1S2150", 0},  {"PARC", 0},     {"", 0},
    };
    for (const auto& c : cas) {
        _UENT* r = centroide(c.nom, 0, 0, {});
        EXPECT_EQ(centro_type(r), c.genre) << c.nom;
        e_libere(&r);
    }
    EXPECT_EQ(centro_type(nullptr), 0);
    _UENT* t = enregistrement("TEXT");  // a text is no block, whatever its group 2
    EXPECT_EQ(centro_type(t), 0);
    e_libere(&t);
}

TEST(Centroides, ReferencesAndNumbers)
{
    // Without & the whole text is the number and the commune is 1. Before the &, two digits at
    // most go to the commune: 45123AB gives 45 and section 123AB. Numbers are filled with zeros to
    // four characters after a sign, so +12 becomes +012, while AB, without digits, stays as it is.
    const struct {
        const char* texte;
        int commune;
        const char* section;
        const char* folio;  // after normalisation
        int indice;
        const char* numero;
    } cas[] = {
        {"12AB&0045", 12, "AB", "", 0, "0045"},
        {"45123AB&7", 45, "123AB", "", 0, "0007"},
        {"12AB1&45", 12, "AB", "", 0, "0045"},
        {"3AB&123:2.15", 3, "AB", "00123", 2, "0015"},
        {"45", 1, "", "", 0, "0045"},
        {"123A", 1, "", "", 0, "0123A"},
        {"+12", 1, "", "", 0, "+012"},
        {"AB", 1, "", "", 0, "AB"},
        {"", 1, "", "", 0, ""},
        {"7ab&", 7, "AB", "", 0, ""},
        {"&12", 1, "", "", 0, "0012"},
        {"12é&1", 12, "E", "", 0, "0001"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.texte);
        CCentroParc p;
        EXPECT_EQ(centro_lit_numero(&p, c.texte), 1);
        centro_normalise_folio(&p, 0);
        EXPECT_EQ(p.commune, c.commune);
        EXPECT_STREQ(p.section, c.section);
        EXPECT_STREQ(p.folio, c.folio);
        EXPECT_EQ(p.indice, c.indice);
        EXPECT_STREQ(p.numero, c.numero);
    }
    // The reader works on a copy: a literal is fine and left whole; the
    // rest is the number's place in it.
    CCentroParc p;
    const char* t = "3AB&123:2.15";
    EXPECT_STREQ(centro_lit_reference(&p, t), "15");
    EXPECT_EQ(centro_lit_reference(&p, nullptr), nullptr);
    // Built from a reference.
    CCentroParc q("38AC&");
    EXPECT_EQ(q.commune, 38);
    EXPECT_STREQ(q.section, "AC");
}

TEST(Centroides, FolioAttributes)
{
    // A leading number is the folio, filled to five characters, and the rest is the label, without
    // outer blanks or the underscore. A number of 12 characters is refused and the whole text
    // becomes the label.
    const struct {
        const char* texte;
        const char* folio;
        const char* libelle;
    } cas[] = {
        {"123:DUPONT Jean", "00123", "DUPONT Jean"},
        {"  123   DUPONT  ", "00123", "DUPONT"},
        {"DUPONT Jean", "", "DUPONT Jean"},
        {"_DURAND", "", "DURAND"},
        {"123456789012:X", "", "123456789012:X"},  // 12 characters: no folio
        {"+0042", "+0042", ""},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.texte);
        CCentroParc p;
        _UENT* a = centroide("1PARC", 0, 0, {{"FOL", c.texte}});
        EXPECT_EQ(centro_lit_folio(&p, a->suivant), 1);
        centro_normalise_folio(&p, 0);
        EXPECT_STREQ(p.folio, c.folio);
        EXPECT_EQ(p.libelle, c.libelle);
        // attr_fol points into the chain itself, so it is compared before e_libere frees the
        // records.
        EXPECT_EQ(p.attr_fol, a->suivant);
        e_libere(&a);
    }
    // Without a text nothing is read.
    CCentroParc p;
    _UENT* a = centroide("1PARC", 0, 0, {{"FOL", nullptr}});
    EXPECT_EQ(centro_lit_folio(&p, a->suivant), 0);
    e_libere(&a);
    // A folio read from the FOL attribute is not replaced by the reference's.
    CCentroParc f;
    _UENT* b = centroide("1PARC", 0, 0, {{"FOL", "456:MARTIN"}});
    centro_lit_folio(&f, b->suivant);
    // No normalising follows, so the folio stays 456 without zeros. The folio_source of 2 goes
    // with a folio taken from the attribute.
    centro_lit_numero(&f, "12AB&123:7");
    EXPECT_STREQ(f.folio, "456");
    EXPECT_EQ(f.folio_source, 2);
    e_libere(&b);
    // Normalisation: forced or not, cut at the marks, upper case.
    CCentroParc n;
    std::snprintf(n.folio, sizeof n.folio, "%s", "ab12;x");
    // Unforced, this folio is left whole and 0 is returned; forced, it is cut at the semicolon and
    // put in capitals.
    EXPECT_EQ(centro_normalise_folio(&n, 0), 0);
    EXPECT_STREQ(n.folio, "ab12;x");
    EXPECT_EQ(centro_normalise_folio(&n, 1), 1);
    EXPECT_STREQ(n.folio, "AB12");
}

TEST(Centroides, ParcelNumberTextsAndRelicCodes)
{
    // The number ends at marks such as ( = . or at an accented letter, and a blank before the mark
    // stays: "S = 0" gives "S ". With sans_zero a lone 0 after the letter goes, B0 giving B, while
    // the 0 of A10 stays.
    const struct {
        const char* tag;
        const char* texte;
        int sans_zero;
        const char* attendu;
    } cas[] = {
        {"PAR", "12(a)", 0, "12"}, {"SR1", "S = 0", 0, "S "}, {"R1", "B0", 1, "B"},   {"R1", "B0", 0, "B0"},
        {"R1", "A10", 1, "A10"},   {"R2", "12.5", 0, "12"},   {"R1", "a!<>~z", 0, "a!<>~z"}, {"R1", "x=y", 0, "x"},
        {"R1", "Aé", 0, "A"},      {"R1", nullptr, 0, ""},
    };
    for (const auto& c : cas) {
        _UENT* b = centroide("1TER", 0, 0, {{c.tag, c.texte}});
        EXPECT_EQ(parc_numero_texte(b->suivant, c.sans_zero), c.attendu) << c.texte;
        e_libere(&b);
    }
    EXPECT_EQ(parc_numero_texte(nullptr, 0), "");
    const struct {
        const char* lettre;
        int code;
    } codes[] = {{"E1", 1}, {"R", 2}, {"P2", 2}, {"X", 4}, {"A", 0}, {"", 2}, {"e", 0}};
    // The first letter decides, and its case matters: E1 gives 1 but e gives 0. P2 gives the same
    // 2 as R, and so does an empty text.
    for (const auto& c : codes) {
        division_dmpc d;
        std::snprintf(d.lettre, sizeof d.lettre, "%s", c.lettre);
        EXPECT_EQ(centro_type_code(&d), c.code) << c.lettre;
    }
    EXPECT_EQ(centro_type_code(nullptr), 0);
}

// References made of commune digits, section, "&", folio and ":", indice
// and ".", number; with blanks, tabs, signs, accents and marks.
std::string reference(std::mt19937& g)
{
    // Takes a remainder in place of a standard distribution: the C++ standard fixes the output of
    // mt19937 but not that of the distributions, so a seed gives the same numbers with another
    // library.
    auto de = [&g](int n) { return static_cast<int>(g() % static_cast<unsigned>(n)); };
    auto pris = [&](const std::string& alphabet, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += alphabet[static_cast<size_t>(de(static_cast<int>(alphabet.size())))];
        return s;
    };
    const std::string chiffres = "0123456789", lettres = "ABCXYZabz\xe9\xe7";
    const std::string divers = " \t+-.:;,|!_(=)&\xe0";
    std::string t;
    if (de(3)) t += pris(chiffres, de(9));
    if (de(4) == 0) t += pris("+-.", 1);
    t += pris(lettres + chiffres, de(5));
    if (de(5)) t += "&";
    // Up to 13 characters before the colon, enough to pass the length of 12 at which a folio is
    // refused.
    if (de(3) == 0) t += pris(chiffres + lettres + " ", de(14)) + ":";
    if (de(4) == 0) t += pris(chiffres, de(4)) + ".";
    if (de(4) == 0) t += "+";
    t += pris(chiffres, de(7));
    t += pris(lettres, de(3));
    if (de(3) == 0) t += pris(divers + chiffres + lettres, de(8));
    if (de(10) == 0) t = std::string(static_cast<size_t>(de(3)), ' ') + t + "\t";
    return t;
}

TEST(Centroides, RulesAgainstAnIndependentImplementation)
{
    std::vector<std::string> textes = {"12AB&0045", "45123AB&7", "12AB1&45",    "3AB&123:2.15", "45", "123A",
                                       "+12",       "AB",        "123:DUPONT", "DUPONT Jean",  "12(a)", "S = 0", "B0"};
    // The fixed seed repeats the same references at each run; adding or moving a draw in reference
    // changes those that follow.
    std::mt19937 g(83);
    for (int i = 0; i < 2000; ++i) textes.push_back(reference(g));
    std::string fichier, attendu;
    for (const std::string& t : textes) {
        // The alphabets hold no newline, so each reference stays one line of the file.
        fichier += t + "\n";
        CCentroParc c;
        // The same text goes in three attributes, and the steps through suivant below rely on
        // their order PAR, SR1, FOL.
        _UENT* b = centroide("1PARC", 0, 0, {{"PAR", t.c_str()}, {"SR1", t.c_str()}, {"FOL", t.c_str()}});
        _UENT* par = b->suivant;
        centro_attache(&c, par);
        const int source = c.folio_source;
        centro_normalise_folio(&c, 0);
        // A second record reads FOL alone, so that its folio does not depend on the one in the
        // reference.
        CCentroParc f;
        centro_lit_folio(&f, par->suivant->suivant);
        centro_normalise_folio(&f, 0);
        attendu += std::to_string(c.commune) + "|" + c.section + "|" + std::to_string(source) + "|" +
                   std::to_string(c.indice) + "|" + c.numero + "|" + c.folio + "|" + f.folio + "|" + f.libelle + "|" +
                   parc_numero_texte(par, 0) + "|" + parc_numero_texte(par->suivant, 0) + "|" +
                   parc_numero_texte(par, 1) + "\n";
        e_libere(&b);
    }
    const std::string chemin = tavik::test::rootPath() + "/references.txt";
    tavik::test::writeHostFile(chemin, fichier);
    const std::string sortie = lanceOracle("centroides_oracle.py", {chemin});
    // Line by line, so that a difference names its reference.
    size_t a = 0, b = 0;
    for (const std::string& t : textes) {
        const size_t fa = attendu.find('\n', a), fb = sortie.find('\n', b);
        // Must stop here: npos + 1 wraps to 0, and the next comparison would start again at the
        // script's first line.
        ASSERT_NE(fb, std::string::npos) << "the oracle stopped before: " << t;
        EXPECT_EQ(attendu.substr(a, fa - a), sortie.substr(b, fb - b)) << "[" << t << "]";
        a = fa + 1;
        b = fb + 1;
    }
}

TEST(Centroides, DivisionsAndTheirRelease)
{
    CCentroDMPC c("12AB&");
    EXPECT_EQ(c.commune, 12);
    for (int i = 0; i < CCentroDMPC::DIVISIONS_MAX; ++i) ASSERT_TRUE(centro_ajoute_division(&c));
    // With 250 divisions the table is full: the next call gives null and leaves the count as it
    // was.
    EXPECT_EQ(centro_ajoute_division(&c), nullptr);
    EXPECT_EQ(c.nb_divisions, 250);
    c.divisions[3]->contour = centroide("1TER", 0, 0, {});  // owned: freed by Init
    c.contour = centroide("1TER", 0, 0, {});
    c.Init();
    EXPECT_EQ(c.nb_divisions, 0);
    EXPECT_EQ(c.contour, nullptr);
    EXPECT_EQ(c.divisions[0], nullptr);
    // A negative count is taken as empty, so the division added next makes it 1.
    c.nb_divisions = -3;
    ASSERT_TRUE(centro_ajoute_division(&c));
    EXPECT_EQ(c.nb_divisions, 1);
}

TEST(Centroides, SortByCommuneSectionNumber)
{
    CTbl t(0, tri_no_parc, "");
    const struct {
        int commune;
        const char* section;
        const char* numero;
    } cas[] = {{2, "A", "0001"}, {1, "B", "0001"}, {1, "A", "0010"}, {1, "A", "0002"}, {1, "AB", "0001"}};
    int i = 0;
    for (const auto& c : cas) {
        auto* e = new CETriNoParc();
        e->commune = c.commune;
        std::snprintf(e->section, sizeof e->section, "%s", c.section);
        std::snprintf(e->numero, sizeof e->numero, "%s", c.numero);
        e->bloc = centroide("1TER", 0, 0, {});  // the element's: freed with it
        // The keys follow the order of adding, so the order expected below comes from tri_no_parc:
        // commune first, then section, A before AB, then number, 0002 before 0010.
        ASSERT_TRUE(t.Add(++i, e));
    }
    std::string ordre;
    t.tri->Rewind();
    while (auto* e = static_cast<CETriNoParc*>(t.tri->Next(nullptr)))
        ordre += std::to_string(e->commune) + e->section + e->numero + " ";
    EXPECT_EQ(ordre, "1A0002 1A0010 1AB0001 1B0001 2A0001 ");
}

TEST(Centroides, BlockChain)
{
    void* tete = nullptr;
    // A count and a size give the data area, here 10 * 8 = 80 bytes, zeroed. New blocks go to the
    // end of the chain; a count of 0 still yields a linked block.
    void* a = bloc_chaine_ajoute(&tete, 10, 8);
    void* b = bloc_chaine_ajoute(&tete, 3, 4);
    void* c = bloc_chaine_ajoute(&tete, 0, 4);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(tete, a);
    EXPECT_EQ(static_cast<void**>(a)[0], c);  // the head keeps the last
    EXPECT_EQ(static_cast<void**>(a)[1], b);
    EXPECT_EQ(static_cast<void**>(b)[1], c);
    EXPECT_EQ(static_cast<void**>(c)[1], nullptr);
    const auto* d = static_cast<const unsigned char*>(bloc_chaine_donnees(a));
    for (int i = 0; i < 80; ++i) EXPECT_EQ(d[i], 0);
    EXPECT_EQ(bloc_chaine_ajoute(&tete, SIZE_MAX / 2, 4), nullptr);  // overflows: refused
    // One call on the head frees the whole chain, so a, b and c must not be used after it.
    bloc_chaine_libere(tete);
    bloc_chaine_libere(nullptr);
}

}  // namespace
