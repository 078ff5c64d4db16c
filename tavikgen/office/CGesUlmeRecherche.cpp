/*
 * Lets the user describe affairs by many optional fields and turns what was filled in into one SQL
 * WHERE clause. The constructor lays out the controls and binds their handlers, then onInitDialog
 * prepares the combos and puts back the texts of the previous opening. Lists are queried when they
 * are dropped down, and choosers, CAD picks and map shapes write into the same fields. Termine
 * saves the texts, has Clause build m_Resultat and closes the dialog; a modeless dialog then
 * reports to its owner through OnEndRecherche. Conditions on other tables become subqueries on
 * REF_ARC, so that the clause applies to the affair list alone.
 */
#include "tavikgen/office/CGesUlmeRecherche.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fundal/state/fVar.h"
#include "platform/sys/msgbox.h"
#include "tavikgen/frame/CAcadFunctions.h"
#include "tavikgen/frame/Textes.h"
#include "tavikgen/html/CGeolocDlg.h"
#include "tavikgen/office/CChoixCommune.h"
#include "tavikgen/office/CDialGesUlme.h"
#include "tavikgen/office/CSelPersonne.h"
#include "tavikgen/office/GesUlme.h"
#include "tavikgen/office/OpCodes.h"
#include "tavikgen/office/Requetes.h"
#include "widgal/mfc/CComboBox.h"

