// The batch update of a fixture disk of chantiers: the office database
// read back by the sqlite3 shell, the chantier files by Cchantier, the
// Lambert corners against cs2cs.
#include "tools/dorovevor/MajChantiers.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "fundal/geodesy/CtesProj.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/strings/NumText.h"
#include "fundal/system/DOS.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/ui/Driver.h"
#include "tavikgen/office/GesUlme.h"
#include "testsupport/child.h"
#include "tools/dorovevor/CDorovevorDlg.h"
#include "tools/dorovevor/Outils.h"
#include "tools/dorovevor/dorovevor.h"
#include "widgal/chantier/Cchantier.h"

namespace {

constexpr const char* kBase = "C:\\GES\\datas.mdb";

std::string source(const char* relatif) { return sys::windowsPath(std::string(TAVIK_SOURCE_DIR) + "/" + relatif); }

// The sqlite3 shell on the office database (UTF-8 its side, Windows-1252
// ours).
std::string sql(const std::string& requete)
{
    int rc = -1;
    std::string out =
        tavik::test::runProgram({"/usr/bin/sqlite3", sys::hostPath(kBase), sys::toUtf8(requete)}, &rc);
    EXPECT_EQ(rc, 0) << requete << "\n" << out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return sys::fromUtf8(out);
}

// A chantier file: its title, projection (none when null) and layout
// sheet ("x,y" of its insertion, none when null), its INFOS when given.
void chantier(const std::string& chemin, const char* titre, const char* projection, const char* feuille,
              const char* infos = nullptr)
{
    std::string t = std::string("$VARCHT;TITRE;") + titre + "\r\n$VARCHT;DWG_DXF;.DXF\r\n";
    if (projection) t += std::string("$GESULME;PROJECTION;") + projection + "\r\n";
    if (infos) t += std::string("$GESULME;INFOS;") + infos + "\r\n";
    if (feuille) t += std::string("$MEP;PLANCHE1;A3;INS,") + feuille + ",100,42,30;ECH,500\r\n";
    ASSERT_TRUE(sys::createDirectories(DOS::GetPName(chemin.c_str(), "UR")));
    ASSERT_TRUE(sys::replaceFile(chemin, t));
}

std::string variable(const std::string& chemin, const char* nom)
{
    Cchantier c(chemin.c_str());
    CStringArray v;
    if (c.Getvar("$GESULME", nom, 0, v) <= 0) return "(absente)";
    std::string s;
    for (std::size_t i = 2; i < v.size(); ++i) s += (i > 2 ? ";" : "") + v[i];
    return s;
}

// cs2cs on one point: x, y.
std::vector<double> cs2cs(const char* de, const char* vers, double x, double y)
{
    const std::string fichier = tavik::test::rootPath() + "/cs2cs.txt";
    tavik::test::writeHostFile(fichier, fundal::formatC("%.3f %.3f\n", x, y));
    int rc = -1;
    const std::string out = tavik::test::runProgram({"/usr/bin/cs2cs", "-f", "%.4f", de, vers, fichier}, &rc);
    EXPECT_EQ(rc, 0) << out;
    std::vector<double> v;
    const char* p = out.data();
    const char* fin = p + out.size();
    while (p < fin && v.size() < 2) {
        double d = 0;
        const auto r = std::from_chars(p, fin, d);
        if (r.ec == std::errc()) {
            v.push_back(d);
            p = r.ptr;
        } else {
            ++p;
        }
    }
    return v;
}

class MajChantiers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(pvg, nullptr);
        std::strcpy(pvg->DirLocal, "C:\\TAVIK_32\\");
        std::strcpy(pvg->DirRef, "C:\\TAVIK_32\\");
        ASSERT_TRUE(sys::createDirectories("C:\\TAVIK_32\\INI"));
        ASSERT_TRUE(sys::replaceFile("C:\\TAVIK_32\\INI\\services.ini", "10000;99999;H:\\AFF\\;x\r\n"));
        ::mkdir((tavik::test::rootPath() + "/drives/h").c_str(), 0755);  // the disk of the chantiers
        ASSERT_TRUE(sys::copyFile(source("samples/Projections.DEF"), "C:\\TAVIK_32\\INI\\Projections.DEF", false));
        ASSERT_NE(CtesProj::InitProjections(1), nullptr);
        ASSERT_STREQ(CtesProj::g_PROJDefGesulme, "L-93 :");
        ASSERT_TRUE(sys::createDirectories("C:\\GES"));
        ASSERT_TRUE(sys::copyFile(source("samples/TAVIK_32/GESULME/datas.mdb"), kBase, false));
        pvg->EnLigne = 3;
        std::strcpy(pvg->BaseGestion, kBase);
        ini_ = std::make_unique<tavik::test::PlatformIni>("[PROGRAMMES]\ntavikpad.exe=\n");

