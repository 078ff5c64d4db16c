// The control library as its callers meet it: the module tavik64.ocx
// registered by the business library and loaded by class name. The HTML
// object's files, variables, secondaries and database lists (tables of
// files made by the sqlite3 shell), the sort-table object, the registration
// keys read back from the registry layer, the unload decision and the
// modal page dialog in a process without browser.
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/settings/settings.h"
#include "fundal/tests/DossierDeTest.h"
#include "platform/com/Adodb.h"
#include "platform/com/Classes.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/sys/registry.h"
#include "platform/ui/Driver.h"
#include "platform/web/Page.h"
#include "tavikgen/frame/CTavikgenApp.h"
#include "testsupport/child.h"
#include "widgal/db/CWidgalApp.h"

using com::Variant;

namespace {

// The path comes from the build in the host's form; the registration tests turn it into a Windows
// path before comparing it with the registry.
constexpr const char* kOcx = TAVIK64_OCX;

// Each test gets an HTML object made by class name, as a script would make it, and reaches its
// methods by name through the helpers below.
class Objets : public DossierDeTest {
protected:
    void SetUp() override
    {
        DossierDeTest::SetUp();
        html = com::create("tavik.Html");
        // A fatal failure here makes gtest skip the test body but still run TearDown, which is why
        // TearDown tests html first.
        ASSERT_TRUE(html);
    }
    void TearDown() override
    {
        if (html) {
            // The template belongs to the thread and not to the object, and these tests share one
            // thread. It is closed while html can still be called, so that its variables and
            // secondaries do not reach the next test.
            com::call(html.get(), u"CloseModele", {Variant(16)});
            html.reset();
        }
    }
    Variant appel(const char16_t* nom, std::vector<Variant> args = {}) { return com::call(html.get(), nom, std::move(args)); }
    std::string texte(const char16_t* nom, std::vector<Variant> args = {})
    {
        std::string t;
        com::toText(appel(nom, std::move(args)), t);
        return t;
    }
    int entier(const char16_t* nom, std::vector<Variant> args = {})
    {
        // An empty result leaves -999, so a method that gave nothing back cannot be mistaken for
        // one that answered 0.
        std::int32_t n = -999;
        const Variant v = appel(nom, std::move(args));
        if (!v.isEmpty()) com::toInt32(v, n);
        return n;
    }
    // The status of a call (S_FALSE is the "false" status).
    com::HResult statut(const char16_t* nom, std::vector<Variant> args, Variant* r = nullptr)
    {
        // The call is made in two steps, name to number and then invoke, because com::call gives
        // only the value. Some tests need the status to tell "false" or an error from a plain 0.
        // Without r the value goes into a local variant and is lost.
        com::DispId id = 0;
        html->getIdOfName(nom, id);
        Variant v;
        return html->invoke(id, com::DISPATCH_METHOD, args, r ? r : &v);
    }
    // Makes a database file with the sqlite3 shell and returns its Windows path. The shell is a
    // program of the host, so it gets the host form of the same path.
    std::string base(const std::string& nom, const std::string& sql)
    {
        const std::string chemin = win + "\\" + nom;
        int rc = -1;
        const std::string out = tavik::test::runProgram({"/usr/bin/sqlite3", sys::hostPath(chemin), sql}, &rc);
        EXPECT_EQ(rc, 0) << out;
        return chemin;
    }
    com::Ptr<com::Dispatch> html;
};

Variant T(const std::string& s) { return Variant::text(s); }

// A missing key and a missing value give two different marks, neither of them empty, so a row that
// expects "" proves that the value exists. An empty nom reads the key's default value.
std::string cle(sys::RegRoot r, const std::string& chemin, const std::string& nom = "")
{
    sys::RegKey k;
    if (sys::RegKey::open(r, chemin, k) != sys::kErrorSuccess) return "(absente)";
    std::string v;
    if (k.getString(nom, v) != sys::kErrorSuccess) return "(sans valeur)";
    return v;
}

std::string classe(const std::string& chemin, const std::string& nom = "")
{
    return cle(sys::RegRoot::LocalMachine, "SOFTWARE\\Classes\\" + chemin, nom);
}

}  // namespace

