/*
 * Changes the visibility, layer, extended data, coordinates, height or dimension scale of entities
 * the user picks. The selection commands take a set from the host, then open its entities one at a
 * time for writing and pass over those that do not open. Attributes and vertices are entities of
 * their own, so sous_entites lists them for the commands that must change them with their owner.
 * SMOVEZ works pick by pick instead and also answers while a grip is being stretched. The guards
 * reset plug-in globals on every return, and echelle_cotations carries the last dimension scale
 * from one run to the next.
 */
#include "wyn/drafting/EditionSelection.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

#include "fundal/state/FundalSeg.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entities.h"
#include "platform/cad/EntityList.h"
#include "platform/cad/Object.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Geometry.h"
#include "platform/cad/Selection.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/Symboles.h"
#include "wyn/drafting/Zones.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/polyline/PolyCommandes.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/host/Invites.h"

namespace {

// SDIMSCALE's last value.
double echelle_cotations = 1000;

// The running mark, cleared on every way out.
struct MarqueEnCours {
    // The mark goes to 1 and then to 0, not back to its earlier value, so two of these must not be
    // nested.
    MarqueEnCours() { isInArxFunction = 1; }
    ~MarqueEnCours() { isInArxFunction = 0; }
};

// Owns the host's selection set and frees it on leaving the scope, if prise says one was obtained.
// Pass it by reference: a copy would free the same set twice.
struct Selection {
    cad::AdsName ss = {0, 0};
    bool prise = false;
    ~Selection()
    {
        if (prise) cad::ssFree(ss);
    }
    // The entities from the last to the first.
    std::vector<cad::ObjectId> ids() const
    {
        std::vector<cad::ObjectId> v;
        if (prise) cad::ssIds(ss, v);
        return {v.rbegin(), v.rend()};
    }
};

// The user's selection after the prompt; false when there is none or it
// is empty.
bool selectionne(const char16_t* invite, Selection& s, const char16_t* mode = u"")
{
    cad::prompt(invite);
    // prise is set before the length is looked at, so a set that turns out empty is still freed by
    // the destructor.
    s.prise = cad::ssGet(mode, nullptr, nullptr, nullptr, nullptr, s.ss) == cad::RTNORM;
    int32_t n = 0;
    return s.prise && cad::ssLength(s.ss, n) == cad::RTNORM && n > 0;
}

// An entity's attributes or vertices.
std::vector<cad::ObjectId> sous_entites(const cad::Entity* e)
{
    if (e->isKindOf(cad::BlockReference::desc())) return static_cast<const cad::BlockReference*>(e)->attributeIds();
    if (e->isKindOf(cad::PolylineBase::desc())) return static_cast<const cad::PolylineBase*>(e)->vertexIds();
    return {};
}

// Owner and sub-entities get the same visibility; one that cannot be opened does not stop the
// rest.
void rend_visible(const std::vector<cad::ObjectId>& ids, cad::Visibility v)
{
    for (const cad::ObjectId& id : ids) {
        cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Write);
        if (!e) continue;
        e->setVisibility(v);
        for (const cad::ObjectId& s : sous_entites(e.get())) {
            cad::ObjectPtr<cad::Entity> x(s, cad::OpenMode::Write);
            if (x) x->setVisibility(v);
        }
    }
}

}  // namespace

void SVISI()
{
    MarqueEnCours marque;
    cad::prompt(u"\nRend visible/Invisible un jeu de selection ");
    cad::initGet(0, u"Visi Invisi Sauf");
    std::u16string k;
    // Enter gives RTNONE, or an empty word, and stands for Visi; a cancelled prompt leaves the
    // drawing as it is.
    const int st = cad::getKword(u"\nRend (V)isible ; (I)nvisible  Tout_Invisible (S)auf < V > : ", k);
    if (st != cad::RTNORM && st != cad::RTNONE) return;
    if (st == cad::RTNONE || k.empty()) k = u"Visi";
    const char16_t* invite = k == u"Invisi" ? u"\nSélectionnez les objets rendre INVISIBLE :"
                             : k == u"Sauf" ? u"\nSélectionnez les objets à laisser VISIBLE (Invisible SAUF) :"
                                            : u"\nSélectionnez les objets à rendre VISIBLE :";
    Selection s;
    if (!selectionne(invite, s)) return;
    // The order matters: the whole drawing is hidden first ("X" takes every entity without
    // asking), then the picked ones are shown again by the last call. The other way round they
    // would end up hidden too.
    if (k == u"Sauf") {
        Selection tout;
        tout.prise = cad::ssGet(u"X", nullptr, nullptr, nullptr, nullptr, tout.ss) == cad::RTNORM;
        rend_visible(tout.ids(), cad::Visibility::Invisible);
    }
    rend_visible(s.ids(), k == u"Invisi" ? cad::Visibility::Invisible : cad::Visibility::Visible);
}

