// Networks of axes and linear propagation.
#include "wyn/vectorbase/Reseau.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fundal/strings/STR.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Lisp.h"
#include "widgal/sort/CTri.h"
#include "wyn/cadastre/SelectionDg.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Ecran.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/Symboles.h"
#include "wyn/host/Poignees.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/vectorbase/BaseLisp.h"
#include "wyn/vectorbase/BaseLispInterne.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Epuration.h"
#include "wyn/vectorbase/Gardes.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Variables.h"
#include "wyn/vectorbase/XData.h"

namespace {

void points(const Vecteur* v, int32_t p[2][3])
{
    // 24 bytes are two points of three 32-bit coordinates, the start at index 0 and the end at
    // index 1. Callers get a copy, so moving a point does not alter the vector.
    std::memcpy(p, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts), 24);
}

// The walk's mark of a copy, in its second mark word.
uint16_t marque(const Vecteur* v)
{
    uint16_t m;
    std::memcpy(&m, reinterpret_cast<const char*>(v) + offsetof(Vecteur, dg_sauve), sizeof m);
    return m;
}

// The mark is 1 when the walk left through the end, 2 when it left through the start, and 3 when
// nothing more can be found from this copy.
void marque(Vecteur* v, uint16_t m)
{
    std::memcpy(reinterpret_cast<char*>(v) + offsetof(Vecteur, dg_sauve), &m, sizeof m);
}

// The point from which the walk goes on at a copy: its end when it was
// left through its end (mark bit 1), else its start.
void sortie(const Vecteur* v, int32_t point[3])
{
    int32_t p[2][3];
    points(v, p);
    std::memcpy(point, p[(marque(v) & 1) ? 1 : 0], 12);
}

Projet* projetDe(void* x)
{
    return x ? static_cast<ItemBase*>(x)->projet : nullptr;
}

// The drawing entity a polyline's first vertex came from (attribute 804 of
// its source vector), read; null when none.
_UENT* entiteSource(_UENT* poly)
{
    _UENT* v = ent_poly_premier_vertex(poly);
    // Each step can fail without error: no vertex, no source handle, a handle no longer valid, a
    // record that is not a vector, or no attribute 804. The caller then simply has no entity to
    // copy from.
    if (!v || v->source[1] == 0 || !poignee_valide(v->source[1], GENRE_POIGNEE_RECORD)) return nullptr;
    auto* vect = static_cast<Vecteur*>(poignee_objet(v->source[1], GENRE_POIGNEE_RECORD));
    const int base = vect ? vc_type_base(vect->type) : 0;
    if (base < VC_POINT || base > VC_FACE4) return nullptr;
    const void* n = vect_attribut(vect, 804);
    if (!n) return nullptr;
    cad::AdsName nom;
    std::memcpy(nom, n, sizeof nom);
    if (!nom[0]) return nullptr;
    return AutoCAD_lit_e_s(nullptr, nom, 0);
}

// The nodes of the network, found again by position so that polylines meeting at a point share one
// node.
struct Noeuds {
    CTri index;
    std::vector<std::unique_ptr<reseau_noeud>> tous;
    Noeuds() { index.SetFunc("POINT2D", FonctionsTriGeneral); }
    reseau_noeud* trouve(const double pt[3])
    {
        // The key is x and y only: ends at different heights over one point share a node, which
        // keeps the z of the first. Find receives a bare pair of doubles, so x and y must stay the
        // first fields of reseau_noeud.
        const double cle[2] = {pt[0], pt[1]};
        if (auto* n = static_cast<reseau_noeud*>(index.Find(cle, 0))) return n;
        // The index holds plain pointers, so each node is allocated on its own and keeps its
        // address when the vector grows. Numbers start at 1 in the order of discovery.
        auto n = std::make_unique<reseau_noeud>(reseau_noeud{pt[0], pt[1], pt[2], 0, 0,
                                                             static_cast<int32_t>(tous.size() + 1)});
        if (!index.Insert(n.get(), 0, 1)) return nullptr;
        tous.push_back(std::move(n));
        return tous.back().get();
    }
};

