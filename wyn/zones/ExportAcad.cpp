/*
 * Runs the SEXPORT command: a dialog gathers the settings, which are remembered as an array of
 * strings, then drawings are converted and written out. TraiteBase walks the entities of a
 * database and either retouches them or turns them into records for TraiteEntite, which finds the
 * WAU text to apply. CAcadExportWUser executes that text and comes back to the dialog through
 * EcritEntite and RetoucheEntite. FermeSortie finishes a result database: clean-up, header, view,
 * then file or insertion. The dialog object carries the shared state, among it the view angle, the
 * drawing helper and the abandon flag.
 */
#include "wyn/zones/ExportAcad.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fundal/console/console.h"
#include "fundal/settings/settings.h"
#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"
#include "platform/cad/Database.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Entity.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/Objects.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/Application.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/ui/Controls.h"
#include "tavikgen/chantier/CModifVar.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/tables/CEDynamique.h"
#include "widgal/tables/CTbl.h"
#include "widgal/widgets/TxtToHtml.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/DessinEcran.h"
#include "wyn/channels/Ecran.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/Operations.h"
#include "wyn/channels/Symboles.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Erreurs.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/styles/CWauElement.h"
#include "wyn/styles/cartolgn.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/styles/gpr_acad_entity.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/vectorbase/Dictionnaire.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/zones/CKltAtl.h"
#include "wyn/zones/ExportDialogue.h"
#include "wyn/zones/ExportNombres.h"

// Settings of the last run, kept for the session; SEXPORT reads the project's record only while
// this holds fewer than three strings.
std::vector<std::string> sexport_parametres;

