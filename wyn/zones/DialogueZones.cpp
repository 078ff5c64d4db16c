// The zones dialog (template 155): the list of the zones with their layer
// states, the clicks that change the states of the selected rows, the row
// menu and the buttons that start the zone actions, and the command SZ.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <cstring>
#include <string>
#include <vector>

#include "fundal/settings/settings.h"
#include "fundal/system/DOS.h"
#include "platform/cad/Application.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Database.h"
#include "platform/cad/Display.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"
#include "platform/sys/keystate.h"
#include "platform/sys/process.h"
#include "platform/sys/screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DropFiles.h"
#include "platform/ui/Menu.h"
#include "platform/ui/messages.h"
#include "tavikgen/chantier/CModifVar.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/channels/DessinEcran.h"
#include "wyn/channels/Symboles.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/DessinProjet.h"
#include "wyn/host/Erreurs.h"
#include "wyn/host/Wyn.h"
#include "wyn/script/Limites.h"
#include "wyn/styles/CWauLigne.h"
#include "wyn/styles/cartolgn.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/styles/wau_types.h"
#include "wyn/vectorbase/Dictionnaire.h"
#include "wyn/zones/DListFich.h"
#include "wyn/zones/EntreeZone.h"
#include "wyn/zones/GestionZone.h"

namespace {

constexpr char kChange = '\x02';  // changed by the user, applied at validation
constexpr char kDiffere = '\x03';  // a layer of the zone does not match
// Posted by the mouse hook with row * 100 + column as its lParam: row 7, column 3 travels as 703
// and windowProc splits it back. The packing holds as long as columns stay below 100.
constexpr int kCommandeCellule = 1041;

// The dialog open (at most one): the hooks and the posted cell command
// reach it through this.
GestionZone* s_Ouvert = nullptr;
// Zero while no hook is set. onInitDialog sets both and the WM_DESTROY branch of windowProc
// removes them, so they live exactly as long as the window.
sys::Hhook s_HookSouris = 0, s_HookClavier = 0;

// IDC_SAUVER and IDC_VIDER serve twice, as buttons and as entries of the row menu. The menu hands
// its choice back as a return value, so the two uses do not meet.
enum : int {
    IDC_NOUVELLES = 1023, IDC_CHARGER = 1024, IDC_SAUVER = 1025, IDC_VIDER = 1026, IDC_INVERSER = 1027,
    IDC_TOUT = 1028, IDC_EXPLORATEUR = 1029, IDC_VALIDE = 1030, IDC_DUPLIC = 1031, IDC_SAUVE_LISTE = 1032,
    IDC_COURANTE = 1033, IDC_AIDE = 1036, IDC_DXF_DWG = 1148, IDC_DWG_DXF = 1149, IDC_ALTERNEES = 1204,
    IDC_CADASTRE = 1289, IDC_GROUPE_XDATA = 1298, IDC_XDATA = 1244,
    ID_PLACE = 1034, ID_SAUVE_VIDE = 40032, ID_RECHARGE = 40034, ID_REAFFECTE_ZONES = 40026,
    ID_REAFFECTE = 40031, ID_CLIPPE = 40153, ID_COPIE = 40137, ID_COPIE_CLIPPE = 40152, ID_EDITE = 40030,
    ID_INVERSE_ACTIF = 40033,
};
// The five option check boxes, in the order of the option characters.
constexpr int kOptions[5] = {1068, 1243, 1245, 1069, 1070};

// Builds the dialog in memory in dialog units, so there is no resource to keep in step. A control
// added here also needs its id in the enum and its handler in onInitDialog.
ui::DialogTemplate modele()
{
    using namespace ui;
    std::vector<ControlSpec> c;
    // Owner-drawn: the list paints nothing of its rows itself, dessineLigne does it on
    // WM_DRAWITEM. Without that handler the rows would stay blank.
    c.push_back(listView(GestionZone::IDC_LISTE, 4, 4, 622, 236,
                         LVS_REPORT | LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED | WS_BORDER | WS_TABSTOP));
    struct Bouton {
        int id;
        const char* texte;
        int x, y, cx;
    } boutons[] = {
        {IDC_NOUVELLES, "Nouvelle(s) Zones", 4, 246, 70},       {IDC_CHARGER, "Charger Zones", 78, 246, 60},
        {IDC_SAUVER, "Sauver Zones select", 142, 246, 74},      {IDC_VIDER, "Vider Zones select", 220, 246, 70},
        {IDC_INVERSER, "Inverser sélection", 294, 246, 66},     {IDC_TOUT, "Selectionner Tout", 364, 246, 64},
        {IDC_EXPLORATEUR, "EXPLORATEUR", 432, 246, 56},         {IDC_VALIDE, "Validation d'état", 492, 246, 64},
        {IDC_DUPLIC, "Mode Duplic. Objets", 4, 264, 74},        {IDC_SAUVE_LISTE, "Sauver la LISTE", 82, 264, 60},
        {IDC_COURANTE, "COURANTE/Entité", 146, 264, 66},        {IDC_AIDE, "A I D E", 216, 264, 40},
        {IDC_DXF_DWG, "DXF > DWG", 260, 264, 46},               {IDC_DWG_DXF, "DWG > DXF", 310, 264, 46},
        {IDC_ALTERNEES, "Couleurs Alternées", 360, 264, 68},    {IDC_CADASTRE, "Cadastre >>", 432, 264, 56},
    };
    for (const Bouton& b : boutons) c.push_back(pushButton(b.id, b.texte, b.x, b.y, b.cx, 14));
    const char* options[5] = {"Purger les plans ZONES", "Elimine PROXY (chargement)", "XREF en ZONES (chargt)",
                              "Zoner Noms Block(Archi)", "Maj Plan selon WAU"};
    // The index in kOptions is also the index of the character in m_Options, so these captions
    // must keep the order of the ids.
    for (int i = 0; i < 5; ++i) c.push_back(checkBox(kOptions[i], options[i], 4 + i * 100, 284, 96, 10));
    c.push_back(groupBox(IDC_GROUPE_XDATA, "Applications XDATA à Charger :", 4, 296, 200, 24));
    c.push_back(editBox(IDC_XDATA, 10, 305, 188, 12, WS_BORDER | ES_AUTOHSCROLL));
    c.push_back(defPushButton(IDOK, "OK", 520, 304, 50, 14));
    c.push_back(pushButton(IDCANCEL, "Annuler", 576, 304, 50, 14));
    DialogTemplate t = dialogTemplate(GestionZone::IDD, "GESTIONNAIRE  de  ZONES", 630, 324,
                                      kModalDialogStyle | WS_THICKFRAME, std::move(c));
    // Lets files be dropped on the window; the WM_DROPFILES handler of onInitDialog loads them as
    // zones.
    t.exStyle |= WS_EX_ACCEPTFILES;
    t.font = "MS Sans Serif";
    t.pointSize = 8;
    return t;
}

// 12 by 12, white as the mask colour: 160 empty cell, 161 active, 167 inactive, 164 thawed, 163 frozen, 242 unlocked, 241 locked.
const char* const kImages[7] = {
    // 160 empty cell
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x0c\x00\x00\x00\x0c\x08\x02\x00\x00\x00\xd9\x17\xcb\xb0\x00\x00\x00\x12\x49\x44\x41\x54\x78\xda\x63\xf8\x4f\x04\x60\x18\x55\x34\x18\x15\x01\x00\x40\xf7\xae\x60\x86\xa2\xee\x64\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    // 161 active
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x0c\x00\x00\x00\x0c\x08\x02\x00\x00\x00\xd9\x17\xcb\xb0\x00\x00\x00\x32\x49\x44\x41\x54\x78\xda\x63\xf8\x4f\x04\x60\x40\xe1\x20\x01\x2c\x8a\xa0\x12\x77\x10\x08\x59\x29\x42\x11\xb2\x0a\xb8\x3a\x84\x22\xac\x2a\x90\xd5\x0d\x80\x22\xa2\x1c\x4e\x6c\x10\x10\x15\x98\xf8\x01\x00\xc9\x27\x1f\xcc\xec\x0c\x67\x0c\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    // 167 inactive
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x0c\x00\x00\x00\x0c\x08\x02\x00\x00\x00\xd9\x17\xcb\xb0\x00\x00\x00\x31\x49\x44\x41\x54\x78\xda\x63\xf8\x4f\x04\x60\x40\xe1\x20\x01\x2c\x8a\x20\x12\x0d\x48\x00\x59\x29\x42\x51\x03\x06\x40\x51\x84\x55\x05\xb2\xba\x01\x50\x44\x94\xc3\x89\x0d\x02\xa2\x02\x13\x3f\x00\x00\x8c\xe3\x0d\x50\x33\xf0\x83\xe4\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    // 164 thawed
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x0c\x00\x00\x00\x0c\x08\x02\x00\x00\x00\xd9\x17\xcb\xb0\x00\x00\x00\x20\x49\x44\x41\x54\x78\xda\x63\xf8\x4f\x04\x60\x20\x41\x11\x03\x0e\x80\xae\xe8\xff\x02\x74\x34\x9c\x14\x11\x0e\x02\x2a\x84\x38\x00\x20\x5e\x29\x7c\x21\x46\x87\x82\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    // 163 frozen
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x0c\x00\x00\x00\x0c\x08\x02\x00\x00\x00\xd9\x17\xcb\xb0\x00\x00\x00\x21\x49\x44\x41\x54\x78\xda\x63\xf8\x4f\x04\x60\x20\x41\x11\x03\x0e\x80\xae\xa8\xe2\xc4\x7f\x34\x34\x9c\x14\x11\x0e\x02\x2a\x84\x38\x00\x6d\xa3\x3f\xfc\x4a\xb6\xef\x6c\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    // 242 unlocked
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x0c\x00\x00\x00\x0c\x08\x02\x00\x00\x00\xd9\x17\xcb\xb0\x00\x00\x00\x2a\x49\x44\x41\x54\x78\xda\x63\xf8\x4f\x04\x60\x40\xb0\x30\x00\x76\x45\x28\xba\x89\x51\x84\xd3\x3a\x02\x8a\x18\x70\x00\x0c\x45\xab\x30\xd0\xc0\x2b\x22\xe8\x70\xfc\x00\x00\x03\xd6\x10\xfe\x5e\x25\x26\x07\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    // 241 locked
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x0c\x00\x00\x00\x0c\x08\x02\x00\x00\x00\xd9\x17\xcb\xb0\x00\x00\x00\x25\x49\x44\x41\x54\x78\xda\x63\xf8\x4f\x04\x60\x40\xb0\x30\x00\x76\x45\x28\xba\x69\xa9\x88\x01\x07\x40\x57\x74\x02\x03\x0d\xbc\x22\xc2\x0e\xc7\x0f\x00\xfa\x3f\x0d\xd4\xdb\x39\x59\xc8\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
};
// Byte lengths of the pictures above, in the same order. The data holds zero bytes, so a length
// cannot be found by looking for the end of the string; a picture that is replaced needs its
// length changed here too.
const size_t kTaillesImages[7] = {75, 107, 106, 89, 90, 99, 94};

constexpr ui::Color kMagenta = ui::rgb(255, 0, 255), kVert = ui::rgb(0, 255, 0), kBlanc = ui::rgb(255, 255, 255),
                    kNoir = ui::rgb(0, 0, 0);
// Width and height of the pictures in pixels, used to centre them; it must agree with the picture
// data.
constexpr int kTailleImage = 12;

// A cell's text without the marks of the dialog.
std::string sansMarques(std::string t)
{
    t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return c == kChange || c == kDiffere; }), t.end());
    return t;
}

