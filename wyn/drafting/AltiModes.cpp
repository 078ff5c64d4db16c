// The modes of the automatic altitudes: spot heights made on symbols,
// survey points, polyline vertices, picked objects and what the style
// tables ask for; symbols, texts and labels oriented; the check selection.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "fundal/strings/STR.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Geometry.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/Selection.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"
#include "platform/cad/Application.h"
#include "platform/sys/msgbox.h"
#include "wyn/channels/Codes.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/Symboles.h"
#include "wyn/drafting/AltiInterne.h"
#include "wyn/host/EnvoiMenus.h"
#include "wyn/host/Palettes.h"
#include "wyn/host/Wyn.h"
#include "wyn/styles/CWauElement.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/vectorbase/Variables.h"

using namespace alti;

namespace {

// Radians per grad, the unit of the angles written in the style tables: 100 grads give pi/2.
constexpr double kGrade = M_PI / 200;

// Brings an angle into 0 to 2 pi. fmod keeps the sign of its argument, so a negative remainder is
// lifted by one turn: -pi/2 becomes 3 pi/2.
double angle_2pi(double a)
{
    a = std::fmod(a, 2 * M_PI);
    return a < 0 ? a + 2 * M_PI : a;
}

// The user's selections, one at a time: false when abandoned or empty.
bool choisit(const char16_t* invite, const std::vector<std::pair<int, std::string>>& filtre,
             std::vector<cad::ObjectId>& ids)
{
    // Emptied first, so that an abandoned selection leaves no ids of the previous round with the
    // caller.
    ids.clear();
    Cresbuf f;
    for (const auto& [code, texte] : filtre) f.AddStr(static_cast<int16_t>(code), texte.c_str());
    cad::prompt(invite);
    cad::AdsName ss = {0, 0};
    if (cad::ssGet(u"", nullptr, nullptr, nullptr, f.head, ss) != cad::RTNORM) return false;
    // The ids are copied out before the set is freed; the caller owns nothing of the host's
    // selection.
    cad::ssIds(ss, ids);
    cad::ssFree(ss);
    return !ids.empty();
}

// Adds an ATTRIB record behind the block's last attribute, and the closing SEQEND when the chain
// has none before the next main record (genre 0). Returns null, with the chain's flags untouched,
// when the insertion fails.
_UENT* attribut_ajoute(_UENT* r)
{
    _UENT* apres = r;
    for (_UENT* s = r->suivant; s && s->genre == 1 && s->type == T_ATTRIB; s = s->suivant) apres = s;
    _UENT* a = e_insere(1, apres, nullptr);
    if (!a) return nullptr;
    a->type = T_ATTRIB;
    bool fin = false;
    for (_UENT* s = r->suivant; s && s->genre != 0; s = s->suivant)
        if (s->genre == 2 && s->type == T_SEQEND) fin = true;
    if (!fin)
        if (_UENT* s = e_ajoute(2, r)) s->type = T_SEQEND;
    // Group 66 announces that attributes follow the block reference.
    r->e.c66 |= 1;
    return a;
}

// The position of a definition point moved by the offsets (away from the
// block's origin), turned by the rotation and put at the point.
void place(const cad::Point3& d, double dx, double dy, double rotation, const double p[3], double out[3])
{
    // copysign takes the size of the offset and the sign of the coordinate, so the text moves
    // outward on whichever side it stands: with dx = 0.5, x = 2 gives 2.5 and x = -2 gives -2.5.
    // The sign of dx itself has no effect.
    const double x = d.x + std::copysign(dx, d.x), y = d.y + std::copysign(dy, d.y);
    const double c = std::cos(rotation), s = std::sin(rotation);
    out[0] = p[0] + x * c - y * s;
    out[1] = p[1] + x * s + y * c;
    out[2] = p[2] + d.z;
}

std::string etroit(const std::u16string& s) { return ::etroit(s.c_str()); }

}  // namespace

// ------------------------------------------------------------ spot heights

