// EDIGEO reader: the field helpers, the indexed search against a linear
// one, and the records of a vector file written in the exchange format's
// own syntax (CR LF, header and trailer lines, signed coordinates).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "fundal/strings/NumText.h"
#include "platform/cad/Database.h"
#include "platform/cad/Editor.h"
#include "platform/sys/encoding.h"
#include "wyn/channels/Objets.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "testsupport/child.h"
#include "wyn/tests/Python.h"
#include "wyn/tests/Aides.h"
#include "wyn/zones/Edigeo.h"

namespace {

// Every line, the last one too, gets its CR LF, so a vector file built here ends with a terminated
// EOMT line.
std::string crlf(const std::vector<std::string>& lignes)
{
    std::string t;
    for (auto& l : lignes) t += l + "\r\n";
    return t;
}

// Builds an entry the way the reader's lists hold it: each field is followed by '\r', the last one
// included, so {"Ar_1", "X"} gives "Ar_1\rX\r". Expected values must go through here, because an
// entry without that final separator compares unequal to a stored one.
std::string jointe(const std::vector<std::string>& champs)
{
    std::string e;
    for (auto& c : champs) e += c + '\r';
    return e;
}

TEST(Edigeo, ChampsSepares)
{
    // n is the field number counted from 0, and adding 0x100 asks for a trailing "_id" to be
    // dropped: "PARCELLE_id" (11 characters) becomes "PARCELLE" (8), "_id" becomes empty, while
    // "id" stays whole. A field that is there but empty has length 0, as after the last semicolon
    // of a coordinate pair; a field past the end has length -1.
    struct Cas {
        const char* texte;
        int n;
        int longueur;
        const char* champ;
    } cas[] = {
        {"EXSP;SeSD;OBJ;PARCELLE_id", 3, 11, "PARCELLE_id"},
        {"EXSP;SeSD;OBJ;PARCELLE_id", 3 | 0x100, 8, "PARCELLE"},
        {"EXSP;SeSD;OBJ;PARCELLE_id;", 3, 11, "PARCELLE_id"},
        {"+598722.13;+2427900.35;", 1, 11, "+2427900.35"},
        {"+598722.13;+2427900.35;", 2, 0, ""},
        {"+598722.13;+2427900.35;", 3, -1, ""},
        {"a", 0, 1, "a"},
        {"", 0, 0, ""},
        {"_id", 0 | 0x100, 0, ""},
        {"id", 0 | 0x100, 2, "id"},
    };
    for (const auto& c : cas) {
        // Starting from "x" shows that the output is overwritten in every case: the absent field
        // (-1) must leave an empty string, not the previous content.
        std::string t = "x";
        EXPECT_EQ(edi_champ(c.texte, c.n, t), c.longueur) << c.texte << " " << c.n;
        EXPECT_EQ(t, c.champ) << c.texte << " " << c.n;
    }
    // The same helpers also split entries joined with '\r'. Skipping 2 fields lands on "REL";
    // skipping 5 of 3 must stop at the terminator and give an empty string instead of running past
    // it.
    const std::string e = jointe({"Arc_1", "Objet_2", "REL"});
    EXPECT_EQ(edi_premier_champ(e.c_str()), "Arc_1");
    std::string t;
    EXPECT_EQ(edi_copie_champ(edi_saute_champs(e.c_str(), 2), t), 3);
    EXPECT_EQ(t, "REL");
    EXPECT_STREQ(edi_saute_champs(e.c_str(), 5), "");
}

// The answers of the search the index replaces.
int lineaire(const CEdiStringArray& l, const std::string& cle, int n)
{
    // Field n of the key is taken out and given its separator again, so that a comparison of the
    // first f.size() characters matches a whole first field: "Id_1\r" is not a prefix of
    // "Id_10\r".
    std::string f;
    edi_copie_champ(edi_saute_champs(cle.c_str(), n), f);
    f += '\r';
    // The scan goes upwards, which fixes the rule for duplicates: Cherche has to return the lowest
    // index among entries with the same first field.
    for (int i = 0; i < l.GetSize(); ++i)
        if (l[i].compare(0, f.size(), f) == 0) return i;
    return -1;
}

TEST(Edigeo, RechercheIndexeeCommeLineaire)
{
    // Few fields, searched at every turn; then enough of them that the index
    // grows many times and removals shift long runs of its slots.
    struct Cas {
        // champs is the number of different identifiers. With 40 of them duplicates are frequent;
        // with 1500 many entries differ. tours counts the random operations, and a comparison is
        // made on every pas-th one, which keeps the cost of the linear scan down: 12000 / 10 gives
        // 1200 compared turns for the large case.
        unsigned champs;
        int tours, pas;
    } const cas[] = {{40, 2000, 1}, {1500, 12000, 10}};
    for (const Cas& c : cas) {
        // The fixed seed gives the generator the same sequence on each run, so a failing turn
        // number can be reproduced.
        std::mt19937 g(81);
        CEdiStringArray l;
        auto id = [&] { return "Id_" + std::to_string(g() % c.champs); };
        for (int tour = 0; tour < c.tours; ++tour) {
            // Two cases in six add a joined entry and the default adds one without a separator, so
            // half of the turns lengthen the list. Emptying and replacing take one case each.
            switch (g() % 6) {
            case 0:
            case 1: l.Add(jointe({id(), id()})); break;
            case 2:
                // The size is tested first because the list can still be empty here, and a modulo
                // by zero is undefined.
                if (l.GetSize()) l.Vide((int)(g() % l.GetSize()));
                break;
            case 3:
                if (l.GetSize()) l.SetAt((int)(g() % l.GetSize()), jointe({id(), "x"}));
                break;
            case 4:
                // Compaction runs on about one turn in sixty (1/6 x 1/10), which lets emptied
                // entries pile up between two calls; searches are thus compared both with and
                // without them in the list.
                if (g() % 10 == 0) l.RetireVides();
                break;
            default: l.Add(id());  // no separator: found by no search
            }
            if (tour % c.pas) continue;
            // Field 0 is the constant "k", which no entry starts with. The searches use fields 1
            // and 2, so Cherche must skip to the requested field of the key before looking it up.
            const std::string cle = jointe({"k", id(), id()});
            for (int n : {1, 2}) ASSERT_EQ(l.Cherche(cle.c_str(), n), lineaire(l, cle, n)) << c.champs << " " << tour;
        }
        // Every field's entries, in list order.
        for (unsigned k = 0; k < c.champs; ++k) {
            // Toutes takes the bare field, whereas Cherche takes a joined key and a field number.
            // The comparison covers one character more than the field, the separator, so entries
            // added without one are left out here too.
            const std::string f = "Id_" + std::to_string(k);
            std::vector<int> attendues;
            for (int i = 0; i < l.GetSize(); ++i)
                if (l[i].compare(0, f.size() + 1, f + '\r') == 0) attendues.push_back(i);
            ASSERT_EQ(l.Toutes(f), attendues) << f;
        }
    }
    // "Id_1" must not find "Id_10": the separator follows the field.
    CEdiStringArray m;
    m.Add(jointe({"Id_10", "a"}));
    m.Add(jointe({"Id_1", "b"}));
    EXPECT_EQ(m.Cherche(jointe({"Id_1"}).c_str(), 0), 1);
}

// Writes the vector file as prefix + suffix + ".VEC". prefixe is kept without suffix or extension
// because CEdigeo is given the prefix and the suffix separately, and the tests build the path of
// the saved drawing from it as well. Nothing is removed on destruction.
struct Fichier {
    std::string prefixe;
    explicit Fichier(const std::string& nom, const std::string& suffixe, const std::string& texte)
    {
        prefixe = tavik::test::rootPath() + "/edigeo_" + nom + "/LONS";
        tavik::test::writeHostFile(prefixe + suffixe + ".VEC", texte);
    }
};

TEST(Edigeo, RechercheArreteeAuQacsSansMangerLaSuite)
{
    // A value's length stands before the colon: 3 for PAR, and 23 for the coordinates, which are
    // 11 + 12 characters with their semicolons. The first record has no CORC line, the second has
    // one.
    Fichier f("qacs", "T1",
              crlf({"BOMT", "RTYSA03:PAR", "RIDSA04:Ar_1", "QACSN01:0", "RTYSA03:PAR", "RIDSA04:Ar_2",
                    "CORCR23:+598722.13;+2427900.35;", "QACSN01:0", "EOMT"}));
    CEdigeo e;
    ASSERT_TRUE(e.Ouvre(f.prefixe + "T1.VEC"));
    // The search runs from BOMT through the first record and gives up with -1 at its QACS line.
    // The next read must then return the RTYS line of the second record; had the search gone
    // further, that line would be lost.
    EXPECT_EQ(e.LitChamp(edi_code("CORC")), -1);
    EXPECT_EQ(e.LitChamp(0), edi_code("RTYS"));
    EXPECT_EQ(e.champ, "PAR");
    EXPECT_EQ(e.LitChamp(edi_code("CORC")), edi_code("CORC"));
    EXPECT_EQ(e.champ, "+598722.13;+2427900.35;");
    const CPoint3d p = e.LitPoint(e.champ);
    EXPECT_DOUBLE_EQ(p.x, 598722.13);
    EXPECT_DOUBLE_EQ(p.y, 2427900.35);
    EXPECT_EQ(p.z, 0);
    // The record's single CORC has been read, so a second search meets QACS and fails again. After
    // that just EOMT is left, and an unfiltered read returns 0.
    EXPECT_EQ(e.LitChamp(edi_code("CORC")), -1);
    EXPECT_EQ(e.LitChamp(0), 0);
}

TEST(Edigeo, EnregistrementsDuFichierVecteur)
{
    wyntest::Sortie sortie;
    // The link records are picked to reach each list: arc to face (Li_1, Li_2), object to faces
    // (Li_3), object to node by Z_1_2_2 (Li_4), object to object (Li_5), object to arcs (Li_7) and
    // object to node (Li_8). Li_6 joins an arc to a node and must leave neither a link nor a
    // message; Li_9 joins a node to an arc under an unknown name and must be reported.
    Fichier f("vec", "S1",
              crlf({
                  "BOMT", "RTYSA03:PAR", "RIDSA04:Ar_1", "SCPCP14:EXSP;SeSD;OBJ;", "CORCR23:+600000.00;+2400000.00;",
                  "CORCR23:+600010.00;+2400000.00;", "QACSN01:0",
                  // An arc whose face belongs to no object.
                  "RTYSA03:PAR", "RIDSA04:Ar_2", "CORCR23:+600010.00;+2400000.00;", "QACSN01:0",
                  "RTYSA03:PFE", "RIDSA04:Fa_1", "QACSN01:0",
                  "RTYSA03:PNO", "RIDSA04:No_1", "SCPCP26:EXSP;SeSD;OBJ;ID_S_PRI_NOD",
                  "CORCR23:+600005.00;+2400005.00;", "QACSN01:0",
                  "RTYSA03:PNO", "RIDSA04:No_2", "SCPCP22:EXSP;SeSD;OBJ;AUTRE_id", "CORCR23:+1.00;+2.00;", "QACSN01:0",
                  "RTYSA03:FEA", "RIDSA04:Ob_1", "SCPCP25:EXSP;SeSD;OBJ;PARCELLE_id", "ATPCP24:EXSP;SeSD;ATT;IDU_id",
                  "TEXTT06:01:de", "ATVSA05:AB012", "ATPCP25:EXSP;SeSD;ATT;ID_S_ATT_HEI_id", "ATVSR04:2.50",
                  "ATPCP25:EXSP;SeSD;ATT;ID_S_ATT_ATR_id", "ATVCP25:EXSP;SeSD;ATT;IDU_id", "QACSN01:0",
                  "RTYSA03:FEA", "RIDSA04:Ob_2", "SCPCP24:EXSP;SeSD;OBJ;SECTION_id", "QACSN01:0",
                  "RTYSA03:LNK", "RIDSA04:Li_1", "SCPCP30:EXSP;SeSD;REL;ID_S_RCO_FAC_DRTE",
                  "FTPCP21:EXSP;SeSD;PAR;Ar_1", "FTPCP21:EXSP;SeSD;PFE;Fa_1", "QACSN01:0",
                  "RTYSA03:LNK", "RIDSA04:Li_2", "SCPCP30:EXSP;SeSD;REL;ID_S_RCO_FAC_GCHE",
                  "FTPCP21:EXSP;SeSD;PAR;Ar_2", "FTPCP21:EXSP;SeSD;PFE;Fa_9", "QACSN01:0",
                  "RTYSA03:LNK", "RIDSA04:Li_3", "SCPCP30:EXSP;SeSD;REL;ID_S_RCO_FAC_PARC",
                  "FTPCP21:EXSP;SeSD;FEA;Ob_1", "FTPCP21:EXSP;SeSD;PFE;Fa_1", "FTPCP21:EXSP;SeSD;PFE;Fa_2",
                  "QACSN01:0",
                  "RTYSA03:LNK", "RIDSA04:Li_4", "SCPCP23:EXSP;SeSD;REL;Z_1_2_2", "FTPCP21:EXSP;SeSD;FEA;Ob_3",
                  "FTPCP21:EXSP;SeSD;PNO;No_1", "QACSN01:0",
                  "RTYSA03:LNK", "RIDSA04:Li_5", "SCPCP28:EXSP;SeSD;REL;IS_S_REL_IWW", "FTPCP21:EXSP;SeSD;FEA;Ob_3",
                  "FTPCP21:EXSP;SeSD;FEA;Ob_1", "QACSN01:0",
                  "RTYSA03:LNK", "RIDSA04:Li_6", "SCPCP29:EXSP;SeSD;REL;ID_S_RCO_NOD_INI",
                  "FTPCP21:EXSP;SeSD;PAR;Ar_1", "FTPCP21:EXSP;SeSD;PNO;No_1", "QACSN01:0",
                  "RTYSA03:LNK", "RIDSA04:Li_7", "SCPCP24:EXSP;SeSD;REL;ID_S_RCO_X",
                  "FTPCP21:EXSP;SeSD;FEA;Ob_1", "FTPCP21:EXSP;SeSD;PAR;Ar_1", "FTPCP21:EXSP;SeSD;PAR;Ar_2",
                  "QACSN01:0",
                  "RTYSA03:LNK", "RIDSA04:Li_8", "SCPCP24:EXSP;SeSD;REL;ID_S_RCO_Y",
                  "FTPCP21:EXSP;SeSD;FEA;Ob_4", "FTPCP21:EXSP;SeSD;PNO;No_1", "QACSN01:0",
                  "RTYSA03:LNK", "RIDSA04:Li_9", "SCPCP24:EXSP;SeSD;REL;ID_S_RCO_W",
                  "FTPCP21:EXSP;SeSD;PNO;No_1", "FTPCP21:EXSP;SeSD;PAR;Ar_1", "QACSN01:0",
                  "RTYSA03:XYZ", "RIDSA04:Zz_1", "QACSN01:0", "EOMT",
              }));
    CEdigeo e;
    // The prefix ends before the suffix; LitEnregistrements receives "S1" and finds LONSS1.VEC
    // from the two.
    e.prefixe_jeu = f.prefixe;
    e.nom_commune = "LONS-LE-SAUNIER";
    ASSERT_TRUE(e.LitEnregistrements("S1"));
    ASSERT_EQ(e.arcs.GetSize(), 2);
    EXPECT_EQ(e.arcs[0], jointe({"Ar_1", "+600000.00;+2400000.00;", "+600010.00;+2400000.00;"}));
    ASSERT_EQ(e.objets.GetSize(), 2);
    // After the identifier and the type come name=value fields. ID_S_ATT_HEI_id is shortened to
    // HEI, while IDU_id keeps its name. The value of ATR is itself a reference, of which the last
    // field, IDU_id, is kept. The TEXT line leaves no trace.
    EXPECT_EQ(e.objets[0], jointe({"Ob_1", "PARCELLE_id", "IDU_id=AB012", "HEI=2.50", "ATR=IDU_id"}));
    // The section object has no attributes in the file; its NomC field comes from nom_commune, set
    // before reading.
    EXPECT_EQ(e.objets[1], jointe({"Ob_2", "SECTION_id", "NomC=LONS-LE-SAUNIER"}));
    // No_2 has the type AUTRE_id, which is not kept: it is missing from the list and gives the
    // first message checked below.
    ASSERT_EQ(e.noeuds.GetSize(), 1);
    EXPECT_EQ(e.noeuds[0], jointe({"No_1", "ID_S_PRI_NOD", "+600005.00;+2400005.00;"}));
    // Ar_2's face has no object: its link goes.
    ASSERT_EQ(e.liens_arc_face.GetSize(), 1);
    // The face is replaced by its object: Li_1 ties Ar_1 to Fa_1 and Li_3 ties Ob_1 to Fa_1, hence
    // Ar_1 with Ob_1. The relation name kept is the object's, FAC_PARC, without ID_S_RCO_, not the
    // arc's FAC_DRTE. The object-face links are used up by this step, so their list ends empty.
    EXPECT_EQ(e.liens_arc_face[0], jointe({"Ar_1", "Ob_1", "FAC_PARC"}));
    EXPECT_EQ(e.liens_objet_face.GetSize(), 0);
    ASSERT_EQ(e.liens_z122.GetSize(), 1);
    EXPECT_EQ(e.liens_z122[0], jointe({"Ob_3", "No_1", "Z_1_2_2"}));
    ASSERT_EQ(e.liens_iww.GetSize(), 1);
    // The file names Ob_3 and then Ob_1; the stored link has them the other way round, with the
    // second object as its search field. Ob_3 has no record of its own here, and its links are
    // kept all the same.
    EXPECT_EQ(e.liens_iww[0], jointe({"Ob_1", "Ob_3", "IS_S_REL_IWW"}));
    ASSERT_EQ(e.liens_objet_arc.GetSize(), 2);
    // One link with several arcs is split into one entry per arc, and the arc comes first although
    // the file names the object first. An entry can thus be searched by its arc; the node link
    // below follows the same order.
    EXPECT_EQ(e.liens_objet_arc[0], jointe({"Ar_1", "Ob_1", "X"}));
    EXPECT_EQ(e.liens_objet_arc[1], jointe({"Ar_2", "Ob_1", "X"}));
    ASSERT_EQ(e.liens_objet_noeud.GetSize(), 1);
    EXPECT_EQ(e.liens_objet_noeud[0], jointe({"No_1", "Ob_4", "Y"}));
    EXPECT_EQ(wyntest::texte(), "\n PNO :'AUTRE' non Traité\n REL LNK :'W' non Traité\n Objet :'Zz_1' non Traité");
    // No T1 file was written under this prefix, so reading it must report failure.
    EXPECT_FALSE(e.LitEnregistrements("T1"));
}

}  // namespace