namespace {

using namespace ui;

// The controls whose texts survive from one opening to the next.
constexpr int kSauves[] = {1046, 1047, 1103, 1105, 1060, 1101, 1062, 1063, 1064, 1054, 1001,
                           1069, 1070, 1071, 1055, 1056, 1052, 1122, 1041, 1057, 1058, 1073,
                           1074, 1075, 1053, 1067, 1153, 1154, 1155, 1156, 1002, 1158};

// The control whose help the caption showed last (module-wide).
Hwnd g_DernierSurvol = 0;

std::vector<ControlSpec> controles()
{
    const std::uint32_t texte = WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;
    const std::uint32_t liste = CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP;
    // An owner-drawn button stays blank until it is painted, and windowProc does that for a fixed
    // list of ids. A button added through this helper must be added to the WM_DRAWITEM test too.
    const auto dessine = [](int id, const char* t, int x, int y, int cx) {
        return pushButton(id, t, x, y, cx, 12, BS_OWNERDRAW);
    };
    const auto petit = [](int id, const char* t, int x, int y, int cx) { return pushButton(id, t, x, y, cx, 12); };
    // The order of the entries is a contract with champDate, which receives the row number: row 3,
    // "Date de Cloture", selects DAT_CLOTUR. Inserting an entry shifts the rows after it.
    ControlSpec typeDate = comboBox(IDC_RECH_TYPEDATE, 10, 84, 100, 100, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP);
    typeDate.items = {"Pas de test de Date", "Date Commande", "Date Enregistrement", "Date de Cloture", "Date délais",
                      "Date Dernier Mouvement"};
    return {
        // The affair and its chantier.
        groupBox(1065, "FILTRER sur l'AFFAIRE/le CHANTIER", 4, 4, 206, 196),
        label(1077, "No Affaire * :", 10, 16, 50, 9), editBox(IDC_RECH_NUMERO, 62, 14, 60, 12, texte),
        label(1078, "Titre*:", 10, 30, 50, 9), editBox(IDC_RECH_TITRE, 62, 28, 140, 12, texte),
        label(1079, "Responsable:", 10, 44, 50, 9), comboBox(IDC_RECH_RESPONSABLE, 62, 42, 140, 100, liste),
        petit(IDC_RECH_BOPERATION, "Opération>>", 10, 56, 50), editBox(IDC_RECH_OPERATIONS, 62, 56, 140, 12, texte),
        label(1082, "Activité:", 10, 72, 50, 9), comboBox(IDC_RECH_ACTIVITE, 62, 70, 60, 100, liste),
        typeDate,
        label(1083, "Entre le", 10, 100, 30, 9), comboBox(IDC_RECH_DEBUT, 42, 98, 60, 100, liste),
        label(1084, "et le", 106, 100, 20, 9), comboBox(IDC_RECH_FIN, 128, 98, 60, 100, liste),
        label(1087, "Lieu Archive:", 10, 114, 50, 9), comboBox(IDC_RECH_LIEU, 62, 112, 100, 100, liste),
        label(1085, "Note * :", 10, 128, 50, 9), editBox(IDC_RECH_NOTE, 62, 126, 140, 12, texte),
        dessine(IDC_RECH_BINSEE_AFF, "INSEE Com>>:", 10, 142, 56), editBox(IDC_RECH_INSEE_AFF, 68, 142, 46, 12, texte),
        label(IDC_RECH_COMMUNE_AFF, "", 118, 140, 84, 18),
        dessine(IDC_RECH_BCLIENT, "Nom Client...*>>", 10, 160, 70), editBox(IDC_RECH_CLIENT, 82, 160, 120, 12, texte),
        label(1096, "Cle/Index :", 10, 176, 50, 9), editBox(IDC_RECH_INDEX, 62, 174, 40, 12, texte),
        label(1098, "Type Client :", 106, 176, 46, 9), comboBox(IDC_RECH_TYPECLIENT, 152, 174, 50, 100, liste),
        // The parcels.
        groupBox(1066, "FILTRER sur les PARCELLES", 214, 4, 200, 104),
        dessine(IDC_RECH_BINSEE, "INSEE Commune >>..:", 220, 16, 80), editBox(IDC_RECH_INSEE, 302, 16, 40, 12, texte),
        label(IDC_RECH_COMMUNE, "", 346, 14, 64, 18),
        label(1089, "Section :", 220, 36, 40, 9), comboBox(IDC_RECH_SECTION, 262, 34, 40, 100, liste),
        label(1090, "No Parcelle:", 306, 36, 46, 9), comboBox(IDC_RECH_PARCELLE, 354, 34, 50, 100, liste),
        label(1091, "Rue*:", 220, 52, 40, 9), comboBox(IDC_RECH_RUE, 262, 50, 142, 100, liste),
        label(1092, "No Min:", 220, 68, 40, 9), editBox(IDC_RECH_RUEMIN, 262, 66, 40, 12, texte),
        label(1093, "Max:", 306, 68, 20, 9), editBox(IDC_RECH_RUEMAX, 328, 66, 40, 12, texte),
        label(1094, "No DPMC de :", 220, 84, 44, 9), editBox(IDC_RECH_DMPCMIN, 266, 82, 40, 12, texte),
        label(1095, "à :", 310, 84, 14, 9), editBox(IDC_RECH_DMPCMAX, 326, 82, 40, 12, texte),
        // Other filters: the centroid circle.
        groupBox(1072, "AUTRES FILTRES", 214, 110, 200, 46),
        label(1097, "Centroide Lamb.Etendu X=", 220, 122, 86, 9), editBox(IDC_RECH_CX, 308, 120, 46, 12, texte),
        label(1099, "Y=", 358, 122, 10, 9), editBox(IDC_RECH_CY, 368, 120, 42, 12, texte),
        label(1104, "Rayon=", 220, 138, 30, 9), editBox(IDC_RECH_RAYON, 252, 136, 40, 12, texte),
        petit(IDC_RECH_BCENTRE, "", 296, 136, 16), petit(IDC_RECH_BCARTE, "", 314, 136, 16),
        petit(IDC_RECH_BCARTECERCLE, "BC", 332, 136, 20),
        // The chantier extents.
        groupBox(1106, "CHANTIERS", 214, 158, 200, 64),
        label(1107, "CHT:Nom*", 220, 170, 36, 9), editBox(IDC_RECH_CHTNOM, 258, 168, 60, 12, texte),
        label(1108, "Titre*", 322, 170, 24, 9), editBox(IDC_RECH_CHTTITRE, 348, 168, 62, 12, texte),
        label(1109, "XY", 220, 186, 14, 9), editBox(IDC_RECH_PX, 236, 184, 46, 12, texte),
        editBox(IDC_RECH_PY, 284, 184, 46, 12, texte), petit(IDC_RECH_BPOINT, "", 332, 184, 16),
        label(1110, "Dist.Rech:", 352, 186, 36, 9), editBox(IDC_RECH_DISTANCE, 388, 184, 22, 12, texte),
        label(1111, "Taille Maxi:", 220, 202, 44, 9), editBox(IDC_RECH_LARGEUR, 266, 200, 40, 12, texte),
        editBox(IDC_RECH_HAUTEUR, 310, 200, 40, 12, texte),
        // The buttons.
        pushButton(IDC_RECH_INIT, "Init des Valeurs", 4, 232, 70, 14),
        defPushButton(IDOK, "Mode ET", 200, 232, 60, 14), pushButton(IDC_RECH_MODEOU, "Mode OU", 264, 232, 60, 14),
        pushButton(IDCANCEL, "Annuler", 350, 232, 60, 14),
    };
}

const char* aide(int id)
{
    // A label and the field next to it share one text, so the help does not change when the mouse
    // moves from one to the other. Ids that are not listed get the text about coordinates.
    switch (id) {
    case 1077:
    case 1046: return "No d'affaire : '030*' >> Filtre les affaires commencant par '030'";
    case 1078:
    case 1047: return "Titre : 'Orleans*' >> Affaires dont le Titre contient 'Orleans' n'importe ou";
    case 1079:
    case 1103: return "'Dumarel*' Filtre les Responsables contenant 'Dumarel' Y compris dans l'ascenceur";
    case 1141:
    case 1105: return "Vous Imposez une Famille d'opération (elle doit figurer parmis l'une des 5 saisies)";
    case 1082:
    case 1060: return "Vous Imposez le Domaine d'activité";
    case 1083:
    case 1062:
    case 1063:
    case 1084:
    case 1064: return "Si Type Vide >> Pas de test de date sinon test entre 2 dates";
    case 1085:
    case 1054: return "'en cours*' Affaires dont les Notes contiennent 'en cours'";
    case 1086: return "'Bornage*' Affaires dont l'objet contient 'Bornage'";
    case 1001: return "No INSEE de la commune relative à la parcelle (Bouton à droite pour choisir)";
    case 1112: return "Saisie du No INSEE de la commune relative à la parcelle";
    case 1089:
    case 1069: return "Section parcelle Imposée";
    case 1090:
    case 1070: return "No parcelle Imposée";
    case 1091:
    case 1071: return "Rue parcelle Imposée";
    case 1092:
    case 1055:
    case 1093:
    case 1056: return "Filtrer le No Rue de la parcelle";
    case 1061:
    case 1052: return "Recherche par le client (le Bouton permet de mieux choisir le Client)";
    case 1094:
    case 1057:
    case 1095:
    case 1058: return "Recherche par No de DMPC";
    default:
        return "Recherche par Coordonnées en LAMBERT II Etendu (Si pas de Rayon on prend celui du la base de donnée)";
    }
}

// The background of a control, by the table of areas; -1: none of ours.
int couleurDe(int id)
{
    // The result is an index into both m_Couleurs and m_Brosses, which have six entries, so it has
    // to stay between 0 and 5 or be -1. A control added to the form also has to be listed here to
    // get its area's colour.
    switch (id) {
    case 1002: case 1041: case 1046: case 1047: case 1049: case 1052: case 1054: case 1060: case 1061:
    case 1062: case 1063: case 1064: case 1065: case 1101: case 1103: case 1105: case 1113: case 1122:
        return 0;
    case 1001: case 1055: case 1056: case 1057: case 1058: case 1066: case 1069: case 1070: case 1071:
    case 1073: case 1074: case 1075: case 1112:
        return 1;
    case 1072:
        return 2;
    case 1053: case 1067: case 1153: case 1154: case 1155: case 1156: case 1158:
        return 5;
    default:
        return -1;
    }
}

std::string trim(const std::string& s) { return std::string(textes::sansBlancs(s)); }

std::string condition(const std::string& texte, const char* champ, int genre, int drapeaux)
{
    return GetSqlFiltre(texte.c_str(), champ, genre, drapeaux);
}

std::string sansJoint(const std::string& s)
{
    // Both joints, " AND " and "  OR ", are five characters long. Cutting four removes the word
    // and leaves its last blank, which then separates the condition from the WHERE put in front.
    // This is why the OR joint begins with two blanks.
    return s.size() > 4 ? s.substr(4) : std::string();
}

// J + "REF_ARC IN (SELECT REF_ARC FROM table WHERE ...)" for the
// conditions of one table; empty without any.
std::string sousRequete(const char* joint, const char* table, const std::string& conditions)
{
    // A table without conditions must add nothing, since the subquery would otherwise end in a
    // WHERE with nothing after it.
    if (conditions.empty()) return {};
    return std::string(joint) + "REF_ARC IN (SELECT REF_ARC FROM " + table + " WHERE " + sansJoint(conditions) +
           " GROUP BY REF_ARC)";
}

// A range of numbers kept as text (street numbers, DMPC numbers): a
// maximum bounds the numeric value (99999 for a text that is no number),
// with it a minimum too (0 for one that is none); a minimum alone is an
// exact text.
std::string bornes(const std::string& mini, const std::string& maxi, const std::string& champ)
{
    std::string c;
    // The substitutes push texts that are no numbers out of the range. With a maximum of 20, a
    // street number "12B" counts as 99999 and is excluded; with a minimum of 10 it counts as 0 and
    // fails that bound too.
    if (!maxi.empty()) {
        c += condition(maxi, ("IIf(IsNumeric([" + champ + "]),CInt([" + champ + "]),99999)<").c_str(), 0, 0);
        if (!mini.empty()) c += condition(mini, ("IIf(IsNumeric([" + champ + "]),CInt([" + champ + "]),0)>").c_str(), 0, 0);
    } else {
        // Reached with both bounds empty as well; like the whole of Clause, this relies on an
        // empty text giving no condition.
        c += condition(mini, champ.c_str(), 1, 0);
    }
    return c;
}

std::string format(const char* modele, long long a, long long b)
{
    char t[160];
    // snprintf cuts the text at 159 characters. The longest model used here has about 45
    // characters besides its two numbers of at most 20, so it fits; a longer model needs a larger
    // buffer. The models must use %lld to match the arguments.
    std::snprintf(t, sizeof t, modele, a, b);
    return t;
}

std::string format(const char* modele, long long a)
{
    char t[160];
    std::snprintf(t, sizeof t, modele, a);
    return t;
}

const char* champDate(int type)
{
    switch (type) {
    case 2: return "DAT_OUVERT";
    case 3: return "DAT_CLOTUR";
    case 4: return "DAT_DELAIS";
    case 5: return "DAT_DERMOU";
    default: return "DAT_COM";
    }
}

bool listeDeroulante(Hwnd h)
{
    // The low two bits of a combo's style hold its kind, and CBS_DROPDOWNLIST is the value 3, so
    // the whole mask is compared. Such a combo has no edit field: its text cannot be set and a row
    // must be selected instead.
    return h && (ui::Window(h).style() & 0x3) == CBS_DROPDOWNLIST;
}

}  // namespace

