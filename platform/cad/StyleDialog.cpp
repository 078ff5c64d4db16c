// The text style dialog of the host (DDSTYLE): the drawing's text styles in
// a list, the current one chosen; OK makes the chosen style current
// (TEXTSTYLE), Annuler leaves it. Nobody at a screen: a ui::Driver or the
// batch rules of the dialog layer answer it.
#include "platform/cad/Application.h"
#include "platform/cad/Database.h"
#include "platform/cad/Internal.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/encoding.h"
#include "platform/sys/bus.h"
#include "platform/ui/messages.h"
#include "platform/ui/Dialog.h"

namespace cad {
namespace {

enum { kStyles = 1001 };

class StyleDialog : public ui::Dialog {
public:
    StyleDialog(std::vector<std::string> names, std::string current)
        : names_(std::move(names)), chosen_(std::move(current))
    {
        ui::DialogTemplate t;
        t.title = "Style de texte";
        t.cx = 190;
        t.cy = 60;
        t.controls = {
            ui::label(-1, "Styles :", 7, 9, 40, 10),
            ui::comboBox(kStyles, 50, 7, 130, 120, ui::CBS_DROPDOWNLIST | ui::WS_VSCROLL | ui::WS_TABSTOP),
            ui::defPushButton(ui::IDOK, "Définir courant", 50, 38, 70, 14),
            ui::pushButton(ui::IDCANCEL, "Annuler", 125, 38, 55, 14),
        };
        setTemplate(std::move(t));
    }

    const std::string& chosen() const { return chosen_; }

    bool onInitDialog() override
    {
        // Plain messages: the control classes' type information stays out
        // of this library's exports.
        const sys::Hwnd box = item(kStyles);
        for (const std::string& n : names_)
            sys::sendMessage(box, ui::CB_ADDSTRING, 0, reinterpret_cast<sys::LParam>(n.c_str()));
        const auto i = sys::sendMessage(box, ui::CB_FINDSTRINGEXACT, static_cast<sys::WParam>(-1),
                                        reinterpret_cast<sys::LParam>(chosen_.c_str()));
        sys::sendMessage(box, ui::CB_SETCURSEL, static_cast<sys::WParam>(i), 0);
        return Dialog::onInitDialog();
    }

    void doDataExchange(ui::DataExchange& dx) override { ui::ddxCBString(dx, kStyles, chosen_); }

private:
    std::vector<std::string> names_;
    std::string chosen_;
};

}  // namespace

void cmdDdstyle()
{
    Database* d = workingDatabase();
    if (!d) return;
    std::vector<std::string> names;
    {
        ObjectPtr<SymbolTable> t(d->textStyleTableId(), OpenMode::Read);
        if (!t) return;
        for (ObjectId id : t->recordIds()) {
            const std::u16string n = recordName(id.stub());
            if (!n.empty()) names.push_back(sys::fromUtf16(n));  // shape files have no name
        }
    }
    std::u16string current;
    getVarString(u"TEXTSTYLE", current);
    StyleDialog dlg(std::move(names), sys::fromUtf16(current));
    dlg.setParentWindow(static_cast<ui::Hwnd>(mainWindow()));
    if (dlg.doModal() != ui::IDOK || dlg.chosen().empty()) return;
    setVarString(u"TEXTSTYLE", sys::toUtf16(dlg.chosen()));
}

}  // namespace cad