namespace {

enum : int {
    IDC_JEU = 1071, IDC_SOURCE = 1064, IDC_MOTIF = 1062, IDC_FICHIER = 1077, IDC_DOSSIER = 1078,
    IDC_ERREUR = 1067, IDC_FICHIER_ERREUR = 1083, IDC_WAU = 1032, IDC_USER = 1033, IDC_PROJET = 1179,
    IDC_FLECHE = 1085, IDC_AIDE = 1036, IDC_ENTETE = 1070, IDC_CONVERSION = 1061, IDC_VERSION = 1065,
    IDC_LTYPES = 1075, IDC_STYLES = 1079, IDC_PLANS = 1068, IDC_BLOCS = 1080, IDC_VUE = 1066,
    IDC_DEZONER = 1072, IDC_ALTITUDES = 1063, IDC_RETOURNE = 1082, IDC_ACTIF = 1069, IDC_DECIMALES = 1081,
    IDC_CARTO = 1073, IDC_CARTO_ECRAN = 1074, IDC_FICHIER_ENTETE = 1076, IDC_XDATA = 1245, IDC_CMDE = 1272,
};
constexpr int kSansId = -1;
constexpr const char* kTitre = "TRAITEMENT d'entités provenant de fichiers DWG ou d'un jeu de selection";
constexpr const char* kFiltre = "Tous|*.*|Fichiers DWG|*.DWG|Fichiers DXF|*.DXF||";

// The position in this list is the value stored in index_conversion, and LettreConversion maps it
// to a letter. An item moved or inserted here changes the meaning of saved settings and must be
// followed in that table.
const char* const kConversions[] = {"Les Laisser en TAVIKPOLY", "LWPOLYLINE", "LWPOLYLINE si HORIZ,sinon 3D",
                                    "TOUJOURS 3D", "TOUJOURS 2D", "Decompose Selon CARTO", "Selon le Code 71"};
const char* const kVues[] = {"Pas de ReCalcul de VUE", "Vue Horizontale", "Gisement=Gis CARTO",
                             "Gisement=Gis ECRAN", "Gisement à Saisir"};
// The position is the value of option_altitude tested in RetoucheEntite: 1 for polylines, 2 for
// everything but block references, 3 for all.
const char* const kAltitudes[] = {"Laisser Altitudes en l'état", "Altitudes des TAVIKPOLY à ZERO",
                                  "Altitudes a zéro sauf SYMBOLES", "Toutes les Alttudes à ZERO"};
const char* const kCommandes[] = {"Ex=", "de=", "e="};
// The list starts at -1, so the index is always the number of decimals plus one; doDataExchange
// makes this shift in both directions.
const char* const kDecimales[] = {"-1", "0", "1", "2", "3", "4", "5", "6", "7"};
// The source modes of CSourceInteg shown in the list.
const char* const kSources[] = {"A", "V", "C", "S", "E", "D", "L"};

ui::DialogTemplate modeleAcad()
{
    using namespace ui;
    // The first style lets the user type a value that is not in the list; the second allows only a
    // listed one, as needed where the index itself is the setting.
    const std::uint32_t saisie = CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP;
    const std::uint32_t liste = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    const std::uint32_t champ = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
    std::vector<ControlSpec> c = {
        groupBox(kSansId, "Sélection/sauvegarde jeu de paramètres", 5, 3, 370, 26),
        pushButton(IDC_JEU, "", 10, 13, 360, 13),
        groupBox(kSansId, "Données de départ", 5, 32, 120, 30),
        comboBox(IDC_SOURCE, 10, 44, 110, 100, liste),
        label(kSansId, "Fichier(s) Résultat:", 130, 34, 80, 9),
        editBox(IDC_MOTIF, 130, 44, 180, 12, champ),
        pushButton(IDC_FICHIER, "....", 315, 44, 25, 12),
        pushButton(IDC_DOSSIER, "\\..\\.", 345, 44, 30, 12),
        label(kSansId, "Entête:", 5, 68, 30, 9),
        editBox(IDC_ENTETE, 40, 66, 300, 12, champ),
        pushButton(IDC_FICHIER_ENTETE, "....", 345, 66, 30, 12),
        checkBox(IDC_ACTIF, "Actif", 5, 86, 35, 10),
        label(kSansId, "Nom Wau:", 45, 86, 35, 9),
        comboBox(IDC_WAU, 80, 84, 100, 100, saisie),
        label(kSansId, "User:", 185, 86, 25, 9),
        comboBox(IDC_USER, 210, 84, 165, 100, saisie),
        label(kSansId, "PROJET Intégration:", 5, 104, 75, 9),
        comboBox(IDC_PROJET, 80, 102, 140, 100, saisie),
        label(kSansId, "Def.Cmde:", 225, 104, 40, 9),
        comboBox(IDC_CMDE, 265, 102, 110, 60, saisie),
        label(kSansId, "Erreurs:", 5, 122, 35, 9),
        editBox(IDC_ERREUR, 40, 120, 300, 12, champ),
        pushButton(IDC_FICHIER_ERREUR, "....", 345, 120, 30, 12),
        label(kSansId, "Convertir TAVIKPOLY :", 5, 140, 80, 9),
        comboBox(IDC_CONVERSION, 85, 138, 130, 100, liste),
        label(kSansId, "Flèche Maxi (3DPOLY)", 220, 140, 80, 9),
        editBox(IDC_FLECHE, 300, 138, 40, 12, champ),
        label(kSansId, "ALTITUDES", 5, 158, 80, 9),
        comboBox(IDC_ALTITUDES, 85, 156, 130, 80, liste),
        checkBox(IDC_RETOURNE, "Retourne Textes", 220, 157, 80, 10),
        checkBox(IDC_DEZONER, "Dézoner ", 305, 157, 70, 10),
        comboBox(IDC_VUE, 5, 174, 130, 80, liste),
        comboBox(IDC_VERSION, 140, 174, 110, 120, liste),
        label(kSansId, "Dec.", 255, 176, 20, 9),
        comboBox(IDC_DECIMALES, 275, 174, 40, 120, liste),
        groupBox(kSansId, "Purge", 5, 190, 200, 26),
        checkBox(IDC_LTYPES, "T.Ligne", 10, 201, 45, 10),
        checkBox(IDC_STYLES, "Styles", 60, 201, 45, 10),
        checkBox(IDC_PLANS, "Plans", 110, 201, 40, 10),
        checkBox(IDC_BLOCS, "Blocks", 155, 201, 45, 10),
        label(kSansId, "XDATA à Garder:", 210, 196, 60, 9),
        editBox(IDC_XDATA, 270, 194, 105, 12, champ),
        pushButton(IDC_CARTO, "Paramètres CARTO", 5, 222, 90, 14),
        pushButton(IDC_CARTO_ECRAN, "CARTO = ECRAN", 100, 222, 80, 14),
        pushButton(IDC_AIDE, "AIDE", 185, 222, 50, 14),
        defPushButton(IDOK, "OK", 245, 222, 60, 14),
        pushButton(IDCANCEL, "Annuler", 315, 222, 60, 14),
    };
    return dialogTemplate(IDD_ACAD_EXPORT, kTitre, 380, 242, kModalDialogStyle, std::move(c));
}


std::string trim(std::string t)
{
    // A text of blanks only is emptied by this first erase; the second search then returns npos,
    // and npos + 1 wraps to 0, which is valid on an empty string.
    t.erase(0, t.find_first_not_of(" \t"));
    t.erase(t.find_last_not_of(" \t") + 1);
    return t;
}

bool egalSansCasse(const std::string& a, const std::string& b) { return sys::equalsNoCase(a, b); }

// The record's layer after its first '$'.
std::string calqueSansZone(const _UENT* r)
{
    // VOI$MUR gives MUR and A$B$C gives B$C: only the first prefix is taken off. A layer without
    // '$' is returned whole.
    std::string c = r->e.calque;
    const size_t d = c.find('$');
    return d == std::string::npos ? c : c.substr(d + 1);
}

void publieEntite(const cad::ObjectId& id)
{
    // The 64-bit handle is split into two 32-bit halves to fit the entity name: handle 0x1A3 gives
    // 0 and 419. The result buffer still belongs to this function after putSym and is released
    // here.
    const std::uint64_t h = id.handle().value();
    cad::AdsName n = {static_cast<std::int64_t>(h >> 32), static_cast<std::int64_t>(h & 0xFFFFFFFFu)};
    cad::ResBuf* rb = cad::rbName(cad::RTENAME, n);
    cad::putSym(u"SVAENT", rb);
    cad::relRb(rb);
}

// The text of an element for the WAU user, as the zone engine gives it.
std::string texteUser(const CWauElement* el, const std::string& user)
{
    // The text returned by the zone engine is allocated with malloc and is freed here once copied.
    // A null element or a null answer gives "", which callers take as nothing to apply.
    char* t = el ? wau_zone_valeur(el->zones, user.c_str()) : nullptr;
    std::string texte = t ? t : "";
    std::free(t);
    return texte;
}

// Types the treatment leaves as they are (copied or retouched only).
bool typeNonTraite(int type)
{
    // The two range tests also put aside type numbers unknown to the record code, so that
    // TraiteBase retouches such entities instead of rebuilding them from a record.
    return type == T_SHAPE || type == T_ATTDEF || type == T_SOLID || type == T_HATCH || type == T_DIMAGEREF ||
           type <= 0 || type > T_DIMAGEREF;
}

// The entity a record just made became (the last one appended).
cad::ObjectId dernierCree(cad::Database* db)
{
    // A null base stands for the current drawing. The answer is right only directly after the
    // creation, before anything else is appended to the same base.
    cad::Database* d = db ? db : db_courante();
    return d ? d->lastEntity() : cad::ObjectId();
}

// The named header variables copied from one database to another.
const char* const kEntete[] = {
    "$ANGBASE", "$ANGDIR", "$ATTMODE", "$AUNITS", "$AUPREC", "$CECOLOR", "$CELTSCALE", "$CHAMFERA", "$CHAMFERB",
    "$CHAMFERC", "$CHAMFERD", "$CMLJUST", "$CMLSCALE", "$INSBASE", "$LIMMAX", "$LIMMIN", "$LTSCALE", "$LUNITS",
    "$LUPREC", "$MEASUREMENT", "$MIRRTEXT", "$ORTHOMODE", "$PDMODE", "$PDSIZE", "$PINSBASE", "$REGENMODE",
    "$TEXTSIZE", "$TILEMODE", "$DIMFIT", "$DIMUNIT", "$DISPSILH", "$ELEVATION", "$ATTDIA", "$ATTREQ",
    "$BLIPMODE", "$COORDS", "$DELOBJ", "$DIMASO", "$DIMSHO", "$DRAGMODE", "$FACETRES", "$FILLETRAD",
    "$FILLMODE", "$ISOLINES", "$LIMCHECK", "$MAXACTVP", "$PELEVATION", "$PICKSTYLE", "$PLIMCHECK", "$PLIMMAX",
    "$PLIMMIN", "$PELLIPSE", "$PLINEWID", "$PSLTSCALE", "$QTEXTMODE", "$SHADEDGE", "$SHADEDIF", "$SKETCHINC",
    "$SKPOLY", "$SPLFRAME", "$SPLINESEGS", "$SPLINETYPE", "$SURFTAB1", "$SURFTAB2", "$SURFTYPE", "$SURFU",
    "$SURFV", "$THICKNESS", "$TRACEWID", "$UNITMODE", "$USRTIMER", "$VISRETAIN",
};

void copieEntete(cad::Database* cible, const cad::Database* source)
{
    // A variable absent from the source leaves the value of the target alone. The second loop adds
    // the dimension variables by their prefix, so those need not be listed by name in the table
    // above.
    for (const char* nom : kEntete)
        if (const cad::GroupList* v = source->headerVariable(nom)) cible->setHeaderVariable(nom, *v);
    for (const std::string& nom : source->headerVariableNames())
        if (nom.rfind("$DIM", 0) == 0)
            if (const cad::GroupList* v = source->headerVariable(nom)) cible->setHeaderVariable(nom, *v);
}

}  // namespace

const char* const* const CDialAcadExport::kVersions = kVersionsExport;

// --- Construction and the numbers record.

CDialAcadExport::CDialAcadExport(sys::Hwnd parent) : commun_(*this, *this, 13)
{
    setParentWindow(parent);
    mode_source = 'V';
    version = 2000;
    // Slots of params, as the data exchange uses them: 0 record key, 1 and 2 name and description,
    // 3 numbers, 4 header, 5 result pattern, 6 carto settings, 7 XDATA to keep, 8 WAU table, 9
    // user, 10 default command, 11 error file, 12 project. Each block below fills the defaults of
    // a shorter array, so the blocks must stay in rising order of size.
    if (params.size() < 6) {
        Complete(6);
        params[0] = "$SEXPORT";
        params[2] = "Paramètres Par défaut";
        params[5] = export_dossier_projet() + "CLIENT\\*.*";
    }
    if (params.size() < 7) {
        Complete(8);
        params[6].clear();
        params[7] = "*";
    }
    if (params.size() < 12) {
        Complete(12);
        params[10] = "de=";
        params[11] = "C:\\TEMP\\CErrTraitement.DWG";
    }
    // The screen settings are tested a second time because carto_charge may just have set them. In
    // both cases carto is an object owned by this dialog, and changes made here do not touch the
    // screen's settings.
    if (!dialcarto_ecran) carto_charge();
    if (!dialcarto_ecran) {
        carto = new dialcarto("dialcarto", 0);
    } else {
        carto = new dialcarto(nullptr);
        carto->Copie(*dialcarto_ecran);
    }
}

