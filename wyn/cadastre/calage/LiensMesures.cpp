// Measures entered in the drawing (the dialog hidden): picked pairs, links
// and number texts read back, blocking vertices, terrain points from
// texts, automatic and repointed measures, and the links drawn (a
// two-vertex polyline on "$LIENS" from the image point to the terrain
// point, with the number text " F12" at the terrain end).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fundal/geometry/angles.h"
#include "fundal/strings/NumText.h"
#include "platform/cad/Editor.h"
#include "platform/cad/EntityList.h"
#include "platform/cad/Selection.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/encoding.h"
#include "widgal/tables/CTbl.h"
#include "wyn/cadastre/calage/CalPlani.h"
#include "wyn/cadastre/calage/Fenetre.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/Symboles.h"
#include "wyn/drafting/Vues.h"
#include "wyn/host/Cresbuf.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Gardes.h"

namespace {

// Gathers pairs of image and terrain points from the drawing and stores them as measures of a
// sheet through setDataFromPoints. SaisieMesures holds the pick loop; MesuresAutomatiques,
// MesuresSelonTextes and Repointe feed it one known point at a time and stop once m_StatutSaisie
// is no longer RTNORM. AjouteLiens and AjouteLiensBloquage rebuild measures from selected entities
// instead, while DessineLiens goes the other way and draws links from stored measures. The test
// whether a point lies on the image relies on the size left by the last successful AssocieImage.
constexpr const char* kCalqueLiens = "$LIENS";

sys::Hwnd fenetreDe(CCalPlani& c)
{
    CCalPlaniFenetre* w = cal_fenetre(c);
    return w ? w->hwnd() : 0;
}

// The dialogs hidden for the picks, shown again when the scope ends.
struct Masque {
    // Filled by dial_masque and needed by dial_restaure, so the dialogs come back on each exit of
    // the scope, early returns and breaks included.
    masque_dialogues m;
    explicit Masque(CCalPlani& c) { dial_masque(m, fenetreDe(c)); }
    ~Masque() { dial_restaure(m); }
};

void modes(int grille, int accroche)
{
    cad::setVarInt(u"GRIDMODE", grille);
    cad::setVarInt(u"SNAPMODE", accroche);
}

// Both axes get the same value: a sheet scale of 500 gives a step of 50 and SNAPUNIT becomes
// 50,50.
void point2(const char16_t* nom, double v)
{
    cad::ResBuf rb;
    rb.restype = cad::RTPOINT;
    rb.resval.rpoint[0] = rb.resval.rpoint[1] = v;
    rb.resval.rpoint[2] = 0;
    cad::setVar(nom, &rb);
}

// p is written only on success, so a cancelled pick leaves the caller's value. A base point, when
// given, anchors the rubber-band line.
bool demandePoint(const double* base, const std::string& invite, double p[3])
{
    cad::Point3 b, r;
    if (base) b = {base[0], base[1], base[2]};
    const int s = cad::getPoint(base ? &b : nullptr, sys::toUtf16(invite), r);
    if (s != cad::RTNORM) return false;
    p[0] = r.x, p[1] = r.y, p[2] = r.z;
    return true;
}

// The entities of a prompted selection with a type filter, as names
// (empty: nothing selected or cancelled).
std::vector<cad::ObjectId> selection(const char16_t* invite, const char* types)
{
    std::vector<cad::ObjectId> ids;
    cad::prompt(invite);
    Cresbuf filtre;
    filtre.AddStr(0, types);
    cad::AdsName ss = {0, 0};
    if (cad::ssGet(u"", nullptr, nullptr, nullptr, filtre.head, ss) != cad::RTNORM) return ids;
    cad::ssIds(ss, ids);
    cad::ssFree(ss);
    return ids;
}

RecordGarde lit(const cad::ObjectId& id)
{
    cad::AdsName n = {0, 0};
    if (cad::getAdsName(n, id) != cad::eOk) return RecordGarde();
    return RecordGarde(AutoCAD_lit_e_s(nullptr, n, 1));
}

cad::ObjectId derniere()
{
    cad::AdsName n = {0, 0};
    cad::ObjectId id;
    if (cad::entLast(n) == cad::RTNORM) cad::getObjectId(id, n);
    return id;
}

// _RVIDE in x marks a point the record does not carry.
bool pointPose(const double* p) { return p && p[0] != _RVIDE; }

// A number text: leading blanks skipped; it must end with a digit.
bool finitParNombre(std::string& t)
{
    // The caller's string is trimmed in place: " F12" becomes "F12" and passes, "F12a" and "12 "
    // fail, and blanks alone become empty and fail.
    const size_t a = t.find_first_not_of(' ');
    t = a == std::string::npos ? std::string() : t.substr(a);
    return !t.empty() && t.back() >= '0' && t.back() <= '9';
}

// The kind whose name's first letter is c (0 none).
int genreDe(char c)
{
    for (int g = 1; g <= 4; ++g)
        if (cal_types_point[g][0] == c) return g;
    return 0;
}

// Number and kind of a number text: the kind of its first letter (0
// none); a text not beginning with a digit loses that character, the
// number is read from the start.
int numeroDe(const std::string& t, int& genre)
{
    // "F12" gives the kind of F and 12, "12" gives kind 0 and 12. Only one character is skipped,
    // so "AB12" reads as 0, which callers take as no number.
    genre = t.empty() ? 0 : genreDe(t[0]);
    const char* p = t.c_str();
    if (*p && !(*p >= '0' && *p <= '9')) ++p;
    return std::atoi(p);
}

// The text and places of a TEXT, or of an INSERT's first attribute.
struct Candidat {
    std::string texte;
    double p[2][3] = {};
    int n = 0;
    cad::ObjectId id;
};

}  // namespace

