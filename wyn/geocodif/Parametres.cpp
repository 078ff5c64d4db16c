// The geocodification parameters: the record, its storage in the drawing
// and the chantier, and the parameters dialog.
#include "wyn/geocodif/Parametres.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fundal/strings/STR.h"
#include "geomesure/windows/CDialGeomesure.h"
#include "platform/sys/encoding.h"
#include "platform/sys/window.h"
#include "platform/ui/Controls.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/geocodif/Geocodif.h"
#include "wyn/geocodif/Pages.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Invites.h"
#include "wyn/geocodif/CDialCodif.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/vectorbase/Dictionnaire.h"

// Keeps the geocodification settings in a single object that is also their modal dialog, and
// converts them to and from a "key=value;" string. codif_param_cree must run first;
// codif_param_charge then reads the string from the drawing, or else from the chantier, and
// codif_param_sauve writes it back. Height and tolerance are held as text and converted on use;
// Calcule derives them from the scale when cH and cT ask for it. The flag initialise, set by
// codif_param_auto and by onOK, tells codif_param_pret whether the dialog still has to be opened.
const int CDialParamCodif::kEchelles[kNbEchelles] = {50,    100,   200,   500,    1000,   1250,   2000,   2500,
                                                     5000,  10000, 20000, 25000, 50000, 100000, 200000, 250000};
// Owned by codif_param_cree and codif_param_detruit. The other codif_param_ functions test it for
// null and then do nothing.
CDialParamCodif* g_pParamCodif = nullptr;

