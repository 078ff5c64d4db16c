// The polyline commands, the shared pick of one polyline, S_REGEN and the
// hooks of the edit session.
#include "wyn/polyline/PolyCommandes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fundal/console/console.h"
#include "fundal/geometry/angles.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/state/fVar.h"
#include "fundal/strings/STR.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Database.h"
#include "platform/cad/Display.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/Selection.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/msgbox.h"
#include "wyn/channels/DessinEcran.h"
#include "wyn/channels/Symboles.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/EnvoiMenus.h"
#include "wyn/host/Erreurs.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Lisp.h"
#include "wyn/host/Reacteurs.h"
#include "wyn/host/Saisie.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/spoly_edit.h"
#include "wyn/polyline/tavik_poly.h"
#include "wyn/styles/cartolgn.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/styles/gpr_acad_entity.h"
#include "wyn/vectorbase/Ordre.h"
#include "wyn/zones/GestionZone.h"

// The first byte is the mode: 0 sets no default width, 1 to 10 asks for it each time, above 10
// keeps a constant. The other 19 bytes hold the linetype name for which that constant holds.
unsigned char spoly_largeur_mode[20] = {1};
// Last default width accepted at the prompt. It is given to the next polyline before the question
// is put, and is applied without a question in constant mode.
double spoly_largeur_derniere = 0.0;
// Raised by SMODS so that the SMOD it launches sends a menu command before the edit; SMOD lowers
// it after the session and SP at its start.
int spoly_smods = 0;
// Nonzero just while the host waits for a pick in spoly_selection with the hook asked for.
int spoly_selection_en_cours = 0;
// Tells c_pst_spoly, shared by SSUIT and SRACORD, that a new polyline is wanted even inside the
// same zone.
int spoly_raccord = 0;
// 'A' converts AutoCAD entities into the plug-in's polylines, any other letter converts the other
// way. Both letters are kept between calls as the answer taken on an empty reply.
char16_t spoly_convert_sens = u'T';
char16_t spoly_convert_mode = u'A';
double spoly_fleche_maxi = 0.1;
// Eleven characters of answer and the terminator; SPLH cuts its input to that.
char16_t spoly_plh_options[12] = u"LH";
double spoly_plh_largeur = 0.0, spoly_plh_hauteur = 0.0;
double spoly_edelparc_tolerance = 0.01;
// Sum of the bits listed in kLettres: 11 = 1 + 2 + 8, so the prompt first proposes "ACD".
int spoly_edelparc_options = 11;
int spoly_lisseniv_nombre = 3;

// Both hooks are null until spoly_crochets_pose has run and again after spoly_crochets_retire, so
// a caller tests them before the call, as c_pst_spoly does.
int (*spoly_crochet_menu)(const char* contexte, int etat) = nullptr;
int (*spoly_crochet_zone)(const char* calque) = nullptr;

namespace {

// In a selection filter on group 0 the comma separates alternatives, so an entity of either name
// passes.
constexpr const char* kFiltrePolys = "TAVIKPOLY,QUORZPOLY";

// The running mark, the help topic and the guard of a handler: a fault is
// printed and the command ends normally.
template <class Corps>
void commande(const char* nom, const char* page, const char* ancre, Corps&& corps)
{
    // The mark is lowered after the try block, not inside it, so it is lowered whether the body
    // returns early, ends or throws.
    isInArxFunction = 1;
    try {
        aide_fonction_def(u"", page, ancre);
        corps();
    } catch (...) {
        // The exception stops here. Code placed after a call to commande therefore runs even after
        // a fault, which SEXTEND, SRACORD and SINV count on for their closing steps.
        dpri("\nProbleme avec la COMMANDE %s", nom);
    }
    isInArxFunction = 0;
}

void invite(const char* texte) { cad::prompt(large(texte)); }

// A selection with the DXF-name filter (null: none); RTNORM with the set.
int selection(const char* filtre, cad::AdsName ss, const char16_t* mode = u"")
{
    // Restype 0 is the DXF group of the entity type, so the filter works on the class name of the
    // entity.
    cad::ResBuf* f = filtre ? cad::newRbString(0, large(filtre)) : nullptr;
    const int r = cad::ssGet(mode, nullptr, nullptr, nullptr, f, ss);
    // The filter is released whatever the result. The set belongs to the caller once RTNORM is
    // returned, and entites frees it.
    cad::relRb(f);
    return r;
}

// The entity names of a set from the last to the first, the set freed.
std::vector<cad::ObjectId> entites(cad::AdsName ss)
{
    // The names are copied out and the set freed before an entity is opened, so a command can
    // return or fail in the middle of its loop without a set left behind.
    std::vector<cad::ObjectId> ids;
    cad::ssIds(ss, ids);
    cad::ssFree(ss);
    std::reverse(ids.begin(), ids.end());
    return ids;
}

// A polyline of the plug-in's classes opened in that mode, closed at the end.
struct PolyOuvertePar {
    cad::Object* o = nullptr;
    CPolyArc3D* p = nullptr;
    PolyOuvertePar(cad::ObjectId id, cad::OpenMode m)
    {
        // On failure both pointers stay null, so a user of the guard needs to test just p.
        if (cad::openObject(o, id, m) != cad::eOk) return;
        p = cast(o);
        if (!p) {
            // An object that is not one of the plug-in's polylines is closed at once and
            // forgotten, otherwise the destructor would close it a second time.
            o->close();
            o = nullptr;
            return;
        }
        // Each successful opening changes this shared value, so after a loop it describes the last
        // polyline opened.
        spoly_derniere_sorte = static_cast<int>(p->kind());
    }
    ~PolyOuvertePar()
    {
        // Closing here covers early returns, continue and exceptions alike. An object left open
        // would refuse later openings for write.
        if (o) o->close();
    }
    // A copy would close the same object twice.
    PolyOuvertePar(const PolyOuvertePar&) = delete;
    PolyOuvertePar& operator=(const PolyOuvertePar&) = delete;
};

std::string typeLigne(const cad::Entity* e) { return etroit(e->linetype().c_str()); }

// The first snap of a mode at the pick point: 1 with the point.
bool premierSnap(const cad::Entity* e, cad::OsnapMode mode, long marqueur, const CPoint3d& pick, const cad::Matrix3d& vue,
                 CPoint3d& point)
{
    std::vector<cad::Point3> pts;
    // The pick point is passed both as the pick and as the last point, since no earlier point
    // exists for this query.
    const cad::Point3 p = pt_hote(pick);
    if (e->getOsnapPointsAt(mode, marqueur, p, p, vue, pts) != cad::eOk || pts.empty()) return false;
    point = pt_base(pts.front());
    return true;
}

// The snap of the pick: mode 7 (insertion), else 10 (nearest); the mode,
// 0 when none.
int snapPick(const cad::Entity* e, long marqueur, const CPoint3d& pick, const cad::Matrix3d& vue, CPoint3d* point)
{
    CPoint3d p;
    int mode = 0;
    // Insertion is tried first because a nearest point exists almost anywhere on a curve and would
    // hide it. The caller's point is left as it was when neither mode answers.
    if (premierSnap(e, cad::OsnapMode::Insertion, marqueur, pick, vue, p)) mode = 7;
    else if (premierSnap(e, cad::OsnapMode::Near, marqueur, pick, vue, p)) mode = 10;
    if (mode && point) *point = p;
    return mode;
}

void nomDxf(const cad::Object* o, char* sortie)
{
    if (!sortie) return;
    // The class descriptor can be null, and the name is then empty. The caller's buffer must have
    // room for 32 characters, terminator included.
    const std::string n = o->isA() ? o->isA()->dxfName : std::string();
    std::snprintf(sortie, 32, "%s", n.c_str());
}

// The current layer, colour, linetype of the drawing.
void courants(const cad::Entity* e, cad::ObjectId calque, bool avecLtype)
{
    cad::Database* db = cad::workingDatabase();
    if (!db) return;
    // A null layer id leaves the current layer alone; c_pst_spoly can pass one when the layer was
    // not obtained.
    if (calque) db->setClayer(calque);
    // Colour index 256 means by layer and 0 by block, which CECOLOR takes as words; any other
    // index is written as a number, for example "3".
    cad::setVarString(u"CECOLOR", e->colorIndex() == 256   ? u"BYLAYER"
                                  : e->colorIndex() == 0 ? u"BYBLOCK"
                                                         : large(std::to_string(e->colorIndex()).c_str()));
    if (avecLtype) cad::setVarString(u"CELTYPE", e->linetype());
}

}  // namespace

