#include "tavikgen/office/ModelesGesUlme.h"

#include "tavikgen/office/CDialGesUlme.h"
#include "tavikgen/office/CDialWhatToDraw.h"

namespace {

using namespace ui;

constexpr std::uint32_t kListe = LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP;

}  // namespace

bool gesulmeTemplate(int id, DialogTemplate& out)
{
    switch (id) {
    case IDD_GESULME:
        out = dialogTemplate(id, "GESULME", 492, 246,
                             WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX,
                             {label(-1, "No Aff:", 4, 4, 30, 9),
                              editBox(IDC_E_NOAFFAIRE, 36, 2, 70, 12, WS_BORDER | ES_AUTOHSCROLL),
                              label(-1, "Txt.Rech:", 4, 19, 30, 9),
                              editBox(IDC_E_TXTRECHERCHE, 36, 17, 110, 12, WS_BORDER | ES_AUTOHSCROLL),
                              checkBox(IDC_PASARCHIVE, "Pas Archivé", 110, 3, 60, 10),
                              pushButton(IDC_B_RECHERCHE, "Recherche Affaires", 4, 34, 70, 12),
                              pushButton(IDC_B_SUPFILTRE, "Sup.FILTRE", 78, 34, 45, 12),
                              pushButton(IDC_B_EDITFILTRE, "Edit FILTRE", 127, 34, 45, 12),
                              defPushButton(IDOK, "VALIDER", 176, 2, 45, 14),
                              pushButton(IDCANCEL, "Annuler", 176, 18, 45, 14),
                              listView(IDC_LISTE_AFFAIRES, 2, 54, 222, 172, kListe),
                              pushButton(IDC_RECORDBUTTON, "", 4, 230, 150, 14, BS_OWNERDRAW),
                              tabControl(IDC_TAB_GESULME, 228, 0, 262, 244)});
        return true;
    case IDD_WHATTODRAW:
        out = dialogTemplate(id, "Dialog", 200, 76, kModalDialogStyle,
                             {checkBox(IDC_WTD_CENTROS, "Dessin Centro Parcelles (Cercles)", 8, 8, 180, 10),
                              checkBox(IDC_WTD_RECTANGLES, "Dessin Rectangles Chantier sans Contours", 8, 22, 180, 10),
                              checkBox(IDC_WTD_CONTOURS, "Dessin Contours Attachés au chantier", 8, 36, 180, 10),
                              defPushButton(IDOK, "OK", 40, 54, 50, 14),
                              pushButton(IDCANCEL, "Annuler", 110, 54, 50, 14)});
        return true;
    default: return false;
    }
}
