// The export run's parameters: output names, prototype drawings written by
// python3-ezdxf merged, and the processing table built from WAU user texts.
#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "fundal/system/DOS.h"
#include "platform/cad/Database.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"
#include "widgal/tables/CEDynamique.h"
#include "widgal/tables/CTbl.h"
#include "wyn/channels/Canaux.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/tests/Python.h"
#include "wyn/tests/StylesAides.h"
#include "wyn/zones/ParamsExport.h"

namespace {

std::string g_boite;
int boite(sys::Hwnd, std::string_view texte, std::string_view, unsigned)
{
    g_boite += std::string(texte) + "|";
    return sys::IDOK;
}

size_t entites(cad::Database* db)
{
    std::vector<cad::ObjectId> ids;
    espace_ids(ids, 1, db);
    return ids.size();
}

TEST(ParamsExport, NomSortie)
{
    const struct {
        const char* source;
        const char* motif;
        int version;
        std::string attendu;
    } cas[] = {
        {"C:\\SRC\\A1.DWG", "C:\\OUT\\*.DWG", 2000, "C:\\OUT\\A1.DWG"},
        {"C:\\SRC\\A1.DWG", "C:\\OUT\\*.*", -2000, "C:\\OUT\\A1.DWG"},
        {"C:\\SRC\\A1.DWG", "C:\\OUT\\FIXE.DXF", 2000, "C:\\OUT\\FIXE.DXF"},
        {"C:\\SRC\\A1", "C:\\OUT\\*", -2000, "C:\\OUT\\A1.DXF"},
        {"C:\\SRC\\A1", "C:\\OUT\\*", 2004, "C:\\OUT\\A1.DWG"},
        {"C:\\SRC\\A1", "C:\\OUT\\*", 3000, "C:\\OUT\\A1"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.motif);
        CParamsExport p;
        p.version = c.version;
        EXPECT_EQ(p.NomSortie(c.source, c.motif), c.attendu);
    }
    EXPECT_TRUE(sys::isDirectory("C:\\OUT"));
    // Without a pattern, entry 5 of the set.
    CParamsExport p;
    p.Complete(13);
    p.params[5] = "C:\\CLIENT\\*.DWG";
    EXPECT_EQ(p.NomSortie("C:\\SRC\\B.DWG", nullptr), "C:\\CLIENT\\B.DWG");
    EXPECT_EQ(p.params.size(), 13u);
}

TEST(ParamsExport, CreeBaseMergesOnPlusOnly)
{
    ASSERT_TRUE(sys::createDirectories("C:\\PROTO"));
    python("import sys, ezdxf\n"
           "d = sys.argv[1]\n"
           "for nom, n in (('A', 2), ('B', 3), ('C', 5)):\n"
           "    doc = ezdxf.new('R2000')\n"
           "    for i in range(n): doc.modelspace().add_line((i, 0), (i, 1))\n"
           "    doc.saveas(d + '/' + nom + '.DWG', fmt='bin')\n",
           "C:\\PROTO", {});
    auto* avant = sys::setMessageBoxHandler(boite);
    CParamsExport p;
    const struct {
        const char* liste;
        size_t n;
        const char* boite;
    } cas[] = {
        {"C:\\PROTO\\A.DWG+C:\\PROTO\\B.DWG,C:\\PROTO\\C.DWG", 5, ""},
        {"C:\\PROTO\\A.DWG,C:\\PROTO\\B.DWG", 2, ""},
        {"C:\\PROTO\\A.DWG+C:\\PROTO\\B.DWG+C:\\PROTO\\C.DWG", 10, ""},
        {"C:\\PROTO\\RIEN.DWG+C:\\PROTO\\B.DWG", 3, "Impossible d'ouvrir le fichier : 'C:\\PROTO\\RIEN.DWG' |"},
        {"", 0, ""},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.liste);
        g_boite.clear();
        cad::Database* db = p.CreeBase(nullptr, c.liste);
        ASSERT_TRUE(db);
        EXPECT_EQ(entites(db), c.n);
        EXPECT_EQ(g_boite, c.boite);
        db_libere(&db);
    }
    sys::setMessageBoxHandler(avant);
}

std::string reel(double v)
{
    char b[32];
    auto r = std::to_chars(b, b + sizeof b, v);
    return std::string(b, r.ptr);
}

// The entries in table order: (type key element marks style colour value).
std::string entrees(CTbl* t)
{
    std::string s;
    int i = CTbl::iBOF;
    while (CElement* e = t->iNext(i)) {
        EntreeTraitement x;
        std::memcpy(&x, static_cast<CEDynamique*>(e)->Nom(), sizeof x);
        std::string m;
        for (char c : x.marques) m += c ? c : '.';
        s += std::to_string(i) + ":" + std::to_string(x.type) + " " + x.cle + " " + std::to_string(x.element) + " " +
             m + " " + x.style + " " + std::to_string(x.couleur) + " " + reel(x.valeur) + "\n";
    }
    return s;
}

TEST(ParamsExport, ChargeWau)
{
    const std::string table = stylestest::ecrit("EXPORT.WAU", stylestest::crlf({
        "L,1,1,R1{EXP!I=*ROUTES,,12,!x=1}",
        "L,2,1,R2{EXP!x=1 I=A,,,!p=2}",
        "L,3,1,R3{EXP!I=A,B,1,2.5!I=C,,,!x=2}",
        "L,4,1,R4{EXP!x=1!I=S1,,,}",
        "L,5,1,R5{EXP!I=,S T5,,!}",
        "L,6,1,R6{AUTRE!I=Z,,,!}",
    }));
    CParamsExport p;
    p.table_wau = table;
    p.zone_defaut = "EXP";
    ASSERT_EQ(p.ChargeWau(), 1);
    ASSERT_TRUE(p.traitements);
    EXPECT_EQ(entrees(p.traitements),
              "1:4102 ROUTES 1 *...  12 0\n"
              "2:4102 A 3 .... B 1 2.5\n"
              "3:6 ST5 5 .... ST5 -100 0\n");
    // Reloaded, the table is built again; without the treatment flag none.
    ASSERT_EQ(p.ChargeWau(), 1);
    p.traitement_wau = 0;
    EXPECT_EQ(p.ChargeWau(), 0);
    EXPECT_EQ(p.traitements, nullptr);
}

}  // namespace

namespace {

TEST(ParamsExport, IntegreUnknownProjectAndFailedSource)
{
    auto* avant = sys::setMessageBoxHandler(boite);
    CParamsExport p;
    cad::Database* db = p.CreeBase(nullptr, "");
    g_boite.clear();
    EXPECT_EQ(p.Integre(db), 0);  // no project named: nothing, silently
    EXPECT_EQ(g_boite, "");
    p.nom_projet = "  INCONNU ";
    EXPECT_EQ(p.Integre(db), 0);
    EXPECT_EQ(g_boite, "projet d'intégration invalide |");
    db_libere(&db);

    // A source that cannot be prepared: the message, no output, the report
    // still printed.
    g_boite.clear();
    p.nom_projet.clear();
    p.mode_source = 'X';
    EXPECT_EQ(p.Exporte("", "C:\\OUT\\*.DWG", ""), 1);
    EXPECT_EQ(g_boite, "Problème de données|");
    sys::setMessageBoxHandler(avant);
}

}  // namespace