_UENT* CAltiAuto::CreeCote(const char* nom, const double p[3], _UENT* r, double rotation, double dx, double dy)
{
    // Fills a spot height's record: a new one when r is null, otherwise the one given. The result
    // is null for a zero height or a failed allocation. Nothing is written to the drawing here;
    // the caller makes the entity and frees a new record.
    if (hauteur_nulle(p[2])) return nullptr;
    const bool nouveau = !r;
    _UENT* a = nullptr;
    if (nouveau) {
        r = e_alloc(1, nullptr);
        if (!r) return nullptr;
        r->type = T_INSERT;
        // The current zone prefix goes into the general variables before the style set is applied
        // to the new record further down.
        if (const char* z = zone_prefixe_courant(); z && *z)
            std::snprintf(variables_generales.ZON, sizeof variables_generales.ZON, "%s", z);
    } else {
        a = AttributAlti(r);
    }
    std::memcpy(r->e.pts[0], p, 3 * sizeof(double));
    // A block already named outside the 1COTE family keeps its name; an empty name or one of the
    // family takes the requested one.
    if (nom && (!r->e.bloc[0] || strncasecmp(r->e.bloc, "1COTE", 5) == 0))
        std::snprintf(r->e.bloc, sizeof r->e.bloc, "%s", nom);
    r->e.angles[0] = rotation;
    // The plain "1COTE" block gets no attribute, its height being just the z of its insertion
    // point. The other names receive the height as text, 12.3 being written "12.30".
    if (!a && std::strcmp(r->e.bloc, "1COTE") != 0) {
        a = attribut_ajoute(r);
        if (a) {
            std::snprintf(a->e.calque, sizeof a->e.calque, "0");
            std::snprintf(a->e.bloc, sizeof a->e.bloc, "ALTI");
            char texte[64];
            snprintf_c(texte, sizeof texte, "%.2f", p[2]);
            e_write(a, 1, texte);
        }
    }
    if (a) {
        // Provisional position on the point itself. It stays if the block's definition cannot be
        // opened or holds no ALTI attribute; otherwise the definition's positions replace it
        // below.
        std::memcpy(a->e.pts[0], p, 3 * sizeof(double));
        std::memcpy(a->e.pts[1], p, 3 * sizeof(double));
        a->e.angles[0] = rotation;
    }
    // The style set goes on new records alone, and before the definition is read, so that the
    // attribute's height, text style and colour taken from the definition are written last.
    if (nouveau && variables_generales.WAU) e_wau_applique(r, static_cast<const wau_jeu*>(variables_generales.WAU), 2);
    if (!a) return r;
    cad::ObjectId bloc;
    if (tbl_block_id(r->e.bloc, &bloc, 1) != 0) return r;
    cad::ObjectPtr<cad::BlockTableRecord> b(bloc, cad::OpenMode::Read);
    if (!b) return r;
    for (const cad::ObjectId& id : b->entityIds()) {
        cad::ObjectPtr<cad::AttributeDefinition> d(id, cad::OpenMode::Read);
        // A constant definition has its text in the block itself and no attribute on the
        // reference, so it has nothing to give here.
        if (!d || d->isConstant()) continue;
        const std::string tag = etroit(d->tag());
        if (strncasecmp(tag.c_str(), "ALTI", 4) != 0) continue;
        std::snprintf(a->e.bloc, sizeof a->e.bloc, "%.31s", tag.c_str());
        // The definition's position is relative to the block's origin: it is pushed out by the
        // offsets, turned with the block and moved to the point.
        place(d->position(), dx, dy, rotation, p, a->e.pts[0]);
        a->e.reels[2] = d->height();
        a->e.reels[3] = d->widthFactor();
        a->e.angles[1] = d->oblique();
        a->e.c70[2] = static_cast<int16_t>(d->horizontalMode());
        a->e.c70[3] = static_cast<int16_t>(d->fieldLength());
        a->e.c70[4] = static_cast<int16_t>(d->verticalMode());
        // The attribute's angle is absolute, hence the definition's own rotation added to the
        // block's.
        a->e.angles[0] = d->rotation() + rotation;
        if (d->isInvisible()) a->e.c70[0] |= 1;
        place(d->alignmentPoint(), dx, dy, rotation, p, a->e.pts[1]);
        cad::ObjectPtr<cad::SymbolTableRecord> st(d->textStyle(), cad::OpenMode::Read);
        if (st) std::snprintf(a->e.style, sizeof a->e.style, "%.31s", etroit(st->name()).c_str());
        a->e.c62 = static_cast<int16_t>(d->colorIndex());
    }
    return r;
}

// Makes the record in the drawing and records the new spot height.
static void cree_et_memorise(CAltiAuto& etat, _UENT* c)
{
    // Recorded only once the drawing has accepted the entity, so that a failed creation does not
    // bar later ones nearby. The id is taken at once, since e_dernier_id names the last entity
    // made.
    if (e_make(c) == cad::RTNORM) {
        const cad::ObjectId id = e_dernier_id;
        etat.MemoCote(&id, c, nullptr);
    }
}

// Puts a spot height on a block reference's insertion point. It refuses anything but an INSERT, a
// block that already carries an altitude attribute, a point with a spot height within dist and
// dzmax, and, when tsemi is set, a point without a survey point near it.
int CAltiAuto::CoteSurPoint(_UENT* r, const char* nom, int couleur, double rotation, double dx, double dy)
{
    if (!r || r->type != T_INSERT || AttributAlti(r)) return 0;
    // Heights made earlier in the same run are in the table too, so of two symbols closer than
    // dist only the first gets one.
    if (ChercheCote(r->e.pts[0], dist, dzmax, nullptr)) return 0;
    if (tsemi && !SemiProche(r->e.pts[0])) return 0;
    if (_UENT* c = CreeCote(nom, r->e.pts[0], nullptr, rotation, dx, dy)) {
        c->e.c62 = static_cast<int16_t>(couleur);
        // The mark 100 is put on the attributes as well, over the colour from the block's
        // definition; with another colour the attributes keep what the definition gave them.
        for (_UENT* s = c->suivant; s && s->genre == 1 && s->type == T_ATTRIB; s = s->suivant)
            if (couleur == 100) s->e.c62 = 100;
        cree_et_memorise(*this, c);
        e_libere(&c);
    }
    return 1;
}

