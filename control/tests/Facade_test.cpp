// The facade control from C++ (the plug-in's side, no page): registry on
// the current user's keys and the machine roots refused, settings and
// project variables, the request area and the plug-in link (no worker, a
// dead one, a live one that never answers, the worker of a CAD host run
// by cadconsole), the request server on loopback, the print dialog on the
// printers of platform.ini, windows brought forward.
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/console/console.h"
#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/tests/DossierDeTest.h"
#include "platform/com/Classes.h"
#include "platform/sys/bus.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/sys/registry.h"
#include "platform/sys/window.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Printers.h"
#include "testsupport/child.h"
#include "tools/taviksrv/tests/Aides.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/net/CWSocket.h"

using com::Variant;

namespace {

class Facade : public DossierDeTest {
protected:
    void SetUp() override
    {
        DossierDeTest::SetUp();
        ctrl = com::create("TAVIK.TavikCtrl.1");
        ASSERT_TRUE(ctrl);
        std::memset(pvg->ThreadWynId, 0, sizeof pvg->ThreadWynId);
    }
    Variant appel(const char16_t* nom, std::vector<Variant> args = {}) { return com::call(ctrl.get(), nom, std::move(args)); }
    std::string texte(const char16_t* nom, std::vector<Variant> args = {})
    {
        std::string t;
        com::toText(appel(nom, std::move(args)), t);
        return t;
    }
    int entier(const char16_t* nom, std::vector<Variant> args = {})
    {
        std::int32_t n = -999;
        com::toInt32(appel(nom, std::move(args)), n);
        return n;
    }
    com::Ptr<com::Dispatch> ctrl;
};

Variant T(const std::string& s) { return Variant::text(s); }

std::string valeurUtilisateur(const std::string& cle, const std::string& nom)
{
    sys::RegKey k;
    std::string v;
    if (sys::RegKey::open(sys::RegRoot::CurrentUser, cle, k) != sys::kErrorSuccess) return "(absente)";
    if (k.getString(nom, v) != sys::kErrorSuccess) return "(sans valeur)";
    return v;
}

}  // namespace

TEST_F(Facade, RegistryOfTheCurrentUser)
{
    const std::string k = "Software\\TAVIK_32\\Essai";
    EXPECT_EQ(entier(u"inisetreg", {Variant(1), T(k), T("Nom"), T("Dupré")}), 0);
    EXPECT_EQ(entier(u"inisetreg", {Variant(1), T(k), T("@"), T("défaut")}), 0);
    EXPECT_EQ(entier(u"inisetreg", {Variant(1), T(k + "\\Fils A"), T("x"), T("1")}), 0);
    EXPECT_EQ(entier(u"inisetreg", {Variant(1), T(k + "\\Fils B"), T("y"), T("22")}), 0);
    EXPECT_EQ(valeurUtilisateur(k, "Nom"), "Dupré");
    EXPECT_EQ(texte(u"inigetreg", {Variant(1), T(k), T("Nom")}), "Dupré");
    EXPECT_EQ(texte(u"inigetreg", {Variant(1), T(k), T("@")}), "défaut");
    EXPECT_EQ(texte(u"inigetreg", {Variant(1), T(k), T("*")}), "Fils A;Fils B");
    EXPECT_EQ(texte(u"inigetreg", {Variant(1), T(k), T("")}), "Nom");
    EXPECT_EQ(texte(u"inigetreg", {Variant(1), T(k + "\\Fils A"), T("x")}), "1");
    EXPECT_EQ(texte(u"inigetreg", {Variant(7), T(k), T("Nom")}), "Dupré");  // other roots: the current user
    EXPECT_EQ(entier(u"inisetreg", {Variant(1), T(k), T("Nom"), T("$del$")}), 0);
    EXPECT_EQ(valeurUtilisateur(k, "Nom"), "(sans valeur)");
    EXPECT_EQ(texte(u"inigetreg", {Variant(1), T(k), T("Nom")}), "");
    EXPECT_EQ(texte(u"inigetreg", {Variant(1), T("Software\\Absente"), T("Nom")}), "");
    // The machine's roots are not written.
    for (int racine : {0, 2, 3, 4, 5, 6}) {
        EXPECT_EQ(entier(u"inisetreg", {Variant(racine), T("SOFTWARE\\Essai"), T("Nom"), T("x")}), 5) << racine;
        sys::RegKey m;
        EXPECT_NE(sys::RegKey::open(sys::RegRoot::LocalMachine, "SOFTWARE\\Essai", m), sys::kErrorSuccess);
    }
    EXPECT_NE(texte(u"inigetreg", {Variant(0), T("CLSID\\{4B1AC0FB-956C-42EB-9048-A5245FA97172}"), T("@")}), "");
}

