// The DMPC dialog's menus "Fonctions >>" and "Saisie>>" and what runs here
// of them: colour 7, the transformation by copy, the pairing of Helmert tie
// points with the survey points, the numbering of points and the
// orientation of party-wall symbols.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/geometry/CArc3d.h"
#include "fundal/state/fVar.h"
#include "fundal/strings/NumText.h"
#include "platform/cad/Application.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Lisp.h"
#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"
#include "wyn/cadastre/DialDMPC.h"
#include "wyn/cadastre/Interne.h"
#include "wyn/cadastre/ReglagesDMPC.h"
#include "wyn/cadastre/SelectionDg.h"
#include "wyn/cadastre/Semis.h"
#include "wyn/cadastre/calage/CalPlani.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/Symboles.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Wyn.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Valeurs.h"
#include "wyn/vectorbase/Variables.h"
#include "wyn/zones/GestionZone.h"

using namespace cadastre;
using fundal::formatC;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A row of a fixed menu. Id 0 marks a heading: it is added as an ordinary item, but 0 is also what
// the menu returns when it is dismissed, so choosing it does nothing.
struct Entree {
    int id;  // -1: a separator
    const char* texte;
};

// Each id above 0 must have its case in ActionFonctions. The ids are private to this menu: 4 and 5
// mean something else in MenuSaisie.
const Entree kFonctions[] = {
    {1, "Module de Chargement Edigeo"},
    {2, "Ouvrir répertoire Feuilles Cadastre (ULME)"},
    {3, "Charger Feuille Cadastre du centre écran (ULME)"},
    {4, "Forcer toutes les entité de la Zone cadastre en cours en Noir(color 7)"},
    {5, "Forcer toutes les entité à sélectionner en Noir(color 7)"},
    {6, "Fenêtre Unique dans l'écran"},
    {7, "Diviser l'écran en 2 fenêtres Verticales"},
    {8, "Diviser l'écran en 2 fenêtres Horizontales"},
    {-1, nullptr},
    {0, "**** Recupération Calages&Centros Feuilles TIF ******"},
    {20, "Générer DWG avec Image cadastre calée selon Fichier de calage GEO_---.Txt"},
    {21, "Récupérer les Nos de parcelles par le Fichier --.LOC"},
    {-1, nullptr},
    {0, "****** HELMERTH (Voir Saisie points PTRAT*) *******"},
    {10, "Transformation de Coordonnées (HELMERTH)"},
    {11, "Ajout et correllation Auto de points Nouveaux PTRAT*"},
    {12, "Transformation d'Entités par COPIE en ZONE CADASTRE"},
    {13, "Transformation de LPARDMPC par COPIE en ZONE CADASTRE"},
};

void ajoute(ui::Menu& m, const Entree& e)
{
    if (e.id < 0) m.appendItem(ui::MF_SEPARATOR);
    else m.appendItem(ui::MF_STRING, e.id, e.texte);
}

// The symbols of the table whose menu number lies in [de, a].
void symboles(ui::Menu& m, int de, int a)
{
    // Both limits are tested, so a count larger than the loaded vector cannot lead past its end.
    for (int i = 0; i < g_SymbolesDMPC.nombre && i < static_cast<int>(g_SymbolesDMPC.symboles.size()); ++i) {
        const symbole_dmpc& s = g_SymbolesDMPC.symboles[i];
        if (s.menu >= de && s.menu <= a) m.appendItem(ui::MF_STRING, s.menu, s.libelle);
    }
}

const symbole_dmpc* symbole_de(int menu)
{
    // Returns the first symbol with that menu number. The pointer goes into the shared table, so
    // it must not be kept across a reload of the symbols.
    for (int i = 0; i < g_SymbolesDMPC.nombre && i < static_cast<int>(g_SymbolesDMPC.symboles.size()); ++i)
        if (g_SymbolesDMPC.symboles[i].menu == menu) return &g_SymbolesDMPC.symboles[i];
    return nullptr;
}