// --- Hooks -------------------------------------------------------------------------

int spoly_menu_contexte(const char* contexte, int etat)
{
    // Without the plug-in's menu group nothing is shown and 0 tells the caller so.
    if (!boutons_wyn) return 0;
    // The state is stored in USERI5 before the menu call, so that whatever the menu evaluates
    // finds the new value.
    setvar_short(u"USERI5", etat);
    menu_contexte(boutons_wyn, nullptr, contexte, 3);
    return 1;
}

int spoly_zone(const char* calque)
{
    // Zones not active: the document has no manager or no zone.
    if (!gestionZone || gestionZone->NombreZones() == 0) return 1;
    const char* dollar = calque ? std::strchr(calque, '$') : nullptr;
    // The zone is the text before the first '$' and needs at least two characters: "AB$ROUTE"
    // looks up "AB", while "A$ROUTE" and a name without '$' give 0.
    if (!dollar || dollar - calque < 2) return 0;
    const std::string zone(calque, static_cast<size_t>(dollar - calque));
    std::string entree, fichier, nom, drapeaux, titre, date;
    if (gestionZone->ChercheZone(entree, zone, 1).empty()) return 0;
    if (!gestionZone->LitZone(entree, fichier, nom, drapeaux, titre, date)) return 0;
    // The third flag character decides: 'L' gives 1, anything else 0. c_pst_spoly takes 1 as leave
    // to continue the work in a new polyline of the current zone.
    return drapeaux[2] == 'L' ? 1 : 0;
}

void spoly_crochets_pose()
{
    spoly_crochet_menu = spoly_menu_contexte;
    spoly_crochet_zone = spoly_zone;
}

void spoly_crochets_retire()
{
    spoly_crochet_menu = nullptr;
    spoly_crochet_zone = nullptr;
}

// --- The pick ----------------------------------------------------------------------

