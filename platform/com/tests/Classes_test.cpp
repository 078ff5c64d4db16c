// The class registry: keys written and removed, creation by ProgID and
// class id, servers loaded from the suite's folders only and unloaded when
// unused.
#include <gtest/gtest.h>

#include "platform/com/Classes.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/sys/registry.h"
#include "testsupport/child.h"

using namespace com;

namespace {

std::string value(const std::string& key, std::string_view name = {})
{
    sys::RegKey k;
    if (sys::RegKey::open(sys::RegRoot::LocalMachine, "SOFTWARE\\Classes\\" + key, k) != 0) return "<absent>";
    std::string v;
    k.getString(name, v);
    return v;
}

class Vide : public Object {
public:
    Vide() : Object(u"Vide") {}
};

const char* kId = "{0A1B2C3D-0000-4000-8000-00000000A001}";
const std::string kServer = sys::windowsPath(COMTEST_SERVER);

}  // namespace

TEST(Classes, KeysWrittenAndRemoved)
{
    ASSERT_EQ(registerClass({kId, "tavik.Vide.1", "tavik.Vide", "Vide Class", "Apartment", "",
                             [] { return Ptr<Dispatch>::adopt(new Vide); }}),
              S_OK);
    EXPECT_EQ(value("tavik.Vide.1"), "Vide Class");
    EXPECT_EQ(value("tavik.Vide.1\\CLSID"), kId);
    EXPECT_EQ(value("tavik.Vide\\CurVer"), "tavik.Vide.1");
    EXPECT_EQ(value("tavik.Vide\\CLSID"), kId);
    EXPECT_EQ(value(std::string("CLSID\\") + kId), "Vide Class");
    EXPECT_EQ(value(std::string("CLSID\\") + kId + "\\ProgID"), "tavik.Vide.1");
    EXPECT_EQ(value(std::string("CLSID\\") + kId + "\\VersionIndependentProgID"), "tavik.Vide");
    EXPECT_EQ(value(std::string("CLSID\\") + kId + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(value(std::string("CLSID\\") + kId + "\\InprocServer32"),
              modulePath(reinterpret_cast<const void*>(static_cast<HResult (*)(const ClassInfo&)>(&registerClass))));
    for (const char* name : {"tavik.Vide", "tavik.Vide.1", kId}) {
        Ptr<Dispatch> p;
        EXPECT_EQ(createObject(name, p), S_OK) << name;
        ASSERT_TRUE(p);
        EXPECT_EQ(p->typeName(), u"Vide");
    }
    EXPECT_EQ(unregisterClass(kId), S_OK);
    EXPECT_EQ(value("tavik.Vide.1"), "<absent>");
    EXPECT_EQ(value("tavik.Vide"), "<absent>");
    EXPECT_EQ(value(std::string("CLSID\\") + kId), "<absent>");
    Ptr<Dispatch> p;
    EXPECT_EQ(createObject("tavik.Vide", p), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(createObject("", p), REGDB_E_CLASSNOTREG);
}

TEST(Classes, ServerLoadedForItsObjectsAndUnloadedWhenUnused)
{
    HResult r = E_FAIL;
    ASSERT_EQ(runServerEntry(kServer, "DllRegisterServer", &r), S_OK);
    EXPECT_EQ(r, S_OK);
    EXPECT_EQ(value("Tavik.TestObjet\\CurVer"), "Tavik.TestObjet.1");
    EXPECT_EQ(freeUnusedServers(), 1);  // nothing of it lives
    EXPECT_FALSE(serverLoaded(kServer));
    {
        Ptr<Dispatch> o = create("Tavik.TestObjet");
        EXPECT_TRUE(serverLoaded(kServer));
        EXPECT_EQ(call(o.get(), u"Add", {Variant(1)}).whole(), 11);
        EXPECT_EQ(freeUnusedServers(), 0);
        EXPECT_TRUE(serverLoaded(kServer));  // kept while its object lives
        EXPECT_EQ(call(o.get(), u"Add", {Variant(1), Variant(2)}).whole(), 3);
    }
    EXPECT_EQ(freeUnusedServers(), 1);
    EXPECT_FALSE(serverLoaded(kServer));
    ASSERT_EQ(runServerEntry(kServer, "DllUnregisterServer", &r), S_OK);
    EXPECT_EQ(value("Tavik.TestObjet.1"), "<absent>");
    EXPECT_EQ(runServerEntry(kServer, "Absente", &r), CO_E_ERRORINDLL);
}

TEST(Classes, ServerOutsideTheSuiteFoldersRefused)
{
    ASSERT_TRUE(sys::createDirectories("C:\\Programmes"));
    ASSERT_TRUE(sys::copyFile(kServer, "C:\\Programmes\\serveur.so", false));
    EXPECT_TRUE(suiteFolder(kServer));
    EXPECT_FALSE(suiteFolder("C:\\Programmes\\serveur.so"));
    EXPECT_EQ(loadServer("C:\\Programmes\\serveur.so"), E_ACCESSDENIED);
    EXPECT_EQ(loadServer("C:\\Programmes\\absent.so"), CO_E_DLLNOTFOUND);
    // Keys that name it do not make it load either.
    ASSERT_EQ(registerClass({"{0A1B2C3D-0000-4000-8000-00000000A002}", "tavik.Dehors.1", "", "Dehors", "Apartment",
                             "C:\\Programmes\\serveur.so", nullptr}),
              S_OK);
    Ptr<Dispatch> p;
    EXPECT_EQ(createObject("tavik.Dehors.1", p), E_ACCESSDENIED);
    EXPECT_FALSE(p);
}
