// The Zuzu export: object and relation files of a drawing written by
// python3-ezdxf, compared with golden files written from the format
// (the time line aside); the numbers record; a failed output keeps the
// previous pair.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fundal/system/DOS.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entity.h"
#include "platform/cad/Object.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Entites.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/channels/Objets.h"
#include "wyn/tests/PolyTavik.h"
#include "wyn/tests/Python.h"
#include "wyn/tests/StylesAides.h"
#include "wyn/zones/ExportZuzu.h"

namespace {

std::string golden(const char* nom)
{
    return tavik::test::readHostFile(std::string(TAVIK_SOURCE_DIR) + "/wyn/tests/data/zuzu/" + nom);
}

// The second line (the time of the export) masked.
std::string masque(std::string t)
{
    const size_t a = t.find("\r\n*   ");
    if (a == std::string::npos) return t;
    const size_t b = t.find("\r\n", a + 2);
    return t.replace(a + 6, b - a - 6, "(heure)");
}

cad::Database* dessin()
{
    sys::createDirectories("C:\\ZZ");
    python("import sys, math, ezdxf\n"
           "doc = ezdxf.new('R2000')\n"
           "for n in ('MAISON', 'ROUTE'): doc.linetypes.add(n, [0.0])\n"
           "doc.appids.new('WYN')\n"
           "doc.styles.new('TXTZ')\n"
           "doc.blocks.new('ARBRE').add_circle((0, 0), 1)\n"
           "m = doc.modelspace()\n"
           "p = m.add_polyline2d([(0, 0, 0, 0, 0), (10, 0, 0, 0, 1), (20, 0, 0, 0, 0)], format='xyseb',\n"
           "                     dxfattribs={'linetype': 'MAISON'})\n"
           "p.set_xdata('WYN', [(1000, 'LINK_ID$7')])\n"
           "r = m.add_polyline2d([(0, 0), (12.349, 10.004), (12.3495, 10.0045), (20, 20)],\n"
           "                     dxfattribs={'linetype': 'ROUTE'})\n"
           "r.set_xdata('WYN', [(1000, 'LINK_ID$7')])\n"
           "m.add_blockref('ARBRE', (12.349, 10.004, 5))\n"
           "m.add_text('Bonjour', dxfattribs={'insert': (1, 2), 'rotation': 30, 'style': 'TXTZ'})\n"
           "doc.saveas(sys.argv[1])\n",
           "C:\\ZZ\\SRC.DXF");
    auto* db = new cad::Database(false, true);
    EXPECT_EQ(db->readDxf("C:\\ZZ\\SRC.DXF"), cad::eOk);
    return db;
}

struct Zuzu : testing::Test {
    void SetUp() override
    {
        table = stylestest::ecrit("ZUZU.WAU", stylestest::crlf({
            "L,1,1,MAISON{EXP!Ea=NUM,#ID!Ex=HOUSE,520!Er3=LINK_ID,ROAD}",
            "L,2,1,ROUTE{EXP!Ex=ROAD}",
            "S,1,1,ARBRE{EXP!Ex=ARB,2}",
            "E,1,1,TXTZ{EXP!Ex=,TXT}",
        }));
    }
    std::string table;
};

TEST_F(Zuzu, ObjectAndRelationFilesOfADrawing)
{
    CDialZuzuExport d;
    d.params[5] = "C:\\ZZ\\*.*";
    d.params[10] = "01-02-2026";
    d.table_wau = table;
    d.zone_defaut = "EXP";
    ASSERT_EQ(d.ChargeWau(), 1);
    cad::Database* db = dessin();
    ASSERT_EQ(d.OuvreSortie("C:\\ZZ\\SRC.DWG"), 1);
    d.TraiteBase(db, db);
    EXPECT_EQ(d.FermeSortie(db, "C:\\ZZ\\SRC.DWG", -1), 1);
    delete db;
    std::string asc, rlt;
    ASSERT_TRUE(sys::readFile("C:\\ZZ\\SRC.ASC", asc));
    ASSERT_TRUE(sys::readFile("C:\\ZZ\\SRC.RLT", rlt));
    EXPECT_EQ(masque(asc), golden("attendu.ASC"));
    EXPECT_EQ(rlt, golden("attendu.RLT"));
}

TEST_F(Zuzu, WithoutRelationsTheFileHoldsFinAlone)
{
    CDialZuzuExport d;
    d.params[5] = "C:\\ZZ\\VIDE.*";
    ASSERT_EQ(d.OuvreSortie("C:\\ZZ\\SRC.DWG"), 1);
    EXPECT_EQ(d.FermeSortie(nullptr, "", -1), 1);
    std::string rlt;
    ASSERT_TRUE(sys::readFile("C:\\ZZ\\VIDE.RLT", rlt));
    EXPECT_EQ(rlt, "FIN\r\n");
}

TEST_F(Zuzu, AnOutputThatCannotBeMadeKeepsThePreviousPair)
{
    sys::createDirectories("C:\\ZZRO");
    ASSERT_TRUE(sys::replaceFile("C:\\ZZRO\\A.ASC", "ancien"));
    CDialZuzuExport d;
    d.params[5] = "C:\\ZZRO\\A.*";
    // A folder in place of the relations file.
    sys::createDirectories("C:\\ZZRO\\A.RLT");
    EXPECT_EQ(d.OuvreSortie("C:\\ZZ\\SRC.DWG"), -1);
    std::string t;
    ASSERT_TRUE(sys::readFile("C:\\ZZRO\\A.ASC", t));
    EXPECT_EQ(t, "ancien");
}

TEST_F(Zuzu, NumbersRecordAndVertexCount)
{
    CDialZuzuExport d;
    EXPECT_EQ(d.params[0], "$SEXPELYX");
    EXPECT_EQ(d.EcritNombres(), "0,86,0.0000,100.00000");
    EXPECT_EQ(d.LitNombres("3,68,2.5000,0.00000"), 4);
    EXPECT_EQ(d.facteur, 200);
    EXPECT_EQ(d.mode_source, 'D');
    EXPECT_EQ(d.fleche, 2.5);

    _UENT* p = e_alloc(1, nullptr);
    p->type = T_POLYLINE;
    const double pts[][3] = {{0, 0, 0}, {0.001, 0.001, 0}, {5, 0, 0}, {5, 0.0019, 0.003}};
    _UENT* dernier = p;
    for (const auto& q : pts) {
        dernier = e_ajoute(2, p);
        dernier->type = T_VERTEX;
        for (int k = 0; k < 3; ++k) dernier->v.pt[k] = q[k];
    }
    int trois = 0;
    EXPECT_EQ(poly_compte_sommets(p, &trois, 0.002), 3);
    EXPECT_EQ(trois, 1);
    e_libere(&p);
}

}  // namespace

