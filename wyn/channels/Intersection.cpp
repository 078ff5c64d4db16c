// Intersection of applications.
#include "wyn/channels/Intersection.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "fundal/strings/STR.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entity.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/Selection.h"
#include "platform/sys/msgbox.h"
#include "wyn/channels/Attributs.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/SymbolesDemande.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Cresbuf.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Epuration.h"
#include "wyn/vectorbase/Integration.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Valeurs.h"
#include "wyn/vectorbase/XData.h"

int inters_sortie = 2;
char inters_resultat[33] = "";
char inters_sources[4][33] = {"", "", "", ""};

namespace {

Application* application(const char* nom, Projet* p)
{
    if (!nom || !*nom) return nullptr;
    return reinterpret_cast<Application*>(vc_cherche(nom, 'R', p));
}

// A face: its point, the drawn polyline, its centroid block, the source
// blocks covering it and its area.
struct Face {
    int32_t point[3];
    cad::ObjectId poly, bloc;
    cad::ObjectId sources[4];
    double aire = 0;
};

// The answer to a string prompt: 1 given (or empty), 0 cancelled.
int demande(const std::string& invite, std::string& reponse)
{
    std::u16string r;
    const int rc = cad::getString(true, large(invite.c_str()), r, 100);
    if (rc == cad::RTCAN || rc == cad::RTERROR) return 0;
    reponse = etroit(r.c_str());
    return 1;
}

bool prefixe(const char* tag, const char* p)
{
    return strncasecmp(tag, p, std::strlen(p)) == 0;
}

void nom_de(cad::ObjectId id, cad::AdsName nom)
{
    nom[0] = nom[1] = 0;
    if (!id.isNull()) cad::getAdsName(nom, id);
}

_UENT* lit(cad::ObjectId id)
{
    if (id.isNull()) return nullptr;
    cad::ObjectPtr<cad::Object> o(id, cad::OpenMode::Read);
    if (!o) return nullptr;
    _UENT* r = nullptr;
    if (c_entget(o.get(), &r, 1) <= 0) e_libere(&r);
    return r;
}

struct Fusion {
    Couche* c = nullptr;
    ~Fusion()
    {
        if (c) vc_libere(c, 2);
    }
};

void intersection()
{
    Projet* p = etat_base.courant;
    if (!p || !p->integration || vc_non_vide(p->integration, 0) <= 0) {
        sys::messageBox(0, "Veuillez intégrer votre Base", "Wyn", sys::MB_OK | sys::MB_ICONINFORMATION);
        return;
    }
    char invite[160];
    std::snprintf(invite, sizeof invite, "Sortie des Vecteurs: (1) Si Contours ; (2) si Topologique <%d> : ",
                  inters_sortie);
    int sortie = inters_sortie;
    if (cad::getInt(large(invite), sortie) != cad::RTNORM) sortie = inters_sortie;
    inters_sortie = sortie;
    const bool lignes = sortie == 2;

    // Defaults from the project's applications.
    if (!application(inters_resultat, p)) {
        inters_resultat[0] = 0;
        int n = 0;
        char noms[64][33];
        for (auto* i = static_cast<ItemBase*>(p->premier); i; i = i->suivant) {
            if (i->type != 'R') continue;
            if (!inters_resultat[0]) {
                std::snprintf(inters_resultat, sizeof inters_resultat, "%s", i->nom);
            } else if (n < 64) {
                std::snprintf(noms[n++], 33, "%s", i->nom);
            }
        }
        const int debut = n > 4 ? n - 4 : 0;
        for (int k = 0; k < 4; ++k)
            std::snprintf(inters_sources[k], 33, "%s", debut + k < n ? noms[debut + k] : "");
    }
    Application* resultat = nullptr;
    for (;;) {
        std::string r;
        if (!demande("Nom du Symbole Couche résultat <" + std::string(inters_resultat) + "> ?", r)) return;
        if (!r.empty()) std::snprintf(inters_resultat, sizeof inters_resultat, "%s", r.c_str());
        if (!inters_resultat[0]) return;
        STR::Majuscules(inters_resultat);
        resultat = application(inters_resultat, p);
        if (resultat) break;
    }
    std::vector<Application*> sources;
    for (int i = 1; i <= 4; ++i) {
        std::string r;
        char question[200];
        std::snprintf(question, sizeof question, "Nom du Symbole Couche %d (Vide si Fin) <%s> ?", i, inters_sources[i - 1]);
        if (!demande(question, r)) return;
        if (!r.empty()) std::snprintf(inters_sources[i - 1], 33, "%s", r.c_str());
        STR::Majuscules(inters_sources[i - 1]);
        if (std::strlen(inters_sources[i - 1]) < 2 && sources.size() >= 2) break;
        if (Application* a = application(inters_sources[i - 1], p)) sources.push_back(a);
    }

    _print("Génèration des contours et Centroides\n");
    Couche* centres = vc_init("$PCENTRO", "*", "*", "860,861,862,45", 0, p);
    Fusion fusion;
    fusion.c = vc_init("$FUSION12", "*", "*", nullptr, 0, p);
    if (!centres || !fusion.c) return;
    Couche* F = fusion.c;
    vc_copie(F, resultat, 0, 0);
    vc_epure(F, 0, 0, 2, 2147483647);
    vc_raz(F);
    vc_dg0(F);

    const char* calque = resultat->calque[0] ? resultat->calque : "0";
    std::vector<Face> faces;
    std::vector<Vecteur*> points;
    for (int garde = 0; garde < 1000000; ++garde) {
        _UENT* poly = vc_conts(F, 3);
        if (!poly || poly == VC_FIN_CONTOURS) break;
        // Its layer first: a record on no layer is not integrated.
        std::snprintf(poly->e.calque, sizeof poly->e.calque, "%s", calque);
        Couche* tmp = vc_contour_cree(poly, 0, p);
        Face f{};
        if (tmp) vc_boite_recalcule(tmp, 1);
        const int pc = tmp ? vc_polycent(tmp, f.point, 0) : -9;
        if (!tmp || !pc) {
            if (tmp) vc_libere(tmp, 2);
            e_libere(&poly);
            continue;
        }
        std::snprintf(poly->e.calque, sizeof poly->e.calque, "%s", calque);
        va_entite_style(poly, resultat, 3);
        f.aire = std::fabs(ent_poly_surface(poly, nullptr, 0, 0));
        Vecteur* v = vect_alloue(centres, VC_POINT);
        if (v) {
            std::memcpy(reinterpret_cast<char*>(v) + offsetof(Vecteur, pts), f.point, 12);
            vect_boite_propage(v);
            vect_ecrit_code(v, 45, &f.aire);
        }
        if (!lignes) {
            if (e_make(poly) == cad::RTNORM) f.poly = e_dernier_id;
        }
        double reel[3];
        prj_base_vers_pt(reel, f.point, p);
        f.bloc = acad_insert_bloc(resultat->nom, reel, 100, 1, 1, 1, 256, calque);
        faces.push_back(f);
        points.push_back(v);
        e_libere(&poly);
        vc_libere(tmp, 2);
    }
    if (lignes) {
        // The vectors no face uses go; the network drawn as lines.
        for (Vecteur* v = vect_suivant(F, nullptr); v;) {
            Vecteur* s = vect_suivant(F, v);
            if (((v->dg[0] | v->dg[1]) & ~1) == 0) vect_supprime(v);
            v = s;
        }
        vc_raz(F);
        for (int garde = 0; garde < 1000000; ++garde) {
            _UENT* l = vc_polys(F, 1, 0, 0);
            if (!l || l == VC_FIN_CONTOURS) break;
            std::snprintf(l->e.calque, sizeof l->e.calque, "%s", calque);
            va_entite_style(l, resultat, 3);
            e_make(l);
            e_libere(&l);
        }
    }
    vc_libere(F, 2);
    fusion.c = nullptr;

    // The source blocks over the faces.
    for (size_t i = 0; i < sources.size(); ++i) {
        _print("Exploite les Centros APPLI %d : %s\n", static_cast<int>(i), sources[i]->nom);
        Cresbuf filtre;
        const std::string texte = std::string("0=INSERT;2=") + sources[i]->nom;
        filtre_depuis_texte(filtre, texte.c_str(), nullptr);
        cad::AdsName ss = {0, 0};
        std::vector<cad::ObjectId> ids;
        if (cad::ssGet(u"X", nullptr, nullptr, nullptr, filtre.head, ss) == cad::RTNORM) {
            cad::ssIds(ss, ids);
            cad::ssFree(ss);
        }
        Couche* couches[VA_COUCHES_MAX];
        const int nc = vc_couches_de(sources[i], couches);
        for (const cad::ObjectId& id : ids) {
            _UENT* b = lit(id);
            if (!b) continue;
            double ins[3];
            std::memcpy(ins, b->e.pts[0], sizeof ins);
            e_libere(&b);
            _UENT* parcelle = nullptr;
            Couche* ou = nullptr;
            for (int k = 0; k < nc && !parcelle; ++k) {
                parcelle = vc_contour_pt(couches[k], ins, 1);
                ou = couches[k];
            }
            if (!parcelle) continue;
            const double aire = std::fabs(ent_poly_surface(parcelle, nullptr, 0, 0));
            if (!parcelle->e.calque[0]) std::snprintf(parcelle->e.calque, sizeof parcelle->e.calque, "0");
            Couche* tmp = vc_contour_cree(parcelle, 0, p);
            e_libere(&parcelle);
            (void)ou;
            if (!tmp) continue;
            bool premier = true;
            for (Face& f : faces) {
                if (!vc_pinclus(tmp, f.point)) continue;
                f.sources[i] = id;
                if (premier) {
                    premier = false;
                    if (f.aire != 0 && std::fabs(f.aire - aire) < 0.1 && !f.bloc.isNull()) {
                        cad::ObjectPtr<cad::Entity> e(f.bloc, cad::OpenMode::Write);
                        cad::ObjectPtr<cad::Entity> s(id, cad::OpenMode::Read);
                        _UENT* rb = e ? nullptr : nullptr;
                        (void)rb;
                        double fr[3];
                        prj_base_vers_pt(fr, f.point, p);
                        if (e) {
                            cad::Matrix3d m = cad::Matrix3d::translation(
                                cad::Vector3(ins[0] - fr[0], ins[1] - fr[1], 0));
                            e->transformBy(m);
                        }
                    }
                }
            }
            vc_libere(tmp, 2);
        }
    }

    _print("Met à jour les attributs et XDATA\n");
    for (size_t k = 0; k < faces.size(); ++k) {
        Face& f = faces[k];
        _UENT* poly = lit(f.poly);
        _UENT* bloc = lit(f.bloc);
        int masque = 0;
        for (size_t i = 0; i < sources.size(); ++i) {
            if (f.sources[i].isNull()) {
                masque += 1 << i;
                continue;
            }
            _UENT* s = lit(f.sources[i]);
            if (!s) continue;
            for (_UENT* a = s->suivant; a && a->type == T_ATTRIB; a = a->suivant) {
                const char* tag = a->e.bloc;
                if (prefixe(tag, "SUR") || prefixe(tag, "VAL") || prefixe(tag, "DIST")) continue;
                const char* texte = a->e.texte && *a->e.texte ? a->e.texte : ".";
                if (poly) {
                    char ancien[512] = "";
                    xd_lit_texte(poly, tag, ancien, sizeof ancien);
                    std::string v = ancien[0] ? std::string(ancien) + "|" + texte : texte;
                    xd_ecrit(poly, tag, v.c_str());
                }
                if (bloc) {
                    _UENT* r = e_attrib_cherche(bloc, tag);
                    if (!r || !r->e.texte || !*r->e.texte) {
                        if (!r) {
                            r = e_ajoute(1, bloc);
                            if (r) e_copie(r, a, 3);
                        }
                        if (r) {
                            std::string v = texte;
                            e_write(r, 1, const_cast<char*>(v.c_str()));
                        }
                    } else {
                        std::string v = std::string(r->e.texte) + "|" + texte;
                        e_write(r, 1, const_cast<char*>(v.c_str()));
                    }
                }
            }
            e_libere(&s);
        }
        if (bloc) {
            e_slv_attributs(bloc, f.aire, 0, 0, 0);
            bloc->e.c62 = static_cast<int16_t>(masque);
            e_mod(bloc, 1);
        }
        if (poly) {
            poly->e.c62 = static_cast<int16_t>(masque);
            e_mod(poly, 1);
        }
        // A record's colour 0 reads as unset: a full cover is written as
        // colour 0 on the objects themselves.
        for (const cad::ObjectId& id : {f.bloc, f.poly}) {
            if (masque != 0 || id.isNull()) continue;
            cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Write);
            if (e) e->setColorIndex(0);
        }
        if (points[k]) {
            cad::AdsName n;
            nom_de(f.poly, n);
            vect_attribut_ecrit(points[k], 860, n);
            nom_de(f.bloc, n);
            vect_attribut_ecrit(points[k], 861, n);
            nom_de(f.sources[0], n);
            vect_attribut_ecrit(points[k], 862, n);
        }
        e_libere(&poly);
        e_libere(&bloc);
    }
}

}  // namespace

void SVCINTERS()
{
    try {
        intersection();
    } catch (...) {
        // Whatever went wrong, said once; the working layer is gone.
        _print("\nProbleme avec SVCINTERS");
    }
}