// Makes spot heights on a polyline's vertices in two passes. The first measures the line and marks
// each vertex: 0 to leave, 1 already has a spot height, 2 to be treated. The second creates those
// marked 2, except where the height follows from the neighbouring vertices. Returns the number of
// records made.
int CAltiAuto::CotesLigne(_UENT* pl)
{
    struct Sommet {
        double p[3];
        int drapeaux;
        long long distance;
        int marque;
    };
    std::vector<Sommet> s;
    std::vector<double> renfl;
    for (_UENT* v = pl->suivant; v && v->genre != 0; v = v->suivant) {
        if (v->genre != 2 || v->type != T_VERTEX) continue;
        s.push_back({{v->v.pt[0], v->v.pt[1], v->v.pt[2]}, v->v.drapeaux, 0, 0});
        renfl.push_back(v->v.renflement);
    }
    for (size_t i = 0; i < s.size(); ++i) {
        if (i > 0) {
            // Both ends are taken at z = 0, so lengths are measured in plan, arcs included; the
            // bulge is the one stored on the vertex that starts the segment. Distances add up as
            // whole ten-thousandths of a unit.
            const CArc3d a(CPoint3d(s[i - 1].p[0], s[i - 1].p[1], 0), CPoint3d(s[i].p[0], s[i].p[1], 0), renfl[i - 1]);
            s[i].distance = s[i - 1].distance + std::llround(10000 * a.len());
        }
        Sommet& v = s[i];
        // The marks are all set before the first creation, so a height made on this line does not
        // influence them; the second pass searches again for that reason.
        if ((v.drapeaux & 1) || hauteur_nulle(v.p[2])) v.marque = 0;
        else if (ChercheCote(v.p, dist, dzmax, nullptr)) v.marque = 1;
        else if (tsemi && !SemiProche(v.p)) v.marque = 0;
        else v.marque = 2;
    }
    int n = 0;
    // The last vertex that was not thinned out, used as the near end of the interpolation.
    long prec = -1;

    for (size_t i = 0; i < s.size(); ++i) {
        const Sommet& v = s[i];
        if (v.marque == 2) {
            // The first and last vertices have no neighbour on one side, so they are not thinned.
            if (prec >= 0 && i + 1 < s.size()) {
                const Sommet &a = s[static_cast<size_t>(prec)], &b = s[i + 1];
                const double portee = static_cast<double>(b.distance - a.distance);
                // Height expected at this vertex on a straight slope from a to b. The small addend
                // keeps the division defined when both lie at the same distance, and z is then a's
                // height.
                const double z = a.p[2] + (b.p[2] - a.p[2]) * static_cast<double>(v.distance - a.distance) / (portee + 0.00001);
                // With the default limits, a at 0 with z 100, b at 80000 with z 102 and this
                // vertex at 40000 with z 101.02: the span is 8 units, below 10, and the gap to 101
                // is 0.02, within 0.05. The vertex is skipped unless PenteVoisine finds a
                // neighbour that calls for it.
                if (portee < 10000 * ldmax && std::fabs(v.p[2] - z) <= ldzmax && !PenteVoisine(v.p)) continue;
            }
            // The tight tolerance stops only a repeat of the same vertex, such as the closing one
            // of a loop drawn back onto its start. Close but distinct vertices of one line each
            // keep their height.
            if (!ChercheCote(v.p, 0.001, 0.001, nullptr))
                if (_UENT* c = CreeCote("1COTENE", v.p, nullptr, 0, 0, 0)) {
                    c->e.c62 = 100;
                    for (_UENT* t = c->suivant; t && t->genre == 1 && t->type == T_ATTRIB; t = t->suivant) t->e.c62 = 100;
                    cree_et_memorise(*this, c);
                    e_libere(&c);
                    ++n;
                }
        }
        // The continue above jumps over this line, so a thinned vertex does not become the
        // reference. The next one is compared over a longer span, which lets ldmax end a run of
        // skipped vertices.
        prec = static_cast<long>(i);
    }
    return n;
}

const char* CAltiAuto::RetourneNom(const char* nom, double& dir)
{
    int i = 0;
    // The text would read upside down on the screen when its direction, corrected for the view's
    // twist, has a negative cosine. It is then turned by half a turn and the opposite position is
    // taken, index 1 giving 4, so that the label stays on the same side of the point.
    if (std::cos(dir - torsion_ecran) < 0 && nom_cote(nom, &i)) {
        dir = angle_2pi(dir + M_PI);
        return alti_noms_cotes[5 - i];
    }
    // The caller's own pointer comes back here, so the result lives no longer than the string
    // passed in.
    return nom;
}

// ------------------------------------------------------------ orientation

