// The segment jig of the edit session and its key filter.
#include "wyn/polyline/SegmentJig.h"

#include <cmath>
#include <cstdlib>

#include "fundal/console/console.h"
#include "platform/cad/Application.h"
#include "platform/cad/Reactors.h"
#include "platform/sys/msgbox.h"
#include "wyn/channels/Symboles.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/polyline/spoly_edit.h"

SegmentJig* SegmentJig::glisse = nullptr;
int SegmentJig::autresTouches = 0;
// The values 0 and 1 mean that no Shift press is pending; filtre takes a larger value as the time
// of the press.
uint32_t SegmentJig::tempsShift = 1;
uint32_t SegmentJig::appuis = 0;
int SegmentJig::filtres = 0;

namespace {

void envoiDocument(const std::u16string& texte)
{
    cad::sendStringToExecute(cad::curDocument(), texte, false, false, false);
}

// The failure message's steps.
int etapeSampler = 0, etapeUpdate = 0, etapeDessin = 0;

constexpr unsigned kBack = 0x08, kClear = 0x0C, kShift = 0x10, kEspace = 0x20, kFin = 0x23, kDebut = 0x24,
                   kGauche = 0x25, kHaut = 0x26, kDroite = 0x27, kBas = 0x28, kSuppr = 0x2E;

// The bit of a handled key in the pressed set; 0 for another key.
uint32_t bitTouche(unsigned vk)
{
    switch (vk) {
    case kBack: return 1;
    case kSuppr: return 2;
    case kClear: return 4;
    case kDebut: return 8;
    case kFin: return 16;
    case kGauche: return 32;
    case kDroite: return 64;
    case kBas: return 128;
    case kShift: return 256;
    case kEspace: return 512;
    default: return 0;
    }
}

const char16_t* texteTouche(unsigned vk)
{
    switch (vk) {
    case kBack: return u"_U\r";
    case kSuppr:
    case kClear: return u"_FD\r";
    case kDebut: return u"_GH\r";
    case kFin: return u"_GE\r";
    case kGauche: return u"_B\r";
    case kDroite: return u"_N\r";
    case kBas: return u"_HA\r";
    default: return nullptr;
    }
}

// Only these four keys can be sent after "_W\r"; Backspace, Delete and Down go out bare even just
// after Shift.
bool prefixee(unsigned vk) { return vk == kDebut || vk == kFin || vk == kGauche || vk == kDroite; }

bool estNombre(const std::u16string& t, double& v)
{
    // A comma makes the text a point, not a number. strtod must then use up the whole text, so
    // "12.5" passes while "12a" and "abc" fail.
    if (t.empty() || t.find(u',') != std::u16string::npos) return false;
    const std::string s = etroit(t.c_str());
    char* fin = nullptr;
    v = std::strtod(s.c_str(), &fin);
    return fin && *fin == 0 && fin != s.c_str();
}

}  // namespace

void (*SegmentJig::envoi)(const std::u16string& texte) = envoiDocument;

SegmentJig::SegmentJig(const CPolyArc3D* edite)
{
    entite = edite ? edite->nouveau() : new CPolyArc3D();
    // Jigs can overlap, as altitudeContour builds one while the session's own exists: the count
    // installs the filter with the first and removes it with the last.
    if (filtres++ == 0) {
        cad::registerFilterWinMsg(&SegmentJig::filtre);
        tempsShift = 1;
    }
}

SegmentJig::~SegmentJig()
{
    if (capteur) {
        capteur_libere(capteur);
        delete capteur;
    }
    if (glisse == this) glisse = nullptr;
    delete entite;
    if (--filtres == 0) cad::removeFilterWinMsg(&SegmentJig::filtre);
}

cad::Entity* SegmentJig::entity() const { return entite; }

int SegmentJig::setMode(int mode, int)
{
    const int avant = m_mode;
    m_mode = mode;
    return avant;
}

void SegmentJig::setInvite(const char16_t* p, const char16_t* mots)
{
    invite = p ? p : u"";
    motsCles = !mots || std::u16string(mots) == u"*" ? spoly_mots_cles() : mots;
}

void SegmentJig::prepareGoWay(int couleur, spoly_edit* s)
{
    entite->setColorIndex(couleur);
    cad::ObjectId lt;
    if (tbl_ltype_id("LMODIF", &lt, 1) == 0 && lt) entite->setLinetype(lt);
    entite->setLayer(u"0", true);
    session = s;
    // The frame is copied only while the session has its polyline open, so the caller opens it
    // before this call when the frame matters.
    if (s && s->poly) entite->setMatrice(s->poly->repere(), 0);
}

