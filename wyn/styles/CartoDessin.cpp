// The carto-line drawer: set-up from the parameters and the entity, the
// dispatch by kind (alternatives, split lines), the simple line with its
// sections, widths and offset corners, the pen value and the height labels.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "fundal/geometry/angles.h"
#include "platform/cad/Database.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Services.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/styles/CWauDrawUser.h"
#include "wyn/styles/cartolgn.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/styles/gpr_acad.h"
#include "wyn/styles/gpr_acad_entity.h"
#include "wyn/styles/tligne_compilee.h"
#include "wyn/zones/GestionZone.h"

using namespace tligne;

namespace {

// Default qualifier map: each qualifier 0 to 9 stands for itself. lgndraw swaps in a map of 0 and
// 2 while it draws the alternatives of a line.
const unsigned char kIdentite[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

// A null name becomes an empty string; a longer one is cut to its first n bytes without a message.
void coupe(std::string& cible, const char* v, size_t n)
{
    cible = v ? v : "";
    if (cible.size() > n) cible.resize(n);
}

cad::Point3 hote(const CPoint3d& p) { return {p.x, p.y, p.z}; }

// A name of a record field (at most n bytes, NUL-terminated or not).
std::string champ(const unsigned char* b, size_t o, size_t n)
{
    const char* c = reinterpret_cast<const char*>(b + o);
    return std::string(c, strnlen(c, n));
}

// The value of a vertex's width for the width record (the polyline's
// default width for a vertex without one).
double largeurVertex(const CPolyArc3D* poly, const CPolyVertex* v)
{
    const double l = v->largeur();
    return l != 0 ? l : poly->largeurDefaut();
}

}  // namespace

// --- Construction -----------------------------------------------------------

cartolgn::cartolgn(dialcarto* p) : parametres(p ? p : dialcarto_ecran), qualifs(kIdentite)
{
    // Without an argument the screen parameters serve; if those are null too, the scales start at
    // 0.1 and the user list stays empty.
    const double f = parametres ? parametres->facteur : 0.1;
    for (double& e : echelles) e = f;
    if (parametres) set_users(parametres->lgn_users);
    std::memcpy(qualifs_propres_, kIdentite, sizeof qualifs_propres_);
}

cartolgn::cartolgn(gpr_acad* r) : cartolgn(static_cast<dialcarto*>(nullptr)) { rendu = r; }

// The map pointer and the own array need valid contents first, since copie fills the own array
// only when the source uses its own.
cartolgn::cartolgn(const cartolgn& autre) : qualifs(kIdentite)
{
    std::memcpy(qualifs_propres_, kIdentite, sizeof qualifs_propres_);
    copie(autre);
}

cartolgn::~cartolgn() { std::free(texte_travail); }

// Takes over the settings, not the drawing in progress. texte_travail is left out on purpose of
// ownership: the destructor frees it, so two drawers sharing the pointer would free it twice. The
// pattern in ligne is shared by pointer.
void cartolgn::copie(const cartolgn& a)
{
    rendu = a.rendu;
    parametres = a.parametres;
    std::copy(std::begin(a.echelles), std::end(a.echelles), echelles);
    options = a.options;
    W = a.W;
    H = a.H;
    nom_ligne = a.nom_ligne;
    cle_ligne = a.cle_ligne;
    nom_calque = a.nom_calque;
    police = a.police;
    a_police = a.a_police;
    nom2 = a.nom2;
    users = a.users;
    std::copy(std::begin(a.calques), std::end(a.calques), calques);
    std::copy(std::begin(a.ltypes), std::end(a.ltypes), ltypes);
    ligne = a.ligne;
    // A source that uses its own array must not have its pointer copied: this object would then
    // read the other's memory, possibly after its end. The bytes are copied and the pointer set to
    // the array of this object.
    if (a.qualifs == a.qualifs_propres_) {
        std::memcpy(qualifs_propres_, a.qualifs_propres_, sizeof qualifs_propres_);
        qualifs = qualifs_propres_;
    } else {
        qualifs = a.qualifs;
    }
    hauteur_ref = a.hauteur_ref;
    option_hachure = a.option_hachure;
    base = a.base;
    espace = a.espace;
    // From here on the running state goes back to the start of the pattern, so a copy made in the
    // middle of a line begins afresh.
    texte_cote.clear();
    reste = 0;
    plume = 0;
    traits = 0;
    instruction = ENTETE;
    valeur9 = 0;
    valeur10[0] = valeur10[1] = 0;
}

void cartolgn::set_ligne(const char* nom) { coupe(nom_ligne, nom, 32); }
void cartolgn::set_calque(const char* nom) { coupe(nom_calque, nom, 65); }
void cartolgn::set_users(const char* u) { coupe(users, u, 65); }

// --- Pattern helpers --------------------------------------------------------

void cartolgn::oriente(double a)
{
    // The cosine and sine are kept beside the angle for point_relatif. Change A through this
    // method, or the offsets turn by the old angle; lgndraw sets all three by hand for angle 0.
    A = a;
    cosA = std::cos(a);
    sinA = std::sin(a);
}

CPoint3d cartolgn::point_relatif() const
{
    // Reads three reals of the current instruction: along the line, across it and in height. The
    // result is an offset, without P added. With both plan scales 2 and A a quarter turn, (1, 0)
    // gives (0, 2); a negative T scale mirrors the offset to the other side of the line.
    const double x = litReel(ligne, instruction + 4), y = litReel(ligne, instruction + 12),
                 z = litReel(ligne, instruction + 20);
    const double l = echelles[L], t = echelles[T];
    return {x * l * cosA - y * t * sinA, x * l * sinA + y * t * cosA, z * echelles[V]};
}

int cartolgn::etat_plume(int drapeau)
{
    // Pen value from the pattern and the low three bits of traits. With none of them set the
    // pattern's pen holds, or 2 for a raised pen that has its own screen colour. With bit 1 alone,
    // a non-zero drapeau gives the pattern's pen and a zero one gives 0 or the masked value 6.
    const bool ecran = (options & OPT_ECRAN) != 0;
    if (!(traits & 7)) {
        if (plume == 0 && parametres && parametres->couleur_haute != 0 && ecran) return 2;
        return plume;
    }
    if (drapeau) return (traits & 6) ? 0 : plume;
    if (parametres && parametres->couleur_masque != 0 && ecran) {
        // This query has a side effect: it lengthens reste by the whole segment, so the pattern
        // does not run out inside a masked segment. Calling it once more can change the drawing.
        if (longueur_segment > reste && (traits & 6)) reste += longueur_segment;
        return 6;
    }
    return 0;
}

double cartolgn::longueur_motif()
{
    // Adds the scaled lengths of the dash and gap records (codes 0, 1, 20, 21). It also rewinds
    // instruction and leaves in plume the parity of the last of them: 21 gives 1 (down), 20 gives
    // 0 (up).
    double somme = 0;
    int dernier = -1;
    if (ligne)
        for (int o = ENTETE; o < ENTETE + ZONE_MAX;) {
            const int code = lit16(ligne, o), taille = lit16(ligne, o + 2);
            // A negative code ends the pattern; a size of zero or less must end it too, as the
            // offset would no longer advance.
            if (code < 0 || taille <= 0) break;
            if (code == 0 || code == 1 || code == 20 || code == 21) {
                somme += litReel(ligne, o + 4) * echelles[L];
                dernier = code;
            }
            o += taille;
        }
    if (dernier >= 0) plume = dernier % 2;
    instruction = ENTETE;
    return somme;
}

int cartolgn::avance_motif()
{
    // Reads records until the debt in reste is paid. With reste -0.5, a record of code 1 and
    // length 20 at scale 0.1 leaves reste 1.5 and the pen down, with instruction already on the
    // next record.
    if (reste >= 0 || !ligne) return 1;
    while (reste < 0) {
        const int code = lit16(ligne, instruction), taille = lit16(ligne, instruction + 2);
        if (code < 0 || taille <= 0) {
            // At the end of the pattern the reading rewinds and stops with reste at -1. The result
            // is 1 here as well, so a caller learns of the end from reste, not from the result.
            instruction = ENTETE;
            reste = -1;
            return 1;
        }
        // A pen change has no length, so the loop goes on after it. W and H keep the pattern's own
        // values; only the renderer gets them scaled. A colour of 0 or less leaves the current
        // one.
        if (code == 101) {
            const int c = lit16(ligne, instruction + 4);
            if (c > 0 && rendu) rendu->set_couleur(c, 'C');
            W = litReel(ligne, instruction + 6);
            H = litReel(ligne, instruction + 14);
            if (rendu) {
                rendu->largeur(W * echelles[S]);
                rendu->hauteur(H * echelles[V]);
            }
        } else if (code == 0 || code == 1 || code == 20 || code == 21) {
            plume = code % 2;
            reste += litReel(ligne, instruction + 4) * echelles[L];
        }
        instruction += taille;
    }
    return 1;
}

// --- Height labels ----------------------------------------------------------

int cartolgn::place_cote(int& pv)
{
    // One label goes through three stages over several calls: counting down the distance in
    // compte_cote, opening a gap at debut_cote, then writing once the gap is long enough. The
    // result is 1 only when a label was written.
    const double h = std::fabs(cote[0]);
    if (h == 0 || texte_cote.empty()) return 0;
    // The label's length is estimated as one height per byte: "12.50" at height 2 takes 10 units.
    const double ecart = static_cast<double>(texte_cote.size()) * h;
    if (cote_ouverte_) {
        if (reste > 0.0001) {
            pv = 0;
            return 0;
        }
        // The distance is measured straight from the opening, so a bend makes it shorter than the
        // path travelled. For a label of 10 and a distance of 7, below the limit of 9, the gap
        // grows by 0.05 + 11 - 7 = 4.05 before the next try.
        const double d = std::hypot(P.x - debut_cote.x, P.y - debut_cote.y);
        if (d < 0.9 * longueur_cote_) {
            // A bend inside the gap: the label waits, the pen stays up.
            pv = 0;
            reste = 0.05 + 1.1 * longueur_cote_ - d;
            return 0;
        }
        // The symbol layer applies to the label alone; without putting the old one back the rest
        // of the line would change layer.
        const cad::ObjectId calque = rendu->courant.calque;
        rendu->courant.calque = calques[SYMBOLES];
        rendu->texte_ajuste(hote(debut_cote), hote(P), texte_cote.c_str(), a_police ? police.c_str() : nullptr,
                            nom2.c_str(), h, 2, 0);
        rendu->courant.calque = calque;
        cote_ouverte_ = false;
        compte_cote = cote[2];
        return 1;
    }
    // The label is further away than the current dash or gap reaches, so only that stretch is
    // deducted: 30 to go with reste 12 leaves 18.
    if (compte_cote > reste) {
        compte_cote -= std::max(reste, 0.0);
        return 0;
    }
    // The label falls inside the current stretch, which is cut to end exactly there: 18 to go with
    // reste 40 makes reste 18. A later call, with reste used up, opens the gap.
    if (compte_cote > 0) {
        reste = compte_cote;
        compte_cote = 0;
        return 0;
    }
    if (std::fabs(reste) > 0.0001) return 0;
    if (!nom2.empty() && nom2[0] == 'M' && dynamic_cast<gpr_acad_entity*>(rendu)) {
        // Entities get one centred text over half the label's length.
        const cad::ObjectId calque = rendu->courant.calque;
        rendu->courant.calque = calques[SYMBOLES];
        rendu->texte(hote(P), texte_cote.c_str(), a_police ? police.c_str() : nullptr, nom2.c_str(), h, A, 0.8, 4, 2,
                     0);
        rendu->courant.calque = calque;
        reste = ecart / 2;
        compte_cote = cote[2];
        return 1;
    }
    cote_ouverte_ = true;
    debut_cote = P;
    longueur_cote_ = ecart;
    reste = ecart;
    pv = 0;
    return 0;
}

// --- Sections and the simple line -------------------------------------------

void cartolgn::section(int marque, const CPoint3d& lieu, double gis, const cartolgn_variation* largeur,
                       const cartolgn_variation* epaisseur, int bout, bool inverseV)
{
    // The header holds a table of offsets from mark 240 on, four bytes each and relative to
    // ENTETE; 0 means that the line has no such section. Mark 251 is thus entry 11.
    const int o = lit32(ligne, SECTIONS + 4 * (marque - 240));
    if (o == 0) return;
    P = lieu;
    oriente(gis);
    const cad::Point3 ici = hote(P);
    // Pen state 0 moves to the place without drawing a line from the previous point.
    rendu->ajoute_point(0, &ici);
    instruction = ENTETE + o;
    // The width takes the place of the T scale, negated: a start of 2 and an end of 4 give -2, -4
    // or, at the middle (bout 2), -3. The new scales remain after the section; draw_ligne_simple
    // puts the originals back at its end.
    if (largeur)
        echelles[T] = -(bout == 0 ? largeur->debut : bout == 1 ? largeur->fin : (largeur->debut + largeur->fin) / 2);
    if (epaisseur) {
        const double v = bout == 1 ? epaisseur->fin : epaisseur->debut;
        echelles[V] = inverseV ? -v : v;
    }
    execute_motif(0);
}

void cartolgn::corps_segment(const CPolyArc3D*, cartolgn_variation* largeur, cartolgn_variation* epaisseur,
                             double gisPrec, double gisSuiv, bool suivant)
{
    // Without an offset, or when the host's line types do the work, the segment needs no corner
    // treatment.
    if (rendu->mode_rendu >= 4 || !largeur || largeur->facteur == 0) {
        draw_segment(largeur, epaisseur);
        return;
    }
    const double o1 = largeur->facteur * largeur->debut, o2 = largeur->facteur * largeur->fin;
    if (segment.m_Bulge != 0) {
        // Arcs are drawn only while the inner offsets stay within the radius.
        const double s = segment.m_Bulge > 0 ? 1 : -1;
        if (-s * o1 < segment.m_Rayon && -s * o2 < segment.m_Rayon) draw_segment(largeur, epaisseur);
        else reste -= segment.len();
        return;
    }
    const double c = segment.m_GisCorde;
    // b1 and b2 are the bearings halfway between this segment and its neighbours. The tangents
    // give how far each offset end moves along the chord: positive shortens, negative lengthens.
    // With b1 - c at minus an eighth of a turn and o1 = 1, d1 is -1 and the start moves back by 1.
    // At an open end b2 is the segment's own bearing, so a straight segment keeps its end.
    const double b1 = (gissuiv(gisPrec, segment.m_GisDebut) + segment.m_GisDebut) / 2;
    const double fin = segment.m_GisFin;
    const double b2 = suivant ? (fin + gissuiv(gisSuiv, fin)) / 2 : fin;
    const double d1 = std::tan(b1 - c) * o1, d2 = std::tan(c - b2) * o2;
    // For the length test alone, a lengthening counts for at most 2.5 times the offset, the same
    // limit that the mitres have.
    const double l1 = d1 < 0 ? std::max(d1, -2.5 * std::fabs(o1)) : d1;
    const double l2 = d2 < 0 ? std::max(d2, -2.5 * std::fabs(o2)) : d2;
    const double corde = segment.m_Corde;
    if (corde - l1 - l2 <= 0.0001) {
        reste -= corde;
        return;
    }
    const CPoint3d p1 = segment.m_Pt1, p2 = segment.m_Pt2;
    const double cb1 = std::cos(b1 - c), cb2 = std::cos(b2 - c);
    // A mitre is kept when it shortens the segment or when its point lies within 2.5 offsets of
    // the vertex, which means a cosine of at least 0.4. Sharper outer corners are cut off.
    const bool onglet1 = d1 >= 0 || (cb1 != 0 && std::fabs(o1 / cb1) <= 2.5 * std::fabs(o1));
    const bool onglet2 = d2 >= 0 || (cb2 != 0 && std::fabs(o2 / cb2) <= 2.5 * std::fabs(o2));
    CPoint3d q1 = p1, q2 = p2;
    if (onglet1) {
        q1.x += d1 * std::cos(c);
        q1.y += d1 * std::sin(c);
        // The pattern follows the moved start: a shortened segment uses up d1 in advance, a
        // lengthened one gets that length back.
        reste -= d1;
    } else {
        // The cut corner starts with the pen up at the offset point on the halfway bearing, then
        // goes to the offset point of the segment itself. The previous segment ended on that same
        // halfway point.
        const cad::Point3 a = hote(p1.polar(b1 - _100rd, o1)), b = hote(p1.polar(segment.m_GisDebut - _100rd, o1));
        rendu->ajoute_point(0, &a);
        rendu->ajoute_point(etat_plume(1), &b);
    }
    if (onglet2) {
        q2.x -= d2 * std::cos(c);
        q2.y -= d2 * std::sin(c);
    }
    const double z1 = p1.z, z2 = p2.z;
    // From here the member holds the shortened segment. Its ends get the heights of the original
    // vertices back, as the corners move in plan only.
    segment.set(q1, q2, 0.0);
    segment.m_Pt1.z = z1;
    segment.m_Pt2.z = z2;
    draw_segment(largeur, epaisseur);
    if (onglet2) {
        reste -= d2;
    } else {
        const cad::Point3 b = hote(p2.polar(b2 - _100rd, o2));
        rendu->ajoute_point(etat_plume(1), &b);
    }
}

int cartolgn::draw_ligne_simple(const CPolyArc3D* poly, int marqueurs, cartolgn_variation* largeur,
                                cartolgn_variation* epaisseur)
{
    // Answers 1 when at least one segment was drawn, -2 when segments were only skipped as
    // fictitious, 0 when there was nothing to do.
    if (!poly || poly->nbVertex() < 2 || !ligne || !rendu) return 0;
    // Sections and widths overwrite these two scales, so they are restored on leaving. The early
    // return for "#000" comes before either is changed.
    const double T0 = echelles[T], V0 = echelles[V];
    int resultat = 0;
    try {
        cartolgn_variation lDefaut, eDefaut;
        const double divL = litReel(ligne, DIVISEUR_LARGEUR), divE = litReel(ligne, DIVISEUR_EPAISSEUR);
        // A divisor in the line's header switches on widths that follow the polyline, unless the
        // caller brought its own description. The local object serves for this call alone.
        if (!largeur && divL != 0) {
            lDefaut.diviseur = divL;
            largeur = &lDefaut;
        }
        if (!epaisseur && divE != 0) {
            eDefaut.diviseur = divE;
            epaisseur = &eDefaut;
        }
        rendu->courant.calque = calques[CORPS];
        rendu->courant.ltype = ltypes[CORPS];
        const bool ltAcad = rendu->mode_rendu >= 4;
        if (ltAcad) {
            if (cle_ligne == "#000") return 0;
            if (largeur && largeur->diviseur != 0) {
                double d = poly->largeurDefaut();
                if (d == 0) d = poly->head()->largeur();
                // A polyline width of 0.5 with a divisor of 2 gives a scale of -0.25.
                if (d != 0) echelles[T] = -(d / largeur->diviseur);
            }
            std::string nom = cle_ligne;
            // A negative T scale asks for the mirrored line type, whose name carries a leading
            // "-"; BYLAYER has no such twin here.
            if (echelles[T] < 0 && nom != "BYLAYER") nom = "-" + nom;
            choisit_ltype(nom.c_str());
            ltypes[CORPS] = rendu->courant.ltype;
        }
        // Taken before any section changes the scale. It is the width of vertices that have none:
        // -0.25 becomes a width of 0.25, which section turns back into -0.25.
        const double Tseg = echelles[T];
        // -1 means not asked yet; the answer is kept for the segments that follow.
        int symboles = -1;

        reste = 0;
        instruction = ENTETE;
        plume = lit16(ligne, ENTETE) != 0 ? 1 : 0;
        cote_ouverte_ = false;
        const CPolyVertex* tete = poly->head();
        const CPolyVertex* queue = poly->tail();
        segment.set(tete, *poly->suivant(tete)->point());
        // With no vertex before the head, the line's own start bearing serves, so the first corner
        // of a straight segment has no deflection. Otherwise it is the bearing at which the
        // closing segment arrives.
        double gisPrec = segment.m_GisDebut;
        if (const CPolyVertex* avant = poly->precedent(tete)) {
            CArc3d a;
            a.set(avant, *tete->point());
            gisPrec = a.m_GisFin;
        }
        const bool ouvert = poly->suivant(queue) == nullptr;
        int n = 0, fictifs = 0;
        bool premier = true;
        CPoint3d finDernier;
        double gisFinDernier = 0;
        for (const CPolyVertex* v = tete; v;) {
            const CPolyVertex* nx = poly->suivant(v);
            if (!nx) break;
            if (ltAcad) rendu->set_ltype(nullptr);
            segment.set(v, *nx->point());
            vertex = v;
            vertex_suivant = nx;
            longueur_segment = segment.len();
            // Kept now because corps_segment may replace the segment by its shortened form, while
            // the end section 241 needs the true end. The sections of the segment are drawn before
            // its body for the same reason.
            finDernier = segment.m_Pt2;
            gisFinDernier = segment.m_GisFin;
            const bool dernierSeg = v == queue || (nx == queue && ouvert);
            double gisSuiv = 0;
            bool aSuivant = false;
            // The far-end bearing only serves the corners of offset lines.
            if (!ltAcad && largeur && largeur->facteur != 0 && !(nx == queue && ouvert)) {
                if (const CPolyVertex* nn = poly->suivant(nx)) {
                    CArc3d b;
                    b.set(nx, *nn->point());
                    gisSuiv = b.m_GisDebut;
                    aSuivant = true;
                }
            }
            ++n;
            if (marqueurs == 1) rendu->set_marqueur(n);
            else if (marqueurs == 2) rendu->set_marqueur(static_cast<std::int32_t>(v->extra));
            if (largeur) {
                // The widths start again from the default on each segment, otherwise a vertex
                // without width would inherit the previous one's. A width of 0.6 with a divisor of
                // 2 gives 0.3.
                largeur->debut = largeur->fin = -Tseg;
                if (largeur->diviseur != 0) {
                    const double a1 = largeurVertex(poly, v) / largeur->diviseur;
                    const double a2 = largeurVertex(poly, nx) / largeur->diviseur;
                    if (a1 != 0) largeur->debut = a1;
                    if (a2 != 0) largeur->fin = a2;
                }
            }
            if (epaisseur) {
                epaisseur->debut = epaisseur->fin = V0;
                if (epaisseur->diviseur != 0) {
                    if (v->epaisseur() != 0) epaisseur->debut = v->epaisseur() / epaisseur->diviseur;
                    if (nx->epaisseur() != 0) epaisseur->fin = nx->epaisseur() / epaisseur->diviseur;
                }
            }
            // The opening section is drawn even if the first segment turns out to be fictitious.
            if (premier) section(240, segment.m_Pt1, segment.m_GisDebut, largeur, epaisseur, 0);
            premier = false;
            // The map has ten entries; a larger qualifier is treated as 0. The mapped value goes
            // into the high byte: forme 2 with value 2 makes 0x0202.
            const int q = v->qualif > 9 ? 0 : v->qualif;
            traits = forme_traits(static_cast<std::int16_t>(v->forme | qualifs[q] << 8));
            const bool ecran = (options & OPT_ECRAN) != 0;
            // Bit 32 marks a fictitious segment: it is counted, not drawn, unless the screen shows
            // masked parts in a colour of their own.
            if ((traits & 32) && !(parametres && parametres->couleur_masque != 0 && ecran)) {
                ++fictifs;
            } else {
                resultat = 1;
                int couleurAvant = -1, rangAvant = 0;
                if (traits & 8) {
                    couleurAvant = rendu->couleur();
                    rangAvant = rendu->courant.rang;
                    rendu->set_couleur(1, 'I');
                }
                if ((traits & 64) && cote[0] != 0) {
                    // A writing vertex brings the next label forward.
                    if (compte_cote > 0) compte_cote = std::fabs(cote[0]);
                    else if (reste > std::fabs(cote[0])) reste = std::fabs(cote[0]);
                }
                section(249, segment.m_Pt1, segment.m_GisDebut, largeur, epaisseur, 0);
                // Section 249 belongs to vertices. Each segment draws it at its start, so only an
                // open line needs one more at its last end; a closed line would get it twice at
                // the head.
                if (dernierSeg && ouvert) section(249, segment.m_Pt2, segment.m_GisFin, largeur, epaisseur, 1);
                section(250, segment.m_Pt1, segment.m_GisDebut, largeur, epaisseur, 0, true);
                // Tested first to spare the calculation. The place is the middle of the chord,
                // which on an arc is not on the curve itself.
                if (lit32(ligne, SECTIONS + 4 * 11)) {
                    CPoint3d m((segment.m_Pt1.x + segment.m_Pt2.x) / 2, (segment.m_Pt1.y + segment.m_Pt2.y) / 2,
                               (segment.m_Pt1.z + segment.m_Pt2.z) / 2);
                    section(251, m, segment.m_GisCorde, largeur, epaisseur, 2);
                }
                section(252, segment.m_Pt2, segment.m_GisFin, largeur, epaisseur, 1);
                if (!ltAcad) {
                    corps_segment(poly, largeur, epaisseur, gisPrec, gisSuiv, aSuivant);
                } else {
                    // The small debt makes avance_motif read the pattern's first length and any
                    // pen change before it. After that reste is made huge, so that the host's line
                    // type does the dashes and the pattern does not interrupt them.
                    reste = -0.0001;
                    avance_motif();
                    if (reste < 50) plume = 1;
                    reste = 100000000;
                    // The host scale is relative to 0.1: a pattern scale of 0.2 gives 2.
                    rendu->set_ltscale(std::fabs((options & OPT_LT_LONG) ? echelles[L] : echelles[T]) / 0.1);
                    rendu->courant.ltype = ltypes[CORPS];
                    // When only bit 1 is set and the line type has symbols, the segment is drawn
                    // as an ordinary one with the variant whose name starts with "_".
                    if (traits == 1) {
                        if (symboles < 0) symboles = a_des_symboles(cle_ligne.c_str());
                        if (symboles > 0) {
                            traits = 0;
                            choisit_ltype(((echelles[T] < 0 ? "-_" : "_") + cle_ligne).c_str());
                        }
                    }
                    draw_segment(largeur, epaisseur);
                }
                // The earlier colour returns only if colour 1 is still in force; a colour that the
                // pattern chose meanwhile is left alone.
                if (couleurAvant >= 0 && rendu->couleur() == 1) {
                    rendu->set_couleur(couleurAvant, 'I');
                    rendu->courant.rang = static_cast<std::int16_t>(rangAvant);
                }
            }
            gisPrec = segment.m_GisFin;
            if (v == queue) break;
            v = nx;
            if (v == tete) break;
        }
        if (ltAcad) rendu->set_ltype(nullptr);
        if (ouvert) section(241, finDernier, gisFinDernier, largeur, epaisseur, 1);
        rendu->trace_chemin();
        if (resultat == 0 && fictifs > 0) resultat = -2;
    } catch (...) {
        dpri("\nProbleme avec cartolgn::draw_ligne_simple()");
        rendu->trace_chemin();
    }
    // Reached after an exception too, so the caller gets its scales back in either case.
    echelles[T] = T0;
    echelles[V] = V0;
    return resultat;
}

// --- Dispatch ----------------------------------------------------------------

namespace {

// A kind-3 line once or twice by the side switch of its header.
int parCotes(cartolgn* d, const CPolyArc3D* poly, int marqueurs)
{
    // 0 draws once on the side the scale already has, a negative value once with T positive, a
    // positive one once with T negative, and a value above 10000 on both sides. The scale is
    // changed in place and put back afterwards.
    const double cote = litReel(d->ligne, COTE);
    double& t = d->echelles[cartolgn::T];
    const double t0 = t;
    int r;
    if (cote == 0) {
        r = d->draw_ligne_simple(poly, marqueurs, nullptr, nullptr);
    } else if (cote > 0) {
        t = -std::fabs(t0);
        r = d->draw_ligne_simple(poly, marqueurs, nullptr, nullptr);
        if (cote > 10000) {
            t = std::fabs(t0);
            r = std::max(r, d->draw_ligne_simple(poly, marqueurs, nullptr, nullptr));
        }
    } else {
        t = std::fabs(t0);
        r = d->draw_ligne_simple(poly, marqueurs, nullptr, nullptr);
    }
    t = t0;
    return r;
}

// One part drawn is enough for 1. Otherwise the lower result wins, so -2 is not hidden by 0.
int combine(int a, int b) { return a > 0 || b > 0 ? 1 : std::min(a, b); }

}  // namespace

int lgndraw(cartolgn* d, const CPolyArc3D* poly, int marqueurs)
{
    if (!d || !poly || !d->rendu) return 0;
    try {
        // Only the running state is cleared; scales, layers and line types stay as the caller
        // prepared them, since waudraw or a split line sets them beforehand.
        d->texte_cote.clear();
        d->reste = 0;
        std::fill(std::begin(d->cote), std::end(d->cote), 0.0);
        d->compte_cote = 0;
        d->valeur9 = 0;
        d->valeur10[0] = d->valeur10[1] = 0;
        d->A = 0;
        d->cosA = 1;
        d->sinA = 0;
        d->W = d->H = 0;
        d->plume = 0;
        if (!d->base) d->base = cad::workingDatabase();
        dialcarto* p = d->parametres;
        gpr_acad* r = d->rendu;
        if (r->mode_rendu > 3 && p && p == dialcarto_ecran && !p->lt_faits) SMAJTL();
        // The search must succeed before the switch, which reads the kind from the pattern it
        // found.
        if (!p || !p->utilise_lgn || !d->trouve_tligne(nullptr, d->users.c_str())) return 0;
        r->courant.calque = d->calques[cartolgn::CORPS];
        r->courant.ltype = d->ltypes[cartolgn::CORPS];
        d->instruction = ENTETE;
        switch (lit16(d->ligne, TYPE)) {
        case 1:
            return d->draw_hachurage(poly, marqueurs);
        case 2:
            if (!p->paralleles || poly->nbVertex() < 2) return 0;
            d->draw_ligne_parallele(poly);
            return 1;
        case 3: {
            std::string noms[10];
            // Slot 0 is the line itself, slots 1 to 9 the alternatives; the slot number is the
            // vertex qualifier it serves.
            noms[0] = d->cle_ligne;
            bool alternatives = false;
            for (int k = 0; k < 9; ++k) {
                noms[k + 1] = champ(d->ligne, ALTERNATIVES + 9 * k, NOM_COURT + 1);
                alternatives = alternatives || !noms[k + 1].empty();
            }
            if (!alternatives) return parCotes(d, poly, marqueurs);
            // Each further pass starts from this copy and these attributes, as a pass changes the
            // names, the pattern and the pen.
            const cartolgn sauve(*d);
            const S_ptgpr attributs = r->courant;
            const unsigned char* carte = d->qualifs;
            unsigned char qualifs[10];
            int resultat = 0;
            for (int i = 0; i < 10; ++i) {
                if (noms[i].empty()) continue;
                // 0 marks the qualifiers drawn by this pass, 2 the others. With the names A, B, A
                // the first pass has 0 at places 0 and 2, and the repeated name is cleared so that
                // it is not drawn again; the second pass has 0 at place 1 only.
                std::fill(std::begin(qualifs), std::end(qualifs), 2);
                qualifs[i] = 0;
                for (int j = i + 1; j < 10; ++j)
                    if (!noms[j].empty() && noms[j].compare(0, 9, noms[i], 0, 9) == 0) {
                        noms[j].clear();
                        qualifs[j] = 0;
                    }
                if (i > 0) {
                    d->copie(sauve);
                    if (!d->trouve_tligne(noms[i].c_str(), d->users.c_str())) continue;
                    r->courant = attributs;
                    d->instruction = ENTETE;
                }
                // Set after copie, which would overwrite it. The array is local, so the former map
                // is put back before the return.
                d->qualifs = qualifs;
                resultat = combine(resultat, parCotes(d, poly, marqueurs));
            }
            d->qualifs = carte;
            return resultat;
        }
        case 4: {
            // Copied before the first half changes anything, so the second half starts from the
            // same scales and layers.
            cartolgn second(*d);
            CPolyArc3D p1, p2;
            CPolyArc3D* remplie = &p1;
            bool coupee = false;
            int rang = 0;
            for (const CPolyVertex* v = poly->head(); v; v = v->next()) {
                ++rang;
                CPolyVertex* w = remplie->ajouteVertex(v);
                // The second half remembers each vertex's rank in the whole polyline, so its
                // markers can give the original numbers.
                if (remplie == &p2) w->extra = rang;
                // The first vertex of form 2 ends the first half, and the next one begins the
                // second. With five vertices and the third of form 2, the halves are 1-2-3 and
                // 4-5; the segment from 3 to 4 belongs to neither.
                if (!coupee && v->forme == 2) {
                    coupee = true;
                    remplie = &p2;
                }
                if (v == poly->tail()) break;
            }
            // On a closed polyline the head is added once more, so that the closing segment goes
            // to the half being filled.
            if (const CPolyVertex* s = poly->suivant(poly->tail())) remplie->ajouteVertex(s);
            double& t = d->echelles[cartolgn::T];
            const double t0 = t;
            // The sign of the area chooses the side: zero or more gives a negative scale, less a
            // positive one.
            t = poly->getArea() >= 0 ? -std::fabs(t) : std::fabs(t);
            int resultat = d->draw_ligne_simple(&p1, 1, nullptr, nullptr);
            t = t0;
            const std::string nom2 = champ(d->ligne, NOM2, NOM_COURT + 1);
            // A cut at the last vertex can leave a single point or none, which makes no line.
            if (!nom2.empty() && p2.nbVertex() > 1) {
                r->set_couleur(lit32(d->ligne, COULEUR2), 'C');
                second.set_ligne(nom2.c_str());
                second.calques[cartolgn::CORPS] = d->calques[cartolgn::HACHURES];
                if (!d->ltypes[cartolgn::PARALLELES].isNull())
                    second.ltypes[cartolgn::CORPS] = d->ltypes[cartolgn::HACHURES];
                resultat = combine(resultat, lgndraw(&second, &p2, (d->options & 1) ? 2 : 0));
            }
            return resultat;
        }
        default:
            return 0;
        }
    } catch (...) {
        dpri("\nprobleme lgndraw Tligne=%s", d->nom_ligne.c_str());
        return -2;
    }
}

int waudraw(cartolgn* d, const CPolyArc3D* poly)
{
    if (!d || !poly || !d->rendu) return 0;
    try {
        dialcarto* p = d->parametres;
        gpr_acad* r = d->rendu;
        const double f = p ? p->facteur : 0.1;
        // Any scales set earlier on the drawer are replaced by the parameters' factor here.
        for (double& e : d->echelles) e = f;
        if (p) {
            r->carto = p;
            r->mode_rendu = p->representation;
            r->options = static_cast<std::uint8_t>(p->epaisseurs);
            d->set_users(p->lgn_users);
        }
        r->reinit();
        r->set_ltype(nullptr);
        r->set_ltscale(poly->linetypeScale());
        r->set_calque(d->nom_calque.c_str(), 0);
        // Each role starts on the layer that set_calque has just made current, so this must come
        // after it; a pattern or user string may set them apart later.
        for (cad::ObjectId& c : d->calques) c = r->courant.calque;
        cad::ObjectId continu;
        tbl_ltype_id("CONTINUOUS", &continu, 1, d->base);
        for (cad::ObjectId& l : d->ltypes) l = continu;
        d->a_police = false;
        d->police.clear();
        // With the host's line types the carto factor replaces the polyline's own line type scale
        // set above.
        if (r->mode_rendu >= 4) r->set_ltscale(f / 0.1);
        if (p) {
            r->set_couleur(p->couleur_depart, 0);
            const int c = poly->colorIndex();
            // 256 is the host's "by layer" colour index, hence the other origin letter.
            r->set_couleur(c, c == 256 ? 'L' : 'E');
        }
        const size_t dollar = d->nom_calque.find('$');
        if (dollar != std::string::npos) {
            // The layer name up to the first "$" is taken as the zone name: "AB$C" looks up "AB".
            // A result of 0 or less changes nothing.
            const int c = zone_couleur(d->nom_calque.substr(0, dollar).c_str());
            if (c > 0) r->set_couleur(c, 'Z');
        }
        // A user string that is found and not empty replaces the normal drawing; otherwise the
        // line's own pattern is drawn.
        if (p && p->utilise_wau && d->trouve_ligne_user(d->nom_ligne.c_str(), p->wau_users) && d->texte_travail &&
            *d->texte_travail) {
            CWauDrawUser u(d, poly);
            u.Init(d->texte_travail);
            u.Traite();
            // The answer is what the drawing reported in resultat, not the return value of Traite,
            // which only tells how the string ended.
            return u.resultat;
        }
        return lgndraw(d, poly, static_cast<int>(d->options & 1));
    } catch (...) {
        dpri("\nprobleme waudraw Tligne=%s", d->nom_ligne.c_str());
        return -2;
    }
}