TEST_F(Facade, SettingsAndProjectVariables)
{
    EXPECT_EQ(entier(u"iniset", {T("L"), T("ESSAI"), T("SECTION"), T("CLE"), T("valeur")}), 1);
    EXPECT_EQ(texte(u"iniget", {T("L"), T("ESSAI"), T("SECTION"), T("CLE")}), "valeur");
    EXPECT_EQ(entier(u"inisetreel", {T("L"), T("ESSAI"), T("SECTION"), T("R"), Variant(2.5)}), 1);
    double d = 0;
    com::toDouble(appel(u"inigetreel", {T("L"), T("ESSAI"), T("SECTION"), T("R")}), d);
    EXPECT_EQ(d, 2.5);
    // A settings name, never a path.
    EXPECT_EQ(entier(u"iniset", {T("L"), T("..\\..\\ailleurs"), T("S"), T("K"), T("v")}), 0);
    EXPECT_EQ(texte(u"iniget", {T("L"), T("C:\\AUTRE\\x.ini"), T("S"), T("K")}), "");
    // "$": a project variable.
    chtdef.m_Titre = "Lotissement des Prés";
    EXPECT_EQ(texte(u"iniget", {T(""), T("$"), T("CHTTITRE"), T("")}), "Lotissement des Prés");
    EXPECT_EQ(texte(u"iniget", {T(""), T("$"), T(""), T("CHTTITRE")}), "Lotissement des Prés");
    EXPECT_EQ(texte(u"chttitre"), "Lotissement des Prés");
    // Fewer than three parts do nothing.
    EXPECT_EQ(entier(u"chtsetvar", {T("SECTION\x01NOM")}), 0);
    EXPECT_EQ(entier(u"chtsetvar", {T("SECTION")}), 0);
}

TEST_F(Facade, TextsPathsAndTheExchangeBuffer)
{
    EXPECT_EQ(entier(u"strlen", {T("été")}), 3);
    EXPECT_EQ(texte(u"strreplacechaine", {T("a-b-c"), T("-"), T("--")}), "a--b--c");
    EXPECT_EQ(texte(u"strreplacechar", {T("a-b-c"), Variant('-'), Variant('+')}), "a+b+c");
    EXPECT_EQ(texte(u"StrMajuscules", {T("élève")}), "ELEVE");
    EXPECT_EQ(texte(u"DOSGetPname", {T("C:\\AFF\\plan.dxf"), T("NE")}), "plan.dxf");
    Variant n;
    EXPECT_EQ(texte(u"dosgetarg", {T("a b \"c d\""), Variant::byRef(&n)}), "a\x01" "b\x01" "c d\x01");
    EXPECT_EQ(n.deref().whole(), 3);
    Variant u, r, nom, e;
    EXPECT_EQ(entier(u"dosfichier", {T("C:\\AFF\\plan.dxf"), Variant::byRef(&u), Variant::byRef(&r),
                                      Variant::byRef(&nom), Variant::byRef(&e), Variant(1)}),
              2);  // mode 1: the file does not exist
    EXPECT_EQ(u.narrow(), "C:");
    EXPECT_EQ(nom.narrow(), "plan");
    EXPECT_EQ(e.narrow(), ".dxf");
    EXPECT_EQ(texte(u"inidirloc"), "C:\\TAVIK_32\\");
    EXPECT_EQ(texte(u"inidirres"), "C:\\TAVIK_32\\REF\\");
    EXPECT_EQ(entier(u"dossetbuffer", {T("échange"), Variant(10), Variant(20), Variant(1)}), 20);
    EXPECT_EQ(texte(u"dosgetbuffer", {Variant(10), Variant(20), Variant(1)}), "échange");
    ecrit(P("a.txt"), "1");
    ecrit(P("b.txt"), "2");
    EXPECT_EQ(texte(u"DOSFileDialog", {Variant(2), T(""), T(""), T(P("*.txt")), T("")}), "a.txt|b.txt|");
    // The request area: strexe and longexe are the shared block's.
    com::put(ctrl.get(), u"strexe", T("DEMANDE 1"));
    EXPECT_STREQ(pvg->AccesTexte, "DEMANDE 1");
    com::put(ctrl.get(), u"longexe", Variant(77));
    EXPECT_EQ(pvg->hWndDoc, 77u);
    com::put(ctrl.get(), u"str3", T("trois"));
    EXPECT_EQ(texte(u"str3"), "trois");
}