void reseau(void* appli, const std::string& option, const std::string& bloc,
            const std::string& blocExt, const std::string& lien)
{
    zon_courante();
    std::unique_ptr<Noeuds> noeuds;
    // Everything about nodes depends on the node block: without its name, neither blocks for free
    // ends nor link data are produced.
    if (!bloc.empty()) noeuds = std::make_unique<Noeuds>();
    // A link named "AXE" gives the keys "AXE0" for the first end and "AXE1" for the last.
    const std::string cles[2] = {lien + "0", lien + "1"};
    const bool avecLien = !lien.empty();
    Application* a = rec_type(appli, 'R') ? static_cast<Application*>(appli) : nullptr;
    // Restarts the traversal, since vc_polys hands out one polyline a call.
    vc_raz(appli);
    for (int garde = 0; garde < 10000000; ++garde) {
        _UENT* l = vc_polys(appli, 1, 3, 1);
        // The end marker is not a record and must be caught before the guard takes ownership of l.
        if (!l || l == VC_FIN_CONTOURS) break;
        RecordGarde poly(l);
        // Copied before the link data is written below, so that the copy does not come on top of
        // it.
        if (option.find('X') != std::string::npos) {
            RecordGarde e(entiteSource(l));
            if (e) xd_copie(l, e.r);
        }
        if (a) va_entite_style(l, a, 3);
        if (noeuds) {
            _UENT* bouts[2] = {ent_poly_premier_vertex(l), ent_poly_dernier_vertex(l)};
            for (int bout = 0; bout < 2; ++bout) {
                if (!bouts[bout]) continue;
                reseau_noeud* n = noeuds->trouve(bouts[bout]->v.pt);
                if (!n) continue;
                // Bit 1 tells that a polyline begins at the node, bit 2 that one ends there. A
                // closed polyline sets both on one node and counts for two ends.
                n->drapeaux |= bout + 1;
                ++n->bouts;
                if (avecLien) xd_ecrit_wyn(l, cles[bout].c_str(), std::to_string(n->numero).c_str());
            }
        }
        // Comes last, once the style and the extended data are on the record from which the entity
        // is made.
        e_make(l);
    }
    if (noeuds) {
        noeuds->index.Rewind();
        for (auto* n = static_cast<reseau_noeud*>(noeuds->index.Next(nullptr)); n;
             n = static_cast<reseau_noeud*>(noeuds->index.Next(nullptr))) {
            // A node touched by a single polyline end is a free end of the network. Where three
            // axes meet, bouts is 3 and the ordinary block is used.
            const bool extremite = n->bouts < 2;
            const std::string& b = extremite ? blocExt : bloc;
            // Without a block for free ends, those nodes are passed over.
            if (b.empty()) continue;
            RecordGarde ins(e_alloc(1, nullptr));
            if (!ins) continue;
            ins->type = T_INSERT;
            std::snprintf(ins->e.bloc, sizeof ins->e.bloc, "%s", b.c_str());
            ins->e.pts[0][0] = n->x;
            ins->e.pts[0][1] = n->y;
            ins->e.pts[0][2] = n->z;
            ins->e.reels[3] = ins->e.reels[4] = ins->e.reels[5] = 1;
            ins->e.angles[0] = 0;
            if (variables_generales.WAU) e_wau_applique(ins.r, static_cast<const wau_jeu*>(variables_generales.WAU), 2);
            // Set after the style, so that the colour still tells free ends (2) from junctions
            // (1).
            ins->e.c62 = static_cast<int16_t>(extremite ? 2 : 1);
            if (avecLien) {
                const std::string numero = std::to_string(n->numero);
                // The block carries the node's number under the same keys as the polylines, so a
                // polyline's "0" number is found on the block where it begins and its "1" number
                // on the block where it ends.
                if (n->drapeaux & 1) xd_ecrit_wyn(ins.r, cles[0].c_str(), numero.c_str());
                if (n->drapeaux & 2) xd_ecrit_wyn(ins.r, cles[1].c_str(), numero.c_str());
            }
            e_make(ins.r);
        }
    }
    cad::prompt(u"\n");
}

}  // namespace

