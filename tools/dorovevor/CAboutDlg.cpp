// The launcher's about box (CAboutDlg.h).
#include "tools/dorovevor/CAboutDlg.h"

namespace dorovevor {

CAboutDlg::CAboutDlg(ui::Hwnd parent)
    : Dialog(ui::dialogTemplate(100, "A propos de dorovevor", 170, 50, ui::kModalDialogStyle,
                                {
                                    ui::label(-1, "dorovevor version 2007", 40, 10, 119, 8),
                                    ui::label(-1, "Lanceur des outils de bureau de Tavik", 40, 25, 119, 8),
                                    ui::defPushButton(ui::IDOK, "OK", 113, 32, 50, 14, ui::WS_GROUP),
                                }),
             parent)
{
}

}  // namespace dorovevor