int CAltiAuto::Oriente(_UENT* r)
{
    // Turns a block or a text along the best line near it. The style set's "!OS=" option for its
    // block or text style must exist, otherwise no line is sought. SegmentsProches fills the
    // candidates, the best one gives a direction, and the entity is turned about its reference
    // point. Returns 1 when a line was found, even if no turn was needed.
    if (!r) return 0;
    double ref[3];
    // A text with an alignment point is held by that point, so it is measured and turned there
    // rather than at its insertion point.
    std::memcpy(ref, r->e.pts[r->type == T_TEXT && r->e.pts[1][0] != _RVIDE ? 1 : 0], sizeof ref);
    std::string option;
    if (r->type == T_INSERT) option = wau_option("!OS=", wau, 2, r->e.bloc, cle_zone.c_str());
    else if (r->type == T_TEXT) option = wau_option("!OS=", wau, 7, r->e.style[0] ? r->e.style : "STANDARD", cle_zone.c_str());
    const SegmentProche* meilleur = nullptr;
    if (!option.empty()) {
        // The radius follows the scale: at 500 it is 10000 units.
        const double rr = 20 * echelle;
        SegmentsProches(CPoint3d(ref[0], ref[1], ref[2]), rr);
        double score_min = 0;
        int prio_min = 0;
        for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
            const SegmentProche& sp = *it;
            // Priority 0 gives no direction, so such lines are passed over.
            if (sp.texte.empty() || sp.texte[0] < '1') continue;
            const int prio = sp.texte[0] - '1';
            const double L = sp.arc.len();
            // How far the point's foot lies beyond either end of the segment, 0 when it falls on
            // it. Each unit counts five times as much as a unit of offset: offset 2 and foot 1
            // past the end score 7, so a segment facing the point at 6 wins.
            const double hors = sp.abscisse < 0 ? -sp.abscisse : sp.abscisse > L ? sp.abscisse - L : 0;
            double score = std::fabs(sp.decalage) + 5 * hors;
            // Lines passing practically through the point all score 0, so that priority, then
            // length, decides between them instead of tiny differences of distance.
            if (score < 0.01) score = 0;
            if (score >= rr) continue;
            // Lowest score first, then highest priority digit, then greatest length. The list is
            // walked backwards and equal lengths replace, so in a full tie the candidate nearest
            // the front of the list is kept.
            if (!meilleur || score < score_min || (score == score_min && prio > prio_min) ||
                (score == score_min && prio == prio_min && L >= meilleur->arc.len())) {
                meilleur = &sp;
                score_min = score;
                prio_min = prio;
            }
        }
    }
    if (!meilleur) {
        // Without a line there is nothing to turn, but the symbol still loses its mark, so that it
        // does not come back as unfinished.
        couleur_finie(r);
        return 0;
    }
    const CArc3d& a = meilleur->arc;
    const double L = a.len();
    // On an arc the direction depends on where the foot falls; outside the segment the tangent of
    // the nearer end is used.
    double dir = meilleur->abscisse <= 0 ? a.m_GisDebut : meilleur->abscisse >= L ? a.m_GisFin : a.GisAtDist(meilleur->abscisse);
    const char cote = meilleur->texte.size() > 1 ? meilleur->texte[1] : ' ';
    // strchr also finds the terminating zero, hence the test of the character before it.
    const bool donne = cote && std::strchr("GgSDd", cote);
    if (cote == 'D' || cote == 'd') dir += M_PI;
    // After its first letter the option holds an angle in grads, turned clockwise: "L100" takes
    // off pi/2.
    if (option.size() > 1) dir -= alti_reel(option.c_str() + 1) * kGrade;
    // The direction is turned to read upright on the screen, except when the line states a side
    // and the option starts with L: the side then rules, even if the text ends upside down.
    if (!(donne && (option[0] == 'l' || option[0] == 'L')) && std::cos(dir - torsion_ecran) < 0) dir += M_PI;
    const double rot = r->e.angles[0] == _RVIDE ? 0 : r->e.angles[0];
    // The shortest turn, between -pi and pi: from 10 to 350 degrees it is -20, not 340.
    const double diff = std::remainder(dir - rot, 2 * M_PI);
    cad::ObjectId id;
    bool tourne = false;
    // Below a tenth of a grad the entity is left in place.
    if (std::fabs(diff) > 0.1 * kGrade && id_record(r, id)) {
        cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Write);
        if (e) {
            e->transformBy(cad::Matrix3d::rotation(diff, {0, 0, 1}, {ref[0], ref[1], ref[2]}));
            if (e->colorIndex() == 100) {
                // Colour 256 is by layer. Only what still bears the mark 100 is changed, so a
                // colour set by hand survives.
                e->setColorIndex(256);
                if (auto* b = cad::objectCast<cad::BlockReference>(e.get()))
                    for (const cad::ObjectId& at : b->attributeIds()) {
                        cad::ObjectPtr<cad::Entity> x(at, cad::OpenMode::Write);
                        if (x && x->colorIndex() == 100) x->setColorIndex(256);
                    }
            }
            tourne = true;
        }
    }
    if (!tourne) couleur_finie(r);
    return 1;
}

// ------------------------------------------------------------ check