namespace {

// Entities of the saved drawing, one line each: kind, linetype or block
// name, vertex count or insertion point, WYN data.
const char* kLecture = R"(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
for e in doc.modelspace():
    t = e.dxftype()
    xd = ''
    if e.has_xdata('WYN'):
        xd = '|'.join(str(v) for c, v in e.get_xdata('WYN'))
    if t != 'INSERT' and hasattr(e, 'xtags'):
        lt = [g.value for g in e.xtags.subclasses[1] if g.code == 6]
        n = sum(1 for s in e.xtags.subclasses[2:] for g in s if g.code == 10)
        print('POLYLINE', lt[0] if lt else '', n, xd)
    elif t == 'INSERT':
        print('INSERT %s %.2f %.2f %.6f %s' % (e.dxf.name, e.dxf.insert[0], e.dxf.insert[1], e.dxf.rotation, xd))
    else:
        print(t)
)";

}  // namespace

TEST(Edigeo, ArcsEnPolylignesEtNoeudsEnSymboles)
{
    wyntest::Sortie sortie;
    std::vector<std::string> l = {"BOMT"};
    auto par = [&](const std::string& id, std::vector<std::string> pts) {
        l.insert(l.end(), {"RTYSA03:PAR", "RIDSA04:" + id});
        for (auto& p : pts) l.push_back("CORCR23:" + p);
        l.push_back("QACSN01:0");
    };
    // a and b each hold a kind and an identifier, such as "PAR;Ar_1". The length in front of the
    // name is 10 whatever the name is, so the expected results need the value read up to the end
    // of the line and not by that count.
    auto lnk = [&](const std::string& nom, const std::string& a, const std::string& b) {
        l.insert(l.end(), {"RTYSA03:LNK", "RIDSA04:L" + a + b, "SCPCP10:EXSP;SeSD;REL;" + nom,
                           "FTPCP21:EXSP;SeSD;" + a, "FTPCP21:EXSP;SeSD;" + b, "QACSN01:0"});
    };
    // Ar_1 is a ring: four points, the last equal to the first, drawn as three vertices and a
    // closed flag. Ar_2 and Ar_3 together go round the building, meeting at (40, 30) and (30, 30).
    // Ar_4 is linked to nothing and must be reported instead of drawn.
    par("Ar_1", {"+10.00;+10.00;", "+20.00;+10.00;", "+20.00;+20.00;", "+10.00;+10.00;"});
    par("Ar_2", {"+30.00;+30.00;", "+40.00;+30.00;"});
    par("Ar_3", {"+40.00;+30.00;", "+40.00;+40.00;", "+30.00;+30.00;"});
    par("Ar_4", {"+1.00;+1.00;", "+2.00;+2.00;"});
    par("Ar_5", {"+5.00;+5.00;", "+6.00;+6.00;"});
    l.insert(l.end(), {"RTYSA03:PNO", "RIDSA04:No_1", "SCPCP26:EXSP;SeSD;OBJ;ID_S_PRI_NOD",
                       "CORCR23:+50.00;+60.00;", "QACSN01:0"});
    l.insert(l.end(), {"RTYSA03:FEA", "RIDSA04:Ob_1", "SCPCP25:EXSP;SeSD;OBJ;PARCELLE_id", "ATPCP24:EXSP;SeSD;ATT;IDU_id",
                       "ATVSA05:AB012", "QACSN01:0"});
    // DUR_id=01 makes the linetype DUR_01 instead of one named after BATIMENT. The semicolon in
    // "A;B" has to come out as a comma, since semicolons end the name=value pairs in the entity's
    // data.
    l.insert(l.end(), {"RTYSA03:FEA", "RIDSA04:Ob_2", "SCPCP25:EXSP;SeSD;OBJ;BATIMENT_id", "ATPCP24:EXSP;SeSD;ATT;DUR_id",
                       "ATVSA05:01", "ATPCP24:EXSP;SeSD;ATT;IDU_id", "ATVSA05:A;B", "QACSN01:0"});
    l.insert(l.end(), {"RTYSA03:FEA", "RIDSA04:Ob_3", "SCPCP25:EXSP;SeSD;OBJ;BORNE_id", "ATPCP24:EXSP;SeSD;ATT;ORI_id",
                       "ATVSA05:90", "QACSN01:0"});
    l.insert(l.end(), {"RTYSA03:FEA", "RIDSA04:Ob_4", "SCPCP25:EXSP;SeSD;OBJ;NUMVOIE_id", "QACSN01:0"});
    // The type is empty on purpose: the arc of such an object is still drawn, with the linetype
    // LEDIGEO_INC.
    l.insert(l.end(), {"RTYSA03:FEA", "RIDSA04:Ob_5", "SCPCP25:EXSP;SeSD;OBJ;", "QACSN01:0"});
    lnk("ID_S_RCO_FAC", "FEA;Ob_1", "PFE;Fa_1");
    lnk("ID_S_RCO_FAC_DRTE", "PAR;Ar_1", "PFE;Fa_1");
    lnk("ID_S_RCO_BAT", "FEA;Ob_2", "PAR;Ar_2");
    // Adds a second arc to the link just built, in front of its closing QACS line. It must
    // directly follow that lnk call; after another one it would land in the wrong record.
    l.insert(l.end() - 1, "FTPCP21:EXSP;SeSD;PAR;Ar_3");
    lnk("ID_S_RCO_BORNE", "FEA;Ob_3", "PNO;No_1");
    lnk("ID_S_RCO_INC", "FEA;Ob_5", "PAR;Ar_5");
    lnk("ID_S_RCO_VOIE", "FEA;Ob_4", "PNO;No_1");
    // Ob_9 has no record, so this link has a node but no object and must be reported as not drawn.
    lnk("ID_S_RCO_BORNE", "FEA;Ob_9", "PNO;No_1");
    l.push_back("EOMT");
    const std::string texte = crlf(l);
    poly_fabrique = [] { return new CPolyArc3D(); };
    // Both drawings live to the end: the table caches name a drawing by its address.
    std::vector<std::unique_ptr<cad::Database>> bases;
    // The same text is read under both suffixes because the drawing differs: S1 joins the two arcs
    // of the building into one polyline, T1 keeps them apart. That is the difference between 4 and
    // 5 entities.
    for (const char* suffixe : {"S1", "T1"}) {
        Fichier f(std::string("dessin") + suffixe, suffixe, texte);
        bases.push_back(std::make_unique<cad::Database>(true));
        cad::Database& db = *bases.back();
        CEdigeo e;
        e.prefixe_jeu = f.prefixe;
        e.departement = "39";
        e.db_sortie = &db;
        // The captured messages are shared by both passes and would otherwise add up, failing the
        // comparison on the second one.
        wyntest::texte().clear();
        std::u16string ligne_commande;
        // The sink holds a reference to a string local to this pass, so it is taken away right
        // after reading, before that string is destroyed.
        cad::setOutputSink([&](std::u16string_view t) { ligne_commande += t; });
        EXPECT_EQ(e.LitVec(suffixe), suffixe[0] == 'S' ? 4 : 5);
        cad::setOutputSink(nullptr);
        // Names missing from the table: once each per set, however many entities use them.
        EXPECT_EQ(sys::fromUtf16(ligne_commande),
                  "\nTypeligne PARCELLE_ID Non traitée\nTypeligne DUR_01 Non traitée"
                  "\nTypeligne LEDIGEO_INC Non traitée\nSymoble BORNE_ID Non traitée");
        const std::string chemin = f.prefixe + suffixe + ".dxf";
        ASSERT_EQ(db.saveAs(chemin, {}), cad::eOk);
        // The script prints POLYLINE for an entity that is not an INSERT and exposes its raw tags,
        // and counts its vertices as group 10 codes. The building's 5 on S1 is 2 + 3: the shared
        // corner is counted for both arcs. The BORNE insert with ORI_id=90 comes out with a
        // rotation of 180.
        const std::string lu = python(kLecture, chemin);
        const std::string bati = suffixe[0] == 'S' ? "POLYLINE DUR_01 5 EDIGEO$DUR_id=01;IDU_id=A,B;Dep=39;\n"
                                                   : "POLYLINE DUR_01 2 EDIGEO$DUR_id=01;IDU_id=A,B;Dep=39;\n"
                                                     "POLYLINE DUR_01 3 EDIGEO$DUR_id=01;IDU_id=A,B;Dep=39;\n";
        // Closed rings keep their closing point as the closed flag.
        EXPECT_EQ(lu, "POLYLINE PARCELLE_ID 3 \n" + bati + "POLYLINE LEDIGEO_INC 2 \nINSERT BORNE_ID 50.00 60.00 180.000000 EDIGEO$ORI_id=90;\n")
            << suffixe;
        EXPECT_EQ(wyntest::texte(),
                  "\n Arc :Ar_4\r+1.00;+1.00;\r+2.00;+2.00;\r Sans Objet"
                  "\n LNK_PNO_FEA:'No_1\rOb_4\rVOIE\r' Non Dessinée"
                  "\n LNK_PNO_FEA:'No_1\rOb_9\rBORNE\r' Non Dessinée");
    }
    // The factory is a global, so it is cleared for the tests that follow.
    poly_fabrique = nullptr;
}