// Drawn over what the cell already shows, hence the transparent background; it has to come after
// the icon or the swatch.
void croix(ui::Canvas& c, const ui::Rect& r)
{
    c.setTextColor(kMagenta);
    c.setBkMode(ui::TRANSPARENT);
    c.drawText("X", r, ui::DT_CENTER | ui::DT_VCENTER | ui::DT_SINGLELINE);
}

// One row of the zone list: white cells in black (white on black when
// selected), the current zone's name magenta on green, icons for the
// states, the colour as a swatch, a magenta X on what differs.
void dessineLigne(const GestionZone& g, const ui::DrawItemStruct& d)
{
    if (!d.dc) return;
    ui::Canvas& c = *d.dc;
    const int ligne = static_cast<int>(d.itemId);
    const bool choisie = (d.itemState & ui::ODS_SELECTED) != 0;
    const ui::ListView& l = g.m_Liste;
    for (int k = 0; k < l.columnCount(); ++k) {
        ui::Rect r;
        // Column 10 has width 0 outside paper space; skipping it avoids drawing into an empty
        // rectangle.
        if (l.columnWidth(k) <= 0 || !l.subItemRect(ligne, k, ui::LVIR_BOUNDS, r)) continue;
        const std::string brut = l.itemText(ligne, k);
        // The marks are control characters inside the cell text. They are taken off before the
        // text is compared or shown, and brut is kept to know whether the magenta X is due.
        const std::string texte = sansMarques(brut);
        const bool differe = brut.find(kDiffere) != std::string::npos;
        // Column 1 holds the zone name. The current zone's colours win over the selection's, so it
        // stays recognisable inside a selected block.
        const bool courante = k == 1 && sys::equalsNoCase(texte, g.m_ZoneCourante);
        c.fillRect(r, courante ? kVert : choisie ? kNoir : kBlanc);
        c.setBkMode(ui::TRANSPARENT);
        c.setTextColor(courante ? kMagenta : choisie ? kBlanc : kNoir);
        // State columns: 2 active, 3 thawed, 4 unlocked, 10 thawed in the viewport.
        if (k == 2 || k == 3 || k == 4 || k == 10) {
            int image = 0;
            // Each state has two pictures, the one for "0" right after the one for "1". Column 4
            // with "0" gives 5 + 1 = 6, locked; column 10 with "1" gives 3, thawed; an empty cell
            // keeps picture 0.
            if (!texte.empty()) image = (k == 2 ? 1 : k == 4 ? 5 : 3) + (texte[0] == '0' ? 1 : 0);
            // Centres the picture: a cell from 100 to 140 gives x = (240 - 12) / 2 = 114.
            const int x = (r.left + r.right - kTailleImage) / 2, y = (r.top + r.bottom - kTailleImage) / 2;
            c.drawImage(ui::Rect{x, y, x + kTailleImage, y + kTailleImage},
                        std::string(kImages[image], kTaillesImages[image]));
            if (differe) croix(c, r);
            continue;
        }
        if (k == 6) {
            // The cell holds four digits, "0007" being colour 7. Colour 0, which fixes no colour
            // for the zone, shows as a white swatch.
            const int n = std::atoi(texte.c_str());
            const std::uint32_t rgb = n == 0 ? 0xFFFFFF : cad::colorOfIndex(n);
            // One pixel smaller on each side than the cell, so the row's background still frames
            // the swatch and shows whether the row is selected.
            const ui::Rect case_{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
            c.fillRect(case_, ui::rgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
            // A raised edge: light above and left, dark below and right.
            c.selectPen(ui::Pen{kBlanc, 1, false});
            c.moveTo(case_.left, case_.bottom - 1);
            c.lineTo(case_.left, case_.top);
            c.lineTo(case_.right, case_.top);
            c.selectPen(ui::Pen{ui::rgb(128, 128, 128), 1, false});
            c.moveTo(case_.right - 1, case_.top);
            c.lineTo(case_.right - 1, case_.bottom - 1);
            c.lineTo(case_.left - 1, case_.bottom - 1);
            if (differe) croix(c, r);
            continue;
        }
        std::string montre = texte;
        if (k == 5) montre = texte == "L" ? " Lecture" : texte == "C" ? " Création" : " Interactif";
        else if (k != 8) montre = " " + texte;
        // Only the size, column 8, is aligned to the right; the other text cells start with a
        // space as a left margin.
        c.drawText(montre, r, (k == 8 ? ui::DT_RIGHT : ui::DT_LEFT) | ui::DT_VCENTER | ui::DT_SINGLELINE);
    }
}

// Compares the end of the text without regard to case. The length is tested first, since the
// subtraction on unsigned sizes would wrap for a text shorter than the ending.
bool finitPar(const std::string& texte, const std::string& fin)
{
    return texte.size() >= fin.size() && sys::equalsNoCase(texte.substr(texte.size() - fin.size()), fin);
}

// Converts byte by byte in Windows-1252, so accented letters are covered and the length does not
// change.
std::string majuscules(std::string s)
{
    for (char& c : s) c = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(c)));
    return s;
}