TEST_F(Objets, IndexedNamesTakeTheFirstFreeNumber)
{
    ecrit(P("rap001.txt"), "déjà là");
    // The ### becomes a number of three digits, starting at 1. rap001 exists, so the file is
    // rap002; the next call gets rap003 since the opening has already created rap002.
    const int a = entier(u"Fopen", {T(P("rap###.txt")), Variant(4097)});
    ASSERT_GT(a, 0);
    EXPECT_EQ(texte(u"FPath", {Variant(a)}), P("rap002.txt"));
    const int b = entier(u"Fopen", {T(P("rap###.txt")), Variant(4097)});
    EXPECT_EQ(texte(u"FPath", {Variant(b)}), P("rap003.txt"));
    // É is a single byte in the ANSI text, hence 5 and not 6.
    EXPECT_EQ(entier(u"FwriteBytes", {Variant(a), T("Écrit")}), 5);
    EXPECT_EQ(entier(u"Fclose", {Variant(a)}), 0);
    EXPECT_EQ(entier(u"Fclose", {Variant(b)}), 0);
    EXPECT_EQ(lit(P("rap001.txt")), "déjà là");
    EXPECT_EQ(lit(P("rap002.txt")), "Écrit");
    // When 1 to 1999 all exist nothing is overwritten: handle 0, "false".
    for (int n = 1; n <= 1999; ++n) {
        char nom[32];
        // %03d sets a least width and not a limit: 1 gives f001.txt and 1999 gives f1999.txt, the
        // names that the numbering itself tries.
        std::snprintf(nom, sizeof nom, "/plein/f%03d.txt", n);
        tavik::test::writeHostFile(host + nom, "x");
    }
    Variant r;
    // The status is read as well as the value, since a script sees the 0 while a C++ caller may
    // look only at S_FALSE.
    EXPECT_EQ(statut(u"Fopen", {T(P("plein\\f###.txt")), Variant(4097)}, &r), com::S_FALSE);
    EXPECT_EQ(r.whole(), 0);
    EXPECT_EQ(lit(P("plein\\f1999.txt")), "x");
}

TEST_F(Objets, BackupModeKeepsTheOldFileAsBak)
{
    ecrit(P("journal.htm"), "ancien");
    ecrit(P("journal.bak"), "plus ancien");
    // The backup mode is 1048576 added to the 4097 of the test above.
    const int h = entier(u"Fopen", {T(P("journal.htm")), Variant(1048576 + 1 + 4096)});
    ASSERT_GT(h, 0);
    entier(u"FwriteBytes", {Variant(h), T("nouveau")});
    // The size is asked while the file is still open and already counts the seven bytes just
    // written.
    EXPECT_EQ(entier(u"FSize", {Variant(h)}), 7);
    entier(u"Fclose", {Variant(h)});
    EXPECT_EQ(lit(P("journal.htm")), "nouveau");
    // The former content moved to the .bak, and the older .bak was replaced, not numbered or kept
    // beside it.
    EXPECT_EQ(lit(P("journal.bak")), "ancien");
    // Reading from the first <BODY; without one, all that was read.
    ecrit(P("page.htm"), "<html><head></head><BODY>corps</BODY></html>");
    ecrit(P("brut.txt"), "sans corps");
    const int p = entier(u"Fopen", {T(P("page.htm")), Variant(0)});
    // A size of 0 reads the whole file; with 4, as for brut.txt below, only the first four bytes
    // come back.
    EXPECT_EQ(texte(u"FreadBSTR", {Variant(p), Variant(0)}), "<BODY>corps</BODY></html>");
    const int q = entier(u"Fopen", {T("file://" + P("brut.txt")), Variant(0)});
    EXPECT_EQ(texte(u"FreadBSTR", {Variant(q), Variant(4)}), "sans");
    entier(u"Fclose", {Variant(p)});
    entier(u"Fclose", {Variant(q)});
    // A handle out of the table does nothing.
    EXPECT_EQ(texte(u"FPath", {Variant(21)}), "");
    // 0 is also what a failed Fopen returns, so a caller that did not check it writes nothing and
    // gets 0.
    EXPECT_EQ(entier(u"FwriteBytes", {Variant(0), T("x")}), 0);
    Variant r;
    EXPECT_EQ(statut(u"Fopen", {T(""), Variant(0)}, &r), com::S_FALSE);
}

