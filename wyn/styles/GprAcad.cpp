// The styled-line renderer: pending path, outlines of wide paths, runs,
// and the screen output through the display context.
#include "wyn/styles/gpr_acad.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "fundal/geometry/CPoint3d.h"
#include "fundal/geometry/angles.h"
#include "fundal/geometry/Mat3D.h"
#include "platform/cad/Database.h"
#include "platform/cad/Display.h"
#include "platform/cad/Entities.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/encoding.h"
#include "wyn/host/Services.h"
#include "wyn/styles/dialcarto.h"

// Turns pen moves and strokes into drawing output, gathering points into one pending path until it
// has to be drawn. ajoute_point fills the path from the current attributes; trace_chemin cuts it
// into runs of equal attributes, builds outlines for wide or raised ones, and passes each run to
// applique and then sortie. Colour, layer and width setters affect the points stored after them.
// Circles flush the path before they draw, so the order of output is kept. set_draw must supply a
// context before anything reaches the screen, and derived renderers replace parts of the output
// while keeping the path logic.
cad::Entity* (*gpr_fabrique_poly)(const gpr_passage&, const Mat3D*, bool) = nullptr;

namespace {

// Tolerance per axis, in drawing units. The closing test and the shortest usable piece take twice
// this, 0.0002.
constexpr double kTol = 0.0001;
constexpr double kPi = 3.14159265358979323846;

bool memePlace(const S_ptgpr& a, const S_ptgpr& b)
{
    return std::fabs(a.x - b.x) <= kTol && std::fabs(a.y - b.y) <= kTol && std::fabs(a.z - b.z) <= kTol;
}

// The attributes that end a run when they change.
bool memesAttributs(const S_ptgpr& a, const S_ptgpr& b, bool marqueur)
{
    // Width and height are left out on purpose of the run: they may vary from point to point
    // without cutting it.
    return (!marqueur || a.marqueur == b.marqueur) && a.couleur == b.couleur && a.ltype == b.ltype &&
           a.calque == b.calque;
}

// The two outline points at one place of the path, left and right of the direction of travel.
struct Paire {
    cad::Point3 gauche, droite;
};

}  // namespace

gpr_acad::gpr_acad()
{
    reinit();
    // The display settings are shared between renderers and loaded only while the global pointer
    // is still null.
    if (!dialcarto_ecran) carto_charge();
    carto = dialcarto_ecran;
}

gpr_acad::~gpr_acad()
{
    // Points still pending are drawn at the end of life. A derived renderer has to flush in its
    // own destructor, because from here the calls reach only the versions of this class.
    trace_chemin();
    chemin.clear();
}

cad::Database* gpr_acad::baseNoms() const
{
    // An explicit target wins over the database of the display context; the working database is
    // the last resort.
    if (base) return base;
    if (contexte && contexte->database()) return contexte->database();
    return cad::workingDatabase();
}

void gpr_acad::set_draw(cad::DrawContext* c)
{
    contexte = c;
    // A null context clears the traits and the geometry with it; applique and sortie then return
    // without drawing.
    traits = c ? &c->subEntityTraits() : nullptr;
    geometrie = c ? &c->geometry() : nullptr;
}

void gpr_acad::reinit()
{
    noms_connus_.clear();
    lisible = 1;
    entite = 0;
    // The pending path is dropped, not drawn. A caller that wants it must flush first, by passing
    // a null point to ajoute_point.
    chemin.clear();
    nb_points = 0;
    ouvert = 0;
    courant = S_ptgpr{};
    precedent = S_ptgpr{};
    courant.couleur = precedent.couleur = 256;
    // A lower rank wins in set_couleur and letters count from 1, so 100 here, or 99 below, lets
    // the first ranked colour through.
    courant.rang = precedent.rang = 100;
    // Nothing counts as sent to the traits yet, so the next applique finds a difference and sends
    // its values.
    donne_marqueur = donne_couleur = -1;
    donne_ltype = donne_calque = cad::ObjectId();
    if (traits) {
        courant.ltype = traits->lineTypeId();
        courant.calque = traits->layerId();
        traits->setFillType(cad::FillType::Always);
        courant.couleur = static_cast<std::int16_t>(traits->color());
        courant.rang = 99;
        attributs_changes = 1;
    }
}

