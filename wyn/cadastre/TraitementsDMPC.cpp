// CDialDMPC: construction, saved state, the cadastre zone, the link with
// the calibration dialog, the checks, the computation runs, the reset of
// surveyed surfaces and the creation of DMPC centroids.
#include "wyn/cadastre/DialDMPC.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/settings/settings.h"
#include "fundal/strings/NumText.h"
#include "platform/cad/Application.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/window.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/tables/CTbl.h"
#include "wyn/cadastre/Interne.h"
#include "wyn/cadastre/calage/CalPlani.h"
#include "wyn/cadastre/calage/Fenetre.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Objets.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Wyn.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/vectorbase/Dictionnaire.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/SourceInteg.h"
#include "wyn/vectorbase/XData.h"
#include "wyn/zones/GestionZone.h"

using namespace cadastre;
using fundal::formatC;

CDialDMPC* g_pDialDMPC = nullptr;
std::time_t (*dmpc_horloge)() = nullptr;
// In CreeCentrosDMPC 6 is the answer that turns an option on; the last answers are kept here and
// passed along with the next questions.
int dmpc_reponse_sr = 6, dmpc_reponse_entieres = 6;

// A clock set in dmpc_horloge replaces the system's, which makes the dated heading of
// CalculSurfaces repeatable.
std::time_t dmpc_maintenant() { return dmpc_horloge ? dmpc_horloge() : std::time(nullptr); }

namespace {

constexpr const char* kProjet = "PARCELLAIRE_VEK_et_DMPC";

std::string reglage(const char* nom, const char* cle)
{
    // One byte more than the length given to gets_ini, so a zero always ends the text; c_str()
    // then drops the unused rest.
    std::string t(5001, '\0');
    const int n = gets_ini(nom, "DMPC", "LR", cle, t.data(), 5000);
    return n > 0 ? std::string(t.c_str()) : std::string();
}

// The drive, folder and name of a path (its extension dropped).
std::string sans_extension(const std::string& chemin)
{
    const size_t point = chemin.find_last_of('.');
    const size_t dossier = chemin.find_last_of("\\/:");
    // A dot before the last separator belongs to a folder: "C:\v1.2\plan" is returned whole, while
    // "C:\v1.2\plan.dwg" loses ".dwg".
    if (point == std::string::npos || (dossier != std::string::npos && point < dossier)) return chemin;
    return chemin.substr(0, point);
}

std::string nom_seul(const std::string& chemin)
{
    const size_t d = chemin.find_last_of("\\/:");
    return sans_extension(d == std::string::npos ? chemin : chemin.substr(d + 1));
}

// The dialogs hidden for the time of a run.
struct Masque {
    // The destructor restores the dialogs, so each early return of a run brings them back too.
    masque_dialogues m;
    explicit Masque(ui::Hwnd h) { dial_masque(m, static_cast<sys::Hwnd>(h)); }
    ~Masque() { dial_restaure(m); }
};

bool majuscule(const char* t) { return t && t[0] >= 'A' && t[0] <= 'Z'; }

}  // namespace

// --- Construction and saved state.

CDialDMPC::CDialDMPC(ui::Hwnd parent) : ui::Dialog(ui::DialogTemplate{IDD}, parent)
{
    const std::string g = reglage("TAVIK", "NOMGEOM");
    // A configured name of five characters or fewer is ignored. LitEtat, called last, can still
    // replace the name with the saved one.
    if (g.size() > 5) geometre = g;
    Projet* p = prj_cherche_nom(kProjet);
    // When the project is not there, its definition file is interpreted and the name looked up a
    // second time; only a second failure is reported.
    if (!p) {
        cht_interprete("PARCELLAIRE.CHT");
        p = prj_cherche_nom(kProjet);
    }
    if (!p) {
        // Cancel ends the construction with the default values, before the saved state is read; OK
        // goes on without the project.
        if (sys::messageBox(0,
                            "Projet \"PARCELLAIRE_VEK_et_DMPC\" Introuvable\nProbleme de chargement de "
                            "\"PARCELLAIRE.CHT\"\nCouches vectorielles Manquantes",
                            "Wyn", sys::MB_OKCANCEL) == sys::IDCANCEL)
            return;
    } else {
        prj_rend_courant(p);
    }
    projet_arpentage = "PARCELLAIRE_ARPENTAGE_DMPC";
    // The test keeps each new dialog from adding ",DMPC" to the list again.
    if (dialcarto_ecran && !std::strstr(dialcarto_ecran->wau_users, "DMPC")) {
        const std::string u = std::string(dialcarto_ecran->wau_users) + ",DMPC";
        copie(dialcarto_ecran->wau_users, u);
    }
    LitEtat();
}

