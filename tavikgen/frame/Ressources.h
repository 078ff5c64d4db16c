// The business library's resources, by the ids and names the Parts give
// them: dialog templates, strings and bitmaps (PNG bytes). They reach the
// framework through the library's module state (TavikgenModuleState).
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/Dialog.h"

// Template 200: the chantier file dialog's extra area (CDchantier).
constexpr int IDD_CHANTIER = 200;
constexpr int IDC_AFFAIRE = 1001;
constexpr int IDC_DEFAUT = 1002;
constexpr int IDC_TITRECHT = 1008;
constexpr int IDC_PROJECTION = 1048;
constexpr int IDC_REINIT = 1017;
constexpr int IDC_ZONEDWG = 1018;
constexpr int IDC_COMPRESS = 1009;
constexpr int IDC_BTABLES = 1016;
constexpr int IDC_EXPLORER = 1102;
constexpr int IDC_BGESULME = 1010;
constexpr int IDC_LGESULME = 1111;
constexpr int IDC_GREFARC = 1011;
constexpr int IDC_BCREEGESULME = 1012;

// Template 204: the chantier tables (CDialTables).
constexpr int IDD_TABLES = 204;
constexpr int IDC_WAU = 1010;
constexpr int IDC_ENTETE = 1011;
constexpr int IDC_LGN = 1012;
constexpr int IDC_SYM = 1013;
constexpr int IDC_REMEMBREMENT = 1097;
constexpr int IDC_CHOIX_MDB = 1098;

// Strings.
constexpr unsigned IDS_TAVIKGEN = 0xE000;  // the library's name

// The template of an id; false when the library has none.
bool tavikgenTemplate(int id, ui::DialogTemplate& out);
const char* tavikgenString(unsigned id);
// Named resources: "BITMAP" gives a 16 x 16 PNG ("BZOOMU", "IACAD_LINK",
// "IACAD_UNLINK", "IACAD_LINK_INFO", "DELETE_ROW").
bool tavikgenRessource(std::string_view name, std::string_view type, std::string& bytes);