namespace {

// 1032, 1033 and 1034 are repeated in Pages.cpp, which fills those combos itself; change them in
// both places.
enum : int {
    IDC_HAUTEUR = 1000, IDC_TOLERANCE = 1001, IDC_ZS = 1003, IDC_ZP = 1004, IDC_ZC = 1005, IDC_ZD = 1006,
    IDC_DIR_DCI = 1106, IDC_DIR_DCF = 1107, IDC_WT = 1032, IDC_WS = 1033, IDC_WL = 1034, IDC_MENU = 1241,
    IDC_BT_HAUTEUR = 1239, IDC_BT_TOLERANCE = 1240, IDC_CH = 1306, IDC_ECHELLE = 1307, IDC_CT = 1309,
    IDC_BLOC = 1312, IDC_ENTITES = 1313, IDC_NUM = 1314, IDC_DCI = 1318, IDC_DCF = 1319, IDC_ALTI = 1320,
};

ui::DialogTemplate modele()
{
    using namespace ui;
    std::vector<ControlSpec> c;
    c.push_back(label(-1, "Table WAU", 6, 8, 60, 10));
    // An editable combo, so a table outside the list can be typed; the two page combos below
    // accept list entries only.
    c.push_back(comboBox(IDC_WT, 70, 6, 160, 120, CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP));
    c.push_back(pushButton(IDC_MENU, "Menu>>", 236, 6, 40, 14));
    c.push_back(label(-1, "Page Symboles", 6, 26, 60, 10));
    c.push_back(comboBox(IDC_WS, 70, 24, 206, 120, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP));
    c.push_back(label(-1, "Page Lignes", 6, 44, 60, 10));
    c.push_back(comboBox(IDC_WL, 70, 42, 206, 120, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP));
    c.push_back(label(-1, "Echelle", 6, 62, 60, 10));
    c.push_back(comboBox(IDC_ECHELLE, 70, 60, 70, 160, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP));
    c.push_back(pushButton(IDC_BT_HAUTEUR, "H.TEXTE", 6, 80, 56, 14));
    c.push_back(editBox(IDC_HAUTEUR, 70, 80, 60, 12, WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP));
    c.push_back(checkBox(IDC_CH, "Auto", 136, 81, 40, 10));
    c.push_back(pushButton(IDC_BT_TOLERANCE, "Tol.Integre", 6, 98, 56, 14));
    c.push_back(editBox(IDC_TOLERANCE, 70, 98, 60, 12, WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP));
    c.push_back(checkBox(IDC_CT, "Auto", 136, 99, 40, 10));
    c.push_back(label(-1, "Base", 6, 118, 60, 10));
    c.push_back(editBox(IDC_DCI, 70, 116, 170, 12, WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP));
    c.push_back(pushButton(IDC_DIR_DCI, "Dir...", 244, 116, 32, 14));
    const struct {
        int id;
        const char* texte;
        int y;
    } zones[] = {{IDC_ZS, "Zone SEMI", 134}, {IDC_ZP, "Zone VISEES", 150}, {IDC_ZC, "Zone CI", 166}};
    for (const auto& z : zones) {
        c.push_back(label(-1, z.texte, 6, z.y + 2, 60, 10));
        c.push_back(editBox(z.id, 70, z.y, 80, 12, WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP));
    }
    c.push_back(label(-1, "Base Finale", 6, 184, 60, 10));
    c.push_back(editBox(IDC_DCF, 70, 182, 170, 12, WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP));
    c.push_back(pushButton(IDC_DIR_DCF, "Dir...", 244, 182, 32, 14));
    c.push_back(label(-1, "Zone CF", 6, 200, 60, 10));
    c.push_back(editBox(IDC_ZD, 70, 198, 80, 12, WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP));
    // WS_GROUP opens the radio group here. Entités must directly follow, because ddxRadio
    // exchanges the choice as a position counted from Bloc.
    c.push_back(radioButton(IDC_BLOC, "Bloc", 160, 136, 40, 10, WS_GROUP));
    c.push_back(radioButton(IDC_ENTITES, "Entités", 204, 136, 50, 10));
    c.push_back(checkBox(IDC_NUM, "NUM", 160, 152, 40, 10));
    c.push_back(checkBox(IDC_ALTI, "ALTI", 204, 152, 40, 10));
    c.push_back(defPushButton(IDOK, "OK", 170, 220, 50, 14));
    c.push_back(pushButton(IDCANCEL, "Annuler", 226, 220, 50, 14));
    return dialogTemplate(CDialParamCodif::IDD, "Paramètres de la GéoCodification", 282, 240, kModalDialogStyle,
                          std::move(c));
}

// On failure v is left as it was, which lets the caller keep the old value. Text after the digits
// is ignored, so "12abc" gives 12; a number too large for an int fails.
bool lit_entier(const std::string& t, int& v)
{
    const char* debut = t.data();
    const char* fin = debut + t.size();
    while (debut < fin && *debut == ' ') ++debut;
    // from_chars accepts neither leading blanks nor a '+', so both are stepped over by hand.
    if (debut < fin && *debut == '+') ++debut;
    int r = 0;
    const auto res = std::from_chars(debut, fin, r);
    if (res.ec != std::errc() || res.ptr == debut) return false;
    v = r;
    return true;
}

// Reads "0,5" and "0.5" alike, whatever the locale. Empty, unreadable or non-finite text gives 0,
// which Calcule takes as "to be computed".
double lit_reel(const std::string& t)
{
    std::string s = t;
    for (char& c : s)
        if (c == ',') c = '.';
    double v = 0;
    const char* debut = s.data();
    while (*debut == ' ' || *debut == '+') ++debut;
    const auto r = std::from_chars(debut, s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr != debut && std::isfinite(v) ? v : 0;
}

// A name shorter than two characters counts as no chantier.
bool chantier_ouvert() { return chtdef.m_NomCht.size() >= 2; }

}  // namespace

// Writes a '.' and five decimals in any locale: 0.5 gives "0.50000". A value too long for the
// buffer gives an empty string, which lit_reel reads back as 0.
std::string codif_reel(double v)
{
    char t[64];
    const auto r = std::to_chars(t, t + sizeof t, v, std::chars_format::fixed, 5);
    return r.ec == std::errc() ? std::string(t, r.ptr) : std::string();
}

CDialParamCodif::CDialParamCodif() : Dialog(modele()) {}

CDialParamCodif::~CDialParamCodif() = default;

std::string CDialParamCodif::ZoneValide(const std::string& nom)
{
    std::string r = nom;
    // Works on the raw buffer, so the string's length is taken again from the terminator
    // afterwards.
    STR::Espace(r.data());
    r.resize(std::strlen(r.c_str()));
    if (r.empty() || r.size() > 29) return {};
    // Tested on plain ASCII ranges, so accented letters are refused. "semi-1" gives "SEMI-1"; a
    // refused name gives an empty string, which callers take as the error.
    for (char& c : r) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || c == '_' || c == '-'))
            return {};
        if (u >= 'a' && u <= 'z') c = static_cast<char>(u - 'a' + 'A');
    }
    return r;
}

// Ec is a position in kEchelles, not a scale. An index outside the table reads as 1/500.
int CDialParamCodif::Echelle() const { return Ec >= 0 && Ec < kNbEchelles ? kEchelles[Ec] : 500; }