CDialDMPC::~CDialDMPC()
{
    // Only the registered dialog clears the global, so destroying another one leaves it in place.
    if (g_pDialDMPC == this) g_pDialDMPC = nullptr;
}

void CDialDMPC::LitEtat()
{
    std::vector<std::string> v;
    DicrvarTab("DIAL_DMPC", v);
    // EcritEtat stores ten strings; with fewer than seven read back, nothing is taken and the
    // defaults stand.
    if (v.size() <= 6) return;
    // Item by item, so that one that does not parse keeps its value.
    auto items = [](const std::string& t) {
        // Empty items are kept, so "3,,5" gives three items and those after the gap still reach
        // their own fields.
        std::vector<std::string> r;
        size_t p = 0;
        for (size_t q; (q = t.find(',', p)) != std::string::npos; p = q + 1) r.push_back(t.substr(p, q - p));
        r.push_back(t.substr(p));
        return r;
    };
    auto entier = [](const std::string& t, int32_t& x) {
        char* fin = nullptr;
        const long v = std::strtol(t.c_str(), &fin, 10);
        // When strtol reads no digit, fin stays at the start and the field keeps its value.
        if (fin != t.c_str()) x = static_cast<int32_t>(v);
    };
    auto reel = [](const std::string& t, double& x) {
        const char* d = t.c_str();
        while (*d == ' ') ++d;
        // The first character is checked because text that is no number would otherwise overwrite
        // the field with a meaningless value.
        if ((*d >= '0' && *d <= '9') || *d == '-' || *d == '+' || *d == '.') x = fundal::atofC(d);
    };
    const std::vector<std::string> a = items(v[0]);
    // The order must be that of the first string in EcritEtat: five integers, then the plan scale
    // and the tolerance coefficient.
    int32_t* entiers[5] = {&numeroter, &premier_no, &helmert, &vue_cadastre, &vue_arpentage};
    for (size_t i = 0; i < a.size() && i < 5; ++i) entier(a[i], *entiers[i]);
    if (a.size() > 5) reel(a[5], echelle_plan);
    if (a.size() > 6) reel(a[6], coef_tol);
    const std::vector<std::string> b = items(v[1]);
    if (!b.empty()) entier(b[0], transfo_active);
    // Item 0 is the flag, so item i goes to transfo[i - 1] and the six coefficients fill indexes 0
    // to 5.
    for (size_t i = 1; i < b.size() && i <= 6; ++i) reel(b[i], transfo[i - 1]);
    CString* textes[6] = {&projet_cadastre, &projet_arpentage, &geometre, &section, &commune, &zone_cadastre};
    // String i goes to field i - 2. A state of exactly seven strings stops at commune and leaves
    // zone_cadastre as it was.
    for (size_t i = 2; i < v.size() && i <= 7; ++i) *textes[i - 2] = v[i];
}