// The record of an entity (the caller frees it), or null.
_UENT* lit(const cad::ObjectId& id)
{
    _UENT* r = nullptr;
    cad::ObjectPtr<cad::Object> o(id, cad::OpenMode::Read);
    // 5100 is the value c_entget gives on success. On failure a partly built record may exist, so
    // it is freed before null is returned. The entity is held open only within this function,
    // which lets callers open it again for writing.
    if (!o || c_entget(o.get(), &r, 1) != 5100 || !r) {
        e_libere(&r);
        return nullptr;
    }
    return r;
}

// Frees the record at the end of each loop turn, whichever continue is taken. Do not copy a
// Record: both copies would free the same pointer.
struct Record {
    _UENT* r = nullptr;
    ~Record() { e_libere(&r); }
};

std::string texte_vecteur(Vecteur* v)
{
    // A null vector or one without text gives an empty string, so callers need no test of their
    // own.
    const void* t = v ? vect_lit_code(v, 1) : nullptr;
    return t ? std::string(static_cast<const char*>(t)) : std::string();
}

// The number a text reads as (0 none).
long numero_de(const std::string& t) { return std::strtol(t.c_str(), nullptr, 10); }

std::string serre(const char* t)
{
    std::string s = t ? t : "";
    const size_t d = s.find_first_not_of(" \t");
    if (d == std::string::npos) return {};
    return s.substr(d, s.find_last_not_of(" \t") - d + 1);
}

// The selection of a filter text, its visible ids; the prompt printed.
std::vector<cad::ObjectId> selection(const char* invite, const std::string& filtre, ui::Hwnd dialogue,
                                     int drapeaux = 0)
{
    // Nothing selected, or a cancelled selection, gives an empty list rather than an error.
    std::vector<cad::ObjectId> ids;
    if (invite) _print("%s", invite);
    cad::AdsName ss = {0, 0};
    if (ss_get_filtre(filtre.c_str(), ss, static_cast<sys::Hwnd>(dialogue)) > 0) ss_ids_visibles(ss, ids, drapeaux);
    return ids;
}

// 0 when the map settings are not loaded. Callers then take a fixed size of 2.0 instead of one in
// proportion to the factor.
double taille_symboles() { return dialcarto_ecran ? dialcarto_ecran->facteur : 0; }

}  // namespace

// --- The menus.

ui::Menu CDialDMPC::MenuFonctions() const
{
    ui::Menu m;
    for (const Entree& e : kFonctions) ajoute(m, e);
    return m;
}

ui::Menu CDialDMPC::MenuSaisie() const
{
    ui::Menu m;
    ajoute(m, {0, "**** SAISIE de POINTS (Pour HELMERTH) ****"});
    // The three ranges of symbols, 100 to 199, 200 to 299 and 300 to 399, are the ones
    // ActionSaisie tests. The fixed entries stay below 100 so that they cannot collide with a
    // symbol.
    symboles(m, 100, 199);
    ajoute(m, {19, ">Numérotage des points PT* sans No/Nom"});
    ajoute(m, {-1, nullptr});
    ajoute(m, {0, "***** SAISIE/MODIFICATION CENTROIDES ******"});
    ajoute(m, {4, "Créer 1PARDMPC à partir de 1PARC* ou 1TERTRES"});
    ajoute(m, {1, "Inserer Centro DMPC (1PARDMPC)"});
    ajoute(m, {5, "Placer les Lettres de 1PARDMPC pour chaque DIVISION"});
    ajoute(m, {-1, nullptr});
    ajoute(m, {6, "Editer TEXTES des Attributs de 1PARDMPC"});
    ajoute(m, {0, "***** SAISIE de LIGNES ********"});
    ajoute(m, {2, "Ligne Parcelle Cadastre : LPARC"});
    ajoute(m, {3, "Ligne Division Parcelle : LPARDMPC"});
    ajoute(m, {7, "Nouvelle Cote/Distance terrain : 2COTEDMPC"});
    ajoute(m, {-1, nullptr});
    ajoute(m, {0, "***** SAISIE de MITOYENNETE ********"});
    symboles(m, 200, 299);
    ajoute(m, {-1, nullptr});
    ajoute(m, {0, "***** ECHELLES et HABILLAGE ****"});
    symboles(m, 300, 399);
    ajoute(m, {-1, nullptr});
    ajoute(m, {29, ">Orienter Symboles *MIT sur Base Vecto."});
    return m;
}

