/*
 * Offers a fixed set of font faces and a modal dialog to choose among them, and turns a font
 * description into a font handle. chooseFont runs the dialog on the caller's data: onInitDialog
 * fills the lists and selects the current font, and onOK checks the input before it writes the
 * result back.
 */
#include "platform/ui/FontDialog.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

namespace ui {

namespace {

// Each entry is name, pitch and family, character set; 0x31 is FF_MODERN 0x30 with FIXED_PITCH 1.
const FontFace kScreen[] = {
    {"Arial", 0x22, 0},          {"Courier New", 0x31, 0}, {"Fixedsys", 0x31, 0},
    {"Lucida Console", 0x31, 0}, {"MS Sans Serif", 0x22, 0}, {"MS Shell Dlg", 0x22, 0},
    {"System", 0x22, 1},         {"Terminal", 0x31, 0},    {"Times New Roman", 0x12, 0},
};
const FontFace kPrinter[] = {
    {"Arial", 0x22, 0},
    {"Courier New", 0x31, 0},
    {"Lucida Console", 0x31, 0},
    {"Times New Roman", 0x12, 0},
};
// The order carries meaning: bit 0 of the index is italic and bit 1 is bold, so "Gras italique" is
// 3. onInitDialog and onOK both rely on it.
const char* const kStyles[] = {"Normal", "Italique", "Gras", "Gras italique"};
const int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// Converts pixels at 96 per inch to points and ignores the sign: -13 gives 9.75, rounded to 10. A
// height of 0 counts as 10 points.
int pointsOf(int height)
{
    if (height == 0) return 10;
    return static_cast<int>(std::lround(std::abs(height) * 72.0 / 96.0));
}

class FontDialog : public Dialog {
public:
    FontDialog(ChooseFontData& data, Hwnd owner)
        : Dialog(ui::dialogTemplate(kFontDialogId, "Police", 230, 120, kModalDialogStyle,
                                    {label(-1, "&Police :", 7, 7, 90, 8),
                                     comboBox(kIdFace, 7, 17, 98, 80, CBS_DROPDOWN | CBS_SORT | WS_VSCROLL),
                                     label(-1, "St&yle :", 110, 7, 60, 8), comboBox(kIdStyle, 110, 17, 64, 60),
                                     label(-1, "&Taille :", 180, 7, 40, 8),
                                     comboBox(kIdSize, 180, 17, 40, 80, CBS_DROPDOWN | WS_VSCROLL),
                                     checkBox(kIdUnderline, "&Souligné", 7, 80, 80, 10),
                                     defPushButton(IDOK, "OK", 118, 100, 50, 14),
                                     pushButton(IDCANCEL, "Annuler", 173, 100, 50, 14)}),
                 owner),
          data_(data)
    {
    }

    bool onInitDialog() override
    {
        const bool r = Dialog::onInitDialog();
        faces_ = fontFaces(data_.flags);
        const ComboBox face(item(kIdFace)), style(item(kIdStyle)), size(item(kIdSize));
        for (const FontFace& f : faces_) face.addString(f.name);
        for (const char* s : kStyles) style.addString(s);
        for (int s : kSizes) size.addString(std::to_string(s));
        const bool init = (data_.flags & CF_INITTOLOGFONTSTRUCT) && !data_.font.faceName.empty();
        const int at = init ? face.findStringExact(-1, data_.font.faceName) : 0;
        face.setCurSel(at < 0 ? 0 : at);
        style.setCurSel(init ? (data_.font.italic ? 1 : 0) + (data_.font.weight >= 600 ? 2 : 0) : 0);
        const std::string points = std::to_string(init ? pointsOf(data_.font.height) : 10);
        // A list search can match a mere prefix, as "1" does with "10", so the entry found is
        // compared in full. A size outside the list, such as 13, is put in as typed text.
        if (size.selectString(-1, points) < 0 || size.lbText(size.curSel()) != points) size.setText(points);
        checkButton(kIdUnderline, init && data_.font.underline ? BST_CHECKED : BST_UNCHECKED);
        return r;
    }

    void onOK() override
    {
        const ComboBox face(item(kIdFace)), style(item(kIdStyle)), size(item(kIdSize));
        const std::string name = face.text();
        const FontFace* f = nullptr;
        for (const FontFace& k : faces_)
            if (sys::equalsNoCase(k.name, name)) f = &k;
        if (!f) {
            sys::messageBox(hwnd(), "Aucune police de ce nom n'existe.\nChoisissez une police de la liste.", "Police",
                            sys::MB_OK | sys::MB_ICONWARNING);
            return;
        }
        const std::string t = size.text();
        int points = 0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), points);
        // The whole text must be digits of a number in range: "12pt" stops before its end, an
        // empty text has no number, and an overflow sets ec.
        if (ec != std::errc() || end != t.data() + t.size() || points < 1 || points > 999) {
            sys::messageBox(hwnd(), "La taille doit être un nombre de 1 à 999.", "Police",
                            sys::MB_OK | sys::MB_ICONWARNING);
            return;
        }
        // No selection gives -1, which is taken as "Normal".
        const int s = std::max(0, style.curSel());
        // Nothing is written to the caller's data before both checks have passed, so a refused or
        // cancelled dialog leaves it as it was.
        data_.font.faceName = f->name;
        // 10 points give 13.33, stored as -13; pointsOf turns that back into 10.
        data_.font.height = -static_cast<int>(std::lround(points * 96.0 / 72.0));
        data_.font.weight = (s & 2) ? 700 : 400;
        data_.font.italic = (s & 1) ? 1 : 0;
        data_.font.underline = isButtonChecked(kIdUnderline) == BST_CHECKED ? 1 : 0;
        data_.font.pitchAndFamily = f->pitchAndFamily;
        data_.font.charSet = f->charSet;
        data_.pointSize = points * 10;
        endDialog(IDOK);
    }

private:
    ChooseFontData& data_;
    std::vector<FontFace> faces_;
};

}  // namespace

// A face in both tables is listed once, with the screen entry winning because it is added first.
// With neither kind asked the list is empty.
std::vector<FontFace> fontFaces(unsigned kinds)
{
    std::vector<FontFace> list;
    auto add = [&list](const FontFace& f) {
        for (const FontFace& k : list)
            if (k.name == f.name) return;
        list.push_back(f);
    };
    if (kinds & CF_SCREENFONTS)
        for (const FontFace& f : kScreen) add(f);
    if (kinds & CF_PRINTERFONTS)
        for (const FontFace& f : kPrinter) add(f);
    std::sort(list.begin(), list.end(), [](const FontFace& a, const FontFace& b) { return a.name < b.name; });
    return list;
}

// The dialog keeps a reference to data, which must therefore live until the modal loop ends.
bool chooseFont(ChooseFontData& data, Hwnd owner)
{
    FontDialog d(data, owner);
    return d.doModal() == IDOK;
}

Font fontOf(const LogFont& font)
{
    if (font.height == 0) return 0;
    const int h = std::abs(font.height);
    // A character height (negative) leaves room for the leading.
    const int line = font.height < 0 ? h + (h + 4) / 8 : h;
    // For a height of -13, h is 13, the line is 13 + 17 / 8 = 15 and the third argument is 7. A
    // weight of 0 becomes 400.
    return createFont(font.faceName, line, std::max(1, (h + 1) / 2), font.weight ? font.weight : 400);
}

}  // namespace ui
