// SPA, SRMARQUE and SMAJACCESS in the console host on drawings written by
// ezdxf: SPA's request texts against a Python version of their rules and
// taken by a second process through GetAcadAcessCmde; flags and columns
// read back with the sqlite3 shell; inclusion in random contours against
// shapely's contains.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/state/FundalSeg.h"
#include "fundal/tests/fenetre_texte.h"
#include "wyn/cadastre/RemembSynchro.h"
#include "wyn/tests/RemembAides.h"

using namespace rembtest;

namespace {

// Runs the REMEMBREMENT_PAIR program as a process of its own and returns what it printed. A
// non-zero exit code is recorded as a failure with that output, but the caller goes on and still
// makes its own comparison.
std::string pair(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {REMEMBREMENT_PAIR};
    argv.insert(argv.end(), args.begin(), args.end());
    int rc = -1;
    const std::string out = tavik::test::runProgram(argv, &rc, 60000);
    EXPECT_EQ(rc, 0) << out;
    return out;
}

struct Bloc {
    const char* nom;
    std::vector<Attr> attributs;
};

}  // namespace

TEST(RemembSynchro, RequestTextsFollowTheirRules)
{
    // The first block gives the pattern: PAR "12ZA&0025" is split into 12, ZA and 0025, FOL "42"
    // becomes 00042, and EXP "7 FERMIER" keeps only 7. The others vary block names, lower-case and
    // other tags, missing or empty attributes, decimals, signs, over-long numbers and a text that
    // is not ASCII.
    const std::vector<Bloc> blocs = {
        {"1PARCA", {{"PAR", "12ZA&0025"}, {"FOL", "42"}, {"EXP", "7 FERMIER"}}},
        {"1PARCA", {{"PAR", "45000ZA&25"}}},
        {"1PARC", {{"PAR", "1ZA&2.25"}}},
        {"1PARCN", {{"PAR", "ZA"}}},
        {"1S213", {{"npar", " 3AB&7 suite"}, {"fol", "A1234567"}, {"EXP", "1234567 X"}}},
        {"1S214", {{"PARCELLE", "&12345678901"}, {"FOLIO", "1234"}, {"EXPL", ""}}},
        {"1S212", {{"PAR", "123456789012345678 AB&1"}, {"FOL", "12 3"}, {"OBS", "x"}}},
        {"1PARCNX", {{"PAR", "+12&+3"}, {"FOL", "123456"}, {"EXP", "  9  "}}},
        {"1PARC", {{"PAR", "7.5AB&.3"}, {"FOL", "\xE9t\xE9 1"}}},
    };
    std::string j = "[";
    std::string obtenu;
    cadtest::Records r;
    for (const Bloc& b : blocs) {
        // The attributes hold bare pointers into the strings of blocs, which outlives both this
        // vector and the records.
        std::vector<cadtest::Attribut> a;
        std::string liste;
        for (const Attr& t : b.attributs) {
            a.push_back({t.tag.c_str(), t.texte.c_str()});
            liste += (liste.empty() ? "" : ", ") + ("[" + json(t.tag) + ", " + json(t.texte) + "]");
        }
        r.v.push_back(cadtest::centroide(b.nom, 0, 0, a));
        // One line per block in UTF-8, the form in which the Python answers are compared; the last
        // folio holds bytes E9, which are not UTF-8 by themselves.
        obtenu += sys::toUtf8(rememb_texte_spa(r.v.back())) + "\n";
        // j starts as "[", so a size of 1 means that no block has been added and no comma is due.
        j += (j.size() > 1 ? ", " : "") + ("{\"bloc\": " + json(b.nom) + ", \"attributs\": [" + liste + "]}");
    }
    const std::string fichier = tavik::test::rootPath() + "/spa.json";
    tavik::test::writeHostFile(fichier, j + "]");
    // The script gets only the blocks' names and attributes, so its texts are worked out apart
    // from rememb_texte_spa. The literal on the next line pins one answer by hand, in case both
    // sides shared a mistake.
    EXPECT_EQ(obtenu, lanceOracle("remembrement_oracle.py", {"spa", fichier}));
    EXPECT_EQ(rememb_texte_spa(r.v[0]), "A:$P:12,ZA,0025;$F:00042;$E:7;");
}

