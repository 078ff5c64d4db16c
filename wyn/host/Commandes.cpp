#include "wyn/host/Commandes.h"

#include <memory>

#include "fundal/settings/settings.h"
#include "fundal/state/fVar.h"
#include "platform/cad/Application.h"
#include "platform/cad/Commands.h"
#include "platform/cad/ViewInput.h"
#include "platform/sys/registry.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Reacteurs.h"
#include "wyn/host/Services.h"
#include "wyn/host/ThreadEsc.h"
#include "wyn/host/Wyn.h"

const char16_t groupe_wynarx[] = u"WYNARX";

namespace {
std::unique_ptr<thread_esc> threadEsc;
}  // namespace

void commandes_enregistre()
{
    if (vfVar.DwgVersion == 0) {
        double v = 0;
        if (getr_ini("tavik", "ACAD", "LR", "DWG_VERSION", &v) > 0) vfVar.DwgVersion = v;
        else vfVar.DwgVersion = 15.0;
    }
    if (!threadEsc) threadEsc = std::make_unique<thread_esc>();
    int (*interprete)(const char*) = cht_interprete;
    Cchantier::cht_charge = interprete;
    fenetre_acad = cad::mainWindow();
    // The custom classes belong to the polyline and channel subsystems;
    // they register them when they come.
    for (int i = 0; arx_cmdes[i].nom[0]; ++i)
        cad::addCommand(groupe_wynarx, arx_cmdes[i].nom, arx_cmdes[i].nom, arx_cmdes[i].flags, arx_cmdes[i].fonction,
                        &contexte_ui());
}

void commandes_demande_chargement()
{
    sys::RegKey racine;
    if (sys::RegKey::open(sys::RegRoot::LocalMachine, cad::registryProductRootKey(), racine) == sys::kErrorSuccess)
        racine.deleteTree("Applications\\tavikapp");
    double raison = 0;
    int charge = 2;
    if (getr_ini("TAVIK", "ACAD", "LR", "LOADWYNARX", &raison) > 0 && raison >= 1) charge = static_cast<int>(raison);
    _print("\n ARX VEK :'%s' Loaded", wyn_chemin);
    cad::writeDemandLoad("VekWynApp", "Wyn : le module de topographie et de cadastre de Tavik", charge, wyn_chemin);
    cad::writeDemandLoadGroup("VekWynApp", "VekWynCmd");
    for (int i = 0; arx_cmdes[i].nom[0]; ++i) {
        const std::string nom = etroit(arx_cmdes[i].nom);
        cad::writeDemandLoadCommand("VekWynApp", nom, nom);
    }
}

void thread_esc_relance()
{
    threadEsc.reset();
    threadEsc = std::make_unique<thread_esc>();
}

bool thread_esc_actif() { return threadEsc != nullptr; }

void commandes_retire()
{
    threadEsc.reset();
    Cchantier::cht_charge = nullptr;
    for (int i = 0; arx_cmdes[i].nom[0]; ++i) cad::removeCommand(groupe_wynarx, arx_cmdes[i].nom);
}