void CDialDMPC::OnFonctions()
{
    // Held until the end of the method, so that it covers both the menu and the action started
    // from it.
    [[maybe_unused]] CTemporaryResourceOverride ressources;
    const ui::Menu m = MenuFonctions();
    const ui::Point p = ui::getCursorPos();
    // With TPM_RETURNCMD the chosen id comes back as the result instead of being sent as a
    // message; 0 means dismissed.
    ActionFonctions(ui::trackPopupMenu(m, ui::TPM_RETURNCMD | ui::TPM_RIGHTBUTTON, p.x, p.y, hwnd()));
}

void CDialDMPC::OnSaisie()
{
    [[maybe_unused]] CTemporaryResourceOverride ressources;
    // Loaded before the menu is built, because MenuSaisie lists the symbol table and ActionSaisie
    // looks the chosen number up in it again.
    dmpc_charge_symboles(commune.c_str(), 1);
    verrou_doc verrou;
    // The document stays locked while the menu is open and while the action runs, since actions
    // change variables and entities. The unlock is an explicit call, so any return added in
    // between must unlock first.
    doc_verrouille(verrou);
    const ui::Menu m = MenuSaisie();
    const ui::Point p = ui::getCursorPos();
    ActionSaisie(ui::trackPopupMenu(m, ui::TPM_RETURNCMD | ui::TPM_RIGHTBUTTON, p.x, p.y, hwnd()));
    doc_deverrouille(verrou);
}

void CDialDMPC::ActionFonctions(int id)
{
    switch (id) {
    // In menu macros "^C^C" cancels a running command before the new one starts. These entries
    // only send text to the command line; the command itself runs later.
    case 1: dmpc_envoi("^C^CSEDIGEO", 0); break;
    case 2:
    case 3:
        // Passes 1 for entry 2 and 2 for entry 3. Without a zone manager the entries do nothing.
        if (gestionZone) gestionZone->ChargeCadastre(id - 1);
        break;
    case 4:
    case 5: Noircit(id); break;
    case 6: dmpc_envoi("^C^C(COMMAND \"._viewports\")UN", 0); break;
    case 7: dmpc_envoi("^C^C(COMMAND \"._viewports\") _2 _V", 0); break;
    case 8: dmpc_envoi("^C^C(COMMAND \"._viewports\") _2 _H", 0); break;
    case 20: dmpc_envoi("^C^Cscalcad", 0); break;
    case 21: dmpc_envoi("^C^Cs_redraw SLoadLoc", 0); break;
    case 10: PrepareHelmert(1); break;
    case 11: CorrelePTRAT(); break;
    case 12:
    // One method serves both entries; 13 restricts the selection to the LPARDMPC line type.
    case 13: TransformeParCopie(id == 13); break;
    default: break;
    }
}

