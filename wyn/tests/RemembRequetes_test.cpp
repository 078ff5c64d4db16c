// Requests of the database side posted by a second process
// (remembrement_pair over control/acces) to the console host while its
// script waits: the zoom list and sPtsZoom, the farmers' links, the
// refusals.
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/tests/fenetre_texte.h"
#include "testsupport/child.h"
#include "wyn/tests/RemembAides.h"

using namespace rembtest;

namespace {

using Requete = std::array<std::string, 4>;  // code, target, text, wait (ms)

// The peer started before the host: it posts once the script has made its
// start file, and the script waits (in LISP, which serves the messages
// between its steps) until the peer has made its end file. Each request
// is served before the peer posts the next.
class Pair {
public:
    explicit Pair(const std::vector<Requete>& requetes)
    {
        static int serie = 0;
        const std::string base = tavik::test::rootPath() + "/pair" + std::to_string(++serie);
        debut_ = base + ".debut";
        fin_ = base + ".fin";
        std::vector<std::string> argv = {REMEMBREMENT_PAIR, "post", debut_, fin_};
        for (const Requete& r : requetes) argv.insert(argv.end(), r.begin(), r.end());
        pid_ = tavik::test::startProgram(argv, &fd_);
    }
    ~Pair()
    {
        if (pid_ > 0) termine();
    }
    // The LISP lines of the wait. A request that cancels the running
    // command (Ctrl+C typed) ends the loop as it would any LISP: such a
    // request must be the last.
    std::string attente() const
    {
        // Bounded by the clock (60 s), not by a count of turns, which a
        // loaded machine runs through before the peer has written.
        return "(close (open \"Z:" + debut_ + "\" \"w\"))\n(progn (setq t0 (S_CLOCK)) (while (and (not (findfile \"Z:" +
               fin_ + "\")) (< (- (S_CLOCK) t0) 60000))))\n";
    }
    // The peer's answers, one a line.
    std::string termine()
    {
        const int rc = tavik::test::waitChild(pid_, 90000);
        pid_ = -1;
        const std::string out = tavik::test::readCaptured(fd_);
        EXPECT_EQ(rc, 0) << out;
        return out;
    }

private:
    std::string debut_, fin_;
    pid_t pid_ = -1;
    int fd_ = -1;
};

std::string nom(const std::string& dessin) { return dessin.substr(dessin.rfind('/') + 1); }

// A LISP line that waits until the host holds input not yet read: the
// macro a request sent, typed in once the feeder took it.
// Until the command feeder has typed the macro a request sent (the
// script's own lines are pending input too, so (tstsaisie) cannot tell).
const std::string kAttenteMacro =
    "(progn (setq t0 (S_CLOCK)) (while (and (/= (tstfil) 4) (< (- (S_CLOCK) t0) 60000))))\n";

}  // namespace

const char* const kCentre = "(setq c (getvar \"VIEWCTR\"))\n"
                           "(tag \"C\" (strcat (rtos (car c) 2 2) \",\" (rtos (cadr c) 2 2)))\n";

TEST(RemembRequetes, ZoomListVisitedInTurn)
{
    const Base b;
    for (const bool vue_nommee : {false, true}) {
        SCOPED_TRACE(vue_nommee);
        std::vector<Ent> e = {poly({{0, 0}, {1000, 0}, {1000, 1000}}, "0")};
        if (vue_nommee) e.push_back(vue("remembrement", 5, 5, 40));
        const std::string dxf = dessin(e);
        const std::string cible = nom(dxf);
        Pair p({{"2", cible, "D", "20000"},
                {"2", cible, "100,200", "20000"},
                {"2", cible, " 300.5 , 400", "20000"},
                {"2", cible, "500,600", "20000"}});
        std::string out;
        const std::string fenetre = tavik::test::consoleOutput([&] {
            out = console(b,
                          p.attente() + "sPtsZoom\n\n\n\n^C\n" + kCentre +
                              "(tag \"H\" (rtos (getvar \"VIEWSIZE\") 2 2))\n"
                              "(tag \"V\" (cdr (assoc 10 (tblsearch \"VIEW\" \"remembrement\"))))\n",
                          dxf);
        });
        EXPECT_EQ(p.termine(), "1\n1\n1\n1\n");
        EXPECT_NE(fenetre.find("RemembrExploite:2 ' 300.5 , 400'(12)"), std::string::npos) << fenetre;
        // Enter three times: 1, 2, 3, then the first again.
        const char* kInvites[] = {"En cours Point 1/3 ; ESC=Fin ; Suivant Désiré <2>",
                                  "En cours Point 2/3 ; ESC=Fin ; Suivant Désiré <3>",
                                  "En cours Point 3/3 ; ESC=Fin ; Suivant Désiré <1>"};
        size_t pos = 0;
        for (const char* i : kInvites) {
            pos = out.find(i, pos);
            ASSERT_NE(pos, std::string::npos) << i << "\n" << out;
        }
        EXPECT_NE(out.find(kInvites[0], pos), std::string::npos) << out;
        EXPECT_EQ(wyntest::tag(out, "C"), "\"100.00,200.00\"") << out;
        if (vue_nommee) {
            // The named view moved and made current, its height kept.
            EXPECT_EQ(wyntest::tag(out, "H"), "\"40.00\"");
            EXPECT_EQ(wyntest::tag(out, "V"), "(100.0 200.0 0.0)");
        } else {
            EXPECT_EQ(wyntest::tag(out, "V"), "nil");
        }
    }
}