CDialAcadExport::~CDialAcadExport()
{
    delete carto;
    carto = nullptr;
}

char CDialAcadExport::LettreConversion(int index)
{
    // The blanks at both ends stand for positions without a letter: index 1 gives L, 3 gives '3',
    // 6 gives D. Index 0, which leaves the polylines alone, and values out of range give 0.
    static const char lettres[] = " LA32ED ";
    if (index <= 0 || index >= 7) return 0;
    return lettres[index];
}

int CDialAcadExport::VersionAncienne(int v) { return version_ancienne(v); }
int CDialAcadExport::VersionDeTexte(const char* texte) { return version_de_texte(texte); }
int CDialAcadExport::IndexVersion(int v) { return index_version(v); }

std::string CDialAcadExport::EcritNombres() const
{
    char t[400];
    // The sixteen values are read back by position in LitNombres, so their order is part of the
    // saved format. The fleche is the only real number, at position 10, and position 12 is a
    // constant 0 that the reader ignores.
    std::snprintf(t, sizeof t, "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%s,%d,%d,%d,%d,%d", index_conversion, reserve,
                  version, static_cast<int>(static_cast<unsigned char>(mode_source)), purge_ltypes, purge_styles,
                  purge_plans, purge_blocs, option_vue, dezoner, nombre_reel(fleche, 4).c_str(), option_altitude, 0,
                  retourne_textes, traitement_wau, decimales);
    return t;
}

int CDialAcadExport::LitNombres(const char* texte)
{
    // The table starts from the present values, so that positions the text does not supply have a
    // value to fall back on. The real number travels in f at the same index, 10, marked in reels.
    int v[16] = {index_conversion, reserve, version, static_cast<unsigned char>(mode_source), purge_ltypes,
                 purge_styles, purge_plans, purge_blocs, option_vue, dezoner, 0, option_altitude, 0,
                 retourne_textes, traitement_wau, decimales};
    double f[16] = {};
    f[10] = fleche;
    bool reels[16] = {};
    reels[10] = true;
    const int n = nombres_lit(texte, 16, reels, v, f);
    if (n <= 0) return 0;
    index_conversion = v[0];
    reserve = v[1];
    // The version passes through VersionAncienne before it is kept, and a source mode outside 1 to
    // 255 is ignored, since it is stored in one character.
    version = VersionAncienne(v[2]);
    if (v[3] > 0 && v[3] < 256) mode_source = static_cast<char>(v[3]);
    purge_ltypes = v[4];
    purge_styles = v[5];
    purge_plans = v[6];
    purge_blocs = v[7];
    option_vue = v[8];
    dezoner = v[9];
    fleche = f[10];
    option_altitude = v[11];
    retourne_textes = v[13];
    traitement_wau = v[14];
    decimales = v[15];
    return n;
}

// --- The dialog.

std::intptr_t CDialAcadExport::doModal()
{
    setTemplate(modeleAcad());
    return ui::Dialog::doModal();
}

bool CDialAcadExport::onInitDialog()
{
    auto remplit = [this](int id, const char* const* textes, size_t n) {
        ui::ComboBox c(item(id));
        c.resetContent();
        for (size_t i = 0; i < n; ++i) c.addString(textes[i]);
    };
    // The fixed lists are filled before the base class finishes the initialisation at the end of
    // this method, because an index can be selected only in a list that already has its items.
    remplit(IDC_CONVERSION, kConversions, std::size(kConversions));
    remplit(IDC_VUE, kVues, std::size(kVues));
    remplit(IDC_ALTITUDES, kAltitudes, std::size(kAltitudes));
    remplit(IDC_CMDE, kCommandes, std::size(kCommandes));
    remplit(IDC_DECIMALES, kDecimales, std::size(kDecimales));
    remplit(IDC_SOURCE, kSources, std::size(kSources));
    commun_.Installe();
    handleCommand(IDC_FICHIER_ENTETE, ui::BN_CLICKED, [this] { FichierEntete(); });
    handleCommand(IDC_CARTO, ui::BN_CLICKED, [this] { CartoDialogue(); });
    handleCommand(IDC_CARTO_ECRAN, ui::BN_CLICKED, [this] { CartoEcran(); });
    // The round trip stores the controls, then shows them again; the second pass ends in
    // activeWau, which enables or greys the WAU controls according to the new state of the box.
    // When the first pass fails, nothing is redrawn.
    handleCommand(IDC_ACTIF, ui::BN_CLICKED, [this] {
        if (updateData(true)) updateData(false);
    });
    handleCommand(IDC_AIDE, ui::BN_CLICKED, [] { aide_affiche("DialExport", nullptr, 0); });
    handleMessage(ui::WM_HELP, [](ui::WParam, ui::LParam) -> ui::LResult {
        aide_affiche("DialExport", nullptr, 0);
        return 1;
    });
    handleMessage(ui::WM_SETCURSOR, [this](ui::WParam w, ui::LParam) -> ui::LResult {
        const sys::Hwnd h = static_cast<sys::Hwnd>(w);
        int id = sys::getDlgCtrlID(h);
        // The window under the cursor may be a child of the control, such as a part of a combo
        // box; in that case the identifier of its parent is tried.
        if (id != IDC_ACTIF && id != IDC_DEZONER && id != IDC_DECIMALES) id = sys::getDlgCtrlID(sys::getParent(h));
        titreSurvol(id);
        return 0;
    });
    return ui::Dialog::onInitDialog();
}

void CDialAcadExport::titreSurvol(int id)
{
    // The cursor message comes at each mouse move, so the caption is written only when another
    // described control is entered. Over other controls the last text stays.
    if (id == survol_) return;
    const char* titre = id == IDC_ACTIF     ? "Prendre en compte ou non des informations de traitement de la WAU"
                        : id == IDC_DEZONER ? "Enlever le zonage sur le fichier Exporté"
                        : id == IDC_DECIMALES
                            ? "Nombre de décimales pour l'arrondi des coordonnées (-1 si pas d'arrondi)"
                            : nullptr;
    if (!titre) return;
    survol_ = id;
    sys::setWindowText(hwnd(), titre);
}

