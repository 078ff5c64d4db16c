// The project file format: logical lines, variables found plain, by
// pattern and through include files, in-place rewrites byte for byte,
// deletion and compaction, and whole files after failed or killed writes.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/tests/DossierDeTest.h"
#include "platform/sys/fault.h"
#include "testsupport/child.h"
#include "widgal/chantier/Cchantier.h"

namespace {

class Cht : public DossierDeTest {
protected:
    // Getvar's fields joined with '|'.
    std::string champs(Cchantier& c, const char* section, const char* nom, int maxi = 0)
    {
        CStringArray v;
        const int n = c.Getvar(section, nom, maxi, v);
        std::string r = std::to_string(n) + ":";
        for (size_t i = 0; i < v.size(); ++i) r += (i ? "|" : "") + v[i];
        return r;
    }
    Cchantier projet(const std::string& nom, const std::string& octets)
    {
        ecrit(P(nom), octets);
        Cchantier c;
        c.m_NomCht = P(nom);
        return c;
    }
};

}  // namespace

TEST_F(Cht, LogicalLines)
{
    Cchantier c = projet("L.CHT",
                         "\t A;B +\r\n   C;D+\n+\r\n E \r\n\r\n'commentaire\n$X;Y;Z\x1A");
    ASSERT_NE(c.Open(), nullptr);
    const struct {
        int physiques;
        const char* ligne;
    } attendu[] = {{4, "A;B C;DE"}, {1, ""}, {1, "'commentaire"}, {1, "$X;Y;Z\x1A"}, {0, ""}};
    for (const auto& a : attendu) {
        char* l = nullptr;
        EXPECT_EQ(c.Lisligne(l), a.physiques);
        EXPECT_STREQ(l, a.ligne);
    }
    // Physical lines longer than 4,998 bytes are read as several.
    c = projet("LONG.CHT", std::string(6000, 'x') + "\r\n");
    ASSERT_NE(c.Open(), nullptr);
    char* l;
    EXPECT_EQ(c.Lisligne(l), 1);
    EXPECT_EQ(std::string(l), std::string(4998, 'x'));
    EXPECT_EQ(c.Lisligne(l), 1);
    EXPECT_EQ(std::string(l), std::string(1002, 'x'));
    c.Close();
    EXPECT_EQ(c.Lisligne(l), 0);
}

TEST_F(Cht, OpenLocatesAndNamesTheExtension)
{
    ecrit(P("X.B\\PROJ.CHT"), "$VARCHT;TITRE;t\r\n");
    Cchantier c;
    const char* p = c.Open((P("X.B\\PROJ")).c_str());  // the folder's dot is no extension
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p), P("X.B\\PROJ.cht"));
    EXPECT_NE(c.Open((P("X.B\\PROJ.TXT")).c_str()), nullptr);
    EXPECT_EQ(c.Open("A"), nullptr);
    EXPECT_EQ(c.Open(P("ABSENT").c_str()), nullptr);
    EXPECT_EQ(c.m_fp, nullptr);
}

TEST_F(Cht, SetvarInPlaceAndMoves)
{
    const std::string suite = "PRJ;UN\r\n$VARCHT;AUTRE;x\r\n";
    struct Cas {
        const char* quoi;
        std::string avant;
        const char *section, *nom, *valeur;
        std::string apres;
        int resultat;
    };
    const Cas cas[] = {
        {"shorter value over three physical lines",
         "$VARCHT;TITRE;aaaaaaaaaa+\r\n  bbbbbbbbbb+\r\n\tcccc\r\n" + suite, "$varcht", "titre", "court",
         "$VARCHT;TITRE;court" + std::string(49 - 2 - 19, ' ') + "\r\n" + suite, 2},
        {"first line rewritten in place", "$A;B;long long\r\nPRJ;X\r\n", "$A", "B", "c",
         "$A;B;c        \r\nPRJ;X\r\n", 2},
        {"longer value moves the rest", "$A;B;c\r\n" + suite, "$A", "B", "1;2;3",
         "$A;B;1;2;3\r\n" + suite, 4},
        {"a deleted line of the variable is reused", "$.ARCHT;B;vieux;vieux\r\n" + suite, "$VARCHT",
         "B", "neuf", "$VARCHT;B;neuf       \r\n" + suite, 2},
        {"appended in place of byte 26", suite + "\x1A", "$B", "N", "v", suite + "$B;N;v\r\n", 2},
        {"line end added to a last line without one", "PRJ;UN", "$B", "N", "v",
         "PRJ;UN\r\n$B;N;v\r\n", 2},
        {"a short tail of line ends is dropped", "$A;B;c\r\n\r\n", "$A", "B", "longer",
         "$A;B;longer\r\n", 2},
        {"name loses its leading blanks", "", "$A", "  b", "v", "\r\n$A;B;v\r\n", 2},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.quoi);
        Cchantier c = projet("S.CHT", k.avant);
        EXPECT_EQ(c.Setvar(k.section, k.nom, k.valeur), k.resultat);
        EXPECT_EQ(lit(P("S.CHT")), k.apres);
        EXPECT_EQ(c.m_fp, nullptr);
    }
    Cchantier c = projet("S.CHT", "$VARCHT;TITRE;aaaa+\r\n bbbb\r\n");
    c.Setvar("$VARCHT", "TITRE", "x");
    EXPECT_EQ(champs(c, "$VARCHT", "TITRE"), "1:$VARCHT|TITRE|x");  // trailing blanks cut

    Cchantier absent;
    absent.m_NomCht = P("ABSENT.CHT");
    EXPECT_EQ(absent.Setvar("$A", "B", "c"), 1);
    EXPECT_EQ(lit(P("ABSENT.CHT")), "(absent)");
}