TEST(RemembSynchro, SpaSendsThePickedParcelToTheDatabaseSide)
{
    const Base b;
    const std::string dxf = dessin({bloc("1PARCA", 10, 10, {{"PAR", "12ZA&0025"}, {"FOL", "42"}, {"EXP", "7 FERMIER"}}),
                                    bloc("1PARCN", 30, 10, {{"PAR", "1ZA&2.25"}}),
                                    bloc("1PARCA", 50, 10, {{"PAR", "ZA"}})});
    // Starts the flag at 0, so that the 1 which the second process reads later can only come from
    // the picks below.
    pvg->AccesRetour = 0;
    std::string out;
    // The block without "&" is picked first, to show that a parcel which cannot be sent does not
    // end the command. The console's own text goes to out, while the "ACAD >>" traces are returned
    // in fenetre.
    const std::string fenetre = tavik::test::consoleOutput(
        [&] { out = console(b, "SPA\n50.5,10\n10.5,10\n30.5,10\n^C\n(tag \"SUITE\" 1)\n", dxf); });
    EXPECT_EQ(wyntest::tag(out, "SUITE"), "1");
    // Three picks make four prompts, because the command asks again after each one, sent or not;
    // ^C answers the fourth.
    EXPECT_EQ(wyntest::occurrences(out, "Block Parcelle à envoyer à access ? (Escape): "), 4) << out;
    // Picked on the blocks' circles: two sent, the lone PAR without "&" not.
    EXPECT_NE(fenetre.find("ACAD >> Fich=" + b.chemin + " Cmd=A:$P:12,ZA,0025;$F:00042;$E:7;"), std::string::npos)
        << fenetre;
    EXPECT_NE(fenetre.find("ACAD >> Fich=" + b.chemin + " Cmd=N:$P:1,ZA,0025;"), std::string::npos) << fenetre;
    EXPECT_EQ(wyntest::occurrences(fenetre, "ACAD >> Fich="), 2) << fenetre;
    // The database side asks with its own name: another one gets nothing;
    // the name in another case gets the last request and clears the flag.
    std::string autre = b.chemin;
    autre.replace(autre.size() - 3, 3, "MDX");
    // The pair program prints the text between brackets, then the flag. A wrong name gets an empty
    // text and leaves the flag at 1, so the request still waits for its real reader.
    EXPECT_EQ(pair({"get", autre}), "[] 1\n");
    std::string casse = b.chemin;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char may hold for an accented letter.
    for (char& c : casse) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The N request has replaced the A request sent before it: there is one text, not a queue.
    // Reading it turns the flag to 0, which is why the same question on the next line comes back
    // empty.
    EXPECT_EQ(pair({"get", casse}), "[N:$P:1,ZA,0025;] 0\n");
    EXPECT_EQ(pair({"get", b.chemin}), "[] 0\n");
}

TEST(RemembSynchro, SpaRefusesATextItsFieldCannotHold)
{
    const Base b;
    std::vector<Attr> a;
    // Ninety PAR attributes on one block: ten of 5 characters ("0ZA&0") and eighty of 7
    // ("10ZA&10"), 610 in all, to make a request longer than its field.
    for (int i = 0; i < 90; ++i) a.push_back({"PAR", std::to_string(i) + "ZA&" + std::to_string(i)});
    const std::string dxf = dessin({bloc("1PARCA", 10, 10, a)});
    pvg->AccesRetour = 0;
    // A marker for the request already in place: after the refusal both the text and the flag must
    // be as they were, so nothing cut short is ever offered.
    std::strcpy(pvg->AccesTexte, "AVANT");
    const std::string out = console(b, "SPA\n10.5,10\n^C\n", dxf);
    EXPECT_NE(out.find("\nRequête trop longue pour ACCESS ("), std::string::npos) << out;
    EXPECT_STREQ(pvg->AccesTexte, "AVANT");
    EXPECT_EQ(pvg->AccesRetour, 0);
}