int CAltiAuto::Erreurs()
{
    // Gathers the entities to check, each once, then selects them: the two colour marks, the error
    // and zero layers, open polylines whose linetype starts with S, and duplicated spot heights or
    // symbols.
    std::vector<cad::ObjectId> jeu;
    auto ajoute = [&](const cad::ObjectId& id) {
        if (std::find(jeu.begin(), jeu.end(), id) == jeu.end()) jeu.push_back(id);
    };
    auto par_filtre = [&](Cresbuf& f) {
        cad::AdsName ss = {0, 0};
        std::vector<cad::ObjectId> ids;
        if (cad::ssGet(u"X", nullptr, nullptr, nullptr, f.head, ss) == cad::RTNORM) {
            cad::ssIds(ss, ids);
            cad::ssFree(ss);
        }
        return ids;
    };
    for (const int16_t c : {static_cast<int16_t>(100), static_cast<int16_t>(230)}) {
        Cresbuf f;
        f.AddShort(62, &c);
        for (const cad::ObjectId& id : par_filtre(f)) ajoute(id);
    }
    for (const cad::ObjectId& id : selection_tout({{8, "*$ERR*,*$0"}})) ajoute(id);
    for (const cad::ObjectId& id : selection_tout({{0, classe_polyligne()}, {6, "S*"}})) {
        cad::ObjectPtr<cad::Curve> c(id, cad::OpenMode::Read);
        if (c && !c->isClosed()) ajoute(id);
    }
    // The tables serve as a memory of the blocks already met. The first at a place is recorded and
    // a later one near it is reported, so the selection holds the extra copy and not the first.
    cotes.vide();
    symboles.vide();
    compteur_cotes = compteur_symboles = 0;
    for (const cad::ObjectId& id : selection_tout({{0, "INSERT"}})) {
        _UENT* r = lit(id, 1);
        if (!r) continue;
        if (std::strcmp(r->e.bloc, "1COTE") == 0 || AttributAlti(r)) {
            if (ChercheCote(r->e.pts[0], 0.1, dzmax, nullptr)) ajoute(id);
            else MemoCote(&id, r, nullptr);
        } else {
            bool double_trouve = false;
            // The table is sorted by x: the walk starts at the left edge of the window and stops
            // past its right edge, so only close symbols are opened.
            for (size_t i = symboles.premier(r->e.pts[0][0] - dconfus); i < symboles.taille() && !double_trouve; ++i) {
                CEAlti* s = symboles[i];
                if (s->point[0] > r->e.pts[0][0] + dconfus) break;
                if (std::fabs(s->point[1] - r->e.pts[0][1]) > dconfus) continue;
                // The recorded symbol does not hold its block name, which is read again from the
                // drawing; two different symbols on one point are no duplicate.
                cad::ObjectPtr<cad::BlockReference> b(s->id, cad::OpenMode::Read);
                if (b && etroit(b->blockName()) == r->e.bloc) double_trouve = true;
            }
            if (double_trouve) {
                ajoute(id);
            } else if (std::unique_ptr<CEAlti> e = LitSymbole(r, nullptr)) {
                e->index = ++compteur_symboles;
                symboles.ajoute(std::move(e));
            }
        }
        e_libere(&r);
    }
    // The scan has left out the duplicates, so these partial tables are dropped; the modes that
    // need them build their own.
    cotes.vide();
    symboles.vide();
    if (jeu.empty()) {
        _print("\n  Pas d'Erreurs");
        return 1;
    }
    _print("\n  %d Erreurs ", static_cast<int>(jeu.size()));
    cad::AdsName ss = {0, 0};
    for (const cad::ObjectId& id : jeu) {
        cad::AdsName n;
        if (cad::getAdsName(n, id) == cad::eOk) cad::ssAdd(n, ss, ss);
    }
    cad::ResBuf* l = cad::newRbString(cad::RTSTR, u"_SELECT");
    cad::rbAppend(l, cad::rbName(cad::RTPICKS, ss));
    cad::rbAppend(l, cad::newRbString(cad::RTSTR, u""));
    // When the command cannot run, the same entities are at least put in the host's current
    // selection.
    if (cad::commandList(l) != cad::RTNORM) cad::setPickFirst(jeu);
    cad::relRb(l);
    cad::ssFree(ss);
    // The zoom commands come from the suite's LISP files.
    bool definies = true;
    // Both functions must be defined before the menu macro is sent, as it calls one after the
    // other.
    for (const char16_t* f : {u"C:ZOMSEL", u"C:ZOMENT"}) {
        cad::ResBuf* v = nullptr;
        const bool la = cad::getSym(f, &v) == cad::RTNORM && v && v->restype != cad::RTNIL;
        if (v) cad::relRb(v);
        if (!la) {
            _print("\nFonction LISP %s non définie", ::etroit(f + 2).c_str());
            definies = false;
        }
    }
    if (definies) SendMenuCommand("^C^Czomsel\nzoment\n", 0);
    return 1;
}

// ------------------------------------------------------------ modes