void CDialDMPC::ActionSaisie(int id)
{
    if (id >= 100 && id <= 199) {
        // The number is looked up again, so one that no longer exists in the table is ignored. The
        // leading "*" makes the macro repeat until the user cancels.
        if (const symbole_dmpc* s = symbole_de(id))
            dmpc_envoi(formatC("*^C^C(exi_typ \"SSFIX\" -3) 2 1 %s", s->nom).c_str(), 0);
        return;
    }
    if (id >= 200 && id <= 399) {
        const symbole_dmpc* s = symbole_de(id);
        if (!s) return;
        // The symbol goes on a layer of the cadastre zone, or of the process's current zone when
        // there is none.
        std::string zone = ZoneCadastre();
        if (zone.empty()) {
            // The process's zone name ends with its "$".
            zone = vfVar.ZoneCourante;
            while (!zone.empty() && zone.back() == '$') zone.pop_back();
        }
        // Whole-number division puts two consecutive menu numbers on one layer: 200 and 201 give
        // LIMCAD_50, 202 gives LIMCAD_51. The "$" is added here, which is why it was stripped from
        // the zone above; otherwise it would be doubled.
        const std::string calque = zone + "$LIMCAD_" + std::to_string((id - 100) / 2);
        cad::ObjectId couche;
        // Called before CLAYER is set, because the current layer can only be one that exists.
        tbl_layer_id(calque.c_str(), &couche, 1);
        setvar_str(u"CLAYER", calque.c_str());
        // Symbols from 200 to 299 are drawn in colour 1, red; those from 300 on keep the current
        // colour.
        if (id < 300) setvar_str(u"CECOLOR", "1");
        // Scales and rotation are given in advance, so the user only has to pick the insertion
        // point.
        dmpc_envoi(formatC("*^C^C(command \"_INSERT\" \"%s\") _x 1 _y 1 _z 1 _r 0", s->nom).c_str(), 0);
        return;
    }
    switch (id) {
    case 19: NumerotePoints(); break;
    case 4: LanceCommande(1); break;
    case 1: {
        cad::ResBuf* v = nullptr;
        // The Lisp variable may hold 4 as a short, a long or a real, depending on who set it; all
        // three are accepted. Otherwise it is set to 4 before the insertion command is sent.
        const bool quatre = cad::getSym(u"modsub", &v) == cad::RTNORM && v &&
                            ((v->restype == cad::RTSHORT && v->resval.rint == 4) ||
                             (v->restype == cad::RTLONG && v->resval.rlong == 4) ||
                             (v->restype == cad::RTREAL && v->resval.rreal == 4));
        cad::relRb(v);
        if (!quatre) {
            cad::ResBuf* q = cad::newRb(cad::RTSHORT);
            q->resval.rint = 4;
            cad::putSym(u"modsub", q);
            cad::relRb(q);
        }
        dmpc_envoi("*^C^C(exi_typ \"SSFIX\" -3) 2 0 1PARDMPC", 0);
        break;
    }
    case 5: dmpc_envoi("*^C^Crdex", 0); break;
    case 6: dmpc_envoi("*^C^CATTEDIT", 0); break;
    case 2: dmpc_envoi("*^C^C(exi_typ \"SSFIX\" -3) 6 0 LPARC DL2", 0); break;
    case 3: dmpc_envoi("*^C^C(exi_typ \"SSFIX\" -3) 6 0 LPARDMPC DL2", 0); break;
    case 7: dmpc_envoi("*^C^CSDMPCCOTE", 0); break;
    case 29: OrienteMitoyens(); break;
    default: break;
    }
}

// --- What runs here.

int CDialDMPC::Noircit(int mode)
{
    // Mode 4 takes everything on the layers of the cadastre zone without asking; the other mode
    // lets the user select.
    const std::vector<cad::ObjectId> ids =
        mode == 4 ? selection(nullptr, formatC("X;8=%s$*", ZoneCadastre().c_str()), hwnd(), 4)
                  : selection("\nEntités à mettre en Noir : ", "", hwnd(), 4);
    int n = 0;
    for (const cad::ObjectId& id : ids) {
        cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Write);
        // An entity that cannot be opened for writing is passed over and not counted.
        if (!e) continue;
        e->setColorIndex(7);
        ++n;
        // Attributes are entities with a colour of their own, so recolouring the block reference
        // does not reach them. They are not added to n.
        if (auto* b = cad::objectCast<cad::BlockReference>(e.get()))
            for (const cad::ObjectId& a : b->attributeIds()) {
                cad::ObjectPtr<cad::Entity> at(a, cad::OpenMode::Write);
                if (at) at->setColorIndex(7);
            }
    }
    return n;
}