void CDialAcadExport::doDataExchange(ui::DataExchange& dx)
{
    const bool lit = dx.saving();
    // The array is grown first, since the indices up to 12 are used below without a test.
    Complete(13);
    if (!lit) {
        nom_projet = params[12];
        table_wau = params[8];
        zone_defaut = params[9];
        ui::ComboBox v(item(IDC_VERSION));
        // The version list is filled on the first pass only; later passes find its items and leave
        // them.
        if (v.count() < 2) {
            v.resetContent();
            for (int i = 0; i < 9; ++i) v.addString(kVersions[i]);
        }
        // Numbers are taken from the record only when it holds some; a shorter text keeps the
        // values of the fields. Loading comes before the exchanges below, which show those fields.
        if (params[3].size() > 2) {
            char t[400];
            std::snprintf(t, sizeof t, "%s  :  %s", params[1].c_str(), params[2].c_str());
            setItemText(IDC_JEU, t);
            LitNombres(params[3].c_str());
            if (params[6].size() > 2 && carto) {
                std::string r = params[6];
                // The ';' of the carto settings are stored as 0x03 in this slot; the saving branch
                // makes the reverse replacement, so both must change together.
                std::replace(r.begin(), r.end(), '\x03', ';');
                carto->LitParametres(r.c_str());
            }
        }
    }
    // The lists work on local indices, which become field values only after the exchange has
    // succeeded. Two decimals are shown as index 3, and index 0 means -1, no rounding.
    int iv = IndexVersion(version);
    ui::ddxCBIndex(dx, IDC_VERSION, iv);
    int ic = index_conversion, ia = option_altitude, io = option_vue, id = decimales + 1;
    ui::ddxCBIndex(dx, IDC_CONVERSION, ic);
    ui::ddxCBIndex(dx, IDC_ALTITUDES, ia);
    ui::ddxCBIndex(dx, IDC_VUE, io);
    ui::ddxCBIndex(dx, IDC_DECIMALES, id);
    std::string source(1, mode_source);
    ui::ddxCBString(dx, IDC_SOURCE, source);
    ui::ddxCheck(dx, IDC_LTYPES, purge_ltypes);
    ui::ddxCheck(dx, IDC_STYLES, purge_styles);
    ui::ddxCheck(dx, IDC_PLANS, purge_plans);
    ui::ddxCheck(dx, IDC_BLOCS, purge_blocs);
    ui::ddxCheck(dx, IDC_DEZONER, dezoner);
    ui::ddxCheck(dx, IDC_RETOURNE, retourne_textes);
    ui::ddxCheck(dx, IDC_ACTIF, traitement_wau);
    ui::ddxText(dx, IDC_FLECHE, fleche);
    ui::ddvMinMaxDouble(dx, fleche, 0, 10);
    ui::ddxText(dx, IDC_ENTETE, params[4]);
    ui::ddvMaxChars(dx, params[4], 1000);
    ui::ddxText(dx, IDC_MOTIF, params[5]);
    ui::ddvMaxChars(dx, params[5], 500);
    ui::ddxText(dx, IDC_XDATA, params[7]);
    ui::ddxCBString(dx, IDC_WAU, table_wau);
    ui::ddxCBString(dx, IDC_USER, zone_defaut);
    ui::ddxCBString(dx, IDC_PROJET, nom_projet);
    ui::ddxCBString(dx, IDC_CMDE, params[10]);
    ui::ddxText(dx, IDC_ERREUR, params[11]);
    // A failed check stops here, before the numbers record is rebuilt, but the slots exchanged
    // directly, such as params[5], may already hold the typed text.
    if (dx.failed()) return;
    if (!lit) {
        activeWau();
        return;
    }
    // An index of -1 means that nothing is selected, and the field then keeps its former value.
    if (iv >= 0) version = VersionDeTexte(kVersions[iv]);
    if (ic >= 0) index_conversion = ic;
    if (ia >= 0) option_altitude = ia;
    if (io >= 0) option_vue = io;
    if (id >= 0) decimales = id - 1;
    if (!source.empty()) mode_source = source[0];
    // The record is written after the fields have been updated from the indices; earlier it would
    // save the previous choices.
    params[3] = EcritNombres();
    if (carto) {
        std::string r = carto->EcritParametres(0, nullptr);
        std::replace(r.begin(), r.end(), ';', '\x03');
        params[6] = r;
    }
    params[12] = nom_projet;
    params[8] = table_wau;
    params[9] = zone_defaut;
}

void CDialAcadExport::activeWau()
{
    for (int id : {IDC_PROJET, IDC_WAU, IDC_USER, IDC_CMDE, IDC_ERREUR})
        sys::enableWindow(item(id), traitement_wau != 0);
}

void CDialAcadExport::onOK()
{
    if (!updateData(true)) return;
    const char l = LettreConversion(index_conversion);
    // Index 0 has no letter and gives an empty option, not a string holding a null character.
    option_defaut = l ? std::string(1, l) : std::string();
    endDialog(ui::IDOK);
}

void CDialAcadExport::FichierEntete()
{
    std::string t = itemText(IDC_ENTETE);
    if (t.size() < 2) {
        char buf[1001] = {};
        // Without a header typed, the browsing starts from the first folder of the ';' list in the
        // settings: "C:\A;C:\B" gives "C:\A\*.*". Answers of five characters or fewer are ignored.
        std::string dir = gets_ini("TAVIK", "GENERAL", "LR", "DIRENTETE", buf, sizeof buf) > 5 ? buf : "";
        if (dir.size() > 5) {
            dir = dir.substr(0, dir.find(';'));
            if (!dir.empty() && dir.back() != '\\') dir += '\\';
            t = dir + "*.*";
        }
    }
    const std::string choisi = export_choisit_fichier(t, "DWG", "Fichiers DWG|*.DWG|Tous|*.*||", 0xA81400);
    if (!choisi.empty()) setItemText(IDC_ENTETE, choisi);
}

void CDialAcadExport::CartoDialogue()
{
    const int avant = isInArxFunction;
    isInArxFunction = 1;
    // The user edits a temporary copy, and only OK brings it back into carto, so cancelling loses
    // nothing. The flag isInArxFunction is raised during the dialog and returns to its former
    // value, not simply to 0.
    dialcarto d(nullptr);
    if (carto) d.Copie(*carto);
    aide_fonction_def(nullptr, "DialScarto", "Scarto");
    {
        CTemporaryResourceOverride ressources(wyn_module);
        d.setParentWindow(hwnd());
        if (d.doModal() == ui::IDOK && carto) carto->Copie(d);
    }
    isInArxFunction = avant;
}

void CDialAcadExport::CartoEcran()
{
    if (!dialcarto_ecran) {
        sys::messageBox(hwnd(), "Il n'y as pas de paramètres carto ECRAN", "Wyn", sys::MB_OK | sys::MB_ICONWARNING);
        return;
    }
    if (carto) carto->Copie(*dialcarto_ecran);
}

// --- The treatment.