void CDialDMPC::EcritEtat()
{
    // LitEtat reads these strings by position: a new value belongs at the end of its string or in
    // one of the two unused ones, 8 and 9, or states already saved would be misread.
    std::vector<std::string> v(10);
    v[0] = formatC("%d,%d,%d,%d,%d,%lf,%lf", numeroter, premier_no, helmert, vue_cadastre, vue_arpentage, echelle_plan,
                   coef_tol);
    v[1] = formatC("%d,%lf,%lf,%lf,%lf,%lf,%lf", transfo_active, transfo[0], transfo[1], transfo[2], transfo[3],
                   transfo[4], transfo[5]);
    v[2] = projet_cadastre;
    v[3] = projet_arpentage;
    v[4] = geometre;
    v[5] = section;
    v[6] = commune;
    v[7] = zone_cadastre;
    Dicwvar("DIAL_DMPC", v);
}

std::string CDialDMPC::ZoneCadastre()
{
    // While the window exists its field decides; without one the stored name is used.
    if (hwnd()) zone_cadastre = itemText(IDC_DMPC_ZONE);
    const size_t d = zone_cadastre.find('$');
    // "NORD$PARC" becomes "NORD"; a name that begins with "$" is left whole, since cutting it
    // would give an empty zone.
    if (d != std::string::npos && d > 0) zone_cadastre = zone_cadastre.substr(0, d);
    return zone_cadastre;
}

int CDialDMPC::PrepareHelmert(int creer)
{
    // SCAL comes before the test of g_pCalPlani, so a calibration dialog present after that call
    // is used at once. Without creer only an existing dialog and an existing sheet are used.
    if (creer) {
        helmert = 1;
        SCAL();
    }
    if (!g_pCalPlani) return 0;
    g_pCalPlani->m_sCommune = commune;
    if (echelle_plan > 0) g_pCalPlani->m_nEchelle = static_cast<int>(echelle_plan);
    g_pCalPlani->Rafraichit();
    CCalPlani::CFeuille* f = nullptr;
    if (gestionZone) {
        std::string prefixe, fichier, zone, drapeaux, titre, date;
        // The zone is made active before its sheet is sought, because CalageZoneCourante below
        // works on the current zone.
        gestionZone->ActiveZone(prefixe, ZoneCadastre());
        if (gestionZone->LitZone(ZoneCadastre(), fichier, zone, drapeaux, titre, date) && !fichier.empty()) {
            // Sheets go by the bare file name: "D:\plans\A12.dwg" is looked up as "A12". With
            // creer, a sheet not found is made by calibrating the zone and then looked up again.
            f = g_pCalPlani->SelectionneFeuille(nom_seul(fichier).c_str());
            if (!f && creer && g_pCalPlani->CalageZoneCourante())
                f = g_pCalPlani->SelectionneFeuille(nom_seul(fichier).c_str());
        }
    }
    if (!f) return 0;
    // A digitised sheet: no image behind it.
    f->m_Image = cad::ObjectId();
    f->m_NomImage = "Digit";
    // Two rows of three coefficients that leave a point unchanged: x' = 1x + 0y + 0 and y' = 0x +
    // 1y + 0.
    const double identite[6] = {1, 0, 0, 0, 1, 0};
    std::memcpy(f->m_CoefAcad, identite, sizeof identite);
    return 1;
}

// --- Checks and runs.

int CDialDMPC::Controle(int controles)
{
    // Each failed check sets its own bit, and one message lists them all: asking for 3 with only
    // the commune missing returns 2. Zero means that all the checks asked for passed.
    int echecs = 0;
    std::string message;
    if ((controles & 1) && (!ProjetDMPC(1, 0) || nb_vecteurs < 2)) {
        echecs |= 1;
        message += "Vous devez Intégrer les vecteurs utiles au Projet\n";
    }
    if ((controles & 2) && (commune.empty() || geometre.empty())) {
        echecs |= 2;
        message += "Vous devez Avoir une commune et un Nom de GEOMETRE\n";
    }
    if ((controles & 4) && !(echelle_plan > 0)) {
        echecs |= 4;
        message += "Vous devez Avoir une echelle Valide\n";
    }
    if (echecs) sys::messageBox(0, message, "Wyn", sys::MB_OK);
    return echecs;
}

