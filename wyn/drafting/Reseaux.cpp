#include "wyn/drafting/Reseaux.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fundal/geometry/angles.h"
#include "platform/cad/Database.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Object.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/Selection.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"
#include "wyn/channels/Symboles.h"
#include "wyn/channels/SymbolesDemande.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/polyline/PolyCommandes.h"
#include "wyn/styles/CWauElement.h"
#include "wyn/styles/CWauLigne.h"
#include "wyn/styles/CWauStyle.h"
#include "wyn/styles/CWauSymbole.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/styles/wau_types.h"
#include "wyn/zones/GestionZone.h"

bool wau_plan_nom(std::string& nom, const char* element, int type, const wau_jeu* jeu)
{
    if (!jeu) jeu = dialcarto_ecran ? dialcarto_ecran->jeu : nullptr;
    if (!jeu || !element) return false;
    const CWauElement* e = wau_cherche(jeu, type, element, 0);
    if (!e) return false;
    std::int32_t plan = INDICE_VIDE;
    const CElement* base = e;
    if (type == WAU_SYMBOLE) {
        const auto* s = static_cast<const CWauSymbole*>(base);
        const char c = element[0];
        if ((c == '1' || c == '2' || c == '3') && s->plan(c - '0') >= 0) plan = s->plan(c - '0');
        else
            for (int k = 1; k <= 3 && plan < 0; ++k)
                if (s->plan(k) >= 0) plan = s->plan(k);
    } else if (type == WAU_LIGNE) {
        plan = static_cast<const CWauLigne*>(base)->plan;
    } else if (type == WAU_STYLE) {
        plan = static_cast<const CWauStyle*>(base)->plan;
    }
    if (plan < 0 || plan == INDICE_VIDE) return false;
    if (const CWauElement* p = wau_element(jeu, WAU_PLAN, plan)) nom = p->nom;
    return true;
}
