/*
 * Answers the framework's requests for the library's resources from code, by three lookups:
 * dialogs by id, strings by id, raw bytes by name and type. TavikModuleState gathers the three
 * functions under the module's name in one block, and the framework reaches them through it. The
 * page is a constant, while the pictures are drawn and encoded anew at each request.
 */
#include "control/serveur/Ressources.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sys/encoding.h"
#include "platform/ui/Canvas.h"

namespace {

using namespace ui;

constexpr const char* kPageModele =
    "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"windows-1252\">\r\n<title>MODELE</title>\r\n"
    "<script>\r\nfunction Hello(texte) { alert(texte); }\r\n</script>\r\n</head>\r\n"
    "<body id=\"CMyDhtml\" style=\"background-color:#D3D3D3\">\r\n</body>\r\n</html>\r\n";

// A 16 x 16 picture: a white square with an ellipse (the control) or the
// letters' frame (the HTML object).
std::string png(bool ellipse)
{
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Distances from the picture's centre, 7.5 being the middle of 0 to 15, scaled by
            // half-axes of 7 and 5. The sum of squares is 1 on the ellipse, and the band from 0.8
            // to 1.2 gives the line its thickness: at (0, 7) it is about 1.16, drawn, and at (7,
            // 7) about 0.02, left white.
            const double dx = (x - 7.5) / 7.0, dy = (y - 7.5) / 5.0;
            const bool trait = ellipse ? (dx * dx + dy * dy > 0.8 && dx * dx + dy * dy < 1.2)
                                       : (x == 1 || x == 14 || y == 1 || y == 14 || (y == 7 && x > 3 && x < 12));
            pixels.push_back(trait ? 0xFF2828A0u : 0xFFFFFFFFu);
        }
    return pngOfPixels(16, 16, pixels);
}

// An unknown id returns false and leaves the caller's template untouched.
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

// An unknown id gives an empty text, never null.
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
    // Integer ids arrive in the platform's "#number" form, so "#109" is IDR_HTML_MODELE. The type
    // is compared without case, the name exactly.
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
    // Built at the first call and kept until the process ends, so the returned address stays valid
    // and is the same for every caller.
    static const AFX_MODULE_STATE etat{"tavik", &modele, &chaine, &ressource};
    return &etat;
}