// Draws the polyline and, when a measure is given, its number text, and records the new entities
// in the measure. The result is 0 only if the polyline record or one of its vertices could not be
// allocated; a failed text or e_make still gives 1.
int cal_lien_dessine(const double image[3], const double terrain[3], int couleur, CCalPlani::CMesure* m,
                     CCalPlani::CFeuille* f)
{
    const int16_t c = static_cast<int16_t>(couleur);
    {
        RecordGarde r(e_alloc(1, nullptr));
        if (!r) return 0;
        char type[] = "POLYLINE";
        e_write(r.r, 0, type);
        // The writer trims names in place: copies.
        char calque[] = "$LIENS", ltype[] = "LINKCAD";
        e_write(r.r, 8, calque);
        e_write(r.r, 6, ltype);
        e_write(r.r, 62, &c);
        const double t[3] = {terrain[0], terrain[1], 0};
        // The order matters: AjouteLiens reads the first vertex back as the image point and the
        // second as the terrain point.
        for (const double* p : {image, t}) {
            _UENT* v = e_ajoute(2, r.r);
            if (!v) return 0;
            char sommet[] = "VERTEX";
            e_write(v, 0, sommet);
            e_write(v, 10, p);
        }
        e_complete(r.r);
        // derniere() is asked only after a successful creation; otherwise it would return some
        // unrelated entity.
        if (e_make(r.r) == cad::RTNORM && m) m->m_Lien = derniere();
    }
    if (!m) return 1;
    RecordGarde t(e_alloc(1, nullptr));
    if (!t) return 1;
    char type[] = "TEXT";
    e_write(t.r, 0, type);
    char calque[] = "$LIENS";
    e_write(t.r, 8, calque);
    e_write(t.r, 62, &c);
    const double p[3] = {terrain[0], terrain[1], 0};
    e_write(t.r, 10, p);
    e_write(t.r, 11, p);
    // One hundredth of the scale: 500 gives a height of 5, and a negative number halves it to 2.5.
    // Without a sheet the scale is taken as 1000.
    double h = (f ? f->m_Echelle : 1000) * 0.01;
    if (m->m_Numero < 0) h /= 2;
    e_write(t.r, 40, &h);
    const double largeur = 0.8;
    e_write(t.r, 41, &largeur);
    const char* genre = m->m_Genre >= 0 && m->m_Genre <= 4 ? cal_types_point[m->m_Genre] : "";
    const std::string texte = fundal::formatC(" %s%d", std::string(genre, genre[0] ? 1 : 0).c_str(), m->m_Numero);
    std::vector<char> copie(texte.begin(), texte.end());
    copie.push_back(0);
    e_write(t.r, 1, copie.data());
    if (e_make(t.r) == cad::RTNORM) m->m_Texte = derniere();
    return 1;
}