TEST_F(Objets, VariablesOfTheThreadsTemplate)
{
    appel(u"SetDouble", {T("zero"), Variant(0.0)});  // 0 creates nothing
    EXPECT_TRUE(appel(u"GetDouble", {T("zero")}).isEmpty());
    appel(u"SetDouble", {T("d"), Variant(2.5)});
    double d = 0;
    com::toDouble(appel(u"GetDouble", {T("d")}), d);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(texte(u"GetStr", {T("d")}), "");  // a double is no text
    appel(u"SetStr", {T("nom"), T("Dupré")});
    EXPECT_EQ(texte(u"GetStr", {T("nom")}), "Dupré");
    // A text read as a number gives its leading part, 12.5, and the x is ignored. The other way
    // does not work: d, set as a number, has no text.
    appel(u"SetStr", {T("n"), T("12.5x")});
    com::toDouble(appel(u"GetDouble", {T("n")}), d);
    EXPECT_EQ(d, 12.5);
    // Eval and Execute give numbers and texts as variants.
    double e = 0;
    com::toDouble(appel(u"Eval", {T("x = 6 * 7")}), e);
    EXPECT_EQ(e, 42);
    // An unknown name gives an empty variant, which a caller can tell from a result of 0; a module
    // that does not exist gives an error variant.
    EXPECT_EQ(appel(u"Eval", {T("x = inconnue")}).vt(), com::VT_EMPTY);
    EXPECT_EQ(appel(u"Execute", {T("ABSENT")}).vt(), com::VT_ERROR);
    // An object in a variable holds one reference.
    com::Ptr<com::Dispatch> autre = com::create("tavik.TriTbl");
    // The count is taken before the variable holds the object. Storing adds one and the variant o
    // a second; storing null then releases the variable's own, which leaves avant + 1.
    const auto avant = autre->refCount();
    appel(u"SetIDispatch", {T("o"), Variant(autre.get())});
    EXPECT_EQ(autre->refCount(), avant + 1);
    const Variant o = appel(u"GetIDispatch", {T("o")});
    EXPECT_EQ(o.object(), autre.get());
    // The cast makes this a variant holding a null object pointer, which is what empties the
    // variable.
    appel(u"SetIDispatch", {T("o"), Variant(static_cast<com::Dispatch*>(nullptr))});
    EXPECT_EQ(autre->refCount(), avant + 1);  // the variant o still holds one
}

