#include "widgal/widgets/Ressources.h"

ui::DialogTemplate widgalTemplate(int id)
{
    ui::DialogTemplate t;
    t.id = id;
    if (id == IDD_DIALCOLONNES) {
        t.title = "Dialog";
        t.cx = 108;
        t.cy = 215;
        t.style = ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU | ui::DS_MODALFRAME;
        t.font = "MS Shell Dlg";
        t.pointSize = 8;
        t.controls = {
            ui::listView(IDC_LISTE_COLONNES, 0, 4, 106, 194, ui::LVS_REPORT | ui::LVS_SHOWSELALWAYS),
            ui::defPushButton(ui::IDOK, "OK", 0, 200, 50, 14),
            ui::pushButton(ui::IDCANCEL, "Annuler", 52, 200, 50, 14),
        };
    }
    return t;
}
