// Topology of surfaces: nested surfaces, surface errors, useless holes and
// heights against a second selection.
#include "wyn/vectorbase/Topologie.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/strings/NumText.h"
#include "fundal/strings/STR.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/ResBuf.h"
#include "wyn/cadastre/SelectionDg.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/Operations.h"
#include "wyn/channels/Pose.h"
#include "wyn/channels/Symboles.h"
#include "wyn/drafting/Utilitaires.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Poignees.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/vectorbase/BaseLispInterne.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Decalage.h"
#include "wyn/vectorbase/Epuration.h"
#include "wyn/vectorbase/Gardes.h"
#include "wyn/vectorbase/Integration.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Selection.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Valeurs.h"
#include "wyn/vectorbase/Variables.h"

namespace {

void aid3()
{
    if (variables_generales.AID) variables_generales.AID = 3;
}

bool surfaceS(const _UENT* r)
{
    return r && r->type == T_POLYLINE && STR::Chr_majuscule[static_cast<unsigned char>(r->e.ltype[0])] == 'S';
}

void nomDe(const _UENT* r, cad::AdsName nom)
{
    nom[0] = r->source[0];
    nom[1] = r->source[1];
}

// The two selections of S_SELIN, S_DELTROUS and S_TESTZSOL; false (after
// its line) when either is empty.
bool deuxSelections(const std::string& englobees, const std::string& englobantes, bool modifier,
                    std::vector<cad::ObjectId>& a, std::vector<cad::ObjectId>& b)
{
    _print("\n Select Entités Englobées (tester si à l'intérieur) \n");
    a = selection_visible(englobees.c_str());
    _print(modifier ? "\n Select Entités Englobantes à modifier\n" : "\n Select Entités Englobantes \n");
    b = selection_visible(englobantes.c_str());
    if (modifier)
        _print("\n Base : %d entités ; Englobées : %d ; entités Englobantes à modifier", static_cast<int>(a.size()),
               static_cast<int>(b.size()));
    else
        _print("\n Base : %d entités ; Englobées sélectionables : %d entités Englobantes", static_cast<int>(a.size()),
               static_cast<int>(b.size()));
    if (a.empty() || b.empty()) {
        _print("\n Pas d'entités à traiter ");
        return false;
    }
    return true;
}

int fin(ResultatSelection& resultat)
{
    if (resultat.nombre == 0) _print("\n Pas d'entités sélectionnées");
    else _print("\n Il y a %d entités sélectionnées", resultat.nombre);
    cad::prompt(u"\n");
    return resultat.rends();
}

// Every entity read with its sub-entities into the layer, its vectors
// carrying its name (804).
void integre(const std::vector<cad::ObjectId>& ids, Couche* couche)
{
    for (const cad::ObjectId& id : ids) {
        RecordGarde r(record_de_id(id, 1));
        if (r) vc_integre_entite(r.r, couche);
    }
}

bool memeNom(const void* a, const cad::AdsName b)
{
    int64_t n[2];
    std::memcpy(n, a, sizeof n);
    return n[0] == b[0] && n[1] == b[1];
}

// The vector a fitted vertex is linked to (vc_pose flag 4), null when none.
Vecteur* vecteurLie(const _UENT* vertex)
{
    poignee n = 0;
    std::memcpy(&n, vertex->v.extra, sizeof n);
    if (n == 0 || !poignee_valide(n, GENRE_POIGNEE_RECORD)) return nullptr;
    auto* v = static_cast<Vecteur*>(poignee_objet(n, GENRE_POIGNEE_RECORD));
    const int base = v ? vc_type_base(v->type) : 0;
    return base >= VC_POINT && base <= VC_FACE4 ? v : nullptr;
}

// One side of a vector used: 2 the first time, 2 and 4 from the second.
void marqueUsage(uint8_t& cote)
{
    cote |= (cote & 2) ? 6 : 2;
}

void erreurs_surfaces(const std::string& ltypeContour, const std::string& ltypeLigne, const std::string& calque,
                      const std::string* filtre)
{
    ProjetTemporaire temporaire("$ERRSURF$");
    VariablesGardees gardees(2);
    Projet* projet = etat_base.courant;
    void* source = nullptr;
    int entites = 0, manques = 0;
    if (filtre) {
        _print("\n Select Entités à Vérifier \n");
        const std::vector<cad::ObjectId> ids = selection_visible(filtre->c_str());
        entites = static_cast<int>(ids.size());
        _print("\n Base : %d entités à vérifier", entites);
        projet = temporaire.p;
        if (!projet) return;
        Couche* base = vc_init("VCBASE", "*", "*", "6", 0, projet);
        Application* tout = va_init("TOUT", vt_masque(52, 53, -1), "VCBASE", nullptr, projet);
        if (!base || !tout) return;
        tout->itg = 1;
        tout->tolerance = 0.0002;
        tout->nbc = 2000;
        source = tout;
        std::vector<RecordGarde> records;
        for (const cad::ObjectId& id : ids) {
            _UENT* r = record_de_id(id, 1);
            if (!r) continue;
            records.emplace_back(r);
            e_complete(r);
            vc_integre_entite(r, tout);
        }
        vc_epure(tout, 0, 0, 10, 10);
        vc_dg0(tout);
        const double tolerance = tout->tolerance;
        for (RecordGarde& g : records) {
            _UENT* r = g.r;
            if (r->type != T_POLYLINE) continue;
            e_poly_seqend(r);
            if (r->e.ltype[0] == 'S' && ent_poly_surface(r, nullptr, 0, 0) < 0) ent_poly_inverse(r);
            vc_pose(tout, r, 15, tolerance, 0);
            for (_UENT* v = ent_poly_premier_vertex(r); v && v->genre == 2 && v->type == T_VERTEX; v = v->suivant) {
                _UENT* s = v->suivant;
                if (!s || s->genre != 2 || s->type != T_VERTEX) break;
                if (std::hypot(s->v.pt[0] - v->v.pt[0], s->v.pt[1] - v->v.pt[1]) < tolerance) continue;
                Vecteur* lie = vecteurLie(v);
                if (!lie) {
                    ++manques;
                    mprintf("$G$\n Err : %.2f,%.2f >> %.2f,%.2f", v->v.pt[0], v->v.pt[1], s->v.pt[0], s->v.pt[1]);
                    continue;
                }
                marqueUsage(lie->dg[(v->v.drapeaux & 512) ? 1 : 0]);
            }
        }
    } else {
        source = projet ? projet->courant : nullptr;
    }
    if (!projet || !source) return;
    Couche* ext = vc_init("$VCEXT", "*", "*", "6", 0, projet);
    if (!ext) return;
    vc_boite_parametre(source, nullptr, vt_masque(52, 53, -1), 0, vect_faux_copie, ext, 1);
    vc_epure(ext, 0, 0, 5, 5);
    vc_dg0(ext);
    vc_raz(ext);

    const std::string zon = variables_generales.ZON;
    zon_courante();
    struct ZonRendue {
        const std::string& z;
        ~ZonRendue() { std::snprintf(variables_generales.ZON, sizeof variables_generales.ZON, "%s", z.c_str()); }
    } zonRendue{zon};
    const bool calqueDuStyle = calque.empty() || calque == "*";
    std::string calqueDessin = calqueDuStyle ? "" : calque;
    bool premier = true;
    const auto dessine = [&](_UENT* c, const std::string& ltype) {
        std::snprintf(c->e.ltype, sizeof c->e.ltype, "%s", ltype.c_str());
        if (calqueDuStyle && premier) {
            if (variables_generales.WAU)
                e_wau_applique(c, static_cast<const wau_jeu*>(variables_generales.WAU), 2);
            calqueDessin = c->e.calque;
        }
        premier = false;
        std::snprintf(c->e.calque, sizeof c->e.calque, "%s", calqueDessin.c_str());
        c->e.c62 = 230;
        e_complete(c);
        e_make(c);
    };
    int contours = 0, lignes = 0;
    bool aucunNeFerme = false;
    for (int garde = 0; garde < 1000000; ++garde) {
        _UENT* c = vc_conts(ext, 1);
        if (!c) break;
        if (c == VC_FIN_CONTOURS) {
            aucunNeFerme = true;
            break;
        }
        RecordGarde g(c);
        dessine(c, ltypeContour);
        ++contours;
    }
    if (aucunNeFerme) {
        vc_sel_dg0(ext);
        vc_sel_inv(ext, nullptr, -1, 0);
        vc_extrait_sel(nullptr, ext, 1);
        vc_raz(ext);
    }
    for (int garde = 0; garde < 1000000; ++garde) {
        _UENT* l = vc_polys(ext, 1, 0, 1);
        if (!l || l == VC_FIN_CONTOURS) break;
        RecordGarde g(l);
        dessine(l, ltypeLigne);
        ++lignes;
    }
    _print("\n %d entités : %d Segments non trouvés ; %d Erreurs Contour ; %d Erreurs Poly \n", entites, manques,
           contours, lignes);
    cad::prompt(u"\n");
}

// --- S_DELTROUS.

void trous(const std::vector<cad::ObjectId>& remplissages, const std::vector<cad::ObjectId>& surfaces,
           ResultatSelection& resultat)
{
    ProjetTemporaire temporaire("$DELTROUS$");
    Projet* p = temporaire.p;
    if (!p) return;
    Couche* base = vc_init("VCBASE", "*", "*", "804,40", 0, p);
    if (!base) return;
    integre(remplissages, base);
    for (const cad::ObjectId& id : surfaces) {
        RecordGarde r(record_de_id(id, 1));
        if (!r || !surfaceS(r.r)) continue;
        cad::AdsName soi;
        nomDe(r.r, soi);
        std::vector<_UENT*> anneaux;
        e_poly_decoupe(r.r, anneaux);
        // The pieces beyond the first are ours until they are joined back.
        struct Pieces {
            std::vector<_UENT*>& a;
            ~Pieces()
            {
                for (size_t k = 1; k < a.size(); ++k)
                    if (a[k]) e_libere(&a[k]);
            }
        } pieces{anneaux};
        if (anneaux.size() < 2) continue;
        bool retire = false;
        for (size_t k = anneaux.size(); k-- > 0;) {
            _UENT* anneau = anneaux[k];
            std::vector<std::array<int64_t, 2>> noms;
            bool garde = false;
            for (_UENT* v = ent_poly_premier_vertex(anneau); v && v->genre == 2 && v->type == T_VERTEX;
                 v = v->suivant) {
                double q[3] = {v->v.pt[0], v->v.pt[1], v->v.pt[2]};
                Vecteur* vect = vc_polyprox(base, q, 0, 0, 1);
                const void* n = vect ? vect_attribut(vect, 804) : nullptr;
                if (!n || memeNom(n, soi)) {
                    garde = true;
                    break;
                }
                std::array<int64_t, 2> nom;
                std::memcpy(nom.data(), n, 16);
                if ((noms.empty() || noms.back() != nom) && noms.size() < 1000) noms.push_back(nom);
            }
            if (garde || k == 0) continue;
            for (const auto& nom : noms) {
                const cad::AdsName e = {nom[0], nom[1]};
                resultat.ajoute(e);
            }
            auto* attache = reinterpret_cast<_UENT*>(static_cast<intptr_t>(anneau->source[0]));
            for (_UENT* v = ent_poly_premier_vertex(anneau); v && v->genre == 2 && v->type == T_VERTEX;
                 v = v->suivant)
                e_tab_remplace(attache, v, anneaux);
            e_libere(&anneaux[k]);
            anneaux.erase(anneaux.begin() + static_cast<std::ptrdiff_t>(k));
            retire = true;
        }
        if (retire && e_poly_recolle(anneaux) == 0) e_smod(r.r);
    }
}

// --- S_TESTZSOL.

enum class Regle { Fixe, Maille, Fonction };

// The user's function called with a point and two names; the height its
// answer gives, _RVIDE for any other answer or a failed call.
double appelle(const std::string& fonction, const double pt[3], const cad::AdsName vertex, const cad::AdsName poly,
               bool* reussi)
{
    cad::ResBuf* a = cad::newRbString(cad::RTSTR, large(fonction.c_str()));
    cad::rbAppend(a, cad::rbPoint(cad::RT3DPOINT, pt[0], pt[1], pt[2]));
    cad::rbAppend(a, cad::rbName(cad::RTENAME, vertex));
    cad::rbAppend(a, cad::rbName(cad::RTENAME, poly));
    cad::ResBuf* r = nullptr;
    const int rc = cad::invoke(a, &r);
    cad::relRb(a);
    if (reussi) *reussi = rc == cad::RTNORM;
    double h = _RVIDE;
    if (rc == cad::RTNORM && r) {
        if (r->restype == cad::RTREAL) h = r->resval.rreal;
        else if (r->restype == cad::RT3DPOINT) h = r->resval.rpoint[2];
    }
    if (r) cad::relRb(r);
    return h;
}

bool hauteurPosee(double z)
{
    return z != 0 && z != _RVIDE;
}

}  // namespace