double CDialParamCodif::HauteurTexte() const { return lit_reel(sH); }

double CDialParamCodif::Tolerance() const { return lit_reel(sT); }

void CDialParamCodif::Calcule()
{
    // Index 3 is 1/500: the height becomes 500 / 200 * 0.2 = "0.50000" and the tolerance 500 *
    // 5e-5 = "0.02500".
    const double e = Echelle();
    // A value that is not a positive number is computed, and stays so.
    if (!(HauteurTexte() > 0)) cH = 1;
    if (!(Tolerance() > 0)) cT = 1;
    // A value whose flag is 0 is left alone, so one entered by hand survives a change of scale.
    if (cH) sH = codif_reel(e / 200 * 0.2);
    if (cT) sT = codif_reel(e * 5e-5);
}

std::string CDialParamCodif::ParamVersChaine() const
{
    std::string r;
    // Values are written as they are, with no escape. onOK therefore refuses ';' in the free
    // texts, and ZoneValide excludes it from zone names.
    auto ajoute = [&](const char* cle, const std::string& v) {
        if (!r.empty()) r += ';';
        r += cle;
        r += '=';
        r += v;
    };
    ajoute("WT", WT);
    ajoute("WS", WS);
    ajoute("WL", WL);
    // The position is saved, not the scale. Inserting or reordering entries of kEchelles would
    // change the meaning of records already stored.
    ajoute("Ec", std::to_string(Ec));
    ajoute("cH", std::to_string(cH));
    ajoute("cT", std::to_string(cT));
    ajoute("sH", sH);
    ajoute("sT", sT);
    ajoute("zS", zS);
    ajoute("zP", zP);
    ajoute("zC", zC);
    ajoute("zD", zD);
    ajoute("tD", std::to_string(tD));
    ajoute("cN", std::to_string(cN));
    ajoute("cA", std::to_string(cA));
    ajoute("DCI", DCI);
    ajoute("DCF", DCF);
    return r;
}

// Keys absent from the text keep their current value and unknown keys are ignored, so a partial or
// older record can be read over the existing one.
void CDialParamCodif::ChaineVersParam(const char* texte)
{
    if (!texte) return;
    const std::string t = texte;
    size_t debut = 0;
    while (debut <= t.size()) {
        size_t fin = t.find(';', debut);
        if (fin == std::string::npos) fin = t.size();
        const std::string champ = t.substr(debut, fin - debut);
        debut = fin + 1;
        // Anything shorter than a two-letter key and its '=' holds no setting.
        if (champ.size() < 3) continue;
        const std::string cle = champ.substr(0, 3);
        const std::string v = champ.substr(3);
        // Reports the field and leaves the member unchanged.
        auto refuse = [&] { _print("\nParamètre de Géocodification '%s' invalide : valeur gardée", champ.c_str()); };
        // Zones go through the same check as in the dialog: "zS=semi" stores SEMI, while "zS=a
        // b/c" keeps the previous zone.
        auto zone = [&](std::string& z) {
            const std::string n = ZoneValide(v);
            if (n.empty()) refuse();
            else z = n;
        };
        auto entier = [&](int& e) {
            if (!lit_entier(v, e)) refuse();
        };
        if (cle == "WT=") WT = v;
        else if (cle == "WS=") WS = v;
        else if (cle == "WL=") WL = v;
        else if (cle == "Ec=") entier(Ec);
        else if (cle == "cH=") entier(cH);
        else if (cle == "cT=") entier(cT);
        else if (cle == "sH=") sH = v;
        else if (cle == "sT=") sT = v;
        else if (cle == "zS=") zone(zS);
        else if (cle == "zP=") zone(zP);
        else if (cle == "zC=") zone(zC);
        else if (cle == "zD=") zone(zD);
        else if (cle == "tD=") entier(tD);
        else if (cle == "cN=") entier(cN);
        else if (cle == "cA=") entier(cA);
        else if (champ.compare(0, 4, "DCI=") == 0) DCI = champ.substr(4);
        else if (champ.compare(0, 4, "DCF=") == 0) DCF = champ.substr(4);
        if (fin == t.size()) break;
    }
    // Done after the loop, because the scale must be valid before Calcule uses it. Index 2 is
    // 1/200.
    if (Ec < 0 || Ec >= kNbEchelles) Ec = 2;
    // A text height or a tolerance of 0 must never reach the drawing.
    if (!(HauteurTexte() > 0) || !(Tolerance() > 0)) Calcule();
}

