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
#include "platform/cad/Entities.h"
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
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Epuration.h"
#include "wyn/vectorbase/Integration.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Valeurs.h"
#include "wyn/vectorbase/XData.h"

// Cuts the faces of a result application out of its vectors and gives each the data of the source
// parcels covering it. intersection asks for the names, copies the result into a working layer,
// turns its contours into faces with a block each, then looks up which source blocks' parcels
// contain each face's inner point. A last pass joins the sources' attributes onto the face's
// objects and codes missing sources in their colour. The point vectors of "$PCENTRO" carry area
// and entity names from one stage to the next. The inters_ variables keep the answers as the next
// call's defaults.
int inters_sortie = 2;
char inters_resultat[33] = "";
char inters_sources[4][33] = {"", "", "", ""};

namespace {

Application* application(const char* nom, Projet* p)
{
    if (!nom || !*nom) return nullptr;
    return reinterpret_cast<Application*>(vc_cherche(nom, 'R', p));
}

// A face: its point vector in "$PCENTRO" and the point's base units.
struct Face {
    Vecteur* v = nullptr;
    int32_t point[3];
};

// Slot 862 + i holds the block of source i.
constexpr int kSlotPoly = 860, kSlotBloc = 861, kSlotSource = 862;
// Step off an edge when looking for an inner point; half of it is the clearance asked for.
constexpr double kDedans = 0.001;

// A null id is written as the pair 0, 0, which lit_nom reads back as an empty slot.
void ecrit_nom(Vecteur* v, int code, cad::ObjectId id)
{
    cad::AdsName n = {0, 0};
    if (!id.isNull()) cad::getAdsName(n, id);
    vect_attribut_ecrit(v, code, n);
}

// The entity a slot names; null when the slot is empty.
cad::ObjectId lit_nom(Vecteur* v, int code)
{
    cad::ObjectId id;
    const void* p = vect_attribut(v, code);
    if (!p) return id;
    cad::AdsName n;
    std::memcpy(n, p, sizeof n);
    if (n[0] || n[1]) cad::getObjectId(id, n);
    return id;
}

// A point of the face at least half a millimetre clear of its edges, in
// base units: vc_polycent's, else one beside the middle of an edge. A
// point on an edge (the box centre on a diagonal, an edge's midpoint)
// would fall in the source parcel across it as well. False for a face
// thinner than that.
bool point_dedans(Couche* face, _UENT* poly, int32_t point[3], Projet* p)
{
    // Inside by parity is not enough: the point must also have no edge of the polyline within half
    // of kDedans.
    auto libre = [&](const int32_t q[3]) {
        if (vc_pinclus(face, q) != 1) return false;
        double r[3];
        prj_base_vers_pt(r, q, p);
        return !ent_pt_proche(poly, r, kDedans / 2, nullptr, nullptr, nullptr, nullptr, 0);
    };
    if (vc_polycent(face, point, kDedans) && libre(point)) return true;
    for (_UENT* v = ent_poly_premier_vertex(poly); v && v->type == T_VERTEX; v = v->suivant) {
        const _UENT* w = v->suivant;
        if (!w || w->type != T_VERTEX) break;
        const double dx = w->v.pt[0] - v->v.pt[0], dy = w->v.pt[1] - v->v.pt[1], c = std::hypot(dx, dy);
        // Edges under four steps are passed over, since a point beside their middle would be close
        // to their neighbours.
        if (c < 4 * kDedans) continue;
        // The middle of the segment (of an arc: the chord's, moved by the
        // sagitta to its right for a positive bulge), then either side.
        const double nx = dy / c, ny = -dx / c, h = v->v.renflement * c / 2;
        const double mx = (v->v.pt[0] + w->v.pt[0]) / 2 + h * nx, my = (v->v.pt[1] + w->v.pt[1]) / 2 + h * ny;
        // Both sides are tried, as the direction in which the polyline runs is not known here.
        for (const double cote : {1.0, -1.0}) {
            const double r[3] = {mx + cote * kDedans * nx, my + cote * kDedans * ny, 0};
            int32_t q[3];
            prj_pt_vers_base(q, r, p);
            q[2] = 0;
            if (libre(q)) {
                std::memcpy(point, q, sizeof q);
                return true;
            }
        }
    }
    return false;
}

// 0 when the face has no area stored, which the block move takes as no match.
double aire_de(Vecteur* v)
{
    double a = 0;
    if (const void* p = vect_attribut(v, 45)) std::memcpy(&a, p, sizeof a);
    return a;
}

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

// Reads the object into a record the caller has to release with e_libere; the object is open only
// for the duration of the call.
_UENT* lit(cad::ObjectId id)
{
    if (id.isNull()) return nullptr;
    cad::ObjectPtr<cad::Object> o(id, cad::OpenMode::Read);
    if (!o) return nullptr;
    _UENT* r = nullptr;
    if (c_entget(o.get(), &r, 1) <= 0) e_libere(&r);
    return r;
}

// Deletes the working layer on each early return and on an exception.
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
    const int rc = cad::getInt(large(invite), sortie);
    if (rc == cad::RTCAN) return;  // as at the name prompts: nothing done
    // An empty answer keeps the previous choice. Only 2 draws lines; another number draws
    // contours.
    if (rc != cad::RTNORM) sortie = inters_sortie;
    inters_sortie = sortie;
    const bool lignes = sortie == 2;