int CDialAcadExport::TraiteBase(cad::Database* source, cad::Database* cible)
{
    // Angles are in grads, with 100 for an untwisted view: the value kept in radians is measured
    // from there, so 100 gives 0. In mode 2 a gisement of 400 counts as not set and, like a
    // negative one, falls back on the twist of the screen.
    double gr = 100;
    if (option_vue == 2) gr = carto && carto->gisement != 400 ? carto->gisement : -1;
    if (option_vue == 3 || gr < 0) gr = angle_rd_vers_gr(-ed_viewtwist()) + 100;
    if (option_vue == 4) gr = angle_saisi;
    angle_vue = gr;
    angle_vue_rad = angle_gr_vers_rd(gr - 100);

    // The angles are set before this exit because FermeSortie uses them for the view even when no
    // entity has to be treated.
    if (!traitement_wau && !lettre() && !option_altitude) return 0;
    gpr_acad_entity rendu(cible);
    cartolgn d(&rendu);
    d.parametres = carto;
    if (carto) carto->prefixe_calque = dezoner;
    d.base = cible;
    rendu.set_ltscale(rendu.ltscale());
    // Carto settings without a line table get one loaded here, before an entity is drawn.
    if (!d.parametres || !d.parametres->table_lignes) Wauload(&d);
    dessinateur = &d;
    // With "de=" as the default command this gives "uu!de=", which TraiteEntite uses when no
    // treatment table is loaded and the style has no text of its own.
    commande_defaut = params.size() > 10 && !params[10].empty() ? "uu!" + params[10] : std::string();

    for (int espace : {0, 1}) {
        if (abandon) break;
        // The identifiers are collected before the loop, so entities appended during the treatment
        // are not visited in turn when source and target are the same base.
        std::vector<cad::ObjectId> ids;
        espace_ids(ids, espace, source);
        for (const cad::ObjectId& id : ids) {
            if (abandon) break;
            cad::Entity* e = nullptr;
            if (cad::openObject(e, id, cad::OpenMode::Write) != cad::eOk || !e) continue;
            if (dynamic_cast<tavik_draw*>(e)) {
                e->close();
                continue;
            }
            if (espace == 1 && jeu) {
                publieEntite(id);
                _UENT* r = nullptr;
                if (c_entget(e, &r, 1) == 5100 && r && !typeNonTraite(r->type)) {
                    // The record replaces the entity: it is treated and freed, then the original
                    // is erased and closed. TraiteEntite reports a stop through abandon, which is
                    // tested before the next entity.
                    TraiteEntite(r, cible, 1);
                    e_libere(&r);
                    e->erase();
                    e->close();
                    // The export's own database keeps no undo: the erased
                    // entity need not stay beside what replaced it.
                    source->releaseErased(id);
                    continue;
                }
                if (r) e_libere(&r);
            }
            cad::Entity* cible_e = e;
            cad::Entity* copie = nullptr;
            if (source != cible) {
                copie = static_cast<cad::Entity*>(e->clone());
                cad::ObjectId nouvel;
                // A clone accepted by the target belongs to that base and is later closed, while
                // one that was refused is still ours and is deleted.
                if (copie && espace_ajoute(nouvel, copie, espace, cible)) cible_e = copie;
                else {
                    delete copie;
                    copie = nullptr;
                }
            }
            RetoucheEntite(cible_e, cible, 1, lettre());
            if (copie) copie->close();
            e->close();
        }
    }
    // The drawing helper is a local of this method, so the member must not outlive the call.
    dessinateur = nullptr;
    return 1;
}

int CDialAcadExport::TraiteEntite(_UENT* record, cad::Database* db, int option)
{
    if (!record) return 1;
    int genre = 0;
    const char* s = e_nom_style(record, &genre);
    // The style name is copied at once, because the record may be rewritten below while the name
    // is still needed.
    const std::string style = s ? s : "";
    std::string texte;
    if (!traitements) {
        if (CWauElement* el = jeu && !style.empty() ? wau_cherche(jeu, genre, style.c_str(), 0) : nullptr)
            texte = texteUser(el, zone_defaut);
        if (texte.empty()) texte = commande_defaut;
    } else {
        const std::string calque = calqueSansZone(record);
        const int couleur = record->e.c62;
        const void* v41 = e_read(record, 41);
        const double largeur = v41 ? *static_cast<const double*>(v41) : 1.0;
        auto essaie = [&](short type, const std::string& cle) -> bool {
            EntreeTraitement k{};
            // The key is zeroed before it is filled, since the comparison runs over raw bytes and
            // the end of the name must match too.
            k.type = type;
            std::strncpy(k.cle, cle.c_str(), sizeof k.cle - 1);
            // The entries of the key, in table order.
            std::vector<EntreeTraitement> entrees;
            int i = CTbl::iBOF;
            for (CElement* e = traitements->iNext(i); e; e = traitements->iNext(i)) {
                EntreeTraitement lu;
                std::memcpy(&lu, static_cast<CEDynamique*>(e)->Nom(), sizeof lu);
                if (std::memcmp(&lu, &k, ENTREE_TRAITEMENT_NOM) == 0) entrees.push_back(lu);
            }
            if (entrees.empty()) return false;
            for (const EntreeTraitement& te : entrees) {
                const EntreeTraitement* t = &te;
                // Filters of a table entry: the layer in full when bit 0x1000 is set, the style
                // when one is given, the colour from -3 up. For type 7 a positive width must agree
                // within 0.001, so 0.8 accepts 0.8005 and refuses 0.81.
                if ((t->type & 0x1000) && !egalSansCasse(t->cle, calque)) continue;
                if (t->style[0] && !egalSansCasse(t->style, style)) continue;
                if (t->couleur >= -3 && t->couleur != couleur) continue;
                if ((t->type & 0xFFF) == 7 && t->valeur > 0 && std::fabs(t->valeur - largeur) > 0.001) continue;
                CWauElement* el = wau_element(jeu, t->type & 0xFFF, t->element);
                if (!el) continue;
                texte = texteUser(el, zone_defaut);
                if (texte.empty()) continue;
                if (t->marques[1] == '*') {
                    // The marks rename the record after the element found: group code 2 for a
                    // block name, 6 for a linetype, 7 for a text style. This happens before the
                    // worker runs, so the worker sees the new name.
                    const int code = genre == 2 ? 2 : genre == 6 ? 6 : 7;
                    e_write(record, code, el->nom);
                }
                const int opts = (t->marques[0] == '*' ? 2 : 0) | (t->marques[2] == '*' ? 4 : 0);
                if (opts) e_wau_applique(record, jeu, opts, el);
                return true;
            }
            // Reached when the key has entries but none fits. The answer is still true, which
            // keeps the caller from trying the style; only a key without entries gives false.
            return true;
        };
        // The entries by layer come first, marked by 0x1000 in the type, and the entries by style
        // are a second choice.
        if (!essaie(static_cast<short>(genre + 0x1000), calque)) essaie(static_cast<short>(genre), style);
    }
    if (!texte.empty()) {
        CAcadExportWUser w(record, texte.c_str(), db, option, dezoner, this);
        // A negative result asks for the whole treatment to stop; the method itself returns 1 in
        // all cases.
        if (w.Traite() < 0) abandon = 1;
        return 1;
    }
    // No text was found for the record: it is counted and copied as it is to the error drawing,
    // when there is one.
    if (cible_erreur) {
        ++marquees;
        EcritEntite(record, cible_erreur, option, nullptr);
    }
    return 1;
}

int CDialAcadExport::EcritEntite(_UENT* record, cad::Database* db, int option, const char* extra)
{
    if (!record) return 0;
    // Rounding acts on the record, so it must come before e_make. A value of -1 leaves the
    // coordinates alone.
    if (decimales >= 0) e_arrondi(record, decimales, decimales, 4);
    const int r = e_make(record, db);
    // The finished entity is opened again only when something remains to be done on it. It is
    // found as the last one of its base, which is why nothing may be created between e_make and
    // this point.
    if (r && (option_altitude || retourne_textes || (extra && *extra))) {
        cad::Entity* e = nullptr;
        if (cad::openObject(e, dernierCree(db), cad::OpenMode::Write) == cad::eOk && e) {
            RetoucheEntite(e, nullptr, option, extra ? extra[0] : 0);
            if (!e->isErased()) e->close();
            else e->close();
        }
    }
    return r;
}