TEST(RemembSynchro, SrmarqueMarksSelectedParcelsAndKeepsTheMissingOnes)
{
    // Parcel 0001 of section ZB has no block in the drawing. Its 8 must survive the runs on a
    // selection and change only when the whole table is set.
    const Base b({
        "INSERT INTO PApport (ACommune, ASect, ANParc, ADrapeau) VALUES (1, 'ZA', '0025', 2)",
        "INSERT INTO PApport (ACommune, ASect, ANParc) VALUES (1, 'ZA', '0026')",
        "INSERT INTO PApport (ACommune, ASect, ANParc, ADrapeau) VALUES (1, 'ZB', '0001', 8)",
        "INSERT INTO PNouvelles (NCommune, NSect, NNParc, NDrapeau) VALUES (1, 'ZA', '0030', 5)",
    });
    // The 1S215 block repeats parcel 25. If it counted as well, the first run would take 0025 from
    // 2 to 4 instead of 3.
    const std::string dxf = dessin({bloc("1PARCA", 10, 10, {{"PAR", "1ZA&25"}}), bloc("1PARCA", 20, 10, {{"PAR", "1ZA&26"}}),
                                    bloc("1PARCA", 30, 10, {{"PAR", "1ZA&99"}}), bloc("1PARCN", 40, 10, {{"PAR", "1ZA&30"}}),
                                    bloc("1S215", 50, 10, {{"PAR", "1ZA&25"}})});
    // quote() prints an empty flag as NULL and a text between quotes, so the expected lines also
    // prove that plain numbers were stored.
    const char* apports = "SELECT ANParc, quote(ADrapeau) FROM PApport ORDER BY AIndex;";
    const char* nouvelles = "SELECT NNParc, quote(NDrapeau) FROM PNouvelles;";
    // 1: one more; an empty flag counts 0; the missing parcel in error.
    std::string out = console(b,
                              "SRMARQUE\n1\n\n_ALL\n\n\n"
                              "(tag \"P\" (sslength (ssget \"P\")))\n"
                              "(tag \"T\" (cdr (assoc 1 (entget (entnext (ssname (ssget \"P\") 0))))))\n",
                              dxf);
    // 2 + 1 gives 3, the empty flag gives 1 and the unselected 8 stays. The later runs start from
    // these values, so their order matters.
    EXPECT_EQ(b.sql(apports), "0025|3\n0026|1\n0001|8\n");
    EXPECT_EQ(b.sql(nouvelles), "0030|6\n");
    EXPECT_EQ(wyntest::occurrences(out, "\n*** Com:"), 1) << out;
    EXPECT_NE(out.find("\n*** Com:1 ZA 0099 Non Traitée"), std::string::npos) << out;
    EXPECT_NE(out.find("Il Y à 1 Erreurs \nCes Erreurs sont dans le Jeu de sélection Précédent"), std::string::npos) << out;
    EXPECT_EQ(wyntest::tag(out, "P"), "1");
    // From the INSERT, entnext goes to its first attribute, whose group 1 is the PAR text: the
    // selection left behind holds the missing parcel itself.
    EXPECT_EQ(wyntest::tag(out, "T"), "\"1ZA&99\"");
    // 0 clears the selected ones; Apports and 3 sets every old parcel.
    console(b, "SRMARQUE\n0\n\n_ALL\n\n\n", dxf);
    EXPECT_EQ(b.sql(apports), "0025|0\n0026|0\n0001|8\n");
    EXPECT_EQ(b.sql(nouvelles), "0030|0\n");
    // With a table's name no selection is asked for. The value is written and not added, so ZB
    // 0001 goes from 8 to 3, and the new parcels keep their 0.
    console(b, "SRMARQUE\n3\nApports\n", dxf);
    EXPECT_EQ(b.sql(apports), "0025|3\n0026|3\n0001|3\n");
    EXPECT_EQ(b.sql(nouvelles), "0030|0\n");
    console(b, "SRMARQUE\n4\nNouvelles\n", dxf);
    EXPECT_EQ(b.sql(nouvelles), "0030|4\n");
}

