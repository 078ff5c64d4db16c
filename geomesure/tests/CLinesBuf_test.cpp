// Survey tables and their own file: header lines, separators, the old
// display layout, insertion and removal, saves that fail whole.
#include "geomesure/tables/CLinesBuf.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/tests/DossierDeTest.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/tables/CCodeArray.h"
#include "geomesure/tables/CodeChamp.h"
#include "platform/sys/fault.h"
#include "testsupport/child.h"

namespace {

// The lines of a file, CR LF cut.
std::vector<std::string> lignes(const std::string& octets)
{
    std::vector<std::string> l;
    std::size_t d = 0;
    for (std::size_t f; (f = octets.find("\r\n", d)) != std::string::npos; d = f + 2)
        l.push_back(octets.substr(d, f - d));
    if (d < octets.size()) l.push_back(octets.substr(d));
    return l;
}

class Table : public DossierDeTest {
protected:
    void SetUp() override
    {
        DossierDeTest::SetUp();
        g_VAdudParams.SetDefaultValues();
    }
    void TearDown() override { g_VAdudParams.SetDefaultValues(); }
};

TEST_F(Table, ReadsHeaderAndRecordsThenWritesThemBack)
{
    ecrit(P("a.TableC"),
          "VERSION=100\r\nTITLE=Cour\r\nSEPARATOR=;\r\nTY=S;02=ST1;03=1.5\r\n\r\n"
          "*TY=V;05=P1;07=12.3456\r\n'note;gardée\r\n");
    CLinesBuf t;
    ASSERT_EQ(t.LoadFromFile(P("a.TableC").c_str(), 1), 3);
    EXPECT_EQ(t.m_Version, 100);
    EXPECT_EQ(t.m_Separ, ';');
    EXPECT_EQ(t.m_LigneTitre, "TITLE=Cour");
    EXPECT_EQ(g_VAdudParams.m_Titre, "Cour");  // the project takes the title
    EXPECT_EQ(t.m_NomFichier, P("a.TableC"));
    ASSERT_EQ(t.SaveToFile(P("b.TableC").c_str(), 0), 3);
    const auto l = lignes(lit(P("b.TableC")));
    ASSERT_EQ(l.size(), 8u);
    EXPECT_EQ(l[0], "VERSION=100");
    EXPECT_EQ(l[1], "TITLE=Cour");
    EXPECT_EQ(l[2].rfind("PARAM=00-Non Définie;0;5;4;4;200;", 0), 0u) << l[2];
    EXPECT_EQ(l[3].rfind("SAVED=", 0), 0u);
    EXPECT_NE(l[3].find(" Modif:"), std::string::npos);
    EXPECT_EQ(l[4], "SEPARATOR=;");
    EXPECT_EQ(l[5], "TY=S;02=ST1;03=1.5");
    EXPECT_EQ(l[6], "*TY=V;05=P1;07=12.3456");
    EXPECT_EQ(l[7], "'note;gardée");
}

TEST_F(Table, BlankSeparatorAndLongTitle)
{
    ecrit(P("a.Carnet"), "TITLE=Un titre bien long\r\nTY=S 02=ST 1 03=1.5\r\n");
    CLinesBuf t;
    ASSERT_EQ(t.LoadFromFile(P("a.Carnet").c_str(), 1), 1);
    EXPECT_EQ(t.m_Separ, ' ');
    EXPECT_EQ(t[0]->GetValuePtr(CODE("02")), std::string("ST 1"));
    ASSERT_EQ(t.SaveToFile(P("a.Carnet").c_str(), 0), 1);
    const std::string s = lit(P("a.Carnet"));
    EXPECT_EQ(s.find("SEPARATOR="), std::string::npos);
    EXPECT_EQ(s.find("TITLE="), std::string::npos);  // travels in PARAM= only
    EXPECT_NE(s.find("\r\nTY=S 02=ST 1 03=1.5\r\n"), std::string::npos);
}

TEST_F(Table, OldDisplayLineIsConvertedOnlyWithoutVersion)
{
    const char* kAncien = "AFFICHAGE=No05:0060!05HZ:0040!_X:0100!07,08:50!";
    ecrit(P("v0.Points"), std::string(kAncien) + "\r\n");
    CLinesBuf t;
    t.LoadFromFile(P("v0.Points").c_str(), 1);
    EXPECT_EQ(t.m_LigneAffichage, "AFFICHAGE=No05:0060!05,HZ:0040!_X:0100!07,08:50!");
    ecrit(P("v1.Points"), std::string("VERSION=100\r\n") + kAncien + "\r\n");
    t.LoadFromFile(P("v1.Points").c_str(), 1);
    EXPECT_EQ(t.m_LigneAffichage, kAncien);
    EXPECT_EQ(ConvertitAffichageV0("AFFICHAGE=x!ABCD:1;2!"), "AFFICHAGE=x!ABCD:1;2!");
}

TEST_F(Table, GeometryLinesWithoutAGeometryWindowAreRecords)
{
    ecrit(P("g.Points"), "PARAM_GEOM=1;0;0\r\nAFFICHAGE=\r\nSEPARATOR=\r\nTY=S 02=A\r\n");
    CLinesBuf t;
    EXPECT_EQ(t.LoadFromFile(P("g.Points").c_str(), 1), 1);  // lines without a usable element
    EXPECT_EQ(t.m_Separ, ' ');
    EXPECT_EQ(t.m_LigneAffichage, "");
}

TEST_F(Table, InsertRemoveAndIndexes)
{
    CLinesBuf t;
    CLineBuf* a = t.Add(t.NewLineBuf(0), 1);
    CLineBuf* b = t.Add(t.NewLineBuf(0), 1);
    const int compteur = t.m_Compteur;
    CLineBuf* c = t.InsertAt(99, t.NewLineBuf(0), 1);  // beyond: appended
    EXPECT_EQ(c->m_Index, 2);
    CLineBuf* d = t.InsertAt(0, t.NewLineBuf(0), 3);
    EXPECT_EQ(t[0], d);
    EXPECT_EQ(a->m_Index, 1);  // renumbered
    EXPECT_EQ(b->m_Index, 2);
    EXPECT_EQ(t.InsertAt(-1, a, 0), nullptr);
    EXPECT_EQ(t.InsertAt(0, nullptr, 0), nullptr);
    EXPECT_EQ(t.m_Compteur, compteur + 2);
    EXPECT_EQ(t.Remove(b, 3), 1);
    EXPECT_EQ(c->m_Index, 2);
    CLineBuf etranger;
    EXPECT_EQ(t.Remove(&etranger, 1), 0);
    EXPECT_EQ(t[3], nullptr);
    EXPECT_EQ(t[-1], nullptr);
    EXPECT_THROW(t.LigneAt(3), std::invalid_argument);
    CCodeArray codes;
    t[0]->FromString("TY=V;05=P;APP=1", ';', 0);
    EXPECT_EQ(t.AddListCodes(codes), 5);  // OK TY ID LI 05 (APP has three letters)
    // Emptied without deletion: the records are still ours to free.
    std::vector<CLineBuf*> gardes = {t[0], t[1], t[2]};
    t.RemoveAll(0);
    EXPECT_EQ(t.GetSize(), 0);
    for (CLineBuf* r : gardes) delete r;
}

TEST_F(Table, ViewTablesNeverDeleteRecords)
{
    CLinesBuf proprietaire;
    CLineBuf* r = proprietaire.Add(proprietaire.NewLineBuf(0), 1);
    {
        CLinesBuf vue;
        vue.m_bNoDelete = 1;
        vue.InsertAt(0, r, 4);
        EXPECT_EQ(r->m_pOwner, &proprietaire);  // flag 4 keeps the owner
        vue.Remove(r, 1);
        vue.InsertAt(0, r, 4);
        vue.RemoveAll(1);
        vue.InsertAt(0, r, 4);
    }
    EXPECT_EQ(proprietaire[0], r);  // still alive (ASan would say otherwise)
}

TEST_F(Table, UnreadableFileLeavesTheTable)
{
    CLinesBuf t;
    t.Add("TY=S 02=A", 1);
    EXPECT_EQ(t.LoadFromFile(P("absent.Points").c_str(), 1), 0);
    EXPECT_EQ(t.LoadFromFile(nullptr, 1), 0);
    EXPECT_EQ(t.GetSize(), 1);
}

TEST_F(Table, EveryFailedStepOfASaveLeavesTheOldFile)
{
    CLinesBuf t;
    t.m_Separ = ';';
    t.Add("TY=S;02=NOUVEAU", 1);
    for (int n = 1;; ++n) {
        ecrit(P("s.Carnet"), "ancien");
        sys::fault::failCall(n, ENOSPC);
        const int ok = t.SaveToFile(P("s.Carnet").c_str(), 2);  // with its backup
        const bool tire = sys::fault::clear();
        const std::string contenu = lit(P("s.Carnet"));
        if (ok) {
            EXPECT_EQ(ok, 1);
            EXPECT_NE(contenu.find("02=NOUVEAU"), std::string::npos) << n;
            const std::string copie = lit(P("s.Carnet.BAK"));
            EXPECT_TRUE(copie == "ancien" || copie == "(absent)") << n;
        } else {
            EXPECT_EQ(contenu, "ancien") << n;
        }
        sys::deleteFile(P("s.Carnet.BAK"));
        EXPECT_EQ(tavik::test::listHostDir(host).size(), 1u) << "left behind at call " << n;
        if (!tire) break;
    }
}

constexpr int kLignes = 2000;

CLinesBuf& grandeTable()
{
    static CLinesBuf t;
    if (t.GetSize() == 0) {
        t.m_Separ = ';';
        for (int i = 0; i < kLignes; ++i) t.Add(("TY=S;02=P" + std::to_string(i) + ";03=1.5").c_str(), 1);
    }
    return t;
}

// Saves the table with the backup flags given, killed at the n-th system
// call of the save.
TAVIK_CHILD(sauveTuee)
{
    const int flags = std::stoi(args.at(1));
    sys::fault::killAt(std::stoi(args.at(2)));
    const int r = grandeTable().SaveToFile(args.at(0).c_str(), flags);
    sys::fault::clear();
    return r == kLignes ? 0 : 1;
}

// A saved table's bytes without the line that dates the save.
std::string sansDate(const std::string& octets)
{
    std::string out;
    for (const std::string& l : lignes(octets))
        if (l.rfind("SAVED=", 0) != 0) out += l + "\n";
    return out;
}

// Every name below a host folder, folders included ("Sauve/x").
std::vector<std::string> arbre(const std::string& dossier, const std::string& prefixe = "")
{
    std::vector<std::string> out;
    for (const std::string& n : tavik::test::listHostDir(dossier)) {
        out.push_back(prefixe + n);
        for (const std::string& f : arbre(dossier + "/" + n, prefixe + n + "/")) out.push_back(f);
    }
    return out;
}

// Killed at each step of a save in turn, with or without its backup, the
// table is whole under its name (and its backup whole too); the next save
// leaves none of the killed writers' temporaries behind.
class TableTuee : public Table, public testing::WithParamInterface<int> {};

TEST_P(TableTuee, AKilledSaveLeavesTheFileWholeUnderItsName)
{
    const int flags = GetParam();
    const std::string nom = "k" + std::to_string(flags) + ".Points";
    ASSERT_EQ(grandeTable().SaveToFile(P(nom).c_str(), flags), kLignes);
    int temporaires = 0, n = 1;
    for (;; ++n) {
        int rc = -1;
        const std::string out = tavik::test::runChild("sauveTuee", {P(nom), std::to_string(flags), std::to_string(n)}, &rc);
        CLinesBuf lue;
        EXPECT_EQ(lue.LoadFromFile(P(nom).c_str(), 1), kLignes) << "killed at call " << n;
        const std::string copie = lit(P(nom + ".BAK"));
        if (copie != "(absent)") {
            EXPECT_TRUE(sansDate(copie) == sansDate(lit(P(nom)))) << "backup cut, killed at call " << n;
        }
        for (const std::string& f : arbre(host)) temporaires += f.find(".~") != std::string::npos;
        if (rc == 0) break;
        ASSERT_EQ(rc, 128 + SIGKILL) << out;
        ASSERT_LT(n, 200);
    }
    EXPECT_GT(temporaires, 0);  // the kills did leave some
    ASSERT_EQ(grandeTable().SaveToFile(P(nom).c_str(), flags), kLignes);
    for (const std::string& f : arbre(host)) EXPECT_EQ(f.find(".~"), std::string::npos) << f;
    std::printf("backup flags %d: killed at each of %d calls, %d temporaries seen, none after the next save\n",
                flags, n - 1, temporaires);
}

// Each backup flag alone: the kill loops are long under the sanitizers.
INSTANTIATE_TEST_SUITE_P(Drapeaux, TableTuee, testing::Values(0, 2, 4));

TEST_F(Table, FailureIsReportedWithFlagOne)
{
    ecrit(P("dossier\\x"), "");
    CLinesBuf t;
    t.Add("TY=S 02=A", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(t.SaveToFile(P("dossier\\x\\y.Points").c_str(), 1), 0);
    EXPECT_EQ(t.SaveToFile(P("dossier\\x\\z.Points").c_str(), 0), 0);
    const std::string boites = testing::internal::GetCapturedStderr();
    EXPECT_NE(boites.find("Probleme de sauvegarde"), std::string::npos) << boites;
    EXPECT_NE(boites.find("y.Points"), std::string::npos) << boites;
    EXPECT_EQ(boites.find("z.Points"), std::string::npos) << boites;  // only with flag 1
    EXPECT_EQ(t.SaveToFile(nullptr, 1), 0);
}

}  // namespace
