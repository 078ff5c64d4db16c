// The library's frame: the count of the processes that have it loaded (also
// after one is killed), the set-up only the first one does, the settings
// every one reads, the control's registration and the callback object.
#include <csignal>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "fundal/console/console.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/state/fVar.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/sys/registry.h"
#include "tavikgen/frame/CAcadFunctions.h"
#include "tavikgen/frame/CTavikgenApp.h"
#include "testsupport/child.h"

namespace {

constexpr const char* kCle = "SOFTWARE\\Classes\\CLSID\\{4B1AC0FB-956C-42EB-9048-A5245FA97172}\\InprocServer32";

std::string inscrit()
{
    sys::RegKey k;
    std::string v;
    if (sys::RegKey::open(sys::RegRoot::LocalMachine, kCle, k) == sys::kErrorSuccess) k.getString("", v);
    return v;
}

void inscris(const std::string& chemin)
{
    sys::RegKey k;
    ASSERT_EQ(sys::RegKey::create(sys::RegRoot::LocalMachine, kCle, k), sys::kErrorSuccess);
    ASSERT_EQ(k.setString("", chemin), sys::kErrorSuccess);
}

// The lines of the trace that hold a text, with their process ids.
std::string traces(const char* texte)
{
    std::string tout, out;
    sys::readFile(sys::windowsPath(sys::rootHostPath() + "/trace/tavikgen.log"), tout);
    std::size_t p = 0;
    while (p < tout.size()) {
        const std::size_t q = tout.find('\n', p);
        const std::string ligne = tout.substr(p, q - p);
        if (ligne.find(texte) != std::string::npos) out += ligne.substr(0, ligne.find(' ')) + ";";
        p = q == std::string::npos ? tout.size() : q + 1;
    }
    return out;
}

}  // namespace

TAVIK_CHILD(charge)
{
    std::printf("%d %.3s %d %s\n", TavikgenProcessCount(), ModeDef, pvg->EnLigne, pvg->BaseGestion);
    std::fflush(stdout);
    ::sleep(60);  // until killed
    return 0;
}

TEST(Frame, CountsTheLiveProcessesAndOnlyTheFirstSetsUp)
{
    ASSERT_EQ(TavikgenProcessCount(), 1);
    ASSERT_TRUE(sys::createDirectories("C:\\TAVIK_32\\INI"));
    ASSERT_TRUE(sys::replaceFile("C:\\TAVIK_32\\INI\\tavik.ini", "[general]\r\nImode=ABC\r\n"));
    ASSERT_TRUE(sys::replaceFile("C:\\TAVIK_32\\INI\\GESULME.ini",
                                 "[GESULME]\r\nEnLigne=3\r\nDataBase=C:\\GES\\datas.mdb\r\n"));
    int fa = -1, fb = -1;
    const pid_t a = tavik::test::startChild("charge", {}, &fa);
    ASSERT_GT(a, 0);
    EXPECT_EQ(tavik::test::readLine(fa), "2 ABC 3 C:\\GES\\datas.mdb");
    const pid_t b = tavik::test::startChild("charge", {}, &fb);
    ASSERT_GT(b, 0);
    EXPECT_EQ(tavik::test::readLine(fb), "3 ABC 3 C:\\GES\\datas.mdb");
    EXPECT_EQ(TavikgenProcessCount(), 3);
    ::kill(a, SIGKILL);
    tavik::test::waitChild(a);
    EXPECT_EQ(TavikgenProcessCount(), 2);  // a killed process leaves no count
    ::kill(b, SIGTERM);
    tavik::test::waitChild(b);
    EXPECT_EQ(TavikgenProcessCount(), 1);
    tavik::test::readCaptured(fa);
    tavik::test::readCaptured(fb);

    // Only this process, the first, did the machine-wide set-up; all three
    // said once that the foreground switch is not made.
    const std::string moi = std::to_string(::getpid()) + ";";
    EXPECT_EQ(traces("sDecimal"), moi);
    EXPECT_EQ(traces("MaxAllowedZone"), moi);
    EXPECT_EQ(traces("AllowSetForegroundWindow"), moi + std::to_string(a) + ";" + std::to_string(b) + ";");
    // The first load registered the control beside the library.
    EXPECT_TRUE(sys::equalsNoCase(inscrit(), std::string(g_szTavikgenModule).substr(0, std::string(g_szTavikgenModule).rfind('\\') + 1) + "tavik64.ocx"));
}