// Mode 1 picks image and terrain points, mode 2 starts from a typed terrain number, mode 3 asks
// only for the image point of a given terrain point, mode 4 asks for both with the given point as
// first base. Modes 1 and 2 repeat until cancelled; 3 and 4 do one measure. Returns the number of
// measures made.
int CCalPlani::SaisieMesures(int mode, const CElementPoint* point, CFeuille* f)
{
    m_StatutSaisie = cad::RTNORM;
    if (!f) f = FeuilleCourante(1);
    else f->AssocieImage();
    if (!f || ((mode == 3 || mode == 4) && !point)) return 0;
    int faites = 0;
    {
        Masque masque(*this);
        const double pas = f->m_Echelle / 10.0;
        point2(u"SNAPUNIT", pas);
        point2(u"GRIDUNIT", pas);
        cad::setVarInt(u"CMDECHO", 0);
        modes(0, 0);
        // Remembers whether snap was on at the end of the last terrain pick. Image picks start
        // with snap off, and this flag turns it on again for the next terrain pick.
        bool accrocheApres = false;
        for (;;) {
            modes(0, 0);
            int numero = 0, genre = PT_FIXE;
            double terrain[3] = {0, 0, 0}, image[3] = {0, 0, 0};
            bool aTerrain = false;
            if (mode == 3 || mode == 4) {
                numero = std::abs(point->m_Numero);
                genre = std::max(1, point->m_Genre);
                terrain[0] = point->X, terrain[1] = point->Y;
                aTerrain = true;
                ut_zoom_point(terrain, nullptr, 0);
            } else if (mode == 2) {
                int n = 0;
                m_StatutSaisie = cad::getInt(u"\nNo Point Terrain à prendre :", n);
                if (m_StatutSaisie != cad::RTNORM) break;
                numero = n;
                genre = PT_NUMEROTE;
                if (const CElementPoint* p = Point(n, false)) {
                    terrain[0] = p->X, terrain[1] = p->Y;
                    ut_zoom_point(terrain, nullptr, 0);
                } else {
                    if (!demandePoint(nullptr, "\nPoint Terrain Correspondant :", terrain)) {
                        m_StatutSaisie = cad::RTCAN;
                        break;
                    }
                    if (numero == 0) numero = f->NumeroLibre();
                    // The terrain point is stored before the image pick, so a cancel at the next
                    // prompt still leaves this measure with its X and Y. A typed 0 takes a free
                    // number; a number already in use updates its measure.
                    CMesure* m = f->ChercheMesure(numero);
                    if (!m) {
                        f->m_Mesures.push_back(std::make_unique<CMesure>());
                        m = f->m_Mesures.back().get();
                        m->m_Numero = numero;
                    }
                    m->m_Genre = PT_NUMEROTE;
                    m->X = terrain[0], m->Y = terrain[1];
                }
                aTerrain = true;
            }
            const std::string invite =
                f->m_Image.isNull() ? fundal::formatC("\nNo '%d' Point de départ/Graphique :", numero)
                                    : fundal::formatC("\nNo '%d' Zone:'%s' Point Image :", numero, f->NomFichier().c_str());
            if (!demandePoint(aTerrain ? terrain : nullptr, invite, image)) {
                m_StatutSaisie = cad::RTCAN;
                break;
            }
            if (mode == 1 || mode == 4) {
                if (accrocheApres) modes(1, 1);
                if (!demandePoint(image, "\nPoint Terrain Correspondant :", terrain)) {
                    m_StatutSaisie = cad::RTCAN;
                    break;
                }
                int s = 0;
                cad::getVarInt(u"SNAPMODE", s);
                accrocheApres = s != 0;
            }
            CMesure* m = setDataFromPoints(f, numero, genre, image, terrain);
            // m may be null here; the link is then drawn without a number text and nothing is
            // recorded.
            cal_lien_dessine(image, terrain, f->m_Index + 1, m, f);
            ++faites;
            if (mode == 3 || mode == 4) break;
        }
        modes(0, 0);
        // Recalculation waits until the loop has ended, so a series of picks costs one
        // computation; nothing is recomputed when no measure was made.
        if (faites) {
            if (CCalPlaniFenetre* w = cal_fenetre(*this)) w->LitChamps();
            if (m_bCalculAuto) CalculeFeuille(f, 0);
            Rafraichit(7);
        }
    }
    return faites;
}