CGesUlmeRecherche::CGesUlmeRecherche(CDialGesUlme* owner)
    : CDialog(ui::dialogTemplate(IDD_RECHERCHE, "Recherche Affaires", 418, 252, kModalDialogStyle, controles())),
      m_Couleurs{rgb(200, 255, 255), rgb(255, 200, 255), rgb(255, 255, 200),
                 rgb(255, 255, 150), rgb(255, 255, 200), rgb(255, 220, 220)},
      m_pDialGesUlme(owner)
{
    // Each brush takes the colour of the same index, so that windowProc can use one index for the
    // text background and the fill.
    for (int i = 0; i < 6; ++i) m_Brosses[i] = Brush{m_Couleurs[i], false};
    g_InitGesUlme();  // counted open whether or not it opens
    // The handlers capture this, so they may run only while the dialog object exists.
    handleCommand(IDC_RECH_FIN, CBN_SETFOCUS, [this] { OnFocusFin(); });
    handleCommand(IDC_RECH_RESPONSABLE, CBN_DROPDOWN, [this] { OnListeResponsables(); });
    handleCommand(IDC_RECH_LIEU, CBN_DROPDOWN, [this] { OnListeLieux(); });
    handleCommand(IDC_RECH_BINSEE, BN_CLICKED, [this] { OnChoixCommune(IDC_RECH_INSEE, IDC_RECH_COMMUNE); });
    handleCommand(IDC_RECH_BINSEE_AFF, BN_CLICKED,
                  [this] { OnChoixCommune(IDC_RECH_INSEE_AFF, IDC_RECH_COMMUNE_AFF); });
    handleCommand(IDC_RECH_INSEE, EN_KILLFOCUS, [this] { OnQuitteCommune(IDC_RECH_INSEE, IDC_RECH_COMMUNE); });
    handleCommand(IDC_RECH_INSEE_AFF, EN_KILLFOCUS,
                  [this] { OnQuitteCommune(IDC_RECH_INSEE_AFF, IDC_RECH_COMMUNE_AFF); });
    handleCommand(IDC_RECH_BOPERATION, BN_CLICKED, [this] { OnOperation(); });
    handleCommand(IDC_RECH_SECTION, CBN_DROPDOWN, [this] { OnListeSections(); });
    handleCommand(IDC_RECH_PARCELLE, CBN_DROPDOWN, [this] { OnListeParcelles(); });
    handleCommand(IDC_RECH_RUE, CBN_DROPDOWN, [this] { OnListeRues(); });
    handleCommand(IDC_RECH_BCLIENT, BN_CLICKED, [this] { OnClient(); });
    handleCommand(IDC_RECH_INIT, BN_CLICKED, [this] { OnInit(); });
    handleCommand(IDC_RECH_BPOINT, BN_CLICKED, [this] { OnPointAcad(); });
    handleCommand(IDC_RECH_BCENTRE, BN_CLICKED, [this] { OnCentreAcad(); });
    handleCommand(IDC_RECH_BCARTE, BN_CLICKED, [this] { OnCarte(1); });
    handleCommand(IDC_RECH_BCARTECERCLE, BN_CLICKED, [this] { OnCarte(2); });
    handleCommand(IDC_RECH_MODEOU, BN_CLICKED, [this] { Termine(1); });
}