TEST_F(Cht, ArrayFormsAndSemicolons)
{
    Cchantier c = projet("T.CHT", "PRJ;X\r\n$V;R;a\xBB" "b\r\n");
    EXPECT_EQ(champs(c, "$V", "R"), "1:$V|R|a;b");  // '»' read as ';'

    CStringArray f = {"$varcht", "liste", "un;deux", "trois"};
    EXPECT_EQ(c.Setvar(f), 3);
    EXPECT_NE(lit(P("T.CHT")).find("$VARCHT;LISTE;un\2deux;trois\r\n"), std::string::npos);
    EXPECT_EQ(champs(c, "$VARCHT", "LISTE"), "1:$VARCHT|LISTE|un;deux|trois");

    // Lines are wrapped before a value brings the running length to 80.
    const std::string v30(30, 'v');
    CStringArray longue = {"$L", "NOM", v30, v30, v30, "fin"};
    c.Setvar(longue);
    EXPECT_NE(lit(P("T.CHT")).find("$L;NOM;" + v30 + ";" + v30 + ";+\r\n" + v30 + ";fin\r\n"),
              std::string::npos);
    EXPECT_EQ(champs(c, "$L", "NOM"), "1:$L|NOM|" + v30 + "|" + v30 + "|" + v30 + "|fin");

    char s[] = "$P", n[] = "Q", v1[] = "x;y";
    MyPCharArray p;
    p.Add(s);
    p.Add(n);
    p.Add(v1);
    EXPECT_EQ(c.Setvar(p), 2);
    EXPECT_STREQ(v1, "x\2y");  // in the caller's text
    EXPECT_EQ(champs(c, "$P", "Q"), "1:$P|Q|x;y");

    EXPECT_EQ(c.Setvar(CStringArray{"$A"}), 0);
    EXPECT_EQ(c.Setvar(CStringArray{"", "B", "c"}), 0);
    MyPCharArray vide;
    vide.Add(s);
    EXPECT_EQ(c.Setvar(vide), 0);
}

TEST_F(Cht, GetvarPlainPatternAndIncludes)
{
    // A includes B and C; B includes A again (a cycle) and C under another
    // spelling; C holds the folder tokens.
    ecrit(P("A.CHT"),
          "$V;TITRE;de A\r\n$V;TITI;ti A\r\nCHTIVAR;B.CHT\r\n$V;AUTRE;a\r\nCHTIVAR;c\r\n"
          "CHTIVAR;MANQUE.CHT\r\nCHTIVAR;Z:\\absent\\X.CHT\r\n");  // broken includes are skipped
    ecrit(P("B.CHT"), "CHTIVAR;A.CHT\r\n$V;TITRE;de B\r\n$V;SEUL;b\r\nCHTIVAR;" + P("C.cht") + "\r\n");
    ecrit(P("SOUS\\C.CHT"), "");
    ecrit(P("C.CHT"), "$V;SEUL;c\r\n$V;DOSSIER;..\\DATA\\;x;..L\\..\\X;a..\\b\r\n");
    Cchantier a;
    a.m_NomCht = P("A.CHT");
    EXPECT_EQ(champs(a, "$V", "TITRE"), "1:$V|TITRE|de A");
    EXPECT_EQ(champs(a, "$v", "tit*"), "3:$V|TITRE|de A|$V|TITI|ti A|$V|**TITRE|de B");
    EXPECT_EQ(champs(a, "$V", "SEUL"), "2:$V|**SEUL|b|$V|**SEUL|c");
    EXPECT_EQ(champs(a, "$V", "**TITRE"), "1:$V|TITRE|de B");
    EXPECT_EQ(champs(a, "$V", "ABSENT"), "0:");
    EXPECT_EQ(champs(a, "", "TITRE"), "0:");
    EXPECT_EQ(champs(a, "$V", "SEUL", 2), "2:$V|**SEUL|$V|**SEUL");
    EXPECT_EQ(champs(a, "$V", "DOSSIER"),
              "1:$V|**DOSSIER|" + win + "\\DATA\\|x|C:\\X|a..\\b");
    EXPECT_TRUE(Cchantier::m_ChtIVAR.empty());
    EXPECT_TRUE(Cchantier::m_ChtIVAROK.empty());

    const char* joint;
    CDWordArray debuts;
    EXPECT_EQ(a.Getvar(joint, "$V", "AUTRE", 0, &debuts), 1);
    ASSERT_EQ(debuts.size(), 3u);
    EXPECT_STREQ(joint + debuts[2], "a");
    EXPECT_EQ(std::string(joint, 9), std::string("$V\0AUTRE\0", 9));

    Cchantier absent;
    absent.m_NomCht = P("ABSENT");
    EXPECT_EQ(champs(absent, "$V", "TITRE"), "0:");
    char* l;
    EXPECT_EQ(absent.Findvar(l, "$V", "TITRE"), -1);
    EXPECT_EQ(a.Findvar(l, "$V", "AUTRE"), 44);  // closed again
    EXPECT_EQ(a.m_fp, nullptr);
}