void SDEZONE()
{
    MarqueEnCours marque;
    Selection s;
    if (!selectionne(u"\nSélectionnez les objets à Dézonner (ZZZ$CALQUE >> CALQUE) :", s)) return;
    for (const cad::ObjectId& id : s.ids()) {
        cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Write);
        if (!e) continue;
        // An empty result means there is no plain layer to go back to, and the entity stays where
        // it is.
        const std::string simple = zone_nom_separe(sys::fromUtf16(e->layer()), 3);
        if (simple.empty()) continue;
        cad::ObjectId calque;
        // The layer is looked up in the entity's own database; when the lookup does not return 0
        // the entity keeps its zone layer.
        if (tbl_layer_id(simple.c_str(), &calque, 1, e->database()) != 0) continue;
        e->setLayer(calque);
        for (const cad::ObjectId& x : sous_entites(e.get())) {
            cad::ObjectPtr<cad::Entity> sous(x, cad::OpenMode::Write);
            if (sous) sous->setLayer(calque);
        }
    }
}

void SDTRACE()
{
    cad::prompt(u"\nEffacement de la tracabilité ; sélectionnez les entités (RETURN=Tout):");
    Selection s;
    const int st = cad::ssGet(u"", nullptr, nullptr, nullptr, nullptr, s.ss);
    s.prise = st == cad::RTNORM;
    if (!s.prise) {
        // Enter without a selection: every entity of the drawing.
        if (st != cad::RTNONE && st != cad::RTERROR) return;
        s.prise = cad::ssGet(u"X", nullptr, nullptr, nullptr, nullptr, s.ss) == cad::RTNORM;
        if (!s.prise) return;
    }
    // Extended data naming only its application removes that application's.
    cad::ResBuf appli{};
    // 1001 is the group code of an extended data application name. The buffer and its string are
    // locals, so they must outlive the loop and are not released through relRb.
    appli.restype = 1001;
    std::u16string traces = u"TRACES";
    appli.resval.rstring = traces.data();
    std::vector<cad::ObjectId> ids;
    cad::ssIds(s.ss, ids);
    for (const cad::ObjectId& id : ids) {
        cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Write);
        if (e) e->setXData(&appli);
    }
    // The purge runs whatever the answer; Yes or No only chooses the options passed to it.
    const int r = sys::messageBox(0, "Purger tout le dessin", "Wyn", sys::MB_YESNO | sys::MB_ICONWARNING);
    db_purge(r == sys::IDYES ? "TD2678" : "D");
}

void SROUNDPT()
{
    std::u16string reponse;
    if (cad::getString(false, u"\n Nombre de décimales et coordonnées à arrondir (ex:4XYZ pour 4dec,sur x,y,z)",
                       reponse) != cad::RTNORM)
        return;
    std::string r = sys::fromUtf16(reponse).substr(0, 100);
    int n = 4;
    std::string reste = r;
    if (!r.empty() && std::isdigit(static_cast<unsigned char>(r[0]))) {
        n = std::atoi(r.c_str());
        reste = r.substr(1);
    }
    for (char& c : reste) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    int axes = 0;
    if (reste.find('X') != std::string::npos) axes |= 1;
    if (reste.find('Y') != std::string::npos) axes |= 2;
    if (reste.find('Z') != std::string::npos) axes |= 4;
    // The axes are bits: X 1, Y 2, Z 4. "4XYZ" gives n = 4 and axes = 7; "3" alone leaves no
    // letters and rounds X and Y to 3 decimals; a bare Enter does the same with 4.
    if (reste.empty()) axes = 1 | 2;
    Selection s;
    if (!selectionne(u"\n Selectionnez les entités pour lesquelles vous voulez Arrondir les coordonnées", s)) return;
    // The plug-in's polylines hand out their vertices in their lists.
    struct Options {
        // Bit 30 is added for the length of the command. The destructor puts back bits 28 and 29
        // as a fixed value, also when the command returns early.
        Options() { poly_dxf_options = (1u << 28) | (1u << 29) | (1u << 30); }
        ~Options() { poly_dxf_options = (1u << 28) | (1u << 29); }
    } options;
    int modifiees = 0;
    int32_t total = 0;
    cad::ssLength(s.ss, total);
    for (int32_t i = 0; i < total; ++i) {
        cad::AdsName nom;
        if (cad::ssName(s.ss, i, nom) != cad::RTNORM) continue;
        int changes = rb_arrondi_points(cad::entGet(nom), n, axes);
        // The vertices or attributes that follow, up to their end record.
        cad::AdsName suivant;
        bool sequence = false;
        // A non-zero group 66 announces that sub-entities follow, as for a block with attributes.
        // A POLYLINE is taken as having them in any case.
        if (cad::ResBuf* l = cad::entGet(nom)) {
            for (const cad::ResBuf* x = l; x; x = x->rbnext)
                if (x->restype == 66 && x->resval.rint) sequence = true;
            for (const cad::ResBuf* x = l; x; x = x->rbnext)
                if (x->restype == 0 && x->resval.rstring && std::u16string(x->resval.rstring) == u"POLYLINE")
                    sequence = true;
            cad::relRb(l);
        }
        // entNext simply gives the next entity of the drawing, so the walk must stop at SEQEND;
        // past it, entities that were not selected would be rounded. Without a sequence the loop
        // does not start.
        for (cad::AdsName c = {nom[0], nom[1]}; sequence && cad::entNext(c, suivant) == cad::RTNORM;) {
            cad::ResBuf* l = cad::entGet(suivant);
            if (!l) break;
            // The end record is looked for before the rounding, because the list is not used again
            // once handed to rb_arrondi_points.
            bool fin = false;
            for (const cad::ResBuf* x = l; x; x = x->rbnext)
                if (x->restype == 0 && x->resval.rstring && std::u16string(x->resval.rstring) == u"SEQEND") fin = true;
            changes += rb_arrondi_points(l, n, axes);
            if (fin) break;
            c[0] = suivant[0];
            c[1] = suivant[1];
        }
        // An entity counts once, however many of its points or vertices changed.
        if (changes) ++modifiees;
    }
    _print("\n Il Y a eu %d Entités modifiées ", modifiees);
}

