/*
 * Keeps numbered points in step between the drawing and the vector-base layers. ChargeSemis
 * rebuilds one layer from the texts and block insertions it reads in the drawing. semi_numerote
 * goes the other way: it walks a contour, asks semi_calque_cherche whether a vertex already has a
 * point, and if not stores one through semi_calque_ajoute and draws its mark. The two directions
 * share the counter premier_no, which semi_calque_ajoute raises and semi_numerote reads for the
 * next number.
 */
#include "wyn/cadastre/Semis.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cad/Object.h"
#include "platform/sys/window.h"
#include "wyn/cadastre/DMPC.h"
#include "wyn/cadastre/Interne.h"
#include "wyn/cadastre/SelectionDg.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Objets.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Services.h"
#include "wyn/vectorbase/Base.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Integration.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Valeurs.h"
#include "wyn/channels/Contours.h"

using namespace cadastre;

namespace {

// An entity record that frees itself.
struct Record {
    _UENT* r = nullptr;
    ~Record() { e_libere(&r); }
};

// The text of the number of a point vector (its attribute 1).
std::string texte_vecteur(Vecteur* v)
{
    const void* t = v ? vect_lit_code(v, 1) : nullptr;
    return t ? std::string(static_cast<const char*>(t)) : std::string();
}

}  // namespace

int CDMPC::ChargeSemis(int genre)
{
    if (genre != 0 && genre != 1) return 0;
    Projet* prj = ProjetDMPC(0, genre);
    if (!prj) return 0;
    // A reference to the slot, so that assigning couche below changes the document's own pointer.
    Couche*& couche = calques_semi[genre];
    if (couche) {
        // Both kinds may share one project, and so one layer record.
        for (Couche*& autre : calques_semi)
            if (&autre != &couche && autre == couche) autre = nullptr;
        // Other slots holding this same record were set to null just above; otherwise they would
        // point to freed memory.
        vc_libere(couche, 2);
        couche = nullptr;
    }
    couche = vc_init("$PointsSemi", genre == 1 ? "PTSEMI,NOSEMI" : "*", "*", "1,15", 0, prj);
    if (!couche) return 0;
    // Made again in a project another kind uses: that layer was emptied.
    for (Couche*& autre : calques_semi)
        if (&autre != &couche && autre == couche) autre = nullptr;
    const char* filtre = genre == 1 ? "X;8=*$PTSEMI,*$NOSEMI,*$NUMPT*,PTSEMI,NOSEMI" : "X;2=PTRAT*,PTCONS*,PTNUM*";
    cad::AdsName ss = {0, 0};
    // When nothing is found the new layer stays in its slot, empty, so later searches meet no
    // point of the earlier load.
    if (ss_get_filtre(filtre, ss, 0) <= 0) return 0;
    std::vector<cad::ObjectId> ids;
    ss_ids_visibles(ss, ids, 0);
    Record e;
    for (const cad::ObjectId& id : ids) {
        cad::Object* o = nullptr;
        if (cad::openObject(o, id, cad::OpenMode::Read) != cad::eOk) continue;
        const int lu = c_entget(o, &e.r, 1);
        o->close();
        if (!lu || !e.r) continue;
        if (e.r->type == T_TEXT && texte_de(e.r)) {
            // A justified text is placed by its second point, which is where semi_numerote puts
            // the vertex; the first point lies h to its left. Only a text without a second point
            // is placed by its first.
            const CPoint3d p = point_de(e.r, point_vide(e.r, 1) ? 0 : 1);
            const double t[3] = {p.x, p.y, p.z};
            semi_calque_ajoute(this, t, texte_de(e.r), couche);
        } else if (e.r->type == T_INSERT && present(e.r->suivant) && est_attrib(e.r->suivant) &&
                   texte_de(e.r->suivant)) {
            const double* p = e.r->e.pts[0];
            semi_calque_ajoute(this, p, texte_de(e.r->suivant), couche);
        }
    }
    return vc_compte(couche, 0, 0);
}

Vecteur* semi_calque_cherche(CDMPC*, const double position[3], double tolerance, Couche* couche,
                             std::string* numero)
{
    if (numero) numero->clear();
    if (!couche || !position) return nullptr;
    int32_t ipt[3];
    if (!prj_pt_vers_base(ipt, position, couche->projet)) return nullptr;
    int n = 0;
    auto* v = static_cast<Vecteur*>(vc_point(couche, ipt, nullptr, 2, tolerance, 0, &n, nullptr));
    if (v && numero) *numero = texte_vecteur(v);
    return v;
}