int CDialDMPC::TransformeParCopie(bool lpardmpc)
{
    // Called before the sheet is fetched, since g_pCalPlani is read only after it and can still be
    // null.
    PrepareHelmert(0);
    CCalPlani::CFeuille* f = g_pCalPlani ? g_pCalPlani->FeuilleCourante(0) : nullptr;
    // A Helmert transformation has four unknowns: two shifts, a rotation and a scale. Each tie
    // point gives two equations, so two points are the minimum.
    if (!f || f->m_Mesures.size() < 2) {
        sys::messageBox(0, "Pas assez de données Helmerth", "Wyn", sys::MB_OK);
        return 0;
    }
    MyForegroundWindow(static_cast<sys::Hwnd>(cad::mainWindow()));
    BasculeCalques(4, -1);
    if (gestionZone) {
        std::string prefixe;
        gestionZone->ActiveZone(prefixe, ZoneCadastre());
    }
    const std::string avant = zon_courante();
    int fait = 0;
    {
        masque_dialogues m;
        dial_masque(m, static_cast<sys::Hwnd>(hwnd()));
        _print("\nSelect entités a transformer et copier : ");
        cad::AdsName ss = {0, 0};
        if (ss_get_filtre(lpardmpc ? "6=LPARDMPC" : "", ss, 0) > 0) {
            // The selection name is copied into a pair of 64-bit integers, the form
            // TransformeEntites takes.
            const std::int64_t s[2] = {ss[0], ss[1]};
            fait = g_pCalPlani->TransformeEntites(2, s) > 0 ? 1 : 0;
        }
        // Reached whether or not anything was selected, so the dialogs come back in either case.
        dial_restaure(m);
    }
    varmod_traite("ZON", cad::RTSTR, avant.c_str());
    return fait;
}

int CDialDMPC::CorrelePTRAT()
{
    MyForegroundWindow(static_cast<sys::Hwnd>(cad::mainWindow()));
    // The user selects first, and the survey points are loaded only if something was chosen. With
    // a cadastre zone, answering yes adds a layer condition to the filter, such as ";8=Z$*" for a
    // zone "Z".
    std::string filtre = "0=INSERT;2=PTRAT*,PTCONS*";
    const std::string zone = ZoneCadastre();
    if (!zone.empty()) {
        const std::string texte = formatC("Uniquement ceux du layer :%s$*", zone.c_str());
        if (sys::messageBox(0, texte, "Wyn", sys::MB_YESNO) == sys::IDYES) filtre += ";8=" + zone + "$*";
    }
    const std::vector<cad::ObjectId> ids =
        selection("\n Select Points de Rattachement HELMERTH à Ajouter (PTRAT*) :", filtre, hwnd());
    if (ids.empty()) return 0;
    // calques_semi[1] is used by both passes below, so a successful load without that layer is
    // also refused.
    if (ChargeSemis(1) <= 0 || !calques_semi[1]) {
        sys::messageBox(0, "Pas de points de semi dans ce DWG", "Wyn", sys::MB_OK);
        return 0;
    }
    if (!PrepareHelmert(1) || !g_pCalPlani) return 0;
    CCalPlani::CFeuille* f = g_pCalPlani->FeuilleCourante(0);
    if (!f) return 0;
    Couche* semis = calques_semi[1];
    const auto reel = [semis](Vecteur* v, double p[3]) {
        // Vector slots are packed: the point copied out first.
        int32_t ipt[3];
        std::memcpy(ipt, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts), sizeof ipt);
        // Base coordinates are integers; the conversion gives drawing coordinates in p and fails
        // with 0, in which case the callers skip the point.
        return prj_base_vers_pt(p, ipt, semis->projet) != 0;
    };
    // First pass: the numbered tie points.
    for (const cad::ObjectId& id : ids) {
        Record b;
        b.r = lit(id);
        // Only the first attribute after the block is read; a block without one cannot be paired
        // by number.
        if (!b.r || !est_attrib(b.r->suivant)) continue;
        const std::string t = serre(texte_de(b.r->suivant));
        const long n = numero_de(t);
        if (n == 0) continue;
        for (Vecteur* v = vc_premier(semis); v; v = vect_suivant(semis, v)) {
            const std::string s = serre(texte_vecteur(v).c_str());
            const long m = numero_de(s);
            // Texts match when they are equal or read as the same positive number, so "012" pairs
            // with "12", and "12A" does too, as reading stops at the first non-digit.
            if (s != t && !(n > 0 && m > 0 && m == n)) continue;
            double dessin[3];
            if (!reel(v, dessin)) continue;
            // The survey point supplies the first position and the selected block's insertion
            // point the second. The search does not stop at the first match, so each survey point
            // with this number is passed on.
            setDataFromPoints(f, static_cast<int>(n > 0 ? n : m), 1, dessin, b.r->e.pts[0]);
        }
    }
    // Second pass: the unnumbered ones, near a survey point once the sheet
    // computes.
    int numerotes = 0;
    // Searching by position needs a usable transformation, so this pass runs only if the sheet has
    // two measures and computes without failing.
    if (f->m_Mesures.size() >= 2 && g_pCalPlani->CalculeFeuille(f, 0) > 0) {
        // 2 mm on the plan at its scale: 1 at 1/500 and 2 at 1/1000. Without a scale the distance
        // is 2.0.
        const double distance = echelle_plan > 0 ? 2 * echelle_plan / 1000 : 2.0;
        for (const cad::ObjectId& id : ids) {
            Record b;
            b.r = lit(id);
            if (!b.r || !est_attrib(b.r->suivant)) continue;
            // Blocks that already carry a positive number belonged to the first pass.
            if (numero_de(serre(texte_de(b.r->suivant))) > 0) continue;
            // A copy, because VersLocal changes the array in place and the block's own point is
            // still needed below.
            double p[3] = {b.r->e.pts[0][0], b.r->e.pts[0][1], b.r->e.pts[0][2]};
            f->VersLocal(p);
            std::string numero;
            Vecteur* v = semi_calque_cherche(this, p, distance, semis, &numero);
            const long n = numero_de(serre(numero.c_str()));
            double dessin[3];
            // The order of the tests matters: reel reads through v, so it must come after the test
            // for null.
            if (!v || n <= 0 || !reel(v, dessin)) continue;
            setDataFromPoints(f, static_cast<int>(n), 1, dessin, b.r->e.pts[0]);
            // The number found is also written to the drawing, so the next run pairs this block by
            // number in the first pass.
            pose_texte(b.r->suivant, std::to_string(n));
            e_smod(b.r);
            ++numerotes;
        }
    }
    // The points added by the second pass came after the last computation, so the sheet is
    // computed again before proximity is checked and the display refreshed.
    if (numerotes) g_pCalPlani->CalculeFeuille(f, 0);
    g_pCalPlani->ControleProximite(f);
    g_pCalPlani->Rafraichit(7);
    // The count is of all measures on the sheet, including those present before this call.
    return static_cast<int>(f->m_Mesures.size());
}

