// CAboutDlg: the launcher's about box, opened from its window menu.
#pragma once

#include "platform/ui/Dialog.h"

namespace dorovevor {

class CAboutDlg : public ui::Dialog {
public:
    explicit CAboutDlg(ui::Hwnd parent = 0);
    std::string_view typeName() const override { return "CAboutDlg"; }
};

}  // namespace dorovevor