// Two passes over the same selection: the first collects number texts, the second takes lines and
// polylines as links and looks for a number near their terrain end. A link with no matching text
// is still submitted, with number 0 and kind PT_FIXE.
int CCalPlani::AjouteLiens()
{
    CFeuille* f = FeuilleCourante(1);
    if (!f) return 0;
    std::vector<cad::ObjectId> ids;
    {
        Masque masque(*this);
        ids = selection(u"\nSelectionnez les Liens & Nos/Insert à Ajouter : ", "INSERT,LINE,TAVIKPOLY,POLYLINE,TEXT");
    }
    if (ids.empty()) return 0;
    std::vector<Candidat> candidats;
    for (size_t k = ids.size(); k-- > 0;) {
        RecordGarde r = lit(ids[k]);
        if (!r) continue;
        Candidat c;
        c.id = ids[k];
        if (r->type == T_TEXT) {
            c.texte = r->e.texte ? r->e.texte : "";
            std::memcpy(c.p[0], r->e.pts[0], sizeof c.p[0]);
            c.n = 1;
            if (pointPose(r->e.pts[1])) std::memcpy(c.p[c.n++], r->e.pts[1], sizeof c.p[0]);
        } else if (r->type == T_INSERT && r->suivant && r->suivant->genre == 1 && r->suivant->type == T_ATTRIB) {
            const _UENT* a = r->suivant;
            c.texte = a->e.texte ? a->e.texte : "";
            std::memcpy(c.p[0], pointPose(a->e.pts[1]) ? a->e.pts[1] : a->e.pts[0], sizeof c.p[0]);
            c.n = 1;
        } else {
            continue;
        }
        if (finitParNombre(c.texte)) candidats.push_back(c);
    }
    int faites = 0;
    for (size_t k = ids.size(); k-- > 0;) {
        RecordGarde r = lit(ids[k]);
        if (!r) continue;
        double image[3], terrain[3];
        if (r->type == T_LINE) {
            std::memcpy(image, r->e.pts[0], sizeof image);
            std::memcpy(terrain, r->e.pts[1], sizeof terrain);
        } else if ((r->type == T_POLYLINE || r->type == T_TAVIKPOLY) && r->suivant && r->suivant->genre == 2 &&
                   r->suivant->suivant && r->suivant->suivant->genre == 2 && r->suivant->type == T_VERTEX &&
                   r->suivant->suivant->type == T_VERTEX) {
            // Only the first two vertices count; further ones are ignored, and a polyline with
            // fewer is skipped.
            std::memcpy(image, r->suivant->v.pt, sizeof image);
            std::memcpy(terrain, r->suivant->suivant->v.pt, sizeof terrain);
        } else {
            continue;
        }
        int numero = 0, genre = PT_FIXE;
        cad::ObjectId texte;
        for (const Candidat& c : candidats) {
            bool pres = false;
            // The tolerance is 0.1 on each axis: for a terrain end at (100, 200), a text at
            // (100.05, 200) matches and one at (100.2, 200) does not.
            for (int i = 0; i < c.n; ++i)
                pres = pres || (std::fabs(c.p[i][0] - terrain[0]) < 0.1 && std::fabs(c.p[i][1] - terrain[1]) < 0.1);
            if (!pres) continue;
            int g = 0;
            const int n = numeroDe(c.texte, g);
            // A zero number does not end the search; the first nearby text with a non-zero number
            // wins and stays available to other links.
            if (n == 0) continue;
            numero = n;
            genre = g ? g : PT_FIXE;
            texte = c.id;
            break;
        }
        if (CMesure* m = setDataFromPoints(f, numero, genre, image, terrain)) {
            m->m_Lien = ids[k];
            m->m_Texte = texte;
            ++faites;
        }
    }
    if (CCalPlaniFenetre* w = cal_fenetre(*this)) w->LitChamps();
    if (m_bCalculAuto) {
        CalculeFeuille(f, 0);
        ControleProximite(f);
    }
    Rafraichit(7);
    return faites;
}

