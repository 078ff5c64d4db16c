// Modes Go and Way of the edit session, the moves of the keyword handler,
// the window test and the companion's cursor.
#include <cmath>
#include <memory>

#include "fundal/geometry/CArc3d.h"
#include "fundal/geometry/angles.h"
#include "fundal/state/fVar.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/Selection.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/polyline/SegmentJig.h"
#include "wyn/polyline/spoly_edit.h"

namespace {

// OSMODE of a mode around its prompt, on every way out.
struct OsmodeMode {
    int& valeurMode;
    int utilisateur;
    explicit OsmodeMode(int& v) : valeurMode(v), utilisateur(spoly_edit::echangeOsmode(v)) {}
    ~OsmodeMode()
    {
        int courant = valeurMode;
        if (getvar_short(u"OSMODE", courant) == cad::RTNORM) valeurMode = courant;
        setvar_short(u"OSMODE", utilisateur);
    }
};

bool ouvre(spoly_edit& s) { return s.ouvreEcriture() || s.ouvreLecture(); }

// The vertex a point designates (not a snap): the start of the nearest
// segment, or the vertex after it when that one is nearer.
CPolyVertex* vertexAuPoint(CPolyArc3D* p, const CPoint3d& q)
{
    CPolyVertex* v = p->ptAtpoint(nullptr, q, 0.0001, 0, nullptr, nullptr, nullptr, nullptr);
    if (!v) return nullptr;
    CPolyVertex* n = p->suivant(v);
    if (n && n->m_Pt.dist2dTo(q) < v->m_Pt.dist2dTo(q)) v = n;
    return v;
}

CPoint3d versRepere(const CPolyArc3D* p, const CPoint3d& monde)
{
    if (!p->repere()) return monde;
    CPoint3d r;
    CPoint3d m = monde;
    p->repere()->ApplyToPt(r, &m);
    return r;
}

// The distance along the snap's segment of its point nearest to the snap.
double distanceSurSegment(CPolyArc3D* p, CPolyVertex* v, const CPoint3d& q, double* decalage)
{
    CPolyVertex* n = p->suivant(v);
    if (!n) return 0;
    CArc3d arc(v, n->m_Pt);
    CPoint3d pied;
    double a = 0, o = 0;
    arc.ptprox(q, pied, &a, &o, 1, 0);
    if (decalage) *decalage = o;
    return std::max(0.0, a);
}

}  // namespace

void spoly_curseur(const CPoint3d& monde)
{
    if (!vfVar.hModule) return;
    cad::ResBuf* l = cad::newRbString(cad::RTSTR, u"QRZ_SetCursorPos");
    cad::rbAppend(l, cad::rbPoint(cad::RT3DPOINT, monde.x, monde.y, monde.z));
    cad::rbAppend(l, cad::rbShort(cad::RTSHORT, 1));
    cad::ResBuf* r = nullptr;
    cad::invoke(l, &r);
    cad::relRb(r);
    cad::relRb(l);
}

int spoly_test_fenetre(spoly_edit& s, const CPoint3d* point)
{
    const int mode = spoly_partage.testFenetre;
    if (mode == 0) return 1;
    const bool ouvert = s.poly != nullptr;
    if (!ouvert && !s.ouvreLecture()) return 1;
    CPoint3d p;
    if (point) p = s.poly->ptSpatial(*point);
    else if (s.pvcourant) p = s.poly->vertexSpatial(s.pvcourant);
    if (!ouvert) s.ferme();
    if (mode == 1) {
        CPoint3d& d = spoly_partage.dernierTeste;
        if (p.x != d.x || p.y != d.y || p.z != d.z) {
            const double t[3] = {p.x, p.y, p.z};
            ut_zoom_point(t, nullptr, 0);
            spoly_curseur(p);
            d = p;
        }
        return 1;
    }
    // The point inside the view and an object under it.
    const cad::ViewState v = cad::currentView();
    double w = 0, h = 0;
    cad::screenSize(w, h);
    const double demiH = v.height / 2, demiL = h > 0 ? demiH * w / h : demiH;
    cad::Point3 d;
    cad::trans(pt_hote(p), 0, 2, false, d);
    if (std::fabs(d.x - v.center.x) > demiL || std::fabs(d.y - v.center.y) > demiH) return 0;
    cad::AdsName ss = {0, 0};
    const cad::Point3 q = pt_hote(p);
    if (cad::ssGet(u"", &q, nullptr, nullptr, nullptr, ss) != cad::RTNORM) return 0;
    cad::ssFree(ss);
    return 1;
}