// First position at or after depuis where motif occurs, without regard to case, else npos.
size_t trouveSansCasse(const std::string& texte, const std::string& motif, size_t depuis)
{
    // An empty pattern counts as not found. Were it found at each position, a search-and-replace
    // loop like the one in MajListe would not come to an end.
    if (motif.empty()) return std::string::npos;
    for (size_t p = depuis; p + motif.size() <= texte.size(); ++p)
        if (sys::equalsNoCase(texte.substr(p, motif.size()), motif)) return p;
    return std::string::npos;
}

// The one character a cell contributes to the flags of a zone. An empty cell counts as "1", which
// keeps the flag string at its fixed width and the state at active, thawed or unlocked.
std::string premier(const std::string& s) { return s.empty() ? std::string("1") : s.substr(0, 1); }

bool marque(const std::string& s, char m) { return s.find(m) != std::string::npos; }

// The viewport the user works in, in paper space (null otherwise).
cad::ObjectId vueCourante(cad::Database* db)
{
    // CVPORT gives the number of the current viewport, which is then looked for among the paper
    // space entities. An id is returned, not an open object, so that callers can open it for
    // reading or for writing as they need.
    int numero = 0;
    if (!db || !cad::getVarInt(u"CVPORT", numero)) return {};
    cad::ObjectPtr<cad::BlockTableRecord> ps(db->paperSpaceId(), cad::OpenMode::Read);
    if (!ps) return {};
    for (cad::ObjectId id : ps->entityIds()) {
        cad::ObjectPtr<cad::Viewport> v(id, cad::OpenMode::Read);
        if (v && v->number() == numero) return id;
    }
    return {};
}

bool espacePapier()
{
    // TILEMODE is 0 when a layout is shown. Starting from 1 makes a failed read count as model
    // space.
    int tile = 1;
    return cad::getVarInt(u"TILEMODE", tile) && tile == 0;
}

// The layers of a zone, in table order.
// The layers of every zone with their states, from one walk of the layer
// table: by the upper-cased name up to its first "$" included ("" for the
// base drawing), in table order.
struct EtatCalque {
    // A copy of the layer's state at the time of the walk; nothing here follows later changes to
    // the layer.
    cad::ObjectId id;
    bool eteint, gele, verrouille;
    int couleur;
};

// One walk of the layer table serves all the zones, instead of one walk for each row of the list.
// The result is a snapshot: after layers are added or changed, a new object must be made to see
// it.
class CalquesParZone {
public:
    explicit CalquesParZone(cad::Database* db)
    {
        // A null database gives a null id, the table does not open and the map stays empty; de
        // then answers with an empty list for any zone.
        cad::ObjectPtr<cad::LayerTable> t(db ? db->layerTableId() : cad::ObjectId(), cad::OpenMode::Read);
        if (!t) return;
        // A zone's layers mostly follow each other: the key is made again
        // only when the prefix changes (it is converted alone, '$' being
        // one unit in either encoding).
        std::u16string prefixe;
        // Points into the map. std::map does not move its elements when others are inserted, so
        // the pointer stays good until the prefix changes.
        std::vector<EtatCalque>* zone = nullptr;
        for (cad::ObjectId id : t->recordIds()) {
            cad::ObjectPtr<cad::LayerTableRecord> l(id, cad::OpenMode::Read);
            if (!l) continue;
            const std::u16string& nom = l->name();
            const size_t d = nom.find(u'$');
            // The prefix keeps its "$": "Z1$MURS" gives "Z1$", and "MURS", without one, gives the
            // empty prefix of the base drawing. A layer named "$X" gives "$" and so is not mixed
            // with the base drawing.
            const std::u16string_view p =
                d == std::u16string::npos ? std::u16string_view() : std::u16string_view(nom).substr(0, d + 1);
            // The test on zone is needed for the first layer: when it has no prefix, p equals the
            // still empty prefixe and the comparison alone would leave zone null.
            if (!zone || p != prefixe) {
                prefixe.assign(p);
                zone = &parZone_[p.empty() ? std::string() : majuscules(sys::fromUtf16(prefixe))];
            }
            zone->push_back({id, l->isOff(), l->isFrozen(), l->isLocked(), l->colorIndex()});
        }
    }
    const std::vector<EtatCalque>& de(const std::string& zone) const
    {
        // Shared empty list, so that a reference can be returned for a zone without layers.
        static const std::vector<EtatCalque> aucun;
        // Builds the key the constructor used: zone "z1" looks up "Z1$", the empty name looks up
        // the base drawing.
        const auto it = parZone_.find(zone.empty() ? std::string() : majuscules(zone) + "$");
        return it == parZone_.end() ? aucun : it->second;
    }

private:
    std::map<std::string, std::vector<EtatCalque>> parZone_;
};

// The colour a layer takes back for the colour 0: that of the carto line
// of its name without zone prefix, else 7.
int couleurCarto(const std::string& calque)
{
    // Cuts at the first "$": "Z1$MURS" is looked up as "MURS", so the same layer takes the same
    // colour in each zone.
    const size_t d = calque.find('$');
    const std::string nom = d == std::string::npos ? calque : calque.substr(d + 1);
    // Without a loaded carto the search is skipped and the answer is 7.
    if (dialcarto_ecran && dialcarto_ecran->jeu) {
        cartolgn c(dialcarto_ecran);
        if (CWauElement* e = c.trouve_ligne(nom.c_str(), nullptr, WAU_LIGNE)) {
            const auto* l = static_cast<const CWauLigne*>(static_cast<const CElement*>(e));
            // A line may exist without a colour of its own, as a negative value or INDICE_VIDE; it
            // then falls through to 7 as well.
            if (l->couleur >= 0 && l->couleur != INDICE_VIDE) return l->couleur;
        }
    }
    return 7;
}

// One argument for the explorer; a quote in the folder could make more.
bool explorateur(std::string dossier)
{
    while (dossier.size() > 3 && (dossier.back() == '\\' || dossier.back() == '/')) dossier.pop_back();
    if (dossier.find('"') != std::string::npos) return false;
    return sys::startProcess({"explorer", dossier}, {}, sys::START_DETACHED) != 0;
}

// The placement saved in the registry store, as the window rectangle.
const char* const kPlacement = "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d";

// Returns true only for a complete placement that is still on a screen. r is written before the
// last test, so it may be used only after true.
bool placementLu(ui::Rect& r)
{
    char t[200] = "";
    // A text of ten characters or fewer cannot hold ten numbers with their commas; this also
    // covers a setting that was never saved.
    if (gets_ini("WYNARX", "GestionZone", "B", "POSITION", t, sizeof t) <= 10) return false;
    unsigned drapeaux = 0, montre = 0;
    int v[8];
    if (std::sscanf(t, kPlacement, &drapeaux, &montre, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]) !=
        10)
        return false;
    // Refuses a corner off the present screens, for instance after a monitor was removed. With a
    // virtual screen 1920 wide starting at 0, a left edge of 1890 is refused because it is not
    // below 1880, so a part wide enough to grab stays in view.
    const sys::Rect e = sys::virtualScreen();
    if (!(v[4] > e.left - 5 && v[5] > e.top && v[4] < e.right - 40 && v[5] < e.bottom - 40)) return false;
    // The ten numbers are two flags, two points and the rectangle; only the rectangle, v[4] to
    // v[7], is used.
    r = ui::Rect{v[4], v[5], v[6], v[7]};
    return r.right > r.left && r.bottom > r.top;
}