cad::Point3 gpr_acad::sortant(const cad::Point3& p) const
{
    if (!repere) return p;
    CPoint3d q(p.x, p.y, p.z), r;
    // The inverse of repere is applied: path points are kept in local coordinates and converted
    // only on output. Without repere they pass unchanged.
    repere->ApplyToPtInv(r, &q);
    return {r.x, r.y, r.z};
}

cad::Vector3 gpr_acad::normale() const
{
    if (!repere) return {0, 0, 1};
    const Mat3D& m = *repere;
    // Row 2 of the matrix serves as the normal, matching the default of (0, 0, 1) when there is no
    // repere.
    return {m[2][0], m[2][1], m[2][2]};
}

double gpr_acad::largeurEffective(const S_ptgpr& p) const
{
    // Only the two settings are scaled by facteur, not the point's own width. With facteur 0.1 and
    // epaisseur_ajout 2, a width of 0.5 becomes 0.7. Without settings a zero width stays zero.
    const double f = carto ? carto->facteur : 0.1;
    if (p.largeur != 0) return p.largeur + f * (carto ? carto->epaisseur_ajout : 0);
    return f * (carto ? carto->epaisseur_zero : 0);
}

// plume 0 moves without drawing and any other value draws a stroke to the point; bit 2 replaces
// the colour for that stroke, and bit 4 chooses which replacement. A null point flushes the path.
// The current attributes are copied into each stored point, so set them before the call.
void gpr_acad::ajoute_point(int plume, const cad::Point3* point, double arc)
{
    if (!point) {
        trace_chemin();
        return;
    }
    courant.x = point->x;
    courant.y = point->y;
    courant.z = point->z;
    if (plume == 0) {
        // A move only records where the next stroke starts. The pending path stays, since that
        // stroke may begin at its end and carry it on.
        precedent = courant;
        ouvert = 0;
        if (nb_points == 1) nb_points = 0;
        return;
    }
    std::int16_t substitut = courant.couleur;
    if (plume & 2) {
        substitut = static_cast<std::int16_t>(
            carto ? ((plume & 4) ? carto->couleur_masque : carto->couleur_haute) : courant.couleur);
        // The start of the stroke takes the replacement colour too, because a run is drawn with
        // the attributes of the point before its end.
        precedent.couleur = substitut;
    }
    // trace_chemin resets only the counter, so points already drawn are cut off here.
    chemin.resize(static_cast<size_t>(nb_points));
    if (!ouvert && nb_points > 0) {
        S_ptgpr& dernier = chemin.back();
        if (memePlace(dernier, precedent)) {
            // The pen came back to the end of the path, so the path goes on. With equal width and
            // height the last point just takes the new attributes; otherwise a second point at the
            // same place makes the step in width or height.
            if (dernier.largeur == precedent.largeur && dernier.hauteur == precedent.hauteur) dernier = precedent;
            else chemin.push_back(precedent);
        } else {
            trace_chemin();
            chemin.clear();
        }
    }
    // After a flush the new path starts from the last pen position, so a stroke can continue
    // without another move.
    if (!ouvert && chemin.empty()) chemin.push_back(precedent);
    const std::int16_t garde = courant.couleur;
    if (plume & 2) courant.couleur = substitut;
    S_ptgpr nouveau = courant;
    nouveau.arc = arc;
    // A repeated point is skipped, except as the second of a path: a stroke of zero length still
    // gives two points, which is the least trace_chemin accepts.
    if (!(chemin.back() == nouveau) || chemin.size() == 1) {
        chemin.push_back(nouveau);
        ouvert = 1;
    }
    nb_points = static_cast<std::int32_t>(chemin.size());
    precedent = courant;
    // The replacement colour held for this stroke only; the caller's colour comes back for the
    // next one.
    courant.couleur = garde;
}