// --- Mode Go --------------------------------------------------------------------------------

int spoly_mode_go(spoly_edit& s, int drapeaux, const char16_t* invite, int premier)
{
    if (!ouvre(s)) return 0;
    if ((s.pvnouveau || s.pvarc) && s.ouvreEcriture()) s.abandonneAttente();
    if (!s.poly && !ouvre(s)) return 0;
    if (!s.pvcourant) s.pvcourant = s.poly->head();
    if (s.troncon == 0 && !s.selectionne(s.pvcourant, kUnSegment)) {
        s.ferme();
        return 0;
    }
    s.surligne(true);
    auto jig = std::make_unique<SegmentJig>(s.poly);
    jig->setMode(4);
    s.ferme();
    int st = 0;
    bool premierPris = premier == 0 || premier == 14;
    while (s.troncon != 0 && st != 23) {
        if (!ouvre(s)) break;
        if (s.integrite()) {
            _print("\nsort du mode Go **** Erreur *****");
            s.ferme();
            st = 23;
            break;
        }
        s.trace(s.pvcourant, 0);
        jig->prepareGoWay(2, &s);
        CPolyArc3D* e = jig->entite;
        e->videVertex();
        e->ajouteVertex(s.pvcourant);
        jig->mobile = e->ajouteVertex(s.pvcourant);
        s.ferme();
        if (!premierPris) {
            st = premier;
            premierPris = true;
        } else {
            jig->setInvite(invite ? invite : u"\nMode Edit Go (Options Fonctions ou Point ; F1 ou ? ) :", u"*");
            OsmodeMode os(spoly_partage.osmodeGo);
            s.menu(2);
            st = jig->acquiert();
        }
        if (st == -4 || st == -1) {
            if (drapeaux & 4) break;
            s.troncon = 0;
            s.surligne(false);
            break;
        }
        if (st == 0) {
            if (!ouvre(s)) break;
            CPolyArc3D* p = s.poly;
            s.distDebut = 0;
            const CPoint3d q = versRepere(p, jig->acquis);
            CPolyVertex* cible = nullptr;
            if (jig->indexSnap >= 0 && (cible = p->GetIndex(static_cast<int>(jig->indexSnap)))) {
                double o = 1;
                const double a = distanceSurSegment(p, cible, q, &o);
                if (std::fabs(o) < 0.0001) {
                    if ((drapeaux & 1) && s.ouverture == 0x303 && a > 0) {
                        if (CPolyVertex* n = p->ptAtdist(cible, a, 0.0001, 7, nullptr, nullptr)) cible = n;
                    } else {
                        s.distDebut = a;
                    }
                }
            } else {
                cible = vertexAuPoint(p, q);
            }
            if (cible) {
                s.selectionne(cible, kUnSegment);
                s.surligne(true);
            }
            s.ferme();
            if (drapeaux & 4) break;
            continue;
        }
        if (st == 20) {
            if (drapeaux & 4) break;
            st = spoly_mode_way(s, 1, nullptr);
            if (st == 23) break;
            if (ouvre(s)) {
                s.selectionne(s.pvcourant, kUnSegment);
                s.surligne(true);
                s.ferme();
            }
            continue;
        }
        st = spoly_mots(s, st, jig.get(), drapeaux);
        if (st == 23) break;
    }
    s.ferme();
    return st;
}

// --- Mode Way ---------------------------------------------------------------------------------