// Each vertex kept becomes a measure whose image and terrain points are equal, which ties that
// spot to its present place. NumeroLibre is asked again for each vertex, once the previous measure
// has been submitted.
int CCalPlani::AjouteLiensBloquage()
{
    CFeuille* f = FeuilleCourante(1);
    if (!f) return 0;
    std::vector<cad::ObjectId> ids;
    {
        Masque masque(*this);
        ids = selection(u"\nSelectionnez les polylignes de bloquage : ", "TAVIKPOLY,POLYLINE");
    }
    int faites = 0;
    for (size_t k = ids.size(); k-- > 0;) {
        RecordGarde r = lit(ids[k]);
        if (!r || !r->suivant || r->suivant->genre != 2) continue;
        const double* premier = r->suivant->v.pt;
        bool tete = true;
        for (_UENT* v = r->suivant; v && v->genre == 2; v = v->suivant) {
            if (v->type != T_VERTEX) continue;
            // Exact comparison: a closing vertex that repeats the first one is dropped, so A, B,
            // C, A gives three measures.
            const bool double_du_premier = !tete && v->v.pt[0] == premier[0] && v->v.pt[1] == premier[1] &&
                                           v->v.pt[2] == premier[2];
            const bool garde = tete || !double_du_premier;
            tete = false;
            if (!garde) continue;
            if (CMesure* m = setDataFromPoints(f, f->NumeroLibre(), PT_FIXE, v->v.pt, v->v.pt)) {
                m->m_Lien = ids[k];
                m->m_Texte = cad::ObjectId();
                ++faites;
            }
        }
    }
    if (m_bCalculAuto) CalculeFeuille(f, 0);
    ControleProximite(f);
    Rafraichit(7);
    return faites;
}

int CCalPlani::DessineLiens()
{
    // 8 is skipped, 11 becomes 20.
    static const int premiers[] = {1, 2, 3, 4, 5, 6, 7, 9, 10};
    cad::ObjectId calque;
    tbl_layer_id(kCalqueLiens, &calque, 1);
    int n = 0;
    for (size_t i = 0; i < m_Feuilles.size(); ++i) {
        CFeuille* f = m_Feuilles[i].get();
        // The colour follows the sheet's position, unselected sheets included, so it does not
        // change with the selection: index 7 gives 9, index 9 gives 20, index 10 gives 21.
        const int couleur = i < std::size(premiers) ? premiers[i] : static_cast<int>(20 + (i - std::size(premiers)));
        if (!f->m_Selection) continue;
        f->AssocieImage();
        // Both are tested because an image turned by 90 degrees has c[0] = 0 with c[1] non-zero.
        const bool acad = f->m_CoefAcad[0] != 0 || f->m_CoefAcad[1] != 0;
        for (const auto& m : f->m_Mesures) {
            double image[3] = {m->x, m->y, 0};
            f->VersTerrain(image, acad ? f->m_CoefAcad : nullptr);
            const double terrain[3] = {m->X, m->Y, 0};
            cal_lien_dessine(image, terrain, couleur, m.get(), f);
            ++n;
        }
    }
    return n;
}