void gpr_acad::trace_chemin()
{
    if (nb_points < 2) return;
    chemin.resize(static_cast<size_t>(nb_points));
    // The scratch buffers of the previous call are reused (a call per dash).
    std::vector<S_ptgpr> p;
    // The buffers are swapped out and handed back at the end, so their memory is kept between
    // calls.
    p.swap(trace_points_);
    p.assign(chemin.begin(), chemin.end());
    gpr_passage r;
    std::swap(r, trace_passage_);
    const int n = nb_points;
    // The path counts as empty before any output, so a nested call returns at once instead of
    // drawing it twice.
    nb_points = 0;
    ouvert = 0;
    bool hauteurs = false, largeurs = false;
    if ((options & 1) && mode_rendu < 4) {
        for (const S_ptgpr& q : p) hauteurs = hauteurs || q.hauteur != 0;
        // An outline is needed if the first width is set, if zero widths are drawn with a
        // thickness, or if the widths differ. All of this needs option bit 1 and a mode below 4;
        // otherwise the run stays a single row.
        largeurs = p[0].largeur != 0 || (carto && carto->epaisseur_zero != 0);
        for (const S_ptgpr& q : p) largeurs = largeurs || q.largeur != p[0].largeur;
    }
    const bool marqueurs = mode_rendu < 4;

    // The outline columns of each point: one pair, or two at a sharp turn.
    std::vector<std::vector<Paire>> contours;
    std::vector<const S_ptgpr*> suite;  // the points the outline follows
    if (largeurs) {
        for (const S_ptgpr& q : p) suite.push_back(&q);
        const bool ferme = n >= 3 && std::fabs(p[0].x - p[n - 1].x) <= 2 * kTol &&
                           std::fabs(p[0].y - p[n - 1].y) <= 2 * kTol &&
                           std::fabs(p[0].x - p[n - 2].x) > 2 * kTol;
        // Repeating the second point makes the closing point an inner one, so its corner is joined
        // like the others. A path A B C D A is followed as A B C D A B.
        if (ferme) suite.push_back(&p[1]);
        const size_t m = suite.size();
        // Unit direction of each piece; short pieces take a neighbour's.
        std::vector<cad::Vector3> d(m > 1 ? m - 1 : 0);
        std::vector<bool> valide(d.size());
        bool une = false;
        for (size_t k = 0; k + 1 < m; ++k) {
            const double dx = suite[k + 1]->x - suite[k]->x, dy = suite[k + 1]->y - suite[k]->y;
            const double l = std::hypot(dx, dy);
            // Pieces shorter than 0.0002 have no reliable direction and would make the division
            // below unstable.
            valide[k] = l >= 2 * kTol;
            if (valide[k]) {
                d[k] = {dx / l, dy / l, 0};
                une = true;
            }
        }
        if (!une) {
            // All points lie at practically one place, so no side can be told; the path is drawn
            // without an outline.
            largeurs = false;
        } else {
            for (size_t k = 0; k < d.size(); ++k)
                if (!valide[k]) {
                    // The next valid direction is preferred. The else branch is reached only after
                    // a valid piece, so d[k - 1] exists and is already filled.
                    size_t j = k;
                    while (j < d.size() && !valide[j]) ++j;
                    if (j < d.size()) d[k] = d[j];
                    else d[k] = d[k - 1];
                }
            // A closed path starts from its last piece.
            cad::Vector3 entree0 = d[0];
            if (ferme) {
                // The search runs back from piece n - 2, the one that arrives at the closing
                // point; the extra piece added for closing is passed over.
                for (size_t k = n - 1; k-- > 0;)
                    if (valide[k]) {
                        entree0 = d[k];
                        break;
                    }
            }
            contours.resize(m);
            for (size_t i = 0; i < m; ++i) {
                const S_ptgpr& q = *suite[i];
                const double h = largeurEffective(q) / 2;
                const cad::Point3 c{q.x, q.y, q.z};
                auto perp = [&](const cad::Vector3& v) {
                    // The left normal of (x, y) is (-y, x), scaled to half the width.
                    const cad::Vector3 nl{-v.y * h, v.x * h, 0};
                    return Paire{c + nl, c - nl};
                };
                const bool debut = i == 0 && !ferme;
                if (debut) {
                    contours[i].push_back(perp(d[0]));
                } else if (i + 1 == m) {
                    contours[i].push_back(perp(d[m - 2]));
                } else {
                    const cad::Vector3 a = i == 0 ? entree0 : d[i - 1], b = d[i];
                    const double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
                    // The half sum of two unit vectors has length cos(t / 2) for a turn t. Below
                    // 0.4, a turn of more than about 133 degrees, a mitre would run out too far,
                    // so the corner gets one square pair for each piece.
                    if (mx * mx + my * my < 0.16) {
                        contours[i].push_back(perp(a));
                        contours[i].push_back(perp(b));
                    } else {
                        const double cosinus = a.x * b.x + a.y * b.y;
                        // The mitre offset has length h / cos(t / 2), at most 2.5 h here. For
                        // directions (1, 0) and (0, 1) with h = 0.5, cosinus is 0 and the offset
                        // is (-0.5, 0.5).
                        const cad::Vector3 nl{(-a.y - b.y) * h / (1 + cosinus), (a.x + b.x) * h / (1 + cosinus), 0};
                        contours[i].push_back(Paire{c + nl, c - nl});
                    }
                }
            }
        }
    }

    // Runs: a run ends where the attributes change, and at the last point.
    const size_t total = largeurs ? suite.size() : static_cast<size_t>(n);
    auto point = [&](size_t i) -> const S_ptgpr& { return largeurs ? *suite[i] : p[i]; };
    size_t debut = 0;
    for (size_t i = 1; i < total; ++i) {
        // The attributes of a point hold for the segment leaving it. With A and B red, C and D
        // green, the runs are A B C in red and C D in green; they share C, so no gap appears.
        if (i + 1 < total && memesAttributs(point(i), point(i - 1), marqueurs)) continue;
        applique(&point(i - 1));
        // Five rows go round the section of a wide, raised path: left, right, right top, left top,
        // left again. Two rows are either both edges of a flat path or the foot and top of a wall.
        const int lignes = largeurs ? (hauteurs ? 5 : 2) : (hauteurs ? 2 : 1);
        r.rangs = lignes;
        r.points.clear();
        r.sources.clear();
        if (lignes == 1) {
            // One row: straight into the run.
            for (size_t k = debut; k <= i; ++k) {
                const S_ptgpr& q = point(k);
                r.points.push_back(sortant(cad::Point3{q.x, q.y, q.z}));
                // The sources point into p, so they are valid for sortie only during the call and
                // must not be kept.
                r.sources.push_back(&q);
            }
            r.colonnes = static_cast<int>(r.points.size());
            sortie(r);
            debut = i;
            continue;
        }
        std::vector<std::vector<cad::Point3>> rangees(static_cast<size_t>(lignes));
        for (size_t k = debut; k <= i; ++k) {
            const S_ptgpr& q = point(k);
            if (!largeurs) {
                const cad::Point3 c{q.x, q.y, q.z};
                rangees[0].push_back(sortant(c));
                if (hauteurs) rangees[1].push_back(sortant(c + cad::Vector3{0, 0, q.hauteur}));
                r.sources.push_back(&q);
                continue;
            }
            const auto& paires = contours[k];
            size_t de = 0, a = paires.size();
            // At a sharp turn the first pair belongs to the arriving piece and the last to the
            // leaving one. A run starting there takes the last, a run ending there the first, and
            // a run passing through takes both.
            if (k == debut && paires.size() > 1) de = paires.size() - 1;
            if (k == i && paires.size() > 1 && k != debut) a = 1;
            for (size_t j = de; j < a; ++j) {
                const Paire& pr = paires[j];
                const cad::Vector3 haut{0, 0, q.hauteur};
                rangees[0].push_back(sortant(pr.gauche));
                rangees[1].push_back(sortant(pr.droite));
                if (hauteurs) {
                    rangees[2].push_back(sortant(pr.droite + haut));
                    rangees[3].push_back(sortant(pr.gauche + haut));
                    rangees[4].push_back(sortant(pr.gauche));
                }
                r.sources.push_back(&q);
            }
        }
        r.colonnes = static_cast<int>(rangees[0].size());
        // The points are stored row by row, as the mesh calls expect: 5 rows of 3 columns give 15
        // points, with one source for each column.
        for (const auto& rg : rangees) r.points.insert(r.points.end(), rg.begin(), rg.end());
        sortie(r);
        debut = i;
    }
    p.swap(trace_points_);
    std::swap(r, trace_passage_);
}