TEST(Edigeo, EtiquettesDeParcelle)
{
    wyntest::Sortie sortie;
    std::vector<std::string> l = {"BOMT"};
    auto lnk = [&](const std::string& nom, const std::string& a, const std::string& b) {
        l.insert(l.end(), {"RTYSA03:LNK", "RIDSA04:L" + a + b, "SCPCP10:EXSP;SeSD;REL;" + nom,
                           "FTPCP21:EXSP;SeSD;" + a, "FTPCP21:EXSP;SeSD;" + b, "QACSN01:0"});
    };
    l.insert(l.end(), {"RTYSA03:PNO", "RIDSA04:No_1", "SCPCP26:EXSP;SeSD;OBJ;ID_S_PRI_NOD",
                       "CORCR23:+100.00;+200.00;", "QACSN01:0"});
    l.insert(l.end(), {"RTYSA03:FEA", "RIDSA04:Ob_1", "SCPCP25:EXSP;SeSD;OBJ;PARCELLE_id", "ATPCP24:EXSP;SeSD;ATT;TEX_id",
                       "ATVSA05:AB12", "QACSN01:0"});
    l.insert(l.end(), {"RTYSA03:FEA", "RIDSA04:Tx_1", "SCPCP25:EXSP;SeSD;OBJ;ID_S_OBJ_Z_1_2_2",
                       "ATPCP25:EXSP;SeSD;ATT;ID_S_ATT_HEI_id", "ATVSR04:2.0", "ATPCP25:EXSP;SeSD;ATT;ID_S_ATT_DI3_id",
                       "ATVSR04:0.0", "ATPCP25:EXSP;SeSD;ATT;ID_S_ATT_DI4_id", "ATVSR04:1.0",
                       "ATPCP25:EXSP;SeSD;ATT;ID_S_ATT_ATR_id", "ATVCP25:EXSP;SeSD;ATT;TEX_id", "QACSN01:0"});
    // The label's text is found through three records: Z_1_2_2 gives Tx_1 its node, IS_S_REL_IWW
    // its parcel Ob_1, and the ATR attribute of Tx_1 names the parcel's attribute to show, TEX_id,
    // whose value is AB12.
    lnk("Z_1_2_2", "FEA;Tx_1", "PNO;No_1");
    lnk("IS_S_REL_IWW", "FEA;Tx_1", "FEA;Ob_1");
    l.push_back("EOMT");
    Fichier f("etiquette", "T1", crlf(l));
    cad::Database db{true};
    CEdigeo e;
    e.prefixe_jeu = f.prefixe;
    e.db_sortie = &db;
    // One entity is expected, the insert that carries the label: the parcel has no arc here, so no
    // polyline is drawn and no factory is needed.
    EXPECT_EQ(e.LitVec("T1"), 1);
    const std::string chemin = f.prefixe + ".dxf";
    ASSERT_EQ(db.saveAs(chemin, {}), cad::eOk);
    // Height 2, direction (0, 1): the alignment point is the node moved by
    // 1 across the text, then by 4 x 1 along it.
    const std::string lu = python(R"(
import sys, ezdxf
for e in ezdxf.readfile(sys.argv[1]).modelspace().query('INSERT'):
    print('INSERT %s %.3f %.3f %.3f' % (e.dxf.name, e.dxf.insert[0], e.dxf.insert[1], e.dxf.rotation))
    for a in e.attribs:
        print('ATTRIB %s %s %.3f %.3f %.3f %.3f %d %d' % (a.dxf.tag, a.dxf.text, a.dxf.align_point[0], a.dxf.align_point[1],
              a.dxf.rotation, a.dxf.height, a.dxf.halign, a.dxf.valign))
)",
                                  chemin);
    // The insert and its attribute share the point (100 - 1, 200 + 4) and the 90 degree rotation
    // of direction (0, 1). The last two numbers are the DXF justification codes, 1 for centred and
    // 2 for middle.
    EXPECT_EQ(lu, "INSERT PARCELLE_ID 99.000 204.000 90.000\nATTRIB TEX_id AB12 99.000 204.000 90.000 2.000 1 2\n");
    EXPECT_EQ(e.noeuds.GetSize(), 0);
}