void codif_param_cree()
{
    // A second call keeps the existing object and its values.
    if (!g_pParamCodif) g_pParamCodif = new CDialParamCodif;
}

void codif_param_detruit()
{
    delete g_pParamCodif;
    g_pParamCodif = nullptr;
}

void codif_param_charge()
{
    if (!g_pParamCodif) return;
    std::vector<std::string> v;
    // The drawing's own record comes first; the chantier is consulted when it has fewer than three
    // fields.
    DicrvarTab("VADUD_PARAM_CODIF", v);
    if (v.size() < 3 && chantier_ouvert()) {
        CStringArray champs;
        chtdef.Getvar("$Geomesure", "PARAM_CODIF", 40, champs);
        v.assign(champs.begin(), champs.end());
    }
    if (v.size() < 3) return;
    // The first two fields are the section and the variable name, as codif_param_sauve writes
    // them. The rest is joined again with ';' in case the settings came back split at that
    // character.
    std::string r = v[2];
    for (size_t i = 3; i < v.size(); ++i) r += ";" + v[i];
    g_pParamCodif->ChaineVersParam(r.c_str());
}

void codif_param_sauve()
{
    if (!g_pParamCodif) return;
    const std::string r = g_pParamCodif->ParamVersChaine();
    // Stored with its section and name in front, the layout codif_param_charge expects. The
    // drawing gets its copy even when no chantier is open.
    Dicwvar("VADUD_PARAM_CODIF", std::vector<std::string>{"$Geomesure", "PARAM_CODIF", r});
    if (chantier_ouvert()) chtdef.Setvar("$Geomesure", "PARAM_CODIF", r.c_str());
}

void codif_param_auto()
{
    CDialParamCodif* p = g_pParamCodif;
    if (!p) return;
    codif_table_defaut(p);
    if (dialcarto_ecran) {
        // The screen's scale is text, so it is read and rounded before the comparison. One that is
        // not in kEchelles leaves Ec unchanged.
        const int e = static_cast<int>(std::lround(lit_reel(dialcarto_ecran->echelle)));
        for (int i = 0; i < CDialParamCodif::kNbEchelles; ++i)
            if (CDialParamCodif::kEchelles[i] == e) p->Ec = i;
    }
    // Automatic values are emptied and then rebuilt from the scale just chosen, which is why
    // Calcule comes after the search.
    if (p->cH) p->sH.clear();
    if (p->cT) p->sT.clear();
    p->Calcule();
    p->initialise = true;
}

bool codif_param_pret()
{
    CDialParamCodif* p = g_pParamCodif;
    if (!p) return false;
    // The dialog opens only while the record is not initialised, and the survey window saves its
    // data only after OK and if that window exists.
    if (!p->initialise && p->doModal() == ui::IDOK)
        if (CDialGeomesure* g = geomesure_fenetre()) g->SaveChtData();
    return p->initialise;
}

bool CDialParamCodif::onInitDialog()
{
    ui::ComboBox echelles(item(IDC_ECHELLE));
    echelles.resetContent();
    // Added in the order of kEchelles, since ddxCBIndex exchanges Ec as the position in this list.
    for (int e : kEchelles) echelles.addString("1/" + std::to_string(e));
    codif_table_defaut(this);
    // Needs the WT that codif_table_defaut may just have supplied, so it comes second.
    codif_pages_remplit(this);
    if (!initialise) codif_param_auto();
    return Dialog::onInitDialog();
}

void CDialParamCodif::doDataExchange(ui::DataExchange& dx)
{
    ui::ddxCBString(dx, IDC_WT, WT);
    ui::ddxCBString(dx, IDC_WS, WS);
    ui::ddxCBString(dx, IDC_WL, WL);
    ui::ddxCBIndex(dx, IDC_ECHELLE, Ec);
    ui::ddxCheck(dx, IDC_CH, cH);
    ui::ddxCheck(dx, IDC_CT, cT);
    ui::ddxText(dx, IDC_HAUTEUR, sH);
    ui::ddxText(dx, IDC_TOLERANCE, sT);
    ui::ddxText(dx, IDC_ZS, zS);
    ui::ddxText(dx, IDC_ZP, zP);
    ui::ddxText(dx, IDC_ZC, zC);
    ui::ddxText(dx, IDC_ZD, zD);
    // The record holds 1 for Bloc and 2 for Entités, while the radio group counts from 0. A tD
    // other than 1 shows as Entités and is saved as 2.
    int methode = tD == 1 ? 0 : 1;
    ui::ddxRadio(dx, IDC_BLOC, methode);
    if (dx.saving()) tD = methode == 0 ? 1 : 2;
    ui::ddxCheck(dx, IDC_NUM, cN);
    ui::ddxCheck(dx, IDC_ALTI, cA);
    ui::ddxText(dx, IDC_DCI, DCI);
    ui::ddxText(dx, IDC_DCF, DCF);
    // When showing values, a box whose content is computed is made read-only, and is opened again
    // once its Auto flag is off.
    if (!dx.saving()) {
        sys::sendMessage(item(IDC_HAUTEUR), sys::EM_SETREADONLY, cH ? 1 : 0, 0);
        sys::sendMessage(item(IDC_TOLERANCE), sys::EM_SETREADONLY, cT ? 1 : 0, 0);
    }
}