TEST(RemembRequetes, AskedPointsOutsideTheListAreAskedAgain)
{
    const Base b;
    const std::string dxf = dessin({poly({{0, 0}, {10, 0}, {10, 10}}, "0")});
    const std::string cible = nom(dxf);
    Pair p({{"2", cible, "D", "20000"}, {"2", cible, "1,1", "20000"}, {"2", cible, "2,2", "20000"}});
    const std::string out = console(b, p.attente() + "sPtsZoom\n3\n0\n2\n^C\n" + kCentre, dxf);
    p.termine();
    EXPECT_EQ(wyntest::occurrences(out, "En cours Point 1/2 ; ESC=Fin ; Suivant Désiré <2>"), 3) << out;
    EXPECT_EQ(wyntest::occurrences(out, "En cours Point 2/2 ; ESC=Fin ; Suivant Désiré <1>"), 1) << out;
    EXPECT_EQ(wyntest::tag(out, "C"), "\"2.00,2.00\"") << out;
}

TEST(RemembRequetes, ZoomRequestsSendSptszoom)
{
    const Base b;
    const std::string dxf = dessin({poly({{0, 0}, {10, 0}, {10, 10}}, "0")});
    const std::string cible = nom(dxf);
    // The macro a request sends is typed by the host's command feeder on
    // its own thread; the script waits until it is typed. A run whose
    // centre was still read before the zoom is made again (at most three
    // runs).
    auto centre = [&](const std::vector<Requete>& requetes, const std::string& attendu, bool annule) {
        std::string out, termine;
        for (int essai = 0; essai < 3; ++essai) {
            Pair p(requetes);
            out = console(b, p.attente() + kAttenteMacro + kCentre, dxf);
            termine = p.termine();
            if (wyntest::tag(out, "C") == attendu) break;
        }
        EXPECT_EQ(termine, std::string(requetes.size() == 3 ? "1\n1\n1\n" : "1\n"));
        if (annule) EXPECT_NE(out.find("Fonction annulée"), std::string::npos) << out;
        EXPECT_EQ(wyntest::tag(out, "C"), attendu) << out;
    };
    // The end of a list cancels the running command (the script's wait
    // here) and sends sPtsZoom, which centres on the list's only point.
    centre({{"2", cible, "D", "20000"}, {"2", cible, "100,200", "20000"}, {"2", cible, "F", "20000"}},
           "\"100.00,200.00\"", true);
    centre({{"1", cible, "300,400", "20000"}}, "\"300.00,400.00\"", false);
}