int CAltiAuto::Traite(CMenuPalet* pal, const char* mode)
{
    // Runs one mode and returns what it counted, 0 for an empty or unknown name. The palette's
    // values are read first, then the view's twist, and each mode builds the tables it needs
    // before treating its entities.
    if (!mode || !*mode) return 0;
    palette = pal;
    cle_zone = "ORI";
    if (pal) LitParametres(false);
    double vt = 0;
    cad::getVarReal(u"VIEWTWIST", vt);
    // The opposite of the view's twist: a direction minus this value is the angle seen on the
    // screen.
    torsion_ecran = -vt;
    // The position in this list is the case number of the switch below, and the first five are the
    // creating modes, so the order matters.
    static const char* const noms[] = {"CR_SYMB", "CR_1COTE", "CR_LIGNE", "CR_SELECT", "CR_WAU", "OR_ALL",
                                       "OR_SEL",  "OR_SSEL",  "OR_ILIGNE", "CROR_UN", "SEL_ERR"};
    int m = -1;
    for (int i = 0; i < 11; ++i)
        if (std::strcmp(mode, noms[i]) == 0) m = i;
    if (m < 0) return 0;
    if (pal) pal->SetEtatRepli(1);
    // The creating modes need the current zone prefix in the general variables.
    if (m <= 4) std::snprintf(variables_generales.ZON, sizeof variables_generales.ZON, "%s", zone_prefixe_courant());
    points_semi_faits = false;
    auto tables = [&] {
        Memorise();
        if (tsemi) PointsSemi();
    };
    auto les_lignes = [&] {
        Memorise();
        LignesSemi();
    };
    int n = 0;
    std::vector<cad::ObjectId> ids;
    switch (m) {
    case 0: {  // CR_SYMB
        // The leading tilde negates the pattern: every block reference except the spot heights
        // themselves.
        ids = selection_tout({{0, "INSERT"}, {2, "~1COTE*"}});
        if (ids.empty()) return 0;
        tables();
        for (const cad::ObjectId& id : ids) {
            _UENT* r = lit(id, 1);
            if (!r) continue;
            if (motif_symbole.empty() || STR::Teste_ASCII(r->e.bloc, motif_symbole.c_str(), ",*~?"))
                n += CoteSurPoint(r, "1COTENE", 100, 0, 0, 0);
            e_libere(&r);
        }
        return n;
    }
    case 1: {  // CR_1COTE
        tsemi = 1;
        ids = selection_tout({{8, "*$PTSEMI,*$NOSEMI,PTSEMI,NOSEMI"}});
        if (ids.empty()) {
            sys::messageBox(static_cast<sys::Hwnd>(cad::mainWindow()),
                            "Aucun point semi Trouvé ; Avez vous charger la zone SEMI ? ", "TAVIK", sys::MB_OK);
            return 0;
        }
        Memorise();
        for (const cad::ObjectId& id : ids) {
            _UENT* r = lit(id, 0);
            if (!r) continue;
            double p[3];
            // The tolerance is dconfus and not dist, so neighbouring survey points each receive
            // their height and only coinciding ones are merged.
            if (point_semi(r, p) && !hauteur_nulle(p[2]) && !ChercheCote(p, dconfus, dzmax, nullptr))
                if (_UENT* c = CreeCote("1COTE", p, nullptr, 0, 0, 0)) {
                    c->e.c62 = 100;
                    cree_et_memorise(*this, c);
                    e_libere(&c);
                    ++n;
                }
            e_libere(&r);
        }
        return n;
    }
    case 2: {  // CR_LIGNE
        if (pal) LitParametres(true);
        ids = selection_tout({{0, classe_polyligne()}});
        if (ids.empty()) return 0;
        tables();
        for (const cad::ObjectId& id : ids) {
            _UENT* r = lit(id, 1);
            if (!r) continue;
            // "*" takes the lines by layer too, whose linetype is empty.
            if (motif_ligne.empty() || motif_ligne == "*" || STR::Teste_ASCII(r->e.ltype, motif_ligne.c_str(), ",*~?"))
                n += CotesLigne(r);
            e_libere(&r);
        }
        return n;
    }
    case 3: {  // CR_SELECT
        bool premier = true;
        while (choisit(u"\n Objets sur lesquels vous voulez mettre les points cotés",
                       {{0, std::string(classe_polyligne()) + ",INSERT,POINT"}}, ids)) {
            if (premier) tables();
            premier = false;
            const double garde = dist;
            // A single picked object is an explicit request: the distance drops to 0.001 so that a
            // neighbouring spot height does not prevent the new one. The palette's value is put
            // back after the passes.
            if (ids.size() == 1) dist = 0.001;
            // Points come first, then blocks, then lines. Each pass records what it makes, so a
            // vertex lying on a treated point or symbol finds its height already there.
            for (int passe = 0; passe < 3; ++passe)
                for (const cad::ObjectId& id : ids) {
                    _UENT* r = lit(id, 1);
                    if (!r) continue;
                    if (passe == 0 && r->type == T_POINT) {
                        // The point is presented as a block reference without a name, since
                        // CoteSurPoint accepts no other type.
                        r->type = T_INSERT;
                        r->e.bloc[0] = 0;
                        n += CoteSurPoint(r, "1COTENE", 100, 0, 0, 0);
                    } else if (passe == 1 && r->type == T_INSERT) {
                        n += CoteSurPoint(r, "1COTENE", 100, 0, 0, 0);
                    } else if (passe == 2 && r->type == T_POLYLINE) {
                        n += CotesLigne(r);
                    }
                    e_libere(&r);
                }
            dist = garde;
            // One object at a time keeps the prompt coming back; a group is treated once and ends
            // the mode.
            if (ids.size() != 1) break;
        }
        return n;
    }
    case 4: {  // CR_WAU
        if (!ChargeWau()) return 0;
        bool faites = false;
        ids = selection_tout({{0, "INSERT"}, {2, "~1COTE*"}});
        if (!ids.empty()) {
            tables();
            faites = true;
        }
        for (const cad::ObjectId& id : ids) {
            _UENT* r = lit(id, 1);
            if (!r) continue;
            n += CoteWau(r);
            e_libere(&r);
        }
        ids = selection_tout({{0, classe_polyligne()}});
        // The tables are built once for both halves, here only when the drawing had no symbols to
        // build them for.
        if (!ids.empty() && !faites) tables();
        for (const cad::ObjectId& id : ids) {
            _UENT* r = lit(id, 1);
            if (!r) continue;
            std::string n6 = r->e.ltype;
            // The linetype name is the key of the style search, which is made in capitals.
            for (char& c : n6) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            CWauElement* el = wau ? wau_cherche(wau, 6, n6.c_str(), 0) : nullptr;
            char* v = el && el->zones ? wau_zone_valeur(el->zones, cle_zone.c_str()) : nullptr;
            if (v && std::strstr(v, "CR=")) n += CotesLigne(r);
            std::free(v);
            e_libere(&r);
        }
        return n;
    }
    case 5: {  // OR_ALL
        ChargeWau();
        les_lignes();
        for (size_t i = 0; i < symboles.taille(); ++i) {
            if (!symboles[i]->automatique) continue;
            _UENT* r = lit(symboles[i]->id, 1);
            if (!r) continue;
            n += Oriente(r);
            e_libere(&r);
        }
        // The symbols have just been turned, so the tables are read again from the drawing before
        // the labels are placed against them.
        if (!Memorise()) return 0;
        MemoSymboles();
        // Placing one marks it finished and changes no other's mark.
        std::vector<cad::ObjectId> a_placer;
        for (size_t i = 0; i < cotes.taille(); ++i)
            if (cotes[i]->automatique) a_placer.push_back(cotes[i]->id);
        for (const cad::ObjectId& id : a_placer) {
            _UENT* r = lit(id, 1);
            if (!r) continue;
            if (strncasecmp(r->e.bloc, "1COTE", 5) == 0) n += PlaceEtiquette(r);
            e_libere(&r);
        }
        return n;
    }
    case 6:    // OR_SEL
    case 7: {  // OR_SSEL
        ChargeWau();
        bool premier = true;
        while (m == 6 ? choisit(u"\n Selectionnez les points de semi à déplacer/réorienter ", {{0, "INSERT"}}, ids)
                      : choisit(u"\n", {{0, "INSERT,TEXT"}}, ids)) {
            // The line table is built after the first selection, so abandoning at once costs
            // nothing, and is kept for the following rounds.
            if (premier) les_lignes();
            premier = false;
            for (const cad::ObjectId& id : ids) {
                _UENT* r = lit(id, 1);
                if (!r) continue;
                n += m == 6 ? PlaceEtiquette(r) : Oriente(r);
                e_libere(&r);
            }
            if (ids.size() != 1) break;
        }
        return n;
    }
    case 8: {  // OR_ILIGNE
        ChargeWau();
        bool premier = true;
        while (choisit(u"\n Selectionnez les Polylignes à traiter", {{0, classe_polyligne()}}, ids)) {
            // Built once for the whole loop: the lines that OrdonneLigne adds, with the side voted
            // for them, stay in the table and count for the polylines picked afterwards.
            if (premier) les_lignes();
            premier = false;
            for (const cad::ObjectId& id : ids) {
                _UENT* r = lit(id, 1);
                if (!r) continue;
                n += OrdonneLigne(r);
                e_libere(&r);
            }
            if (ids.size() != 1) break;
        }
        return n;
    }
    case 9: {  // CROR_UN
        ChargeWau();
        les_lignes();
        int osmode = 0;
        cad::getVarInt(u"OSMODE", osmode);
        // Object snaps 1 + 8 + 64: end points, nodes and insertion points. The user's own setting
        // is put back once the loop ends, including after a failed allocation.
        cad::setVarInt(u"OSMODE", 73);
        bool demande = false;
        cad::Point3 pt;
        while (cad::getPoint(nullptr, u"\nPoint suivant pour création/orientation de point coté ", pt) == cad::RTNORM) {
            const double p[3] = {pt.x, pt.y, pt.z};
            cad::ObjectId id;
            // A spot height already on the picked point is placed again instead of being doubled.
            if (CEAlti* c = ChercheCote(p, dconfus, dzmax, nullptr)) {
                id = c->id;
            } else {
                tsemi = 0;
                dist = dconfus;
                _UENT* r = e_alloc(1, nullptr);
                if (!r) break;
                r->type = T_INSERT;
                std::memcpy(r->e.pts[0], p, sizeof p);
                if (CoteSurPoint(r, "1COTENE", 100, 0, 0, 0)) demande = true;
                e_libere(&r);
                if (!demande) continue;
                id = e_dernier_id;
            }
            _UENT* r = lit(id, 1);
            if (!r) continue;
            n += PlaceEtiquette(r);
            e_libere(&r);
        }
        cad::setVarInt(u"OSMODE", osmode);
        return n;
    }
    case 10:
        return Erreurs();
    }
    return 0;
}

