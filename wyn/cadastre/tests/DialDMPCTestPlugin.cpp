// (tstdialdmpc operation arguments...): the plug-in's DMPC dialog seen from
// LISP, for the dialog's tests (the test process holds its own copy of the
// plug-in's code, so the dialog is reached through here).
//   "pilote"          the installed ui::Driver run on the dialog's window
//   "etat"            the members printed, one "\nDMPC NAME value" line each
//   "controle" id     the text of a control of the window, nil without one
//   "liste" id        the items of a combo of the window, "|" between them
//   "fil" [n]         the feeder observed (first call), then what it took
//                     and typed printed ("\nFIL kind text") once it has
//                     done n things (a bounded wait running its host calls);
//                     n negative: the observer taken off
//   "enregistre"      what the dialog sends is printed ("\nENVOI macro")
//                     rather than sent
//   "cmde" n          the pending command number set
//   "action" menu id  the action of an entry of a menu ("calculs",
//                     "fonctions", "saisie")
//   "menu" nom        the menu's dump printed ("\nMENU" then its lines)
//   "bascule" m d     BasculeCalques(m, d)
//   "vue" i           SauveVue(i)
//   "membre" nom val  a text member set (commune, section, zone, geometre,
//                     cadastre, arpentage, source) or a number (echelle,
//                     premier, helmert, vue_cadastre, vue_arpentage)
//   "correle", "numerote", "oriente", "commune"  the operation, its result
//   "zone"            ZoneCadastre
//   "zon"             the general variable ZON
//   "survol"          the id of the control last hovered (0 none)
//   "noircit" mode, "transforme" lpardmpc  the operation, its result
//   "supprime"        the dialog deleted (dial_dmpc_supprime), the sending
//                     given back to SendMenuCommand
#include <cstring>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>
#include <string>

#include "fundal/strings/NumText.h"
#include "platform/cad/HostThread.h"
#include "platform/cad/Lisp.h"
#include "platform/sys/encoding.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Driver.h"
#include "platform/ui/messages.h"
#include "platform/sys/window.h"
#include "wyn/cadastre/DialDMPC.h"
#include "wyn/cadastre/ReglagesDMPC.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/EnvoiMenus.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Variables.h"

namespace {

bool entier(int& n)
{
    void* v = nullptr;
    const int t = arg_suivant(&v);
    if (t == cad::RTSHORT) n = *static_cast<int16_t*>(v);
    else if (t == cad::RTLONG) n = *static_cast<int32_t*>(v);
    else if (t == cad::RTREAL) n = static_cast<int>(*static_cast<double*>(v));
    else return false;
    return true;
}

bool texte(std::string& s)
{
    void* v = nullptr;
    if (arg_suivant(&v) != cad::RTSTR) return false;
    s = static_cast<const char*>(v);
    return true;
}

// What the command feeder took and typed (its own thread writes here).
std::mutex g_fil_m;
std::vector<std::string> g_fil;

int enregistre(const char* macro, int)
{
    _print("\nENVOI %s", macro ? macro : "");
    return 1;
}

}  // namespace