TEST(RemembRequetes, FarmersLinksDrawnAsStarsInTurningColours)
{
    const Base b;
    const std::string dxf = dessin({poly({{0, 0}, {10, 0}, {10, 10}}, "0")});
    const std::string cible = nom(dxf);
    // A star of two parcels, then fifteen one-parcel links, then a link
    // started again by "E" after a "C": nothing of it is added. (Each "F"
    // sends sPtsZoom, which takes no answer for one point.)
    std::vector<Requete> r = {{"10", cible, "E50,50", "20000"},
                              {"10", cible, "C60,50", "20000"},
                              {"10", cible, "C50,70", "20000"},
                              {"10", cible, "F", "20000"}};
    for (int k = 0; k < 15; ++k) {
        r.push_back({"10", cible, "E" + std::to_string(k) + ",0", "20000"});
        r.push_back({"10", cible, "C" + std::to_string(k) + ",5", "20000"});
        r.push_back({"10", cible, "F", "20000"});
    }
    r.push_back({"10", cible, "E1,1", "20000"});
    r.push_back({"10", cible, "C2,2", "20000"});
    r.push_back({"10", cible, "E3,3", "20000"});
    r.push_back({"10", cible, "F", "20000"});
    Pair p(r);
    const std::string out =
        console(b,
                p.attente() +
                    "(setq s (ssget \"X\" '((8 . \"$LienExpl\"))) l nil n 0)\n"
                    "(repeat (sslength s) (setq l (cons (cdr (assoc 62 (entget (ssname s n)))) l) n (1+ n)))\n"
                    "(tag \"N\" (sslength s))\n(tag \"COULEURS\" (reverse l))\n"
                    "(tag \"TYPE\" (cdr (assoc 0 (entget (ssname s 0)))))\n",
                dxf);
    p.termine();
    EXPECT_EQ(wyntest::tag(out, "N"), "16") << out;
    EXPECT_EQ(wyntest::tag(out, "COULEURS"), "(2 3 4 5 6 7 8 9 10 11 12 13 14 15 1 2)") << out;
    EXPECT_EQ(wyntest::tag(out, "TYPE"), "\"TAVIKPOLY\"");
}

TEST(RemembRequetes, RefusedRequestsChangeNothing)
{
    const Base b;
    const std::string dxf = dessin({poly({{0, 0}, {10, 0}, {10, 10}}, "0")});
    const std::string cible = nom(dxf);
    Pair p({{"2", cible, "D", "20000"},
            {"2", cible, "7,8", "20000"},
            {"2", cible, "@SANSZERO", "20000"},  // refused: no zero ends the text
            {"2", "Autre.dxf", "9,9", "300"},    // another drawing's: not served
            {"2", cible, "1e300,5", "20000"},    // beyond 1e9: x unread, so y too
            {"2", cible, "3,nan", "20000"},      // x read, y not
            {"1", cible, "", "20000"},           // an empty zoom: nothing
            {"77", cible, "3,3", "20000"}});     // an unknown code: nothing
    std::string out;
    const std::string fenetre =
        tavik::test::consoleOutput([&] { out = console(b, p.attente() + "sPtsZoom\n\n\n^C\n" + kCentre, dxf); });
    EXPECT_EQ(p.termine(), "1\n1\n1\n0\n1\n1\n1\n1\n");
    EXPECT_EQ(wyntest::occurrences(fenetre, "RemembrExploite : requête refusée"), 1) << fenetre;
    EXPECT_EQ(fenetre.find("'9,9'"), std::string::npos) << fenetre;
    // The list: (7,8), (7,8), (3,8); Enter twice visits 2 then 3.
    EXPECT_NE(out.find("En cours Point 1/3 ; ESC=Fin ; Suivant Désiré <2>"), std::string::npos) << out;
    EXPECT_NE(out.find("En cours Point 3/3 ; ESC=Fin ; Suivant Désiré <1>"), std::string::npos) << out;
    EXPECT_EQ(wyntest::tag(out, "C"), "\"3.00,8.00\"") << out;
}

namespace {

// A parcel file beside the database (its name followed by "$N3.DXF" or
// "$N8.DXF"), written in binary DXF by ezdxf; where its parcels begin, as
// the Python reader of the format finds them.
std::vector<long> fichier_parcelles(const std::string& base, const char* suffixe, const std::string& parcelles)
{
    static int serie = 0;
    const std::string json = tavik::test::rootPath() + "/parcelles" + std::to_string(++serie) + ".json";
    tavik::test::writeHostFile(json, parcelles);
    const std::string fichier = base.substr(0, base.rfind('.')) + suffixe;
    const std::string sortie = lanceOracle("remembrement_parcelles.py", {json, sys::hostPath(fichier)});
    std::vector<long> places;
    size_t i = 0;
    while (i < sortie.size()) {
        const size_t fin = sortie.find('\n', i);
        const std::string l = sortie.substr(i, fin == std::string::npos ? std::string::npos : fin - i);
        if (!l.empty()) places.push_back(std::stol(l));
        if (fin == std::string::npos) break;
        i = fin + 1;
    }
    return places;
}

const char* const kTextes = "(setq s (ssget \"X\" '((0 . \"TEXT\"))) l nil n 0)\n"
                            "(if s (repeat (sslength s) (setq l (cons (cdr (assoc 1 (entget (ssname s n)))) l) n (1+ n))))\n"
                            "(tag \"TEXTES\" (reverse l))\n"
                            "(setq s (ssget \"X\") l nil n 0)\n"
                            "(repeat (sslength s) (setq l (cons (cdr (assoc 0 (entget (ssname s n)))) l) n (1+ n)))\n"
                            "(tag \"TYPES\" (reverse l))\n";

}  // namespace