void SMOVEZ()
{
    int useri5 = 0;
    cad::getVarInt(u"USERI5", useri5);
    cad::setVarString(u"USERS1", u"");
    std::u16string commandes;
    cad::getVarString(u"CMDNAMES", commandes);
    // With USERI5 at 1 or more only "_z" is queued and no entity is asked for.
    if (useri5 >= 1) {
        cad::queueCommandString(u"_z\n");
        return;
    }
    if (commandes.rfind(u"GRIP_S", 0) == 0) {
        // The grip point keeps its X and Y; the host then asks for its Z.
        cad::Point3 dernier;
        cad::getVarPoint(u"LASTPOINT", dernier);
        _print("\nZ actuel=%.4f ", dernier.z);
        // "@0,0" is relative to LASTPOINT, which is how the point's own X and Y are given back to
        // the host.
        cad::queueCommandString(u".xy @0,0\n");
        return;
    }
    for (;;) {
        cad::ObjectId id;
        CPoint3d pick;
        char nom[32] = "";
        if (spoly_selection(&id, nullptr, 0, nullptr, &pick, nullptr, nom, nullptr, nullptr, nullptr, nullptr) !=
            cad::RTNORM)
            return;
        {
            // Opened for reading in a block of its own, so that the entity is closed again while
            // the user types and can then be opened for writing.
            cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Read);
            if (!e) continue;
            _print("\n Z désiré pour l'entité %s <%.4f> :", nom, pick.z);
        }
        double z = 0;
        const int st = cad::getReal(u" ", z);
        // Enter leaves this entity alone and goes on to the next pick; a cancel ends the command.
        if (st == cad::RTNONE) continue;
        if (st != cad::RTNORM) return;
        {
            cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Write);
            if (!e) continue;
            // The whole entity moves by the difference at the picked point: picked at 12.5 with 15
            // typed, everything rises by 2.5.
            if (e->transformBy(cad::Matrix3d::translation({0, 0, z - pick.z})) == cad::eOk) _print(" Déplacée ");
        }
        // Done after the block above has closed the entity, since e_majalti gets it by name.
        if (std::string(nom) == "INSERT") {
            cad::AdsName n;
            if (cad::getAdsName(n, id) == cad::eOk) e_majalti(n, -1, 0);
        }
    }
}

void SDIMSCALE()
{
    double v = echelle_cotations;
    // The carto dialog's scale takes precedence over the last value used; atof gives 0 for
    // unreadable text, which is then ignored.
    if (dialcarto_ecran) {
        const double e = std::atof(dialcarto_ecran->echelle);
        if (e > 0) v = e;
    }
    const int st = get_real_mot(v, u"\nEchelle des Entités DIMENSION=Cotations ", nullptr);
    if (st != cad::RTNORM && st != cad::RTNONE) return;
    echelle_cotations = v;
    cad::setVarReal(u"DIMSCALE", v);
    cad::prompt(u"\n Entités Dimensions à Traiter (ESC si Aucunes) :");
    cad::ResBuf filtre{};
    // Group 0 is the entity type, so the host lets only dimensions into the set.
    filtre.restype = 0;
    std::u16string type = u"DIMENSION";
    filtre.resval.rstring = type.data();
    cad::AdsName ss = {0, 0};
    if (cad::ssGet(u"", nullptr, nullptr, nullptr, &filtre, ss) != cad::RTNORM) return;
    std::vector<cad::ObjectId> ids;
    cad::ssIds(ss, ids);
    int modifiees = 0;
    for (const cad::ObjectId& id : ids) {
        cad::ObjectPtr<cad::Dimension> d(id, cad::OpenMode::Write);
        // The typed scale is divided by 1000: 500 gives 0.5. Dimensions already at that value are
        // neither rebuilt nor counted.
        if (!d || d->dimscale() == v / 1000) continue;
        d->setDimscale(v / 1000);
        // Comes after setDimscale so that the block is made with the new scale.
        d->makeBlock(d->database(), true);
        ++modifiees;
    }
    _print("\n Il Y a eu %d Entités Dimension modifiées ", modifiees);
    cad::ssFree(ss);
}