int spoly_mode_way(spoly_edit& s, int drapeaux, const char16_t* invite)
{
    if (!ouvre(s)) return 0;
    int couleur = s.poly->colorIndex();
    if (couleur == 256) {
        couleur = 7;
        cad::ObjectPtr<cad::LayerTableRecord> c(s.poly->layerId(), cad::OpenMode::Read);
        if (c) couleur = c->colorIndex();
    }
    auto jig = std::make_unique<SegmentJig>(s.poly);
    jig->setMode(5);
    jig->prepareGoWay(couleur == 2 ? 3 : 2, &s);
    if (!s.selectionne(s.pvcourant, kUnSegment)) {
        s.ferme();
        return 0;
    }
    s.troncon = 1;
    s.ferme();
    int st = 0;
    while (s.troncon == 1 || s.troncon == -1) {
        if (!ouvre(s)) break;
        CPolyArc3D* p = s.poly;
        if (s.integrite()) {
            _print("\nsort du mode Way **** Erreur *****");
            s.ferme();
            return 23;
        }
        s.surligne(false);
        s.surligne(true);
        CPolyArc3D* e = jig->entite;
        e->videVertex();
        CPolyVertex* fin = spoly_copie_troncon(s, e, nullptr, 0, nullptr);
        jig->mobile = e->ajouteVertex(fin);
        // As the cursor first stands: the growing stretch as a band.
        const CPolyVertex* avant = jig->mobile->back();
        e->setFlags(e->head() && avant && e->head()->m_Pt.dist3dTo(avant->m_Pt) > _ecpt ? 0x101 : 0x100);
        s.ferme();
        jig->setInvite(invite ? invite : u"\nMode Way  /GTete/GFin/Back/Next/GAll/Sens (>Home,>Fin,<-,->,>Bas) : ", u"*");
        {
            OsmodeMode os(spoly_partage.osmodeWay);
            s.menu(3);
            st = jig->acquiert();
        }
        if (!ouvre(s)) break;
        p = s.poly;
        bool sortie = false;
        switch (st) {
        case 0: {
            const CPoint3d q = versRepere(p, jig->acquis);
            if (jig->indexSnap >= 0) {
                if (CPolyVertex* v = p->GetIndex(static_cast<int>(jig->indexSnap))) {
                    if (!p->suivant(v)) {
                        s.pvfin = v;
                        s.distFin = 0;
                    } else {
                        const double a = distanceSurSegment(p, v, versRepere(p, jig->pointSnap), nullptr);
                        if ((drapeaux & 1) && s.ouverture == 0x303 && a > 0) {
                            CPolyVertex* n = p->ptAtdist(v, a, 0.0001, 7, nullptr, nullptr);
                            s.pvfin = n ? n : v;
                            s.distFin = 0;
                        } else {
                            s.pvfin = v;
                            s.distFin = a;
                        }
                    }
                }
            } else if (CPolyVertex* v = vertexAuPoint(p, q)) {
                if (p->vertexSpatial(v).dist2dTo(jig->acquis) <= 5 * taille_pixel()) {
                    s.pvfin = v;
                    s.distFin = 0;
                }
            }
            s.selectionne(s.pvdebut, s.pvfin);
            s.surligne(true);
            sortie = true;
            break;
        }
        case 15:  // N
        case 16: {  // B
            CPolyVertex* x = st == 15 ? p->suivantDur(s.pvfin) : p->precedentDur(s.pvfin);
            if (x) {
                // Past the current vertex the stretch turns round.
                if (s.pvfin == s.pvcourant) s.troncon = st == 15 ? 1 : -1;
                s.pvfin = x;
                s.distFin = 0;
                s.selectionne(s.pvdebut, s.pvfin);
            }
            break;
        }
        case 17:  // GT
            s.troncon = -1;
            s.distFin = 0;
            s.selectionne(s.pvdebut, p->head());
            s.surligne(true);
            break;
        case 18:  // GF
            s.troncon = 1;
            s.distFin = 0;
            s.selectionne(s.pvdebut, nullptr);
            s.surligne(true);
            break;
        case 21:  // S
            s.troncon = -s.troncon;
            s.selectionne(s.pvdebut, s.pvfin);
            break;
        case 14:  // G
            s.selectionne(s.pvcourant, kUnSegment);
            sortie = true;
            break;
        case 19:  // GA
            s.selectionne(kToutPoly, nullptr);
            sortie = true;
            break;
        case 23:
        case 44:
            s.ferme();
            return 23;
        case -4:
            s.selectionne(s.pvcourant, kUnSegment);
            sortie = true;
            break;
        case -1:
            sortie = true;
            break;
        default:
            s.ferme();
            st = spoly_mots(s, st, jig.get(), drapeaux);
            if (st == 23) return 23;
            break;
        }
        s.ferme();
        if (sortie) break;
    }
    s.ferme();
    return st;
}

