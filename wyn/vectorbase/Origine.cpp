#include <cmath>
#include <cstring>
#include <string>

#include "widgal/mfc/CComboBox.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Projets.h"

void SVORIG()
{
    double c[3] = {0, 0, 0};
    getvar_point(u"VIEWCTR", c);
    for (double& v : c) v = std::floor(v / 1000 + 0.5) * 1000;
    for (Projet* p = etat_base.projets; p; p = p->suivant) {
        for (auto* i = static_cast<ItemBase*>(p->premier); i; i = i->suivant)
            if (i->type == 'Q') vc_libere(reinterpret_cast<Couche*>(i), 0);
        CPoint3d o;
        std::memcpy(&o, &p->origine, sizeof o);
        if (o.x != c[0] || o.y != c[1] || o.z != c[2]) prj_vc_reinit(p, nullptr, nullptr);
        const CPoint3d n(c[0], c[1], c[2]);
        std::memcpy(&p->origine, &n, sizeof n);
        p->mode_origine = 1;
    }
    palettes_notifie();
    beep_reinit();
    _print("\nNouvelle Origine=%.2f,%.2f,%.2f", c[0], c[1], c[2]);
}

int prj_combo_remplit(CComboBox* combo)
{
    if (!combo) return 0;
    std::string texte;
    combo->GetWindowText(texte);
    combo->ResetContent();
    combo->SetWindowText(texte.c_str());
    if (etat_base.courant) combo->AddString((std::string("**Courant**=") + etat_base.courant->titre).c_str());
    int n = 0;
    for (Projet* p = etat_base.projets; p; p = p->suivant, ++n) combo->AddString(p->titre);
    return n;
}