int spoly_selection(cad::ObjectId* id, const char* filtre, int crochet, long* marqueur, CPoint3d* pick,
                    CPoint3d* snap, char* nomDxfSortie, int* modeSnap, cad::ObjectId* idSous, CPoint3d* snapSous,
                    char* nomDxfSous)
{
    // Asks for one entity and reports what was picked. Every output pointer may be null, and the
    // ones tied to a pick point or a sub-entity are left untouched when there is none, so the
    // caller initialises those it reads.
    sd_ini(0, 0);
    cad::redraw(nullptr, 1);
    cad::ResBuf* f = filtre ? cad::newRbString(0, large(filtre)) : nullptr;
    // The function leaves from inside the loop as well as from the end; this local guard releases
    // the filter on both ways out.
    struct Libere {
        cad::ResBuf* f;
        ~Libere() { cad::relRb(f); }
    } libere{f};
    cad::AdsName ss = {0, 0};
    cad::ResBuf* desc = nullptr;
    // The question is put again until a set with a usable description comes back, or until a
    // cancel, a rejection or an error ends the function.
    for (;;) {
        if (crochet) {
            // The flag and HookDebut frame the host's wait. Both are undone right after ssGet,
            // before its result is looked at, so a cancel cannot leave them on.
            spoly_selection_en_cours = 1;
            HookDebut();
        }
        // The ":s" option limits the choice to a single selection and ":n" adds the nested entity
        // and its transformation to the description read by ssNameX.
        const int r = cad::ssGet(u"_:n:s-m", nullptr, nullptr, nullptr, f, ss);
        spoly_selection_en_cours = 0;
        SelectAcAdInputEnCours &= ~8;
        if (crochet) HookFin(3);
        if (r == cad::RTCAN || r == cad::RTREJ || r == cad::RTERROR) return r;
        if (r != cad::RTNORM) continue;
        int32_t n = 0;
        cad::ssLength(ss, n);
        if (n < 1) {
            // The set is freed before each new try; the host has a limited number of sets open at
            // a time.
            cad::ssFree(ss);
            continue;
        }
        desc = cad::ssNameX(ss, 0);
        if (!desc || desc->restype != cad::RTLB) {
            cad::relRb(desc);
            desc = nullptr;
            cad::ssFree(ss);
            continue;
        }
        break;
    }
    // The nested description: element 3 the sub-entity, 4 the marker, 7
    // the pick point, 10 to 13 the nested transformation.
    std::vector<cad::ResBuf*> el;
    // The list is flattened into pointers to reach its elements by position. The numbering above
    // starts at one, so element 3 is el[2] and element 7 is el[6]. The pointers still belong to
    // desc and die with it.
    for (cad::ResBuf* r = desc; r; r = r->rbnext) el.push_back(r);
    cad::ObjectId sous;
    // -1 stands for no marker. SMOD reads any value below 1 as the first vertex.
    long gs = -1;
    CPoint3d pt;
    bool avecPoint = false;
    cad::Matrix3d imbrique;
    if (el.size() >= 3 && el[2]->restype == cad::RTENAME) cad::getObjectId(sous, el[2]->resval.rlname);
    if (el.size() >= 4) {
        // The marker can come as a long or as a short, and each type has its own field in the
        // union.
        if (el[3]->restype == cad::RTLONG) gs = el[3]->resval.rlong;
        else if (el[3]->restype == cad::RTSHORT) gs = el[3]->resval.rint;
    }
    if (marqueur) *marqueur = gs;
    const auto estPoint = [&](size_t i) {
        return i < el.size() && (el[i]->restype == cad::RT3DPOINT || el[i]->restype == cad::RTPOINT);
    };
    if (estPoint(6)) {
        pt.set(el[6]->resval.rpoint[0], el[6]->resval.rpoint[1], el[6]->resval.rpoint[2]);
        avecPoint = true;
        if (pick) *pick = pt;
        // The matrix is built just when the origin el[9] and the last axis el[12] are really
        // points. Otherwise the transformation keeps its default value, the case of an entity
        // picked directly in the drawing.
        if (estPoint(7) && el.size() >= 13 && estPoint(9) && estPoint(12)) {
            const auto p = [&](size_t i) {
                return cad::Point3(el[i]->resval.rpoint[0], el[i]->resval.rpoint[1], el[i]->resval.rpoint[2]);
            };
            imbrique = cad::Matrix3d::alignCoordSys(p(9), cad::Vector3(p(10).x, p(10).y, p(10).z),
                                               cad::Vector3(p(11).x, p(11).y, p(11).z),
                                               cad::Vector3(p(12).x, p(12).y, p(12).z));
        }
    }
    // The description is released here because everything needed from it has been copied into
    // local values.
    cad::relRb(desc);
    cad::AdsName e;
    cad::ObjectId choisi;
    if (cad::ssName(ss, 0, e) == cad::RTNORM) cad::getObjectId(choisi, e);
    cad::ssFree(ss);
    if (id) *id = choisi;
    const cad::ViewState v = cad::currentView();
    // The factors apply from right to left: block coordinates to world first, then world to the
    // plane of the current view.
    const cad::Matrix3d vue = cad::Matrix3d::planeToWorld(v.direction).inverse() * imbrique;
    // The pick arrives in world coordinates while a nested entity keeps its geometry in those of
    // its block, so the point goes through the inverse transformation before the snap query.
    const CPoint3d local = avecPoint ? pt_base(imbrique.inverse().apply(pt_hote(pt))) : pt;
    if (choisi) {
        cad::Object* o = nullptr;
        if (cad::openObject(o, choisi, cad::OpenMode::Read) == cad::eOk) {
            auto* ent = cad::objectCast<cad::Entity>(o);
            if (CPolyArc3D* p = cast(o)) p->marqueExtremites(-6.0, 0);
            nomDxf(o, nomDxfSortie);
            // Without a pick point no snap is tried and the reported mode is 0.
            const int m = ent && avecPoint ? snapPick(ent, gs, local, vue, snap) : 0;
            if (modeSnap) *modeSnap = m;
            o->close();
        }
    }
    // The sub-entity is reported when it differs from the entity chosen and is an attribute or a
    // vertex. Other nested entities, such as a line inside a block, leave idSous and nomDxfSous
    // unchanged.
    if (sous && sous != choisi) {
        cad::Object* o = nullptr;
        if (cad::openObject(o, sous, cad::OpenMode::Read) == cad::eOk) {
            const std::string n = o->isA() ? o->isA()->dxfName : std::string();
            if (n == "ATTRIB" || n == "VERTEX") {
                nomDxf(o, nomDxfSous);
                if (idSous) *idSous = sous;
                auto* ent = cad::objectCast<cad::Entity>(o);
                if (ent && avecPoint) snapPick(ent, gs, local, vue, snapSous);
            }
            o->close();
        }
    }
    // RTNORM says that a pick was made, not that the entity could be opened, so callers test their
    // own opening afterwards.
    return cad::RTNORM;
}

// --- SP, SPO --------------------------------------------------------------------------