    // Defaults from the project's applications.
    if (!application(inters_resultat, p)) {
        // When the remembered result is not in this project, the first application becomes the
        // result and the last four others the sources: with six others, debut is 2 and entries 2
        // to 5 are taken.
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
    // Asks again until the name is an application of the project; cancelling, or having no name at
    // all, leaves.
    for (;;) {
        std::string r;
        if (!demande("Nom du Symbole Couche résultat <" + std::string(inters_resultat) + "> ?", r)) return;
        if (!r.empty()) std::snprintf(inters_resultat, sizeof inters_resultat, "%s", r.c_str());
        if (!inters_resultat[0]) return;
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
        // An empty answer keeps the default, so the list is ended early by an empty default or a
        // one-character answer such as a space, and only once two sources are found.
        if (std::strlen(inters_sources[i - 1]) < 2 && sources.size() >= 2) break;
        // An unknown name is passed over, so a source's index, and with it its slot and colour
        // bit, counts the names found and not the prompts.
        if (Application* a = application(inters_sources[i - 1], p)) sources.push_back(a);
    }

    _print("Génèration des contours et Centroides\n");
    // faces keeps pointers to the vectors of this layer until the last pass, so it must not be
    // freed or emptied before then.
    Couche* centres = vc_init("$PCENTRO", "*", "*", "860,861,862,863,864,865,45", 0, p);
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
    // The bound only stops a search that would never report its end.
    for (int garde = 0; garde < 1000000; ++garde) {
        _UENT* poly = vc_conts(F, 3);
        if (!poly || poly == VC_FIN_CONTOURS) break;
        // Its layer first: a record on no layer is not integrated.
        std::snprintf(poly->e.calque, sizeof poly->e.calque, "%s", calque);
        Couche* tmp = vc_contour_cree(poly, 0, p);
        Face f{};
        // The search for an inner point starts from the centre of the box, so the box has to be
        // right first.
        if (tmp) vc_boite_recalcule(tmp, 1);
        // A face without a clear inner point is dropped, with neither block nor contour drawn.
        if (!tmp || !point_dedans(tmp, poly, f.point, p)) {
            if (tmp) vc_libere(tmp, 2);
            e_libere(&poly);
            continue;
        }
        std::snprintf(poly->e.calque, sizeof poly->e.calque, "%s", calque);
        va_entite_style(poly, resultat, 3);
        // The sign of the area depends on the direction of the contour; sizes are compared later,
        // so it is removed.
        const double aire = std::fabs(ent_poly_surface(poly, nullptr, 0, 0));
        f.v = vect_alloue(centres, VC_POINT);
        if (f.v) {
            std::memcpy(reinterpret_cast<char*>(f.v) + offsetof(Vecteur, pts), f.point, 12);
            vect_boite_propage(f.v);
            vect_ecrit_code(f.v, 45, &aire);
        }
        // e_dernier_id is read at once, before the block insertion below adds another entity.
        if (!lignes && e_make(poly) == cad::RTNORM && f.v) ecrit_nom(f.v, kSlotPoly, e_dernier_id);
        double reel[3];
        prj_base_vers_pt(reel, f.point, p);
        const cad::ObjectId bloc = acad_insert_bloc(resultat->nom, reel, 100, 1, 1, 1, 256, calque);
        if (f.v) {
            ecrit_nom(f.v, kSlotBloc, bloc);
            faces.push_back(f);
        }
        e_libere(&poly);
        vc_libere(tmp, 2);
    }
    if (lignes) {
        // The vectors no face uses go; the network drawn as lines.
        for (Vecteur* v = vect_suivant(F, nullptr); v;) {
            // The next vector is fetched first, since v may be deleted.
            Vecteur* s = vect_suivant(F, v);
            // The lowest bit is ignored: values 1 and 0 give 0 and the vector goes, a 2 or a 3 on
            // either side keeps it.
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
    // Already freed; left set, the destructor of fusion would free the layer again.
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
            // The ids are copied out and the selection freed before the work on the blocks starts.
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
            // The first of the source's layers with a contour around the insertion point gives the
            // parcel; a block outside them all is ignored.
            for (int k = 0; k < nc && !parcelle; ++k) parcelle = vc_contour_pt(couches[k], ins, 1);
            if (!parcelle) continue;
            const double aire = std::fabs(ent_poly_surface(parcelle, nullptr, 0, 0));
            if (!parcelle->e.calque[0]) std::snprintf(parcelle->e.calque, sizeof parcelle->e.calque, "0");
            Couche* tmp = vc_contour_cree(parcelle, 0, p);
            e_libere(&parcelle);
            if (!tmp) continue;
            bool premier = true;
            for (const Face& f : faces) {
                // The inner point stands for the whole face, which is why it must not lie on an
                // edge of a source parcel.
                if (!vc_pinclus(tmp, f.point)) continue;
                ecrit_nom(f.v, kSlotSource + static_cast<int>(i), id);
                // Each face in the parcel gets the source's name, but only the first one found may
                // have its block moved.
                if (!premier) continue;
                premier = false;
                const double af = aire_de(f.v);
                // Equal areas mean that the face is the whole parcel: 250.00 against 250.04
                // passes, 250.00 against 260.00 leaves the block where it is.
                if (af == 0 || std::fabs(af - aire) >= 0.1) continue;
                // The result block moved onto the source block, from where
                // it stands (an earlier source's block may have moved it).
                cad::ObjectPtr<cad::BlockReference> e(lit_nom(f.v, kSlotBloc), cad::OpenMode::Write);
                if (!e) continue;
                const cad::Point3 ici = e->position();
                // The move is in plan; the block keeps its height.
                e->transformBy(cad::Matrix3d::translation(cad::Vector3(ins[0] - ici.x, ins[1] - ici.y, 0)));
            }
            vc_libere(tmp, 2);
        }
    }

    _print("Met à jour les attributs et XDATA\n");
    for (const Face& f : faces) {
        const cad::ObjectId idPoly = lit_nom(f.v, kSlotPoly), idBloc = lit_nom(f.v, kSlotBloc);
        _UENT* poly = lit(idPoly);
        _UENT* bloc = lit(idBloc);
        int masque = 0;
        for (size_t i = 0; i < sources.size(); ++i) {
            const cad::ObjectId idSource = lit_nom(f.v, kSlotSource + static_cast<int>(i));
            if (idSource.isNull()) {
                // One bit per source that does not cover the face: with three sources, the second
                // missing gives 2, the first and third missing give 5, and a full cover stays at
                // 0.
                masque += 1 << i;
                continue;
            }
            _UENT* s = lit(idSource);
            if (!s) continue;
            for (_UENT* a = s->suivant; a && a->type == T_ATTRIB; a = a->suivant) {
                const char* tag = a->e.bloc;
                // These are not joined across sources; the area of the face itself goes to the
                // block further down.
                if (prefixe(tag, "SUR") || prefixe(tag, "VAL") || prefixe(tag, "DIST")) continue;
                // An empty text becomes a dot, so that the source keeps its place in the joined
                // value.
                const char* texte = a->e.texte && *a->e.texte ? a->e.texte : ".";
                if (poly) {
                    char ancien[512] = "";
                    xd_lit_texte(poly, tag, ancien, sizeof ancien);
                    // Values are joined in source order: "A" from the first and "B" from the
                    // second give "A|B".
                    std::string v = ancien[0] ? std::string(ancien) + "|" + texte : texte;
                    xd_ecrit(poly, tag, v.c_str());
                }
                if (bloc) {
                    // An attribute the block lacks is added as a copy of the source's; an empty
                    // one takes the text as it is, and a filled one is extended with a bar.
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
                        // The joined text is built in a string of its own before the write, as it
                        // reads the record being changed.
                        std::string v = std::string(r->e.texte) + "|" + texte;
                        e_write(r, 1, const_cast<char*>(v.c_str()));
                    }
                }
            }
            e_libere(&s);
        }
        if (bloc) {
            e_slv_attributs(bloc, aire_de(f.v), 0, 0, 0);
            // The colour carries the mask, so an uncovered face shows by its colour which sources
            // are missing.
            bloc->e.c62 = static_cast<int16_t>(masque);
            e_mod(bloc, 1);
        }
        if (poly) {
            poly->e.c62 = static_cast<int16_t>(masque);
            e_mod(poly, 1);
        }
        // A record's colour 0 reads as unset: a full cover is written as
        // colour 0 on the objects themselves.
        for (const cad::ObjectId& id : {idBloc, idPoly}) {
            if (masque != 0 || id.isNull()) continue;
            cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Write);
            if (e) e->setColorIndex(0);
        }
        e_libere(&poly);
        e_libere(&bloc);
    }
}

}  // namespace

// Entry point of the command. Nothing thrown below gets past it, and unwinding runs the destructor
// of fusion before the message is printed.
void SVCINTERS()
{
    try {
        intersection();
    } catch (...) {
        // Whatever went wrong, said once; the working layer is gone.
        _print("\nProbleme avec SVCINTERS");
    }
}