int CDialDMPC::CalculSurfaces(int mode)
{
    // Keeps the mode as asked, since a No to the question below removes bits 2 and 4 from mode.
    const int appel = mode;
    // Modes with bit 1 or 8 need the integrated vectors as well as the commune and surveyor; the
    // others need only these two names.
    if (Controle((mode & 9) ? 3 : 2)) return 0;
    // The applications of the side computed, looked up without messages
    // when the check did not.
    ProjetDMPC(0, (mode & 16) ? 1 : 0);
    // Read after ProjetDMPC, which looks up the applications; taken earlier, the pointer could
    // belong to a former project.
    void* base = (mode & 16) ? static_cast<void*>(app_lot_arpentage) : static_cast<void*>(app_lotdmpc);
    Masque masque(hwnd());
    const CCalPlani::CFeuille* feuille = nullptr;
    if (PrepareHelmert(0) && g_pCalPlani) {
        CCalPlani::CFeuille* f = g_pCalPlani->FeuilleCourante();
        // The sheet is passed on only with at least two measures and a non-zero Tx(); otherwise
        // the parcels are computed with a null sheet.
        if (f && f->m_Mesures.size() >= 2 && f->Tx() != 0) feuille = f;
    }
    const bool base_parcelles = !chtdef.m_Fichiers.empty();
    if ((mode & 6) && base_parcelles) {
        const int r = sys::messageBox(0, "Correller avec la base de donnée ACCESS", "Wyn", sys::MB_YESNOCANCEL);
        if (r == sys::IDCANCEL) return 0;
        // Without the database the rest of the run goes on: mode 7 becomes 1 and mode 22 becomes
        // 16.
        if (r == sys::IDNO) mode &= ~6;
    }
    MyForegroundWindow(static_cast<sys::Hwnd>(cad::mainWindow()));
    CTbl table(0, tri_no_parc, "");
    const char m = source_traitement.empty() ? 'S' : source_traitement[0];
    // An empty selection ends the run before any zone is loaded or any semi layer rebuilt.
    if (dmpc_selectionne(&table, m, section.c_str()) <= 0) return 0;
    if (gestionZone) {
        std::string entree;
        gestionZone->ChercheZone(entree, "SEMIDMPC", 1);
        if (entree.empty()) {
            // The file sits beside the project: "C:\AFF\X.CHT" gives "C:\AFF\XSEMIDMPC.DWG".
            std::string fichier = sans_extension(chtdef.m_NomCht) + "SEMIDMPC.DWG", zone = "SEMIDMPC";
            const std::string message = formatC("\n Zone:%s : Fich=%s Contenant le Semi Créé ", zone.c_str(), fichier.c_str());
            // Loading an existing file is tried first; AjouteZone runs only when that does not
            // return a positive result.
            if (gestionZone->ChargeZone(fichier, zone, 0, 0) > 0 ||
                gestionZone->AjouteZone("SEMIDMPC", fichier, "Semi Ajouté pour DMPC"))
                _print("%s (Chargée)", message.c_str());
            else
                sys::messageBox(0, message + "(Probleme de création ou chargement)", "Wyn", sys::MB_OK);
        }
    }
    if (appel & 16) ChargeSemis(1);
    if (mode & 9) ChargeSemis(0);
    if (base_parcelles && (mode & 6)) Ouvre(1);
    {
        const std::time_t t = dmpc_maintenant();
        std::tm l{};
        localtime_r(&t, &l);
        char date[40];
        std::strftime(date, sizeof date, "%d/%m/%Y %Hh%M", &l);
        entete = formatC("\nLE %s AFFAIRE:%s %s", date, chtdef.m_NomCht.c_str(), chtdef.m_Titre.c_str());
    }
    CString resume, detail;
    // One array for the whole run: like resume and detail, it is handed to CalculeParcelle for
    // each parcel, so what one call leaves there is seen by the next.
    uint8_t communes[500] = {};
    // The contour searches of the run through indexes of the layers they
    // search, made once (the same contours as the walks of each search).
    std::optional<NoeudsIndexes> index_parcelles, index_divisions;
    Couche* cherchee_parcelles = dmpc_couche_cherchee(app_pardmpc);
    Couche* cherchee_divisions = dmpc_couche_cherchee(base);
    if (cherchee_parcelles) index_parcelles.emplace(cherchee_parcelles, true);
    // When both searches fall on the same layer, the first index already covers it and no second
    // one is built.
    if (cherchee_divisions && cherchee_divisions != cherchee_parcelles) index_divisions.emplace(cherchee_divisions, true);
    const int total = table.iCount();
    progression(total, "Calcul Surfaces:");
    int compte = 0, rang = 0;
    CCentroDMPC c;
    table.tri->Rewind();
    while (auto* e = static_cast<CETriNoParc*>(table.tri->Next(nullptr))) {
        progression(++rang, nullptr);
        if (!LitCentroDMPC(e->bloc, &c, section.c_str())) continue;
        const int r = CalculeParcelle(mode, &c, app_pardmpc, base, communes, &resume, &detail, feuille);
        // A negative result stops the whole run, and this parcel is neither written back nor
        // counted. The reports gathered so far are still printed after the loop.
        if (r < 0) {
            // The parcels before it keep their changes: say so.
            _print("\nCalcul arrêté à la parcelle %s&%s (%d) : %d Parcelles traitées", c.section, c.numero, r, compte);
            c.Init();
            break;
        }
        ++compte;
        // The record goes back to the drawing here only with bit 1 or 16; in other modes changes
        // to its texts are dropped when it is freed.
        if (mode & 17) e_smod(e->bloc);
        // c points to attributes inside e->bloc, so it is emptied before the record is freed.
        c.Init();
        e_libere(&e->bloc);
    }
    mprint("$L$");
    const std::string message = formatC("\n %d Parcelles ont été traitées/divisées\n ", compte);
    if (!resume.empty()) mprint(("\n************* RESUME **********\n" + resume + message).c_str());
    if (!detail.empty()) mprint(("\n\n************* DETAIL **********\n" + detail + message).c_str());
    progression(-1, nullptr);
    return compte;
}