        // A row kept by MAJ_AUTO 0, an affaire of a short title, a
        // database that refuses one chantier.
        sql("INSERT INTO GCHTMinMax (REF_ARC,NOM_CHT,TITRE_CHT,MAJ_AUTO,X_MIN,Y_MIN,X_MAX,Y_MAX) VALUES "
            "('a12348','12348-M','avant',0,1,2,3,4);"
            "INSERT INTO GAFFAIRES (REF_ARC,ATITRE) VALUES ('a12348','X');"
            "CREATE TRIGGER refus BEFORE INSERT ON GCHTMinMax WHEN NEW.NOM_CHT LIKE '%REFUS%' "
            "BEGIN SELECT RAISE(ABORT,'chantier refusé'); END;");
        chantier("H:\\AFF\\12345\\12345-PLAN.CHT", "Lotissement des Prés", "LZ93-CC49:", "1652000,8184000");
        chantier("H:\\AFF\\12000\\12000-X.CHT", "Milliers", "LZ93-CC49:", "1652000,8184000");
        chantier("H:\\AFF\\12346\\12346-A.CHT", "Déjà lié", "LZ93-CC49:", "1652000,8184000", "a12346;12346-A");
        chantier("H:\\AFF\\12347\\12347-L.CHT", "Plan local", "_Locale", "1652000,8184000");
        chantier("H:\\AFF\\12348\\12348-M.CHT", "Maison médicale du centre", "LZ93-CC49:", "1652000,8184000");
        chantier("H:\\AFF\\12349\\12349-REFUS.CHT", "Refusé", "LZ93-CC49:", "1652000,8184000");
        chantier("H:\\AFF\\12350\\12350-LOC.CHT", "Sans projection, local", nullptr, "1000,2000");
        chantier("H:\\AFF\\123456\\123456-S.CHT", "Six chiffres", nullptr, "652000,6862000");
        ASSERT_TRUE(sys::replaceFile("H:\\AFF\\12345\\LISEZMOI.TXT", "pas un chantier"));
    }
    void TearDown() override
    {
        while (g_CloseGesUlme() > 0) {
        }
    }
    void verifie()
    {
        // Skipped: a number ending in 000, a chantier already linked.
        EXPECT_EQ(sql("SELECT count(*) FROM GCHTMinMax WHERE REF_ARC COLLATE BINARY IN ('a12000','a12346');"), "0");
        EXPECT_EQ(variable("H:\\AFF\\12000\\12000-X.CHT", "INFOS"), "(absente)");
        EXPECT_EQ(variable("H:\\AFF\\12346\\12346-A.CHT", "INFOS"), "a12346;12346-A");

        // A new affaire: its title, and the date and time as a day number.
        const std::string a = sql("SELECT ATITRE, typeof(DAT_DERMOU), DAT_DERMOU FROM GAFFAIRES "
                                  "WHERE REF_ARC = 'a12345' COLLATE BINARY;");
        ASSERT_EQ(a.rfind("Lotissement des Prés|real|", 0), 0u) << a;
        const double jour = std::stod(a.substr(a.rfind('|') + 1));
        const double aujourdhui = static_cast<double>(std::time(nullptr)) / 86400.0 + 25569.0;
        EXPECT_NEAR(jour, aujourdhui, 1.0);
        // A short title replaced by the chantier's.
        EXPECT_EQ(sql("SELECT ATITRE FROM GAFFAIRES WHERE REF_ARC = 'a12348' COLLATE BINARY;"),
                  "Maison médicale du centre");

        // The chantier's limits in the office's projection, against cs2cs (1 m: whole units).
        const std::string r = sql("SELECT TITRE_CHT, MAJ_AUTO, ZON_LAM, X_MIN, Y_MIN, X_MAX, Y_MAX FROM GCHTMinMax "
                                  "WHERE REF_ARC = 'a12345' COLLATE BINARY AND NOM_CHT = '12345-PLAN' COLLATE BINARY;");
        std::vector<std::string> champs;
        for (std::size_t p = 0, q; p <= r.size(); p = q + 1) {
            q = r.find('|', p);
            if (q == std::string::npos) q = r.size();
            champs.push_back(r.substr(p, q - p));
        }
        ASSERT_EQ(champs.size(), 7u) << r;
        EXPECT_EQ(champs[0], "Lotissement des Prés");
        EXPECT_EQ(champs[1], "0");
        EXPECT_EQ(champs[2], "5");
        const std::vector<double> bas = cs2cs("EPSG:3949", "EPSG:2154", 1652000, 8184000);
        const std::vector<double> haut = cs2cs("EPSG:3949", "EPSG:2154", 1652210, 8184150);
        ASSERT_EQ(bas.size(), 2u);
        ASSERT_EQ(haut.size(), 2u);
        EXPECT_NEAR(std::stod(champs[3]), bas[0], 1.0);
        EXPECT_NEAR(std::stod(champs[4]), bas[1], 1.0);
        EXPECT_NEAR(std::stod(champs[5]), haut[0], 1.0);
        EXPECT_NEAR(std::stod(champs[6]), haut[1], 1.0);
        EXPECT_EQ(variable("H:\\AFF\\12345\\12345-PLAN.CHT", "INFOS"), "a12345;12345-PLAN");

        // "_Locale": the row and the link, no limits.
        EXPECT_EQ(sql("SELECT ifnull(ZON_LAM,'-') || ifnull(X_MIN,'-') || ifnull(Y_MAX,'-') FROM GCHTMinMax "
                      "WHERE NOM_CHT = '12347-L' COLLATE BINARY;"),
                  "---");
        EXPECT_EQ(variable("H:\\AFF\\12347\\12347-L.CHT", "INFOS"), "a12347;12347-L");
        // A sheet in local coordinates gives no extent: no projection, no limits.
        EXPECT_EQ(sql("SELECT ifnull(ZON_LAM,'-') || ifnull(X_MIN,'-') FROM GCHTMinMax WHERE NOM_CHT = '12350-LOC' "
                      "COLLATE BINARY;"),
                  "--");
        EXPECT_EQ(variable("H:\\AFF\\12350\\12350-LOC.CHT", "PROJECTION"), "(absente)");
        // Without projection, an extent of no known zone: the empty name written, no limits.
        EXPECT_EQ(sql("SELECT ifnull(ZON_LAM,'-') || ifnull(X_MIN,'-') FROM GCHTMinMax WHERE REF_ARC = '123456' "
                      "COLLATE BINARY;"),
                  "--");
        EXPECT_EQ(variable("H:\\AFF\\123456\\123456-S.CHT", "INFOS"), "123456;123456-S");

        // MAJ_AUTO 0 keeps its limits; the chantier is linked all the same.
        EXPECT_EQ(sql("SELECT TITRE_CHT, X_MIN, Y_MIN, X_MAX, Y_MAX, ifnull(ZON_LAM,'-') FROM GCHTMinMax "
                      "WHERE REF_ARC = 'a12348' COLLATE BINARY;"),
                  "avant|1|2|3|4|-");
        EXPECT_EQ(variable("H:\\AFF\\12348\\12348-M.CHT", "INFOS"), "a12348;12348-M");

        // The refused one is not linked; the walk went on past it.
        EXPECT_EQ(sql("SELECT count(*) FROM GCHTMinMax WHERE NOM_CHT LIKE '%REFUS%';"), "0");
        EXPECT_EQ(variable("H:\\AFF\\12349\\12349-REFUS.CHT", "INFOS"), "(absente)");
    }
    std::unique_ptr<tavik::test::PlatformIni> ini_;
};