TEST(Frame, RegistersTheControlOnlyWhenNeeded)
{
    const std::string module = g_szTavikgenModule;
    const std::string nous = module.substr(0, module.rfind('\\') + 1) + "tavik64.ocx";
    ASSERT_TRUE(sys::fileExists(nous)) << nous;
    const std::string auChargement = inscrit();  // given back at the end
    struct Cas {
        const char* avant;  // the registered path, empty: no key
        int force;
        const char* dossier;  // the module's folder, null: the library's own
        int attendu;
        bool nousApres;  // the key names our copy afterwards
    };
    const Cas cas[] = {
        {"C:\\AILLEURS\\tavik64.ocx", 0, nullptr, 1, false},  // registered elsewhere, not forced: untouched
        {"C:\\AILLEURS\\tavik64.ocx", 1, nullptr, 1, true},   // forced: our copy registered
        {"", 0, nullptr, 1, true},                             // no key: registered
        {"=", 1, nullptr, 1, true},                            // ours already, any case: nothing to do
        {"C:\\AILLEURS\\tavik64.ocx", 1, "C:\\VIDE\\", 0, false},  // our copy missing: 0
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.avant);
        {
            sys::RegKey clsid;
            if (sys::RegKey::open(sys::RegRoot::LocalMachine, "SOFTWARE\\Classes\\CLSID", clsid) == sys::kErrorSuccess)
                clsid.deleteTree("{4B1AC0FB-956C-42EB-9048-A5245FA97172}");
        }
        std::string avant = c.avant;
        if (avant == "=") {
            avant = nous;
            for (char& ch : avant) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
        if (!avant.empty()) inscris(avant);
        if (c.dossier) std::snprintf(g_szTavikgenModule, sizeof g_szTavikgenModule, "%slibtavikgen.so", c.dossier);
        EXPECT_EQ(RegTavikOcx(c.force), c.attendu);
        std::strcpy(g_szTavikgenModule, module.c_str());
        if (c.nousApres) EXPECT_TRUE(sys::equalsNoCase(inscrit(), nous)) << inscrit();
        else EXPECT_EQ(inscrit(), avant);
    }
    if (!auChargement.empty()) inscris(auChargement);
}

TEST(Frame, OnlyTheFirstCallbackObjectIsRegistered)
{
    ASSERT_EQ(vfVar.pAcadFunctions, nullptr);
    auto* premier = new CAcadFunctions;
    auto* second = new CAcadFunctions;
    EXPECT_EQ(vfVar.pAcadFunctions, premier);
    double p[3] = {1, 2, 3}, r = 0;
    CStringArray objets;
    EXPECT_EQ(second->GAcadGetPoint(nullptr, "", p), 0);  // the library's own bodies do nothing
    EXPECT_EQ(second->GAcadGetCircle(p, "", p, r), 0);
    EXPECT_EQ(second->GAcadObj("", objets), 0);
    EXPECT_EQ(second->GAcadInsertImage("", 1), 0);
    EXPECT_EQ(p[0], 1);
    delete premier;
    EXPECT_EQ(vfVar.pAcadFunctions, nullptr);  // the second is not registered later
    CAcadFunctions copie(*second);
    EXPECT_EQ(vfVar.pAcadFunctions, &copie);
    delete second;
    EXPECT_EQ(vfVar.pAcadFunctions, &copie);
}
