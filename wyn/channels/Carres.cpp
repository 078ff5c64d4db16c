// Zone squares and contour overlap.
#include "wyn/channels/Carres.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "fundal/strings/STR.h"
#include "platform/cad/ResBuf.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/channels/Objets.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Integration.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Selection.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Variables.h"

namespace {

liste_codee* liste_de(liste_codee** liste, int capacite)
{
    if (!*liste) *liste = liste_new(capacite);
    return *liste;
}

// A line or arc off the box takes no part in the faces: 224 in both marks.
int marque_hors_boite(Vecteur* v, void* parametre)
{
    const Boite* b = static_cast<const Boite*>(parametre);
    const int base = vc_type_base(v->type);
    int32_t p[2][3];
    std::memcpy(p, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts), sizeof p);
    Boite x;
    if (base == VC_LIGNE) {
        boite_ipoint(&x, p[1], 0);
    } else if (base == VC_ARC) {
        int32_t fleche;
        std::memcpy(&fleche, reinterpret_cast<const char*>(v) + offsetof(VecteurArc, fleche), sizeof fleche);
        boite_ipoint(&x, p[0], 0);
        boite_ipoint_ajoute(&x, p[1], nullptr, 0);
        boite_elargit(&x, std::abs(fleche));
    } else {
        return 1;
    }
    if (boite_intersecte(&x, b)) return 1;
    v->dg[0] = v->dg[1] = 224;
    return 2;
}

// The working set of one measure, freed on every exit.
struct Travail {
    Projet* p;
    Application* a = nullptr;
    ~Travail()
    {
        if (a) va_libere(a, 2);
    }
};

void libere_chaine(_UENT*& r)
{
    if (r) e_libere(&r);
}

}  // namespace