TEST_F(MajChantiers, WalkOfAFixtureDisk)
{
    ASSERT_EQ(g_InitGesUlme(), 1);
    // Handled 12345, 12347, 12348, 12350, 123456; the refused one -1.
    EXPECT_EQ(dorovevor::MajDossier("H:\\", "*.CHT"), 4);
    verifie();
    // A second run: every chantier linked, nothing more; the refused one again.
    EXPECT_EQ(dorovevor::MajChantier("H:\\AFF\\12345\\12345-PLAN.CHT"), 0);
    EXPECT_EQ(dorovevor::MajChantier("H:\\AFF\\12349\\12349-REFUS.CHT"), -1);
    EXPECT_EQ(dorovevor::MajDossier("H:\\", "*.CHT"), -1);
}

TEST_F(MajChantiers, FromTheLaunchersToolsMenu)
{
    ui::Driver d;
    d.click(dorovevor::IDC_OUTILS)
        .menu(dorovevor::ID_OUTIL_CHANTIERS)
        .close(ui::IDOK)  // the folder and pattern: H:\*.CHT
        .answer(sys::IDYES)
        .close(ui::IDCANCEL);
    EXPECT_EQ(dorovevor::run({sys::windowsPath(DOROVEVOR_BINARY)}), 0);
    std::vector<std::string> titres;
    for (const auto& b : d.boxes()) titres.push_back(b.text);
    ASSERT_GE(titres.size(), 2u);
    EXPECT_EQ(titres.front(),
              "Vous êtes sur vouloir lancer une mise à jour de toutes les Limites de DOSSIERS à partir des --.CHT");
    EXPECT_EQ(titres.back(), "Fin de Traitement MAJ Files");
    EXPECT_TRUE(d.done());
    verifie();
    EXPECT_EQ(g_CloseGesUlme(), 0) << "the database closed at the end";
}

TEST_F(MajChantiers, CancelledOrDeclinedRunsNothing)
{
    for (const int reponse : {0, sys::IDNO, sys::IDCANCEL}) {
        SCOPED_TRACE(reponse);
        ui::Driver d;
        d.click(dorovevor::IDC_OUTILS).menu(dorovevor::ID_OUTIL_CHANTIERS);
        if (reponse == 0) d.close(ui::IDCANCEL);
        else d.close(ui::IDOK).answer(reponse);
        d.close(ui::IDCANCEL);
        dorovevor::run({sys::windowsPath(DOROVEVOR_BINARY)});
        EXPECT_EQ(variable("H:\\AFF\\12345\\12345-PLAN.CHT", "INFOS"), "(absente)");
    }
    EXPECT_EQ(sql("SELECT count(*) FROM GAFFAIRES WHERE REF_ARC = 'a12345' COLLATE BINARY;"), "0");
}

}  // namespace