namespace {

// The default-width step of SP for a linetype beginning with 'P'.
void largeurDefaut(CPolyArc3D* p, const std::string& lt)
{
    const int mode = spoly_largeur_mode[0];
    if (mode == 0) {
        _print(" largeur défaut Inactive\n");
        return;
    }
    // The linetype is kept cut at the text's 19 characters (no terminator
    // when it fills them) and compared so.
    const char* garde = reinterpret_cast<const char*>(spoly_largeur_mode + 1);
    const std::string nomGarde(garde, strnlen(garde, sizeof spoly_largeur_mode - 1));
    // The new name is cut to 19 characters too, so a name of 25 characters still matches its kept
    // form; two names alike in their first 19 characters count as the same.
    if (mode > 10 && lt.substr(0, sizeof spoly_largeur_mode - 1) == nomGarde) {
        p->setLargeurDefaut(spoly_largeur_derniere);
        _print(" largeur défaut Constante =%.4f Mètre \n", spoly_largeur_derniere);
        return;
    }
    // The last width is placed in the polyline before the prompt, and the answer is read back from
    // the polyline after it.
    p->setLargeurDefaut(spoly_largeur_derniere);
    // The beep marks that a constant is in force but was kept for another linetype.
    if (mode > 10) beep_erreur(0, 0);
    spoly_invite_largeur(p);
    // The mode is read again from the shared array, not from the local copy, so a change made
    // during the prompt counts for both tests below.
    if (spoly_largeur_mode[0] != 0) spoly_largeur_derniere = p->largeurDefaut();
    if (spoly_largeur_mode[0] > 10) {
        // The constant is kept for a linetype name of 19 characters at most.
        std::memset(spoly_largeur_mode + 1, 0, sizeof spoly_largeur_mode - 1);
        std::memcpy(spoly_largeur_mode + 1, lt.c_str(), std::min(lt.size(), sizeof spoly_largeur_mode - 1));
    }
}

// The low point and the area of a building polyline (the carto's PTBAS).
void controleBatiment(CPolyArc3D* p, const std::string& lt)
{
    // The check applies when the carto dialogue gives a non-empty PTBAS text and the polyline has
    // at least two vertices; the upper-case linetype must then pass the test against that text.
    if (!dialcarto_ecran || !dialcarto_ecran->ptbas || !*dialcarto_ecran->ptbas || p->nbVertex() < 2) return;
    std::string haut = lt;
    STR::Majuscules(haut.data());
    if (!STR::Teste_ASCII(haut.c_str(), dialcarto_ecran->ptbas, nullptr)) return;
    double m1 = 1000000.0, m2 = 1000000.0;
    CPolyVertex* v = nullptr;
    for (CPolyVertex* x = p->head(); x; x = x->next()) {
        // An altitude of zero counts as not given, as in SPZ, and cannot be the low point.
        if (x->m_Pt.z == 0 || x->m_Pt.z >= m1) continue;
        m2 = m1;
        m1 = x->m_Pt.z;
        v = x;
    }
    CPolyVertex* pr = p->precedent(v);
    CPolyVertex* nx = p->suivant(v);
    bool mal = !v || !pr || !nx || m2 - m1 < 0.5 || m2 > 100000.0;
    if (!mal) {
        const CPoint3d &a = pr->m_Pt, &b = nx->m_Pt, &c = v->m_Pt;
        const double d = std::hypot(b.x - a.x, b.y - a.y);
        // The numerator is the cross product of AB and AC, so the quotient is the signed distance
        // of the low point from the line joining its neighbours. With A (0,0), B (2,0) and C (1,1)
        // it is 2 / 2 = 1 and passes; C (1,-1) gives -1 and is reported. Testing d first keeps a
        // zero distance out of the division.
        mal = d < 0.2 || ((a.y - b.y) * (c.x - a.x) + (c.y - a.y) * (b.x - a.x)) / d < 0.2;
    }
    if (mal) mMessageBox(sys::MB_OK, "TAVIK", "Point bas Non trouvé ou mal placé (ecart de %.4f au lieu de 0.5 mètres)", m2 - m1);
    const double aire = p->getArea();
    if (aire < 50.0) mMessageBox(sys::MB_OK, "TAVIK", "Le batiment (IGN) fait :%.2f m2", aire);
}

void c_get_spoly()
{
    spoly_smods = 0;
    // Declared before the session, the prototype is destroyed after it, so the pointer handed over
    // stays valid for the whole session.
    tavik_poly prototype;
    auto s = std::make_unique<spoly_edit>(cad::ObjectId(), &prototype);
    // No polyline came out of the creation, so there is nothing to edit.
    if (!s->idPoly) return;
    bool reference = false;
    cad::ResBuf* tampon = nullptr;
    if (cad::getSym(u"lisp_wyn_buffer", &tampon) == cad::RTNORM && tampon && tampon->restype != cad::RTNIL) {
        // An entity name in the LISP list marks a reference, which later prevents the automatic
        // closing. The symbol is then set to nil so that the next SP does not read the same list
        // again.
        for (cad::ResBuf* r = tampon; r; r = r->rbnext)
            if (r->restype == cad::RTENAME) reference = true;
        cad::ResBuf nil{};
        nil.restype = cad::RTNIL;
        cad::putSym(u"lisp_wyn_buffer", &nil);
    }
    cad::relRb(tampon);
    std::string lt;
    // The polyline is opened for each step and closed before edit(), which must find it closed to
    // open it in its own way.
    if (s->ouvreEcriture()) {
        lt = typeLigne(s->poly);
        if (!lt.empty() && lt[0] == 'P') largeurDefaut(s->poly, lt);
        s->ferme();
    }
    cad::ResBuf* fig = nullptr;
    // LISP can preset the input mode through lisp_modfig; any type other than a short integer
    // leaves the session's own mode.
    if (cad::getSym(u"lisp_modfig", &fig) == cad::RTNORM && fig && fig->restype == cad::RTSHORT)
        s->modeSaisie = fig->resval.rint;
    cad::relRb(fig);
    s->edit();
    if (!reference && s->ouvreEcriture()) {
        const char* photon = std::getenv("PHOTON");
        // A linetype beginning with 'S' is closed automatically when the environment variable
        // PHOTON begins with 'C'. The linetype is the one read before the edit.
        if (!lt.empty() && lt[0] == 'S' && photon && photon[0] == 'C') s->poly->setClosed(true);
        s->poly->isClosed();
        s->ferme();
    }
    if (s->ouvreLecture()) {
        controleBatiment(s->poly, lt);
        s->ferme();
    }
}

}  // namespace

// SP and SPO run the same body and give the same label in a fault message.
void SP() { commande("c_get_spoly():'SP'", "id_P3D_poly", "TAVIKPOLY", c_get_spoly); }
void SPO() { commande("c_get_spoly():'SP'", "id_P3D_poly", "TAVIKPOLY", c_get_spoly); }

// --- SMOD, SMODS ----------------------------------------------------------------------

void SMOD()
{
    commande("c_modif_spoly()", "id_P3D_mod", "TAVIKPOLY", [] {
        invite("\nSpolyligne à Modifier ?(Escape): ");
        cad::ObjectId id;
        long marqueur = -1;
        if (spoly_selection(&id, "TAVIKPOLY", 1, &marqueur, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr) != cad::RTNORM)
            return;
        spoly_edit s(id, nullptr);
        if (!s.ouvreEcriture()) return;
        CPolyArc3D* p = s.poly;
        // Markers count segments from 1 and vertices from 0: marker 5 gives vertex 4, while marker
        // 1 and a missing marker both give vertex 0.
        CPolyVertex* v = p->GetIndex(marqueur < 1 ? 0 : static_cast<int>(marqueur - 1));
        // A soft vertex is not a valid place to start, so the nearest hard one before it is taken,
        // else the one after.
        if (v && v->mou()) {
            CPolyVertex* w = p->precedentDur(v);
            v = w ? w : p->suivantDur(v);
        }
        // Reached when the marker lies beyond the last vertex or no hard vertex was found.
        if (!v) v = p->tail();
        s.selectionne(v, kUnSegment);
        // Closed before the menu command and the session, as in SP.
        s.ferme();
        // Sent before edit() so that the text is already waiting when the session begins to read
        // its input.
        if (spoly_smods) SendMenuCommand("g mr", 0);
        s.edit();
        spoly_smods = 0;
    });
}