// Reads the block's "!CR=" entry in the style set, made of a position name and an angle in grads,
// and passes them to CoteSurPoint. Without the entry the symbol gets nothing.
int CAltiAuto::CoteWau(_UENT* r)
{
    std::string nom = r->e.bloc;
    for (char& c : nom) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    CWauElement* el = wau_cherche(wau, 2, nom.c_str(), 0);
    char* v = el && el->zones ? wau_zone_valeur(el->zones, cle_zone.c_str()) : nullptr;
    const char* cr = v ? std::strstr(v, "!CR=") : nullptr;
    if (!cr) {
        std::free(v);
        return 0;
    }
    // The user values after it: a name, then an angle in grads.
    std::string suite = cr + 4;
    std::free(v);
    // The next option or the closing brace ends the values. From "1COTENE,50!" the name is
    // "1COTENE" and the angle 50 grads, which adds pi/4 to the block's rotation.
    if (const size_t fin = suite.find_first_of("!}"); fin != std::string::npos) suite.resize(fin);
    std::string nom_cote_wau, angle;
    {
        const size_t virgule = suite.find_first_of(", ");
        nom_cote_wau = suite.substr(0, virgule);
        if (virgule != std::string::npos) angle = suite.substr(virgule + 1);
    }
    // Without a usable name the label takes a default position and the mark 100, which leaves it
    // to be placed by a later mode.
    const char* cote = "1COTESE";
    int couleur = 100;
    double rot = 0;
    const double rb = r->e.angles[0] == _RVIDE ? 0 : r->e.angles[0];
    const double sy = r->e.reels[4] == _RVIDE ? 1 : r->e.reels[4];
    if (nom_cote_wau.size() >= 3) {
        // A position given by the style set is final, so the label is created as finished, turned
        // with its block.
        couleur = 0;
        rot = rb;
        if (!angle.empty()) {
            const double g = alti_reel(angle.c_str()) * kGrade;
            // A negative scale in y mirrors the symbol. For an angle within 30 degrees of the
            // block's axis, top and bottom change places in the name, whose last letter but one
            // holds N or S: "1COTENE" becomes "1COTESE".
            if (sy < 0 && std::fabs(std::sin(g)) < 0.5 && nom_cote_wau.size() >= 2) {
                char& c = nom_cote_wau[nom_cote_wau.size() - 2];
                if (c == 'N') c = 'S';
                else if (c == 'S') c = 'N';
            }
            // The mirror also reverses the sense of the angle, and a zero scale cancels it.
            rot = rb + g * (sy < 0 ? -1 : sy == 0 ? 0 : 1);
        }
        cote = RetourneNom(nom_cote_wau.c_str(), rot);
    }
    // A copy, because RetourneNom may have returned the buffer of nom_cote_wau.
    const std::string nom_final = cote;
    double dx = 0, dy = 0;
    const std::string option = wau_option("!OR=", wau, 2, r->e.bloc, cle_zone.c_str());
    if (!option.empty() && option[0] != 'L')
        if (std::unique_ptr<CEAlti> s = LitSymbole(r, nullptr)) {
            if (s->decalages[0] >= '1') dx = s->largeur_texte;
            if (s->decalages[1] >= '1') dy = s->hauteur_texte;
        }
    return CoteSurPoint(r, nom_final.c_str(), couleur, rot, dx, dy);
}