namespace {

// What the object lines make of the items: a value from a key of the
// WYN extended data (absent: the extra argument), every item of that data
// ("*x"), symbols written 3D by their dimension or their height, an
// outline written through its rings (X), and an object of more than 7,500 points
// reported, coloured 230 and copied to the error drawing.
TEST_F(Zuzu, ItemsSymbolsRingsAndLargeObjects)
{
    const std::string t = stylestest::ecrit("ZUZU2.WAU", stylestest::crlf({
        "L,1,1,MAISON{EXP!Ea=K1,$CODE!Ea=K2,$ABSENT,defaut!Ea=*x!Ex=HOUSE}",
        "L,2,1,ROUTE{EXP!Ex=ROAD}",
        "L,3,1,PARC{EXP!Ex=PARC,510,X}",
        "S,1,1,ARBRE{EXP!Ex=ARB}",
        "S,2,1,POT{EXP!Ex=POT,3}",
        "S,3,1,BORNE{EXP!Ex=BOR,2}",
    }));
    sys::createDirectories("C:\\ZZ2");
    python("import sys, ezdxf\n"
           "doc = ezdxf.new('R2000')\n"
           "for n in ('MAISON', 'ROUTE', 'PARC'): doc.linetypes.add(n, [0.0])\n"
           "doc.appids.new('WYN')\n"
           "for b in ('ARBRE', 'POT', 'BORNE'): doc.blocks.new(b).add_circle((0, 0), 1)\n"
           "m = doc.modelspace()\n"
           "p = m.add_polyline2d([(0, 0), (10, 0), (10, 10)], dxfattribs={'linetype': 'MAISON'})\n"
           "p.set_xdata('WYN', [(1000, 'LINK_ID$7'), (1000, 'CODE$AB')])\n"
           "m.add_polyline2d([(i * 0.01, 0) for i in range(7501)], dxfattribs={'linetype': 'ROUTE'})\n"
           "m.add_polyline2d([(0, 0), (100, 0), (100, 100), (0, 100)], close=True, dxfattribs={'linetype': 'PARC'})\n"
           "m.add_blockref('ARBRE', (1, 2, 5))\n"
           "m.add_blockref('POT', (3, 4, 0))\n"
           "m.add_blockref('BORNE', (5, 6, 7))\n"
           "doc.saveas(sys.argv[1])\n",
           "C:\\ZZ2\\SRC.DXF");
    wyntest::enregistrePolys();
    poly_fabrique = [] { return static_cast<CPolyArc3D*>(new tavik_poly()); };
    struct Remet {
        ~Remet() { poly_fabrique = nullptr; }
    } remet;
    auto* db = new cad::Database(false, true);
    ASSERT_EQ(db->readDxf("C:\\ZZ2\\SRC.DXF"), cad::eOk);
    CDialZuzuExport d;
    d.params[5] = "C:\\ZZ2\\*.*";
    d.params[10] = "01-02-2026";
    d.table_wau = t;
    d.zone_defaut = "EXP";
    ASSERT_EQ(d.ChargeWau(), 1);
    std::unique_ptr<cad::Database> dessinErreurs(new cad::Database(true, true));
    d.cible_erreur = dessinErreurs.get();
    ASSERT_EQ(d.OuvreSortie("C:\\ZZ2\\SRC.DWG"), 1);
    d.TraiteBase(db, db);
    EXPECT_EQ(d.FermeSortie(db, "C:\\ZZ2\\SRC.DWG", -1), 1);
    delete db;
    std::string asc;
    ASSERT_TRUE(sys::readFile("C:\\ZZ2\\SRC.ASC", asc));
    const struct {
        const char* texte;
    } attendus[] = {
        {"\r\n2K1,NG2,AB;\r\n2K2,NG6,defaut;\r\n2LINK_ID,NG1,7;\r\n2CODE,NG2,AB;\r\n"},
        {"\r\n;6 "},  // ARBRE at Z 5 without a dimension
        {",ARB,SY_"},
        {",POT,SY_"},
        {",BOR,SY_"},
        // X on a closed outline without courtyards: the ring, closed.
        {";9 3,PARC,PO_3 ;"},
        {"1SEC   1, 5,\r\n 0,0,\r\n 10000,0,\r\n 10000,10000,\r\n 0,10000,\r\n 0,0, 510, 0 ;\r\n;"},
    };
    for (const auto& a : attendus) EXPECT_NE(asc.find(a.texte), std::string::npos) << a.texte << "\n" << asc;
    // The digit of each symbol line: 6 for ARBRE (its height) and POT (its
    // dimension 3), 3 for BORNE (dimension 2 despite its height).
    const auto chiffre = [&](const char* nom) {
        const size_t p = asc.find(std::string(",") + nom + ",SY_");
        if (p == std::string::npos) return '?';
        const size_t debut = asc.rfind("\r\n;", p);
        return debut == std::string::npos ? '?' : asc[debut + 3];
    };
    EXPECT_EQ(chiffre("ARB"), '6');
    EXPECT_EQ(chiffre("POT"), '6');
    EXPECT_EQ(chiffre("BOR"), '3');
    // The road of 7,501 points is written, and reported.
    EXPECT_NE(asc.find(",ROAD,PO_"), std::string::npos);
    EXPECT_NE(d.rapport.find("nPoints=7501 nSeg=1  Trop de Sommets sur Entite No 2 ; TL=ROUTE"), std::string::npos)
        << d.rapport;
    EXPECT_EQ(d.erreurs, 1);
    EXPECT_EQ(d.marquees, 1);
    std::vector<cad::ObjectId> ids;
    espace_ids(ids, 1, d.cible_erreur);
    ASSERT_EQ(ids.size(), 1u);
    cad::ObjectPtr<cad::Entity> e(ids[0], cad::OpenMode::Read);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->colorIndex(), 230);
}

}  // namespace