TEST(RemembRequetes, ParcelsDrawnFromTheBinaryFilesAtTheirOffsets)
{
    const Base b({}, "C:\\REMF" + std::to_string(getpid()) + "\\REM.MDB");
    const std::vector<long> n3 = fichier_parcelles(
        b.chemin, "$N3.DXF",
        "[{\"contour\": [[0,0],[10,0],[10,10],[0,10]], \"numero\": \"A0025\"},"
        " {\"contour\": [[20,0],[30,0],[30,10]], \"numero\": \"A0026\", \"calque\": \"45000ZA$PARC\"}]");
    const std::vector<long> n8 =
        fichier_parcelles(b.chemin, "$N8.DXF", "[{\"contour\": [[5,5],[6,5],[6,6]], \"numero\": \"N0001\"}]");
    ASSERT_EQ(n3.size(), 2u);
    ASSERT_EQ(n8.size(), 1u);
    const std::string dxf = dessin({poly({{0, 0}, {10, 0}, {10, 10}}, "0")});
    const std::string cible = nom(dxf);
    const auto texte = [](int genre, long place) { return std::to_string(genre) + "," + std::to_string(place); };
    Pair p({{"3", cible, texte(2, n3[1]), "20000"},
            {"3", cible, texte(1, n8[0]), "20000"},
            {"3", cible, texte(2, n3[0] + 1), "20000"},   // inside a group: skipped
            {"3", cible, texte(2, 1000000), "20000"}});  // past the end: skipped
    std::string out;
    const std::string fenetre = tavik::test::consoleOutput([&] { out = console(b, p.attente() + kTextes, dxf); });
    EXPECT_EQ(p.termine(), "1\n1\n1\n1\n");
    EXPECT_EQ(wyntest::tag(out, "TEXTES"), "(\"A0026\" \"N0001\")") << out << fenetre;
    // Each parcel's contour made the plug-in's polyline, then its text.
    const std::string types = wyntest::tag(out, "TYPES");
    EXPECT_EQ(wyntest::occurrences(types, "\"TAVIKPOLY\""), 2) << types;
    EXPECT_TRUE(types.ends_with("\"TAVIKPOLY\" \"TEXT\" \"TAVIKPOLY\" \"TEXT\")")) << types;
}

TEST(RemembRequetes, ParcelsKeptByRequest4AreDrawnBySptszoom)
{
    const Base b({}, "C:\\REMG" + std::to_string(getpid()) + "\\REM.MDB");
    const std::vector<long> n3 = fichier_parcelles(
        b.chemin, "$N3.DXF", "[{\"contour\": [[0,0],[10,0],[10,10]], \"numero\": \"A0025\"}]");
    const std::vector<long> n8 =
        fichier_parcelles(b.chemin, "$N8.DXF", "[{\"contour\": [[5,5],[6,5],[6,6]], \"numero\": \"N0001\"}]");
    ASSERT_EQ(n3.size(), 1u);
    ASSERT_EQ(n8.size(), 1u);
    const std::string dxf = dessin({poly({{0, 0}, {10, 0}, {10, 10}}, "0")});
    const std::string cible = nom(dxf);
    Pair p({{"4", cible, "D", "20000"},
            {"4", cible, "2," + std::to_string(n3[0]), "20000"},
            {"4", cible, "1," + std::to_string(n8[0]), "20000"}});
    std::string out;
    const std::string fenetre =
        tavik::test::consoleOutput([&] { out = console(b, p.attente() + "sPtsZoom\n" + kTextes, dxf); });
    EXPECT_EQ(p.termine(), "1\n1\n1\n");
    EXPECT_NE((out + fenetre).find(" 2 Parcelles crées"), std::string::npos) << out << fenetre;
    EXPECT_EQ(wyntest::tag(out, "TEXTES"), "(\"A0025\" \"N0001\")") << out;
    // Each parcel's contour made the plug-in's polyline, then its text.
    const std::string types = wyntest::tag(out, "TYPES");
    EXPECT_EQ(wyntest::occurrences(types, "\"TAVIKPOLY\""), 2) << types;
    EXPECT_TRUE(types.ends_with("\"TAVIKPOLY\" \"TEXT\" \"TAVIKPOLY\" \"TEXT\")")) << types;
}
