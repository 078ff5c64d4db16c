// Loading a project's properties, creation from a model, the default
// project and its exported functions, the project-loaded hook, and the
// sample installation of samples/.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"
#include "fundal/tests/DossierDeTest.h"
#include "testsupport/child.h"
#include "widgal/chantier/Cchantier.h"

namespace {

using Chargement = DossierDeTest;

// A project-loaded hook as the plug-in's interpreter runs one, over a
// small keyword table: "VAR" takes a name and a value, "ECHEC" always
// fails; only "VAR" and "ECHEC" run on loading.
std::map<std::string, std::string> gVariables;
std::string gSortie;

int chargeFaux(const char* chemin)
{
    Cchantier c;
    if (!c.Open(chemin)) return 0;
    int physiques = 0, executees = 0, echecs = 0;
    char* l;
    for (int n; (n = c.Lisligne(l)) > 0;) {
        physiques += n;
        const std::string ligne = l;
        if (ligne.size() < 2 || std::strchr("#$'", ligne[0]) || ligne[1] == '#') continue;
        std::string copie = ligne;
        MyPCharArray champs;
        STR::Separe(copie.data(), ';', champs, 0);
        const std::string mot = champs[0];
        bool ok = false;
        if (mot == "VAR" || mot == "ECHEC") {
            std::vector<std::string> args;
            for (int i = 1; i < champs.GetSize(); ++i) {
                std::string a = champs[static_cast<unsigned>(i)];
                args.push_back(a.substr(0, a.find('\'')));
            }
            if (mot == "VAR" && args.size() == 2) {
                gVariables[args[0]] = args[1];
                ok = true;
            }
        } else if (mot == "PRJ") {
            continue;  // a keyword that does not run on loading
        }
        if (ok) {
            ++executees;
            continue;
        }
        if (!echecs) gSortie += "** Erreurs du chantier\n";
        char tampon[400];
        std::snprintf(tampon, sizeof tampon, "** ERR L%d chantier %s : '%.67s'\n", physiques, chemin,
                      ligne.c_str());
        gSortie += tampon;
        ++echecs;
    }
    return echecs ? -echecs : executees;
}

// Copies samples/<from> under the Windows folder to.
void copieEchantillons(const std::string& from, const std::string& to)
{
    const std::string source = std::string(TAVIK_SOURCE_DIR) + "/samples/" + from;
    const std::string cible = sys::hostPath(to);
    for (const std::string& nom : tavik::test::listHostDir(source)) {
        const std::string s = source + "/" + nom;
        struct stat st {};
        ::stat(s.c_str(), &st);
        if (S_ISDIR(st.st_mode)) {
            ASSERT_TRUE(sys::createDirectories(to + "\\" + nom));
            copieEchantillons(from + "/" + nom, to + "\\" + nom);
        } else {
            tavik::test::writeHostFile(cible + "/" + nom, tavik::test::readHostFile(s));
        }
    }
}

}  // namespace