// Called for the vectors in the search box; returns 1 to go on and 0 to stop at the first line or
// arc with an end on the point. Vectors already taken have another type and are passed over.
int propage_trouve(Vecteur* v, void* etat)
{
    auto& e = *static_cast<EtatPropage*>(etat);
    if (v->type != VC_LIGNE && v->type != VC_ARC) return 1;
    int32_t p[2][3];
    points(v, p);
    // Outside 3D work the height tolerance is the largest 32-bit integer, so that z does not
    // prevent a match.
    const int32_t tz = variables_generales.V3D ? e.tolerance : 2147483647;
    for (int bout = 0; bout < 2; ++bout)
        if (ipt_egal(p[bout], e.point, e.tolerance, tz)) {
            e.trouve = v;
            e.bout = bout;
            return 0;
        }
    return 1;
}

// Walks depth first from a point and copies each connected line or arc into the target, returning
// the number of copies. The point is overwritten along the way. Source vectors taken are left with
// their type raised by 10, and the caller must lower it again.
int propage_lineaire(Couche* cible, void* source, int32_t point[3], int32_t tolerance)
{
    std::vector<Vecteur*> copies;
    Vecteur* courant = nullptr;
    int n = 0, reprises = 0;
    uint16_t premierSens = 0;
    const int32_t masque = vt_masque(VC_LIGNE, VC_ARC, -1);
    for (int garde = 0; garde < 100000000; ++garde) {
        EtatPropage e{{point[0], point[1], point[2]}, tolerance};
        Boite b;
        boite_ipoint(&b, point, 2);
        vc_boite_parametre(source, &b, masque, 0, propage_trouve, &e, 1);
        if (e.trouve) {
            Vecteur* s = e.trouve;
            if (variables_generales.AFF) ed_vecteur(s);
            Vecteur* c = vect_copie_vc(s, cible, tolerance);
            if (!c) break;
            c->dg[0] = c->dg[1] = 0;
            int32_t p[2][3];
            points(s, p);
            // Touched by its start, a vector is left through its end and marked 1; touched by its
            // end, it is left through its start and marked 2. The walk goes on from the opposite
            // point.
            const uint16_t m = e.bout == 0 ? 1 : 2;
            std::memcpy(point, p[e.bout == 0 ? 1 : 0], 12);
            marque(c, m);
            // Takes the vector out of later searches, which accept only the plain types; without
            // this a loop of lines would be followed endlessly.
            s->type = static_cast<uint8_t>(s->type + 10);
            ++n;
            copies.push_back(c);
            if (copies.size() == 1) premierSens = m;
            courant = c;
            continue;
        }
        // A dead end: back to the last copy not yet exhausted.
        if (courant) marque(courant, 3);
        Vecteur* suite = nullptr;
        // Searching from the last copy backwards resumes at the nearest junction, where a second
        // branch may still be waiting.
        for (size_t k = copies.size(); k-- > 0;)
            if (marque(copies[k]) != 3) {
                suite = copies[k];
                break;
            }
        if (suite) {
            courant = suite;
            sortie(suite, point);
            continue;
        }
        // Once: the other end of the starting line.
        if (copies.empty() || reprises++ > 0) break;
        courant = copies[0];
        marque(courant, premierSens == 1 ? 2 : 1);
        sortie(courant, point);
    }
    return n;
}