// --- The keyword handler -------------------------------------------------------------------------

int spoly_mots(spoly_edit& s, int statut, SegmentJig* jig, int drapeaux)
{
    int r = spoly_fonction(s, statut, jig);
    if (r != -100) return r;
    r = spoly_propriete(s, statut, jig, drapeaux);
    if (r != -100) return r;
    switch (statut) {
    case 15:
    case 16: {
        if (!ouvre(s)) return 0;
        CPolyArc3D* p = s.poly;
        CPolyVertex* x = s.pvcourant;
        CPolyVertex* trouve = nullptr;
        for (int k = 0; x && k <= p->nbVertex(); ++k) {
            x = statut == 15 ? p->suivant(x) : p->precedent(x);
            if (!x || x == s.pvcourant) break;
            if (x->mou()) continue;
            if (spoly_test_fenetre(s, &x->m_Pt)) {
                trouve = x;
                break;
            }
        }
        if (trouve) {
            s.selectionne(trouve, kUnSegment);
            s.surligne(true);
        }
        s.ferme();
        return trouve ? 1 : 0;
    }
    case 17:
    case 18:
    case 19: {
        if (!ouvre(s)) return 0;
        if (statut == 19) s.selectionne(kToutPoly, nullptr);
        else s.selectionne(statut == 17 ? s.poly->head() : s.poly->tail(), kUnSegment);
        s.surligne(true);
        s.ferme();
        return 1;
    }
    case 20:
        return spoly_mode_way(s, 1, nullptr);
    case 21:
        if (!ouvre(s)) return 0;
        if (s.troncon == 1 || s.troncon == -1) s.troncon = -s.troncon;
        s.selectionne(s.pvdebut, s.pvfin);
        s.surligne(true);
        s.ferme();
        return 1;
    case 23:
    case 44:
        return 23;
    case 24:
    case 25:
    case 26:
    case 27: {
        int& m = spoly_partage.testFenetre;
        m = statut == 24 ? (m + 1) % 3 : statut == 25 ? 1 : statut == 26 ? 2 : 0;
        static const char* const kTextes[] = {" pas de test fenetre ", " Zoom Centre sur point ",
                                              " Test de point dans fenetre "};
        _print("%s", kTextes[m]);
        return 1;
    }
    case 45:
        _print("\nfleches:<-,->,bas=sens,Home,End,Shift Gauche,BackSpace,Delete");
        _print("\ndeplace:/Go/Next/Back/GTete/GFin/GAll/Way/Sens/Quit/ZSwap/ZCentre/ZTest/ZRien/Undo_pt");
        _print("\nformes:/Arc/ACercle/Ligne/Clore/Ouvre/Move/MRépétitif/Tefs/Epaisseur/Hauteur/Propriétés/Zpoint/Formes");
        _print("\nfonctions:/FCoupe/FInverse/FDecale/FJoind/FPApts_Arcs/FSuprime/FReprend/FRParam_reprend/FZaltitudes/?aide");
        _print("\nDivers:/DL3d/DL2d/DC2d/DC3d/DCDecompos/DCRien/XData");
        return 1;
    default:
        return -100;
    }
}
