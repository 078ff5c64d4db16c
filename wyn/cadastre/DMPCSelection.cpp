// The DMPC blocks of a selection, the layouts of a drawing and the host's
// services.
#include <cstring>
#include <string>

#include "fundal/console/console.h"
#include "platform/cad/Application.h"
#include "platform/cad/Database.h"
#include "platform/cad/Objects.h"
#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"
#include "widgal/tables/CTbl.h"
#include "wyn/cadastre/DMPC.h"
#include "wyn/cadastre/Interne.h"
#include "wyn/channels/Entites.h"
#include "wyn/host/Cresbuf.h"
#include "wyn/host/Invites.h"
#include "wyn/vectorbase/SourceInteg.h"

using namespace cadastre;

// Fills table with one CETriNoParc per DMPC block found and returns how many were added. Without
// source, a local one serves for the call. The default filter takes three block families, but the
// loop keeps just the exact name 1PARDMPC and names starting with 1TER. An empty selection returns
// 0, with a message unless mode is 'S'.
int dmpc_selectionne(CTbl* table, char mode, const char* section, const char* filtre, CSourceInteg* source)
{
    if (!table) return 0;
    CSourceInteg locale;
    CSourceInteg* q = source ? source : &locale;
    Cresbuf f;
    filtre_depuis_texte(f, filtre ? filtre : "0=INSERT;2=1PARDM*,1TER*,1MUR*", nullptr);
    MyForegroundWindow(static_cast<sys::Hwnd>(cad::mainWindow()));
    if (q->Prepare(mode, nullptr, f.head) <= 0) {
        if (mode != 'S') sys::messageBox(0, "Pas de données", "Wyn", sys::MB_OK);
        return 0;
    }
    CDMPC document;
    CCentroDMPC centro;
    _UENT* r = nullptr;
    int n = 0;
    q->Rembobine();
    while (q->FichierSuivant()) {
        int lu;
        while ((lu = q->EntiteSuivante(&r)) != 0) {
            if (lu < 0 || !est_type(r, T_INSERT)) continue;
            if (std::strcmp(r->e.bloc, "1PARDMPC") != 0 && std::strncmp(r->e.bloc, "1TER", 4) != 0) continue;
            if (document.LitCentroDMPC(r, &centro, section)) {
                auto* e = new CETriNoParc();
                copie(e->section, centro.section);
                copie(e->numero, centro.numero);
                e->bloc = r;
                r = nullptr;  // the element's now
                // n rises only when Add succeeds, so the ranks asked for start at 1 and follow
                // each other without a gap.
                if (table->Add(n + 1, e)) ++n;
            }
            centro.Init();
        }
    }
    e_libere(&r);
    return n;
}

// The lists are emptied before db is tested, so a null db gives empty lists and 0. Either list may
// be null; when both are given, the same index in each means the same layout. The "Model" entry is
// left out whatever its case.
int noms_presentations(cad::Database* db, CStringArray* noms, std::vector<cad::ObjectId>* ids)
{
    if (noms) noms->clear();
    if (ids) ids->clear();
    if (!db) return 0;
    cad::ObjectPtr<cad::Dictionary> d(db->layoutDictionaryId(), cad::OpenMode::Read);
    if (!d) return 0;
    int n = 0;
    for (const auto& [nom, id] : d->entries()) {
        const std::string texte = sys::fromUtf16(nom);
        if (strcasecmp(texte.c_str(), "Model") == 0) continue;
        if (noms) noms->push_back(texte);
        if (ids) ids->push_back(id);
        ++n;
    }
    return n;
}

const ServicesHote& services_hote()
{
    // Built on the first call only: later calls return the same object, with the registry key read
    // at that time.
    static const ServicesHote s{cad::registryProductRootKey()};
    return s;
}