namespace {

// "$key" with an extended-data element of that key in the table set: the
// item named like the value gives the text after its first '$'; a value
// without such an item, or an item without '$', is written as it stands.
TEST_F(Zuzu, KeyValueRenamedByTheExtendedDataElement)
{
    const std::string t = stylestest::ecrit("ZUZU3.WAU", stylestest::crlf({
        "X,CODE{AB!nom$Abbaye}{CD!sans dollar}",
        "L,1,1,MAISON{EXP!Ea=K,$CODE,vide!Ex=HOUSE}",
    }));
    sys::createDirectories("C:\\ZZ3");
    python("import sys, ezdxf\n"
           "doc = ezdxf.new('R2000')\n"
           "doc.linetypes.add('MAISON', [0.0])\n"
           "doc.appids.new('WYN')\n"
           "m = doc.modelspace()\n"
           "for i, v in enumerate(('AB', 'CD', 'EF', None)):\n"
           "    p = m.add_polyline2d([(0, i), (10, i)], dxfattribs={'linetype': 'MAISON'})\n"
           "    if v: p.set_xdata('WYN', [(1000, 'CODE$' + v)])\n"
           "doc.saveas(sys.argv[1])\n",
           "C:\\ZZ3\\SRC.DXF");
    auto* db = new cad::Database(false, true);
    ASSERT_EQ(db->readDxf("C:\\ZZ3\\SRC.DXF"), cad::eOk);
    CDialZuzuExport d;
    d.params[5] = "C:\\ZZ3\\*.*";
    d.params[10] = "01-02-2026";
    d.table_wau = t;
    d.zone_defaut = "EXP";
    ASSERT_EQ(d.ChargeWau(), 1);
    ASSERT_NE(wau_cherche(d.jeu, -3, "CODE", 0), nullptr);
    ASSERT_EQ(d.OuvreSortie("C:\\ZZ3\\SRC.DWG"), 1);
    d.TraiteBase(db, db);
    EXPECT_EQ(d.FermeSortie(db, "C:\\ZZ3\\SRC.DWG", -1), 1);
    delete db;
    std::string asc;
    ASSERT_TRUE(sys::readFile("C:\\ZZ3\\SRC.ASC", asc));
    std::vector<std::string> valeurs;
    for (size_t p = asc.find("\r\n2K,"); p != std::string::npos; p = asc.find("\r\n2K,", p + 1))
        valeurs.push_back(asc.substr(p + 2, asc.find("\r\n", p + 2) - p - 2));
    EXPECT_EQ(valeurs, (std::vector<std::string>{"2K,NG6,Abbaye;", "2K,NG2,CD;", "2K,NG2,EF;", "2K,NG4,vide;"}))
        << asc;
}

}  // namespace

