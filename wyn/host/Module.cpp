// The plug-in's entry point: the host's application messages.
#include "platform/cad/Application.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Lisp.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"

// Always 0, whatever happens in the steps.
WYN_C int acrxEntryPoint(int message, void* packet)
try {
    db_courante_fixe(nullptr, 0);
    db_source_fixe(nullptr);
    beep_reinit();
    switch (message) {
    case cad::kInitAppMsg: wyn_init_app(packet); break;
    case cad::kUnloadAppMsg: wyn_decharge_app(); break;
    case cad::kLoadDwgMsg: wyn_charge_dessin(); break;
    case cad::kUnloadDwgMsg: wyn_decharge_dessin(); break;
    case cad::kInvkSubrMsg:
        sd_ini(nullptr, 1);
        origine_appel = 1;
        lisp_dispatch();
        sd_maj();
        break;
    case cad::kQuitMsg:
        if (trace_console()) _print("\nAcRx::kQuitMsg ");
        break;
    case cad::kSuspendMsg: _print("\n AcRx::kSuspendMsg:"); break;
    default: break;
    }
    return 0;
} catch (...) {
    return 0;
}