int CDialDMPC::RazSurfacesArpentees()
{
    Masque masque(hwnd());
    MyForegroundWindow(static_cast<sys::Hwnd>(cad::mainWindow()));
    CTbl table(0, tri_no_parc, "");
    const char m = source_traitement.empty() ? 'S' : source_traitement[0];
    if (dmpc_selectionne(&table, m, section.c_str()) <= 0) return 0;
    int compte = 0;
    CCentroDMPC c;
    table.tri->Rewind();
    while (auto* e = static_cast<CETriNoParc*>(table.tri->Next(nullptr))) {
        if (!LitCentroDMPC(e->bloc, &c, section.c_str())) continue;
        int ecrits = 0;
        for (int i = 0; i < c.nb_divisions; ++i) {
            division_dmpc* d = c.divisions[i];
            const char* r = texte_de(d->attr_r);
            // Only divisions whose letter is a capital are reset: "R1" gets "R1=0.0 m2", while
            // "a." keeps its surface.
            if (!majuscule(r) || !d->attr_sr) continue;
            pose_texte(d->attr_sr, std::string(r) + "=0.0 m2");
            ++ecrits;
        }
        // Parcels without such a division are not rewritten, and the count returned is of parcels,
        // not of divisions.
        if (ecrits) {
            e_smod(e->bloc);
            ++compte;
        }
        c.Init();
    }
    return compte;
}

// --- Creation of DMPC centroids from the cadastre's.

