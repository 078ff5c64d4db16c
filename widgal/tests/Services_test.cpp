// Service folders from the services file, project paths, directory upkeep
// and the extent of the layout sheets.
#include <string>

#include <gtest/gtest.h>

#include "fundal/system/DOS.h"
#include "fundal/tests/DossierDeTest.h"
#include "testsupport/child.h"
#include "widgal/chantier/Cchantier.h"

namespace {

class Services : public DossierDeTest {
protected:
    void SetUp() override
    {
        DossierDeTest::SetUp();
        for (const char* d : {"d", "e"})
            tavik::test::writeHostFile(tavik::test::rootPath() + "/drives/" + d + "/.lecteur", "");
    }
    void services(const std::string& lignes) { ecrit("C:\\TAVIK_32\\INI\\services.ini", lignes); }
    static std::string servDir(const char* cle, int* r = nullptr)
    {
        char dossier[600] = "?";
        const int n = Cchantier::Serv_dir(cle, dossier);
        if (r) *r = n;
        return n > 0 ? std::string(dossier) : std::to_string(n);
    }
};

}  // namespace

TEST_F(Services, ServDirTemplates)
{
    services("1000;1999;D:\\AFF\\;x\r\n"
             "B0;B9;E:\\B\\;X\r\n"
             "C0;C9;E:\\C\\;9>x;s(2,3)/s(-1,2)-x\r\n"
             "D0;D9;E:\\Dépôt\\Été\\;s(4,9)\r\n"
             "A;Z;D:\\CLIENTS\\;3>s(1,1)\\x\r\n"
             "2000;2999;..L\\AFF\\;\r\n"
             "3000;3999;...\\T\\;x\r\n"
             "ZZ0;ZZ9\r\n");
    const struct {
        const char* cle;
        std::string attendu;
    } cas[] = {
        {"1234", "D:\\AFF\\1234\\"},
        {"A1234", "D:\\AFF\\1234\\"},            // a leading A before a digit goes
        {"1234-01", "D:\\AFF\\1234\\"},          // a '-' from the 5th character ends the key
        {"12345-1", "D:\\AFF\\12345\\"},
        {"1999", "D:\\AFF\\1999\\"},
        {"2000x", "C:\\TAVIK_32\\AFF\\"},        // a range without options, folder codes
        {"1000*", "D:\\AFF\\1000*\\"},
        {"delta", "D:\\CLIENTS\\D\\DELTA\\"},
        {"AB", "0"},                             // its only option does not apply
        {"B5", "E:\\B\\ACADB5\\"},
        {"C12345", "E:\\C\\123\\C1-C12345\\"},   // passed over, then the second option
        {"D1234567", "E:\\Dépôt\\Été\\34567\\"},
        {"3001", "C:\\TAVIK_32\\T\\3001\\"},     // "...\" is the local folder for services.ini
        {"9", "0"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cle);
        EXPECT_EQ(servDir(c.cle), c.attendu);
    }
    char dossier[600];
    EXPECT_EQ(Cchantier::Serv_dir("1234", dossier), 12);
}

TEST_F(Services, ServDirFromTheReferenceFileOrNone)
{
    sys::deleteFile("C:\\TAVIK_32\\INI\\services.ini");
    EXPECT_EQ(servDir("1234"), "-1");  // no services file: a message and -1
    ecrit("C:\\TAVIK_32\\REF\\INI\\services.def", "1000;1999;...\\AFF\\;x\r\n");
    EXPECT_EQ(servDir("1234"), "C:\\TAVIK_32\\REF\\AFF\\1234\\");
    services("5000;5999;D:\\L\\;x\r\n");  // the local file wins
    EXPECT_EQ(servDir("1234"), "0");
}