TEST_F(Objets, SecondaryNumbersAndTemplates)
{
    ecrit("C:\\MODELES\\Etat.htm", "<html><body>\n<!--$SUB L -->###<!--/$SUB-->\n");
    ASSERT_NE(sets_ini("TAVIK", "GENERAL", "L", "DIRMODELE", "C:\\MODELES\\"), 0);
    // SetEsclave returns the number in force before the call, so the first call gives 0 and later
    // ones 4. The template opened next goes into secondary 4, as its answer line shows.
    EXPECT_EQ(entier(u"SetEsclave", {Variant(4)}), 0);
    EXPECT_EQ(texte(u"OpenModele", {T("Etat")}), "Open Modele Ok;Esclave=4;NSub=1;Path=C:\\MODELES\\Etat.htm;");
    EXPECT_EQ(entier(u"SetEsclave", {Variant(-1)}), 4);  // only reads
    EXPECT_EQ(entier(u"SetEsclave", {Variant(0)}), 4);
    EXPECT_EQ(texte(u"OpenModele", {T("Etat%20absent")}), "");
    EXPECT_EQ(texte(u"OpenModele", {T("-Etat")}), "Open Modele Ok;Esclave=0;NSub=1;Path=C:\\MODELES\\Etat.htm;");
    EXPECT_EQ(entier(u"Module", {T("L")}), 1);
    EXPECT_EQ(entier(u"Using", {T("ab")}), 1);
    EXPECT_EQ(texte(u"GetBuffer", {Variant(0)}), "ab");
    // The position counts in the format and not in the buffer: the field ### ends at 3 although
    // "ab" is only two characters long.
    EXPECT_EQ(entier(u"GetPosBuffer"), 3);
    Variant r;
    // 99 lies beyond the format and is a real error, with a negative status; S_FALSE is positive
    // and would not pass here.
    EXPECT_LT(statut(u"SetPosBuffer", {Variant(99)}, &r), 0);
    EXPECT_EQ(entier(u"FindPos", {T("#"), Variant(0), Variant(1)}), 0);
    EXPECT_EQ(texte(u"GetModeles", {T(""), T("")}), "Etat.htm|");
}

TEST_F(Objets, GettablesListsByType)
{
    // Clients is created before Affaires, so the expected lists also show that the names come
    // sorted.
    const std::string db = base("types.mdb", "CREATE TABLE Clients (ID INTEGER, NOM TEXT);"
                                             "CREATE TABLE Affaires (ID INTEGER);"
                                             "CREATE VIEW Noms AS SELECT NOM FROM Clients;");
    const Variant cnx = appel(u"OpenDatabase", {T("Data Source=" + db)});
    ASSERT_EQ(cnx.vt(), com::VT_DISPATCH);
    EXPECT_EQ(texte(u"Gettables", {cnx, Variant(1)}), "Affaires;Clients;");
    EXPECT_EQ(texte(u"Gettables", {cnx, Variant(2)}), "Noms;");
    // The types add up as bits: 1 for tables, 2 for views, 3 for both, and -1, with every bit set,
    // for all of them.
    EXPECT_EQ(texte(u"Gettables", {cnx, Variant(3)}), "Affaires;Clients;Noms;");
    EXPECT_EQ(texte(u"Gettables", {cnx, Variant(-1)}), "Affaires;Clients;Noms;");
    EXPECT_EQ(texte(u"Gettables", {cnx, Variant(4)}), "");  // the database layer keeps no linked tables
    // The connection may also be given as a text, which Gettables opens by itself.
    EXPECT_EQ(texte(u"Gettables", {T("Data Source=" + db), Variant(2)}), "Noms;");
    // The template's own connection: OpenDB, its name, GetCon.
    const Variant c2 = appel(u"OpenDB", {T(db)});
    ASSERT_EQ(c2.vt(), com::VT_DISPATCH);
    EXPECT_EQ(texte(u"GetStr", {T("$DATABASE")}), db);
    EXPECT_EQ(appel(u"GetCon").vt(), com::VT_DISPATCH);
    appel(u"CloseDB");
    EXPECT_TRUE(appel(u"GetCon").isEmpty());
}