int CDialAcadExport::RetoucheEntite(cad::Entity* e, cad::Database* db, int option, char lettre_)
{
    if (!e) return 1;
    const bool poly = poly_type(e) != 0;
    if (option_altitude) {
        const bool polyligne = poly || cad::objectCast<cad::LwPolyline>(e) || cad::objectCast<cad::PolylineBase>(e);
        const bool bloc = cad::objectCast<cad::BlockReference>(e) != nullptr;
        // Choice 1 flattens polylines only, 2 leaves block references at their height together
        // with their attributes, and 3 takes everything.
        const bool traite = option_altitude == 1 ? polyligne : option_altitude == 2 ? !bloc : true;
        if (traite) {
            if (auto* p = cad::objectCast<cad::PointEntity>(e)) {
                cad::Point3 q = p->position();
                q.z = 0;
                p->setPosition(q);
            } else if (auto* m = cad::objectCast<cad::MText>(e)) {
                cad::Point3 q = m->location();
                q.z = 0;
                m->setLocation(q);
            } else {
                cad::Matrix3d plat;
                // The third row of zeros projects on the plane: (10, 20, 5) becomes (10, 20, 0).
                // Such a matrix is singular and an entity may refuse it; the branches below then
                // lower the type's own point, or the stretch points one by one.
                plat.m[2][0] = plat.m[2][1] = plat.m[2][2] = plat.m[2][3] = 0;
                if (e->transformBy(plat) != cad::eOk) {
                    if (auto* t = cad::objectCast<cad::Text>(e)) {
                        cad::Point3 q = t->position();
                        q.z = 0;
                        t->setPosition(q);
                    } else if (auto* c = cad::objectCast<cad::Circle>(e)) {
                        cad::Point3 q = c->center();
                        q.z = 0;
                        c->setCenter(q);
                    } else if (auto* a = cad::objectCast<cad::Arc>(e)) {
                        cad::Point3 q = a->center();
                        q.z = 0;
                        a->setCenter(q);
                    } else if (auto* l = cad::objectCast<cad::LwPolyline>(e)) {
                        l->setElevation(0);
                    } else {
                        std::vector<cad::Point3> pts;
                        if (e->getStretchPoints(pts) == cad::eOk)
                            for (size_t i = 0; i < pts.size(); ++i)
                                if (pts[i].z != 0)
                                    e->moveStretchPointsAt({static_cast<int>(i)}, cad::Vector3(0, 0, -pts[i].z));
                    }
                }
            }
            // The attributes are entities of their own, each with its own position, so they are
            // lowered separately from the block.
            if (auto* b = cad::objectCast<cad::BlockReference>(e))
                for (const cad::ObjectId& id : b->attributeIds()) {
                    cad::ObjectPtr<cad::Attribute> a(id, cad::OpenMode::Write);
                    if (!a) continue;
                    cad::Point3 q = a->position();
                    q.z = 0;
                    a->setPosition(q);
                }
        }
    }
    // A letter of 0 or '0' means no conversion. The original is erased only when convertit reports
    // a positive count, so a polyline that could not be converted stays.
    if (lettre_ && lettre_ != '0' && poly) {
        if (CPolyArc3D* p = cast(e))
            if (p->convertit(lettre_, db, option, dessinateur, fleche) > 0) e->erase();
    }
    if (retourne_textes && !e->isErased()) {
        auto retourne = [this](cad::Entity* t, double rotation) {
            // A text counts as upside down when it reads against the view: a rotation of 3.14 with
            // a view angle of 0 gives a cosine near -1 and is turned, while 0.5 is left.
            if (std::cos(rotation - angle_vue_rad) >= 0) return;
            cad::Extents3d ext;
            if (t->getGeomExtents(ext) != cad::eOk) return;
            // Half a turn around the centre of the extents: x becomes min.x + max.x - x, so a text
            // from 10 to 14 still covers 10 to 14. The translation is therefore the sum of the
            // corners, not their middle.
            cad::Matrix3d m = cad::Matrix3d::alignCoordSys(
                cad::Point3(ext.min.x + ext.max.x, ext.min.y + ext.max.y, 0),
                cad::Vector3(-1, 0, 0), cad::Vector3(0, -1, 0), cad::Vector3(0, 0, 1));
            t->transformBy(m);
        };
        if (auto* t = cad::objectCast<cad::Text>(e)) retourne(t, t->rotation());
        else if (auto* m = cad::objectCast<cad::MText>(e)) retourne(m, m->rotation());
        else if (auto* b = cad::objectCast<cad::BlockReference>(e))
            for (const cad::ObjectId& id : b->attributeIds()) {
                cad::ObjectPtr<cad::Attribute> a(id, cad::OpenMode::Write);
                if (a) retourne(a.get(), a->rotation());
            }
    }
    return 1;
}

// --- The worker.

CAcadExportWUser::CAcadExportWUser(_UENT* record, const char* texte, cad::Database* cible_, int option_,
                                   int prefixe_, CDialAcadExport* d)
    : CWauUserTraite(record, texte, cible_, option_, prefixe_), dialogue(d)
{
    // The worker shares the WAU set of the dialog. A null dialog is accepted, and the methods
    // below then do without it.
    contexte = d;
    if (d) jeu = d->jeu;
}

int CAcadExportWUser::TraiteEntiteDefaut(_UENT* record, cad::Database* c, int o)
{
    if (!dialogue) return CWauUserTraite::TraiteEntiteDefaut(record, c, o);
    // Records without a command of their own go back to the search by layer and style, which may
    // start another worker on them.
    return dialogue->TraiteEntite(record, c, o);
}

int CAcadExportWUser::TraiteEntite(_UENT* record, cad::Database* c, int o, const char* options)
{
    if (!dialogue) return e_make(record, c);
    // A command that writes to the error drawing is counted both as marked and as an error,
    // whereas TraiteEntite of the dialog, writing there for lack of a text, counts it as marked
    // only. The null test comes first because a null target could equal an unset error drawing.
    if (c && c == dialogue->cible_erreur) {
        ++dialogue->marquees;
        ++dialogue->erreurs;
    }
    return dialogue->EcritEntite(record, c, o, options);
}

int CAcadExportWUser::Commande()
{
    // Only "Ex" is handled here; the other commands keep the behaviour of the base class.
    if (cle == wau_cle("Ex")) return cmdEx();
    return CWauUserTraite::Commande();
}