TEST_F(Chargement, SetLoadsAndNormalises)
{
    ecrit(P("P.CHT"),
          "$VARCHT;TITRE;Mon titre;x\r\n$GESULME;PROJECTION;99\r\n$GESULME;INFOS;AF-12;Gestion\r\n"
          "$FUNDAL;FICHIERS;F.LST\r\n");
    Cchantier c;
    EXPECT_EQ(c.Set(P("P.CHT").c_str(), 0), 1);
    EXPECT_EQ(c.m_NomCht, P("P.CHT"));
    EXPECT_EQ(c.m_Titre, "Mon titre");
    EXPECT_EQ(c.m_Projection, "_Locale");
    EXPECT_EQ(c.m_RefAffaire, "AF-12");
    EXPECT_EQ(c.m_NomGestion, "Gestion");
    EXPECT_EQ(c.m_Fichiers, "F.LST");
    EXPECT_EQ(c.m_bDwg, 1);
    EXPECT_EQ(c.m_Service, "");
    EXPECT_EQ(c.m_fp, nullptr);
    // The number became a name, and the missing format was written.
    EXPECT_EQ(lit(P("P.CHT")),
              "$VARCHT;TITRE;Mon titre;x\r\n$GESULME;PROJECTION;_Locale\r\n$GESULME;INFOS;AF-12;Gestion\r\n"
              "$FUNDAL;FICHIERS;F.LST\r\n$VARCHT;DWG_DXF;.DWG\r\n");

    const struct {
        const char *fichier, *projection, *format;
        int dwg;
    } cas[] = {
        {"$GESULME;PROJECTION;18\r\n$VARCHT;DWG_DXF;.dxf\r\n", "_Non Définie", ".DXF", 0},
        {"$GESULME;PROJECTION;6\r\n$VARCHT;DWG_DXF;.PDF\r\n", "L-93 :", ".DWG", 1},
        {"$GESULME;PROJECTION;L-93 :\r\n$VARCHT;DWG_DXF;.DXF\r\n", "L-93 :", ".DXF", 0},
        {"$GESULME;PROJECTION;1234\r\n", "1234", ".DWG", 1},  // four digits: a name
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.fichier);
        ecrit(P("Q.CHT"), k.fichier);
        Cchantier q(P("Q.CHT").c_str());
        EXPECT_EQ(q.m_Projection, k.projection);
        EXPECT_EQ(q.m_bDwg, k.dwg);
        CStringArray v;
        q.Getvar("$GESULME", "PROJECTION", 3, v);
        EXPECT_EQ(v.at(2), k.projection);
        q.Getvar("$VARCHT", "DWG_DXF", 3, v);
        EXPECT_EQ(v.at(2), k.format);
        EXPECT_EQ(q.m_RefAffaire, "");
    }

    // The default format comes from the base library when the file has none.
    DOS::Dwg_Dxf = const_cast<char*>(".DXF");
    Cchantier d;
    EXPECT_EQ(d.m_bDwg, 0);
    ecrit(P("R.CHT"), "PRJ;X\r\n");
    EXPECT_EQ(d.Set(P("R.CHT").c_str(), 0), 1);
    EXPECT_EQ(d.m_bDwg, 0);
    EXPECT_NE(lit(P("R.CHT")).find("$VARCHT;DWG_DXF;.DXF\r\n"), std::string::npos);
    DOS::Dwg_Dxf = nullptr;

    d.m_Titre = "ancien";
    EXPECT_EQ(d.Set(P("ABSENT.CHT").c_str(), 1), 0);
    EXPECT_EQ(d.m_Titre, "");
    EXPECT_EQ(d.m_NomCht, P("R.CHT"));
}

TEST_F(Chargement, CreateFromAModel)
{
    ecrit(P("MODELE.CHT"),
          "'Modèle\r\n"
          "$$VARCHT;TITRE;Modèle\r\n"
          "$VARCHT;TITRE;du modèle\r\n"
          "$.ARCHT;X;effacé\r\n"
          "  #NOTE;gardée  \r\n"
          "PRJ;INIT;A;+\r\n"
          "   B\r\n"
          "$VARCHT;LONG;a+\r\n"
          "b\r\n"
          "\r\n"
          "X;court\r\n"
          "VAR;N;1\r\n");
    Cchantier c;
    EXPECT_EQ(c.Create(P("NEUF.txt").c_str(), P("MODELE").c_str()), 7);
    EXPECT_EQ(lit(P("NEUF.CHT")),
              "'Modèle\r\n$VARCHT;TITRE;Modèle\r\n#NOTE;gardée\r\nPRJ;INIT;A;+\r\nB\r\n\r\nVAR;N;1\r\n"
              "$VARCHT;DWG_DXF;.DWG\r\n");
    EXPECT_EQ(c.m_NomCht, P("NEUF.CHT"));
    EXPECT_EQ(c.m_Titre, "Modèle");
    // An existing file is left alone.
    const std::string avant = lit(P("NEUF.CHT"));
    EXPECT_EQ(c.Create(P("NEUF").c_str(), P("MODELE.CHT").c_str()), 0);
    EXPECT_EQ(lit(P("NEUF.CHT")), avant);
    EXPECT_EQ(c.Create(P("AUTRE").c_str(), P("ABSENT").c_str()), 0);
    // Missing folders are made.
    EXPECT_EQ(c.Create(P("A.B\\C\\D\\N2.x").c_str(), P("MODELE").c_str()), 7);
    EXPECT_NE(lit(P("A.B\\C\\D\\N2.CHT")), "(absent)");
}

