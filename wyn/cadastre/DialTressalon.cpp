// The client-firm dialog: settings, controls, title-bar help, popup menu,
// centroid collection and error markers.
#include "wyn/cadastre/Tressalon.h"

#include <memory>

namespace {
std::unique_ptr<CDialTressalon> dialogue;
}

CDialTressalon* tressalon_dialogue() { return dialogue.get(); }
void tressalon_supprime() { dialogue.reset(); }

CDialTressalon::CDialTressalon(ui::Hwnd parent) : Dialog({}, parent) { nom_centro = "1TERTRES"; }
CDialTressalon::~CDialTressalon() = default;
void CDialTressalon::doDataExchange(ui::DataExchange&) {}
void CDialTressalon::onOK() {}
void CDialTressalon::onCancel() {}
ui::LResult CDialTressalon::windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam)
{
    return Dialog::windowProc(message, wParam, lParam);
}
void STRESSALON() {}
