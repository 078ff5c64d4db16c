// The cartographic parameters: the record written byte for byte, read
// back field by field, the scale taken from the WAU table's name, the
// record of the settings, the chantier's tables compared, the copy, and
// the loading of the cartography with the default linetype and the stereo
// parameters.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "fundal/settings/settings.h"
#include "platform/cad/Database.h"
#include "platform/cad/Display.h"
#include "platform/sys/files.h"
#include "platform/ui/Driver.h"
#include "testsupport/child.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/tests/Imprime.h"

namespace {

// Written out in full and not built with record(), so that a change in the number of decimals or
// in the order of fields shows up as a difference.
constexpr const char* kDefaut =
    ";CARTO;;CARTO;1000;ZEIWCL;256;0.00;0.00;111102020000000000;100.000000;NIVEAU;8;8;0.400000";

// A record with the given table names, scale and field 7.
std::string record(const char* lgn, const char* wau, const char* echelle, const char* couleur = "256")
{
    // With empty names and the scale 1000 this gives the same text as kDefaut; a test varies just
    // the fields it is about.
    return std::string(lgn) + ";CARTO;" + wau + ";CARTO;" + echelle + ";ZEIWCL;" + couleur +
           ";0.00;0.00;111102020000000000;100.000000;NIVEAU;8;8;0.400000";
}

TEST(Parametres, DefaultRecordByteForByte)
{
    dialcarto d;
    EXPECT_EQ(d.EcritParametres(0, nullptr), kDefaut);
    // Names get their extensions; a one-character name does not.
    std::strcpy(d.lgn, "ROUTES");
    std::strcpy(d.wau, "X");
    // The first 22 characters reach just past the WAU name. ROUTES has gained .LGN in the text
    // written, while X stands as it was.
    EXPECT_EQ(d.EcritParametres(0, nullptr).substr(0, 22), "ROUTES.LGN;CARTO;X;CAR");
}

// Reading also puts values in order: a starting colour outside 1 to 256 becomes 256, and the
// users, the colour order and the order user are turned to upper case.
TEST(Parametres, FieldsReadBack)
{
    const struct {
        const char* couleur;
        int attendue;
    } cas[] = {{"0", 256}, {"300", 256}, {"12", 12}, {"1", 1}, {"256", 256}};
    for (const auto& c : cas) {
        dialcarto d;
        EXPECT_EQ(d.LitParametres(record("", "", "1000", c.couleur).c_str()), 1);
        EXPECT_EQ(d.couleur_depart, c.attendue) << c.couleur;
    }
    // Every other field, read as written; the scale 1/500 normalised.
    dialcarto a;
    // The sixth digit of the flags, 4, is the representation. The scale 1/500 gives the factor 500
    // / 10000 = 0.05.
    const char* texte = "A.LGN;carto,x;B.WAU;CARTO;1/500;zeiw;7;1.50;2.25;010114010000000000;50.000000;niv;3;4;0.250000";
    a.LitParametres(texte);
    EXPECT_STREQ(a.lgn, "A.LGN");
    EXPECT_STREQ(a.lgn_users, "CARTO,X");
    EXPECT_STREQ(a.ordre_couleurs, "ZEIW");
    EXPECT_DOUBLE_EQ(a.epaisseur_zero, 1.5);
    EXPECT_DOUBLE_EQ(a.epaisseur_ajout, 2.25);
    EXPECT_EQ(a.utilise_wau, 0);
    EXPECT_EQ(a.paralleles, 1);
    EXPECT_EQ(a.representation, 4);
    EXPECT_EQ(a.proxy, 0);
    EXPECT_EQ(a.ordre_entites, 1);
    EXPECT_DOUBLE_EQ(a.gisement, 50);
    EXPECT_STREQ(a.user_ordre, "NIV");
    EXPECT_EQ(a.couleur_haute, 3);
    EXPECT_EQ(a.couleur_masque, 4);
    EXPECT_DOUBLE_EQ(a.dist_hachure, 0.25);
    EXPECT_DOUBLE_EQ(a.facteur, 0.05);
    EXPECT_DOUBLE_EQ(a.tolerance, 0.01);
    EXPECT_FALSE(a.copie);
    // The proxy flag is never read back, whichever way it was written.
    for (const int avant : {0, 1}) {
        dialcarto b;
        b.proxy = avant;
        // Sets the seventh digit, the proxy flag, to 1. An object that held 0 still holds 0 after
        // reading it. The temporary string lives until the end of the full expression, so the
        // pointer stays valid during the call.
        b.LitParametres(record("", "", "1000").replace(record("", "", "1000").find("11110202"), 8, "11110212").c_str());
        EXPECT_EQ(b.proxy, avant);
    }
}

// The number in the name is a code and not the scale itself: 0020 and 5000 both give 2000, and
// 2005 gives 500. A scale of 2000 also puts "2000," in front of the WAU users, which 500 does not.
// Folders before the name do not disturb the reading.
TEST(Parametres, ScaleFromTheWauName)
{
    const struct {
        const char* wau;
        const char* echelle;
        const char* echelle_lue;
        const char* users;
    } cas[] = {
        {"TABL0020.WAU", "1000", "2000", "2000,CARTO"},
        {"C:\\T\\PAP2005.WAU", "1000", "500", "CARTO"},
        {"TABL5000.WAU", "1000", "2000", "2000,CARTO"},
        {"TABL0020.WAU", "1/500", "1/500", "CARTO"},  // a given 1/n scale wins
        {"ROUTES.WAU", "1000", "1000", "CARTO"},
        {"TABLE1.WAU", "1000", "1000", "CARTO"},  // a run of one character
    };
    for (const auto& c : cas) {
        dialcarto d;
        d.LitParametres(record("", c.wau, c.echelle).c_str());
        EXPECT_STREQ(d.echelle, c.echelle_lue) << c.wau;
        EXPECT_STREQ(d.wau_users, c.users) << c.wau;
    }
}

// A bare database serves as the working drawing, with no host windows or document. TearDown
// detaches it before the member is destroyed, and deletes the parameter objects so that tests do
// not inherit them.
class Stockage : public ::testing::Test {
protected:
    void SetUp() override
    {
        _print = imprimeTest;
        cad::setWorkingDatabase(&db);
    }
    void TearDown() override
    {
        cad::setWorkingDatabase(nullptr);
        delete dialcarto_ecran;
        dialcarto_ecran = nullptr;
        delete dialcarto_stereo;
        dialcarto_stereo = nullptr;
        chtdef.m_NomCht.clear();
    }
    cad::Database db;
};

TEST_F(Stockage, SettingsRecordKeepsNamesScaleBearingAndRepresentation)
{
    ASSERT_EQ(sets_ini("tavik", "autocad", "B", "dialcarto",
                       "Z.LGN;ZU;Z.WAU;ZW;1/200;EIW;5;0.00;0.00;000013000000000000;300.000000;NIV;2;3;0.1"),
              0);  // the registry store answers 0 on success
    dialcarto d;
    std::strcpy(d.wau, "A.WAU");
    std::strcpy(d.echelle, "1/2500");
    d.gisement = 50;
    d.representation = 4;
    // A null text means reading the stored record. What identifies the work in hand is kept from
    // the object: the settings' Z.LGN, Z.WAU, ZU, ZW, 1/200, bearing 300 and representation 3 are
    // all passed over.
    d.LitParametres(nullptr);
    EXPECT_STREQ(d.lgn, "");
    EXPECT_STREQ(d.wau, "A.WAU");
    EXPECT_STREQ(d.lgn_users, "CARTO");
    EXPECT_STREQ(d.echelle, "1/2500");
    EXPECT_DOUBLE_EQ(d.gisement, 50);
    EXPECT_EQ(d.representation, 4);
    // The other fields come from the settings.
    EXPECT_STREQ(d.ordre_couleurs, "EIW");
    EXPECT_EQ(d.couleur_depart, 5);
    EXPECT_EQ(d.epaisseurs, 1);
    EXPECT_EQ(d.couleur_masque, 3);
    // Computed from the scale kept, 2500 / 10000, and not from the 1/200 of the settings, which
    // would give 0.02.
    EXPECT_DOUBLE_EQ(d.facteur, 0.25);
}

TEST_F(Stockage, ChantierTablesComparedInAWarningBox)
{
    const std::string cht = tavik::test::rootPath() + "/P.CHT";
    ASSERT_TRUE(sys::replaceFile(cht, "$VARCHT;TITRE;Essai\r\n$VARCHT;TABLES_DEF;S.WAU;L.LGN;Y.LGN;\r\n"));
    ASSERT_NE(chtdef.Set(cht.c_str(), 0), 0);
    // No steps are queued; the driver is there to collect the message boxes.
    ui::Driver pilote;
    dialcarto d;
    std::string r = record("X.LGN", "S.WAU", "1000");
    // An order in lower case without its Z comes back as ZEIWCL.
    r.replace(r.find("ZEIWCL"), 6, "eiwcl");
    d.LitParametres(r.c_str());
    ASSERT_EQ(pilote.boxes().size(), 1u);
    const auto& b = pilote.boxes()[0];
    EXPECT_NE(b.text.find(" La LGN cht:L.LGN ne Correspond pas à la LGN Carto :X.LGN"), std::string::npos) << b.text;
    EXPECT_EQ(b.text.find("La Wau"), std::string::npos) << b.text;
    EXPECT_EQ(b.type & 0xF0, 0x30u);
    // The box warns and changes nothing: the record's table stays, not the chantier's.
    EXPECT_STREQ(d.lgn, "X.LGN");
    EXPECT_STREQ(d.ordre_couleurs, "ZEIWCL");
    // Same tables: no box.
    dialcarto e;
    // Case is ignored in the comparison, so l.lgn matches L.LGN and the count of boxes stays at
    // one.
    e.LitParametres(record("l.lgn", "S.WAU", "1000").c_str());
    EXPECT_EQ(pilote.boxes().size(), 1u);
}

// The same text must come out of the original and the copy. The copy is marked as such, takes over
// the computed factor, and leaves its parameter set pointer null.
TEST_F(Stockage, CopyDrawingVariablesAndTheKeyedConstructor)
{
    dialcarto a;
    std::strcpy(a.wau, "A.WAU");
    std::strcpy(a.echelle, "1/500");
    a.proxy = 1;
    a.Normalise();
    dialcarto b;
    b.Copie(a);
    EXPECT_TRUE(b.copie);
    EXPECT_STREQ(b.wau, "A.WAU");
    EXPECT_DOUBLE_EQ(b.facteur, 0.05);
    EXPECT_EQ(b.jeu, nullptr);
    EXPECT_EQ(b.EcritParametres(0, nullptr), a.EcritParametres(0, nullptr));

    // With a key and the value 3 the record goes to the drawing and to the settings; the calls
    // above, with 0 and no key, just return the text.
    const std::string t = a.EcritParametres(3, "dialcarto");
    EXPECT_EQ(Dicrvar("autocad", "dialcarto"), t);
    char lu[5001] = {};
    EXPECT_GT(gets_ini("tavik", "autocad", "B", "dialcarto", lu, 5000), 0);
    EXPECT_EQ(std::string(lu), t);
    // No key: stored nowhere.
    a.EcritParametres(3, nullptr);
    // The stereo key without a record of its own reads the screen one.
    dialcarto s("dialcartoStereo", 0);
    EXPECT_STREQ(s.wau, "A.WAU");
    EXPECT_STREQ(s.cle, "dialcartoStereo");
    EXPECT_DOUBLE_EQ(s.facteur, 0.05);
    // The stored record has the proxy flag at 1, but reading leaves that field alone, so a new
    // object keeps 0.
    EXPECT_EQ(s.proxy, 0);
}

// carto_charge runs twice on one drawing. The first pass finds no stereo record and leaves that
// pointer null; the second finds the DUPLAN linetype and a stereo record, and takes up both.
TEST_F(Stockage, CartoChargeDefaultLinetypeAndStereo)
{
    Dicwvar("autocad", "dialcarto", record("", "", "1/250").c_str());
    carto_charge();
    ASSERT_TRUE(dialcarto_ecran);
    EXPECT_DOUBLE_EQ(dialcarto_ecran->facteur, 0.025);
    EXPECT_TRUE(dialcarto_ecran->table_lignes);
    EXPECT_STREQ(ltype_defaut, "BYLAYER");
    EXPECT_FALSE(dialcarto_stereo);

    cad::ObjectId id;
    ASSERT_EQ(tbl_ltype_id("DUPLAN", &id, 1), 0);
    Dicwvar("autocad", "dialcartoStereo", record("", "", "1/2000").c_str());
    carto_charge();
    EXPECT_STREQ(ltype_defaut, "DUPLAN");
    ASSERT_TRUE(dialcarto_stereo);
    EXPECT_DOUBLE_EQ(dialcarto_stereo->facteur, 0.2);
    EXPECT_TRUE(dialcarto_stereo->table_lignes);

    EXPECT_EQ(cad::gsModel(&db), nullptr);  // no document shows this drawing

    SCARTOS0();
    EXPECT_FALSE(dialcarto_stereo);
    EXPECT_EQ(Dicrvar("autocad", "dialcartoStereo"), "");
    // ltype_defaut is a global buffer that the fixture does not restore.
    std::strcpy(ltype_defaut, "BYLAYER");
}

// A drawing written by ezdxf with the stereo parameters in its variables
// and a dashed line, opened in the host with the plug-in: the co-product's
// ENABLELINETYPE switches the linetypes of the drawing's views, as the
// picture of the view shows; without the stereo parameters it is not read.
TEST(CartoHote, TheStereoLinetypeSettingSwitchesTheViewsLinetypes)
{
    const std::string racine = tavik::test::rootPath();
    // The script stores the record as a string of group code 1 in the xrecord AUTOCAD of the
    // dictionary TAVIK_32, behind its name and a ';'. A second argument of "-" leaves the
    // dictionary out, which gives the drawing without stereo parameters.
    tavik::test::writeHostFile(racine + "/dessin.py",
                               "import sys, ezdxf\n"
                               "d = ezdxf.new('R2000', setup=True)\n"
                               "d.modelspace().add_line((0, 0), (100, 0), dxfattribs={'linetype': 'DASHED'})\n"
                               "d.set_modelspace_vport(height=10, center=(5, 0))\n"
                               "if sys.argv[2] != '-':\n"
                               "    x = d.rootdict.add_new_dict('TAVIK_32').add_xrecord('AUTOCAD')\n"
                               "    x.reset([(1, 'DIALCARTOSTEREO;' + sys.argv[2])])\n"
                               "d.saveas(sys.argv[1])\n");
    const std::string stereo = record("", "", "1/500");
    const struct {
        const char* reglage;  // ENABLELINETYPE, null: absent
        bool avecStereo;
        // Dashes vanish in one case only, stereo parameters present and the setting at 0. An
        // absent setting counts as 1, and without stereo parameters a 0 has no effect.
        bool tirets;
    } cas[] = {{"0", true, false}, {"1", true, true}, {nullptr, true, true}, {"0", false, true}};
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.reglage ? c.reglage : "absent") + (c.avecStereo ? " stereo" : " sans stereo"));
        sets_ini("QUORZ", "STEREO", "L", "ENABLELINETYPE", c.reglage);
        // Starts at a value other than 0, so that a program that did not run is not taken for a
        // success.
        int rc = -1;
        const std::string dxf = racine + "/stereo.dxf", svg = racine + "/vue.svg";
        std::string out = tavik::test::runProgram(
            {"/usr/bin/python3", racine + "/dessin.py", dxf, c.avecStereo ? stereo : "-"}, &rc);
        ASSERT_EQ(rc, 0) << out;
        out = tavik::test::runProgram({CADCONSOLE, "-l", WYN_TESTPLUGIN, "-i", dxf, "--svg", svg}, &rc);
        ASSERT_EQ(rc, 0) << out;
        EXPECT_EQ(out.find("Ligne Carto pour la Stereo CHARGEES") != std::string::npos, c.avecStereo) << out;
        const std::string image = tavik::test::readHostFile(svg);
        // The line must be in the picture in all cases; otherwise an empty view would pass for a
        // line without dashes.
        EXPECT_NE(image.find("data-type=\"LINE\""), std::string::npos) << image;
        EXPECT_EQ(image.find("stroke-dasharray") != std::string::npos, c.tirets) << image;
    }
    // A null value removes the setting, which would otherwise remain for later tests.
    sets_ini("QUORZ", "STEREO", "L", "ENABLELINETYPE", nullptr);
}

}  // namespace