// Writes the fields placementLu does not use with fixed values, so that the text keeps the ten
// numbers its reading insists on.
void placementSauve(const ui::Rect& r)
{
    char t[200];
    std::snprintf(t, sizeof t, kPlacement, 0u, 1u, -1, -1, -1, -1, r.left, r.top, r.right, r.bottom);
    sets_ini("WYNARX", "GestionZone", "B", "POSITION", t);
}

// The hooks run before the input is taken: the state of the keys as they
// went, not as the thread's messages left it.
bool toucheTenue(int vk) { return (sys::getAsyncKeyState(vk) & 0x8000) != 0; }

// Keeps a multiple selection alive. A plain click on a selected row would normally reduce the
// selection to that row before the cell is handled; here the click is swallowed and sent on as a
// cell command, so that ClicCellule changes all the selected rows.
sys::LResult hookSouris(int code, sys::WParam w, sys::LParam l)
{
    GestionZone* g = s_Ouvert;
    // m_RefaitColonnes is not 0 while the colour dialog is up or the columns wait to be rebuilt,
    // and the hook then stands aside. With Ctrl or Shift, or with fewer than two rows selected,
    // the list's own handling is the right one.
    if (code == sys::HC_ACTION && w == ui::WM_LBUTTONDOWN && g && !g->m_RefaitColonnes && l &&
        !toucheTenue(sys::VK_CONTROL) && !toucheTenue(sys::VK_SHIFT) && g->m_Liste.selectedCount() >= 2) {
        const auto* info = reinterpret_cast<const sys::MouseHookInfo*>(l);
        // The hook sees the mouse input of the whole thread; only clicks on the list itself
        // concern it.
        if (info->hwnd == g->m_Liste.hwnd()) {
            ui::LvHitTestInfo hit;
            // The pointer as the cursor gives it: the hook's point is not
            // in screen coordinates on this platform.
            hit.pt = g->m_Liste.screenToClient(ui::getCursorPos());
            const int ligne = g->m_Liste.hitTest(hit);
            // A click on a row outside the selection goes through to the list, which selects that
            // row as usual.
            if (ligne >= 0 && g->m_Liste.itemState(ligne, ui::LVIS_SELECTED)) {
                // The column under the pointer, from the widths.
                int x = hit.pt.x + g->m_Liste.scrollX(), colonne = 0, bord = 0;
                const int n = g->m_Liste.columnCount();
                for (; colonne < n; ++colonne) {
                    bord += g->m_Liste.columnWidth(colonne);
                    if (x < bord) break;
                }
                // Column 0 is left to the list, so a click on the file name still reduces a
                // multiple selection to one row. colonne equals n when the click is beyond the
                // last column.
                if (colonne > 0 && colonne < n) {
                    // Posted, not called: the work may open the colour dialog, which must not run
                    // inside the hook.
                    g->post(ui::WM_COMMAND, kCommandeCellule, ligne * 100 + colonne);
                    return 1;  // the selection stays
                }
            }
        }
    }
    return sys::callNextHookEx(s_HookSouris, code, w, l);
}

// Ctrl+A anywhere in the dialog selects all the rows, including when another control has the
// focus. Returning 1 keeps the key release from that control.
sys::LResult hookClavier(int code, sys::WParam w, sys::LParam l)
{
    GestionZone* g = s_Ouvert;
    // Released (bit 31) with Ctrl held.
    if (code == sys::HC_ACTION && g && w == 'A' && (static_cast<std::uint32_t>(l) & 0x80000000u) &&
        toucheTenue(sys::VK_CONTROL)) {
        // Acts on the release, so a key held down and repeating selects once.
        g->SelectionneTout();
        return 1;
    }
    return sys::callNextHookEx(s_HookClavier, code, w, l);
}

}  // namespace

// --- The list.