// Turns number texts into terrain points. The point obtained for a number has its X, Y and kind
// overwritten, while a non-zero Z is kept; texts without a usable number are passed over.
int CCalPlani::PointsSelonTextes()
{
    std::vector<cad::ObjectId> ids;
    {
        Masque masque(*this);
        ids = selection(u"\nSelectionnez les Liens & Nos/Insert à Ajouter : ", "INSERT,TEXT");
    }
    int n = 0;
    for (const cad::ObjectId& id : ids) {
        RecordGarde r = lit(id);
        if (!r) continue;
        std::string t;
        double p[3];
        if (r->type == T_TEXT) {
            t = r->e.texte ? r->e.texte : "";
            std::memcpy(p, pointPose(r->e.pts[1]) ? r->e.pts[1] : r->e.pts[0], sizeof p);
        } else if (r->type == T_INSERT && r->suivant && r->suivant->genre == 1 && r->suivant->type == T_ATTRIB) {
            t = r->suivant->e.texte ? r->suivant->e.texte : "";
            // For a block the insertion point is used, not the attribute's place as in
            // AjouteLiens.
            std::memcpy(p, r->e.pts[0], sizeof p);
        } else {
            continue;
        }
        if (!finitParNombre(t)) continue;
        int genre = 0;
        const int numero = numeroDe(t, genre);
        if (numero == 0) continue;
        CElementPoint* e = Point(numero, true);
        if (!e) continue;
        e->X = p[0], e->Y = p[1];
        e->m_Genre = genre ? genre : PT_NUMEROTE;
        if (e->Z == 0) e->Z = 9999.9;
        ++n;
    }
    Rafraichit(7);
    return n;
}

namespace {

// Whether a drawing point falls on the sheet's bound image (pixels from 0
// to its width and height).
bool surImage(const CCalPlani::CFeuille& f, double x, double y)
{
    // The conversion uses this sheet's coefficients, but the size is that of the last image bound,
    // so this sheet must be the last one AssocieImage has bound. For a 4000 x 2000 image, local
    // (4000, 2000) is inside and x = -0.1 is outside.
    double p[2] = {x, y};
    f.VersLocal(p, f.m_CoefAcad);
    return p[0] >= 0 && p[0] <= cal_derniere_taille[0] && p[1] >= 0 && p[1] <= cal_derniere_taille[1];
}

}  // namespace

int CCalPlani::MesuresAutomatiques(bool plage)
{
    CFeuille* f = FeuilleCourante(1);
    if (!f) return 0;
    int mini = 0, maxi = 1000000000;
    if (plage) {
        Masque masque(*this);
        if (cad::getInt(u"\nNo Point Mini : ", mini) != cad::RTNORM) return 0;
        if (cad::getInt(u"\nNo Point Maxi : ", maxi) != cad::RTNORM) return 0;
    }
    int n = 0, i = CTbl::iBOF;
    // The points are copied first so that the pick loop does not depend on the live table while
    // recalculation and refresh run.
    std::vector<CElementPoint> points;
    while (CElement* e = m_Points->iNext(i)) points.push_back(*static_cast<CElementPoint*>(e));
    for (const CElementPoint& p : points) {
        // Numbers already measured on the sheet are skipped, so after a cancel a new run resumes
        // with the rest.
        if (p.m_Numero < mini || p.m_Numero > maxi || f->ChercheMesure(p.m_Numero)) continue;
        if (!surImage(*f, p.X, p.Y)) continue;
        n += SaisieMesures(3, &p, f);
        if (m_StatutSaisie != cad::RTNORM) break;
    }
    if (CCalPlaniFenetre* w = cal_fenetre(*this)) w->show(sys::SW_SHOW);
    return n;
}