CGesUlmeRecherche::~CGesUlmeRecherche()
{
    // Matches the g_InitGesUlme of the constructor: the connection stays counted for as long as
    // the object lives, not just while its window is open.
    g_CloseGesUlme();
}

void CGesUlmeRecherche::doDataExchange(ui::DataExchange& dx)
{
    ddxControl(dx, IDC_RECH_ACTIVITE, m_ComboActivite);
    ddxControl(dx, IDC_RECH_DEBUT, m_DateDebut);
    ddxControl(dx, IDC_RECH_FIN, m_DateFin);
    ddxControl(dx, IDC_RECH_TYPECLIENT, m_ComboTypeClient);
    const std::size_t n = std::size(kSauves);
    // m_Textes[i] belongs to kSauves[i], so the order of that table decides which control gets
    // which text. Before anything has been saved m_Textes is shorter or empty, and the loading
    // loop stops at its size.
    if (dx.saving()) {
        if (m_Textes.size() < n) m_Textes.resize(n);
        for (std::size_t i = 0; i < n; ++i) m_Textes[i] = itemText(kSauves[i]);
        return;
    }
    for (std::size_t i = 0; i < n && i < m_Textes.size(); ++i) {
        const Hwnd h = item(kSauves[i]);
        // findStringExact gives -1 for a text that is not in the list, and selecting -1 leaves the
        // combo without a selection.
        if (listeDeroulante(h)) ComboBox(h).setCurSel(ComboBox(h).findStringExact(-1, m_Textes[i]));
        else setItemText(kSauves[i], m_Textes[i]);
    }
}

bool CGesUlmeRecherche::onInitDialog()
{
    CDialog::onInitDialog();
    m_Inutilise = 0;
    if (m_pDialGesUlme) {
        m_pDialGesUlme->InitAcadButton(this, IDC_RECH_BCENTRE, "IACAD_CENTRO", 1);
        m_pDialGesUlme->InitAcadButton(this, IDC_RECH_BPOINT, "IACAD_POINT", 1);
        m_pDialGesUlme->InitAcadButton(this, IDC_RECH_BCARTECERCLE, "IGEO_CENTRO", 2);
        m_pDialGesUlme->InitAcadButton(this, IDC_RECH_BCARTE, "IGEO_POINT", 2);
    }
    m_ComboActivite.Initialise(nullptr);
    m_ComboTypeClient.Initialise(nullptr);
    updateData(false);  // the combos made, their texts given again
    return true;
}

// ------------------------------------------------------------- the clause

