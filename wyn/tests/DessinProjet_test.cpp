// Emptying a drawing file: entities and zone layers erased (or the zone
// layers kept), the file read back by python3-ezdxf.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "fundal/settings/settings.h"
#include "platform/cad/Application.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/encoding.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"
#include "wyn/host/DessinProjet.h"
#include "wyn/host/Services.h"

namespace {

// A drawing of n lines on layer "0" and two zone layers, one used.
std::string dessin(const char* nom, int n, bool garder_zones)
{
    char local[261] = "";
    tavik_32(local, nullptr);
    const std::string chemin = std::string(local) + nom;
    auto db = std::make_unique<cad::Database>(true, true);
    for (const char16_t* c : {u"ZONE$BAT", u"Z$VIDE", u"$DEBUT"}) {
        cad::ObjectPtr<cad::LayerTable> t(db->layerTableId(), cad::OpenMode::Write);
        auto* r = new cad::LayerTableRecord;
        r->setName(c);
        cad::ObjectId id;
        t->add(id, r);
        r->close();
    }
    cad::ObjectPtr<cad::BlockTableRecord> b(db->modelSpaceId(), cad::OpenMode::Write);
    for (int i = 0; i < n; ++i) {
        auto* l = new cad::Line({0, double(i), 0}, {1, double(i), 0});
        cad::ObjectId id;
        b->appendEntity(id, l);
        l->close();
    }
    b->close();
    if (garder_zones)
        for (const char* cle : {"A", "B", "1"}) Dicwvar("VAR_ZONES", cle, "x", db.get());  // fifth value "1"
    Dicwvar("ACADZONES", "Z1", "ZONE", db.get());
    EXPECT_EQ(a_dwg_sauve_version(db.get(), chemin.c_str(), 0), cad::RTNORM);
    return chemin;
}

std::string ezdxf(const std::string& chemin)
{
    const std::string script =
        "import sys, ezdxf\n"
        "d = ezdxf.readfile(sys.argv[1])\n"
        "print(len(d.modelspace()), '|' + '|'.join(sorted(l.dxf.name for l in d.layers)) + '|')\n";
    int rc = -1;
    const std::string sortie =
        tavik::test::runProgram({"/usr/bin/python3", "-c", script, sys::hostPath(chemin)}, &rc);
    EXPECT_EQ(rc, 0) << sortie;
    return sortie;
}

}  // namespace

TEST(DessinProjet, EntitiesAndZoneLayersErasedUnlessTheDrawingKeepsThem)
{
    const std::string a = dessin("vide_a.dwg", 5, false);
    EXPECT_EQ(dessin_vide_cree(a.c_str()), 1);
    // "$DEBUT" holds its "$" first: not a zone layer.
    std::string r = ezdxf(a);
    EXPECT_EQ(r.substr(0, 2), "0 ") << r;
    EXPECT_NE(r.find("|$DEBUT|"), std::string::npos) << r;
    EXPECT_EQ(r.find("ZONE$BAT"), std::string::npos) << r;
    EXPECT_EQ(r.find("Z$VIDE"), std::string::npos) << r;
    const std::string b = dessin("vide_b.dwg", 3, true);
    EXPECT_EQ(dessin_vide_cree(b.c_str()), 1);
    r = ezdxf(b);
    EXPECT_EQ(r.substr(0, 2), "0 ") << r;
    EXPECT_NE(r.find("|Z$VIDE|ZONE$BAT|"), std::string::npos) << r;
    auto relu = std::make_unique<cad::Database>(false, true);
    ASSERT_EQ(db_lit_dwg(relu.get(), b.c_str(), 3, 0), 0);
    EXPECT_EQ(Dicrvar("ACADZONES", "Z1", relu.get()), "");
    EXPECT_EQ(Dicrvar("VAR_ZONES", "1", relu.get()), "x");
    // A file that cannot be read.
    EXPECT_EQ(dessin_vide_cree((a + "x").c_str()), 0);
}