int tstDialDmpc()
{
    std::string op;
    if (!texte(op)) return cad::retNil();
    if (op == "enregistre") {
        dmpc_envoi = enregistre;
        return cad::retT();
    }
    if (op == "fil") {
        // First call: the feeder observed; then what it did, one line each.
        static bool observe = false;
        int n = 0;
        entier(n);
        if (n < 0) {
            // The observer taken off, the records forgotten.
            fil_commandes_observe(nullptr);
            observe = false;
            std::lock_guard<std::mutex> l(g_fil_m);
            g_fil.clear();
            return cad::retT();
        }
        if (!observe) {
            observe = true;
            fil_commandes_observe([](int genre, const std::string& t) {
                std::lock_guard<std::mutex> l(g_fil_m);
                g_fil.push_back(std::to_string(genre) + " " + t);
            });
            return cad::retT();
        }
        // Waits (bounded) for n records while running the feeder's host calls.
        for (int i = 0; i < 2000; ++i) {
            {
                std::lock_guard<std::mutex> l(g_fil_m);
                if (static_cast<int>(g_fil.size()) >= n) break;
            }
            cad::runHostCalls();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::lock_guard<std::mutex> l(g_fil_m);
        for (const std::string& f : g_fil) _print("\nFIL %s", f.c_str());
        return cad::retT();
    }
    if (op == "supprime") {
        // The module outlives the run: what it sends goes back to the host.
        dmpc_envoi = SendMenuCommand;
        dial_dmpc_supprime();
        return cad::retT();
    }
    CDialDMPC* d = g_pDialDMPC;
    if (!d) return cad::retNil();
    if (op == "pilote") {
        ui::Driver* p = ui::Driver::current();
        if (!d->hwnd() || !p) return cad::retNil();
        p->run(d->hwnd());
        return cad::retT();
    }
    if (op == "etat") {
        _print("\nDMPC GEOMETRE %s", d->geometre.c_str());
        _print("\nDMPC COMMUNE %s", d->commune.c_str());
        _print("\nDMPC SECTION %s", d->section.c_str());
        _print("\nDMPC ECHELLE %s", fundal::formatC("%g", d->echelle_plan).c_str());
        _print("\nDMPC COEF %s", fundal::formatC("%g", d->coef_tol).c_str());
        _print("\nDMPC ZONE %s", d->zone_cadastre.c_str());
        _print("\nDMPC CADASTRE %s", d->projet_cadastre.c_str());
        _print("\nDMPC ARPENTAGE %s", d->projet_arpentage.c_str());
        _print("\nDMPC SOURCE %s", d->source_integ.c_str());
        _print("\nDMPC TRAITEMENT %s", d->source_traitement.c_str());
        _print("\nDMPC NUMEROTER %d", d->numeroter);
        _print("\nDMPC PREMIER %d", d->premier_no);
        _print("\nDMPC HELMERT %d", d->helmert);
        _print("\nDMPC VUES %d %d", d->vue_cadastre, d->vue_arpentage);
        _print("\nDMPC TRANSFO %d %s %s", d->transfo_active, fundal::formatC("%g", d->transfo[0]).c_str(),
               fundal::formatC("%g", d->transfo[5]).c_str());
        _print("\nDMPC CMDE %d", d->cmde_pendante);
        _print("\nDMPC VECTEURS %d", d->nb_vecteurs);
        _print("\nDMPC TEXTE_A %s", d->texte_a.c_str());
        return cad::retT();
    }
    if (op == "controle" || op == "liste") {
        int id = 0;
        if (!entier(id) || !d->hwnd() || !d->item(id)) return cad::retNil();
        if (op == "controle") return cad::retStr(sys::toUtf16(d->itemText(id)));
        ui::ComboBox c(d->item(id));
        std::string l;
        for (int i = 0; i < c.count(); ++i) l += (i ? "|" : "") + c.lbText(i);
        return cad::retStr(sys::toUtf16(l));
    }
    if (op == "cmde") {
        int n = 0;
        if (!entier(n)) return cad::retNil();
        d->cmde_pendante = n;
        return cad::retT();
    }
    if (op == "action") {
        std::string menu;
        int id = 0;
        if (!texte(menu) || !entier(id)) return cad::retNil();
        if (menu == "calculs") d->ActionCalculs(id);
        else if (menu == "fonctions") d->ActionFonctions(id);
        else if (menu == "saisie") d->ActionSaisie(id);
        else return cad::retNil();
        return cad::retT();
    }
    if (op == "menu") {
        std::string nom;
        if (!texte(nom)) return cad::retNil();
        if (nom == "saisie") dmpc_charge_symboles(d->commune.c_str(), 1);
        const ui::Menu m = nom == "saisie" ? d->MenuSaisie() : d->MenuFonctions();
        _print("\nMENU\n%s\nFIN MENU", m.dump().c_str());
        return cad::retT();
    }
    if (op == "bascule") {
        int m = 0, dollar = -1;
        if (!entier(m)) return cad::retNil();
        entier(dollar);
        d->BasculeCalques(m, dollar);
        return cad::retT();
    }
    if (op == "vue") {
        int i = 0;
        if (!entier(i)) return cad::retNil();
        d->SauveVue(i);
        return cad::retT();
    }
    if (op == "membre") {
        std::string nom, valeur;
        if (!texte(nom)) return cad::retNil();
        int n = 0;
        if (nom == "echelle" || nom == "premier" || nom == "helmert" || nom == "vue_cadastre" ||
            nom == "vue_arpentage") {
            if (!entier(n)) return cad::retNil();
            if (nom == "echelle") d->echelle_plan = n;
            else if (nom == "premier") d->premier_no = n;
            else if (nom == "helmert") d->helmert = n;
            else if (nom == "vue_cadastre") d->vue_cadastre = n;
            else d->vue_arpentage = n;
        } else {
            if (!texte(valeur)) return cad::retNil();
            if (nom == "commune") d->commune = valeur;
            else if (nom == "section") d->section = valeur;
            else if (nom == "zone") d->zone_cadastre = valeur;
            else if (nom == "geometre") d->geometre = valeur;
            else if (nom == "cadastre") d->projet_cadastre = valeur;
            else if (nom == "arpentage") d->projet_arpentage = valeur;
            else if (nom == "source") d->source_integ = valeur;
            else return cad::retNil();
        }
        d->EcritControles();
        return cad::retT();
    }
    if (op == "zone") return cad::retStr(sys::toUtf16(d->ZoneCadastre()));
    if (op == "survol") return cad::retInt(dmpc_dernier_survol ? sys::getDlgCtrlID(dmpc_dernier_survol) : 0);
    if (op == "zon") return cad::retStr(sys::toUtf16(variables_generales.ZON));
    if (op == "noircit") {
        int m = 0;
        return entier(m) ? cad::retInt(d->Noircit(m)) : cad::retNil();
    }
    if (op == "transforme") {
        int l = 0;
        entier(l);
        return cad::retInt(d->TransformeParCopie(l != 0));
    }
    if (op == "correle") return cad::retInt(d->CorrelePTRAT());
    if (op == "numerote") return cad::retInt(d->NumerotePoints());
    if (op == "oriente") return cad::retInt(d->OrienteMitoyens());
    if (op == "commune") {
        d->OnCommuneSection();
        return cad::retStr(sys::toUtf16(d->commune));
    }
    return cad::retNil();
}