int semi_calque_ajoute(CDMPC* document, const double position[3], const char* numero, Couche* couche)
{
    if (!couche || !numero || !*numero || !position) return 0;
    Record e;
    e.r = e_alloc(1, nullptr);
    if (!e.r) return 0;
    e.r->type = T_POINT;
    pose_nom(e.r, 8, document && couche == document->calques_semi[0] ? "PTSDMPCN" : "NOSEMI");
    e_write(e.r, 10, position);
    e_write(e.r, 1, numero);
    int no = 0;
    // Tries atoi from each character in turn until it gives something other than 0: "S007" gives 0
    // from "S007", then 7 from "007". A text without a number leaves no at 0.
    for (const char* p = numero; *p && no == 0; ++p) no = std::atoi(p);
    // The counter only goes up, so loading points in any order ends on the highest number and the
    // next one is free.
    if (document && no > document->premier_no) {
        document->premier_no = no;
        if (document->fenetre) sys::setWindowText(sys::getDlgItem(document->fenetre, 1000), std::to_string(no));
    }
    return vc_integre_entite(e.r, couche);
}

int semi_numerote(CDMPC* document, _UENT* contour, char marque)
{
    if (!document) return 0;
    if (marque == 0) marque = 'S';
    Couche* couche = document->calques_semi[marque == '-' ? 2 : marque == '+' ? 1 : 0];
    auto* pan = reinterpret_cast<Couche*>(vc_cherche("PAN", 'Q', couche ? couche->projet : nullptr));
    if (!contour) return 0;
    double echelle = 0;
    // At a scale of 0.1 the height is 0.0015 x 1000 = 1.5; without a scale it is 0.0015 x 500 =
    // 0.75.
    const double h = std::max(0.1, 0.0015 * (dessin_echelle(echelle) && echelle > 0 ? 10000 * echelle : 500));
    int compte = 0;
    for (_UENT* v = contour->suivant; present(v) && v->type == T_VERTEX; v = v->suivant) {
        const double* p = v->v.pt;
        // A corner shared with a contour numbered earlier keeps its number. A closing vertex
        // repeated on the first is also skipped, since the point added for the first is found
        // here.
        if (semi_calque_cherche(document, p, 0, couche)) continue;
        ++compte;
        // A copy for this vertex alone: a change from "A" to "T" must not carry over to the next
        // ones. Without a "PAN" layer "A" stays "A".
        char m = marque;
        if (m == 'A' && pan) {
            int32_t ipt[3];
            Vecteur* l = prj_pt_vers_base(ipt, p, pan->projet) ? vc_vect_proche(ipt, pan, "52", 0.001) : nullptr;
            if (!l || vect_distance_point(ipt, l, nullptr) > 0.001) m = 'T';
        }
        const std::string no = std::to_string(document->premier_no + 1);
        // With premier_no at 41, mark "S" gives "S42" and "+" gives "42".
        const std::string label = m == '+' || m == '-' ? no : std::string(1, m) + no;
        semi_calque_ajoute(document, p, label.c_str(), couche);
        if (m == '+') {
            Record t;
            t.r = e_alloc(1, nullptr);
            if (!t.r) continue;
            t.r->type = T_TEXT;
            pose_nom(t.r, 8, "SEMIDMPC$NOSEMI");
            e_write(t.r, 1, label.c_str());
            const double gauche[3] = {p[0] - h, p[1], p[2]};
            e_write(t.r, 10, gauche);
            e_write(t.r, 11, p);
            e_write(t.r, 40, &h);
            const int16_t droite = 2;
            e_write(t.r, 72, &droite);
            e_make(t.r);
        } else if (m != '-') {
            Record b;
            b.r = e_alloc(1, nullptr);
            if (!b.r) continue;
            b.r->type = T_INSERT;
            pose_nom(b.r, 2, "PTNUMDMPC");
            const std::string calque = zone_nom_calque() + (m == 'A' ? "NUMPT__6" : "NUMPT__7");
            pose_nom(b.r, 8, calque);
            e_write(b.r, 10, p);
            const int16_t couleur = 1000;
            e_write(b.r, 62, &couleur);
            if (e_make(b.r) != 5100) continue;
            // The record given to e_make has no attributes, so the insertion is read back from the
            // drawing to find the attribute that takes the label. The object is closed before
            // e_smod writes the change.
            cad::Object* o = nullptr;
            if (cad::openObject(o, e_dernier_id, cad::OpenMode::Read) != cad::eOk) continue;
            Record lu;
            const int ok = c_entget(o, &lu.r, 1);
            o->close();
            if (ok && lu.r && present(lu.r->suivant) && est_attrib(lu.r->suivant)) {
                pose_texte(lu.r->suivant, label);
                e_smod(lu.r);
            }
        }
    }
    return compte;
}