TEST_F(Cht, ChangevarThenCompresse)
{
    const std::string avant = "$VARCHT;TITRE;t\r\nPRJ;X\r\n$VARCHT;TIROIR;a+\r\n b\r\n$VARCHT;AUTRE;c\r\n";
    Cchantier c = projet("C.CHT", avant);
    EXPECT_EQ(c.Compresse(), 0);
    EXPECT_EQ(lit(P("C.CHT")), avant);
    EXPECT_EQ(c.Changevar("$varcht", "TI*", nullptr), 2);
    EXPECT_EQ(lit(P("C.CHT")),
              "$.ARCHT;TITRE;t\r\nPRJ;X\r\n$.ARCHT;TIROIR;a+\r\n b\r\n$VARCHT;AUTRE;c\r\n");
    EXPECT_EQ(champs(c, "$VARCHT", "TITRE"), "0:");
    EXPECT_EQ(c.Compresse(), 2);
    EXPECT_EQ(lit(P("C.CHT")), "PRJ;X\r\n$VARCHT;AUTRE;c\r\n");
    EXPECT_EQ(c.Changevar("$VARCHT", "AUTRE", "$NEW"), 1);
    EXPECT_EQ(lit(P("C.CHT")), "PRJ;X\r\n$$NEWHT;AUTRE;c\r\n");
    EXPECT_EQ(c.Changevar("$AB", "AUTRE", "$ABCD"), -1);  // longer than the section less one
    Cchantier absent;
    absent.m_NomCht = P("ABSENT");
    EXPECT_EQ(absent.Changevar("$A", "B", nullptr), -1);
    EXPECT_EQ(absent.Compresse(), -1);
}

TEST_F(Cht, EveryFailedStepOfARewriteLeavesTheFileWhole)
{
    const std::string avant = "$VARCHT;TITRE;ancien titre+\r\n suite\r\nPRJ;X\r\n$.ARCHT;Y;z\r\n";
    const struct {
        const char* quoi;
        int (*ecrit)(Cchantier&);
        int succes;
    } ops[] = {
        {"Setvar in place", [](Cchantier& c) { return c.Setvar("$VARCHT", "TITRE", "court"); }, 2},
        {"Setvar moving", [](Cchantier& c) { return c.Setvar("$VARCHT", "TITRE", std::string(90, 'n').c_str()); }, 2},
        {"Changevar", [](Cchantier& c) { return c.Changevar("$VARCHT", "TITRE", nullptr); }, 1},
        {"Compresse", [](Cchantier& c) { return c.Compresse(); }, 1},
    };
    for (const auto& op : ops) {
        SCOPED_TRACE(op.quoi);
        for (int n = 1;; ++n) {
            Cchantier c = projet("F.CHT", avant);
            sys::fault::failCall(n, ENOSPC);
            const int r = op.ecrit(c);
            const bool tire = sys::fault::clear();
            if (r != op.succes) {
                EXPECT_EQ(lit(P("F.CHT")), avant) << "call " << n;
            } else {
                EXPECT_NE(lit(P("F.CHT")), avant) << "call " << n;
            }
            EXPECT_EQ(tavik::test::listHostDir(host).size(), 1u) << "temporary left, call " << n;
            if (!tire) break;
        }
    }
}