TEST_F(Services, DirServAndProjectPaths)
{
    services("1000;1999;D:\\AFF\\;x\r\nA;Z;D:\\CLIENTS\\;X\r\n");
    char service[300];
    EXPECT_EQ(Cchantier::Dir_serv("D:\\AFF\\1234\\PLANS\\X.CHT", service), 4);  // second round
    EXPECT_STREQ(service, "1234");
    EXPECT_EQ(Cchantier::Dir_serv("d:\\aff\\1234\\x.cht", service), 4);
    EXPECT_EQ(Cchantier::Dir_serv("D:\\CLIENTS\\ACADDUPONT\\X.CHT", service), 6);
    EXPECT_STREQ(service, "DUPONT");
    EXPECT_EQ(Cchantier::Dir_serv("D:\\AUTRE\\1234\\A\\B\\X.CHT", service), 0);
    EXPECT_EQ(Cchantier::Dir_serv("D:\\X.CHT", service), 0);

    const struct {
        const char *dossier, *nom, *chemin;
    } cas[] = {
        {"1234", "PROJET", "D:\\AFF\\1234\\PROJET.CHT"},
        {"1234-02", "PROJET", "D:\\AFF\\1234\\PROJET.CHT"},
        {"1234", "C:\\X\\Y.CHT", "C:\\X\\Y.CHT"},
        {"D:\\A\\", "sous/p.cht", "D:\\A\\sous\\p.cht"},
        {"D:\\A\\", "\\p", "D:\\A\\p.CHT"},
        {"", "P", "P"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        CString d = c.dossier, n = c.nom;
        const int r = Cchantier::GetPathCht(d, n);
        EXPECT_EQ(n, c.chemin);
        EXPECT_EQ(r, *c.dossier ? static_cast<int>(n.size()) : 0);
    }
    CString d = "D:\\AFF\\1234\\", p = "d:\\aff\\1234\\projet.cht";
    EXPECT_EQ(Cchantier::GetNomCourtCht(d, p), 6);
    EXPECT_EQ(p, "projet");
    d = "1234";
    p = "D:\\AFF\\1234\\SOUS\\P.Cht";
    Cchantier::GetNomCourtCht(d, p);
    EXPECT_EQ(p, "SOUS\\P");

    EXPECT_EQ(GetAffaire("1234-01/X"), "1234");
    EXPECT_EQ(GetAffaire("-01"), "-01");
    EXPECT_EQ(GetAffaire("AB/C"), "AB");
}

TEST_F(Services, MajDirChtIsIdempotent)
{
    const std::string avant = "$VARCHT;MAJDIRCHT;D:\\OLD\\\r\n$V;A;D:\\OLD\\X;d:\\old\\y\r\n";
    ecrit("E:\\NEW\\P.CHT", avant);
    Cchantier c;
    c.m_NomCht = "E:\\NEW\\P.CHT";
    EXPECT_EQ(c.Maj_DirCht(), 1);
    const std::string apres = "$VARCHT;MAJDIRCHT;E:\\NEW\\\r\n$V;A;E:\\NEW\\X;d:\\old\\y\r\n";
    EXPECT_EQ(lit("E:\\NEW\\P.CHT"), apres);
    EXPECT_EQ(c.Maj_DirCht(), 1);
    EXPECT_EQ(lit("E:\\NEW\\P.CHT"), apres);

    // Without MAJDIRCHT: the CHANTIER line's second value; the last line
    // without a line end gets one.
    ecrit("E:\\NEW\\Q.CHT", "$VARCHT;CHANTIER;Q;D:\\OLD\\;x\r\nPRJ;D:\\OLD\\A");
    c.m_NomCht = "E:\\NEW\\Q.CHT";
    EXPECT_EQ(c.Maj_DirCht(), 1);
    EXPECT_EQ(lit("E:\\NEW\\Q.CHT"),
              "$VARCHT;CHANTIER;Q;E:\\NEW\\;x\r\nPRJ;E:\\NEW\\A\r\n$VARCHT;MAJDIRCHT;E:\\NEW\\\r\n");
    ecrit("E:\\NEW\\R.CHT", "PRJ;A\x1A");
    c.m_NomCht = "E:\\NEW\\R.CHT";
    EXPECT_EQ(c.Maj_DirCht(), 1);
    EXPECT_EQ(lit("E:\\NEW\\R.CHT"), "PRJ;A $VARCHT;MAJDIRCHT;E:\\NEW\\\r\n");
    c.m_NomCht = "E:\\NEW\\ABSENT.CHT";
    EXPECT_EQ(c.Maj_DirCht(), 0);
}

TEST_F(Services, MajDirServiceFindsAMovedProject)
{
    services("1000;1999;D:\\AFF\\;x\r\n");
    ecrit("D:\\AFF\\1234\\P.CHT", "$VARCHT;MAJDIRCHT;C:\\ANCIEN\\1234\\\r\n");
    Cchantier c;
    c.m_NomCht = "C:\\ANCIEN\\1234\\P.CHT";
    EXPECT_EQ(c.Maj_DirService(), 2);
    EXPECT_EQ(c.m_NomCht, "D:\\AFF\\1234\\P.CHT");
    EXPECT_EQ(lit("D:\\AFF\\1234\\P.CHT"), "$VARCHT;MAJDIRCHT;D:\\AFF\\1234\\\r\n");
    EXPECT_EQ(c.Maj_DirService(), 1);  // it exists
    ecrit("C:\\RESTE\\1234\\AUTRE.TXT", "x");
    c.m_NomCht = "C:\\RESTE\\1234\\P.CHT";
    EXPECT_EQ(c.Maj_DirService(), 1);  // its folder still holds a file
    c.m_NomCht = "C:\\VIDE\\9999\\P.CHT";
    EXPECT_EQ(c.Maj_DirService(), 0);
}

TEST_F(Services, LayoutSheetExtent)
{
    long box[4];
    ecrit(P("M.CHT"),
          "$MEP;P1;A3;INS,100000,200000,100,42,30;ECH,500\r\n"
          "$MEP;P2;A3;INS,20000,0,100,42,30;ECH,500\r\n"  // x of 20000 or less is ignored
          "$MEP;P3;A3;INS,1,2;ECH,500\r\n"                 // fewer than five numbers
          "$MEP;P4;A3;INS,100000,200000,100,42,30\r\n");   // no scale
    EXPECT_EQ(Cchantier::GetMinMaxMepCht(P("M.CHT").c_str(), box), 1);
    EXPECT_EQ(box[0], 100000);
    EXPECT_EQ(box[1], 200000);
    EXPECT_EQ(box[2], 100210);
    EXPECT_EQ(box[3], 200150);
    // A bearing of 0 grads turns the sheet a quarter turn.
    ecrit(P("N.CHT"), "$MEP;P1;A3;INS,100000.7,200000,0,42,30;ECH,500\r\n");
    EXPECT_EQ(Cchantier::GetMinMaxMepCht(P("N.CHT").c_str(), box), 1);
    EXPECT_EQ(box[0], 100000);
    EXPECT_EQ(box[2], 100150);
    EXPECT_EQ(box[1], 199790);
    EXPECT_EQ(box[3], 200000);
    EXPECT_EQ(Cchantier::GetMinMaxMepCht(P("ABSENT.CHT").c_str(), box), 0);
    EXPECT_EQ(box[2], 0);
}

TEST_F(Services, TablesAndSearchLists)
{
    Cchantier c;
    c.m_NomCht = P("SOUS\\T.CHT");
    ecrit(c.m_NomCht, "PRJ;X\r\n");
    char s[260], l[260], y[260], t[260];
    EXPECT_EQ(c.GetTables(s, l, y, t, 0), 0);
    EXPECT_STREQ(s, "");
    EXPECT_STREQ(l, "TABLE.LGN");
    EXPECT_STREQ(y, "TABLE.LGN");
    EXPECT_STREQ(t, "");

    ecrit(c.m_NomCht, "$VARCHT;TABLES_DEF;S.WAU;;ABSENT.SYM;CART.DWG\r\n");
    ecrit(P("S.WAU"), "x");                        // in the parent folder
    ecrit(P("SOUS\\ENTETES\\CART.DWG"), "x");
    EXPECT_EQ(c.GetTables(s, l, y, t, 0), 4);
    EXPECT_STREQ(s, "S.WAU");
    EXPECT_STREQ(l, "TABLE.LGN");
    EXPECT_EQ(c.GetTables(s, nullptr, y, t, 1), 4);
    EXPECT_EQ(std::string(s), P("S.WAU"));
    EXPECT_STREQ(y, "");  // not found
    EXPECT_EQ(std::string(t), P("SOUS\\ENTETES\\CART.DWG"));

    const std::string dossier = P("SOUS\\");
    EXPECT_EQ(c.GetPathWau(0, "W\\"), dossier + "W\\;" + win + "\\W\\;");
    DOS::chemins_WAU = const_cast<char*>("C:\\WAU\\;");
    EXPECT_EQ(c.GetPathWau(1, nullptr), dossier + ";" + win + "\\;C:\\WAU\\;");
    DOS::chemins_WAU = nullptr;
    Cchantier court;
    court.m_NomCht = "C:\\AB\\P.CHT";  // a parent shorter than 11 characters
    EXPECT_EQ(court.GetPathWau(0, nullptr), "C:\\AB\\;");

    // DIRENTETE of the default project: only the existing folder.
    ecrit(P("DEF.CHT"), "$VARCHT;DIRENTETE;" + P("E1\\") + ";" + P("E2\\") + "\r\n");
    ecrit(P("E1\\cart.dwg"), "x");
    ASSERT_EQ(chtdef.Set(P("DEF.CHT").c_str(), 0), 1);
    EXPECT_EQ(c.GetPathEntete(1),
              P("E1\\") + ";" + dossier + "ENTETES\\;" + win + "\\ENTETES\\;" + dossier + ";");
}