int CDialDMPC::NumerotePoints()
{
    const std::vector<cad::ObjectId> ids =
        selection("\n Selectionnez les Symboles à renuméroter : ", "0=INSERT;2=PT*", hwnd());
    const double t = taille_symboles();
    // Attribute height in proportion to the symbols: a factor of 0.2 gives 3.
    const double h = t > 0 ? 15 * t : 2.0;
    int n = 0;
    // Numbers are given from the end of the selection towards its start; changing the direction
    // would change which point gets which number.
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        cad::ObjectPtr<cad::BlockReference> b(*it, cad::OpenMode::Write);
        if (!b) continue;
        std::vector<cad::ObjectId> attributs = b->attributeIds();
        // A block without attributes receives a NOSEMI attribute at its own position and rotation,
        // so that the number has somewhere to go.
        if (attributs.empty()) {
            auto* a = new cad::Attribute;
            a->setTag(u"NOSEMI");
            a->setPosition(b->position());
            a->setHeight(h);
            a->setRotation(b->rotation());
            cad::ObjectId nouveau;
            // Ownership changes with the result: after a failure the attribute is still ours and
            // is deleted, after success the drawing owns it and it is only closed.
            if (b->appendAttribute(nouveau, a) != cad::eOk) {
                delete a;
                continue;
            }
            a->close();
            attributs.push_back(nouveau);
        }
        // The new attribute has to be closed above, since it is opened again here through its id
        // like an existing one.
        cad::ObjectPtr<cad::Attribute> a(attributs.front(), cad::OpenMode::Write);
        // A point whose first attribute already has text keeps it and uses up no number.
        if (!a || !serre(sys::fromUtf16(a->textString()).c_str()).empty()) continue;
        // premier_no holds the last number used and is raised before writing: at 41, the first
        // point gets 42. It keeps its value between calls, so a later run continues the series.
        ++premier_no;
        a->setTextString(sys::toUtf16(formatC("%d", premier_no)));
        ++n;
    }
    EcritControles();
    return n;
}