Couche* vc_propage(void* source, const int32_t* point)
{
    Projet* p = projetDe(source);
    if (!p || rec_type(source, 8182) == 0) return nullptr;
    Couche* propage = vc_init("_propage", "*", "*", nullptr, 0, p);
    if (!propage) return nullptr;
    ed_couleur(5, 1);
    if (point) {
        int32_t q[3] = {point[0], point[1], point[2]};
        propage_lineaire(propage, source, q, 1);
    } else {
        // Without a point, each vector not yet taken begins a new walk, so separate networks all
        // end up in the same target layer.
        for (Vecteur* v = vect_suivant(source, nullptr); v; v = vect_suivant(source, v)) {
            if (v->type != VC_LIGNE && v->type != VC_ARC) continue;
            int32_t q[2][3];
            points(v, q);
            propage_lineaire(propage, source, q[0], 1);
        }
    }
    // Gives the source its types back, whatever the walks found; vectors left raised would no
    // longer be seen as lines or arcs.
    for (Vecteur* v = vect_suivant(source, nullptr); v; v = vect_suivant(source, v))
        if (v->type == VC_LIGNE + 10 || v->type == VC_ARC + 10) v->type = static_cast<uint8_t>(v->type - 10);
    if (vc_non_vide(propage, 0) > 0) {
        Couche* rupture = vc_init("_RUPTURE", "*", "*", "62", 0, p);
        if (rupture) {
            vc_sommets(rupture, propage, 1e300, vt_masque(VC_LIGNE, VC_ARC, -1), 0, 0);
            // The display setting is switched off while the break points are cleaned up and then
            // given back as it was.
            const int8_t aff = variables_generales.AFF;
            variables_generales.AFF = 0;
            vc_epure(rupture, variables_generales.V3D, 1, 1, 1);
            variables_generales.AFF = aff;
            // A layer of break points exists afterwards only if some remain.
            if (vc_non_vide(rupture, 0) <= 0) vc_libere(rupture, 2);
        }
        return propage;
    }
    vc_libere(propage, 2);
    // Nothing was propagated, so a layer of break points left by an earlier run would no longer
    // match any result.
    if (auto* r = reinterpret_cast<Couche*>(vc_cherche("_RUPTURE", 'Q', p))) vc_libere(r, 2);
    return nullptr;
}

int S_RESEAUAXE()
{
    vclisp::Args a;
    Projet* p = etat_base.courant;
    std::string nom;
    if (!a.texte(nom) || nom == "?") return a.mauvais();
    if (variables_generales.AID) variables_generales.AID = 3;
    void* appli = nullptr;
    // An empty name means the project's current item; any other name is looked up among its
    // applications.
    if (p) appli = nom.empty() ? p->courant : vc_cherche(nom.c_str(), 'R', p);
    // At least three vectors are needed, whichever sign the count comes back with.
    if (!p || !appli || std::abs(vc_compte(appli, 0, 0)) < 3) {
        _print("Vous Devez avoir un Projet et faire l'intégration des Axes");
        return cad::retNil();
    }
    _print("Creationde Reseau d'Axes : Appli=%s", static_cast<ItemBase*>(appli)->nom);
    vc_epure(appli, 0, 0, 5, 2147483647);
    std::string option, bloc, blocExt, lien;
    // The optional texts depend on their order: each is read only if the one before it was given,
    // so a link name requires both block names, which may be empty.
    if (a.optTexte(option)) {
        if (option == "?") return a.mauvais();
        _print(" ; Option=%s", option.c_str());
        if (a.optTexte(bloc)) {
            _print(" ; Noeud=%s", bloc.c_str());
            if (a.optTexte(blocExt)) {
                _print(" ; Noeud_Ext=%s", blocExt.c_str());
                if (a.optTexte(lien)) _print(" ; LINK=%s", lien.c_str());
            }
        }
    }
    _print("\n");
    // Lets a small x ask for the copy of extended data as well, since reseau looks for a capital
    // X.
    for (char& c : option) c = static_cast<char>(STR::Chr_majuscule[static_cast<unsigned char>(c)]);
    reseau(appli, option, bloc, blocExt, lien);
    return cad::retVoid();
}

int S_VCPROPAG()
{
    vclisp::Args a;
    void* source = a.couche(8182);
    if (!source) return cad::retNil();
    a.suivant();
    int32_t ipt[3];
    const int32_t* point = nullptr;
    if ((a.type == cad::RTPOINT || a.type == cad::RT3DPOINT) && a.valeur) {
        double pt[3] = {0, 0, 0};
        // A 2D point supplies two doubles only, and z then keeps its 0.
        std::memcpy(pt, a.valeur, (a.type == cad::RTPOINT ? 2 : 3) * sizeof(double));
        // The walk compares integer base coordinates, so the drawing point is converted with the
        // project that owns the source.
        prj_pt_vers_base(ipt, pt, projetDe(source));
        point = ipt;
    } else if (!a.estFin()) {
        return a.mauvais();
    }
    Couche* c = vc_propage(source, point);
    return c ? vc_ret_lisp(c) : cad::retNil();
}