void gpr_acad::sortie(const gpr_passage& r)
{
    if (!geometrie || r.colonnes < 2) return;
    if (r.rangs == 1 && mode_rendu < 4) {
        if (traits) traits->setSelectionMarker(std::max<long>(1, r.sources.empty() ? 1 : r.sources[0]->marqueur));
        const cad::Vector3 n = normale();
        geometrie->polyline(r.colonnes, r.points.data(), &n);
    } else if (r.rangs == 1) {
        // From mode 4 on, widths and arcs are carried by a temporary polyline, which is freed
        // after drawing.
        std::unique_ptr<cad::Entity> e(lwpolyline(r, nullptr));
        if (e) geometrie->draw(e.get());
    } else {
        geometrie->mesh(r.rangs, r.colonnes, r.points.data());
    }
}

// Builds a flat polyline from the source points, not from the converted r.points. The caller owns
// the result; it is null when there are no sources. If largeurs is given it must hold one width
// per column, and arcs are then ignored.
cad::Entity* gpr_acad::lwpolyline(const gpr_passage& r, const std::vector<double>* largeurs) const
{
    if (r.sources.empty()) return nullptr;
    auto* e = new cad::LwPolyline;
    const S_ptgpr& premier = *r.sources[0];
    std::vector<cad::LwPolyline::Vtx> v;
    for (int k = 0; k < r.colonnes; ++k) {
        const S_ptgpr& q = *r.sources[static_cast<size_t>(k)];
        cad::LwPolyline::Vtx x;
        x.x = q.x;
        x.y = q.y;
        // The bulge is the tangent of a quarter of the arc angle: a half circle gives 1, a quarter
        // circle about 0.414. The last vertex has no segment after it, hence 0.
        x.bulge = largeurs || k + 1 == r.colonnes ? 0 : std::tan(q.arc / 4);
        const double w = largeurs ? (*largeurs)[static_cast<size_t>(k)] : (options & 1) ? largeurEffective(q) : 0;
        x.startWidth = x.endWidth = w;
        v.push_back(x);
    }
    e->setVertices(std::move(v));
    // The elevation and thickness of the first point apply to the whole polyline.
    e->setElevation(premier.z);
    e->setThickness(premier.hauteur);
    e->setPlinegen(true);
    e->setNormal(normale());
    e->setLinetypeScale(echelle_lt);
    const S_ptgpr* a = &premier;
    e->setColorIndex(traits ? traits->color() : a->couleur);
    if (traits) {
        e->setLayer(traits->layerId());
        e->setLinetype(traits->lineTypeId());
    }
    return e;
}