// OR_ILIGNE on one polyline: its spot heights vote its side, it joins the
// lines, then their labels are placed.
int CAltiAuto::OrdonneLigne(_UENT* pl)
{
    // The spot heights on the vertices vote for the side of the line, the line joins the table
    // with that side, and only then are their labels placed, so that each placement sees the voted
    // side.
    LigneAlti l;
    polyligne_points(pl, l);
    std::vector<cad::ObjectId> liste;
    int vote = 0;
    for (size_t i = 0; i < l.points.size(); ++i) {
        const CPoint3d& v = l.points[i];
        const double p[3] = {v.x, v.y, v.z};
        CEAlti* e = ChercheCote(p, dconfus, -1, nullptr);
        if (!e) continue;
        liste.push_back(e->id);
        // A height already marked, by its colour or by an earlier vertex, casts no vote but is
        // still placed. Thus a loop whose last vertex repeats the first counts that height once.
        if (e->automatique) continue;
        e->automatique = 1;
        const bool a_suivant = i + 1 < l.points.size();
        const CArc3d courant = a_suivant ? CArc3d(v, l.points[i + 1], l.renflements[i]) : CArc3d();
        const CArc3d precedent = i > 0 ? CArc3d(l.points[i - 1], v, l.renflements[i - 1]) : CArc3d();
        // Left votes add 1 and right ones take 1 off; at either end of the line the missing
        // segment is passed as null.
        vote += alti_cote_texte(*e, a_suivant ? &courant : nullptr, i > 0 ? &precedent : nullptr);
    }
    // Priority digit 2, then the side letter: a vote of 3 gives "2g", and a tie or no vote at all
    // gives "2d", the right.
    l.texte = "2     ";
    l.texte[1] = vote > 0 ? 'g' : 'd';
    l.largeur = pl->e.reels[2] == _RVIDE ? 0 : pl->e.reels[2];
    // The line replaces the elements it duplicates.
    RetireDoublons(l);
    // The line is moved into the table, so it must come after RetireDoublons, which still reads
    // its vertices.
    AjouteLigne(std::move(l));
    int n = 0;
    for (const cad::ObjectId& id : liste) {
        _UENT* r = lit(id, 1);
        if (!r) continue;
        n += PlaceEtiquette(r);
        e_libere(&r);
    }
    return n;
}

// Drops the table's elements that repeat a segment of the line, in either direction, so that the
// older copy does not compete with the one whose side has been voted.
void CAltiAuto::RetireDoublons(const LigneAlti& l)
{
    auto meme = [](const CArc3d& a, const CPoint3d& p, const CPoint3d& q, double b) {
        constexpr double t = 0.0005;
        // The same arc drawn backwards has its ends exchanged and its bulge negated, hence the
        // sum: 0.4 and -0.4 match.
        return (a.m_Pt1.dist2dTo(p) < t && a.m_Pt2.dist2dTo(q) < t && std::fabs(a.m_Bulge - b) < 1e-9) ||
               (a.m_Pt1.dist2dTo(q) < t && a.m_Pt2.dist2dTo(p) < t && std::fabs(a.m_Bulge + b) < 1e-9);
    };
    std::vector<ElementLigne> gardes;
    for (const ElementLigne& el : elements_lignes) {
        bool double_trouve = false;
        for (size_t i = 0; i + 1 < l.points.size() && !double_trouve; ++i)
            double_trouve = meme(el.arc, l.points[i], l.points[i + 1], l.renflements[i]);
        if (!double_trouve) gardes.push_back(el);
    }
    // The kept elements stay in the lines' order, but their positions have shifted, so the index
    // sorted by xmin no longer fits and is marked to be rebuilt.
    elements_lignes = std::move(gardes);
    index_lignes_pret = false;
}