namespace {

// The first occurrence of a key in a text, or null.
const char* apres(const char* texte, const char* cle)
{
    const char* p = texte ? std::strstr(texte, cle) : nullptr;
    return p;
}

// A cadastre parcel centroid made a "1PARDMPC" block beside it.
void cree_depuis_parcelle(_UENT* r)
{
    std::string prefixe;
    if (gestionZone) gestionZone->NomCalque(prefixe);
    // These changes touch only the record in memory. It serves as the model for the new insertion
    // and is never written back, so the cadastre's own block stays as it is.
    pose_nom(r, 2, "1PARDMPC");
    pose_nom(r, 8, prefixe + "PARCNOV");
    const int16_t couleur = 1200;
    e_write(r, 62, &couleur);
    _UENT* nouveau = e_copie(nullptr, r, 2);
    if (!nouveau) return;
    // Group 66 announces that attributes follow; at 0 the copy is made as an insertion alone. The
    // attributes of the new block are then read back and filled from those of r.
    nouveau->e.c66 = 0;
    const int fait = e_make(nouveau);
    e_libere(&nouveau);
    if (fait != cad::RTNORM && fait != 5100) return;
    _UENT* n = nullptr;
    {
        // The inner block closes the object before e_smod writes to the same entity.
        cad::ObjectPtr<cad::Object> objet(e_dernier_id, cad::OpenMode::Read);
        if (!objet || c_entget(objet.get(), &n, 1) != 5100 || !n) {
            e_libere(&n);
            return;
        }
    }
    double surface = 0;
    std::string reference, section;
    char edigeo[2048];
    xd_lit_texte(r, "EDIGEO", edigeo, sizeof edigeo);
    if (const char* s = apres(edigeo, "SUPF_id=")) surface = fundal::atofC(s + 8);
    // The key takes 7 characters, so s + 13 is the seventh character of the value and s + 15 the
    // ninth. "IDU_id=1230000A0042" gives section "0A", cut to "A", then 42: the reference is
    // "A&42".
    if (const char* s = apres(edigeo, "IDU_id=")) {
        if (std::strlen(s) >= 15) {
            section = std::string(s + 13, 2);
            if (section[0] == '0') section.erase(0, 1);
            reference = formatC("%s&%d", section.c_str(), std::atoi(s + 15));
        }
    }
    for (_UENT* a = r->suivant; est_attrib(a); a = a->suivant) {
        const char* t = texte_de(a);
        // The attributes take precedence over the EDIGEO text. With section "A", "42" gives
        // "A&42"; without a section the pieces are joined in order, so "A&" would be taken whole
        // and a following "42" put after the section only if one is known.
        if (std::strncmp(tag(a), "PARC", 4) != 0 || !t || !t[0]) continue;
        // A full reference in the attribute stands for itself.
        if (std::strchr(t, '&')) reference = t;
        else reference = (section.empty() ? reference : section + "&") + t;
    }
    for (_UENT* a = n->suivant; est_attrib(a); a = a->suivant) {
        if (std::strncmp(tag(a), "PARC", 4) == 0 && !reference.empty()) pose_texte(a, reference);
        // The surface is written without decimals, 1250 as "S=1250 m2"; one that is missing or
        // zero leaves the block's own text.
        if (std::strncmp(tag(a), "SCAD", 4) == 0 && surface > 0) pose_texte(a, formatC("S=%0.0f m2", surface));
    }
    e_smod(n);
    e_libere(&n);
}

}  // namespace