CPoint3d SegmentJig::repere(const cad::Point3& monde) const
{
    CPoint3d q = pt_base(monde);
    if (entite->repere()) {
        CPoint3d r;
        entite->repere()->ApplyToPt(r, &q);
        return r;
    }
    return q;
}

// Runs one drag: sets the start state, attaches a snap sensor on the edited polyline for the time
// of the drag and turns the host's status into the session's. The caller must have set the mode
// and mobile, a vertex of the copy that sampler and update then work on.
int SegmentJig::acquiert()
{
    if (!mobile) return -3;
    glisse = this;
    base = pointSnap = acquis = dernier = entite->vertexSpatial(mobile);
    indexSnap = indexSegment = indexSegment2 = -1;
    vertexSnap = nullptr;
    if (m_mode == 5 && session && session->idPoly) {
        const bool ouvert = session->poly != nullptr;
        if (ouvert || session->ouvreLecture()) {
            CPolyVertex *a, *b;
            double d1, d2;
            session->bornes(a, b, d1, d2);
            CPolyVertex* fin = session->pvfin ? session->pvfin : session->poly->head();
            if (fin) pointSnap = session->poly->vertexSpatial(fin);
            indexDebut = session->poly->indexVertex(a);
            if (!ouvert) session->ferme();
        }
    }
    // The count of typed keys starts again with each prompt, but appuis does not: a key still held
    // from the last prompt counts as a repeat and so, Backspace apart, is not sent a second time.
    autresTouches = 0;
    if (session && session->idPoly) {
        const bool ouvert = session->poly != nullptr;
        if (ouvert || session->ouvreLecture()) {
            capteur = new capteur_snap;
            cad::AdsName nom = {0, 0};
            cad::getAdsName(nom, session->idPoly);
            capteur_cree(capteur, session->poly, nom);
            if (!ouvert) session->ferme();
        }
    }
    setDispPrompt(invite);
    DragStatus st = kCancel;
    // Frees the sensor and clears glisse on each way out of the drag, an exception from drag()
    // included, so that filtre does not act once it is over.
    struct Fin {
        SegmentJig* j;
        ~Fin()
        {
            if (j->capteur) {
                capteur_libere(j->capteur);
                delete j->capteur;
                j->capteur = nullptr;
            }
            glisse = nullptr;
        }
    } fin{this};
    st = drag();
    acquireString(texte);
    int r;
    double z = 0;
    // Zero does not count as a typed altitude or radius; such a text falls through to the cases
    // below.
    if (m_mode == 8 && (st == kNormal || st == kOther) && estNombre(texte, z) && z != 0) {
        acquis.z = z;
        r = 12;
    } else if (m_mode == 7 && st == kOther && estNombre(texte, z) && z != 0) {
        // A radius typed for the centred circle: the shape reads the text.
        r = 0;
    } else if (st == kNormal) {
        r = 0;
    } else if (st >= kKW1) {
        r = static_cast<int>(st);
    } else if (st == kNull || st == kOther) {
        r = -1;
    } else {
        r = -4;
    }
    statut = r;
    return r;
}