// The last building of a file is completed as one followed by another object.
TEST(Edigeo, DernierBatimentComplete)
{
    wyntest::Sortie sortie;
    const std::string texte = crlf({"BOMT", "RTYSA03:PAR", "RIDSA04:Ar_2", "CORCR23:+30.00;+30.00;",
                                    "CORCR23:+40.00;+30.00;", "QACSN01:0", "RTYSA03:PAR", "RIDSA04:Ar_3",
                                    "CORCR23:+40.00;+30.00;", "CORCR23:+40.00;+40.00;", "CORCR23:+30.00;+30.00;",
                                    "QACSN01:0", "RTYSA03:FEA", "RIDSA04:Ob_2", "SCPCP25:EXSP;SeSD;OBJ;BATIMENT_id",
                                    "QACSN01:0", "RTYSA03:LNK", "RIDSA04:Li_1", "SCPCP10:EXSP;SeSD;REL;ID_S_RCO_BAT",
                                    "FTPCP21:EXSP;SeSD;FEA;Ob_2", "FTPCP21:EXSP;SeSD;PAR;Ar_2",
                                    "FTPCP21:EXSP;SeSD;PAR;Ar_3", "QACSN01:0", "EOMT"});
    Fichier f("dernier", "S1", texte);
    poly_fabrique = [] { return new CPolyArc3D(); };
    cad::Database db{true};
    CEdigeo e;
    e.prefixe_jeu = f.prefixe;
    e.db_sortie = &db;
    // Ob_2 is the one object of the file, so nothing after it can trigger the joining of its arcs.
    // A count of 1 with 5 vertices (2 + 3) shows they were joined all the same; left apart, they
    // would count as 2.
    EXPECT_EQ(e.LitVec("S1"), 1);
    poly_fabrique = nullptr;
    const std::string chemin = f.prefixe + ".dxf";
    ASSERT_EQ(db.saveAs(chemin, {}), cad::eOk);
    EXPECT_EQ(python(kLecture, chemin), "POLYLINE BATIMENT_ID 5 \n");
}

