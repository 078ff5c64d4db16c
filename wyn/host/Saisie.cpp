/*
 * Follows the user's input in the drawing view: selections, picked points and a small list dialog.
 * HookDebut simulates a held Shift and Space while a selection runs, and a keyboard hook, the
 * input context reactor or the point filter lets them go. These share SelectAcAdInputEnCours,
 * where 1 is a selection set in progress, 2 a single pick, 4 the keys held and 8 the keys released
 * by the filter. The point filter also corrects points and passes them on to the filter it
 * replaced. Reactor and filter each belong to the document that was current when they were made.
 */
#include "wyn/host/Saisie.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>

#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "platform/cad/Application.h"
#include "platform/cad/Display.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/bus.h"
#include "platform/ui/Controls.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"

namespace {

constexpr unsigned char kEspace = 32, kShiftGauche = 160;

sys::Hhook hookSelection = 0;
long long hookDebut = 0;
// 0 until the setting is read, then 1 without the simulated keys or 3 with them; HookDebut tests
// bit 2.
int modeSelectMulti = 0;
MyAcEdInputContextReactor* reacteurSaisie = nullptr;

long long maintenantMs()
{
    using namespace std::chrono;
    // The steady clock does not jump when the system time is changed, so the delay measured in
    // hookClavier stays right.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

sys::Hwnd vue() { return static_cast<sys::Hwnd>(cad::documentWindow()); }

void touches_relache()
{
    // Released in the reverse order of the presses made by HookDebut.
    sys::keybdEvent(vue(), kEspace, 0, sys::KEYEVENTF_KEYUP);
    sys::keybdEvent(vue(), kShiftGauche, 0, sys::KEYEVENTF_KEYUP);
}

void hook_retire()
{
    if (!hookSelection) return;
    sys::unhookWindowsHookEx(hookSelection);
    hookSelection = 0;
}

// The first key pressed 100 ms or more after HookDebut ends the simulation. Earlier presses are
// let through without effect, because HookDebut's own two presses arrive then: one at 40 ms
// changes nothing, one at 100 ms calls HookFin. The key is passed on in each case.
sys::LResult hookClavier(int code, sys::WParam wParam, sys::LParam lParam)
{
    if (code == sys::HC_ACTION && (wParam == sys::WM_KEYDOWN || wParam == sys::WM_SYSKEYDOWN) &&
        maintenantMs() - hookDebut >= 100) {
        HookFin(3);
    }
    return sys::callNextHookEx(0, code, wParam, lParam);
}

// The selection ended: the held keys released, the hook removed.
void selection_finie()
{
    HookFin(3);
}

}  // namespace

int select_multi_mode(bool relire)
{
    if (!modeSelectMulti || relire) {
        char texte[11] = "";
        const bool lu = gets_ini("tavik", "ACAD", "LR", "SELECT_MULTI", texte, sizeof texte) > 0;
        // A setting that cannot be read counts as yes, like a text starting with "O" or "o"; "Non"
        // gives 1. The value is kept until a call with relire.
        modeSelectMulti = !lu || std::toupper(static_cast<unsigned char>(texte[0])) == 'O' ? 3 : 1;
    }
    return modeSelectMulti;
}

bool hook_selection_pose() { return hookSelection != 0; }

void HookDebut()
{
    hook_retire();
    if (!(select_multi_mode() & 2)) return;
    hookSelection = sys::setWindowsHookEx(sys::WH_KEYBOARD_LL, hookClavier, 0);
    // Without the hook no key is pressed, since no later key press could then end the simulation.
    if (!hookSelection) return;
    // Keeps bits 1 and 2, drops 8 and raises 4: a selection under way (1) becomes 5.
    SelectAcAdInputEnCours = (SelectAcAdInputEnCours & 3) | 4;
    // Timed before the presses, so that they fall inside the 100 ms during which hookClavier
    // ignores them.
    hookDebut = maintenantMs();
    sys::keybdEvent(vue(), kShiftGauche, 0, 0);
    sys::keybdEvent(vue(), kEspace, 0, 0);
}

// Bit 1 releases the keys, bit 2 removes the hook. The release comes first because it depends on
// hookSelection, which hook_retire sets to 0. Without a hook the call has no effect.
void HookFin(int drapeaux)
{
    if ((drapeaux & 1) && hookSelection) touches_relache();
    if (drapeaux & 2) hook_retire();
}

MyAcEdInputContextReactor::MyAcEdInputContextReactor() : document_(cad::curDocument())
{
    SelectAcAdInputEnCours = 0;
    if (cad::InputPointManager* m = cad::inputPointManager(document_)) m->addInputContextReactor(this);
}

MyAcEdInputContextReactor::~MyAcEdInputContextReactor()
{
    const auto docs = cad::documents();
    // The document may have been closed since; its pointer is used just if it is still among the
    // open ones.
    if (std::find(docs.begin(), docs.end(), document_) != docs.end())
        if (cad::InputPointManager* m = cad::inputPointManager(document_)) m->removeInputContextReactor(this);
    HookFin(3);
}

void MyAcEdInputContextReactor::beginSSGet(const char16_t*)
{
    cad::ResBuf* valeur = nullptr;
    // The LISP symbol cmdadd must hold the integer 1 for the selection to be an addition, in which
    // case sd_ini is not run. A real 1.0 does not count. The value is freed whatever its type.
    const bool ajout = cad::getSym(u"cmdadd", &valeur) == cad::RTNORM && valeur &&
                       valeur->restype == cad::RTSHORT && valeur->resval.rint == 1;
    if (valeur) cad::relRb(valeur);
    if (!ajout) sd_ini(0, 0);
    SelectAcAdInputEnCours |= 1;
}

void MyAcEdInputContextReactor::endSSGet(int, const std::vector<cad::ObjectId>&)
{
    SelectAcAdInputEnCours &= ~1;
    // The keys are released while hookSelection is still set. Then bits 4 and 8 are dropped and a
    // pick in progress is kept: 7 becomes 6, then 2.
    if (hookSelection) touches_relache();
    SelectAcAdInputEnCours &= 3;
    hook_retire();
}

void MyAcEdInputContextReactor::beginEntsel(const char16_t*) { SelectAcAdInputEnCours |= 2; }

void MyAcEdInputContextReactor::endEntsel(int, cad::ObjectId, const cad::Point3&)
{
    SelectAcAdInputEnCours &= ~2;
    selection_finie();
}

void contexte_saisie_cree()
{
    // An existing reactor is kept, and it stays tied to the document it was made for; following
    // another document takes contexte_saisie_supprime first.
    if (!reacteurSaisie) reacteurSaisie = new MyAcEdInputContextReactor;
}

void contexte_saisie_supprime()
{
    delete reacteurSaisie;
    reacteurSaisie = nullptr;
}

// ----- The input point filter.

MyAcEdInputPointFilter* filtre_points = nullptr;

MyAcEdInputPointFilter::MyAcEdInputPointFilter() : document(cad::curDocument())
{
    cad::InputPointManager* m = cad::inputPointManager(document);
    if (!m) return;
    // Every filter registered before is revoked; the first is chained to.
    cad::InputPointFilter* premier = m->currentPointFilter();
    while (m->currentPointFilter()) {
        cad::InputPointFilter* avant = m->currentPointFilter();
        m->revokePointFilter();
        // Stops when a revoke leaves the same filter in place, which would otherwise loop for
        // ever.
        if (m->currentPointFilter() == avant) break;
    }
    chaine = premier;
    m->registerPointFilter(this);
}

MyAcEdInputPointFilter::~MyAcEdInputPointFilter()
{
    if (filtre_points == this) filtre_points = nullptr;
    const auto docs = cad::documents();
    if (std::find(docs.begin(), docs.end(), document) == docs.end()) return;
    cad::InputPointManager* m = cad::inputPointManager(document);
    if (!m || m->currentPointFilter() != this) return;
    cad::InputPointFilter* suivant = chaine;
    // Emptied before the revoke, so that revokeInputFilter answers null for this filter and the
    // old one is not reached through it. The old filter is then registered again by itself, if no
    // other has taken the place.
    chaine = nullptr;
    m->revokePointFilter();
    if (m->currentPointFilter() == this) return;
    if (suivant && !m->currentPointFilter()) m->registerPointFilter(suivant);
}

namespace {

// The insertion point of a text or of an attribute of a block reference
// among the aperture entities; false when none.
bool point_insertion(const cad::InputPoint& in, cad::Point3& p)
{
    for (const cad::ObjectId& id : in.keyPointEntities) {
        cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Read);
        if (!e) continue;
        // The exact class is asked for, so derived kinds of text do not pass here; attributes have
        // their own path below.
        if (e->isA() == cad::Text::desc()) {
            p = static_cast<cad::Text*>(e.get())->alignmentPoint();
            return true;
        }
        if (auto* a = cad::objectCast<cad::Attribute>(e.get())) {
            // Opened through the block reference that owns it.
            const cad::ObjectId proprietaire = a->ownerId();
            for (const cad::ObjectId& b : in.pickedEntities) {
                if (b != proprietaire) continue;
                cad::ObjectPtr<cad::BlockReference> ref(b, cad::OpenMode::Read);
                if (!ref) continue;
                for (const cad::ObjectId& att : ref->attributeIds())
                    if (att == id) {
                        p = a->alignmentPoint();
                        return true;
                    }
            }
            // The first attribute met decides: if its block reference is not among the picked
            // entities, the entities after it are not tried.
            return false;
        }
    }
    return false;
}

}  // namespace