TEST_F(Chargement, DefaultProjectAndItsFunctions)
{
    ecrit(P("D.CHT"), "$VARCHT;TITRE;Défaut\r\n$FUNDAL;FICHIERS;L.LST\r\n");
    ASSERT_EQ(chtdef.Set(P("D.CHT").c_str(), 0), 1);
    EXPECT_STREQ(DOS::m_NomChtDef, P("D.CHT").c_str());
    char out[300];
    const struct {
        const char* cle;
        std::string valeur;
    } cas[] = {{"chttitre", "Défaut"}, {"FICHREM", "L.LST"}, {"ChtNom", P("D.CHT")}};
    for (const auto& k : cas) {
        EXPECT_EQ(getsVar(k.cle, out, 300), static_cast<int>(k.valeur.size()));
        EXPECT_EQ(std::string(out), k.valeur);
    }
    std::strcpy(out, "inchangé");
    EXPECT_EQ(getsVar("CHTMODEDWG", out, 300), 1);
    EXPECT_STREQ(out, "inchangé");
    EXPECT_EQ(getsVar("INCONNU", out, 300), 0);
    const std::string poste = DOS::ComputerName();
    EXPECT_EQ(getsVar("NOMPOSTE", out, 0), static_cast<int>(poste.size()));
    EXPECT_EQ(std::string(out), poste);
    EXPECT_EQ(getsVar("NOMPOSTE", out, 2), static_cast<int>(poste.size()));
    EXPECT_EQ(std::strlen(out), 1u);

    // Long values and a small buffer: cut to its size, never past it; the
    // result is the value's whole length.
    const std::string titre(300, 'T'), fichiers(280, 'F');
    ecrit(P("LONG.CHT"), "$VARCHT;TITRE;" + titre + "\r\n$FUNDAL;FICHIERS;" + fichiers + "\r\n");
    ASSERT_EQ(chtdef.Set(P("LONG.CHT").c_str(), 0), 1);
    ASSERT_EQ(chtdef.m_Titre, titre);
    const struct {
        const char* cle;
        std::string valeur;
    } longs[] = {{"CHTTITRE", titre}, {"FICHREM", fichiers}, {"CHTNOM", P("LONG.CHT")}, {"NOMPOSTE", poste}};
    for (const auto& k : longs) {
        for (int taille : {64, 1, 2}) {
            SCOPED_TRACE(testing::Message() << k.cle << " " << taille);
            char zone[64 + 16];
            std::memset(zone, '#', sizeof zone);
            EXPECT_EQ(getsVar(k.cle, zone, taille), static_cast<int>(k.valeur.size()));
            const size_t n = std::min(k.valeur.size(), static_cast<size_t>(taille - 1));
            EXPECT_EQ(std::string(zone), k.valeur.substr(0, n));
            EXPECT_EQ(std::string(zone + taille, sizeof zone - taille), std::string(sizeof zone - taille, '#'))
                << "written past the buffer";
        }
    }
    ASSERT_EQ(chtdef.Set(P("D.CHT").c_str(), 0), 1);

    CStringArray v;
    EXPECT_EQ(ChtdefGetVar("$VARCHT", "TITRE", 0, v), 1);
    EXPECT_EQ(v.at(2), "Défaut");
    EXPECT_EQ(ChtdefSetVar(CStringArray{"$VARCHT", "TITRE", "Nouveau"}), 2);
    EXPECT_EQ(ChtdefGetVar("$VARCHT", "TITRE", 0, v), 1);
    EXPECT_EQ(v.at(2), "Nouveau");

    // The "..C\" folder token is the default project's folder.
    ecrit(P("SOUS\\E.CHT"), "$V;D;..C\\X\r\n");
    Cchantier e;
    e.m_NomCht = P("SOUS\\E.CHT");
    EXPECT_EQ(e.Getvar("$V", "D", 0, v), 1);
    EXPECT_EQ(v.at(2), win + "\\X");
}