int CDialDMPC::CreeCentrosDMPC()
{
    // Giving up either question returns a negative code before the drawing is touched; the first
    // answer is remembered even if the second is not given.
    const int sr = demande_oui_non("Replacer les SR* sur les R*", dmpc_reponse_sr);
    if (sr < 0) return -1;
    dmpc_reponse_sr = sr;
    const int entieres = demande_oui_non("Eliminer les Parcelles Entières", dmpc_reponse_entieres);
    if (entieres < 0) return -2;
    dmpc_reponse_entieres = entieres;
    Masque masque(hwnd());
    MyForegroundWindow(static_cast<sys::Hwnd>(cad::mainWindow()));
    _print("\nCentroides à Transformer :");
    cad::AdsName ss = {0, 0};
    if (ss_get_filtre("0=INSERT;2=1PAR*,1TER*", ss, 0) <= 0) return 0;
    std::vector<cad::ObjectId> ids;
    ss_ids_visibles(ss, ids, 1);
    std::string prefixe;
    if (gestionZone) gestionZone->NomCalque(prefixe);
    int faits = 0;
    CCentroDMPC c;
    for (const cad::ObjectId& id : ids) {
        _UENT* r = nullptr;
        {
            cad::ObjectPtr<cad::Object> objet(id, cad::OpenMode::Read);
            if (!objet || c_entget(objet.get(), &r, 1) != 5100 || !r) {
                e_libere(&r);
                continue;
            }
        }
        const std::string nom = r->e.bloc;
        // A block that is already "1PARDMPC" also matches the selection filter and is left out
        // here, so it is not converted twice.
        if (nom.compare(0, 4, "1PAR") == 0 && nom != "1PARDMPC") {
            cree_depuis_parcelle(r);
            ++faits;
        } else if (nom.compare(0, 4, "1TER") == 0) {
            pose_nom(r, 2, "1PARDMPC");
            pose_nom(r, 8, prefixe + "PARCNOV");
            const int16_t couleur = 200;
            e_write(r, 62, &couleur);
            // The divisions in c point to the attributes of r, so the edits below change r itself,
            // which e_make then adds as a new block.
            if (LitCentroDMPC(r, &c, section.c_str())) {
                char lettre = 'a';
                int lettres = 0, r_lettres = 0;
                for (int i = 0; i < c.nb_divisions; ++i) {
                    division_dmpc* d = c.divisions[i];
                    const char* t = texte_de(d->attr_r);
                    if (!t || !t[0]) continue;
                    // The four capitals are replaced by the next small letter. "R1", "b.", "X2"
                    // become "a.", "b.", "c.": after "a." the next is b, the existing "b." moves
                    // it to c, and "X2" takes that.
                    if (std::strchr("ERPX", t[0])) {
                        ++lettres;
                        if (t[0] == 'R') ++r_lettres;
                        pose_texte(d->attr_r, std::string(1, lettre) + ".");
                        if (sr == 6 && d->attr_sr) {
                            // Both points are copied, so the surface text lands on its letter
                            // whichever point places it.
                            std::memcpy(d->attr_sr->e.pts[0], d->attr_r->e.pts[0], sizeof d->attr_sr->e.pts[0]);
                            std::memcpy(d->attr_sr->e.pts[1], d->attr_r->e.pts[1], sizeof d->attr_sr->e.pts[1]);
                        }
                        const char* s = texte_de(d->attr_sr);
                        if (s && s[0]) {
                            // Only the label before "=" changes: "R1=125 m2" becomes "a=125 m2". A
                            // text without "=" is reduced to the letter.
                            const char* egal = std::strchr(s, '=');
                            pose_texte(d->attr_sr, std::string(1, lettre) + (egal ? egal : ""));
                        }
                        // Read again because the text was just replaced; the next letter must
                        // follow from the new one.
                        t = texte_de(d->attr_r);
                    }
                    const char suivante = static_cast<char>(t[0] + 1);
                    if (suivante >= lettre) lettre = suivante;
                }
                // With the option on, a parcel with no "R" and at most one of the four capitals
                // counts as whole and is not created: a lone "E" is dropped, a lone "R1" or the
                // pair "E", "P" is kept.
                if (!(entieres == 6 && r_lettres == 0 && lettres <= 1)) {
                    for (_UENT* a = r->suivant; est_attrib(a); a = a->suivant) {
                        // Bit 1 of an attribute's group 70 makes it invisible: the SR texts are
                        // shown and the others hidden.
                        if (std::strncmp(tag(a), "SR", 2) == 0) a->e.c70[0] = static_cast<int16_t>(a->e.c70[0] & ~1);
                        else a->e.c70[0] = static_cast<int16_t>(a->e.c70[0] | 1);
                    }
                    if (e_make(r) == 5100) ++faits;
                }
                // Emptied before e_libere below frees the attributes that c points to.
                c.Init();
            }
        }
        e_libere(&r);
    }
    return faits;
}