#include <cstdio>
#include <sstream>

#include "wyn/tests/PolyCours.h"

namespace {

// The rings of an object line of the objects file: each section's points
// in metres (the file holds hundredths).
std::vector<std::vector<double>> sectionsDe(const std::string& asc, const std::string& objet)
{
    std::vector<std::vector<double>> anneaux;
    size_t p = asc.find(objet);
    if (p == std::string::npos) return anneaux;
    p = asc.find("\r\n", p) + 2;
    while (asc.compare(p, 4, "1SEC") == 0) {
        const size_t fin = asc.find(";\r\n", p);
        std::istringstream s(asc.substr(p, fin - p));
        std::string ligne;
        std::getline(s, ligne);
        std::vector<double> a;
        while (std::getline(s, ligne)) {
            long x = 0, y = 0;
            if (std::sscanf(ligne.c_str(), " %ld,%ld,", &x, &y) == 2) {
                a.push_back(x / 100.0);
                a.push_back(y / 100.0);
            }
        }
        anneaux.push_back(a);
        p = fin + 3;
    }
    return anneaux;
}

// An outline whose courtyards hang on it by fictitious links: with X or T
// the object has one section per ring, the links gone (shapely finds the
// outline with its two holes); without, one section that runs along them.
TEST_F(Zuzu, CourtyardsJoinedByFictitiousLinks)
{
    const wyntest::CoursPrepare prepare("C:\\ZZC");
    const struct {
        const char* options;
        size_t sections;
    } cas[] = {{"X", 3}, {"T", 3}, {"", 1}};
    int n = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.options);
        const std::string t = stylestest::ecrit(
            "ZUZUC.WAU", stylestest::crlf({std::string("L,1,1,PARC{EXP!Ex=PARC,510,") + c.options + "}"}));
        std::unique_ptr<cad::Database> db(new cad::Database(false, true));
        ASSERT_EQ(db->readDxf("C:\\ZZC\\SRC.DXF"), cad::eOk);
        ASSERT_TRUE(wyntest::ajoutePolyligneCours(db.get(), u"PARC"));
        CDialZuzuExport d;
        const std::string nom = "C:\\ZZC\\R" + std::to_string(n++);
        d.params[5] = nom + ".*";
        d.params[10] = "01-02-2026";
        d.table_wau = t;
        d.zone_defaut = "EXP";
        ASSERT_EQ(d.ChargeWau(), 1);
        ASSERT_EQ(d.OuvreSortie("C:\\ZZC\\SRC.DWG"), 1);
        d.TraiteBase(db.get(), db.get());
        EXPECT_EQ(d.FermeSortie(db.get(), "C:\\ZZC\\SRC.DWG", -1), 1);
        std::string asc;
        ASSERT_TRUE(sys::readFile(nom + ".ASC", asc));
        const auto anneaux = sectionsDe(asc, ",PARC,PO_1 ;");
        ASSERT_EQ(anneaux.size(), c.sections) << asc;
        if (c.sections == 1) {
            // The single section passes through the links: shell and
            // courtyards in one line of 13 points and more.
            EXPECT_GE(anneaux[0].size() / 2, 13u) << asc;
            continue;
        }
        for (const auto& a : anneaux) {
            ASSERT_GE(a.size(), 8u) << asc;
            // Each ring closed on its first point.
            EXPECT_EQ(a[0], a[a.size() - 2]) << asc;
            EXPECT_EQ(a[1], a[a.size() - 1]) << asc;
        }
        EXPECT_EQ(wyntest::anneauxSelonShapely(anneaux, nom + ".TXT"), "True 575.0 True 3\n") << asc;
    }
}

}  // namespace