int GestionZone::MajListe(int sauve)
{
    // With sauve not 0 the list is read into m_Zones and the changed states are applied to the
    // layers; with 0 the table is read again and the rows are rebuilt from it. Both return the
    // number of rows. Edits not yet saved are lost by the second, which is why callers run
    // MajListe(1) before MajListe(0).
    if (!m_Liste.isWindow()) return 0;
    cad::Database* db = Dessin();
    const bool papier = espacePapier();
    // Null outside paper space; the viewport then does not open and all the viewport work below
    // drops out.
    const cad::ObjectId vue = papier ? vueCourante(db) : cad::ObjectId();
    if (sauve) {
        CStringArray table;
        // Made on the first row that was changed, so saving without a change does not walk the
        // layer table.
        std::optional<CalquesParZone> parZone;
        std::vector<cad::ObjectId> aGeler, aLiberer;
        bool change = false;
        const int n = m_Liste.itemCount();
        for (int i = 0; i < n; ++i) {
            auto col = [&](int k) { return m_Liste.itemText(i, k); };
            // Four digits whatever the cell holds: "0007" with a change mark behind it is cut to
            // "0007", and an empty cell gives "0000".
            const std::string couleur = (col(6) + "0000").substr(0, 4);
            const bool choisie = m_Liste.itemState(i, ui::LVIS_SELECTED) != 0;
            // Ten characters at fixed places: 0 active, 1 thawed, 2 type, 3 to 6 colour, 7 row
            // selected, 8 viewport, 9 unlocked. An active, thawed, interactive zone of colour 7,
            // not selected, thawed in the viewport and unlocked gives "11I0007011". The loading
            // half below reads the same places, so both must change together.
            const std::string drapeaux = premier(col(2)) + premier(col(3)) + premier(col(5)) + couleur +
                                         (choisie ? "1" : "0") + premier(col(10)) + premier(col(4));
            // Date and size are stored as one text; the loading half splits it again after 19
            // characters.
            table.push_back(zone_entree(col(0), col(1), drapeaux, col(9), col(7) + col(8), true));
            const std::string actif = col(2), gel = col(3), verrou = col(4), teinte = col(6), fenetre = col(10);
            // Only cells changed by the user are applied. A cell marked as differing keeps the
            // layers as they are, so a plain save does not override what was done in the drawing.
            const bool mActif = marque(actif, kChange), mGel = marque(gel, kChange), mVerrou = marque(verrou, kChange),
                       mTeinte = marque(teinte, kChange), mFenetre = papier && marque(fenetre, kChange);
            // The viewport mark is tested here without regard to paper space, so that a row
            // carrying it still reaches the cleaning of the marks at the end of the loop.
            if (!(mActif || mGel || mVerrou || mTeinte || marque(fenetre, kChange))) continue;
            cad::ObjectPtr<cad::Viewport> v(vue, cad::OpenMode::Read);
            if (!parZone) parZone.emplace(db);
            // The snapshot gives only the ids here; the present state is read from the layer just
            // opened.
            for (const EtatCalque& e : parZone->de(col(1))) {
                const cad::ObjectId id = e.id;
                cad::ObjectPtr<cad::LayerTableRecord> l(id, cad::OpenMode::Write);
                if (!l) continue;
                // Unlocked before the other changes, locked after them.
                if (mVerrou && verrou[0] != '0' && l->isLocked()) l->setIsLocked(false), change = true;
                // Switching on or off does not set change, so on its own it does not lead to a
                // regeneration.
                if (mActif) l->setIsOff(actif[0] == '0');
                if (mGel) {
                    const bool geler = gel[0] == '0';
                    // Written only when it differs: an unchanged layer does not trigger the
                    // regeneration.
                    if (l->isFrozen() != geler) l->setIsFrozen(geler), change = true;
                }
                // Only collected here, because the viewport is open for reading; the whole lists
                // are applied after the loop.
                if (mFenetre && v && v->isLayerFrozenInViewport(id) != (fenetre[0] == '0'))
                    (fenetre[0] == '0' ? aGeler : aLiberer).push_back(id);
                if (mTeinte) {
                    // atoi stops at the change mark. Colour 0 or a number above 255 gives each
                    // layer its own colour back from the carto, so the layers of one zone may end
                    // up with different colours.
                    const int c = std::atoi(teinte.c_str());
                    l->setColorIndex(c > 0 && c < 256 ? c : couleurCarto(sys::fromUtf16(l->name())));
                    change = true;
                }
                if (mVerrou && verrou[0] == '0' && !l->isLocked()) l->setIsLocked(true), change = true;
            }
            // Cutting the cells to their width, four characters for the colour and one for the
            // states, drops the marks now that the changes are applied.
            for (int k : {2, 3, 4, 6, 10}) {
                const std::string t = col(k);
                if (!t.empty()) m_Liste.setItemText(i, k, k == 6 ? t.substr(0, 4) : t.substr(0, 1));
            }
        }
        // The viewport is opened for writing once, after the reading handles of the loop are gone.
        // Freezing comes last, so a layer that is in both lists ends up frozen.
        if (!aGeler.empty() || !aLiberer.empty()) {
            cad::ObjectPtr<cad::Viewport> v(vue, cad::OpenMode::Write);
            if (v) {
                if (!aLiberer.empty()) v->thawLayersInViewport(aLiberer);
                if (!aGeler.empty()) v->freezeLayersInViewport(aGeler);
                change = true;
            }
        }
        // One regeneration for all the rows, and only if something that needs it was changed.
        if (change) {
            cad::ResBuf* r = cad::newRbString(cad::RTSTR, u"_regen");
            cad::commandS(r);
            cad::relRb(r);
        }
        // Replaced only after the loop, so the table has one entry for each row, in the order of
        // the rows.
        m_Zones = table;
        EcritTable();
        MajEtat(1);
        return n;
    }

    // The loading half starts here. The space is remembered because windowProc needs to know, at
    // closing, whether the width of column 10 was a real one.
    m_EspacePapier = papier;
    m_Liste.deleteAllItems();
    m_Liste.setExtendedStyle(m_Liste.extendedStyle() | ui::LVS_EX_GRIDLINES | ui::LVS_EX_FULLROWSELECT |
                             ui::LVS_EX_LABELTIP);
    // An ordinary refresh keeps the columns and the widths the user gave them; DoModal asks for
    // the rebuild through the flag.
    if (m_RefaitColonnes || m_Liste.columnCount() == 0) {
        while (m_Liste.columnCount() > 0) m_Liste.deleteColumn(0);
        const char* titres[11] = {"Nom Fichiers", "Zone", "Actif", "Geler/Lib", "Vérouiller", "Type",
                                  "Couleur", "Date Sauve", "Taille", "Titre", "Fen Gel/Lib"};
        m_NbColonnes = papier ? 11 : 10;
        // All eleven columns are made in either space, so that cell numbers mean the same
        // everywhere. Outside paper space column 10 gets no title and width 0; inside it, its
        // saved width is held between 0 and 100.
        for (int k = 0; k < 11; ++k) {
            const bool fenetre = k == 10;
            const int largeur = fenetre ? (papier ? std::min(std::max(m_Largeurs[10], 0), 100) : 0) : m_Largeurs[k];
            m_Liste.insertColumn(k, fenetre && !papier ? "" : titres[k], ui::LVCFMT_LEFT, largeur);
        }
        // Also lets the mouse hook work again, since it stands aside while the flag is set.
        m_RefaitColonnes = 0;
    }
    LitTable();
    MajEtat(0);
    // Completes a short option string to five characters: none or one is replaced by "10101", "11"
    // becomes "11101", "110" becomes "11001". A string of four is left so and the fifth box is
    // then unchecked.
    if (m_Options.size() < 2) m_Options = "10101";
    else if (m_Options.size() < 3) m_Options += "101";
    else if (m_Options.size() < 4) m_Options += "01";
    // The list can exist without this dialog, in which case there are no boxes to set. The lowest
    // bit of the character gives the state, "1" being odd and "0" even.
    if (isWindow())
        for (int i = 0; i < 5; ++i)
            checkButton(kOptions[i], i < static_cast<int>(m_Options.size()) ? (m_Options[i] & 1) : 0);
    // A moved project: the zone files follow the project folder.
    const std::string projet = DOS::GetPName(chtdef.m_NomCht.c_str(), "UR");
    if (!sys::equalsNoCase(projet, m_RepBase)) {
        if (projet.size() > 3 && m_RepBase.size() > 3)
            for (std::string& e : m_Zones)
                for (size_t p = 0; (p = trouveSansCasse(e, m_RepBase, p)) != std::string::npos; p += projet.size())
                    e.replace(p, m_RepBase.size(), projet);
        if (projet.size() > 3) m_RepBase = projet;
        MajEtat(1);
        EcritTable();
    }
    int n = 0;
    zone_champs c;
    // In paper space each zone has its viewport layer, made before the walk.
    std::vector<cad::ObjectId> calquesVue(m_Zones.size());
    // Zone "Z1" gets the layer "Z1$_VIEW". Its prefix puts it among the layers of the zone, so it
    // has to exist before parZone takes its snapshot below.
    if (papier)
        for (size_t i = 0; i < m_Zones.size(); ++i)
            if (zone_decoupe(m_Zones[i], c)) tbl_layer_id((c.zone + "$_VIEW").c_str(), &calquesVue[i], 1, db);
    const CalquesParZone parZone(db);
    for (size_t i = 0; i < m_Zones.size(); ++i) {
        // An entry that cannot be split is left out of the list; from there on the row number n
        // and the table index i are no longer equal.
        if (!zone_decoupe(m_Zones[i], c)) continue;
        const cad::ObjectId calqueVue = calquesVue[i];
        const int r = m_Liste.insertItem(n, c.fichier);
        // The flag string must have its ten characters: the places up to 9 are read below without
        // a test of the length.
        const std::string d = c.drapeaux;
        // In column order, which is not the order of the flags: the lock comes from place 9 and
        // the type from place 2. The date text is split after 19 characters, the rest being the
        // size.
        std::string cellules[11] = {c.fichier,       c.zone,           d.substr(0, 1),      d.substr(1, 1),
                                    d.substr(9, 1),  d.substr(2, 1),   d.substr(3, 4),      c.date.substr(0, 19),
                                    c.date.size() > 19 ? c.date.substr(19) : std::string(), c.titre, ""};
        if (papier) {
            // This state is taken from the drawing, through the zone's "$_VIEW" layer, and not
            // from the flag saved at place 8. Without a current viewport the cell shows thawed.
            cad::ObjectPtr<cad::Viewport> v(vue, cad::OpenMode::Read);
            cellules[10] = v && !calqueVue.isNull() && v->isLayerFrozenInViewport(calqueVue) ? "0" : "1";
        }
        // Keeps the index in m_Zones with the row, as the two can differ after an entry was
        // skipped.
        m_Liste.setItemData(r, i);
        if (d[7] == '1') m_Liste.setItemState(r, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
        // A number above 255 is no fixed colour and counts as 0; the colours of the layers are
        // then not compared.
        int couleur = std::atoi(d.substr(3, 4).c_str());
        if (couleur >= 256) couleur = 0;
        // The first layer that differs marks each state once.
        cad::ObjectPtr<cad::Viewport> v(vue, cad::OpenMode::Read);
        // One flag for each compared state: active, thawed, unlocked, viewport, colour. A zone
        // with many differing layers thus gets one mark in a cell, not one for each layer.
        bool vu[5] = {};
        for (const EtatCalque& l : parZone.de(c.zone)) {
            auto note = [&](int k, int cellule, bool differe) {
                if (!vu[k] && differe) cellules[cellule] += kDiffere, vu[k] = true;
            };
            // The cells say "1" for the normal state and the layers say true for off, frozen or
            // locked, hence the comparison with '0'. A cell "0" with a layer that is on gives
            // false against true, and the cell is marked.
            note(0, 2, l.eteint != (d[0] == '0'));
            note(1, 3, l.gele != (d[1] == '0'));
            note(2, 4, l.verrouille != (d[9] == '0'));
            if (papier && v) note(3, 10, v->isLayerFrozenInViewport(l.id) != (cellules[10][0] == '0'));
            if (couleur > 0) note(4, 6, l.couleur != couleur);
        }
        // Column 0 was filled by insertItem. The others are written only now because the
        // comparison may have added marks to them.
        for (int k = 1; k < 11; ++k) m_Liste.setItemText(r, k, cellules[k]);
        ++n;
    }
    return n;
}

// Gives the clicked column the opposite of the clicked cell on all the selected rows, so rows with
// mixed states end up equal. Only cell texts change here, with the change mark; the drawing
// follows at the next MajListe(1). Returns 0 for a zone of type "C", else 1.
int GestionZone::ClicCellule(int ligne, int colonne)
{
    if (ligne < 0 || ligne >= m_Liste.itemCount()) return 1;
    const std::string clique = m_Liste.itemText(ligne, colonne);
    std::string nouveau;
    switch (colonne) {
    case 2:
    case 3:
    case 4:
    case 10:
        // Tests the first character only, so marks behind it do not matter: "0" with a difference
        // mark becomes "1" with a change mark.
        nouveau = std::string(clique.rfind('0', 0) == 0 ? "1" : "0") + kChange;
        for (int i = m_Liste.nextItem(-1, ui::LVNI_SELECTED); i >= 0; i = m_Liste.nextItem(i, ui::LVNI_SELECTED))
            m_Liste.setItemText(i, colonne, nouveau);
        break;
    case 5: {
        // Type "C" cannot be changed by a click; the loop below also leaves such rows alone when
        // they are part of the selection.
        if (clique.rfind('C', 0) == 0) return 0;
        nouveau = std::string(clique.rfind('I', 0) == 0 ? "Lecture" : "Interactif") + kChange;
        for (int i = m_Liste.nextItem(-1, ui::LVNI_SELECTED); i >= 0; i = m_Liste.nextItem(i, ui::LVNI_SELECTED)) {
            const std::string t = m_Liste.itemText(i, 5);
            if (t.rfind('I', 0) == 0 || t.rfind('L', 0) == 0) m_Liste.setItemText(i, 5, nouveau);
        }
        break;
    }
    case 6: {
        // Keeps the mouse hook away while the colour dialog is up.
        m_RefaitColonnes = 1;
        cad::ResBuf* a = cad::newRbString(cad::RTSTR, u"acad_colordlg");
        // The colour dialog opens on the colour of the clicked cell.
        cad::rbAppend(a, cad::rbShort(cad::RTSHORT, static_cast<short>(std::atoi(clique.c_str()))));
        cad::ResBuf* r = nullptr;
        // A cancelled dialog gives no number, and the rows then stay as they were.
        if (cad::invoke(a, &r) == cad::RTNORM && r && (r->restype == cad::RTSHORT || r->restype == cad::RTLONG)) {
            int c = r->restype == cad::RTSHORT ? r->resval.rint : static_cast<int>(r->resval.rlong);
            // An answer of 256 or more, such as "by layer", is kept as 0, which stands for no
            // fixed colour.
            if (c >= 256) c = 0;
            char t[16];
            // Colour 5 is written as "0005" and the change mark, the four digits the save cuts out
            // again.
            std::snprintf(t, sizeof t, "%04d%c", c, kChange);
            for (int i = m_Liste.nextItem(-1, ui::LVNI_SELECTED); i >= 0;
                 i = m_Liste.nextItem(i, ui::LVNI_SELECTED))
                m_Liste.setItemText(i, 6, t);
        }
        cad::relRb(a);
        if (r) cad::relRb(r);
        m_RefaitColonnes = 0;
        break;
    }
    default:
        break;
    }
    m_Liste.invalidate();
    return 1;
}

// The row with the focus, else the first selected one, else -1; callers have to test for -1.
int GestionZone::LigneMarquee() const
{
    const int f = m_Liste.nextItem(-1, ui::LVNI_FOCUSED);
    return f >= 0 ? f : m_Liste.nextItem(-1, ui::LVNI_SELECTED);
}

// Does nothing for a zone of type "L": a read-only zone cannot become the current one. The row
// menu disables its entry by the same rule.
void GestionZone::PlaceZoneCourante()
{
    const int i = LigneMarquee();
    if (i < 0 || m_Liste.itemText(i, 5).rfind('L', 0) == 0) return;
    FixeZoneCourante(m_Liste.itemText(i, 1));
    m_Liste.invalidate();
}

void GestionZone::SelectionneTout()
{
    for (int i = 0; i < m_Liste.itemCount(); ++i) m_Liste.setItemState(i, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
}

// The last argument limits the change to the selection bit, so the focus stays on its row.
void GestionZone::InverseSelection()
{
    for (int i = 0; i < m_Liste.itemCount(); ++i)
        m_Liste.setItemState(i, m_Liste.itemState(i, ui::LVIS_SELECTED) ? 0 : ui::LVIS_SELECTED, ui::LVIS_SELECTED);
}

void GestionZone::Explorateur()
{
    int i = LigneMarquee();
    // The folder of the marked row's file, or that of the project when the list has no marked row.
    std::string chemin = i >= 0 ? m_Liste.itemText(i, 0) : chtdef.m_NomCht;
    if (chemin.size() <= 2) return;
    explorateur(DOS::GetPName(chemin.c_str(), "UR"));
}

// Imposes the states shown on the layers. All the active, thawed and unlocked cells are marked as
// changed, which makes MajListe(1) apply them even where the user touched nothing; the reload then
// compares again. Colours and viewport states are not imposed.
void GestionZone::ValideEtat()
{
    for (int i = 0; i < m_Liste.itemCount(); ++i)
        for (int k : {2, 3, 4}) m_Liste.setItemText(i, k, premier(m_Liste.itemText(i, k)) + kChange);
    MajListe(1);
    MajListe(0);
}

// Works on all the rows, selected or not. Only the cells change; the layers follow at the next
// save of the list.
void GestionZone::InverseActif()
{
    for (int i = 0; i < m_Liste.itemCount(); ++i)
        m_Liste.setItemText(i, 2, std::string(m_Liste.itemText(i, 2).rfind('0', 0) == 0 ? "1" : "0") + kChange);
}

// Changes the names in the zone table only; no file is converted or renamed here. "PLAN.DXF"
// becomes "PLAN.DWG", and so does "PLAN.DXFA"; other names are left alone.
void GestionZone::DxfVersDwg()
{
    for (int i = m_Liste.nextItem(-1, ui::LVNI_SELECTED); i >= 0; i = m_Liste.nextItem(i, ui::LVNI_SELECTED)) {
        std::string f = m_Liste.itemText(i, 0);
        if (finitPar(f, ".DXF")) f.replace(f.size() - 4, 4, ".DWG");
        else if (finitPar(f, ".DXFA")) f.replace(f.size() - 5, 5, ".DWG");
        else continue;
        m_Liste.setItemText(i, 0, f);
    }
    MajListe(1);
    MajListe(0);
}

// The way back of DxfVersDwg, again for the names only. A name that was ".DXFA" comes back as
// ".DXF".
void GestionZone::DwgVersDxf()
{
    for (int i = m_Liste.nextItem(-1, ui::LVNI_SELECTED); i >= 0; i = m_Liste.nextItem(i, ui::LVNI_SELECTED)) {
        std::string f = m_Liste.itemText(i, 0);
        if (!finitPar(f, ".DWG")) continue;
        f.replace(f.size() - 4, 4, ".DXF");
        m_Liste.setItemText(i, 0, f);
    }
    MajListe(1);
    MajListe(0);
}

// Hands the colours out in turn to the selected rows, starting again when the list is used up. As
// with a click, they reach the layers at the next save of the list.
void GestionZone::CouleursAlternees()
{
    std::vector<int> couleurs = {1, 2, 3, 4, 5, 6, 11, 7, 45, 103, 151, 9};
    char reglage[2000] = "";
    // A setting of more than five characters replaces the built-in colours as a whole.
    if (DOS::Gets_ini("TAVIK", "GENERAL", "LR", "COULEUR_ZONE", reglage, sizeof reglage) > 5 &&
        std::strlen(reglage) > 5) {
        couleurs.clear();
        // The first 100 numbers; the rest are left out.
        for (const char* p = reglage; *p && couleurs.size() < 100;) {
            // atoi stops at the comma, so "1,3,5,7" gives 1, 3, 5 and 7.
            couleurs.push_back(std::atoi(p));
            p = std::strchr(p, ',');
            if (!p) break;
            ++p;
        }
    }
    // Marks the end of the cycle: reaching a 0 sends k back to the start. A 0 further on in the
    // setting therefore shortens the cycle, "1,3,0,5" giving 1, 3, 1, 3.
    couleurs.push_back(0);
    size_t k = 0;
    for (int i = m_Liste.nextItem(-1, ui::LVNI_SELECTED); i >= 0; i = m_Liste.nextItem(i, ui::LVNI_SELECTED)) {
        if (couleurs[k] == 0) k = 0;
        char t[16];
        std::snprintf(t, sizeof t, "%04d%c", couleurs[k++], kChange);
        m_Liste.setItemText(i, 6, t);
    }
}

// Offers the files of all the rows as a saved list. DListFich is used here without being shown,
// only for its list and its normalisation.
void GestionZone::SauveListe()
{
    const std::string dossier = DOS::GetPName(chtdef.m_NomCht.c_str(), "UR");
    DListFich l("Sauver Liste de Fichier des Zones",
                "AutoCad Dxf,Dwg..|*.dxf;*.dwg;*.klt|AutoCad Dxf|*.dxf|AutoCad Dwg|*.dwg||", dossier.c_str(), nullptr);
    for (int i = 0; i < m_Liste.itemCount(); ++i) l.m_Liste.push_back("X=" + m_Liste.itemText(i, 0));
    // Turns the "X=" paths into folder entries followed by marked files, the form in which lists
    // are saved.
    l.TrieListe();
    // Place 1 of the header is the name of the list; a blank stands there until the variable
    // dialog.
    if (l.m_Liste.size() > 1) l.m_Liste[1] = " ";
    DialModifVar(&chtdef, l.m_Liste, "Sauver une liste de fichiers (relatif aux zones chargées)");
}

// The menu gives 1 or 2, passed on as the kind of loading, and 0 when it is closed without a
// choice.
void GestionZone::MenuCadastre()
{
    ui::Menu m;
    m.appendItem(ui::MF_STRING, 1, "Ouvrir le répertoire Zones Cadastre");
    m.appendItem(ui::MF_STRING, 2, "Ajouter les Fichiers Cadastre Contenant le Centre écran");
    const ui::Point p = ui::getCursorPos();
    const int choix = ui::trackPopupMenu(m, ui::TPM_RETURNCMD, p.x, p.y, hwnd());
    if (choix > 0) ChargeCadastre(choix);
}

// Ends the dialog with an action code between 100 and 200, which SZ passes to ActionZone once the
// window is gone and the drawing can be worked in.
void GestionZone::FinAction(int code, int ligne)
{
    // Codes from 102 on act on a target zone. Its name is kept in m_ZoneCible because the rows no
    // longer exist when the action runs. Without a given row, the marked one is taken.
    if (code >= 102) {
        if (ligne < 0) ligne = LigneMarquee();
        if (ligne >= 0) m_ZoneCible = m_Liste.itemText(ligne, 1);
    }
    // Saves the list and the options before closing; if that fails, the dialog stays open.
    if (updateData(true)) endDialog(code);
}

// Opens the menu of the row under the pointer. A click below the last row gives -1 and no menu.
void GestionZone::MenuZone(int ligne)
{
    if (ligne < 0) return;
    const std::string zone = m_Liste.itemText(ligne, 1);
    ui::Menu m;
    struct Article {
        int id;
        const char* texte;
    } articles[] = {
        {ID_PLACE, "Se placer en Zone Courante '%Z'"},
        {0, nullptr},
        {IDC_SAUVER, "SAUVER Zone(s) sélectionnée(s)"},
        {IDC_VIDER, "VIDER Zone(s) sélectionnée(s)"},
        {ID_SAUVE_VIDE, "SAUVER + VIDER Zone(s) sélectionnée(s)"},
        {ID_RECHARGE, "Recharger Zone(s) sélectionnée(s) à partir du DISQUE"},
        {0, nullptr},
        {ID_REAFFECTE_ZONES, "Réaffecter Zone(s) sélectionnée(s) dans autre Zone"},
        {ID_REAFFECTE, "Réaffecter ENTITES à Sélectionner dans cette zone '%Z'"},
        {ID_CLIPPE, "Réaffecter ENTITES par Clippage dans cette zone '%Z'"},
        {ID_COPIE, "Copier ENTITE(S) à Sélectionner dans cette zone '%Z'"},
        {ID_COPIE_CLIPPE, "Copier ENTITE(S) à Clipper par polygone dans cette zone '%Z'"},
        {0, nullptr},
        {ID_EDITE, "Editer / Modifier Cette Ligne (Zone '%Z')"},
        {ID_INVERSE_ACTIF, "Inverser Actif/Inactif de toutes les zones"},
    };
    for (const Article& a : articles) {
        if (!a.id) {
            m.appendItem(ui::MF_SEPARATOR);
            continue;
        }
        std::string t = a.texte;
        // Puts the zone's name in place of "%Z" in the menu texts.
        for (size_t p; t.size() > 3 && (p = t.find("%Z")) != std::string::npos;) t.replace(p, 2, zone);
        m.appendItem(ui::MF_STRING, a.id, t);
    }
    if (m_Liste.itemText(ligne, 5).rfind('L', 0) == 0) m.enableItem(ID_PLACE, false);
    const ui::Point p = ui::getCursorPos();
    // The choice comes back as the return value and is handled here, without a WM_COMMAND that
    // would also reach the button handlers.
    switch (ui::trackPopupMenu(m, ui::TPM_RETURNCMD | ui::TPM_RIGHTBUTTON, p.x, p.y, hwnd())) {
    case ID_PLACE:
        PlaceZoneCourante();
        break;
    case IDC_SAUVER:
        SauveZones();
        break;
    case IDC_VIDER:
        VideZones();
        break;
    // Saving comes first, as emptying takes the zones' content out of the drawing.
    case ID_SAUVE_VIDE:
        SauveZones();
        VideZones();
        break;
    case ID_RECHARGE:
        RechargeZones();
        break;
    case ID_REAFFECTE_ZONES:
        ReaffecteZones();
        MajListe(0);
        break;
    // The next four choices need the drawing: the dialog closes with codes 102 to 105 and takes
    // the clicked row as the target.
    case ID_REAFFECTE:
        FinAction(102, ligne);
        break;
    case ID_COPIE:
        FinAction(103, ligne);
        break;
    case ID_CLIPPE:
        FinAction(104, ligne);
        break;
    case ID_COPIE_CLIPPE:
        FinAction(105, ligne);
        break;
    case ID_EDITE:
        EditeLigne();
        break;
    case ID_INVERSE_ACTIF:
        InverseActif();
        break;
    default:
        break;
    }
}

// --- The window.

int GestionZone::DoModal()
{
    // Makes the first MajListe(0) lay out the columns again, since the space, and with it column
    // 10, may have changed since the last showing.
    m_RefaitColonnes = 1;
    aide_fonction_def(u"GESZ_SZ", "VEK", "GestionDesZones");
    setTemplate(modele());
    // A list made apart from the dialog (the actions' own) gives way.
    if (m_Liste.isWindow() && ui::Window(m_Liste.parent()).id() != IDD) m_Liste.destroy();
    return static_cast<int>(doModal());
}

// Runs in both directions: it fills the window when the dialog opens, and reads it back when
// updateData(true) is called, as FinAction does.
void GestionZone::doDataExchange(ui::DataExchange& dx)
{
    // Attaches the list to the control of the present window. The object outlives the window, so
    // it is attached again at each showing.
    if (!m_Liste.isWindow() || m_Liste.hwnd() != item(IDC_LISTE)) m_Liste.subclass(item(IDC_LISTE));
    MajListe(dx.saving() ? 1 : 0);
    ui::ddxText(dx, IDC_XDATA, m_FiltreXdata);
    if (dx.saving()) {
        // An empty filter is kept as "*", so m_FiltreXdata is not empty after a save.
        if (m_FiltreXdata.empty()) m_FiltreXdata = "*";
        for (char& c : m_FiltreXdata) c = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(c)));
        // Needed again although MajListe(1) already did it: that call ran before the new filter
        // was read from its box.
        MajEtat(1);
    }
}