TEST_F(Chargement, ProjectLoadedHook)
{
    ecrit(P("H.CHT"),
          "# commentaire\r\n$VARCHT;TITRE;t\r\n'apostrophe\r\nX\r\nA#b\r\n"
          "VAR;NIVEAU;1'commentaire\r\nPRJ;PLAN\r\nVAR;ECHELLE;+\r\n  500\r\n");
    Cchantier c;
    c.m_NomCht = P("H.CHT");
    Cchantier::cht_charge = nullptr;
    EXPECT_EQ(c.PrjLoad(), 0);
    Cchantier::cht_charge = chargeFaux;
    EXPECT_EQ(c.PrjLoad(), 2);
    EXPECT_EQ(gVariables["NIVEAU"], "1");
    EXPECT_EQ(gVariables["ECHELLE"], "500");
    EXPECT_EQ(gSortie, "");

    ecrit(P("E.CHT"), "VAR;A;1\r\nINCONNU;x\r\n\r\nECHEC;" + std::string(100, 'e') + "\r\n");
    c.m_NomCht = P("E.CHT");
    EXPECT_EQ(c.PrjLoad(), -2);
    EXPECT_EQ(gSortie, "** Erreurs du chantier\n"
                       "** ERR L2 chantier " + P("E.CHT") + " : 'INCONNU;x'\n"
                       "** ERR L4 chantier " + P("E.CHT") + " : 'ECHEC;" + std::string(61, 'e') + "'\n");
    c.m_NomCht = P("ABSENT.CHT");
    EXPECT_EQ(c.PrjLoad(), 0);
    c.m_NomCht = "";
    EXPECT_EQ(c.PrjLoad(), 0);
    Cchantier::cht_charge = nullptr;
}

TEST_F(Chargement, SampleInstallation)
{
    copieEchantillons("TAVIK_32", "C:\\TAVIK_32");
    copieEchantillons("chantiers", "C:\\CHANTIERS");
    Cchantier c;  // reads the project folders of the sample settings
    ASSERT_NE(Cchantier::chemins_CHT, nullptr);
    EXPECT_STREQ(Cchantier::chemins_CHT, "C:\\CHANTIERS\\AFF\\;C:\\CHANTIERS\\MODELES\\");

    EXPECT_EQ(chtdef.Set("C:\\CHANTIERS\\AFF\\1234\\PROJET.CHT", 0), 1);
    EXPECT_EQ(chtdef.m_Titre, "Lotissement des Prés");
    EXPECT_EQ(chtdef.m_Service, "1234");
    EXPECT_EQ(chtdef.m_bDwg, 0);
    EXPECT_EQ(chtdef.m_Projection, "L-93 :");
    EXPECT_EQ(chtdef.m_RefAffaire, "AF-1234");
    CStringArray v;
    EXPECT_EQ(chtdef.Getvar("$VARCHT", "DONNEES", 0, v), 1);  // through the include cycle
    EXPECT_EQ(v.at(2), "C:\\CHANTIERS\\AFF\\1234\\DATA\\");
    long box[4];
    EXPECT_EQ(Cchantier::GetMinMaxMepCht("C:\\CHANTIERS\\AFF\\1234\\PROJET.CHT", box), 1);
    EXPECT_EQ(box[2], 100210);
    EXPECT_EQ(chtdef.Maj_DirCht(), 1);  // already up to date

    // A new project in the service's folder, from the model found along
    // the project folders.
    CString dossier = "1235", nom = "NEUF";
    Cchantier::GetPathCht(dossier, nom);
    EXPECT_EQ(nom, "C:\\CHANTIERS\\AFF\\1235\\NEUF.CHT");
    Cchantier n;
    EXPECT_GT(n.Create(nom.c_str(), "MODELE"), 0);
    EXPECT_EQ(n.m_Titre, "Modèle");
    EXPECT_EQ(n.m_Service, "1235");
    CString court = nom;
    Cchantier::GetNomCourtCht(dossier, court);
    EXPECT_EQ(court, "NEUF");
}
