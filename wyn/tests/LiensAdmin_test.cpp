// The DMPC's links with the parcel database, on SQLite fixtures read back
// with the sqlite3 shell: synchronisation of folios, owners, surfaces and
// terriers (the report line in the text window), relic assignments, the
// parcel-state tables and their names.
#include <string>

#include <gtest/gtest.h>

#include "fundal/tests/fenetre_texte.h"
#include "platform/sys/msgbox.h"
#include "platform/ui/Driver.h"
#include "widgal/db/MyRecordsetPtr.h"
#include "wyn/cadastre/DMPC.h"
#include "wyn/cadastre/LiensAdmin.h"
#include "wyn/tests/Aides.h"
#include "wyn/tests/CadastreAides.h"

using namespace cadtest;

namespace {

const std::vector<std::string> kLignes = {
    "INSERT INTO PApport (AIndex, ACommune, ASect, ANParc, AFolio, ASurfCad) VALUES (101, 38, 'AB', '0012', '00456', 1234.6)",
    "INSERT INTO PApport (AIndex, ACommune, ASect, ANParc, AFolio, ASurfCad) VALUES (102, 38, 'AB', '0013', '00123', 500.4)",
    "INSERT INTO PApport (AIndex, ACommune, ASect, ANParc, AFolio, ASurfCad) VALUES (103, 38, 'AB', '0014', '00789', 80)",
    "INSERT INTO COMPTES VALUES ('00456', 'DUPONT  Jean')",
    "INSERT INTO COMPTES VALUES ('123', 'MARTIN')",
    "INSERT INTO COMPTECOMMUNE VALUES (38, '00456', 'T12')",
    "INSERT INTO COMPTECOMMUNE VALUES (38, '123', 'T1')",
    "INSERT INTO ZEVExcedantsBrams VALUES (101, 'X', 'XAF')",
    "INSERT INTO ZEVExcedantsBrams VALUES (101, 'E1', 'AFF23456')",
};

struct Liens : ::testing::Test {
    void SetUp() override { base = baseParcelles(kLignes); }
    void TearDown() override
    {
        for (_UENT*& b : blocs) e_libere(&b);
        chtdef.m_Fichiers.clear();
    }
    // A DMPC block of the parcel read into c.
    void lit(const char* bloc, const char* reference, const char* fol, const char* nter, CCentroDMPC& c)
    {
        _UENT* b = centroide(bloc, 10, 20,
                             {{"PAR", reference}, {"FOL", fol}, {"SCA", "S=1"}, {"NTER", nter}, {"R1", "a", 5, 5}});
        blocs.push_back(b);
        ASSERT_TRUE(doc.LitCentroDMPC(b, &c));
    }
    std::string base;
    std::vector<_UENT*> blocs;
    CDMPC doc;
};

TEST_F(Liens, FoliosOwnersAndSurfaces)
{
    MyRecordsetPtr q;
    // Same folio, a name marked "_": the owner is not looked at.
    CCentroDMPC a;
    lit("1PARDMPC", "38AB&12", "00456:_DUPONT J", "T12", a);
    EXPECT_EQ(doc.SynchroAdmin(&a, q, 2), 1);
    EXPECT_EQ(a.index_admin, 101);
    EXPECT_STREQ(attribut(a.bloc, "FOL")->e.texte, "00456:_DUPONT J");
    // Without the mark: the database's name, its double blanks made one.
    CCentroDMPC b;
    lit("1PARDMPC", "38AB&12", "456:DUPONT", "T12", b);
    EXPECT_EQ(doc.SynchroAdmin(&b, q, 2), 3);
    EXPECT_STREQ(attribut(b.bloc, "FOL")->e.texte, "00456:DUPONT Jean");
    EXPECT_EQ(b.libelle, "DUPONT Jean");
    // A folio the database changes.
    CCentroDMPC c;
    lit("1PARDMPC", "38AB&12", "999:X", "T12", c);
    EXPECT_EQ(doc.SynchroAdmin(&c, q, 2), 3);
    EXPECT_STREQ(c.folio, "00456");
    // ">123": the folio written into the database, the ">" dropped.
    CCentroDMPC d;
    lit("1PARDMPC", "38AB&13", ">123:MARTIN", "T1", d);
    EXPECT_STREQ(d.folio, ">123");
    EXPECT_EQ(doc.SynchroAdmin(&d, q, 2), 3);
    EXPECT_STREQ(d.folio, "123");
    EXPECT_STREQ(attribut(d.bloc, "FOL")->e.texte, "123:MARTIN");
    EXPECT_EQ(sqlite(base, "SELECT AFolio FROM PApport WHERE AIndex = 102;"), "123\n");
    // The cadastral surface: "m2" for a 1PARDMPC, none for a 1TER.
    CCentroDMPC e;
    lit("1PARDMPC", "38AB&12", "456:DUPONT", "T12", e);
    EXPECT_EQ(doc.SynchroAdmin(&e, q, 1), 1);
    EXPECT_EQ(e.surf_cadastre, 1235);
    EXPECT_STREQ(attribut(e.bloc, "SCA")->e.texte, "S=1235 m2");
    CCentroDMPC f;
    lit("1TER", "38AB&13", "123:MARTIN", "T1", f);
    EXPECT_EQ(doc.SynchroAdmin(&f, q, 1), 1);
    EXPECT_STREQ(attribut(f.bloc, "SCA")->e.texte, "S=500");
    // Not in the database; no database.
    CCentroDMPC g;
    lit("1PARDMPC", "38AB&99", "456:DUPONT", "T12", g);
    EXPECT_EQ(doc.SynchroAdmin(&g, q, 1), 0);
    EXPECT_EQ(g.index_admin, 0);
    chtdef.m_Fichiers.clear();
    CDMPC sans;
    EXPECT_EQ(sans.SynchroAdmin(&e, q, 7), 0);
}

TEST_F(Liens, TerriersAndTheReportLine)
{
    MyRecordsetPtr q;
    CCentroDMPC a, b;
    lit("1PARDMPC", "38AB&12", "00456:_DUPONT", "T9", a);
    lit("1PARDMPC", "38AB&14", "00789:DURAND", "T3", b);
    int ra = 0, rb = 0;
    const std::string fenetre = tavik::test::consoleOutput([&] {
        ra = doc.SynchroAdmin(&a, q, 4);
        rb = doc.SynchroAdmin(&b, q, 4);
    });
    EXPECT_EQ(ra, 5);
    EXPECT_STREQ(a.nter, "T12");
    EXPECT_STREQ(attribut(a.bloc, "NTER")->e.texte, "T12");
    EXPECT_EQ(rb, 257);
    EXPECT_STREQ(b.nter, "T3");
    EXPECT_NE(fenetre.find("Parcelle: 38 AB&0012 XY=5,5 Trouvée  Terrier:T9>T12\n"), std::string::npos) << fenetre;
    EXPECT_NE(fenetre.find("Parcelle: 38 AB&0014 XY=5,5 Trouvée  **** Terrier Introuvable ***\n"), std::string::npos)
        << fenetre;
}

TEST_F(Liens, RelicAssignments)
{
    CCentroDMPC a, b;
    lit("1PARDMPC", "38AB&12", "00456:X", "T12", a);
    lit("1PARDMPC", "38AB&13", "123:X", "T1", b);
    EXPECT_EQ(doc.AffectationReliquat(&a, "X"), "XAF");  // the parcel looked up first
    EXPECT_EQ(a.index_admin, 101);
    EXPECT_EQ(doc.AffectationReliquat(&a, "E1"), "AFF23");
    EXPECT_EQ(doc.AffectationReliquat(&a, "E2"), "A");
    EXPECT_EQ(doc.AffectationReliquat(&b, "X"), "G");
    EXPECT_EQ(doc.AffectationReliquat(&b, "R"), "B");
    EXPECT_EQ(doc.AffectationReliquat(&b, "P1"), "B");
    EXPECT_EQ(doc.AffectationReliquat(&b, ""), "B");
    EXPECT_EQ(doc.AffectationReliquat(&b, "A"), "");
    MyRecordsetPtr q;
    EXPECT_EQ(doc.AffectationReliquat(&a, "X", &q), "XAF");
    chtdef.m_Fichiers.clear();
    CDMPC sans;
    EXPECT_EQ(sans.AffectationReliquat(&a, "X"), "");
}

TEST_F(Liens, StateTables)
{
    ui::Driver d;
    doc.texte_b = "*";
    EXPECT_EQ(doc.TableEtat(2), "ZevEtatParc");
    doc.texte_b = "";
    EXPECT_EQ(doc.TableEtat(2), "ZevEtatParc");
    EXPECT_TRUE(d.boxes().empty());
    // A new table refused, then made: an empty copy of the model with its
    // index, and the terrier column.
    doc.texte_b = "2024";
    d.answer(sys::IDNO);
    EXPECT_EQ(doc.TableEtat(2), std::nullopt);
    d.answer(sys::IDYES);
    EXPECT_EQ(doc.TableEtat(3), "ZevEtatParc2024");
    ASSERT_EQ(d.boxes().size(), 2u);
    EXPECT_EQ(d.boxes()[1].text, "Creation de la table ACCESS : ZevEtatParc2024 ");
    EXPECT_EQ(d.boxes()[1].type & 0xF, sys::MB_YESNOCANCEL);
    const std::string schema = sqlite(base, ".schema ZevEtatParc2024");
    EXPECT_NE(schema.find("OIndex"), std::string::npos) << schema;
    EXPECT_NE(schema.find("NoPLAN"), std::string::npos) << schema;
    EXPECT_NE(schema.find("ZTerrier TEXT(5)"), std::string::npos) << schema;
    EXPECT_NE(schema.find("CREATE INDEX IX_OINDEX on \"ZevEtatParc2024\" (OIndex)"), std::string::npos) << schema;
    EXPECT_EQ(sqlite(base, "SELECT count(*) FROM ZevEtatParc2024;"), "0\n");
    EXPECT_EQ(doc.TableEtat(2), "ZevEtatParc2024");  // it exists: no question
    EXPECT_EQ(d.boxes().size(), 2u);
    // A "]" in the suffix stays inside the bracketed name.
    baseParcelles();
    CDMPC autre;
    autre.texte_b = "A]B";
    d.answer(sys::IDYES);
    EXPECT_EQ(autre.TableEtat(2), "ZevEtatParcA]B");
    EXPECT_EQ(sqlite(chtdef.m_Fichiers, "SELECT name FROM sqlite_master WHERE type = 'table' AND name GLOB 'ZevEtatParc*';"),
              "ZevEtatParcA]B\n");
    // Longer than 20 characters, or a control character: refused.
    for (const char* s : {"123456789012345678901", "A\nB"}) {
        wyntest::Sortie sortie;
        autre.texte_b = s;
        EXPECT_EQ(autre.TableEtat(3), std::nullopt);
        EXPECT_EQ(wyntest::texte(), "\nSuffixe de table d'état refusé : '" + std::string(s) + "' (20 caractères au plus)");
    }
    autre.texte_b = "12345678901234567890";
    d.answer(sys::IDNO);
    EXPECT_EQ(autre.TableEtat(0), "ZevEtatParc12345678901234567890");
    EXPECT_EQ(etat_crochets("a]b]"), "[a]]b]]]");
}

}  // namespace