bool CDialParamCodif::onCommand(int id, unsigned code, ui::Hwnd control)
{
    if ((id == IDC_CH || id == IDC_CT) && code == ui::BN_CLICKED) {
        // The controls are read first so that other edits are not lost when updateData(false)
        // rewrites them all after the calculation.
        updateData(true);
        Calcule();
        updateData(false);
        return true;
    }
    if (id == IDC_ECHELLE && code == ui::CBN_SELCHANGE) {
        updateData(true);
        Calcule();
        updateData(false);
        return true;
    }
    if (id == IDC_WT && code == ui::CBN_SELCHANGE) {
        ui::ComboBox wt(item(IDC_WT));
        const int i = wt.curSel();
        updateData(true);
        // At CBN_SELCHANGE the edit part of the combo may still hold the previous text, so the
        // name is taken from the selected list entry. This must follow updateData(true), which
        // would overwrite WT.
        if (i >= 0) WT = wt.lbText(i);
        codif_pages_remplit(this);
        updateData(false);
        return true;
    }
    if ((id == IDC_BT_HAUTEUR || id == IDC_BT_TOLERANCE) && code == ui::BN_CLICKED) {
        updateData(true);
        const bool h = id == IDC_BT_HAUTEUR;
        double v = h ? HauteurTexte() : Tolerance();
        masque_dialogues m;
        // This dialog and the geocodification one are hidden while the user answers in the
        // drawing, and dial_restaure brings them back whatever the answer.
        dial_masque(m, hwnd(), codif_dialogue_hwnd());
        if (get_dist_defaut(h ? u"\nQuelle taille pour le texte?" : u"\nQuelle tolérance pour l'intégration?", v) ==
                5100 &&
            v > 0) {
            (h ? sH : sT) = codif_reel(v);
            (h ? cH : cT) = 0;
        }
        dial_restaure(m);
        updateData(false);
        return true;
    }
    if (id == IDC_MENU && code == ui::BN_CLICKED) {
        // The export works on the record, so the controls are read into it first.
        updateData(true);
        codif_table_cod(this);
        return true;
    }
    return Dialog::onCommand(id, code, control);
}

void CDialParamCodif::onOK()
{
    if (!updateData(true)) return;
    const std::string zones[4] = {zS, zP, zC, zD};
    std::string* champs[4] = {&zS, &zP, &zC, &zD};
    // Each accepted zone is stored in its cleaned, upper-case form at once. The first refused one
    // shows its typed text and leaves the dialog open.
    for (int i = 0; i < 4; ++i) {
        const std::string n = ZoneValide(zones[i]);
        if (n.empty()) {
            sys::messageBox(hwnd(),
                            "Nom de zone '" + zones[i] +
                                "' refusé : lettres, chiffres, '_' et '-' seulement, 29 caractères au plus",
                            "Paramètres de Géocodif", sys::MB_OK | sys::MB_ICONWARNING);
            return;
        }
        *champs[i] = n;
    }
    // ParamVersChaine separates its fields with ';', so one inside a value would cut the record
    // there when it is read again.
    for (const std::string* v : {&WT, &WS, &WL, &sH, &sT, &DCI, &DCF})
        if (v->find(';') != std::string::npos) {
            sys::messageBox(hwnd(), "Le caractère ';' n'est pas permis : '" + *v + "'", "Paramètres de Géocodif",
                            sys::MB_OK | sys::MB_ICONWARNING);
            return;
        }
    // Run last so that an empty or non-positive height or tolerance is replaced before the record
    // is marked as initialised.
    Calcule();
    initialise = true;
    endDialog(ui::IDOK);
}