double vc_recouvrement(Couche* filtre, Couche* carre, int drapeaux, liste_codee** liste)
{
    if (rec_type(filtre, 81) != 'Q' || rec_type(carre, 81) != 'Q' || filtre->projet != carre->projet) return 0;
    Projet* p = filtre->projet;
    etat_contour.tol_noeud = static_cast<int32_t>(std::lround(ECH * _ecpt));
    Couche* c1 = vc_init("#COUCHE1#", "*", "*", nullptr, 0, p);
    Couche* c2 = vc_init("#COUCHE2#", "*", "*", nullptr, 0, p);
    if (!c1 || !c2) {
        for (Couche* c : {c1, c2})
            if (c) vc_libere(c, 2);
        return 0;
    }
    vc_copie(c1, filtre, 0, 0);
    vc_copie(c2, carre, 0, 0);
    int n1 = std::abs(vc_compte(c1, 0, 0)), n2 = std::abs(vc_compte(c2, 0, 0));
    const double aireFiltre = std::fabs(vc_surface(c1)), aireCarre = std::fabs(vc_surface(c2));
    if (auto* ancienne = reinterpret_cast<Application*>(vc_cherche("#APPTEMP#", 'R', p))) va_libere(ancienne, 3);
    Travail t{p};
    t.a = va_init("#APPTEMP#", -1, "#COUCHE1#,#COUCHE2#", nullptr, p);
    if (!t.a) {
        vc_libere(c1, 2);
        vc_libere(c2, 2);
        return 0;
    }
    bool croisent = false;
    {
        _UENT* cv = nullptr;
        _UENT* cn = nullptr;
        for (Vecteur* v = vect_suivant(c2, nullptr); v; v = vect_suivant(c2, v)) {
            if (vect_integre_voisins(t.a, v, cv, cn) == 0) continue;
            const int m1 = std::abs(vc_compte(c1, 0, 0)), m2 = std::abs(vc_compte(c2, 0, 0));
            if (m1 != n1 && m2 != n2) croisent = true;
            n1 = m1;
            n2 = m2;
        }
        libere_chaine(cv);
        libere_chaine(cn);
    }
    c1->signe_contour = c2->signe_contour = 1;
    double pourcentage = 0, couvert = 0;
    const bool aff = variables_generales.AFF != 0;
    if (croisent) {
        vc_boite_recalcule(c1, 1);
        vc_boite_recalcule(c2, 1);
        Boite b;
        boite_vide(&b);
        std::memcpy(b.min, c2->boite, 12);
        std::memcpy(b.max, c2->boite + 3, 12);
        boite_elargit(&b, 5);
        vc_boite_parametre(c1, nullptr, -1, 0, marque_hors_boite, &b, 1);
        vc_boite_parametre(c2, nullptr, -1, 0, marque_hors_boite, &b, 1);
        vc_raz(t.a);
        for (int garde = 0; garde < 100000; ++garde) {
            _UENT* piece = vc_conts(t.a, 1);
            if (!piece || piece == VC_FIN_CONTOURS) break;
            bool gardee = false;
            // A record on no layer is not integrated.
            if (!piece->e.calque[0]) std::snprintf(piece->e.calque, sizeof piece->e.calque, "0");
            if (Couche* c = vc_contour_cree(piece, 0, p)) {
                vc_boite_recalcule(c, 1);
                int32_t pt[3];
                if (vc_polycent(c, pt, 0.0002) == 1 && vc_pinclus(c1, pt) && vc_pinclus(c2, pt)) {
                    const double aire = std::fabs(ent_poly_surface(piece, nullptr, 0, 0));
                    pourcentage += aireCarre > 0 ? aire / aireCarre * 100 : 0;
                    if (aff) _print("%6.2f %%%c%c%c%c%c%c%c%c", pourcentage, 8, 8, 8, 8, 8, 8, 8, 8);
                    if (drapeaux & 8) couvert += aire;
                    if ((drapeaux & 1) && liste) {
                        ent_handle h;
                        eh_pose(h, piece);
                        eh_maj(h);
                        liste_ajoute(liste_de(liste, 1000), 5006, h, 5006, 16);
                        gardee = true;
                    }
                }
                vc_libere(c, 2);
            }
            if (!gardee) e_libere(&piece);
        }
        vc_raz(t.a);
    } else {
        Vecteur* v1 = vect_suivant(c1, nullptr);
        Vecteur* v2 = vect_suivant(c2, nullptr);
        EtatSelection dansFiltre;
        dansFiltre.contour = c1;
        EtatSelection dansCarre;
        dansCarre.contour = c2;
        if (v2 && vect_sel_croise(v2, &dansFiltre) == 2) {
            pourcentage = 100;
            couvert = aireCarre;
        } else if (v1 && vect_sel_croise(v1, &dansCarre) == 2) {
            pourcentage = aireCarre > 0 ? aireFiltre / aireCarre * 100 : 0;
            couvert = aireFiltre;
        } else if (aff) {
            _print(" *** HORS LIMITES ***");
        }
    }
    if ((drapeaux & 8) && liste) {
        liste_codee* l = liste_de(liste, 250);
        for (double v : {couvert, aireCarre, aireFiltre}) liste_ajoute(l, 5001, &v, 5001, 8);
    }
    if (aff && pourcentage != 0) _print("%6.2f %%", pourcentage);
    return pourcentage;
}