int CCalPlani::Repointe(int mode)
{
    // The list is built before the first pick, because SaisieMesures can add or change measures,
    // which must not happen while they are being iterated.
    std::vector<std::pair<CFeuille*, CElementPoint>> a;
    for (const auto& f : m_Feuilles)
        for (const auto& m : f->m_Mesures)
            if (m->m_Selection) {
                CElementPoint p;
                p.m_Numero = std::abs(m->m_Numero);
                p.m_Genre = m->m_Genre;
                p.X = m->X, p.Y = m->Y;
                // Mode 4 starts from the image point brought into the drawing, other modes from
                // the stored terrain point.
                if (mode == 4) {
                    f->AssocieImage();
                    double q[2] = {m->x, m->y};
                    const bool acad = f->m_CoefAcad[0] != 0 || f->m_CoefAcad[1] != 0;
                    f->VersTerrain(q, acad ? f->m_CoefAcad : nullptr);
                    p.X = q[0], p.Y = q[1];
                }
                a.push_back({f.get(), p});
            }
    int n = 0;
    for (const auto& [f, p] : a) {
        // The list holds plain pointers, so each sheet is checked again before use.
        if (!Existe(f)) continue;
        n += SaisieMesures(mode, &p, f);
        if (m_StatutSaisie != cad::RTNORM) break;
    }
    return n;
}

int CCalPlani::MesuresSelonTextes()
{
    CFeuille* f = FeuilleCourante(1);
    if (!f) return 0;
    std::vector<cad::ObjectId> ids;
    {
        Masque masque(*this);
        ids = selection(u"\nSelectionnez les Nos/Insert à Traiter : ", "INSERT,TEXT");
    }
    int n = 0;
    for (const cad::ObjectId& id : ids) {
        RecordGarde r = lit(id);
        if (!r) continue;
        std::string t;
        double p[3];
        if (r->type == T_INSERT && r->suivant && r->suivant->genre == 1 && r->suivant->type == T_ATTRIB) {
            t = r->suivant->e.texte ? r->suivant->e.texte : "";
            std::memcpy(p, r->e.pts[0], sizeof p);
        } else if (r->type == T_TEXT) {
            t = r->e.texte ? r->e.texte : "";
            std::memcpy(p, pointPose(r->e.pts[1]) ? r->e.pts[1] : r->e.pts[0], sizeof p);
        } else {
            continue;
        }
        if (!finitParNombre(t) || !surImage(*f, p[0], p[1])) continue;
        // The position in the string is the kind: F 1, N 2, T 3, C 4. The tests on g rule out the
        // leading blank and the terminating zero, which strchr also finds; anything else is
        // PT_FIXE.
        const char* genres = " FNTC";
        const char* g = t.empty() ? nullptr : std::strchr(genres, t[0]);
        CElementPoint e;
        e.m_Genre = g && *g && g != genres ? static_cast<int>(g - genres) : PT_FIXE;
        e.m_Numero = std::atoi(t.c_str());
        // "12" is read directly; "F12" gives 0 at first and is read again from the second
        // character.
        if (e.m_Numero == 0 && t.size() > 1) e.m_Numero = std::atoi(t.c_str() + 1);
        e.X = p[0], e.Y = p[1];
        if (f->ChercheMesure(e.m_Numero)) continue;
        n += SaisieMesures(3, &e, f);
        if (m_StatutSaisie != cad::RTNORM) break;
    }
    return n;
}