TEST(RemembSynchro, SmajaccessWritesTheContoursZoneLayerOrKey)
{
    const Base b({
        "INSERT INTO PApport (ACommune, ASect, ANParc) VALUES (1, 'ZA', '0001')",
        "INSERT INTO PApport (ACommune, ASect, ANParc) VALUES (1, 'ZA', '0002')",
        "INSERT INTO PApport (ACommune, ASect, ANParc) VALUES (1, 'ZA', '0003')",
        "INSERT INTO PNouvelles (NCommune, NSect, NNParc) VALUES (1, 'ZA', '0004')",
    });
    // A clockwise contour on a zone layer, one on a layer without "$"
    // (its key K set), and the centroids inside, one outside.
    const std::string dxf = dessin({
        poly({{0, 0}, {0, 10}, {10, 10}, {10, 0}}, "12ZA$PARCELLES", {"K$cle un"}),
        poly({{20, 0}, {30, 0}, {30, 10}, {20, 10}}, "SANSDOLLAR"),
        bloc("1PARCA", 5, 5, {{"PAR", "1ZA&1"}}),
        bloc("1PARCA", 25, 5, {{"PAR", "1ZA&2"}}),
        bloc("1PARCA", 45, 5, {{"PAR", "1ZA&3"}}),
        bloc("1PARCN", 6, 6, {{"PAR", "1ZA&4"}}),
    });
    const char* lecture = "SELECT ANParc, quote(AObservTech) FROM PApport ORDER BY AIndex;";
    // The runs share one base, so their order counts. "12ZA$PARCELLES" gives the part before "$"
    // for Zone and the part after it for the empty answer, while a layer without "$" gives its
    // whole name both times. In the Xdata run 0002 keeps the SANSDOLLAR written before, since its
    // contour has no key K. 0003 lies outside both contours and stays NULL.
    const struct {
        const char* mode;
        const char* attendu;
    } kModes[] = {
        {"Zone", "0001|'12ZA'\n0002|'SANSDOLLAR'\n0003|NULL\n"},
        {"", "0001|'PARCELLES'\n0002|'SANSDOLLAR'\n0003|NULL\n"},
        {"Xdata\nK", "0001|'cle un'\n0002|'SANSDOLLAR'\n0003|NULL\n"},  // the second contour passed over
    };
    for (const auto& m : kModes) {
        SCOPED_TRACE(m.mode);
        // The column is typed in lower case on purpose: its name is matched without regard to
        // case.
        const std::string out = console(b, std::string("SMAJACCESS\n") + m.mode + "\naobservtech\n_ALL\n\n\n", dxf);
        EXPECT_EQ(b.sql(lecture), m.attendu);
        // The new parcel's table has no such column.
        EXPECT_NE(out.find("\n*** Com:1 ZA 0004 Non Traitée"), std::string::npos) << out;
    }
    // NDrapeau exists only in the new parcels' table, so the roles turn round: one centroid out of
    // four is treated, and it lies in the first contour.
    const std::string out = console(b, "SMAJACCESS\nZone\nNDrapeau\n_ALL\n\n\n", dxf);
    EXPECT_NE(out.find("\n2 Contours ; 1 Centroides Traités"), std::string::npos) << out;
    EXPECT_EQ(b.sql("SELECT quote(NDrapeau) FROM PNouvelles;"), "'12ZA'\n");
}

TEST(RemembSynchro, SmajaccessRefusesAColumnNoTableHas)
{
    const Base b({"INSERT INTO PApport (ACommune, ASect, ANParc, ADrapeau) VALUES (1, 'ZA', '0001', 5)"});
    const std::string dxf =
        dessin({poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, "Z$L"), bloc("1PARCA", 5, 5, {{"PAR", "1ZA&1"}})});
    // The text starts with a real column's name and goes on with SQL, its spaces replaced by
    // comments so that it stays one answer. SUITE follows at once, which shows that the refusal
    // comes before any selection is asked for.
    const std::string out = console(b, "SMAJACCESS\nZone\nADrapeau;DROP/**/TABLE/**/PApport\n(tag \"SUITE\" 1)\n", dxf);
    EXPECT_NE(out.find("\nChamp 'ADrapeau;DROP/**/TABLE/**/PApport' inconnu de PApport et PNouvelles"),
              std::string::npos)
        << out;
    EXPECT_EQ(wyntest::tag(out, "SUITE"), "1");
    EXPECT_EQ(b.sql("SELECT ANParc, ADrapeau FROM PApport;"), "0001|5\n");
    EXPECT_EQ(b.sql("SELECT count(*) FROM sqlite_master WHERE name IN ('PApport', 'PNouvelles');"), "2\n");
}