int CAcadExportWUser::cmdEx()
{
    char lettre = dialogue ? dialogue->lettre() : 0;
    _UENT* r = EntitePrincipale(courant ? courant : tete);
    if (!r) return 1;
    const char* v = LitValeur();
    const bool lu = v != nullptr;
    // The first value renames the linetype, the block or the text style according to the type of
    // the record. An empty value, or one starting with '-' or '*', keeps the present name. The
    // name is cut to 31 characters and the buffer is zeroed, so the copied 32 bytes end with a
    // null.
    if (v && *v && *v != '-' && *v != '*') {
        char nom[32] = {};
        std::strncpy(nom, v, 31);
        const int type = r->type;
        if (type == T_TEXT || type == T_ATTRIB || type == T_MTEXT) std::memcpy(r->e.style, nom, sizeof nom);
        else if (type == T_INSERT) std::memcpy(r->e.bloc, nom, sizeof nom);
        else std::memcpy(r->e.ltype, nom, sizeof nom);
    }
    int options = 0;
    // The next two values, a letter and options, are read only for polylines and only when a first
    // value was present; the values must be read in this order. An empty letter keeps the one
    // chosen in the dialog.
    if (lu && (r->type == T_POLYLINE || r->type == T_TAVIKPOLY)) {
        if (const char* l = LitValeur(); l && *l) lettre = l[0];
        if (const char* o = LitValeur()) options = trou_options(o);
    }
    if (options & trou_options("E")) ent_poly_nettoie_fermeture(r, (options & trou_options("3")) ? 3 : 0, 0);
    // Converts the entity just written according to the letter. It must follow each write
    // directly, because it finds the entity as the last one of the base; the writes themselves
    // pass no letter, so the conversion is done here alone.
    auto poste = [&](cad::Database* db) {
        if (!lettre || lettre == '0' || !dialogue) return;
        cad::Entity* e = nullptr;
        if (cad::openObject(e, dernierCree(db), cad::OpenMode::Write) == cad::eOk && e) {
            dialogue->RetoucheEntite(e, db, option, lettre);
            e->close();
        }
    };
    const int xt = trou_options("X") | trou_options("T");
    if (!(options & xt)) {
        if (TraiteEntite(r, cible, option, nullptr)) poste(cible);
        return 1;
    }
    // The linking of holes works on a copy, so the record of the caller stays as it was.
    _UENT* copie = e_scopie(nullptr, r, 3);
    std::vector<_UENT*> anneaux;
    if (copie) {
        ent_link_trou(copie, anneaux, options);
        for (_UENT* a : anneaux) {
            int n = 0;
            for (_UENT* s = a ? a->suivant : nullptr; s && s->type == T_VERTEX; s = s->suivant) ++n;
            // Rings with fewer than two vertices are not written.
            if (n >= 2 && TraiteEntite(a, cible, option, nullptr)) poste(cible);
        }
        for (_UENT*& a : anneaux)
            if (a != copie) e_libere(&a);
        e_libere(&copie);
    }
    return 1;
}

// --- The outputs.