TEST_F(Facade, GetAcadAcessCmdeAnswersOnlyItsFile)
{
    pvg->AccesRetour = 4;
    std::strcpy(pvg->AccesFichier, "C:\\REM\\a.mdb");
    std::strcpy(pvg->AccesTexte, "EXPORT;12");
    EXPECT_EQ(texte(u"GetAcadAcessCmde", {T("C:\\REM\\b.mdb")}), "");
    EXPECT_EQ(pvg->AccesRetour, 4);  // left pending
    EXPECT_EQ(texte(u"GetAcadAcessCmde", {T("c:\\rem\\A.MDB")}), "EXPORT;12");
    EXPECT_EQ(pvg->AccesRetour, 0);
    EXPECT_EQ(texte(u"GetAcadAcessCmde", {T("C:\\REM\\a.mdb")}), "");
}

TEST_F(Facade, Wyn2000PostWithoutWorkerDeadOrSilent)
{
    // No worker: done at once.
    EXPECT_EQ(entier(u"Wyn2000Post", {Variant(3), T("C:\\REM\\a.mdb"), T("CMDE")}), 1);
    EXPECT_EQ(pvg->AccesRetour, 0);
    EXPECT_STREQ(pvg->AccesFichier, "C:\\REM\\a.mdb");
    EXPECT_STREQ(pvg->AccesTexte, "CMDE");
    // A thread long gone is cleared, nothing was sent.
    pvg->ThreadWynId[3] = 0x7FFFFFF0;
    EXPECT_EQ(entier(u"Wyn2000Post", {Variant(3), T("x"), T("y")}), 1);
    EXPECT_EQ(pvg->ThreadWynId[3], 0);
    // A live thread that never answers: the bounded wait gives 0.
    std::thread muet([] {
        sys::Msg m;
        sys::peekMessage(m, 0, 0, 0, sys::PM_NOREMOVE);
        pvg->ThreadWynId[5] = sys::getCurrentThreadId();
        while (sys::getMessage(m) > 0) {
        }
    });
    while (!pvg->ThreadWynId[5]) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const int id = pvg->ThreadWynId[5];
    EXPECT_EQ(entier(u"Wyn2000Post", {Variant(3), T("x"), T("y")}), 0);
    EXPECT_EQ(pvg->ThreadWynId[5], id);
    sys::postThreadMessage(id, sys::WM_QUIT, 0, 0);
    muet.join();
}