TEST(TriTbl, OptionsWalkAndAttach)
{
    com::Ptr<com::Dispatch> t = com::create("tavik.TriTbl");
    // The -1 stays if the result cannot be read as a number, so it does not look like the 0 that
    // means "not found".
    const auto n = [&](const char16_t* m, std::vector<Variant> a) {
        std::int32_t v = -1;
        com::toInt32(com::call(t.get(), m, std::move(a)), v);
        return v;
    };
    const auto s = [&](const char16_t* m) {
        std::string v;
        com::toText(com::call(t.get(), m), v);
        return v;
    };
    // The arguments are number, option, key and value. For a key already present, option 1 keeps
    // the old value and 2 replaces it. In both cases the entry keeps its number and that number is
    // returned, not the one asked for.
    EXPECT_EQ(n(u"TblWrite", {Variant(5), Variant(0), T("mont"), T("M1")}), 5);
    EXPECT_EQ(n(u"TblWrite", {Variant(7), Variant(1), T("aval"), T("A1")}), 7);
    EXPECT_EQ(n(u"TblWrite", {Variant(9), Variant(1), T("aval"), T("A2")}), 7);  // kept, the same number
    EXPECT_EQ(s(u"TblValue"), "A1");
    EXPECT_EQ(n(u"TblWrite", {Variant(11), Variant(2), T("mont"), T("M2")}), 5);  // replaced at its number
    EXPECT_EQ(s(u"TblValue"), "M2");
    EXPECT_EQ(n(u"TblWrite", {Variant(12), Variant(0), T("zinc"), T("Z")}), 12);
    // 0 goes back before the first entry; then 1 steps forward and -1 back. The walk follows the
    // keys and not the numbers: aval (7), mont (5), zinc (12).
    EXPECT_EQ(n(u"TblPos", {Variant(0)}), 0);
    EXPECT_EQ(n(u"TblPos", {Variant(1)}), 7);
    EXPECT_EQ(s(u"TblKey"), "aval");
    EXPECT_EQ(n(u"TblPos", {Variant(1)}), 5);
    EXPECT_EQ(s(u"TblKey"), "mont");
    EXPECT_EQ(n(u"TblPos", {Variant(-1)}), 7);
    EXPECT_EQ(n(u"TblChr", {T("zinc")}), 12);
    EXPECT_EQ(n(u"TblChr", {T("absent")}), 0);
    EXPECT_EQ(n(u"TblRead", {Variant(6)}), 7);  // the next after an empty index
    // Deletion moves on to the next higher number, 12, and not to the next key, which would be
    // mont at 5. Deleting the same number again finds nothing and gives 0.
    EXPECT_EQ(n(u"TblEdel", {Variant(7)}), 12);
    EXPECT_EQ(s(u"TblKey"), "zinc");
    EXPECT_EQ(n(u"TblEdel", {Variant(7)}), 0);
    // A name no table bears: 0 and the table kept; a named one shared.
    EXPECT_EQ(n(u"TblAttach", {T("Personne")}), 0);
    EXPECT_EQ(n(u"TblChr", {T("mont")}), 5);
    com::Ptr<com::Dispatch> u = com::create("tavik.TriTbl");
    // The name is what the other object uses to find this table, so it is set before TblAttach is
    // called with it.
    EXPECT_NE(com::call(u.get(), u"TblSetName", {T("Partagee")}).whole(), 0);
    com::call(u.get(), u"TblWrite", {Variant(1), Variant(0), T("cle"), T("valeur")});
    EXPECT_EQ(n(u"TblAttach", {T("Partagee")}), 1);
    EXPECT_EQ(n(u"TblChr", {T("cle")}), 1);
    EXPECT_EQ(s(u"TblValue"), "valeur");
    // t only borrowed the table: releasing it must not destroy the entries that u still reads
    // below.
    t.reset();  // the attached table stays with its owner
    EXPECT_EQ(com::call(u.get(), u"TblChr", {T("cle")}).whole(), 1);
    std::string v;
    com::toText(com::call(u.get(), u"TblValue"), v);
    EXPECT_EQ(v, "valeur");
}