cad::Jig::DragStatus SegmentJig::sampler()
{
    try {
        etapeSampler = 1;
        setSpecialCursorType(m_mode == 2 ? kRubberBand : kCrosshair);
        setUserInputControls(kNullResponseAccepted | kAccept3dCoordinates | kAnyBlankTerminatesInput |
                             (m_mode == 7 || m_mode == 8 ? kAcceptOtherInputString : 0));
        setKeywordList(motsCles);
        cad::Point3 p;
        DragStatus st;
        etapeSampler = 2;
        if (m_mode == 8 || base.x == 0 || base.y == 0) st = acquirePoint(p);
        else st = acquirePoint(p, pt_hote(base));
        etapeSampler = 3;
        // The snap is taken when the sensor has a positive nombre or can make a choice at p;
        // nombre goes to -1 below, so the next sample has to find its own.
        if (capteur && st == kNormal && (capteur->nombre > 0 || capteur_choisit(capteur, pt_base(p)) >= 0)) {
            capteur_choisit(capteur, capteur->point);
            // Markers start at 1 and segments at 0: marker 5 is segment 4, and a marker of 0 gives
            // -1, which update reads as no snap.
            indexSegment = indexSegment2 = indexSnap = capteur->marqueur > 0 ? capteur->marqueur - 1 : -1;
            pointSnap = capteur->point;
            vertexSnap = nullptr;
            if (indexSegment >= 0 && session) {
                const bool ouvert = session->poly != nullptr;
                if (ouvert || session->ouvreLecture()) {
                    vertexSnap = session->poly->GetIndex(static_cast<int>(indexSegment));
                    if (!ouvert) session->ferme();
                }
            }
            modeSnap = capteur->mode;
            capteur->nombre = -1;
        }
        etapeSampler = 4;
        const CPoint3d avant = acquis;
        if (st == kNormal) {
            const CPoint3d q = pt_base(p);
            if (q.x == dernier.x && q.y == dernier.y && q.z == dernier.z) return kNoChange;
            dernier = acquis = q;
        } else {
            acquis = avant;
        }
        return st;
    } catch (...) {
        mMessageBox(sys::MB_OK, "TAVIK",
                    "Erreur SegmentJig::sampler() Risque de plantage enlevez accro PERP\nm_mode=%d;posErr=%d;ErrUpdate=%d;ErrWDraw=%d",
                    m_mode, etapeSampler, etapeUpdate, etapeDessin);
        return kNoChange;
    }
}

bool SegmentJig::update()
{
    etapeUpdate = 1;
    const CPoint3d pt = repere(pt_hote(acquis));
    switch (m_mode) {
    case 2:
        if (!mobile) break;
        mobile->m_Pt = pt;
        // Smooths the copied vertices again with the bearings prepareJig found at both ends, so
        // that the live shape meets the segments left out of the copy.
        entite->lisse(entite->head(), entite->tail(), gisDebut, gisFin);
        break;
    case 4:
        if (mobile) mobile->m_Pt = pt;
        break;
    case 5:
        if (!mobile) break;
        mobile->m_Pt = pt;
        etapeUpdate = 2;
        if (indexSegment < 0 || !session) {
            // Without a snap, bit 256 keeps the band drawing, and bit 1 is added only when the
            // vertex before the moving one is more than _ecpt from the head.
            const CPolyVertex* avant = mobile->back();
            const bool loin = entite->head() && avant && entite->head()->m_Pt.dist3dTo(avant->m_Pt) > _ecpt;
            entite->setFlags(loin ? 0x101 : 0x100);
        } else if (session->ouvreLecture()) {
            // The snap's segment, once: the session's stretch ends there.
            CPolyArc3D* p = session->poly;
            CPolyVertex* sv = vertexSnap ? vertexSnap : p->GetIndex(static_cast<int>(indexSegment));
            if (sv) {
                session->pvfin = sv;
                double a = 0;
                if (CPolyVertex* n = p->suivant(sv)) {
                    CArc3d arc(sv, n->m_Pt);
                    CPoint3d pied, q = repere(pt_hote(pointSnap));
                    double o = 0;
                    arc.ptprox(q, pied, &a, &o, 0, 0);
                    // A foot before the start of the segment is held at 0; the last vertex of an
                    // open polyline, with no segment after it, also leaves a at 0.
                    if (a < 0) a = 0;
                }
                session->distFin = a;
                // With the start at index 6, a snap on segment 2 gives -1, back along the chain.
                // On a closed polyline a negative sensWay takes the other way round, here 1, and
                // an end exactly on the start vertex then means a full turn.
                int sensT = indexSegment < indexDebut ? -1 : 1;
                if (p->fermeEffectif() && sensWay < 0) sensT = -sensT;
                session->troncon = sensT;
                session->tours = sv == session->pvdebut && a == 0 && p->fermeEffectif() && sensWay < 0 ? 1 : 0;
                // Emptying the copy drops the vertex mobile points to, so mobile is set anew on a
                // vertex added after the copied stretch.
                entite->videVertex();
                CPolyVertex* dernierCopie = spoly_copie_troncon(*session, entite, nullptr, 0, nullptr);
                const bool loin =
                    entite->head() && entite->tail() && entite->head()->m_Pt.dist3dTo(entite->tail()->m_Pt) > _ecpt;
                entite->setFlags(loin ? 1 : 0);
                mobile = entite->ajouteVertex(dernierCopie);
                mobile->m_Pt = pt;
            }
            session->ferme();
            // Cleared so that the rebuild runs once per snap; indexSnap keeps the number.
            indexSegment = -1;
        }
        break;
    case 6: {
        if (!mobile || !mobile->extra) break;
        const auto* source = reinterpret_cast<const CPolyVertex*>(static_cast<intptr_t>(mobile->extra));
        // The shift is measured from the source vertex, not from the last position, so rounding
        // does not build up: a source at x = 10 and the cursor at 13 put each linked vertex at its
        // own source x plus 3.
        const double dx = pt.x - source->m_Pt.x, dy = pt.y - source->m_Pt.y, dz = pt.z - source->m_Pt.z;
        for (CPolyVertex* v = entite->head(); v; v = v->next()) {
            if (!v->extra) continue;
            const auto* s = reinterpret_cast<const CPolyVertex*>(static_cast<intptr_t>(v->extra));
            v->m_Pt.set(s->m_Pt.x + dx, s->m_Pt.y + dy, s->m_Pt.z + dz);
        }
        entite->lisse(nullptr, nullptr, -1000.0, -1000.0);
        break;
    }
    case 7:
        if (entite->tail()) entite->tail()->m_Pt = pt;
        if (session) spoly_forme_imposee(*session, entite);
        break;
    default:
        if (mobile) mobile->m_Pt = pt;
        break;
    }
    etapeUpdate = 0;
    ++mises;
    return true;
}

