// The plug-in's code with two test functions beside its tables: a long
// treatment during which the user presses Alt+Break, and the BASIC
// session driven as the BASIC library's S_B2C will drive it (start when
// needed, then the runtime's turn).
#include <chrono>
#include <thread>

#include "platform/cad/Application.h"
#include "platform/cad/Lisp.h"
#include "platform/sys/keystate.h"
#include "wyn/host/Lisp.h"
#include "wyn/host/SessionBasic.h"
#include "wyn/host/Wyn.h"

namespace {

int tstAttend()
{
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sys::keyTap(sys::VK_MENU);
        sys::keyTap(sys::VK_CANCEL);
    }).detach();
    for (int i = 0; i < 2000; ++i) {
        arret_verifie();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    _print("\nFIN NON ATTEINTE");
    return 1;
}

int tstB2c()
{
    if (b2c_lance(1) == 0) return 0;
    b2c_attend_retour(1);
    return 1;
}

const lisp_fonc tests[] = {
    {u"TSTATTEND", tstAttend, nullptr, ""},
    {u"TSTB2C", tstB2c, nullptr, ""},
    {u"", nullptr, nullptr, ""},
};
constexpr int kPremier = 2000;

}  // namespace

extern "C" __attribute__((visibility("default"))) int acrxEntryPoint(int message, void* packet)
{
    if (message == cad::kInvkSubrMsg && cad::getFunCode() >= kPremier) {
        origine_appel = 1;
        lisp_dispatch_table(tests, sizeof tests / sizeof tests[0] - 1, kPremier);
        return 0;
    }
    wyn_entree(message, packet);
    if (message == cad::kLoadDwgMsg) lisp_definit_table(tests, kPremier);
    if (message == cad::kUnloadAppMsg) lisp_undefinit_table(tests, kPremier);
    return 0;
}