CString CGesUlmeRecherche::Clause(int mode)
{
    // Mode 0 comes from "Mode ET", mode 1 from "Mode OU". The joint links the subqueries to the
    // rest of the clause.
    const char* joint = mode ? "  OR " : " AND ";
    // Added to the flags of the conditions on the affair itself. The date conditions and those
    // built by condition inside a subquery are made without it, whatever the mode.
    const int b = mode ? 4 : 0;
    const auto t = [this](int id) { return trim(itemText(id)); };
    // Reads the leading whole number: "12.5" gives 12. An empty field, a text without a number and
    // a value too large all give 0, which the tests below treat as a field not filled in.
    const auto entier = [&t](int id) {
        const std::string s = t(id);
        long long v = 0;
        const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        return r.ec == std::errc() ? v : 0LL;
    };

    std::string affaire;
    affaire += condition(t(IDC_RECH_NUMERO), "REF_ARC", 1, b + 2);
    affaire += condition(t(IDC_RECH_TITRE), "ATITRE", 1, b + 3);
    affaire += condition(t(IDC_RECH_RESPONSABLE), "NOM_RESCHA", 1, b);
    affaire += condition(itemText(IDC_RECH_OPERATIONS), "GOpCode", 1, b + 3);
    affaire += condition(t(IDC_RECH_ACTIVITE), "SEC_ACT", 0, b);
    affaire += condition(t(IDC_RECH_LIEU), "LieuArchi", 1, b);
    affaire += condition(t(IDC_RECH_NOTE), "ANOTE", 1, b + 3);
    affaire += condition(t(IDC_RECH_INSEE_AFF), "GAFFAIRES.TCOM_INSEE", 1, b + 3);

    // "$D$" stands in for the field name until the date type is known. With row 4 chosen, "$D$>"
    // becomes "DAT_DELAIS>". The loop ends because none of the names contains the mark itself.
    std::string dates = condition(t(IDC_RECH_DEBUT), "$D$>", 2, 0) + condition(t(IDC_RECH_FIN), "$D$<", 3, 0);
    if (!dates.empty()) {
        const std::string champ = champDate(ComboBox(item(IDC_RECH_TYPEDATE)).curSel());
        for (std::size_t p; (p = dates.find("$D$")) != std::string::npos;) dates.replace(p, 3, champ);
    }

    std::string parcelles;
    parcelles += condition(t(IDC_RECH_INSEE), "TCOM_INSEE", 1, 0);
    parcelles += condition(t(IDC_RECH_SECTION), "PSECTION", 1, 0);
    const std::string numero = condition(t(IDC_RECH_PARCELLE), "NUM_PAR", 0, 0);
    if (!numero.empty()) {
        // Takes the value out of a condition of the exact form " AND NUM_PAR=12": cutting the
        // 13-character prefix leaves "12", which is then tested against two fields. The
        // parentheses keep this OR from splitting the other parcel conditions. A change in what
        // GetSqlFiltre puts before the value would break the cut.
        const std::string n = numero.substr(std::string(" AND NUM_PAR=").size());
        parcelles += std::string(joint) + "(NUM_PAR=" + n + " OR ANC_PAR=" + n + ")";
    }
    parcelles += condition(t(IDC_RECH_RUE), "RUE_LD", 1, 3);
    parcelles += bornes(t(IDC_RECH_RUEMIN), t(IDC_RECH_RUEMAX), "NUM_RUE");

    std::string intervenants = condition(t(IDC_RECH_INDEX), "GI_INDEX", 0, 0);
    // The index takes precedence: the client type is used only when no index condition was made.
    if (intervenants.empty()) intervenants = condition(t(IDC_RECH_TYPECLIENT), "TYP_CLIDON", 0, 0);

    const std::string dmpc = bornes(t(IDC_RECH_DMPCMIN), t(IDC_RECH_DMPCMAX), "NUM_DOCARP");

    std::string centre;
    // Each axis is tested by itself, and 0 leaves it out. With X=600000 and a radius of 500, the
    // centre must lie between 599500 and 600500, limits excluded. With both axes filled in, the
    // area searched is therefore a square and not a circle.
    const long long x = entier(IDC_RECH_CX), y = entier(IDC_RECH_CY), r = entier(IDC_RECH_RAYON);
    if (r < 1) {
        // The affair's own radius.
        if (x) centre += format(" AND COO_CENX+RAY_ACT>%lld AND COO_CENX-RAY_ACT<%lld ", x, x);
        if (y) centre += format(" AND COO_CENY+RAY_ACT>%lld AND COO_CENY-RAY_ACT<%lld ", y, y);
    } else {
        if (x) centre += format(" AND COO_CENX>%lld AND COO_CENX<%lld ", x - r, x + r);
        if (y) centre += format(" AND COO_CENY>%lld AND COO_CENY<%lld ", y - r, y + r);
    }

    std::string chantier;
    chantier += condition(t(IDC_RECH_CHTNOM), "NOM_CHT", 1, 3);
    chantier += condition(t(IDC_RECH_CHTTITRE), "TITRE_CHT", 1, 3);
    const long long d = entier(IDC_RECH_DISTANCE), px = entier(IDC_RECH_PX), py = entier(IDC_RECH_PY);
    // Keeps the chantiers whose box comes within the distance of the point. For X=1000 and a
    // distance of 50, the box must start at or before 1050 and end at or after 950. Without a
    // distance the point must lie within the box or on its edge.
    if (px) chantier += format(" AND X_MIN<=%lld AND X_MAX>=%lld", px + d, px - d);
    if (py) chantier += format(" AND Y_MIN<=%lld AND Y_MAX>=%lld", py + d, py - d);
    const long long largeur = entier(IDC_RECH_LARGEUR), hauteur = entier(IDC_RECH_HAUTEUR);
    // A width alone limits both sides: 200 without a height means at most 200 by 200. A height
    // without a width is ignored.
    if (largeur) {
        chantier += format(" AND X_MAX-X_MIN<=%lld ", largeur);
        chantier += format(" AND Y_MAX-Y_MIN<=%lld ", hauteur ? hauteur : largeur);
    }

    // Every part that is not empty begins with a joint, so the parts can simply be put one after
    // another and the first joint cut off. A DMPC filter alone, " AND REF_ARC IN (...)", becomes "
    // WHERE REF_ARC IN (...)".
    const std::string tout = affaire + dates + sousRequete(joint, "GPARCELLES", parcelles) +
                             sousRequete(joint, "GINTERVENANTS", intervenants) +
                             sousRequete(joint, "GDOC_ARP", dmpc) + sousRequete(joint, "gc_coor2", centre) +
                             sousRequete(joint, "GCHTMinMax", chantier);
    // With no field filled in the clause is empty, without even the WHERE.
    return tout.empty() ? CString() : " WHERE" + sansJoint(tout);
}