// A parcel's label insert goes to an arrow's third point when the arrow's
// middle is within h / 1.5 of the point 0.8 h beside the label and the
// arrow runs along the label (sine below 0.01).
TEST(Edigeo, FlecheDeParcelle)
{
    wyntest::Sortie sortie;
    // Height 2, direction (0, 1): the label's insert is (99, 204), the point
    // looked from (100.6, 204).
    struct Cas {
        // With h = 2 the limit is 2 / 1.5 = 1.333, which 1.32 and 1.34 bracket. The sines of 0.009
        // and 0.011 lie on either side of 0.01, and the sine of pi is 0, so an arrow pointing the
        // opposite way is accepted too.
        double dx;     // the arrow's middle from (100.6, 204), across
        double angle;  // the arrow's direction less the label's, radians
        bool accroche;
    } cas[] = {
        {0, 0, true}, {1.32, 0, true}, {1.34, 0, false}, {0, 0.009, true}, {0, 0.011, false}, {0, M_PI, true},
    };
    poly_fabrique = [] { return new CPolyArc3D(); };
    std::vector<std::unique_ptr<cad::Database>> bases;
    int i = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(i);
        // The label runs along pi / 2, so a is the arrow's absolute direction. Its first two
        // points lie one unit either side of the middle: for the first case (100.6, 203) and
        // (100.6, 205).
        const double mx = 100.6 + c.dx, my = 204, a = M_PI / 2 + c.angle;
        // Six decimals are needed for the angle cases: 0.009 and 0.011 move the first point to x =
        // 100.609 and 100.611, which two decimals would both round to 100.61. The + flag writes
        // the sign of positive coordinates.
        auto pt = [](double x, double y) { return fundal::formatC("CORCC23:%+.6f;%+.6f;", x, y); };
        std::vector<std::string> l = {"BOMT"};
        // The third point is far from everything else, so an insert at (300, 400) can come from
        // nowhere but the arrow.
        l.insert(l.end(), {"RTYSA03:PAR", "RIDSA04:Ar_f", pt(mx - std::cos(a), my - std::sin(a)),
                           pt(mx + std::cos(a), my + std::sin(a)), pt(300, 400), "QACSN01:0"});
        l.insert(l.end(), {"RTYSA03:PNO", "RIDSA04:No_1", "SCPCP26:EXSP;SeSD;OBJ;ID_S_PRI_NOD",
                           "CORCC23:+100.00;+200.00;", "QACSN01:0"});
        l.insert(l.end(), {"RTYSA03:FEA", "RIDSA04:Ob_f", "SCPCP25:EXSP;SeSD;OBJ;SYMBLIM_id",
                           "ATPCP24:EXSP;SeSD;ATT;SYM_id", "ATVSA02:31", "QACSN01:0"});
        l.insert(l.end(), {"RTYSA03:FEA", "RIDSA04:Ob_1", "SCPCP25:EXSP;SeSD;OBJ;PARCELLE_id",
                           "ATPCP24:EXSP;SeSD;ATT;TEX_id", "ATVSA05:AB12", "QACSN01:0"});
        l.insert(l.end(), {"RTYSA03:FEA", "RIDSA04:Tx_1", "SCPCP25:EXSP;SeSD;OBJ;ID_S_OBJ_Z_1_2_2",
                           "ATPCP25:EXSP;SeSD;ATT;ID_S_ATT_HEI_id", "ATVSR04:2.0",
                           "ATPCP25:EXSP;SeSD;ATT;ID_S_ATT_DI3_id", "ATVSR04:0.0",
                           "ATPCP25:EXSP;SeSD;ATT;ID_S_ATT_DI4_id", "ATVSR04:1.0",
                           "ATPCP25:EXSP;SeSD;ATT;ID_S_ATT_ATR_id", "ATVCP25:EXSP;SeSD;ATT;TEX_id", "QACSN01:0"});
        // Both links of Tx_1 get the same record identifier, "LFEA;Tx_1", and both must be kept,
        // or the label would lack its node or its parcel. The third field is ASS here and REL in
        // the other tests; the relation is recognised by its name in the fourth.
        for (const auto& [nom, a1, b1] : std::vector<std::tuple<std::string, std::string, std::string>>{
                 {"ID_S_RCO_SYMBLIM", "FEA;Ob_f", "PAR;Ar_f"},
                 {"Z_1_2_2", "FEA;Tx_1", "PNO;No_1"},
                 {"IS_S_REL_IWW", "FEA;Tx_1", "FEA;Ob_1"}})
            l.insert(l.end(), {"RTYSA03:LNK", "RIDSA04:L" + a1, "SCPCP10:EXSP;SeSD;ASS;" + nom,
                               "FTPCP21:EXSP;SeSD;" + a1, "FTPCP21:EXSP;SeSD;" + b1, "QACSN01:0"});
        l.push_back("EOMT");
        // The counter gives each case its own directory, so no case reads or overwrites the files
        // of another.
        Fichier f("fleche" + std::to_string(i++), "S1", crlf(l));
        bases.push_back(std::make_unique<cad::Database>(true));
        CEdigeo e;
        e.prefixe_jeu = f.prefixe;
        e.db_sortie = bases.back().get();
        // Two entities in every case, the arrow and the label: a rejected arrow is still drawn and
        // just leaves the label where it was. The query below finds a single INSERT, the label's.
        EXPECT_EQ(e.LitVec("S1"), 2);
        const std::string chemin = f.prefixe + ".dxf";
        ASSERT_EQ(bases.back()->saveAs(chemin, {}), cad::eOk);
        EXPECT_EQ(python(R"(
import sys, ezdxf
for e in ezdxf.readfile(sys.argv[1]).modelspace().query('INSERT'):
    print('%.3f %.3f' % (e.dxf.insert[0], e.dxf.insert[1]))
)",
                         chemin),
                  c.accroche ? "300.000 400.000\n" : "99.000 204.000\n");
    }
    poly_fabrique = nullptr;
}