bool GestionZone::onInitDialog()
{
    // Set before the hooks, which do nothing for the dialog while it is null.
    s_Ouvert = this;
    const int fil = sys::getCurrentThreadId();
    // Limited to the host's own thread, so input to other programs does not pass through the
    // hooks.
    s_HookSouris = sys::setWindowsHookEx(sys::WH_MOUSE, hookSouris, fil);
    s_HookClavier = sys::setWindowsHookEx(sys::WH_KEYBOARD, hookClavier, fil);
    ui::Rect r;
    if (placementLu(r)) move(r);

    handleCommand(IDC_NOUVELLES, ui::BN_CLICKED, [this] { NouvellesZones(); });
    handleCommand(IDC_DUPLIC, ui::BN_CLICKED, [this] { ModeDuplication(); });
    handleCommand(IDC_CHARGER, ui::BN_CLICKED, [this] { FinAction(101); });
    handleCommand(IDC_COURANTE, ui::BN_CLICKED, [this] { FinAction(100); });
    handleCommand(IDC_SAUVER, ui::BN_CLICKED, [this] { SauveZones(); });
    handleCommand(IDC_VIDER, ui::BN_CLICKED, [this] { VideZones(); });
    handleCommand(IDC_INVERSER, ui::BN_CLICKED, [this] { InverseSelection(); });
    handleCommand(IDC_TOUT, ui::BN_CLICKED, [this] { SelectionneTout(); });
    handleCommand(IDC_EXPLORATEUR, ui::BN_CLICKED, [this] { Explorateur(); });
    handleCommand(IDC_VALIDE, ui::BN_CLICKED, [this] { ValideEtat(); });
    handleCommand(IDC_SAUVE_LISTE, ui::BN_CLICKED, [this] { SauveListe(); });
    handleCommand(IDC_AIDE, ui::BN_CLICKED, [] { aide_vek("GESZ_SZ", nullptr); });
    handleCommand(IDC_DXF_DWG, ui::BN_CLICKED, [this] { DxfVersDwg(); });
    handleCommand(IDC_DWG_DXF, ui::BN_CLICKED, [this] { DwgVersDxf(); });
    handleCommand(IDC_ALTERNEES, ui::BN_CLICKED, [this] { CouleursAlternees(); });
    handleCommand(IDC_CADASTRE, ui::BN_CLICKED, [this] { MenuCadastre(); });
    for (int i = 0; i < 5; ++i)
        handleCommand(kOptions[i], ui::BN_CLICKED, [this, i] {
            // Brings a short option string to five characters first, so that index i exists.
            m_Options.resize(std::max<size_t>(m_Options.size(), 5), '0');
            m_Options[i] = isButtonChecked(kOptions[i]) ? '1' : '0';
        });
    handleMessage(ui::WM_HELP, [](ui::WParam, ui::LParam) -> ui::LResult {
        aide_vek("GESZ_SZ", nullptr);
        return 1;
    });
    handleMessage(ui::WM_DROPFILES, [this](ui::WParam w, ui::LParam) -> ui::LResult {
        // Only a container for the dropped paths; its dialog is not shown.
        DListFich l(nullptr, nullptr, nullptr, nullptr);
        const int n = l.AjouteDeposes(w);
        // Releases the drop, so it has to come after AjouteDeposes has read the paths.
        ui::dragFinish(w);
        if (n > 0) {
            // Saves the pending edits first: the rebuild after the loading starts from the table
            // and would lose them.
            MajListe(1);
            ChargeFichiers(&l);
            MajListe(0);
            m_Liste.invalidate();
        }
        return 0;
    });
    handleMessage(ui::WM_DRAWITEM, [this](ui::WParam, ui::LParam l) -> ui::LResult {
        const auto* d = reinterpret_cast<const ui::DrawItemStruct*>(l);
        if (!d || d->ctlType != ui::ODT_LISTVIEW || static_cast<int>(d->ctlId) != IDC_LISTE) return 0;
        dessineLigne(*this, *d);
        return 1;
    });
    // Bits 2 and 4 are Ctrl and Shift. Clicks with these keys serve to select rows and must not
    // change a state.
    auto sansTouches = [](unsigned drapeaux) { return !(drapeaux & (2 | 4)); };
    // The way of a click with at most one row selected or on an unselected row; clicks inside a
    // multiple selection arrive through the mouse hook instead.
    handleNotify(IDC_LISTE, ui::NM_CLICK, [this, sansTouches](const ui::NmHdr& h) -> ui::LResult {
        const auto& a = reinterpret_cast<const ui::NmItemActivate&>(h);
        if (sansTouches(a.uKeyFlags) && a.iItem >= 0) ClicCellule(a.iItem, a.iSubItem);
        return 0;
    });
    handleNotify(IDC_LISTE, ui::NM_DBLCLK, [this, sansTouches](const ui::NmHdr& h) -> ui::LResult {
        const auto& a = reinterpret_cast<const ui::NmItemActivate&>(h);
        if (!sansTouches(a.uKeyFlags) || a.iItem < 0) return 0;
        // A double click on the zone name makes the zone current; on the file, the lock or the
        // size it opens the row for editing.
        if (a.iSubItem == 1) PlaceZoneCourante();
        else if (a.iSubItem == 0 || a.iSubItem == 4 || a.iSubItem == 8) EditeLigne();
        return 0;
    });
    handleNotify(IDC_LISTE, ui::NM_RCLICK, [this, sansTouches](const ui::NmHdr& h) -> ui::LResult {
        const auto& a = reinterpret_cast<const ui::NmItemActivate&>(h);
        if (sansTouches(a.uKeyFlags)) MenuZone(a.iItem);
        return 0;
    });
    // Called after the handlers are in place. The base class runs the first data exchange, which
    // attaches the list and fills it.
    CDialog::onInitDialog();
    setExStyle(exStyle() | ui::WS_EX_ACCEPTFILES);
    return true;
}