void CGesUlmeRecherche::Termine(int mode)
{
    // Saves the texts for the next opening. Clause reads the controls directly, so it has to run
    // while the window still exists, and m_Resultat must be set before the owner is told.
    updateData(true);
    m_Resultat = Clause(mode);
    endDialog(IDOK);
    // A modal caller learns the outcome when its call returns. A modeless dialog has no such
    // return, so the owner is called: 1 for a validated search, 2 for a cancelled one.
    if (!isModal() && m_pDialGesUlme) m_pDialGesUlme->OnEndRecherche(1);
}

void CGesUlmeRecherche::onOK()
{
    Termine(0);
}

void CGesUlmeRecherche::onCancel()
{
    // Neither the saved texts nor m_Resultat is touched, so the previous search remains as it was.
    endDialog(IDCANCEL);
    if (!isModal() && m_pDialGesUlme) m_pDialGesUlme->OnEndRecherche(2);
}

// ------------------------------------------------------------- lists

void CGesUlmeRecherche::OnFocusFin()
{
    // Entering the end date proposes the start date, which makes a search on a single day quick to
    // type. An end date already present is kept.
    if (trim(itemText(IDC_RECH_FIN)).empty()) setItemText(IDC_RECH_FIN, itemText(IDC_RECH_DEBUT));
}

namespace {

// Fills a combo of the dialog from a query, the text typed kept.
void remplit(const CDialog& d, int id, int largeur, const char* requete, const std::vector<db::Value>& valeurs,
             bool seulementVide)
{
    CComboBox c;
    // The wrapper is only borrowed for this call. It is detached again at the end, before the
    // local object is destroyed, so that the control does not stay tied to it.
    if (!c.subclass(d.item(id))) return;
    // Lists that depend on no other field are queried only while empty. Sections and parcels
    // depend on the commune typed, so they are queried again at each drop-down.
    if (!seulementVide || c.GetCount() == 0) {
        std::string tape;
        c.GetWindowText(tape);
        if (largeur) c.setDroppedWidth(largeur);
        if (RemplirCombo(&c, requete, 1, valeurs) >= 0 && !listeDeroulante(d.item(id))) c.SetWindowText(tape.c_str());
    }
    c.unsubclass();
}

}  // namespace

void CGesUlmeRecherche::OnListeResponsables()
{
    remplit(*this, IDC_RECH_RESPONSABLE, 300, "SELECT NOM_RESCHA FROM GAFFAIRES GROUP BY NOM_RESCHA ORDER BY NOM_RESCHA;",
            {}, true);
}

void CGesUlmeRecherche::OnListeLieux()
{
    remplit(*this, IDC_RECH_LIEU, 200, "SELECT LieuArchi FROM GAFFAIRES GROUP BY LieuArchi ORDER BY LieuArchi;", {},
            true);
}

void CGesUlmeRecherche::OnListeSections()
{
    const std::string insee = trim(itemText(IDC_RECH_INSEE));
    // Without a commune the list is left as it is and no query is made.
    if (insee.empty()) return;
    remplit(*this, IDC_RECH_SECTION, 0,
            "SELECT PSECTION FROM GPARCELLES WHERE TCOM_INSEE=? GROUP BY PSECTION ORDER BY PSECTION;",
            {db::Value(insee)}, false);
}

void CGesUlmeRecherche::OnListeParcelles()
{
    const std::string insee = trim(itemText(IDC_RECH_INSEE));
    const std::string section = trim(itemText(IDC_RECH_SECTION));
    if (insee.empty() || section.empty()) return;
    // Splits the INSEE code as the table stores it: "45234" gives department "45" and commune 234,
    // and "01004" gives "1" and 4. The department stays a text, so "2A004" gives "2A" and 4.
    std::string dep = insee.substr(0, 2);
    if (!dep.empty() && dep[0] == '0') dep.erase(0, 1);
    const std::string reste = insee.size() > 2 ? insee.substr(2) : std::string();
    long long commune = 0;
    const auto r = std::from_chars(reste.data(), reste.data() + reste.size(), commune);
    // The rest of the code must be a number to its last character, otherwise the list is left
    // unchanged.
    if (reste.empty() || r.ec != std::errc() || r.ptr != reste.data() + reste.size()) return;
    remplit(*this, IDC_RECH_PARCELLE, 0,
            "SELECT NUM_PAR FROM GPARCELLES WHERE DEP=? AND TRCOMINSEE=? AND PSECTION=? GROUP BY NUM_PAR "
            "ORDER BY Val(NUM_PAR);",
            {db::Value(dep), db::Value(commune), db::Value(section)}, false);
}