void SMODS()
{
    commande("c_modif_spoly()", "id_P3D_mod", "TAVIKPOLY", [] {
        spoly_smods = 1;
        // With no edit session running, SMOD is launched after two cancels and the flag makes it
        // send its own menu command. With a session running, "mr" goes straight to it.
        if (spoly_partage.etatMenu == 0) {
            SendMenuCommand("^C^CSMOD", 0);
            // Set again after the call so that the flag is 1 whatever the call did to it.
            spoly_smods = 1;
        } else {
            SendMenuCommand("mr", 0);
        }
    });
}

// --- SEXTEND ----------------------------------------------------------------------------

namespace {

// Once the host's EXTEND has started (its start sets the extend type to
// 2): the type asked, the boundaries announced.
void typeExtend(cad::CommandEvent ev, std::u16string_view nom)
{
    if (ev != cad::CommandEvent::WillStart || nom != u"EXTEND") return;
    // The question works on a copy, and mode_extend changes just on a normal answer, so a cancel
    // keeps the former type.
    int type = mode_extend;
    if (get_int_defaut(u"Type Extend (0)=Normal ; (+1) Z du Seuil ; (+2)Extend+Ajust) :", type) == cad::RTNORM)
        mode_extend = type;
    _print("\nSélection des seuils : ");
}

}  // namespace

void SEXTEND()
{
    // The key lives outside the body so that the listener can be removed after commande, even when
    // the body has thrown.
    int cle = 0;
    commande("SEXTEND()", "id_P3D_poly", "TAVIKPOLY", [&] {
        cle = cad::addCommandListener([](cad::CommandEvent ev, std::u16string_view nom) {
            // The type is asked once per EXTEND: the mark stops a second start event from asking
            // again, and any other event of that command rearms it.
            static bool vu = false;
            if (ev == cad::CommandEvent::WillStart && nom == u"EXTEND" && !vu) {
                vu = true;
                typeExtend(ev, nom);
            }
            if (ev != cad::CommandEvent::WillStart && nom == u"EXTEND") vu = false;
        });
        cad::ResBuf* l = cad::newRbString(cad::RTSTR, u"_extend");
        // The call returns when EXTEND has finished, so the listener stays in place for the whole
        // command.
        cad::commandS(l);
        cad::relRb(l);
    });
    if (cle) cad::removeCommandListener(cle);
}

// --- SPCOMME ------------------------------------------------------------------------------