int CDialDMPC::OrienteMitoyens()
{
    Projet* p = ProjetDMPC(0, 0);
    void* appli = p ? p->integration : nullptr;
    if (!appli || vc_compte(appli, 0, 0) <= 0) {
        sys::messageBox(0, "Projet vectoriel cadastre innexistant ou Vide", "Wyn", sys::MB_OK);
        // -1 tells a missing or empty vector base apart from 0, which means that no symbol was
        // changed.
        return -1;
    }
    const std::vector<cad::ObjectId> ids =
        selection("\n Selectionnez les Symboles à réorienter : ", "0=INSERT;2=1*", hwnd());
    const double t = taille_symboles();
    // Search radius, in proportion to the symbols: a factor of 0.2 gives 4.
    const double rayon = t > 0 ? 20 * t : 2.0;
    int n = 0;
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        Record b;
        b.r = lit(*it);
        // The selection filter is only "1*", so names without "MIT" are sorted out here.
        if (!b.r || !std::strstr(b.r->e.bloc, "MIT")) continue;
        int32_t ipt[3];
        if (!prj_pt_vers_base(ipt, b.r->e.pts[0], p)) continue;
        Vecteur* v = vc_vect_proche(ipt, appli, "52,53", rayon);
        CArc3d element;
        // Without a vector the distance is set beyond any radius. One nearest vector is
        // considered, and a symbol too far from it is left alone.
        const double d = v ? vect_distance_point(ipt, v, &element) : 1e300;
        if (!v || d > rayon) continue;
        // The element is in base units without origin: so is the point.
        const CPoint3d q(ipt[0] * ECH_INV, ipt[1] * ECH_INV, ipt[2] * ECH_INV);
        CPoint3d pied;
        double long_ = 0, ecart = 0;
        // Gives the nearest point on the element, its distance along the element, and the offset,
        // whose sign tells the side the symbol is on.
        element.ptprox(q, pied, &long_, &ecart);
        // The symbol is turned a quarter turn back from the element's direction at that point. For
        // a direction of pi/2 this gives 0, and a symbol on the negative side is turned by pi
        // more. An offset within 0.01 counts as on the line and causes no flip.
        double rot = element.GisAtDist(long_) - kPi / 2;
        if (ecart < -0.01) rot += kPi;
        // fmod keeps the sign, so a negative angle needs a full turn added: a direction of 0 gives
        // -pi/2 and ends as 3pi/2.
        rot = std::fmod(rot, 2 * kPi);
        if (rot < 0) rot += 2 * kPi;
        // Back to the integer base units, rounded rather than cut, before the conversion to
        // drawing coordinates.
        const int32_t ipied[3] = {static_cast<int32_t>(std::lround(pied.x * ECH)),
                                  static_cast<int32_t>(std::lround(pied.y * ECH)), ipt[2]};
        double reel[3];
        if (!prj_base_vers_pt(reel, ipied, p)) continue;
        // A symbol already on the line and aligned is neither moved nor counted, so a second run
        // changes nothing. The sine is also 0 for a half turn: on the line neither side is
        // preferred, so both directions count as aligned.
        if (!(d > 0.01 || std::fabs(std::sin(rot - rotation(b.r))) > 1e-5)) continue;
        // The symbol moves in plan only and keeps its elevation.
        reel[2] = b.r->e.pts[0][2];
        cad::ObjectPtr<cad::BlockReference> w(*it, cad::OpenMode::Write);
        if (!w) continue;
        // Attributes follow the block.
        const cad::Point3 o = w->position();
        // The right-hand factor applies first: the block turns about its own insertion point and
        // is then shifted to the foot on the line. In the other order the turn about the old point
        // would displace it.
        const cad::Matrix3d m = cad::Matrix3d::translation({reel[0] - o.x, reel[1] - o.y, 0}) *
                                cad::Matrix3d::rotation(rot - w->rotation(), {0, 0, 1}, o);
        if (w->transformBy(m) != cad::eOk) continue;
        // Comes after transformBy, which needs the old rotation to compute its difference. It
        // leaves the stored angle at exactly rot.
        w->setRotation(rot);
        ++n;
    }
    return n;
}
