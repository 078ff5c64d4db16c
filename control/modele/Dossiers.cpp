// The template folders, the file lists of the hidden list box, and the
// objects held by variables.
#include "control/modele/Outils.h"

#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "platform/com/Dispatch.h"
#include "platform/ui/Dialog.h"
#include "widgal/mfc/CComboBox.h"
#include "widgal/widgets/TxtToHtml.h"

// Reads the template folders from the settings, lists files by filling a combo box in a hidden
// dialog, and releases the object a variable holds, each function working on its own.
std::string dossiersModeles()
{
    char buf[501] = {};
    gets_ini("TAVIK", "GENERAL", "LR", "DIRMODELE", buf, 500);
    std::string d = buf;
    // A setting of fewer than 2 characters counts as not set.
    if (d.size() < 2) d = std::string(pvg->DirRef) + "access";
    return d;
}

std::vector<std::string> fichiersListe(const char* motif, const char* dossiers)
{
    std::vector<std::string> noms;
    ui::Dialog cache(ui::dialogTemplate(0, "", 100, 100, ui::WS_POPUP, {ui::comboBox(1, 0, 0, 100, 80, 0)}));
    // A failed creation gives an empty list, the same answer as a search that finds nothing.
    if (!cache.createModeless(0, false)) return noms;
    CComboBox liste;
    if (liste.subclass(cache.item(1))) {
        ComboFich(&liste, motif, dossiers, 0);
        std::string t;
        for (int i = 0; i < liste.GetCount(); ++i)
            if (liste.GetLBText(i, t) != CComboBox::CB_ERR) noms.push_back(t);
        liste.unsubclass();
    }
    cache.destroy();
    return noms;
}

void liberObjet(CVariable& v)
{
    // Other types are left untouched, so a caller can pass a variable of any type just before
    // overwriting it.
    if (v.m_Type != kVarObjet) return;
    if (auto* o = static_cast<com::Dispatch*>(v.m_Value.pointeur)) o->release();
    v.m_Value.pointeur = nullptr;
    v.m_Type = CVariable::Vide;
}