void SPCOMME()
{
    commande("c_get_comme()", "ID_P3D_AS", kFiltrePolys, [] {
        invite("\nSpolylignes de réference? (Escape): ");
        cad::ObjectId id;
        const int r = spoly_selection(&id, kFiltrePolys, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
        CPolyArc3D* reference = nullptr;
        // A cancelled pick does not end the command: the session below then starts without a
        // reference.
        if (r == cad::RTNORM) {
            PolyOuvertePar o(id, cad::OpenMode::Read);
            if (o.p) {
                reference = o.p;
                // The layer, colour and linetype of the reference become the current ones of the
                // drawing and its default width goes into THICKNESS, before the session creates
                // its polyline.
                courants(o.p, o.p->layerId(), true);
                setvar_real(u"THICKNESS", o.p->largeurDefaut());
            }
        }
        spoly_edit s(cad::ObjectId(), reference);
        s.edit();
    });
}

// --- SSUIT, SRACORD --------------------------------------------------------------------------

namespace {

std::string majuscules(std::string s)
{
    STR::Majuscules(s.data());
    return s;
}

void c_pst_spoly()
{
    invite(spoly_raccord ? "\nSpolylignes à Raccorder ? (Escape): " : "\nSpolylignes à Poursuivre ? (Escape): ");
    cad::ObjectId id;
    CPoint3d pick;
    if (spoly_selection(&id, kFiltrePolys, 1, nullptr, &pick, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr) != cad::RTNORM)
        return;
    std::string calque, prefixe, suffixe;
    int direction = 1;
    {
        PolyOuvertePar o(id, cad::OpenMode::Write);
        if (!o.p || !o.p->head()) return;
        calque = etroit(o.p->layer().c_str());
        // "AB$ROUTE" splits into "AB" and "ROUTE". A layer without '$' has an empty prefix and is
        // itself the suffix.
        const size_t d = calque.find('$');
        prefixe = d == std::string::npos ? std::string() : calque.substr(0, d);
        suffixe = d == std::string::npos ? calque : calque.substr(d + 1);
        cad::Point3 proche;
        double dist = 0, total = 0, fin = 0;
        // The end nearer to the pick is continued, measured along the curve: on a length of 100, a
        // pick at 30 gives -1 and starts from the head, one at 50 or more gives 1 and the tail. If
        // one of the queries fails, the tail is kept.
        if (o.p->getClosestPointTo(pt_hote(pick), proche) == cad::eOk && o.p->getDistAtPoint(proche, dist) == cad::eOk &&
            o.p->getEndParam(fin) == cad::eOk && o.p->getDistAtParam(fin, total) == cad::eOk)
            direction = dist < total / 2 ? -1 : 1;
    }
    auto s = std::make_unique<spoly_edit>(id, nullptr);
    if (!s->ouvreLecture()) return;
    s->sens = direction;
    s->pvcourant = direction < 0 ? s->poly->head() : s->poly->tail();
    spoly_curseur(s->poly->vertexSpatial(s->pvcourant));
    // The zone prefix kept with its trailing '$' against the layer's prefix.
    std::string zone = vfVar.ZoneCourante;
    // The '$' is dropped just for the comparison, "AB$" against "AB"; the layer name below needs
    // it.
    if (!zone.empty() && zone.back() == '$') zone.pop_back();
    const bool memeZone = majuscules(zone) == majuscules(prefixe);
    // A new polyline is made for SRACORD, or when the current zone differs and the zone hook
    // returns 1, which it also does when no zone is active. A layer that is empty or begins with
    // '$' is continued in place.
    const bool nouvelle = !calque.empty() && calque[0] != '$' &&
                          (spoly_raccord || (!memeZone && spoly_crochet_zone && spoly_crochet_zone(calque.c_str()) == 1));
    if (nouvelle) {
        // With current zone "CD$" and suffix "ROUTE" the new polyline goes to "CD$ROUTE".
        const std::string nom = std::string(vfVar.ZoneCourante) + suffixe;
        cad::ObjectId idCalque;
        tbl_layer_id(nom.c_str(), &idCalque, 1);
        CPolyArc3D* source = s->poly;
        courants(source, idCalque, true);
        CPolyArc3D* n = source->nouveau();
        n->setPropertiesFrom(source);
        // Comes after setPropertiesFrom, which would otherwise put the source's layer back.
        if (idCalque) n->setLayer(idCalque);
        n->setMatrice(source->repere(), 1);
        CPolyVertex* bout = s->pvcourant;
        n->ajouteVertex(bout);
        // The neighbour lies on the inner side of the end: next() from the head, back() from the
        // tail. If it is soft, the new polyline receives a second vertex modelled on its own tail
        // with flags 1, so that it too can go on with a curve.
        CPolyVertex* dedans = direction < 0 ? bout->next() : bout->back();
        if (dedans && dedans->mou()) n->ajouteVertex(n->tail())->flags = 1;
        if (source->xDataGroups()) n->setXDataGroups(*source->xDataGroups());
        // The last read of the source is done; neither source nor bout may be used after this.
        s->ferme();
        cad::ObjectId nid;
        // On failure the database has not taken the object, so it must be deleted here. On success
        // the database owns it and it is just closed.
        if (!espace_ajoute(nid, n, -1, nullptr)) {
            delete n;
            return;
        }
        n->close();
        // The old session is destroyed before the new one is built. Assigning directly would build
        // the second while the first still exists.
        s.reset();
        s = std::make_unique<spoly_edit>(nid, nullptr);
        if (s->ouvreLecture()) {
            // The new polyline starts at the joined end and grows from its tail, whichever end of
            // the source was picked.
            s->sens = 1;
            s->pvcourant = s->poly->tail();
        }
    }
    s->ferme();
    s->edit();
}

}  // namespace

void SSUIT() { commande("c_pst_spoly()", "ID_P3D_suit", kFiltrePolys, c_pst_spoly); }

void SRACORD()
{
    spoly_raccord = 1;
    commande("c_pst_spoly()", "ID_P3D_suit", kFiltrePolys, c_pst_spoly);
    // Reached even after a fault, since commande lets no exception through; otherwise the next
    // SSUIT would behave as SRACORD.
    spoly_raccord = 0;
}

// --- SINV -------------------------------------------------------------------------------------

void SINV()
{
    // Both variables live outside the body so that the count of polylines already inverted is
    // printed even if a fault stops the loop.
    int n = 0;
    bool compter = false;
    commande("c_inv_spoly()", "ID_P3D_inv", kFiltrePolys, [&] {
        cad::initGet(0, u"T R I");
        std::u16string mot;
        if (cad::getKword(u"\nInversion de polylignes ; SENS DESIRE : Topo tRigo Inverser ", mot) != cad::RTNORM ||
            mot.empty())
            return;
        // These two prompts are the ones the ":$" mode of the selection below displays.
        cad::setSelectionPrompts(u"\nChoix des Polylignes a inverser ", u"\nRetirer   Polylignes a inverser ");
        cad::AdsName ss = {0, 0};
        if (selection(kFiltrePolys, ss, u":$") != cad::RTNORM) return;
        compter = true;
        for (cad::ObjectId id : entites(ss)) {
            PolyOuvertePar o(id, cad::OpenMode::Write);
            if (!o.p) continue;
            bool inverse = mot == u"I";
            if (!inverse && o.p->isClosed()) {
                const double aire = o.p->getArea();
                // The sign of the area gives the direction: a closed polyline of area -120 is
                // inverted by T and left by R. Open ones have no such direction and change just
                // with I.
                inverse = (mot == u"T" && aire < 0) || (mot == u"R" && aire > 0);
            }
            if (inverse && o.p->einvsens(1, nullptr, nullptr)) ++n;
        }
    });
    if (compter) _print("\n %d Polylignes Inversées ", n);
}

// --- SPZ ------------------------------------------------------------------------------------------

void SPZ()
{
    commande("c_polyz()", "id_P3D_PZ", kFiltrePolys, [] {
        _print("\n== Recalcul des Altitudes d'une Sélection de Polylines :");
        cad::AdsName ss = {0, 0};
        if (selection(kFiltrePolys, ss) != cad::RTNORM) return;
        int n = 0, nuls = 0;
        for (cad::ObjectId id : entites(ss)) {
            PolyOuvertePar o(id, cad::OpenMode::Write);
            if (!o.p) continue;
            // Must come before the first change to the polyline; the other commands that alter
            // vertices keep the same order.
            o.p->avantModif();
            o.p->epolyZ(-10000000000.0, 10000000000.0);
            ++n;
            // Counts polylines, not vertices: the first zero altitude is enough and stops the
            // search.
            for (const CPolyVertex* v = o.p->head(); v; v = v->next())
                if (v->m_Pt.z == 0) {
                    ++nuls;
                    break;
                }
        }
        if (!n) return;
        _print("\n==== %d Polylignes recalculées en Z ", n);
        if (nuls) _print(" ; **** %d  Ont au moins un Z NULL ****", nuls);
        else _print(" ALTITUDES VALIDES");
    });
}

// --- SPLH --------------------------------------------------------------------------------------------

void SPLH()
{
    commande("c_polyLH()", "id_P3D_PLH", kFiltrePolys, [] {
        std::u16string invite = u"\n== /Largeur Défaut ; /Hauteur Défaut ; /Raz sur sommets <";
        invite += spoly_plh_options;
        invite += u">";
        std::u16string rep;
        if (cad::getString(false, invite, rep) == cad::RTCAN) return;
        // An empty answer keeps the options shown. The array is cleared first, which also provides
        // the terminator after 11 characters.
        if (!rep.empty()) {
            // Room for 11 characters: a longer answer is cut.
            const size_t n = std::min<size_t>(rep.size(), 11);
            std::fill(std::begin(spoly_plh_options), std::end(spoly_plh_options), u'\0');
            std::copy_n(rep.begin(), n, spoly_plh_options);
        }
        std::u16string options = spoly_plh_options;
        // The upper-case form is local, so the kept text shows again as it was typed.
        for (char16_t& c : options)
            if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
        // W is accepted for the width as well as L. R acts with them: "LR" sets the width and
        // zeroes it on the vertices, leaving heights alone.
        const bool largeur = options.find_first_of(u"LW") != std::u16string::npos;
        const bool hauteur = options.find(u'H') != std::u16string::npos;
        const bool raz = options.find(u'R') != std::u16string::npos;
        _print("\n== Changement de Largeur et Hauteur de POLYLIGNES :");
        cad::AdsName ss = {0, 0};
        if (selection(kFiltrePolys, ss) != cad::RTNORM) return;
        std::vector<cad::ObjectId> ids = entites(ss);
        if (ids.empty()) return;
        // The values are asked after the selection; entites has already freed the set, so a cancel
        // here leaves nothing to release.
        if (largeur && get_real_defaut(u"\nLargeur Désirée", spoly_plh_largeur) == cad::RTCAN) return;
        if (hauteur && get_real_defaut(u"\nHauteur Désirée", spoly_plh_hauteur) == cad::RTCAN) return;
        int n = 0;
        for (cad::ObjectId id : ids) {
            PolyOuvertePar o(id, cad::OpenMode::Write);
            if (!o.p) continue;
            o.p->avantModif();
            if (hauteur) o.p->setEpaisseur(spoly_plh_hauteur);
            if (largeur) o.p->setLargeurDefaut(spoly_plh_largeur);
            if (raz)
                for (CPolyVertex* v = o.p->head(); v; v = v->next()) {
                    if (largeur) v->largeur_ = 0;
                    if (hauteur) v->epaisseur_ = 0;
                }
            ++n;
        }
        if (n) _print("\n==== %d POLYLIGNES Traitées ", n);
    });
}

// --- SEDELPARC ---------------------------------------------------------------------------------------

void SEDELPARC()
{
    commande("c_EDelParc()", "ID_P3D_EDELPARC", nullptr, [] {
        _print("\nélimination de points d'arcs inutiles ");
        spoly_edelparc_tolerance = spoly_invite_valeur(spoly_edelparc_tolerance, nullptr,
                                                       " Ecart tolérable entre les points éliminés et le résultat",
                                                       nullptr, nullptr, nullptr, nullptr);
        static const struct {
            char16_t lettre;
            int bit;
        } kLettres[] = {{u'A', 1}, {u'C', 2}, {u'T', 4}, {u'D', 8}, {u'S', 16}};
        for (;;) {
            std::u16string invite =
                u"\nTraiter : 'A' = les ARCS ; 'C' = les Cercles ; 'T' = Toute courbe ;'D' Tout segment même droit ; "
                u"'S' Suprime les tangeances <";
            for (const auto& l : kLettres)
                if (spoly_edelparc_options & l.bit) invite += l.lettre;
            invite += u">";
            std::u16string rep;
            const int r = cad::getString(false, invite, rep);
            // An empty answer accepts the options shown between the angle brackets.
            if ((r == cad::RTNORM && rep.empty()) || r == cad::RTNONE) break;
            if (r != cad::RTNORM) {
                _print("Réponse erronnée ");
                return;
            }
            int options = 0;
            // Unknown letters are ignored and lower case is accepted: "ct" gives 2 | 4 = 6. An
            // answer without a known letter gives 0 and the question is put again.
            for (char16_t c : rep) {
                if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
                for (const auto& l : kLettres)
                    if (c == l.lettre) options |= l.bit;
            }
            if (options) {
                spoly_edelparc_options = options;
                break;
            }
        }
        _print("\n== %s à traiter :", spoly_mot_classe());
        cad::AdsName ss = {0, 0};
        if (selection(kFiltrePolys, ss) != cad::RTNORM) return;
        int n = 0, retires = 0;
        for (cad::ObjectId id : entites(ss)) {
            PolyOuvertePar o(id, cad::OpenMode::Write);
            if (!o.p) continue;
            o.p->avantModif();
            // The result is the number of vertices removed, so a polyline where nothing was
            // removed is not counted.
            const int r = o.p->EDelParc(spoly_edelparc_tolerance, spoly_edelparc_options, nullptr, nullptr);
            if (r > 0) {
                ++n;
                retires += r;
            }
        }
        if (n) {
            _print("\n==== %d %s recalculées en Z ", n, spoly_mot_classe());
            _print(" ; **** %d  sommets éliminés ****", retires);
        }
    });
}

// --- SLISSENIV ---------------------------------------------------------------------------------------

void spoly_moyenne(std::vector<CPoint3d>& points, int N)
{
    const int n = static_cast<int>(points.size());
    // Averages read this copy; reading the vector being written would mix points already smoothed
    // into the next ones.
    const std::vector<CPoint3d> avant = points;
    const int h = N / 2;
    // The first and last points stay where they are, and fewer than three points leave the list
    // unchanged.
    for (int i = 1; i <= n - 2; ++i) {
        const int k = std::min({i, n - i, h});
        const int debut = i - k;
        // The window has at most N points. With N = 4, i = 5 and 20 points: k = 2, debut = 3, fin
        // = min(8, 7, 20) = 7, so points 3 to 6 are averaged, two behind and one ahead. Near the
        // start k shrinks: N = 5 and i = 1 average points 0 to 2.
        const int fin = std::min({i + 1 + k, N + debut, n});
        // Holds for N of zero or less, which leaves the point as it is.
        if (fin <= debut) continue;
        double x = 0, y = 0, z = 0;
        for (int j = debut; j < fin; ++j) {
            x += avant[static_cast<size_t>(j)].x;
            y += avant[static_cast<size_t>(j)].y;
            z += avant[static_cast<size_t>(j)].z;
        }
        const double m = fin - debut;
        points[static_cast<size_t>(i)].set(x / m, y / m, z / m);
    }
}

void SLISSENIV()
{
    commande("c_LisseCNiv()", "ID_P3D_LISSENIV", nullptr, [] {
        _print("\nMoyenne les XYZ de points pour lisser ");
        if (get_int_defaut(u"Nombre de point à Moyenner (4= 2 arrière et 1 Avant", spoly_lisseniv_nombre) ==
            cad::RTCAN)
            return;
        _print("\n== %s à traiter :", spoly_mot_classe());
        cad::AdsName ss = {0, 0};
        if (selection(kFiltrePolys, ss) != cad::RTNORM) return;
        int n = 0;
        for (cad::ObjectId id : entites(ss)) {
            PolyOuvertePar o(id, cad::OpenMode::Write);
            if (!o.p) continue;
            ++n;
            o.p->avantModif();
            std::vector<CPolyVertex*> pris;
            std::vector<CPoint3d> points;
            int arcs = 0;
            for (CPolyVertex* v = o.p->head(); v; v = v->next()) {
                // Vertices with flags 1 are neither averaged nor counted as neighbours. pris and
                // points grow together, so the same index serves to write the results back.
                if (v->flags == 1) continue;
                pris.push_back(v);
                points.push_back(v->m_Pt);
                if (v->m_Bulge != 0) ++arcs;
            }
            spoly_moyenne(points, spoly_lisseniv_nombre);
            for (size_t i = 0; i < pris.size(); ++i) pris[i]->m_Pt = points[i];
            // Moving the points leaves the arcs out of step with them, so the curves are
            // recomputed as soon as one vertex kept a bulge.
            if (arcs) o.p->lisse(nullptr, nullptr, -1000.0, -1000.0);
        }
        if (n) _print("\n==== %d %s Traitées ", n, spoly_mot_classe());
    });
}

// --- SCONVERT ------------------------------------------------------------------------------------------

void SCONVERT()
{
    commande("c_convert()", "ID_P3D_convert", "TAVIKPOLY", [] {
        const std::string classe = spoly_mot_classe();
        _print("\nConversion de Polylignes <-> TAVIKPOLY");
        // The name is split to put its first letter between brackets.
        _print("\n(A)utocad_vers_%s  (%c)%s_vers_Autocad  < %c > : ", classe.c_str(), classe[0], classe.c_str() + 1,
               static_cast<char>(spoly_convert_sens));
        cad::initGet(0, u"Autocad Tavikpoly");
        std::u16string mot;
        const int r = cad::getKword(u"", mot);
        if (r == cad::RTCAN || r == cad::RTERROR) return;
        // The first letter of the keyword is enough, 'A' or 'T'; an empty answer repeats the last
        // direction.
        if (!mot.empty()) spoly_convert_sens = mot[0];
        const bool versPoly = spoly_convert_sens == u'A';
        cad::AdsName ss = {0, 0};
        if (versPoly) {
            _print("\nEntites Autocad a convertir en %s : ", classe.c_str());
            if (selection("CIRCLE,LINE,ARC,LWPOLYLINE,POLYLINE,SPLINE,3DFACE,ELLIPSE,AECC_FEATURE_LINE,HATCH,QUORZPOLY", ss) !=
                cad::RTNORM)
                return;
        } else {
            _print("\n/3dpoly /Lwpoly /2dpoly /Automatique /Drapeaux_71 /Explode=carto /explode Xdata=carto+xdata < %c >: ",
                   static_cast<char>(spoly_convert_mode));
            cad::initGet(0, u"3 L 2 A D E X");
            mot.clear();
            const int r2 = cad::getKword(u"", mot);
            if (r2 == cad::RTCAN || r2 == cad::RTERROR) return;
            if (!mot.empty()) spoly_convert_mode = mot[0];
            const char16_t m = spoly_convert_mode;
            if (m == u'A') _print("\nMode Automatique : 3d si pas horizontal ou si c70 à 8 ; lwpoly sinon");
            if (m == u'D')
                _print("\nMode Drapeau 71 : 0=on Laisse ; 1=décompose ; 2=2d ; 3=3d ; 4=Auto 2D/3D ; 5=décompose+Xdata ; ");
            if (m == u'E') _print("\nDécompose les %s selon les consignes de la boite de dialogue carto", classe.c_str());
            _print("\nEntites %s Autocad a convertir en Autocad  : ", classe.c_str());
            // The maximum deviation is asked just for the modes 3, A and D; the others receive the
            // kept value.
            if ((m == u'3' || m == u'A' || m == u'D') && get_real_defaut(u"\nFleche Maxi ", spoly_fleche_maxi) == cad::RTCAN)
                return;
            if (selection("TAVIKPOLY", ss) != cad::RTNORM) return;
        }
        // One renderer and one drawer serve the whole selection, so the frame of each polyline is
        // set on the renderer before its conversion.
        gpr_acad_entity rendu(nullptr);
        cartolgn dessinateur(&rendu);
        for (cad::ObjectId id : entites(ss)) {
            cad::Object* o = nullptr;
            if (cad::openObject(o, id, cad::OpenMode::Write) != cad::eOk) continue;
            // Tells whether the source must still be closed here after its treatment.
            bool ferme = true;
            try {
                // The branch follows the class of the opened object, not the direction asked.
                if (CPolyArc3D* p = dynamic_cast<tavik_poly*>(o)) {
                    rendu.repere = p->repere();
                    // Erased only when the conversion made something.
                    if (p->convertit(static_cast<char>(spoly_convert_mode), nullptr, -1, &dessinateur, spoly_fleche_maxi) > 0)
                        p->erase();
                } else if (auto* e = cad::objectCast<cad::Entity>(o)) {
                    auto* n = new tavik_poly();
                    // Zero means success. Otherwise the new polyline still belongs to this code
                    // and is deleted, and the source stays as it was.
                    if (n->importeCourbe(e, 3) != 0) {
                        delete n;
                    } else {
                        // The source has left the drawing, closed.
                        ferme = false;
                        // A closed result is turned so that its area is positive, the direction
                        // SINV gives with T.
                        if (n->isClosed() && n->getArea() < 0) n->einvsens(1, nullptr, nullptr);
                        n->close();
                    }
                }
            } catch (...) {
                mMessageBox(sys::MB_OK, "TAVIK", "Probleme Conversion d'entité");
            }
            if (ferme) o->close();
        }
    });
}

// --- S_REGEN -----------------------------------------------------------------------------------------

int S_REGEN()
{
    SREGEN();
    // The function is called from LISP: T becomes the value of the expression, while RTNORM tells
    // the host that the call was handled.
    cad::retT();
    return cad::RTNORM;
}