liste_codee* dz_fich(Couche* filtre, liste_codee* fichiers, int drapeaux, int mode, double boite[6])
{
    if (boite)
        for (int i = 0; i < 6; ++i) boite[i] = 0;
    const bool avecFiltre = filtre != DZ_SANS_FILTRE && rec_type(filtre, 81) == 'Q';
    Projet* projet = avecFiltre ? filtre->projet : etat_base.courant;
    if (avecFiltre) vc_boite_recalcule(filtre, 1);
    liste_codee* resultat = nullptr;
    const bool aff = variables_generales.AFF != 0;
    int16_t couleur = 0;
    Couche* dzdir = nullptr;
    struct Fin {
        Couche*& c;
        ~Fin()
        {
            if (c) vc_libere(c, 2);
            vb_hors_limite_muet = 0;
        }
    } fin{dzdir};
    for (const cad::ResBuf* r = liste_tete(fichiers); r; r = r->rbnext) {
        if (r->restype != cad::RTSTR || !r->resval.rstring) continue;
        std::string chemin = etroit(r->resval.rstring);
        STR::Majuscules(chemin.data());
        if (aff) _print("\n%s...  ", chemin.c_str());
        const int canal = d_libre(0, 0);
        if (canal <= 0 || d_ropen(canal, chemin.c_str(), nullptr) <= 0) {
            _print(" *** N'EXISTE PAS ***  ");
            beep_erreur();
            break;
        }
        const double* info = d_rinfo(canal);
        double lim[6];
        std::memcpy(lim, info, sizeof lim);
        if (lim[0] == 0) {
            if (aff) _print(" *** LIMITES INVALIDES  ***  ");
            d_rclose(canal);
            continue;
        }
        const double A[3] = {lim[0], lim[1], lim[2]}, B[3] = {A[0], A[1] + lim[4], A[2]},
                     C[3] = {B[0] + lim[3], B[1], A[2]}, D[3] = {A[0] + lim[3], A[1], A[2]};
        if (boite)
            for (const double* q : {A, B, C, D}) d_limites_maj(boite, q);
        double pourcentage = 0;
        bool hors = false;
        if (avecFiltre) {
            vb_hors_limite_muet = 1;
            dzdir = vc_init("#dzdir#", "*", "*", nullptr, 0, projet);
            const double* coins[5] = {A, B, C, D, A};
            for (int k = 0; dzdir && k < 4; ++k) {
                Vecteur* v = vect_alloue(dzdir, VC_LIGNE);
                if (!v) break;
                int32_t pts[2][3];
                prj_pt_vers_base(pts[0], coins[k], projet);
                prj_pt_vers_base(pts[1], coins[k + 1], projet);
                std::memcpy(reinterpret_cast<char*>(v) + offsetof(Vecteur, pts), pts, sizeof pts);
                vect_boite_propage(v);
            }
            hors = vb_hors_limite_muet == 127;
            vb_hors_limite_muet = 0;
            if (hors || !dzdir) {
                d_rclose(canal);
                continue;
            }
            vc_boite_recalcule(dzdir, 1);
            dzdir->signe_contour = 1;
            pourcentage = vc_recouvrement(filtre, dzdir, drapeaux, &resultat);
        }
        if (!(pourcentage == 0 && mode != 1 && avecFiltre)) {
            if (drapeaux & 2) liste_ajoute(liste_de(&resultat, 1000), 5005, chemin.c_str(), 5005, 0);
            if (drapeaux & 4) liste_ajoute(liste_de(&resultat, 1000), 5001, &pourcentage, 5001, 8);
        }
        if ((!avecFiltre && mode != 0) || (mode == 2 && pourcentage != 0)) {
            couleur = static_cast<int16_t>(couleur >= 15 ? 1 : couleur + 1);
            _UENT* ins = e_alloc(1, nullptr);
            if (ins) {
                ins->type = T_INSERT;
                std::snprintf(ins->e.bloc, sizeof ins->e.bloc, "CARRE");
                std::snprintf(ins->e.calque, sizeof ins->e.calque, "$ZONE");
                std::memcpy(ins->e.pts[0], A, sizeof A);
                ins->e.reels[3] = lim[3];
                ins->e.reels[4] = lim[4];
                ins->e.reels[5] = 1;
                ins->e.angles[0] = 0;
                ins->e.c62 = couleur;
                ins->e.c66 = 1;
                _UENT* att = e_ajoute(1, ins);
                if (att) {
                    att->type = T_ATTRIB;
                    std::snprintf(att->e.bloc, sizeof att->e.bloc, "NOM");
                    std::snprintf(att->e.style, sizeof att->e.style, "STANDARD");
                    std::snprintf(att->e.calque, sizeof att->e.calque, "$ZONE");
                    std::string texte = chemin;
                    e_write(att, 1, texte.data());
                    att->e.c70[2] = 5;
                    att->e.c70[4] = 0;
                    att->e.c62 = couleur;
                    const double s = std::min(lim[3], 2 * lim[4]) / 10;
                    double p1[3], p2[3], est[3];
                    pt_polaire(p1, A, std::atan(1.0), s / 4);
                    pt_polaire(est, A, 0, std::min(lim[3], 2 * lim[4]));
                    pt_polaire(p2, est, 3 * std::atan(1.0), s / 4);
                    std::memcpy(att->e.pts[0], p1, sizeof p1);
                    std::memcpy(att->e.pts[1], p2, sizeof p2);
                    att->e.reels[2] = dist2d(p1, p2) / static_cast<double>(std::max<size_t>(chemin.size(), 1)) * 1.618;
                    att->e.angles[0] = 0;
                }
                e_complete(ins);
                e_make(ins);
                e_libere(&ins);
            }
        }
        d_rclose(canal);
    }
    if (dzdir) vc_libere(dzdir, 2);
    dzdir = nullptr;
    if (aff) _print("\n");
    return resultat;
}