cad::Entity* gpr_acad::anneau(const cad::Point3& c, double rayon, double l) const
{
    auto* e = new cad::LwPolyline;
    // Two opposite vertices with bulge 1 give two half circles. Centre x 10 and radius 2 put them
    // at 8 and 12; the width spreads evenly on both sides of the radius. The caller owns the
    // entity.
    e->setVertices({{c.x - rayon, c.y, l, l, 1}, {c.x + rayon, c.y, l, l, 1}});
    e->setClosed(true);
    e->setElevation(c.z);
    e->setThickness(courant.hauteur);
    return e;
}

bool gpr_acad::debutCercle(const cad::Point3* centre, double rayon, cad::Point3& c, double& w)
{
    // A radius of zero or less leaves the pending path, c and w untouched.
    if (rayon <= 0) return false;
    trace_chemin();
    c = centre ? *centre : cad::Point3{precedent.x, precedent.y, precedent.z};
    // This must come after the flush, which leaves the attributes of the path's last run in force.
    // A null centre means the last pen position.
    applique(&courant);
    w = (options & 1) ? largeurEffective(courant) : 0;
    return true;
}

void gpr_acad::cercle(const cad::Point3* centre, double rayon)
{
    cad::Point3 c;
    double w = 0;
    if (!debutCercle(centre, rayon, c, w) || !geometrie) return;
    if (w != 0) {
        const double f = carto ? carto->facteur : 0.1;
        // The step keeps the chord within f * 0.2 of the arc, from sagitta = r * a * a / 8. With f
        // = 0.1 and radius 1 the step is 0.4, so n is 16.
        const double pas = std::sqrt(8 * (f * 0.2) / rayon);
        const int n = std::max(4, static_cast<int>(2 * kPi / pas) + 1);
        const int rangs = courant.hauteur != 0 ? 5 : 2;
        std::vector<cad::Point3> pts;
        const double r1 = rayon - w / 2, r2 = rayon + w / 2;
        const double rayons[5] = {r1, r2, r2, r1, r1};
        const double hauts[5] = {0, 0, courant.hauteur, courant.hauteur, 0};
        for (int k = 0; k < rangs; ++k)
            for (int j = 0; j <= n; ++j) {
                const double a = 2 * kPi * j / n;
                pts.push_back(sortant({c.x + rayons[k] * std::cos(a), c.y + rayons[k] * std::sin(a), c.z + hauts[k]}));
            }
        geometrie->mesh(rangs, n + 1, pts.data());
        return;
    }
    // A thin circle must not be filled. Filling is switched back on afterwards, as reinit sets it
    // for the other output.
    if (traits) traits->setFillType(cad::FillType::Never);
    geometrie->circle(sortant(c), rayon, normale());
    if (traits) traits->setFillType(cad::FillType::Always);
}