int CDialAcadExport::FermeSortie(cad::Database* db, const char* nom, int drapeaux)
{
    // Bits of drapeaux: 1 allows insertion in the drawing, 2 builds the path from the pattern, 4
    // purges, 8 completes the header, 0x10 copies the carto entries, 0x20 sets the view, 0x40
    // removes the zone prefixes, 0x80 asks before replacing a file.
    if (!db) return 0;
    Complete(13);
    // The per-file outputs first.
    auto liste = std::move(cibles);
    // The list is taken out of the member before the loop, so the nested calls of this method find
    // it empty and do not treat the same outputs again.
    cibles.clear();
    std::vector<std::string> index;
    if (jeu) {
        std::string user = zone_defaut;
        // Only the first name of a list is used: "VRD,EAU" gives VRD. The search starts at 1, so a
        // separator in first place does not empty the name.
        const size_t cut = user.find_first_of(",+", 1);
        if (cut != std::string::npos) user.erase(cut);
        if (const wau_item* it = wau_cherche_item(jeu->items, user.c_str())) index = noms_index_sortie(it->valeur());
    }
    if (index.empty()) index.resize(100);
    for (auto& [n, base] : liste) {
        std::string sortie = n;
        // A name starting with 0x01 holds a number instead of a text: number 7 takes entry 7 of
        // the index or, when that is empty, FIndex_0007.
        if (!sortie.empty() && sortie[0] == '\x01') {
            const int k = std::atoi(sortie.c_str() + 1);
            char t[40];
            std::snprintf(t, sizeof t, "FIndex_%04d", k);
            sortie = k >= 0 && k < 100 && !index[static_cast<size_t>(k)].empty() ? index[static_cast<size_t>(k)] : t;
        }
        if (!sortie.empty() && base) {
            const std::string motif = params[5];
            std::string parts[4], pm[4];
            const char* lettres[4] = {"U", "R", "N", "E"};
            for (int i = 0; i < 4; ++i) {
                parts[i] = DOS::GetPName(sortie.c_str(), lettres[i]);
                pm[i] = DOS::GetPName(motif.c_str(), lettres[i]);
            }
            // The folder parts of a bare name come from the current folder:
            // only what the node's name says is taken.
            const bool avecDossier = sortie.find_first_of("\\/:") != std::string::npos;
            std::string combine;
            for (int i = 0; i < 4; ++i) {
                const bool joker = pm[i].find('*') != std::string::npos ||
                                   (i >= 2 && pm[i].find('?') != std::string::npos);
                // With the pattern C:\OUT\TOUT.DWG, the name PLAN gives C:\OUT\PLAN.DWG: the name
                // replaces a fixed part, while absent parts come from the pattern. A part of the
                // pattern with a wildcard is kept for NomSortie to resolve.
                const bool donne = !parts[i].empty() && (i >= 2 || avecDossier);
                combine += donne && !joker ? parts[i] : pm[i];
            }
            const std::string chemin = NomSortie(sortie.c_str(), combine.c_str());
            // Bit 2 is taken off because the path is already complete and must not go through the
            // pattern again.
            FermeSortie(base, chemin.c_str(), drapeaux & ~2);
        }
        // The secondary base is freed here whether or not it was written; the main one, db, is not
        // freed by this method.
        db_libere(&base);
    }

    // Digits for the text format: at least four, so 2 gives 4 and 6 stays 6. The value -1 is kept
    // apart and becomes 16 when the file is saved.
    const int rereriion = decimales == -1 ? -1 : std::max(decimales, 4);
    if ((drapeaux & 0x40) && dezoner) zone_prefixe_renomme(nullptr, db, 0, nullptr, nullptr);
    if (drapeaux & 4) {
        std::string lettres;
        if (purge_blocs) lettres += '2';
        if (purge_ltypes) lettres += '6';
        if (purge_styles) lettres += '7';
        if (purge_plans) lettres += '8';
        // The letter S is passed even when no purge box is ticked.
        lettres += 'S';
        db_purge(lettres.c_str(), db);
        const std::string garder = trim(params[7]);
        // A star or an empty list skips the cleaning of the extended data.
        if (garder != "*" && !garder.empty()) xdata_epure(db, garder.c_str());
    }
    const std::string motif = params[5];
    const std::string nomMotif = DOS::GetPName(motif.c_str(), "N");
    cad::Database* actuelle = courante ? courante : db_courante();
    // An empty pattern, or a name ending with '$' such as VOI$, sends the result into the current
    // drawing instead of a file; the name then serves as the zone prefix. Without bit 1 nothing is
    // done and the answer is 0, while a failed renaming gives -1.
    if (trim(motif).empty() || (nomMotif.size() > 1 && nomMotif.back() == '$')) {
        if (!(drapeaux & 1)) return 0;
        if (!trim(motif).empty()) {
            try {
                zone_prefixe_renomme(nomMotif.c_str(), db, 0, nullptr, actuelle);
            } catch (...) {
                _print("%s", "\n***** Erreur de chargement des Résultats \n");
                return -1;
            }
        }
        cad::Database* b = db;
        return insere_dwg(&b, 1, nullptr, nullptr) > 0 ? 1 : 0;
    }
    if (drapeaux & 8) {
        db_limites_maj(db);
        // Only a base that has no file of its own yet takes the header of the current drawing. The
        // copy runs after $PDMODE is set, so the 2 remains only when the current drawing does not
        // define that variable.
        if (db != actuelle && db->fileName().empty() && actuelle) {
            db->setHeaderInt("$PDMODE", 2);
            copieEntete(db, actuelle);
            cad::ObjectId lt;
            if (tbl_ltype_id("CONTINUOUS", &lt, 1, db) > 0) db->setHeaderString("$CELTYPE", u"CONTINUOUS");
            db->setHeaderInt("$PLINEGEN", 1);
        }
    }
    if ((drapeaux & 0x10) && !lettre() && actuelle && actuelle != db) {
        // Carto entries already present in the result are not replaced: ten characters or fewer
        // count as absent, on both sides.
        if (Dicrvar("autocad", "dialcarto", db).size() < 11)
            for (const char* cle : {"dialcarto", "sauveg", "entete"}) {
                const std::string v = Dicrvar("autocad", cle, actuelle);
                if (v.size() > 10) Dicwvar("autocad", cle, v.c_str(), db);
            }
    }
    if ((drapeaux & 0x20) && option_vue != 0) {
        cad::ObjectPtr<cad::SymbolTable> table(db->viewportTableId(), cad::OpenMode::Read);
        cad::ObjectId id;
        if (table && table->getAt(u"*ACTIVE", id) == cad::eOk) {
            cad::ObjectPtr<cad::ViewportTableRecord> v(id, cad::OpenMode::Write);
            const cad::Point3 mn = db->headerPoint("$EXTMIN"), mx = db->headerPoint("$EXTMAX");
            // Inverted extents mean an empty drawing, and its view is left alone.
            if (v && mx.x >= mn.x && mx.y >= mn.y) {
                v->setCircleSides(2500);
                v->setViewTwist(-angle_vue_rad);
                // The target is the middle of the extents and the centre is relative to it, hence
                // 0,0.
                v->setTarget(cad::Point3((mn.x + mx.x) / 2, (mn.y + mx.y) / 2, 0));
                v->setCenterPoint(cad::Point3(0, 0, 0));
                // The box gets a margin of ten percent, is measured along the turned axes, then
                // widened to a ratio of 1.7. Without a turn, 100 by 100 gives 187 by 110, and 400
                // by 100 gives 440 by about 259.
                const double ex = (mx.x - mn.x) * 1.1, ey = (mx.y - mn.y) * 1.1, t = angle_vue_rad;
                const double h = std::fabs(std::sin(t)) * ex + std::fabs(std::cos(t)) * ey;
                const double w = std::fabs(std::sin(t)) * ey + std::fabs(std::cos(t)) * ex;
                const double largeur = w <= 1.7 * h ? 1.7 * h : w;
                const double hauteur = h <= w / 1.7 ? w / 1.7 : h;
                // The width is kept as a ratio to the height: height first.
                v->setHeight(hauteur);
                v->setWidth(largeur);
            }
        }
    }
    std::string chemin = (drapeaux & 2) ? NomSortie(nom, params[5].c_str()) : std::string(nom ? nom : "");
    if (chemin.empty()) return 0;
    DOS::CreateDir(DOS::GetPName(chemin.c_str(), "UR"), 1);
    // A negative version means the text format, so a path without an extension gets .DXF, and .DWG
    // otherwise.
    if (std::string(DOS::GetPName(chemin.c_str(), "E")).empty()) chemin += version < 0 ? ".DXF" : ".DWG";
    const bool existe = sys::fileExists(chemin);
    // The question has No as its default button, and a refusal returns 0 with the old file
    // untouched.
    if ((drapeaux & 0x80) && existe &&
        sys::messageBox(hwnd(), "DETRUIRE Le fichier existant \"" + chemin + "\"", "Wyn",
                        sys::MB_YESNO | sys::MB_ICONQUESTION | sys::MB_DEFBUTTON2) != sys::IDYES)
        return 0;
    cad::SaveOptions o;
    switch (version) {
    case 2013: o.binary = true; o.version = cad::DxfVersion::R2013; break;
    case 2010: o.binary = true; o.version = cad::DxfVersion::R2010; break;
    case 2007: o.binary = true; o.version = cad::DxfVersion::R2007; break;
    case 2004: o.binary = true; o.version = cad::DxfVersion::R2004; break;
    case -2004: o.version = cad::DxfVersion::R2004; break;
    case -2000: o.version = cad::DxfVersion::R2000; break;
    case -12: o.version = cad::DxfVersion::R12; break;
    // Versions not listed are saved as a binary file of the 2000 format.
    default: o.binary = true; o.version = cad::DxfVersion::R2000; break;
    }
    if (!o.binary) o.precision = rereriion < 0 ? 16 : rereriion;
    if (version == 2013 && existe) {
        // The previous file stays as the backup: a second name on it
        // before the new one replaces it.
        const std::string bak = std::string(DOS::GetPName(chemin.c_str(), "URN")) + ".BAK";
        // The old backup is removed first, since a link cannot be made on a name already in use; a
        // plain copy takes over where linking fails.
        sys::deleteFile(bak);
        if (!sys::linkFile(chemin, bak)) sys::copyFile(chemin, bak, false);
    }
    std::string message;
    if (db->saveAs(chemin, o, &message) != cad::eOk) {
        sys::messageBox(hwnd(), "Impossible de sauver le fichier : " + chemin, "Wyn", sys::MB_OK | sys::MB_ICONERROR);
        return 0;
    }
    return 1;
}

// --- The command.

void SEXPORT()
{
    try {
        // The whole command runs inside the try, so that an exception ends in a message instead of
        // crossing into the host.
        sd_ini(0, 0);
        aide_fonction_def(nullptr, "DialExport", "SEXPORT");
        CTemporaryResourceOverride ressources(wyn_module);
        CDialAcadExport d(0);
        if (sexport_parametres.size() < 3) {
            CStringArray lu;
            if (chtdef.Getvar("$SEXPORT", "DER", 100, lu) > 0 && lu.size() > 3) sexport_parametres = lu;
        }
        // Three strings or fewer are not taken as settings, and the defaults of the constructor
        // stay. Complete then brings the array to the thirteen slots the dialog uses.
        if (sexport_parametres.size() > 3) d.params = sexport_parametres;
        d.Complete(13);
        if (d.params[0].empty()) d.params[0] = "$SEXPORT";
        if (d.doModal() != ui::IDOK) return;
        // The angle is asked after the dialog has closed, because it is taken in the drawing. Any
        // other answer than a normal one gives 100, the untwisted view.
        if (d.option_vue == 4) {
            double a = 0;
            const int r = cad::getOrient(nullptr, u"Angle d'orientation de(s) Nouvelles Vues DWG ", a);
            d.angle_saisi = r == cad::RTNORM ? angle_rd_vers_gr(a) + 100 : 100;
        }
        sexport_parametres = d.params;
        // The settings are saved in the project under the name DER, the one looked up at the start
        // of a first run, whatever name they had been loaded from.
        d.params[1] = "DER";
        chtdef.Setvar(d.params);
        sexport_parametres = d.params;
        d.Exporte(d.params[4].c_str(), d.params[5].c_str(), d.params[11].c_str());
    } catch (...) {
        _print("%s", "\nProbleme avec la COMMANDE SEXPORT");
    }
}
