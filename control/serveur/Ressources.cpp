#include "control/serveur/Ressources.h"

#include <cstdint>
#include <string>

#include <zlib.h>

#include "platform/sys/encoding.h"

namespace {

using namespace ui;

constexpr const char* kPageModele =
    "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"windows-1252\">\r\n<title>MODELE</title>\r\n"
    "<script>\r\nfunction Hello(texte) { alert(texte); }\r\n</script>\r\n</head>\r\n"
    "<body id=\"CMyDhtml\" style=\"background-color:#D3D3D3\">\r\n</body>\r\n</html>\r\n";

void mot32(std::string& s, std::uint32_t v)
{
    for (int k = 3; k >= 0; --k) s += static_cast<char>((v >> (8 * k)) & 0xFF);
}

void morceau(std::string& png, const char* type, const std::string& data)
{
    mot32(png, static_cast<std::uint32_t>(data.size()));
    const std::string corps = std::string(type, 4) + data;
    png += corps;
    mot32(png, static_cast<std::uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef*>(corps.data()), static_cast<uInt>(corps.size()))));
}

// A 16 x 16 RGB picture: a white square with an ellipse (the control) or
// the letters' frame (the HTML object), one colour a pixel.
std::string png(bool ellipse)
{
    std::string brut;
    for (int y = 0; y < 16; ++y) {
        brut += '\0';
        for (int x = 0; x < 16; ++x) {
            const double dx = (x - 7.5) / 7.0, dy = (y - 7.5) / 5.0;
            const bool trait = ellipse ? (dx * dx + dy * dy > 0.8 && dx * dx + dy * dy < 1.2)
                                       : (x == 1 || x == 14 || y == 1 || y == 14 || (y == 7 && x > 3 && x < 12));
            const char v = trait ? static_cast<char>(40) : static_cast<char>(255);
            brut += v, brut += v, brut += trait ? static_cast<char>(160) : v;
        }
    }
    uLongf taille = compressBound(static_cast<uLong>(brut.size()));
    std::string z(taille, '\0');
    compress2(reinterpret_cast<Bytef*>(z.data()), &taille, reinterpret_cast<const Bytef*>(brut.data()),
              static_cast<uLong>(brut.size()), Z_BEST_COMPRESSION);
    z.resize(taille);
    std::string out = "\x89PNG\r\n\x1A\n";
    std::string ihdr;
    mot32(ihdr, 16);
    mot32(ihdr, 16);
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB
    morceau(out, "IHDR", ihdr);
    morceau(out, "IDAT", z);
    morceau(out, "IEND", "");
    return out;
}

bool modele(int id, DialogTemplate& out)
{
    switch (id) {
    case IDD_MODELE:
        // A pop-up frame, not visible until a caller shows it.
        out = dialogTemplate(id, "MODELE", 200, 150, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, {});
        return true;
    case IDD_PROPPAGE_TAVIK:
        out = dialogTemplate(id, "", 250, 62, WS_CHILD, {label(-1, "A FAIRE : Page de propriétés", 13, 25, 200, 8)});
        return true;
    default: return false;
    }
}

const char* chaine(unsigned id)
{
    switch (id) {
    case IDS_TAVIK: return "tavik Control";
    case IDS_TAVIK_PPG: return "tavik Property Page";
    case IDS_TAVIK_PPG_CAPTION: return "Général";
    default: return "";
    }
}

bool ressource(std::string_view name, std::string_view type, std::string& bytes)
{
    if (sys::equalsNoCase(type, "HTML") && name == "#109") {
        bytes = kPageModele;
        return true;
    }
    if (sys::equalsNoCase(type, "BITMAP") && (name == "#1" || name == "#106")) {
        bytes = png(name == "#1");
        return true;
    }
    return false;
}

}  // namespace

const AFX_MODULE_STATE* TavikModuleState()
{
    static const AFX_MODULE_STATE etat{"tavik", &modele, &chaine, &ressource};
    return &etat;
}
