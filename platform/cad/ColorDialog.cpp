// The colour dialog of the host (Editor.h), on the dialog layer: a colour
// number typed or one of the two buttons, OK or Annuler. Nobody at a
// screen: a ui::Driver or the batch rules of the dialog layer answer it.
#include <charconv>

#include "platform/cad/Application.h"
#include "platform/cad/Editor.h"
#include "platform/ui/Dialog.h"

namespace cad {
namespace {

enum { kColor = 1001, kByLayer = 1002, kByBlock = 1003 };

// "DUCALQUE" and "BYLAYER" are 256, "DUBLOC" and "BYBLOCK" 0; numbers
// 1-255; -1 for anything else.
int colorOfText(std::string text)
{
    while (!text.empty() && text.back() == ' ') text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (text == "DUCALQUE" || text == "BYLAYER") return 256;
    if (text == "DUBLOC" || text == "BYBLOCK") return 0;
    int n = -1;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), n);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || n < 1 || n > 255) return -1;
    return n;
}

std::string textOfColor(int color)
{
    if (color == 256) return "DUCALQUE";
    if (color == 0) return "DUBLOC";
    return std::to_string(color);
}

class ColorDialog : public ui::Dialog {
public:
    ColorDialog(int color, bool allowMeta) : allowMeta_(allowMeta), text_(textOfColor(color))
    {
        ui::DialogTemplate t;
        t.title = "Sélectionner une couleur";
        t.cx = 180;
        t.cy = 70;
        t.controls = {
            ui::label(-1, "Couleur :", 7, 9, 40, 10),
            ui::editBox(kColor, 50, 7, 70, 12),
            ui::pushButton(kByLayer, "DUCALQUE", 7, 27, 60, 14),
            ui::pushButton(kByBlock, "DUBLOC", 72, 27, 60, 14),
            ui::defPushButton(ui::IDOK, "OK", 60, 50, 50, 14),
            ui::pushButton(ui::IDCANCEL, "Annuler", 115, 50, 55, 14),
        };
        setTemplate(std::move(t));
        handleCommand(kByLayer, ui::BN_CLICKED, [this] { if (allowMeta_) setItemText(kColor, "DUCALQUE"); });
        handleCommand(kByBlock, ui::BN_CLICKED, [this] { if (allowMeta_) setItemText(kColor, "DUBLOC"); });
    }

    int color() const { return color_; }

    bool onInitDialog() override
    {
        sys::enableWindow(item(kByLayer), allowMeta_);
        sys::enableWindow(item(kByBlock), allowMeta_);
        return Dialog::onInitDialog();
    }

    void doDataExchange(ui::DataExchange& dx) override
    {
        ui::ddxText(dx, kColor, text_);
        if (!dx.saving()) return;
        color_ = colorOfText(text_);
        if (color_ < 0 || (!allowMeta_ && (color_ == 0 || color_ == 256)))
            dx.fail(allowMeta_ ? "Entrez un numéro de couleur de 1 à 255, DUCALQUE ou DUBLOC."
                               : "Entrez un numéro de couleur de 1 à 255.");
    }

private:
    bool allowMeta_;
    std::string text_;
    int color_ = -1;
};

}  // namespace

bool setColorDialog(int& color, bool allowMeta, int currentLayerColor)
{
    // Without the two buttons, a colour by layer or block starts from the
    // layer's own.
    int start = color;
    if (!allowMeta && (start == 0 || start == 256)) start = currentLayerColor;
    if (start < 0 || start > 256) start = 7;
    ColorDialog d(start, allowMeta);
    d.setParentWindow(static_cast<ui::Hwnd>(mainWindow()));
    if (d.doModal() != ui::IDOK) return false;
    color = d.color();
    return true;
}

}  // namespace cad