int gpr_acad::symbole(const char* nom, const cad::Point3& point, double rotation, double sx, double sy, double sz)
{
    // _RVIDE marks an omitted z scale, which then follows the y scale.
    if (sz == _RVIDE) sz = sy;
    applique(&courant);
    cad::ObjectId bloc;
    if (!nom || idTable(&tbl_block_id, nom, baseNoms(), bloc) < 0 || !geometrie) return 0;
    cad::BlockReference ref(sortant(point), bloc);
    ref.setRotation(rotation);
    ref.setScaleFactors({sx, sy, sz});
    if (traits) {
        ref.setColorIndex(traits->color());
        ref.setLayer(traits->layerId());
    }
    geometrie->draw(&ref);
    return 1;
}

void gpr_acad::textePlace(const cad::Point3& point, const char* texte, const char* police, double hauteur,
                          double direction, double facteur_largeur, int horizontal, int vertical,
                          double inclinaison, cad::Point3& insertion, double& angle, double& largeur_texte,
                          bool& tourne) const
{
    cad::TextStyle style;
    const std::string nom = police && *police ? police : "STANDARD";
    style.loadStyleRec(baseNoms(), sys::toUtf16(nom));
    // A zero height or width factor, or an _RVIDE slant, keeps the value of the style.
    if (hauteur != 0) style.textSize = hauteur;
    if (facteur_largeur != 0) style.xScale = facteur_largeur;
    if (inclinaison != _RVIDE) style.obliquingAngle = inclinaison;
    cad::Point3 bas, haut;
    style.extents(sys::toUtf16(texte ? texte : ""), style.textSize, bas, haut);
    largeur_texte = haut.x - bas.x;
    const double h = haut.y - bas.y;
    // Horizontal 4 means centred both ways, whatever vertical was passed.
    if (horizontal == 4) {
        horizontal = 1;
        vertical = 2;
    }
    double dh = horizontal == 1 ? largeur_texte / 2 : horizontal >= 2 ? largeur_texte : 0;
    double dv = vertical == 2 ? h / 2 : vertical > 2 ? h : 0;
    angle = direction;
    tourne = false;
    const double g = carto ? carto->Gisement() : 0;
    // Text pointing away from the reading direction is turned by half a turn, and its offsets are
    // mirrored so that it covers the same box. A width of 10, right aligned at x = 0 with
    // direction pi, starts at 10 unturned and at 0 turned, covering 0 to 10 both times.
    if (lisible && std::cos(direction - g) < 0) {
        angle = direction + kPi;
        dh = largeur_texte - dh;
        dv = h - dv;
        tourne = true;
    }
    const double c = std::cos(angle), s = std::sin(angle);
    // The offsets go back along the text by dh and down across it by dv.
    insertion = {point.x - dh * c + dv * s, point.y - dh * s - dv * c, point.z};
}