void CGesUlmeRecherche::OnListeRues()
{
    CComboBox rue;
    if (!rue.subclass(item(IDC_RECH_RUE))) return;
    std::string tape;
    rue.GetWindowText(tape);
    std::string texte;
    // Asterisks are dropped because the query puts its own wildcards round the text: "Gare*" is
    // searched as "%Gare%".
    for (char c : tape)
        if (c != '*') texte += c;
    rue.setDroppedWidth(300);
    const std::string insee = trim(itemText(IDC_RECH_INSEE));
    std::string sql = "SELECT RUE_LD FROM GPARCELLES";
    // Values must be added in the order of the question marks in the query: first the commune,
    // then the street.
    std::vector<db::Value> valeurs;
    if (!insee.empty()) {
        sql += " WHERE TCOM_INSEE=?";
        valeurs.emplace_back(insee);
    }
    if (!texte.empty()) {
        // An empty list of values means that no commune condition was written, so this one has to
        // open the WHERE itself.
        sql += valeurs.empty() ? " WHERE RUE_LD LIKE ?" : " AND RUE_LD LIKE ?";
        valeurs.emplace_back("%" + texte + "%");
    }
    sql += " GROUP BY RUE_LD ORDER BY RUE_LD;";
    RemplirCombo(&rue, sql.c_str(), 1, valeurs);
    // Puts the typed text back after the filling, without its asterisks.
    rue.SetWindowText(texte.c_str());
    rue.unsubclass();
}

// ------------------------------------------------------------- choosers

void CGesUlmeRecherche::OnChoixCommune(int champ, int libelle)
{
    CString code = trim(itemText(champ));
    // Without an owner or the CAD functions, the chooser runs here and its answer is written at
    // once. Otherwise the choice goes through the owner, which receives this dialog and the two
    // fields to fill. The dialog stays hidden meanwhile, until windowProc receives
    // WM_REPONSE_COMMUNE.
    if (!m_pDialGesUlme || !vfVar.pAcadFunctions) {
        CString commune, departement;
        if (ChoixCommune(code, &commune, &departement, m_pDialGesUlme) == sys::IDOK) {
            setItemText(champ, code);
            setItemText(libelle, commune + "\n" + departement);
            show(sys::SW_SHOW);
        }
        return;
    }
    show(sys::SW_HIDE);
    m_pDialGesUlme->GetCommune(code.c_str(), this, champ, libelle);
}

void CGesUlmeRecherche::OnQuitteCommune(int champ, int libelle)
{
    CString commune, departement;
    // For an unknown or empty code both names are cleared, so the label does not go on showing the
    // previous commune.
    if (!NomCommune(trim(itemText(champ)).c_str(), &commune, &departement)) commune.clear(), departement.clear();
    setItemText(libelle, commune + "\n" + departement);
}

void CGesUlmeRecherche::OnOperation()
{
    ConstruitMenuOpCodes();
    // With Shift held the code is added to those present, otherwise it replaces them. "A" followed
    // by "B" with Shift gives "A;B".
    const bool ajout = (ui::getKeyState(VK_SHIFT) & 0x8000) != 0;
    const Point p = ui::getCursorPos();
    // TPM_RETURNCMD makes the menu return the chosen command instead of sending it to the window;
    // 0 means that it was closed without a choice.
    const int choix = ui::trackPopupMenu(MenuOpCodes(), TPM_RETURNCMD, p.x, p.y, hwnd());
    if (choix <= 0) return;
    const CString code = CodeOpCodeChoisi(choix);
    if (code.empty()) return;
    std::string codes = ajout ? itemText(IDC_RECH_OPERATIONS) : std::string();
    codes += ";" + code;
    // The separator is always added first, so it has to be removed when there was no code before
    // it.
    if (codes[0] == ';') codes.erase(0, 1);
    setItemText(IDC_RECH_OPERATIONS, codes);
}

void CGesUlmeRecherche::OnClient()
{
    CString nom = trim(itemText(IDC_RECH_CLIENT)), nom2;
    // Passed in as the current index and read back as the chosen one. An empty field gives 0.
    int numero = static_cast<int>(std::strtol(trim(itemText(IDC_RECH_INDEX)).c_str(), nullptr, 10));
    if (SelPersonne(nom, nom2, &numero, nullptr, nullptr) != sys::IDOK) return;
    setItemText(IDC_RECH_CLIENT, nom);
    // A person without a positive number leaves the index field unchanged.
    if (numero > 0) setItemInt(IDC_RECH_INDEX, numero);
}

void CGesUlmeRecherche::OnInit()
{
    // Clears the same controls as those saved between openings, so adding an id to kSauves also
    // makes this button reset it. The saved texts themselves change only at the next exchange.
    for (int id : kSauves) {
        const Hwnd h = item(id);
        if (listeDeroulante(h)) ComboBox(h).setCurSel(-1);
        else setItemText(id, "");
    }
}

// ------------------------------------------------------------- picks