TEST(Registration, WritesEveryKeyAndRemovesThem)
{
    // The registry holds Windows paths, compared below without regard to case as Windows file
    // names are.
    const std::string ocx = sys::windowsPath(kOcx);
    // Registered by the business library at its load, from its own folder.
    EXPECT_TRUE(sys::equalsNoCase(classe("CLSID\\{4B1AC0FB-956C-42EB-9048-A5245FA97172}\\InprocServer32"), ocx))
        << classe("CLSID\\{4B1AC0FB-956C-42EB-9048-A5245FA97172}\\InprocServer32");
    EXPECT_EQ(RegTavikOcx(1), 1);
    ASSERT_EQ(regocx(ocx.c_str()), 0);
    const std::string html = "CLSID\\{4B1AC0FB-956C-42EB-9048-A5245FA97172}";
    const std::string tri = "CLSID\\{B4608987-89F1-44F6-B416-C77003A3A220}";
    const std::string ctrl = "CLSID\\{40ACFEB6-72DE-11D1-90AF-00C06C635909}";
    const std::string page = "CLSID\\{40ACFEB7-72DE-11D1-90AF-00C06C635909}";
    const std::string lib = "{40ACFEB3-72DE-11D1-90AF-00C06C635909}";
    const std::string app = "{D96C49B5-76A4-46EF-B7FA-760B5D4C634C}";
    // Paths are below SOFTWARE\Classes, and an empty nom means the default value. The rows that
    // expect "" check that the key is there, since classe answers "(absente)" for a missing one.
    const struct {
        std::string chemin, nom, valeur;
    } cles[] = {
        {"tavik.Html.1", "", "Html Class"},
        {"tavik.Html.1\\CLSID", "", "{4B1AC0FB-956C-42EB-9048-A5245FA97172}"},
        {"tavik.Html", "", "Html Class"},
        {"tavik.Html\\CurVer", "", "tavik.Html.1"},
        {html, "", "Html Class"},
        {html, "AppID", app},
        {html + "\\ProgID", "", "tavik.Html.1"},
        {html + "\\VersionIndependentProgID", "", "tavik.Html"},
        {html + "\\Programmable", "", ""},
        {html + "\\InprocServer32", "", ocx},
        {html + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {html + "\\Control", "", ""},
        {html + "\\ToolboxBitmap32", "", ocx + ", 106"},
        {html + "\\MiscStatus", "", "0"},
        {html + "\\MiscStatus\\1", "", "131473"},
        {html + "\\Version", "", "1.0"},
        {html + "\\TypeLib", "", lib},
        {"tavik.TriTbl\\CurVer", "", "tavik.TriTbl.1"},
        {tri, "", "TriTbl Class"},
        {tri, "AppID", app},
        {tri + "\\TypeLib", "", lib},
        {"TAVIK.tavikCtrl.1\\CLSID", "", "{40ACFEB6-72DE-11D1-90AF-00C06C635909}"},
        {ctrl, "", "tavik Control"},
        {ctrl + "\\MiscStatus\\1", "", "132497"},
        {ctrl + "\\ToolboxBitmap32", "", ocx + ", 1"},
        {ctrl + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {"TAVIK.tavikPropPage.1\\CLSID", "", "{40ACFEB7-72DE-11D1-90AF-00C06C635909}"},
        {page, "", "tavik Property Page"},
        {"AppID\\" + app, "", "tavik"},
        {"AppID\\tavik.DLL", "AppID", app},
        {"TypeLib\\" + lib + "\\1.0", "", "Module de contrôle ActiveX tavik"},
        {"TypeLib\\" + lib + "\\1.0\\0\\win32", "", ocx},
        {"Interface\\{2AFE3936-78CB-47DA-8862-C64E578FC45C}", "", "IHtml"},
        {"Interface\\{2AFE3936-78CB-47DA-8862-C64E578FC45C}\\TypeLib", "", lib},
        {"Interface\\{FD1B8476-3B89-4998-8B15-4513CAFC8866}", "", "ITriTbl"},
        {"Interface\\{40ACFEB4-72DE-11D1-90AF-00C06C635909}", "", "_Dtavik"},
        {"Interface\\{40ACFEB5-72DE-11D1-90AF-00C06C635909}", "", "_DtavikEvents"},
    };
    for (const auto& c : cles) EXPECT_EQ(classe(c.chemin, c.nom), c.valeur) << c.chemin << " " << c.nom;
    // Both spellings of the control's name reach it.
    for (const char* nom : {"TAVIK.tavikCtrl.1", "TAVIK.TavikCtrl.1", "tavik.tavikctrl.1"}) {
        com::Ptr<com::Dispatch> o;
        EXPECT_EQ(com::createObject(nom, o), com::S_OK) << nom;
        EXPECT_EQ(o ? o->interfaceId() : "", "{40ACFEB4-72DE-11D1-90AF-00C06C635909}") << nom;
    }
    // It starts at a value other than S_OK, so the check on r fails if the entry never sets it.
    // The returned status tells whether the entry could be run, and r what it answered.
    com::HResult r = 1;
    ASSERT_EQ(com::runServerEntry(ocx, "DllUnregisterServer", &r), com::S_OK);
    EXPECT_EQ(r, com::S_OK);
    // The keys themselves must be gone: one that remained without its value would read "(sans
    // valeur)".
    for (const auto& c : cles) EXPECT_EQ(classe(c.chemin), "(absente)") << c.chemin;
    com::Ptr<com::Dispatch> o;
    EXPECT_EQ(com::createObject("tavik.Html", o), com::REGDB_E_CLASSNOTREG);
    // The classes are registered again because the other tests of this process create their
    // objects by name and would find nothing.
    ASSERT_EQ(regocx(ocx.c_str()), 0);
    EXPECT_EQ(com::createObject("tavik.Html", o), com::S_OK);
}

TEST(Registration, IHtmlHas57MethodsAndTheLibraryStaysWhileObjectsLive)
{
    const std::string ocx = sys::windowsPath(kOcx);
    com::Ptr<com::Dispatch> h = com::create("tavik.Html");
    std::vector<int> ids;
    for (const com::MemberInfo& m : h->members()) ids.push_back(m.id);
    // The object may list its members in any order; sorted, they can be compared with 1 to 58
    // without 50, which makes 57.
    std::sort(ids.begin(), ids.end());
    std::vector<int> attendus;
    for (int i = 1; i <= 58; ++i)
        if (i != 50) attendus.push_back(i);
    EXPECT_EQ(ids, attendus);
    EXPECT_EQ(h->interfaceId(), "{2AFE3936-78CB-47DA-8862-C64E578FC45C}");
    com::Ptr<com::Dispatch> c = com::create("TAVIK.tavikCtrl.1");
    std::vector<int> idsCtrl;
    for (const com::MemberInfo& m : c->members()) idsCtrl.push_back(m.id);
    EXPECT_EQ(idsCtrl.size(), 71u);  // 20 properties, 51 methods
    com::HResult r = com::S_OK;
    // Both objects are still held here, so the library must refuse to be unloaded. r was set to
    // S_OK before, the opposite of the expected answer, and for the second call it starts from
    // S_FALSE.
    ASSERT_EQ(com::runServerEntry(ocx, "DllCanUnloadNow", &r), com::S_OK);
    EXPECT_EQ(r, com::S_FALSE);
    h.reset();
    c.reset();
    ASSERT_EQ(com::runServerEntry(ocx, "DllCanUnloadNow", &r), com::S_OK);
    EXPECT_EQ(r, com::S_OK);
}

TEST_F(Objets, Modal2WithoutABrowserShowsNothing)
{
    // The case rests on there being no browser process; the same check after the call shows that
    // LoadHtml did not start one.
    ASSERT_EQ(web::browserProcess(), 0);
    ecrit("C:\\MODELES\\Dialogue.htm", "<html><body><p>page</p></body></html>");
    ASSERT_NE(sets_ini("TAVIK", "GENERAL", "L", "DIRMODELE", "C:\\MODELES\\"), 0);
    // The answer is 1 as soon as the page is found, even though nothing can be shown; the absent
    // page gives 0. The option names are accepted in any mix of case.
    EXPECT_EQ(entier(u"LoadHtml", {T("Dialogue"), T("MODAL=2;Height=200;WIDTH=300")}), 1);
    EXPECT_EQ(web::browserProcess(), 0);
    EXPECT_EQ(entier(u"LoadHtml", {T("Absent"), T("MODAL=2")}), 0);
}

// The table of the threads' templates holds 20: a 21st live thread gets
// none, its methods do nothing, and OpenDB says why.
TEST(Modeles, ATwentyFirstLiveThreadGetsNoTemplate)
{
    std::mutex m;
    std::condition_variable cv;
    int prets = 0;
    bool fin = false;
    std::vector<std::thread> fils;
    for (int i = 0; i < 20; ++i)
        fils.emplace_back([&, i] {
            com::Ptr<com::Dispatch> h = com::create("tavik.Html");
            // This first use of a variable gives the thread its template and so takes one of the
            // 20 entries.
            com::call(h.get(), u"SetStr", {T("fil"), T(std::to_string(i))});
            {
                std::unique_lock<std::mutex> l(m);
                ++prets;
                cv.notify_all();
                // The thread has to stay alive here, since its entry becomes free when it ends.
                // The predicate protects against early wake-ups and against a fin set before the
                // wait.
                cv.wait(l, [&] { return fin; });
            }
            com::call(h.get(), u"CloseModele", {Variant(16)});
        });
    {
        std::unique_lock<std::mutex> l(m);
        // Without this wait the extra thread could run before the 20 others have taken their
        // entries, and would get one.
        cv.wait(l, [&] { return prets == 20; });
    }
    // The "?" shows that GetStr was really asked: only its empty answer turns it into "".
    std::string lu = "?";
    com::HResult ouvert = com::S_OK;
    std::thread vingtEtUn([&] {
        // The driver is created in the thread that will raise the box, before OpenDB is called.
        ui::Driver d;
        com::Ptr<com::Dispatch> h = com::create("tavik.Html");
        com::call(h.get(), u"SetStr", {T("fil"), T("21")});
        com::toText(com::call(h.get(), u"GetStr", {T("fil")}), lu);
        com::DispId id = 0;
        h->getIdOfName(u"OpenDB", id);
        std::vector<Variant> a{T("C:\\T\\x.mdb")};
        Variant r;
        ouvert = h->invoke(id, com::DISPATCH_METHOD, a, &r);
        EXPECT_EQ(d.boxes().size(), 1u);
        // The size check above does not stop the lambda, so the list is tested again before its
        // first box is read.
        if (!d.boxes().empty())
            EXPECT_EQ(d.boxes()[0].text, "Problème d'ouverture de fenêtre (peut être qu'un Listing est est en cours)");
    });
    // lu and ouvert are written by the other thread without a lock; the join makes it correct to
    // read them here.
    vingtEtUn.join();
    EXPECT_EQ(lu, "");
    EXPECT_EQ(ouvert, com::S_FALSE);
    {
        std::lock_guard<std::mutex> l(m);
        // Set under the lock, so that no thread can test fin and then miss the notification.
        fin = true;
    }
    cv.notify_all();
    // The threads use m, cv and fin by reference, so they must end before this function does;
    // destroying a thread not yet joined would also end the program.
    for (std::thread& t : fils) t.join();
    // Their threads ended: a new thread takes an entry again.
    std::thread apres([&] {
        com::Ptr<com::Dispatch> h = com::create("tavik.Html");
        com::call(h.get(), u"SetStr", {T("fil"), T("22")});
        com::toText(com::call(h.get(), u"GetStr", {T("fil")}), lu);
        com::call(h.get(), u"CloseModele", {Variant(16)});
    });
    // lu is read after the join, and "22" shows that both SetStr and GetStr worked on a freed
    // entry.
    apres.join();
    EXPECT_EQ(lu, "22");
}