double gpr_acad::texte(const cad::Point3& point, const char* t, const char* police, const char*, double hauteur,
                       double direction, double facteur_largeur, int horizontal, int vertical, double inclinaison)
{
    cad::Point3 ins;
    double angle = 0, l = 0;
    bool tourne = false;
    textePlace(point, t, police, hauteur, direction, facteur_largeur, horizontal, vertical, inclinaison, ins, angle,
               l, tourne);
    applique(&courant);
    if (geometrie)
        geometrie->text(sortant(ins), {0, 0, 1}, {std::cos(angle), std::sin(angle), 0}, hauteur,
                        facteur_largeur != 0 ? facteur_largeur : 1, inclinaison != _RVIDE ? inclinaison : 0,
                        sys::toUtf16(t ? t : ""));
    // The return value is the measured width of the text, given even when nothing is drawn.
    return l;
}

double gpr_acad::texte_ajuste(const cad::Point3& p1, const cad::Point3& p2, const char* t, const char* police,
                              const char*, double hauteur, int vertical, double inclinaison)
{
    const double d = std::hypot(p2.x - p1.x, p2.y - p1.y);
    if (d <= kTol) return 0;
    cad::TextStyle style;
    style.loadStyleRec(baseNoms(), sys::toUtf16(police && *police ? police : "STANDARD"));
    if (hauteur != 0) style.textSize = hauteur;
    style.xScale = 1;
    cad::Point3 bas, haut;
    style.extents(sys::toUtf16(t ? t : ""), style.textSize, bas, haut);
    // The width is measured at scale 1, and one text height is added as margin. With d = 50,
    // height 5 and width 20 the factor is 2: the text takes 40 and leaves 5 free at each end.
    const double facteur = d / (style.textSize + (haut.x - bas.x));
    const cad::Point3 milieu{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2, (p1.z + p2.z) / 2};
    // The resolved style height is passed on, so a height of 0 does not reach texte unless the
    // style has none.
    return texte(milieu, t, police, nullptr, style.textSize, std::atan2(p2.y - p1.y, p2.x - p1.x), facteur, 1,
                 vertical, inclinaison);
}

void gpr_acad::set_marqueur(std::int32_t m) { courant.marqueur = m; }

// Returns 1 for a known name or one found at the first try, 3 when only the second try succeeds,
// and -1 on failure with no entry stored. nom must not be null.
int gpr_acad::idTable(Cherche cherche, const char* nom, cad::Database* db, cad::ObjectId& id)
{
    // The function and the database are part of the key, since a name may exist in several tables
    // or drawings. Erased ids are passed over and looked up again.
    for (const NomConnu& c : noms_connus_)
        if (c.cherche == cherche && c.base == db && c.nom == nom && !c.id.isErased()) {
            id = c.id;
            return 1;
        }
    int r = 1;
    if (cherche(nom, &id, 0, db, nullptr) != 0) {
        if (cherche(nom, &id, 1, db, nullptr) != 0) return -1;
        r = 3;
    }
    noms_connus_.push_back({cherche, nom, db, id});
    return r;
}