void CGesUlmeRecherche::OnPointAcad()
{
    CAcadFunctions* acad = vfVar.pAcadFunctions;
    if (!acad) return;
    // Both windows are hidden so that the drawing can be reached. This dialog is shown again below
    // whether or not a point was given.
    if (m_pDialGesUlme) m_pDialGesUlme->show(sys::SW_HIDE);
    show(sys::SW_HIDE);
    double p[3] = {};
    if (acad->GAcadGetPoint(nullptr, "\nPoint se trouvant dans le Chantier : ", p)) {
        // The casts cut the decimals, since the fields hold whole numbers: 1234.9 becomes 1234.
        setItemInt(IDC_RECH_PX, static_cast<int>(p[0]));
        setItemInt(IDC_RECH_PY, static_cast<int>(p[1]));
    }
    show(sys::SW_SHOW);
}

void CGesUlmeRecherche::OnCentreAcad()
{
    CAcadFunctions* acad = vfVar.pAcadFunctions;
    if (!acad) return;
    if (m_pDialGesUlme) m_pDialGesUlme->show(sys::SW_HIDE);
    show(sys::SW_HIDE);
    double c[3] = {};
    if (acad->GAcadGetPoint(nullptr, "\nPoint se trouvant dans le Chantier : ", c)) {
        setItemInt(IDC_RECH_CX, static_cast<int>(c[0]));
        setItemInt(IDC_RECH_CY, static_cast<int>(c[1]));
        double sortie[3] = {};
        double rayon = 0;
        // The centre is already in its fields when the radius is asked for. If that second prompt
        // gives nothing, the new centre stays beside the radius that was there before.
        if (acad->GAcadGetCircle(c, "\nRayon de recherche : ", sortie, rayon))
            setItemInt(IDC_RECH_RAYON, static_cast<int>(rayon));
    }
    show(sys::SW_SHOW);
}

void CGesUlmeRecherche::OnCarte(int sorte)
{
    CGeolocDlg* carte = CGeolocDlg::Courante();
    // Picking on the map needs an open map and an owner, because the shape comes back later as an
    // ENDFORME command to the owner's GesulmeCmde and not as a result of this call.
    if (!m_pDialGesUlme || !carte) return;
    carte->show(sys::SW_SHOW);
    sys::setForegroundWindow(carte->GetHWnd());
    // Kind 1 asks for a point and kind 2 for a centre with its radius; ENDFORME uses the shape's
    // type to choose which search fields to fill.
    if (sorte == 1) carte->GetForme("circle", "Saisissez le point de Recherche", 1);
    else carte->GetForme("circle", "Saisissez le Centroide et le Rayon de Recherche (ne pas lacher le bouton de la souris)", 2);
}

// ------------------------------------------------------------- window

void CGesUlmeRecherche::Survol(Hwnd sous)
{
    // WM_SETCURSOR arrives again and again while the mouse moves, so the caption is rewritten only
    // when another control is reached.
    if (!sous || sous == g_DernierSurvol) return;
    g_DernierSurvol = sous;
    setText(aide(IdSurvole(hwnd(), sous)));
}

void CGesUlmeRecherche::Dessine(const DrawItemStruct& d)
{
    if (!d.dc) return;
    const bool enfonce = (d.itemState & ODS_SELECTED) != 0;
    // The frame is drawn first and the text over it; the transparent mode set below keeps the text
    // from covering the frame with its own background.
    d.dc->drawFrameControl(d.rcItem, DFC_BUTTON, DFCS_BUTTONPUSH | (enfonce ? DFCS_PUSHED : 0));
    d.dc->setBkMode(TRANSPARENT);
    d.dc->drawText(sys::getWindowText(d.hwndItem), d.rcItem, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

LRESULT CGesUlmeRecherche::windowProc(unsigned message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETCURSOR:
        // Over one of the controls the message ends here, and elsewhere the base class handles it.
        if (const Hwnd sous = ControleSousCurseur(hwnd(), wParam)) {
            Survol(sous);
            return 1;
        }
        break;
    case WM_REPONSE_COMMUNE:
        // Ends the hiding begun by OnChoixCommune.
        show(sys::SW_SHOW);
        return 1;
    case WM_DRAWITEM: {
        const auto* d = reinterpret_cast<const DrawItemStruct*>(lParam);
        // These are the buttons made with BS_OWNERDRAW in controles(); other ids go on to the base
        // class.
        if (d && (d->ctlId == IDC_RECH_BCLIENT || d->ctlId == IDC_RECH_BINSEE || d->ctlId == IDC_RECH_BINSEE_AFF)) {
            Dessine(*d);
            return 1;
        }
        break;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN: {
        auto* dc = reinterpret_cast<Canvas*>(wParam);
        if (!dc) return 0;
        const int id = IdCouleur(hwnd(), lParam);
        // The commune labels only get blue text. They are tested before the table of areas, and
        // returning 0 gives them no brush from this dialog.
        if (id == IDC_RECH_COMMUNE || id == IDC_RECH_COMMUNE_AFF) {
            dc->setTextColor(rgb(0, 0, 255));
            return 0;
        }
        const int k = couleurDe(id);
        if (k < 0) return 0;
        // Same colour as the brush returned below, so the background behind the letters blends
        // with the rest of the control.
        dc->setBkColor(m_Couleurs[k]);
        // The address is used after this function has returned, so the brush has to be a member
        // and not a local object.
        return reinterpret_cast<LRESULT>(&m_Brosses[k]);
    }
    default:
        break;
    }
    return CDialog::windowProc(message, wParam, lParam);
}