namespace {

std::string valeurEcrite(int k) { return k % 2 ? std::string(3000, 'a' + k % 26) : "x"; }

}  // namespace

// Rewrites the project variable over and over, saying after each write.
TAVIK_CHILD(ecrivain)
{
    Cchantier c;
    c.m_NomCht = args.at(0);
    for (int k = 0;; ++k) {
        if (c.Setvar("$VARCHT", "TITRE", valeurEcrite(k).c_str()) < 2) return 1;
        std::printf("ecrit %d\n", k);
        std::fflush(stdout);
    }
}

TEST_F(Cht, AKilledWriterLeavesAWholeFile)
{
    // A large file, so that each rewrite takes a while.
    std::string corps;
    for (int i = 0; i < 20000; ++i) corps += "PRJ;LIGNE;" + std::to_string(i) + "\r\n";
    ecrit(P("K.CHT"), "$VARCHT;TITRE;x\r\n" + corps);
    for (int tour = 0; tour < 3; ++tour) {
        int sortie = -1;
        const pid_t pid = tavik::test::startChild("ecrivain", {P("K.CHT")}, &sortie);
        ASSERT_GT(pid, 0);
        for (int k = 0; k < 2 + tour; ++k) ASSERT_EQ(tavik::test::readLine(sortie).rfind("ecrit", 0), 0u);
        ::kill(pid, SIGKILL);
        EXPECT_EQ(tavik::test::waitChild(pid), 128 + SIGKILL);
        tavik::test::readCaptured(sortie);
        const std::string apres = lit(P("K.CHT"));
        const size_t fin = apres.find("\r\n");
        ASSERT_NE(fin, std::string::npos);
        // The title line, whatever its padding, then the other lines intact.
        EXPECT_EQ(apres.substr(fin + 2), corps);
        Cchantier c;
        c.m_NomCht = P("K.CHT");
        CStringArray v;
        ASSERT_EQ(c.Getvar("$VARCHT", "TITRE", 0, v), 1);
        bool connue = false;
        for (int k = 0; k < 30; ++k) connue |= v.at(2) == valeurEcrite(k);
        EXPECT_TRUE(connue);
    }
}

// Sets 200 variables of its own, one rewrite each.
TAVIK_CHILD(poseVariables)
{
    Cchantier c;
    c.m_NomCht = args.at(0);
    for (int i = 0; i < 200; ++i) {
        const std::string nom = "V" + args.at(1) + "_" + std::to_string(i);
        if (c.Setvar("PRJ", nom.c_str(), ("valeur " + nom).c_str()) < 2) return 1;
    }
    return 0;
}

// Adds, deletes and compacts a variable of its own, over and over: three
// rewrites of the whole file each time.
TAVIK_CHILD(compacte)
{
    Cchantier c;
    c.m_NomCht = args.at(0);
    for (int i = 0; i < 40; ++i) {
        const std::string nom = "T" + std::to_string(i);
        if (c.Setvar("$TMP", nom.c_str(), "x") < 2 || c.Changevar("$TMP", nom.c_str(), "") != 1 ||
            c.Compresse() != 1)
            return 1;
    }
    return 0;
}

TEST_F(Cht, ConcurrentRewritesLoseNoUpdate)
{
    ecrit(P("C.CHT"), "$VARCHT;TITRE;concurrents\r\n");
    std::vector<pid_t> fils;
    for (int k = 0; k < 4; ++k) fils.push_back(tavik::test::startChild("poseVariables", {P("C.CHT"), std::to_string(k)}));
    fils.push_back(tavik::test::startChild("compacte", {P("C.CHT")}));
    for (const pid_t pid : fils) {
        ASSERT_GT(pid, 0);
        EXPECT_EQ(tavik::test::waitChild(pid, 240000), 0);
    }
    Cchantier c;
    c.m_NomCht = P("C.CHT");
    int gardees = 0;
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 200; ++i) {
            const std::string nom = "V" + std::to_string(k) + "_" + std::to_string(i);
            CStringArray v;
            gardees += c.Getvar("PRJ", nom.c_str(), 0, v) == 1 && v.at(2) == "valeur " + nom;
        }
    EXPECT_EQ(gardees, 800);
    const std::string octets = lit(P("C.CHT"));
    EXPECT_EQ(octets.find("$TMP"), std::string::npos);
    EXPECT_EQ(octets.find("$."), std::string::npos);
    EXPECT_EQ(octets.rfind("$VARCHT;TITRE;concurrents\r\n", 0), 0u);
}