int vect_faux_copie(Vecteur* v, void* couche)
{
    const int base = vc_type_base(v->type);
    if (base != VC_LIGNE && base != VC_ARC) return 1;
    int32_t p[2][3];
    std::memcpy(p, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts), sizeof p);
    if (p[0][0] == p[1][0] && p[0][1] == p[1][1]) return 1;
    if ((v->dg[0] & 6) == 2 && (v->dg[1] & 6) == 2) return 1;
    return vect_copie_vc(v, static_cast<Couche*>(couche), 1) ? 2 : 1;
}

int S_SELIN()
{
    vclisp::Args a;
    std::string englobees, englobantes;
    if (!a.texte(englobees) || !a.texte(englobantes)) return a.mauvais();
    aid3();
    std::vector<cad::ObjectId> dedans, autour;
    if (!deuxSelections(englobees, englobantes, false, dedans, autour)) return cad::retNil();
    ResultatSelection resultat;
    ProjetTemporaire temporaire("$SELIN$");
    Projet* p = temporaire.p;
    Couche* base = p ? vc_init("VCBASE", "*", "*", "804,40", 0, p) : nullptr;
    if (!base) return cad::retNil();
    for (const cad::ObjectId& id : dedans) {
        RecordGarde r(record_de_id(id, 1));
        if (!r) continue;
        double pt[3];
        if (!ent_point_reference(pt, r.r, p)) continue;
        RecordGarde point(e_alloc(1, nullptr));
        if (!point) continue;
        point->type = T_POINT;
        std::memcpy(point->e.pts[0], pt, sizeof pt);
        point->source[0] = r->source[0];
        point->source[1] = r->source[1];
        std::snprintf(point->e.calque, sizeof point->e.calque, "%s", r->e.calque[0] ? r->e.calque : "0");
        const double aire = surfaceS(r.r) ? ent_poly_surface(r.r, nullptr, 0, 0) : 0;
        point->e.reels[2] = aire;
        vc_integre_entite(point.r, base);
    }
    for (const cad::ObjectId& id : autour) {
        RecordGarde r(record_de_id(id, 1));
        if (!r || !surfaceS(r.r)) continue;
        double A = ent_poly_surface(r.r, nullptr, 0, 0);
        if (A < 0) ent_poly_inverse(r.r);
        A = std::fabs(A);
        _UENT* decale = nullptr;
        if (poly_decale(&decale, r.r, nullptr, 0.01, 0, 1, 1) <= 0) {
            if (decale) e_libere(&decale);
            continue;
        }
        RecordGarde d(decale);
        if (!d->e.calque[0]) std::snprintf(d->e.calque, sizeof d->e.calque, "0");
        Couche* contour = vc_contour_cree(d.r, 0, p);
        Couche* res = vc_init("VCRES", "*", "*", "804,40", 0, p);
        if (!contour || !res) {
            if (contour) vc_libere(contour, 2);
            continue;
        }
        vc_desel_tout(base);
        vc_sel_oui(base, contour, -1, 1, 0, res, 0, 0);
        vc_libere(contour, 2);
        cad::AdsName soi;
        nomDe(r.r, soi);
        for (Vecteur* v = vect_suivant(res, nullptr); v; v = vect_suivant(res, v)) {
            const void* n = vect_attribut(v, 804);
            const void* s = vect_attribut(v, 40);
            if (!n || !s || memeNom(n, soi)) continue;
            double aire;
            std::memcpy(&aire, s, sizeof aire);
            if (std::fabs(aire) >= A) continue;
            cad::AdsName e;
            std::memcpy(e, n, sizeof e);
            resultat.ajoute(e);
        }
    }
    return fin(resultat);
}