ui::LResult GestionZone::windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam)
{
    // At WM_DESTROY the child windows still exist, the last moment at which the column widths can
    // be read.
    if (message == ui::WM_DESTROY) {
        placementSauve(screenRect());
        // The user's widths kept for the next showing.
        for (int k = 0; k < m_Liste.columnCount() && k < 11; ++k)
            if (k < 10 || m_EspacePapier) m_Largeurs[k] = m_Liste.columnWidth(k);
        // The hooks go before s_Ouvert is cleared and before the list is detached, as they use
        // both.
        if (s_HookSouris) sys::unhookWindowsHookEx(s_HookSouris);
        if (s_HookClavier) sys::unhookWindowsHookEx(s_HookClavier);
        s_HookSouris = s_HookClavier = 0;
        s_Ouvert = nullptr;
        m_Liste.unsubclass();
    }
    if (message == ui::WM_COMMAND && (wParam & 0xFFFF) == kCommandeCellule) {
        // A posted click may still arrive while the window is closing, hence the test.
        if (s_Ouvert) s_Ouvert->ClicCellule(static_cast<int>(lParam / 100), static_cast<int>(lParam % 100));
        return 0;
    }
    return CDialog::windowProc(message, wParam, lParam);
}

// --- The command.

void SZ()
{
    // Without an open project there are no zones to show; the command leads to the opening of one
    // and stops, to be started again by the user.
    if (chtdef.m_NomCht.size() < 2) {
        sd_ini(0, 0);
        SOPENDWG();
        return;
    }
    GestionZone* g = gestion_zone_cree(cad::curDocument());
    if (!g) return;
    // The dialog closes for each action that needs the drawing and opens again after it. OK and
    // Cancel give codes below 100 and end the loop, as does an action that returns 0.
    for (;;) {
        const int r = g->DoModal();
        if (r < 100 || r > 200 || !g->ActionZone(r)) break;
    }
    S_LIMITES();
}