// Works in order: keeps the raw point, picks the starting point, lets go of the simulated keys,
// snaps to a text, then forces the elevation. The chained filter comes last, sees the result and
// gives the return value.
cad::ErrorStatus MyAcEdInputPointFilter::processInputPoint(const cad::InputPoint& in, cad::InputPointResult& out)
{
    if (in.pointComputed) {
        dernier[0] = in.rawPoint.x;
        dernier[1] = in.rawPoint.y;
        dernier[2] = in.rawPoint.z;
    }
    // When no earlier filter changed the point, the start is the strongest one available: grip,
    // then object snap, then grid snap, then the raw point.
    if (!out.changedPoint) {
        if (in.history & cad::kHistGripped) out.newPoint = in.grippedPoint;
        else if (in.history & cad::kHistOsnapped) out.newPoint = in.osnappedPoint;
        else if (in.history & cad::kHistCartSnapped) out.newPoint = in.cartesianSnappedPoint;
        else if (in.pointComputed) out.newPoint = in.rawPoint;
    }
    // Input that does not come from the pointing device releases the keys but leaves the hook in
    // place. Bit 4 turns into 8, so this happens once: 5 becomes 9.
    if ((in.history & cad::kHistNotDigitizer) && (SelectAcAdInputEnCours & 4)) {
        if (hookSelection) touches_relache();
        SelectAcAdInputEnCours = (SelectAcAdInputEnCours & ~4) | 8;
    }
    bool change = false;
    if ((in.osnapMask & (cad::kOsNode | cad::kOsIns)) && !in.keyPointEntities.empty()) {
        cad::Point3 p;
        // A point with x and y both 0 is taken as no insertion point.
        if (point_insertion(in, p) && (p.x != 0 || p.y != 0)) {
            out.newPoint = p;
            change = true;
            if (in.drawContext) {
                int taille = 5;
                cad::getVarInt(u"APERTURE", taille);
                double px = 1, py = 1;
                in.drawContext->getNumPixelsInUnitSquare(p, px, py);
                // Converts pixels to drawing units: an aperture of 5 at 10 pixels per unit gives a
                // radius of about 0.33. A scale that is not positive would break the division, so
                // the size is then used as it is.
                const double rayon = px > 0 ? taille / 1.5 / px : taille / 1.5;
                in.drawContext->subEntityTraits().setFillType(cad::FillType::Always);
                in.drawContext->subEntityTraits().setColor(2);
                in.drawContext->geometry().circle(p, rayon, cad::Vector3{0, 0, 1});
            }
            out.displayOsnapGlyph = true;
            out.tooltip = u"S_Insert";
        }
    }
    // Done after the snap, so the elevation replaces the z of a snapped point too. Modes 1 and 2
    // both count, and an unreadable ELEVATION gives 0.
    if (mode_elevation != 0) {
        double z = 0;
        if (!cad::getVarReal(u"ELEVATION", z)) z = 0;
        out.newPoint.z = z;
        if (!change) out.displayOsnapGlyph = true;
        change = true;
    }
    if (change) out.changedPoint = true;
    if (chaine) return chaine->processInputPoint(in, out);
    return cad::eOk;
}