int S_ERRSURF()
{
    vclisp::Args a;
    std::string contour, ligne, calque, filtre;
    if (!a.texte(contour) || contour.empty() || !a.texte(ligne) || ligne.empty() || !a.texte(calque) ||
        calque.empty())
        return a.mauvais();
    const bool avecFiltre = a.optTexte(filtre);
    if (!avecFiltre && !(a.suivant(), a.estFin())) return a.mauvais();
    aid3();
    erreurs_surfaces(contour, ligne, calque, avecFiltre ? &filtre : nullptr);
    return cad::retVoid();
}

int S_DELTROUS()
{
    vclisp::Args a;
    std::string remplissage, surfaces;
    if (!a.texte(remplissage) || !a.texte(surfaces)) return a.mauvais();
    aid3();
    std::vector<cad::ObjectId> r, s;
    if (!deuxSelections(remplissage, surfaces, true, r, s)) return cad::retNil();
    ResultatSelection resultat;
    trous(r, s, resultat);
    return fin(resultat);
}

int S_TESTZSOL()
{
    vclisp::Args a;
    std::string base, polylignes, texteRegle;
    if (!a.texte(base) || !a.texte(polylignes) || !a.texte(texteRegle)) return a.mauvais();
    a.suivant();
    double tolerance = 1.5;
    if (a.type == cad::RTREAL && a.valeur) tolerance = *static_cast<const double*>(a.valeur);
    else if (a.estEntier()) tolerance = a.entierLu();
    else if (!a.estFin()) return a.mauvais();
    aid3();
    std::vector<cad::ObjectId> bases, polys;
    if (!deuxSelections(base, polylignes, true, bases, polys)) return cad::retNil();

    Regle regle = Regle::Fonction;
    double fixe = 0;
    Couche* faces = nullptr;
    Projet* courant = etat_base.courant;
    const std::string majuscule = [&] {
        std::string t = texteRegle;
        STR::Majuscules(t.data());
        return t;
    }();
    if (majuscule.rfind("Z=", 0) == 0) {
        if (majuscule == "Z=M") {
            regle = Regle::Maille;
            faces = courant ? reinterpret_cast<Couche*>(vc_cherche("_FACES", 'Q', courant)) : nullptr;
            if (!faces || vc_non_vide(faces, 0) <= 0) {
                ut_alerte("Vous devez avoir un Projet Maillé", nullptr);
                return cad::retNil();
            }
        } else {
            regle = Regle::Fixe;
            fixe = fundal::atofC(texteRegle.c_str() + 2);
        }
    } else {
        const double sonde[3] = {1.0, 2.345, 3.45678};
        const cad::AdsName nul = {0, 0};
        bool reussi = false;
        appelle(texteRegle, sonde, nul, nul, &reussi);
        if (!reussi) {
            char t[300];
            std::snprintf(t, sizeof t, "La Foncion Autolisp ; '%s' n'a pas été trouvée", texteRegle.c_str());
            ut_alerte(t, nullptr);
            return cad::retNil();
        }
    }

    ResultatSelection resultat;
    ProjetTemporaire temporaire("$TESTZSOL$");
    Projet* p = temporaire.p;
    Couche* vcbase = p ? vc_init("VCBASE", "*", "*", "804,40", 0, p) : nullptr;
    if (!vcbase) return cad::retNil();
    integre(bases, vcbase);
    for (const cad::ObjectId& id : polys) {
        RecordGarde r(record_de_id(id, 1));
        if (!r || r->type != T_POLYLINE) continue;
        cad::AdsName nomPoly;
        nomDe(r.r, nomPoly);
        int changes = 0;
        for (_UENT* v = ent_poly_premier_vertex(r.r); v && v->genre == 2 && v->type == T_VERTEX; v = v->suivant) {
            double q[3] = {v->v.pt[0], v->v.pt[1], v->v.pt[2]};
            if (!vc_polyprox(vcbase, q, 0, 0, 1)) continue;
            const double z = v->v.pt[2];
            double h = _RVIDE;
            switch (regle) {
            case Regle::Fixe: h = fixe; break;
            case Regle::Maille: {
                double rel[3];
                prj_pt_relatif(rel, v->v.pt, courant);
                h = maille_z_point(faces, rel, 0, nullptr);
                if (hauteurPosee(z) && h != _RVIDE && z >= h && z - h < tolerance) h = z;
                break;
            }
            case Regle::Fonction: {
                ent_handle nomVertex;
                eh_pose(nomVertex, v);
                h = appelle(texteRegle, v->v.pt, nomVertex, nomPoly, nullptr);
                break;
            }
            }
            if (hauteurPosee(h) && h != z) {
                v->v.pt[2] = h;
                ++changes;
            }
        }
        if (changes && e_smod(r.r)) resultat.ajoute(nomPoly);
    }
    return fin(resultat);
}
