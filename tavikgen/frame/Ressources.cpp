#include "tavikgen/frame/Ressources.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/sys/encoding.h"
#include "platform/ui/Canvas.h"
#include "tavikgen/adresses/Modeles.h"
#include "tavikgen/office/ModelesGesUlme.h"
#include "tavikgen/parcelles/CDudi.h"

namespace {

using namespace ui;

constexpr std::uint32_t kChild = WS_CHILD | WS_VISIBLE;

ControlSpec avecEntrees(ControlSpec c, std::vector<std::string> items)
{
    c.items = std::move(items);
    return c;
}

// ---- bitmaps: 16 x 16 masks, one character a pixel
struct Masque {
    const char* nom;
    const char* lignes[16];
};

// '#' dark, 'r' red, 'b' blue, 'y' yellow, anything else transparent.
constexpr Masque kMasques[] = {
    {"BZOOMU",
     {"                ", "    ####        ", "   #yyyy#       ", "  #yy##yy#      ", "  #y#  #y#      ",
      "  #y#  #y#      ", "  #yy##yy#      ", "   #yyyy##      ", "    #### ##     ", "          ##    ",
      "           ##   ", "            ##  ", "             ## ", "                ", "                ",
      "                "}},
    {"IACAD_LINK",
     {"                ", "                ", "  ####          ", " #bbbb#         ", "#bb  bb#        ",
      "#b    ####      ", "#bb  bbbbb#     ", " #bbbb#  bb#    ", "  ####    b#    ", "      #bbbb#    ",
      "     #bb  bb#   ", "     #b    b#   ", "     #bb  bb#   ", "      #bbbb#    ", "       ####     ",
      "                "}},
    {"IACAD_UNLINK",
     {"                ", "r              r", " r####        r ", " #rbbb#      r  ", "#bbr bb#   r    ",
      "#b   r     r    ", "#bb   r  r      ", " #bbbb#rr       ", "  #### rr       ", "      r  r      ",
      "     r     r    ", "    r#b    rb#  ", "   r #bb  bb r  ", "  r   #bbbb#  r ", " r     ####    r",
      "                "}},
    {"IACAD_LINK_INFO",
     {"                ", "  ####     bbb  ", " #bbbb#   b   b ", "#bb  bb#  b   b ", "#b    ##   bbb  ",
      "#bb  bbbb#      ", " #bbbb#  b#  b  ", "  ####    b# b  ", "      #bbbb# b  ", "     #bb  bb#b  ",
      "     #b    b#   ", "     #bb  bb#   ", "      #bbbb#    ", "       ####     ", "                ",
      "                "}},
    {"DELETE_ROW",
     {"                ", "                ", " ############## ", " #            # ", " # rr      rr # ",
      " #  rr    rr  # ", " #   rr  rr   # ", " #    rrrr    # ", " #    rrrr    # ", " #   rr  rr   # ",
      " #  rr    rr  # ", " # rr      rr # ", " #            # ", " ############## ", "                ",
      "                "}},
};

// The PNG of a mask.
std::string png(const Masque& m)
{
    std::vector<uint32_t> pixels;
    for (const char* ligne : m.lignes)
        for (int x = 0; x < 16; ++x) {
            switch (ligne[x]) {
            case '#': pixels.push_back(0xFF202020u); break;
            case 'r': pixels.push_back(0xFFDC1E1Eu); break;
            case 'b': pixels.push_back(0xFF1E46C8u); break;
            case 'y': pixels.push_back(0xFFFAF096u); break;
            default: pixels.push_back(0); break;
            }
        }
    return ui::pngOfPixels(16, 16, pixels);
}

}  // namespace

bool tavikgenTemplate(int id, ui::DialogTemplate& out)
{
    switch (id) {
    case IDD_CHANTIER:
        out = dialogTemplate(id, "", 330, 112, kChild | DS_CONTROL,
                             {label(-1, "AFFAIRE", 6, 2, 120, 9),
                              comboBox(IDC_AFFAIRE, 6, 12, 156, 150, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL),
                              label(-1, "CHANTIERS PROTOTYPES", 168, 2, 120, 9),
                              avecEntrees(comboBox(IDC_DEFAUT, 168, 12, 156, 150, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL),
                                          {"01*", "02*", "03*"}),
                              label(-1, "Titre :", 6, 30, 30, 9),
                              editBox(IDC_TITRECHT, 38, 28, 186, 12, WS_BORDER | ES_AUTOHSCROLL),
                              comboBox(IDC_PROJECTION, 228, 28, 96, 200, CBS_DROPDOWNLIST | WS_VSCROLL),
                              checkBox(IDC_REINIT, "Réinit entète DWG", 6, 46, 90, 10),
                              checkBox(IDC_ZONEDWG, "Zones en DWG", 100, 46, 70, 10),
                              pushButton(IDC_COMPRESS, "COMPRESSER", 6, 60, 60, 14),
                              pushButton(IDC_BTABLES, "TABLES,ENTETE\nFICHIERS Associés", 70, 60, 90, 20, BS_MULTILINE),
                              pushButton(IDC_EXPLORER, "EXPLORER", 164, 60, 60, 14),
                              pushButton(IDC_BGESULME, "GESULME", 228, 60, 60, 14),
                              label(IDC_LGESULME, "AFFAIRE GESULME:", 6, 90, 70, 9),
                              editBox(IDC_GREFARC, 78, 88, 110, 12, WS_BORDER | ES_AUTOHSCROLL),
                              pushButton(IDC_BCREEGESULME, "Creer dans GESULME", 192, 87, 90, 14)});
        return true;
    case IDD_TABLES:
        out = dialogTemplate(id, "Tables du chantier", 260, 112, kModalDialogStyle,
                             {label(-1, "Table --.WAU", 6, 8, 60, 9),
                              comboBox(IDC_WAU, 70, 6, 184, 150, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL),
                              label(-1, "Table --.LGN", 6, 24, 60, 9),
                              comboBox(IDC_LGN, 70, 22, 184, 150, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL),
                              label(-1, "Table --.SYM", 6, 40, 60, 9),
                              comboBox(IDC_SYM, 70, 38, 184, 150, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL),
                              label(-1, "Entete --.DWG", 6, 56, 60, 9),
                              comboBox(IDC_ENTETE, 70, 54, 184, 150, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL),
                              label(-1, "REMEMBREMENT:", 6, 74, 60, 9),
                              editBox(IDC_REMEMBREMENT, 70, 72, 150, 12, WS_BORDER | ES_AUTOHSCROLL),
                              pushButton(IDC_CHOIX_MDB, ">>...", 224, 71, 30, 14),
                              defPushButton(IDOK, "OK", 105, 92, 50, 14)});
        return true;
    default:
        return gesulmeTemplate(id, out) || adressesTemplate(id, out);
    }
}

const char* tavikgenString(unsigned id)
{
    switch (id) {
    case IDS_TAVIKGEN: return "Tavikgen";
    default: return "";
    }
}

bool tavikgenRessource(std::string_view name, std::string_view type, std::string& bytes)
{
    if (sys::equalsNoCase(type, "HTML") && name == "#243") {
        bytes = ScriptDudi();  // the cadastral web service's page script
        return true;
    }
    if (!sys::equalsNoCase(type, "BITMAP")) return false;
    for (const Masque& m : kMasques) {
        if (sys::equalsNoCase(name, m.nom)) {
            bytes = png(m);
            return true;
        }
    }
    return false;
}