// Answers with the filter that should stand in this one's place: itself, or its chain when it is
// the one revoked. It treats its own chain the same way, and a chained filter that answers with
// the revoked one is dropped.
cad::InputPointFilter* MyAcEdInputPointFilter::revokeInputFilter(cad::InputPointFilter* revoked)
{
    if (chaine) {
        cad::InputPointFilter* reponse = chaine->revokeInputFilter(revoked);
        chaine = reponse == revoked ? nullptr : reponse;
    }
    if (revoked == this) return chaine;
    return this;
}

void filtre_points_cree()
{
    if (sans_filtre) return;
    cad::Document* doc = cad::curDocument();
    if (!doc) return;
    if (filtre_points && filtre_points->document == doc) return;
    // The destructor sets filtre_points to null and gives the old document its former filter back,
    // so this must come before the new filter is made.
    delete filtre_points;
    filtre_points = new MyAcEdInputPointFilter;
}

void filtre_points_supprime(bool seulement_document_courant)
{
    if (!filtre_points) return;
    if (seulement_document_courant && filtre_points->document != cad::curDocument()) return;
    delete filtre_points;
}

bool filtre_points_dernier(double point[3])
{
    if (!filtre_points) return false;
    // The raw point, before any snap or elevation. The caller's array needs room for three doubles
    // and is left untouched when there is no filter.
    std::memcpy(point, filtre_points->dernier, sizeof filtre_points->dernier);
    return true;
}

