// The parcel base class: centroid blocks of a drawing written by ezdxf read
// through the console host, record chains, the parcel database (SQLite
// files changed behind its back with the sqlite3 shell), its opening and
// the line-type box answered by ui::Driver.
#include <string>

#include <gtest/gtest.h>

#include "platform/cad/Application.h"
#include "platform/sys/msgbox.h"
#include "platform/ui/Driver.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/cadastre/Centroides.h"
#include "wyn/cadastre/Parc.h"
#include "wyn/tests/CadastreAides.h"

using namespace cadtest;

namespace {

struct Parc : ::testing::Test {
    void TearDown() override { chtdef.m_Fichiers.clear(); }
};

TEST_F(Parc, BlocksOfADrawing)
{
    dessinCentroides();
    Records d{entitesDuDessin()};
    CParc parc;
    // A section from the zone layer, the folio, both surfaces, the scale.
    _UENT* a = d.insert("1PARC", 100);
    ASSERT_TRUE(a);
    CCentroParc c;
    ASSERT_EQ(parc.LitCentro(a, &c), &c);
    EXPECT_EQ(c.type, CENTRO_PARC);
    EXPECT_EQ(c.bloc, a);
    EXPECT_EQ(c.point.x, 100);
    EXPECT_EQ(c.point.y, 200);
    EXPECT_EQ(c.commune, 12);
    EXPECT_STREQ(c.section, "AB");
    EXPECT_STREQ(c.numero, "0045");
    EXPECT_STREQ(c.folio, "00123");
    EXPECT_EQ(c.libelle, "DUPONT");
    EXPECT_EQ(c.surf_cadastre, 1250);
    EXPECT_EQ(c.surface, 1250);
    EXPECT_EQ(c.echelle, 500);
    EXPECT_STREQ(c.attr_sca->e.texte, "S=1250");
    EXPECT_EQ(c.attr_obs, nullptr);
    // A$PARC: the "$" comes too early, no section; SCA without "=".
    _UENT* b = d.insert("1PARC", 300);
    ASSERT_TRUE(b);
    CCentroParc* n = parc.LitCentro(b, nullptr, "7");
    ASSERT_TRUE(n);
    EXPECT_STREQ(n->section, "");
    EXPECT_EQ(n->commune, 7);  // from the reference given
    EXPECT_STREQ(n->numero, "0045");
    EXPECT_EQ(n->surf_cadastre, 1250);
    EXPECT_EQ(n->echelle, 0);
    delete n;
    // Not a parcel block: nothing read, nothing made.
    EXPECT_EQ(parc.LitCentro(d.insert("1MURMIT"), nullptr), nullptr);
    cad::closeDocument(cad::curDocument());
}

TEST_F(Parc, AttributesEndAtTheFirstOtherRecord)
{
    _UENT* b = centroide("1PARC", 0, 0, {{"PAR", "12AB&7"}});
    _UENT* t = e_ajoute(1, b);
    char texte[8] = "TEXT";
    e_write(t, 0, texte);
    _UENT* s = e_ajoute(1, b);
    char attrib[8] = "ATTRIB";
    e_write(s, 0, attrib);
    char sur[8] = "SUR";
    e_write(s, 2, sur);
    e_write(s, 1, "999");
    CParc parc;
    CCentroDMPC c;
    c.surface = 5;
    centro_ajoute_division(&c);
    ASSERT_EQ(parc.LitCentro(b, &c), &c);
    EXPECT_STREQ(c.numero, "0007");
    EXPECT_EQ(c.surface, 0);
    EXPECT_EQ(c.attr_sur, nullptr);
    EXPECT_EQ(c.nb_divisions, 0);  // the record's own Init ran
    e_libere(&b);
}

TEST_F(Parc, InseeCodesOneQueryPerCommune)
{
    const std::string base = baseParcelles({"INSERT INTO COMMUNES VALUES (7, '33', '007', 'A')",
                                            "INSERT INTO COMMUNES VALUES (8, '3', '', 'B')"});
    CParc parc;
    EXPECT_STREQ(parc.CommuneInsee(7), "33007");
    sqlite(base, "DELETE FROM COMMUNES WHERE CIndex = 7;");
    EXPECT_STREQ(parc.CommuneInsee(7), "33007");  // kept: no second query
    EXPECT_STREQ(parc.CommuneInsee(8), "00008");  // a code shorter than 2
    EXPECT_STREQ(parc.CommuneInsee(45123), "45123");
    EXPECT_STREQ(parc.CommuneInsee(0), "");
    EXPECT_EQ(parc.commune_insee, 45123);
    CParc autre;
    EXPECT_STREQ(autre.CommuneInsee(7), "00007");  // the row is gone now
    chtdef.m_Fichiers.clear();
    CParc sans;
    EXPECT_STREQ(sans.CommuneInsee(7), "");
    EXPECT_EQ(sans.commune_insee, 0);
}

TEST_F(Parc, OpeningTriedOnceByConnexionAgainByOuvre)
{
    ui::Driver d;
    chtdef.m_Fichiers = "C:\\ABSENT\\REMEMB.mdb";
    CParc parc;
    EXPECT_EQ(parc.Connexion(), nullptr);
    EXPECT_EQ(parc.etat_base, 1u);
    EXPECT_TRUE(d.boxes().empty());
    EXPECT_EQ(parc.Ouvre(1), -1);
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].text, "Vous devez avoir un fichier de remembrement OUVERT");
    // The database comes: Connexion does not try again, Ouvre does.
    const std::string base = baseParcelles();
    chtdef.m_Fichiers = base;
    EXPECT_EQ(parc.Connexion(), nullptr);
    EXPECT_EQ(parc.Ouvre(0), 0);
    EXPECT_EQ(etat_connexion(parc.connexion), 1);
    // Closed, then opened again.
    EXPECT_EQ(parc.Ferme(), 0);
    EXPECT_EQ(etat_connexion(parc.connexion), 0);
    EXPECT_EQ(parc.Ouvre(0), 0);
    // A first opening that works.
    CParc p2;
    ASSERT_TRUE(p2.Connexion());
    EXPECT_EQ(p2.etat_base, 3u);
    EXPECT_EQ(p2.Connexion(), p2.connexion);
    EXPECT_EQ(etat_connexion(nullptr), 0);
    // Statements: a bad one printed and null.
    long n = -1;
    EXPECT_TRUE(p2.Execute("INSERT INTO COMMUNES VALUES (?, '38', '185', 'X')", &n, db::adCmdText, {db::Value(9)}));
    EXPECT_EQ(n, 1);
    EXPECT_EQ(p2.Execute("SELECT * FROM NULLE_PART"), nullptr);
}

TEST_F(Parc, LineTypesConfirmedOnce)
{
    baseParcelles();
    ui::Driver d;
    CParc parc;
    d.answer(sys::IDNO);
    EXPECT_EQ(parc.Ouvre(2), -2);
    d.answer(sys::IDYES);
    EXPECT_EQ(parc.Ouvre(2), 0);
    EXPECT_EQ(parc.types_verifies, 1);
    EXPECT_EQ(parc.Ouvre(2), 0);  // not asked again
    ASSERT_EQ(d.boxes().size(), 2u);
    EXPECT_EQ(d.boxes()[1].text, "Avez-Vous Vérifier la Correspondance des Type de lignes dans '" + chtdef.m_Fichiers +
                                     "' sous ACCESS");
    EXPECT_EQ(d.boxes()[1].type & 0xF, sys::MB_YESNO);
}

}  // namespace