TEST(RemembSynchro, SmajaccessInclusionAgreesWithShapely)
{
    // A constant seed repeats the same contours and points at each run with a given standard
    // library.
    std::mt19937 alea(87);
    std::uniform_real_distribution<double> u(0, 1);
    // Star-shaped random contours over a 100 m square, overlapping.
    std::vector<Ent> entites;
    std::string contours = "[";
    for (int k = 0; k < 8; ++k) {
        const double cx = 20 + 60 * u(alea), cy = 20 + 60 * u(alea);
        std::vector<std::pair<double, double>> p;
        // Between 5 and 12 vertices, since u stays below 1.
        const int n = 5 + static_cast<int>(8 * u(alea));
        for (int i = 0; i < n; ++i) {
            // Vertex i stays within the first 0.8 of its own sector, so the angles only increase
            // and the outline cannot cross itself. With 5 vertices the widest gap is 1.8 x 72 =
            // 129.6 degrees, under 180, so the centre is inside. Radii run from 8 to 30.
            const double a = 6.283185307179586 * (i + 0.8 * u(alea)) / n, r = 8 + 22 * u(alea);
            p.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
        }
        // Contours of odd number are reversed, so that the inclusion is tried in both directions
        // of drawing.
        if (k % 2) std::reverse(p.begin(), p.end());
        std::string c;
        for (const auto& [x, y] : p) c += (c.empty() ? "[" : ", [") + nombre(x) + ", " + nombre(y) + "]";
        contours += (k ? ", [" : "[") + c + "]";
        entites.push_back(poly(p, "C$L", {"NUM$C" + std::to_string(k)}, k % 3 == 0 ? "POLYLINE" : "LWPOLYLINE"));
    }
    std::vector<std::string> lignes;
    std::string points = "[";
    for (int i = 1; i <= 200; ++i) {
        const double x = 100 * u(alea), y = 100 * u(alea);
        entites.push_back(bloc("1PARCA", x, y, {{"PAR", "1ZA&" + std::to_string(i)}}));
        // AIndex is given explicitly so that ORDER BY AIndex follows the order of the points. The
        // number is padded to the four characters of the key: 7 becomes "0007".
        lignes.push_back("INSERT INTO PApport (AIndex, ACommune, ASect, ANParc) VALUES (" + std::to_string(i) +
                         ", 1, 'ZA', '" + std::string(4 - std::to_string(i).size(), '0') + std::to_string(i) + "')");
        points += (i > 1 ? ", [" : "[") + nombre(x) + ", " + nombre(y) + "]";
    }
    const std::string fichier = tavik::test::rootPath() + "/dedans.json";
    tavik::test::writeHostFile(fichier, "{\"contours\": " + contours + "], \"points\": " + points + "]}");
    const std::string oracle = lanceOracle("remembrement_oracle.py", {"dedans", fichier});
    std::string attendu;
    size_t debut = 0;
    int dedans = 0;
    for (int i = 1; i <= 200; ++i) {
        const size_t fin = oracle.find('\n', debut);
        // The script prints one line per point: the number of the contour that holds it, or a
        // negative number for none, which must leave the column NULL.
        const int k = std::atoi(oracle.substr(debut, fin - debut).c_str());
        debut = fin + 1;
        attendu += k < 0 ? std::string("NULL\n") : "'C" + std::to_string(k) + "'\n";
        dedans += k >= 0;
    }
    // With few points inside, the comparison would mostly be of NULL with NULL and prove little.
    ASSERT_GT(dedans, 50);
    const Base b(lignes);
    const std::string out = console(b, "SMAJACCESS\nXdata\nNUM\nAObservTech\n_ALL\n\n\n", dessin(entites));
    EXPECT_EQ(b.sql("SELECT quote(AObservTech) FROM PApport ORDER BY AIndex;"), attendu) << out;
    // A parcel outside all contours is simply left alone; it is not reported as a missing one.
    EXPECT_EQ(out.find("Non Traitée"), std::string::npos) << out;
}