void filtre_points_efface()
{
    if (filtre_points) filtre_points->dernier[0] = filtre_points->dernier[1] = filtre_points->dernier[2] = 0;
}

// ----- The list chooser.

namespace {
constexpr int kComboChoix = 1005;
}  // namespace

CDialCombo::CDialCombo(sys::Hwnd parent)
    : ui::Dialog(ui::DialogTemplate{116, "Choix", 0, 0, 160, 60, ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU |
                                                                ui::WS_THICKFRAME | ui::DS_MODALFRAME,
                                    0, "MS Shell Dlg", 8,
                                    {ui::comboBox(kComboChoix, 7, 7, 146, 120, ui::CBS_DROPDOWN | ui::WS_VSCROLL |
                                                                                  ui::WS_TABSTOP),
                                     ui::defPushButton(ui::IDOK, "OK", 7, 30, 146, 14)}},
                 parent)
{
    // Resized: the button and the box take the width less 20, 10 pixels
    // from the left.
    handleMessage(ui::WM_SIZE, [this](ui::WParam, ui::LParam l) -> ui::LResult {
        place(static_cast<int>(l & 0xFFFF));
        return 0;
    });
}

void CDialCombo::place(int largeur_client)
{
    const int l = std::max(0, largeur_client - 20);
    for (int id : {kComboChoix, static_cast<int>(ui::IDOK)}) {
        const sys::Hwnd c = item(id);
        // A resize message can come before the controls exist.
        if (!c) continue;
        const ui::Rect r = ui::Window(c).windowRect();  // in the dialog's client area
        sys::moveWindow(c, ui::Rect{10, r.top, 10 + l, r.bottom});
    }
}

bool CDialCombo::onInitDialog()
{
    if (!m_Titre.empty()) setText(m_Titre);
    ui::ComboBox combo(item(kComboChoix));
    for (const std::string& e : elements()) combo.addString(e);
    combo.setCurSel(0);
    const bool r = ui::Dialog::onInitDialog();
    ui::Rect w = windowRect();
    sys::moveWindow(hwnd(), ui::Rect{w.left, w.top, w.left + largeur(), w.bottom});
    // The width set above includes the frame, so the client width is read again after the move.
    place(clientRect().right);
    combo.showDropDown(true);
    return r;
}

void CDialCombo::doDataExchange(ui::DataExchange& dx)
{
    // The box has an edit field (CBS_DROPDOWN), so m_Choix can be a text that is not in the list.
    ui::ddxCBString(dx, kComboChoix, m_Choix);
}

std::vector<std::string> CDialCombo::elements() const
{
    // m_pItems, when set, wins over m_Items and must end with a null pointer.
    if (!m_pItems) return m_Items;
    std::vector<std::string> v;
    for (const char* const* p = m_pItems; *p; ++p) v.emplace_back(*p);
    return v;
}

int CDialCombo::largeur() const
{
    size_t plus_long = 20;
    for (const std::string& s : elements()) plus_long = std::max(plus_long, s.size());
    // 8 pixels a character plus 60, with at least 20 characters counted: 20 gives 220, 40 gives
    // 380, and from 105 on the width stays at 900.
    return static_cast<int>(std::min<size_t>(900, 60 + 8 * plus_long));
}
