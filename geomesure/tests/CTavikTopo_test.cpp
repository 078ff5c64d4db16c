// The automation object through platform/com by "GeomesureDLL.TavikTopo":
// registration keys written and removed, the unload answer while an object
// lives, and the table, parameter and computation methods' edge cases.
#include "geomesure/com/CTavikTopo.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "fundal/tests/DossierDeTest.h"
#include "geomesure/com/CGeomesureApp.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/tables/CLineCarnet.h"
#include "geomesure/tables/CLinePoint.h"
#include "geomesure/tables/CodeChamp.h"
#include "geomesure/tests/ReseauDeTest.h"
#include "geomesure/windows/Ressources.h"
#include "platform/com/Classes.h"
#include "platform/sys/registry.h"
#include "platform/ui/Driver.h"

namespace {

using com::Variant;

std::string cle(const std::string& chemin, const std::string& nom = "")
{
    sys::RegKey k;
    if (sys::RegKey::open(sys::RegRoot::LocalMachine, "SOFTWARE\\Classes\\" + chemin, k) != sys::kErrorSuccess)
        return "(absente)";
    std::string v;
    k.getString(nom, v);
    return v;
}

class Automation : public DossierDeTest {
protected:
    void SetUp() override
    {
        DossierDeTest::SetUp();
        g_VAdudParams.SetDefaultValues();
        ASSERT_EQ(DllRegisterServer(), com::S_OK);
        objet = com::create("GeomesureDLL.TavikTopo");
        ASSERT_TRUE(objet);
    }
    void TearDown() override { objet.reset(); }
    Variant appel(const char16_t* nom, std::vector<Variant> args = {})
    {
        return com::call(objet.get(), nom, std::move(args));
    }
    std::string texte(const char16_t* nom, std::vector<Variant> args = {})
    {
        std::string t;
        com::toText(appel(nom, std::move(args)), t);
        return t;
    }
    long entier(const char16_t* nom, std::vector<Variant> args = {})
    {
        std::int32_t n = -99;
        com::toInt32(appel(nom, std::move(args)), n);
        return n;
    }
    com::Ptr<com::Dispatch> objet;
};

TEST_F(Automation, RegistrationKeysAndUnloading)
{
    const std::string clsid = kClsidTavikTopo;
    EXPECT_EQ(cle("GeomesureDLL.TavikTopo"), "TavikTopo Class");
    EXPECT_EQ(cle("GeomesureDLL.TavikTopo\\CLSID"), clsid);
    EXPECT_EQ(cle("GeomesureDLL.TavikTopo\\CurVer"), "GeomesureDLL.TavikTopo.1");
    EXPECT_EQ(cle("GeomesureDLL.TavikTopo.1\\CLSID"), clsid);
    EXPECT_EQ(cle("CLSID\\" + clsid), "TavikTopo Class");
    EXPECT_EQ(cle("CLSID\\" + clsid, "AppID"), kAppIdGeomesure);
    EXPECT_EQ(cle("CLSID\\" + clsid + "\\TypeLib"), kLibidGeomesure);
    EXPECT_EQ(cle("CLSID\\" + clsid + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_NE(cle("CLSID\\" + clsid + "\\Programmable"), "(absente)");
    EXPECT_EQ(cle(std::string("AppID\\") + kAppIdGeomesure), "GeomesureDLL");
    EXPECT_EQ(cle("AppID\\GeomesureDLL.DLL", "AppID"), kAppIdGeomesure);
    EXPECT_EQ(cle(std::string("TypeLib\\") + kLibidGeomesure + "\\1.0"), "GeomesureDLL");

    // Methods by name and by dispatch number.
    com::DispId id = 0;
    ASSERT_EQ(objet->getIdOfName(u"cplanmc", id), com::S_OK);
    EXPECT_EQ(id, 31);
    ASSERT_EQ(objet->getIdOfName(u"TClear", id), com::S_OK);
    EXPECT_EQ(id, 30);
    EXPECT_EQ(objet->members().size(), 31u);

    EXPECT_EQ(DllCanUnloadNow(), com::S_FALSE);
    com::Dispatch* autre = nullptr;
    EXPECT_EQ(DllGetClassObject("{00000000-0000-0000-0000-000000000000}", &autre), com::CLASS_E_CLASSNOTAVAILABLE);
    objet.reset();
    EXPECT_EQ(DllCanUnloadNow(), com::S_OK);
    TestTavikTopo();

    ASSERT_EQ(DllUnregisterServer(), com::S_OK);
    EXPECT_EQ(cle("CLSID\\" + clsid), "(absente)");
    EXPECT_EQ(cle("GeomesureDLL.TavikTopo"), "(absente)");
    EXPECT_EQ(cle(std::string("AppID\\") + kAppIdGeomesure), "(absente)");
    EXPECT_NE(cle("AppID"), "(absente)");  // the folder itself stays
    EXPECT_EQ(cle(std::string("TypeLib\\") + kLibidGeomesure + "\\1.0"), "(absente)");
}

TEST_F(Automation, TableMethodsEdgeCases)
{
    EXPECT_EQ(entier(u"TGetSize", {2}), 0);
    EXPECT_EQ(entier(u"TGetSize", {5}), 0);
    EXPECT_EQ(entier(u"TInsertLine", {1, 0, Variant::text("TY=FF;No=P1;_X=100;_Y=200;_Z=10")}), 0);
    EXPECT_EQ(entier(u"TInsertLine", {1, 1, Variant::text("TY=FF;No=P2;_X=1;_Y=2;_Z=3")}), 1);
    EXPECT_EQ(entier(u"TInsertLine", {1, 3, Variant::text("TY=FF;No=P9")}), -1);  // size + 1
    EXPECT_EQ(entier(u"TInsertLine", {1, 0, Variant::text("TY=")}), -1);          // under 4 characters
    EXPECT_EQ(entier(u"TGetSize", {1}), 2);
    EXPECT_EQ(texte(u"TGetValue", {1, 0, Variant::text("No")}), "P1");
    EXPECT_EQ(texte(u"TGetValue", {1, 1, Variant::text("_X")}).substr(0, 1), "1");
    EXPECT_EQ(entier(u"TFindName", {1, Variant::text("P2"), 0}), 1);
    EXPECT_EQ(entier(u"TFindName", {3, Variant::text("P2"), 0}), -1);
    const std::string ligne = texte(u"TReadLine", {1, 0});
    EXPECT_NE(ligne.find("No=P1"), std::string::npos) << ligne;
    EXPECT_EQ(texte(u"TReadLine", {1, 7}), "");

    // A code of one character is packed as that character x 256 (written
    // back as its one character).
    EXPECT_EQ(entier(u"TSetValue", {1, 0, Variant::text("Q"), Variant::text("abc")}), 5);  // "Q=abc"
    EXPECT_NE(texte(u"TReadLine", {1, 0}).find("Q=abc"), std::string::npos);
    EXPECT_EQ(entier(u"TSetValue", {1, 9, Variant::text("Q"), Variant::text("abc")}), 0);

    // Field book: appended at the size, found from an index, removed.
    const char* lignes[] = {"TY=S;02=S1", "TY=V;05=P1;07=100", "TY=V;05=P2;07=200", "TY=S;02=S2",
                            "TY=V;05=P3;07=10",  "TY=V;05=P4;07=20", "TY=V;05=P1;07=300"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(entier(u"TWriteLine", {2, i, Variant::text(lignes[i])}), static_cast<long>(std::strlen(lignes[i])));
    EXPECT_EQ(entier(u"TGetSize", {2}), 7);
    EXPECT_EQ(entier(u"TFindName", {2, Variant::text("P1"), 0}), 1);
    EXPECT_EQ(entier(u"TFindName", {2, Variant::text("P1"), 5}), 6);
    EXPECT_EQ(entier(u"TFindName", {2, Variant::text("P1"), -3}), 1);
    appel(u"TWriteLine", {2, 1, Variant::text("")});
    EXPECT_EQ(entier(u"TGetSize", {2}), 6);
    EXPECT_EQ(entier(u"TFindName", {2, Variant::text("P1"), 0}), 5);
    appel(u"TClear", {2});
    EXPECT_EQ(entier(u"TGetSize", {2}), 0);

    // Files: saved under a name, which becomes the page's; named without
    // reading; another kind answers nothing.
    const std::string points = P("A.Points");
    EXPECT_EQ(texte(u"FSaveAs", {1, Variant::text(points)}), points);
    EXPECT_NE(lit(points).find("No=P1"), std::string::npos);
    EXPECT_EQ(texte(u"FGetName", {1}), points);
    appel(u"FSetName", {3, Variant::text(P("TH.Points"))});
    EXPECT_EQ(texte(u"FGetName", {3}), P("TH.Points"));
    EXPECT_EQ(entier(u"TGetSize", {3}), 0);
    EXPECT_EQ(texte(u"FOpen", {7, Variant::text(P("B.Carnet")), 1}), "");
}

TEST_F(Automation, ParametersDisplayAndPlane)
{
    const std::string p = texte(u"DParams", {0});
    EXPECT_FALSE(p.empty());
    EXPECT_EQ(texte(u"DSetParams", {Variant::text(p)}), p);
    EXPECT_EQ(texte(u"FGetName", {7}), "");
    // Shown: the parameters dialog runs modally and its OK sets the parameters answered.
    {
        ui::Driver d;
        d.type(IDC_P_DECXYZ, "5");
        d.close(ui::IDOK);
        const std::string montre = texte(u"DParams", {1});
        EXPECT_EQ(g_VAdudParams.m_NbDecXYZ, 5);
        CString attendu;
        g_VAdudParams.ToStringSepar(attendu);
        EXPECT_EQ(montre, attendu);
        EXPECT_NE(montre, p);
    }
    // No window yet: hidden shows nothing.
    EXPECT_EQ(entier(u"DShow", {0}), 0);
    // Modal: the result of the run (a batch run ends it with IDCANCEL).
    EXPECT_EQ(entier(u"DShow", {-1}), 2);
    // A plane through every valid point, fitted without a window.
    for (int i = 0; i < 6; ++i)
        appel(u"TInsertLine", {1, i, Variant::text("TY=FF;No=A" + std::to_string(i) + ";_X=" + std::to_string(i * 3) +
                                                   ";_Y=" + std::to_string((i * 7) % 5) + ";_Z=" +
                                                   std::to_string(2 + i * 0.5) + ";mX=0.001;mY=0.001;mZ=0.001")});
    EXPECT_EQ(entier(u"CPlanMC", {0}), 1);
    EXPECT_EQ(entier(u"CPointApproche", {Variant::text("ABSENT"), 0}), 0);
    EXPECT_EQ(texte(u"CFindBestPoint", {0}), "");
}

// The C methods run on the window's tables; OptCompute 0 is XY and Z.
TEST_F(Automation, ComputationsOnTheWindowsTablesWithTheirDefaultOptions)
{
    g_VAdudParams.m_Projection = "_";
    BoitesDeTest boites;
    ReseauDeTest r;
    r.point("F1", 1000, 1000, 100, "FF", 0, 0);
    r.point("F2", 1300, 1050, 102, "FF", 0, 0);
    r.point("F3", 1100, 1400, 98, "FF", 0, 0);
    r.point("P", 1150, 1220, 97.3);
    CLinePoint* p = r.pts.Add("P", nullptr, nullptr);
    std::snprintf(p->m_Type, sizeof p->m_Type, "%s", "II");
    r.station("F1", 1.6, 0);
    r.visee("F2", 1.5);
    r.visee("P", 1.3);
    r.station("F2", 1.6, 0);
    r.visee("F3", 1.5);
    r.visee("P", 1.3);
    for (int i = 0; i < r.pts.GetSize(); ++i) {
        CString l;
        r.pts.At(static_cast<unsigned>(i))->ToString(l, ';');
        ASSERT_EQ(entier(u"TInsertLine", {1, i, Variant::text(l)}), i) << l;
    }
    for (int i = 0; i < r.carnet.GetSize(); ++i) {
        CString l;
        r.carnet[i]->ToString(l, ';');
        ASSERT_EQ(entier(u"TInsertLine", {2, i, Variant::text(l)}), i) << l;
    }
    // The reference: the engine itself on the same tables with option 3.
    CFunctCalculs c(&r.pts, &r.carnet);
    c.C_PrepareCalculs(-1);
    c.C_G0("FCA", 0);
    c.C_UpdateComptage();
    const int attendu = c.C_PointApproche(r.pts.Find("P"), 3);
    ASSERT_GT(attendu, 0);
    entier(u"CPrepareCalculs");
    entier(u"CG0", {Variant::text("FCA")});
    entier(u"CUpdateComptage");
    EXPECT_EQ(texte(u"CFindBestPoint", {0}), "P");
    EXPECT_EQ(entier(u"CPointApproche", {Variant::text("P"), 0}), attendu);
    const int i = entier(u"TFindName", {1, Variant::text("P"), 0});
    ASSERT_GE(i, 0);
    for (const char* code : {"_X", "_Y", "_Z"}) {
        SCOPED_TRACE(code);
        CString v;
        r.pts.Find("P")->GetValue(__Code(code), v);
        EXPECT_FALSE(v.empty());
        EXPECT_EQ(texte(u"TGetValue", {1, i, Variant::text(code)}), v);
    }
    EXPECT_NEAR(r.pts.Find("P")->m_Pt.z, 97.3, 1e-3);  // heights were computed too
}

}  // namespace