bool SegmentJig::filtre(sys::Msg* m)
{
    SegmentJig* j = glisse;
    if (!j || (j->m_mode != 2 && j->m_mode != 4 && j->m_mode != 5)) return false;
    const bool appui = m->message == sys::WM_KEYDOWN || m->message == sys::WM_SYSKEYDOWN;
    const bool relache = m->message == sys::WM_KEYUP || m->message == sys::WM_SYSKEYUP;
    if (!appui && !relache) return false;
    const unsigned vk = static_cast<unsigned>(m->wParam);
    const uint32_t bit = bitTouche(vk);
    const uint32_t t = m->time;
    const bool way = j->m_mode == 5;
    // Unsigned subtraction stays right when the 32-bit message time wraps. A Shift press at 10000
    // still counts at 11500 and no longer at 12000.
    const auto shiftRecent = [&] { return tempsShift > 1 && t - tempsShift < 2000; };
    std::u16string texte;
    if (appui) {
        std::u16string prefixe;
        if (shiftRecent() && !way && autresTouches == 0) prefixe = u"_W\r";
        if (vk == kShift) {
            // Auto-repeat sends more presses while Shift is down; only the first sets the time, or
            // the window would never run out.
            if (autresTouches == 0 && !(appuis & bit)) tempsShift = t;
            appuis |= bit;
            return false;
        }
        if (vk == kEspace) {
            tempsShift = 0;
            return false;
        }
        if (const char16_t* k = texteTouche(vk)) {
            const bool repete = (appuis & bit) != 0;
            appuis |= bit;
            // A held key acts once; Backspace alone repeats, so that holding it takes back several
            // vertices.
            if (repete && vk != kBack) return true;
            if (autresTouches > 0) {
                // Text typed at this prompt: the keys edit it; Backspace and
                // Delete take one character of it away.
                if (vk == kBack || vk == kSuppr || vk == kClear) --autresTouches;
                return false;
            }
            texte = (prefixee(vk) ? prefixe : std::u16string()) + k;
        } else if ((vk >= 0x21 && vk <= 0x8F) || vk > 0xB9) {
            // Up has no text and falls in this range, so like a letter it counts as typing and
            // holds the key texts back.
            ++autresTouches;
            return false;
        } else {
            return false;
        }
    } else {
        if (vk == kShift) {
            // A tap of Shift alone. A key already sent after "_W\r" has set tempsShift to 1, so
            // the release does not send it again.
            if ((appuis & bit) && tempsShift > 1 && t - tempsShift < 2000 && autresTouches == 0 && !way)
                texte = u"_W\r";
            appuis &= ~bit;
            if (!texte.empty()) {
                tempsShift = 1;
                envoi(texte);
            }
            return false;
        }
        const bool avait = (appuis & bit) != 0;
        appuis &= ~bit;
        return bit && avait;
    }
    if (texte.empty()) return false;
    if (texte.rfind(u"_W\r", 0) == 0) tempsShift = 1;
    envoi(texte);
    return true;
}