int gpr_acad::set_ltype(const char* nom)
{
    cad::ObjectId id;
    const int r = idTable(&tbl_ltype_id, nom && *nom ? nom : "CONTINUOUS", baseNoms(), id);
    // On failure the previous line type stays current.
    if (r > 0) courant.ltype = id;
    return r;
}

void gpr_acad::set_ltscale(double e)
{
    echelle_lt = e;
    if (traits) {
        // The scale goes out at once, because applique does not send it.
        traits->setLineTypeScale(e);
        traits->setLineType(courant.ltype);
    }
}

double gpr_acad::ltscale() { return echelle_lt; }

int gpr_acad::set_couleur(int c, int genre)
{
    if (genre == 0) {
        courant.couleur = static_cast<std::int16_t>(c);
        // Rank 99 lets a later ranked colour replace this one; genre 1 below keeps the rank as it
        // was.
        courant.rang = 99;
    } else if (genre == 1) {
        courant.couleur = static_cast<std::int16_t>(c);
    } else {
        const char* ordre = carto ? carto->ordre_couleurs : "ZEIWCL";
        const char* ou = std::strchr(ordre, genre);
        if (ou && genre) {
            const int rang = static_cast<int>(ou - ordre) + 1;
            // A colour is taken if its letter stands no later in the order than the one in force.
            // With ZEIWCL, after I (rank 3) a C (rank 5) is refused and an E (rank 2) is taken.
            // Unknown letters change nothing.
            if (rang <= courant.rang) {
                courant.couleur = static_cast<std::int16_t>(c);
                courant.rang = static_cast<std::int16_t>(rang);
            }
        }
    }
    return courant.couleur;
}

int gpr_acad::couleur() { return courant.couleur; }

void gpr_acad::largeur(double l)
{
    const double f = carto ? carto->facteur : 0.1;
    // Widths lose their sign, and those under a thousandth of facteur count as zero.
    courant.largeur = std::fabs(l) < f * 0.001 ? 0 : std::fabs(l);
}

void gpr_acad::hauteur(double h)
{
    const double f = carto ? carto->facteur : 0.1;
    // Unlike the width, the height keeps its sign, so a path can be extruded downwards.
    courant.hauteur = std::fabs(h) < f * 0.001 ? 0 : h;
}

void gpr_acad::set_calque(const char* nom, int)
{
    cad::ObjectId id;
    if (nom && tbl_layer_id(nom, &id, 1, baseNoms()) == 0) courant.calque = id;
}

void gpr_acad::applique(const S_ptgpr* p)
{
    if (!traits || !p) p = &courant;
    if (!traits) return;
    // Attributes are sent only on a change, which matters with a call for each run;
    // attributs_changes forces them out after reinit.
    if (p->calque != donne_calque || p->couleur != donne_couleur || p->ltype != donne_ltype || attributs_changes) {
        traits->setLayer(p->calque);
        int c = p->couleur >= 256 ? 256 : p->couleur;
        // In this case the colour of the layer itself is sent instead of 256, or 7 if the layer
        // cannot be opened.
        if (c == 256 && tbl_calques_crees > 1) {
            c = 7;
            cad::ObjectPtr<cad::LayerTableRecord> l(p->calque, cad::OpenMode::Read);
            if (l) c = l->colorIndex();
        }
        traits->setColor(c);
        traits->setLineType(p->ltype);
        donne_calque = p->calque;
        // The requested colour is remembered, not the resolved one, so that the comparison above
        // works on the next call.
        donne_couleur = p->couleur;
        donne_ltype = p->ltype;
    }
    if (p->marqueur != donne_marqueur) {
        traits->setSelectionMarker(p->marqueur);
        donne_marqueur = p->marqueur;
    }
    attributs_changes = 0;
}

void gpr_acad::ajoute_entite(cad::Entity*) {}