// The worker of the plug-in in a CAD host: the request for its drawing is
// served (the event set), so the post answers 1.
TEST_F(Facade, Wyn2000PostServedByThePlugInsWorker)
{
    // The host's text window does not answer while it runs its loop: the
    // traces of the post are not printed.
    mprintEnabled = 0;
    const std::string fin = "C:\\T\\fin.txt";
    const std::string script = tavik::test::rootPath() + "/attente.scr";
    tavik::test::writeHostFile(
        script, "(setq i 0)\n"
                "(while (and (not (findfile \"" + std::string("C:\\\\T\\\\fin.txt") +
                    "\")) (< i 200000)) (command \"REDRAW\") (setq i (1+ i)))\n");
    int sortie = -1;
    const pid_t p = tavik::test::startProgram({CADCONSOLE, "-s", script, "-l", WYN_MODULE}, &sortie);
    ASSERT_GT(p, 0);
    // Its output read on, so that it never waits on a full pipe.
    std::string reste;
    std::thread lecteur([&] { reste = tavik::test::readCaptured(sortie); });
    struct Fin {
        std::thread& t;
        pid_t p;
        ~Fin()
        {
            if (::kill(p, 0) == 0) ::kill(p, SIGKILL);
            tavik::test::waitChild(p, 10000);
            if (t.joinable()) t.join();
        }
    } garde{lecteur, p};
    // Its main thread's id: the request names the host by it.
    const std::string dessin = "#" + std::to_string(p);
    int worker = 0;
    for (int i = 0; i < 6000 && !worker; ++i) {  // a loaded machine starts the host slowly: 60 s at most
        for (int id : pvg->ThreadWynId) worker = worker ? worker : id;
        if (!worker) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(worker, 0);
    // Another host's request is not for it (asked first: a request of the
    // host's own left over from a retry below would answer it).
    EXPECT_EQ(entier(u"Wyn2000Post", {Variant(1), T("#1"), T("ZOOM")}), 0);
    // The host may be between two inputs when the event's time is up: asked
    // again, it is served.
    int r = 0;
    for (int essai = 0; essai < 100 && r != 1; ++essai) r = entier(u"Wyn2000Post", {Variant(1), T(dessin), T("ZOOM")});
    EXPECT_EQ(r, 1);
    ecrit(fin, "fin");
    EXPECT_EQ(tavik::test::waitChild(p, 60000), 0);
}

TEST_F(Facade, ServeurCommandToTheRequestServer)
{
    const std::string hote = serveur::adresseLibre();
    ASSERT_GT(sets_ini("VB", "TAVIKSERVEUR", "L", "ADRESSE", hote.c_str()), 0);
    const pid_t p = tavik::test::startProgram({TAVIKSRV_BINARY, "/SS"});
    ASSERT_GT(p, 0);
    std::string r;
    for (int i = 0; i < 600 && r.empty(); ++i) {
        r = texte(u"ServeurCommand", {T(hote), T("TEST=Dupré"), Variant(0), Variant(0)});
        if (r.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(r, "TavikServer a bien recu:Dupré");
    ::kill(p, SIGTERM);
    tavik::test::waitChild(p, 20000);
}

TEST_F(Facade, PrintDialOnThePrintersOfThePlatform)
{
    tavik::test::PlatformIni ini("[IMPRIMANTES]\r\nPDF=tavik-pdf,PDF:\r\nTraceur A0=tavik-pdf,LPT2:,600\r\n");
    ui::Driver d;
    d.select(ui::kIdPrinter, "Traceur A0").type(ui::kIdCopies, "3").check(ui::kIdSelection, true).close(ui::IDOK);
    Variant selection(1), copies(2);
    EXPECT_EQ(texte(u"Printdial", {Variant::byRef(&selection), Variant::byRef(&copies), Variant(1)}), "Traceur A0");
    EXPECT_EQ(selection.whole(), 1);
    EXPECT_EQ(copies.whole(), 3);
    EXPECT_EQ(valeurUtilisateur(ui::kDeviceKey, "device"), "Traceur A0,tavik-pdf,LPT2:");
    EXPECT_EQ(ui::defaultPrinter().name, "Traceur A0");
    EXPECT_EQ(ui::applicationPrinter().name, "Traceur A0");
    EXPECT_EQ(ui::printerResolution("Traceur A0"), 600);
    ui::Printer stocke;
    ASSERT_TRUE(ui::findPrinter("traceur a0", stocke));
    EXPECT_EQ(stocke.copies, 1);
    // Cancelled: no printer, nothing written.
    ui::Driver annule;
    annule.close(ui::IDCANCEL);
    EXPECT_EQ(texte(u"Printdial", {Variant::byRef(&selection), Variant::byRef(&copies), Variant(0)}), "");
}

TEST_F(Facade, SetForegroundByHandleTitleOrThread)
{
    sys::registerClass("EssaiFacade", sys::defWindowProc);
    const sys::Hwnd a = sys::createWindow("EssaiFacade", "99 bouteilles", sys::WS_OVERLAPPEDWINDOW | sys::WS_VISIBLE,
                                          sys::Rect{0, 0, 100, 100});
    const sys::Hwnd b = sys::createWindow("EssaiFacade", "150 titre", sys::WS_OVERLAPPEDWINDOW | sys::WS_VISIBLE,
                                          sys::Rect{0, 0, 100, 100});
    ASSERT_TRUE(a && b);
    EXPECT_NE(entier(u"setforeground", {T("99")}), 0);  // below 100: a title
    EXPECT_EQ(sys::getForegroundWindow(), a);
    ASSERT_GE(b, 100u);
    EXPECT_NE(entier(u"setforeground", {T(std::to_string(b))}), 0);  // 100 or more: a handle
    EXPECT_EQ(sys::getForegroundWindow(), b);
    if (a != 150 && b != 150 && !sys::isWindow(150)) {
        EXPECT_EQ(entier(u"setforeground", {T("150")}), 0);  // no window of handle 150, and no title search
        EXPECT_EQ(sys::getForegroundWindow(), b);
    }
    EXPECT_EQ(entier(u"setforeground", {T("aucune")}), 0);
    EXPECT_NE(entier(u"setforeground", {T("")}), 0);  // the thread's first window
    sys::destroyWindow(a);
    sys::destroyWindow(b);
}
