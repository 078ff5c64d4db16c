// Hatch lines (kind 1): borders, scan-line hatching walked by the hatch
// line walker, solid fill by mesh, and the AutoCAD HATCH entities of the
// contour.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fundal/geometry/angles.h"
#include "platform/cad/Database.h"
#include "platform/cad/Display.h"
#include "platform/cad/Entities.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/encoding.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/Symboles.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Services.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/styles/cartolgn.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/styles/gpr_acad.h"
#include "wyn/styles/hachures.h"
#include "wyn/styles/tligne_compilee.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Integration.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Variables.h"

using namespace tligne;

namespace {

constexpr double kDemiPi = 1.57079632679489661923;
// Bounds the turns of the walking loop for one segment. A pattern that keeps yielding zero lengths
// would otherwise loop forever, since such a step takes nothing off the distance left.
constexpr int kPassesMax = 5000;

cad::Point3 hote(const CPoint3d& p) { return {p.x, p.y, p.z}; }

// Reads a fixed-width text field from o up to fin, stopping at the first NUL. A field filled to
// its last byte has no terminator, hence the bounded length. A fin at or before o gives an empty
// string.
std::string texteRecord(const unsigned char* b, int o, int fin)
{
    const char* c = reinterpret_cast<const char*>(b + o);
    return std::string(c, strnlen(c, static_cast<size_t>(std::max(fin - o, 0))));
}

// The rings of one call, owned.
struct Anneaux {
    std::vector<CPolyArc3D*> v;
    ~Anneaux()
    {
        for (CPolyArc3D* a : v) delete a;
    }
};

// The ring, or its offset at -distance when distance is not 0 (the ring
// itself when no offset comes back); the offset is kept in garde.
CPolyArc3D* retrait(CPolyArc3D* a, double distance, std::unique_ptr<CPolyArc3D>& garde)
{
    // The offset belongs to garde, so the pointer returned stays valid only while garde, or
    // whatever takes it over, lives. Callers test garde to know whether they hold an offset or the
    // ring itself.
    garde.reset();
    if (distance == 0) return a;
    garde.reset(a->decale(-distance, 0));
    return garde ? garde.get() : a;
}

// The general variables that the mesh fill changes, back on every way out.
struct GardeGenerales {
    // Declared first because the saved copies below read through it. They are initialised before
    // the constructor body runs, so they hold the values from before the change.
    VariablesGenerales& vg = variables_generales;
    const int8_t aff = vg.AFF, aid = vg.AID, itg = vg.ITG;
    const uint16_t tc3 = vg.TC3, tc4 = vg.TC4;
    GardeGenerales()
    {
        vg.AFF = 0;
        vg.AID = 0;
        vg.ITG = 1;
        vg.TC3 = 0xFFFF;
        vg.TC4 = 0xFFFF;
    }
    ~GardeGenerales()
    {
        vg.AFF = aff;
        vg.AID = aid;
        vg.ITG = itg;
        vg.TC3 = tc3;
        vg.TC4 = tc4;
    }
    GardeGenerales(const GardeGenerales&) = delete;
    GardeGenerales& operator=(const GardeGenerales&) = delete;
};

// A record shaped like 302 for the AutoCAD paths of 301.
std::vector<unsigned char> record302(const char* motif, const char* opt, int bits, double retrait)
{
    // Sized so that opt and its NUL fit from offset 60: "TA" gives 66 bytes and uses 60 to 62. The
    // zero filling leaves the real at 44 at 0, as the spacing reaches draw_hatch_autocad as an
    // argument.
    std::vector<unsigned char> r(64 + std::strlen(opt), 0);
    pose16(r.data(), 0, 302);
    pose16(r.data(), 2, static_cast<int>(r.size()));
    std::strncpy(reinterpret_cast<char*>(r.data() + 4), motif, NOM_LONG);
    // The flag bits travel as a real; draw_hatch_autocad reads them back with litReel and casts to
    // int.
    poseReel(r.data(), 36, bits);
    poseReel(r.data(), 52, retrait);
    std::memcpy(r.data() + 60, opt, std::strlen(opt) + 1);
    return r;
}

}  // namespace

// --- The hatch line walker ------------------------------------------------------------------

int cartolgn::draw_droit()
{
    try {
        // Needs both vertices and the renderer, as well as cosA and sinA for the direction from
        // one vertex to the other. Each way out returns 1, so the result doesn't tell whether
        // something was drawn.
        if (!rendu || !vertex || !vertex_suivant) return 1;
        const CPoint3d V1 = *vertex->point(), V2 = *vertex_suivant->point();
        P = V1;
        cad::Point3 q = hote(P);
        rendu->ajoute_point(0, &q);
        // Lengths are measured in plan and z follows by slope: over 10 units with a rise of 2, a
        // dash of 3 climbs 0.6. The 0.01 limit also keeps the division for the slope away from
        // zero.
        const double lambda = V1.dist2dTo(V2);
        if (lambda < 0.01) return 1;
        const double pente = (V2.z - V1.z) / lambda;
        // Stretches the L scale to the segment: a length of 30 with valeur9 at 10 gives a scale of
        // 3. It is set anew for each segment walked.
        if (valeur9 != 0) echelles[L] = lambda / valeur9;
        double aMarcher = lambda, gap = 0, dernier = 0;
        bool enAttente = false;
        // Only the two ends of the segment are walked and the middle is jumped. With 100 units and
        // values 20 and 30, the walk covers 20, skips 50 and covers the last 30. A segment no
        // longer than both ends together is walked whole.
        if (valeur10[0] != 0 && lambda > valeur10[0] + valeur10[1]) {
            gap = lambda - valeur10[0] - valeur10[1];
            dernier = valeur10[1];
            aMarcher = valeur10[0];
            enAttente = true;
        }
        auto avance = [&](double d) {
            P.x += d * cosA;
            P.y += d * sinA;
            P.z += d * pente;
        };
        int passes = 0;
        // The exact test against zero works because a dash is subtracted only when strictly
        // shorter than the distance left. The loop ends by an assignment, not by a subtraction
        // that happens to cancel.
        while (aMarcher != 0) {
            ++passes;
            // The current dash is used up, so the pattern is asked for the next one. Its pen is
            // read only after this call, and P is sent again with pen 0 so that the new piece
            // starts where the pattern left off.
            if (reste == 0) {
                execute_motif(0);
                q = hote(P);
                rendu->ajoute_point(0, &q);
            }
            const int stylo = plume;
            // Past the limit the rest of the piece goes with the pen as it is.
            if (passes > kPassesMax) reste = aMarcher;
            // For 10 units and dashes of 4, 3 and 5, the distance left goes 10, 6, 3. The third
            // dash doesn't fit: the walk stops at the end of the segment and reste keeps 2.
            if (reste < aMarcher) {
                aMarcher -= reste;
                avance(reste);
                reste = 0;
                q = hote(P);
                rendu->ajoute_point(stylo, &q);
            } else {
                reste -= aMarcher;
                if (!enAttente) {
                    aMarcher = 0;
                    // The last point is V2 itself, not P advanced once more, so rounding built up
                    // over many dashes doesn't show at the end. With the pen up no point is added
                    // and P stays where it was.
                    if (stylo & 1) {
                        q = hote(V2);
                        rendu->ajoute_point(1, &q);
                        P = V2;
                    }
                } else {
                    // End of the first part: the gap is crossed with pen 0 and takes nothing from
                    // reste, so the dash under way carries on after the gap.
                    avance(aMarcher);
                    q = hote(P);
                    rendu->ajoute_point(stylo, &q);
                    avance(gap);
                    enAttente = false;
                    q = hote(P);
                    rendu->ajoute_point(0, &q);
                    aMarcher = dernier;
                }
            }
        }
    } catch (...) {
        // The failure is logged and not passed on, so the caller goes on with its next segment.
        dpri("\nprobleme draw_droit Tligne=%s", nom_ligne.c_str());
    }
    return 1;
}

// --- Hatching of a contour -------------------------------------------------------------------

namespace {

// The state of one hatching call.
struct Hachurage {
    // The line being drawn, held by reference: the layers that hachures changes in it remain for
    // the instructions that follow.
    cartolgn& d;
    const CPolyArc3D* poly;
    // The layer name split just after its first '$', prefix with the '$' included, so that "H_"
    // can go between the two. Without a '$' the prefix is empty.
    std::string prefixe, reste;
    Anneaux anneaux;
    // One entry per ring, in the order of anneaux.v: whether it was closed at first. The rings
    // themselves are all forced closed for the hatching, so this is the one trace of open ones.
    std::vector<int> fermes;
    // desabille stops the 301 and 302 instructions but not the borders; impose makes orientation
    // win over the general bearing; bordure turns false once a hatch has taken charge of the
    // border, which silences the 300 instructions after it.
    bool desabille = false, impose = false, bordure = true;
    double orientation = 0;

    // 300: a carto line along every ring.
    void bordures(int o)
    {
        if (!bordure) return;
        gpr_acad* r = d.rendu;
        const unsigned char* b = d.ligne;
        // The border's own line is loaded into a copy, because d.ligne is the record being walked
        // and must not change underneath.
        cartolgn sous(d);
        r->courant.calque = d.calques[cartolgn::CORPS];
        r->courant.ltype = d.ltypes[cartolgn::CORPS];
        sous.set_ligne(texteRecord(b, o + 4, o + 24).c_str());
        r->set_couleur(lit16(b, o + 24), 'C');
        const double F = litReel(b, o + 26);
        for (size_t i = 0; i < anneaux.v.size(); ++i) {
            CPolyArc3D* a = anneaux.v[i];
            // A ring that was open is opened again for its border, before the offset is taken, so
            // that no closing side is drawn. It is closed again at the end of the turn, as the
            // hatching expects.
            if (!fermes[i]) a->setClosed(false);
            std::unique_ptr<CPolyArc3D> garde;
            CPolyArc3D* x = retrait(a, F * d.echelles[cartolgn::T], garde);
            // Saved after the layer, linetype and colour are set, so each ring starts from the
            // same state whatever lgndraw changes in it.
            const S_ptgpr etat = r->courant;
            lgndraw(&sous, x, 2);
            r->courant = etat;
            a->setClosed(true);
        }
        r->trace_chemin();
    }

    // The rings of a hatch instruction, inset when E is not 0.
    std::vector<const CPolyArc3D*> insets(double E, std::vector<std::unique_ptr<CPolyArc3D>>& gardes)
    {
        std::vector<const CPolyArc3D*> r;
        for (CPolyArc3D* a : anneaux.v) {
            // Rings with fewer than two vertices are left out, so the result can be shorter than
            // the list of rings and its indices needn't match.
            if (a->nbVertex() < 2) continue;
            std::unique_ptr<CPolyArc3D> g;
            CPolyArc3D* x = retrait(a, E * d.echelles[cartolgn::T], g);
            // An offset must outlive this function, since the result points into it; it moves to
            // the caller's gardes, which therefore has to live as long as the result is used.
            if (g) {
                g->setClosed(true);
                gardes.push_back(std::move(g));
            }
            r.push_back(x);
        }
        return r;
    }

    void hachures(cartolgn& sous, int o, int code);
    void lignes(cartolgn& sous, int o, double theta, double espacement, double phase);
    void maillage(double E);
};

void Hachurage::hachures(cartolgn& sous, int o, int code)
{
    const dialcarto* p = d.parametres;
    const int mode = p ? p->hachures : 1;
    // Mode 0 hatches nothing, mode 1 hatches only when the first ring was closed from the start,
    // other modes hatch open contours as well. Without parameters mode 1 applies.
    if (desabille || mode == 0 || (mode == 1 && !fermes[0])) return;
    gpr_acad* r = d.rendu;
    const unsigned char* b = d.ligne;
    const S_ptgpr etat = r->courant;
    // When the hatch would share the contour's layer, it gets one of its own outside screen
    // drawing: "AB$ROUTE" becomes "AB$H_ROUTE". The id is stored in d, so the next hatch
    // instruction finds the layers already different.
    if (d.calques[cartolgn::HACHURES] == d.calques[cartolgn::CONTOUR] && !r->contexte) {
        r->set_calque((prefixe + "H_" + reste).c_str(), 0);
        d.calques[cartolgn::HACHURES] = r->courant.calque;
    }
    r->courant.calque = d.calques[cartolgn::HACHURES];
    r->courant.ltype = d.ltypes[cartolgn::HACHURES];
    sous.calques[cartolgn::CORPS] = sous.calques[cartolgn::SYMBOLES] = d.calques[cartolgn::HACHURES];
    sous.ltypes[cartolgn::CORPS] = sous.ltypes[cartolgn::SYMBOLES] = d.ltypes[cartolgn::HACHURES];
    r->set_marqueur(1000000);
    const std::string nom = texteRecord(b, o + 4, o + 24);
    sous.set_ligne(nom.c_str());
    // Read before the hatch colour replaces it: the border polylines take the colour that was in
    // force until now.
    const int couleurBord = r->couleur();
    r->set_couleur(lit16(b, o + 24), 'C');
    const double A = litReel(b, o + 28), B = litReel(b, o + 36), C = litReel(b, o + 44), E = litReel(b, o + 52);
    // Below 50000 the angle is relative to the contour's orientation, from 50000 on to the general
    // bearing, unless a vertex imposes the orientation. The modulo then removes the marker: 50050
    // leaves 50.
    const double base = impose || A < 50000 ? orientation : (p ? p->Gisement() : 0);
    const double theta = angle_gr_vers_rd(arrondi(std::fmod(A, 1000), 7)) + base;
    const double cinquieme = d.echelles[4];
    const double phase = cinquieme * B;
    // First decimal digit of C. An odd digit asks for drawn lines even when the spacing is tight
    // enough for a solid fill: 3.1 gives 1 and so lines, 3 gives 0.
    const long long Dp = static_cast<long long>(C * 10) % 10;
    if (code == 302) {
        // The record itself is passed on, with C unscaled as the spacing. bordure goes by
        // reference and may come back false.
        d.draw_hatch_autocad(b + o, anneaux.v, bordure, couleurBord, theta, C, d.calques[cartolgn::CORPS],
                             d.ltypes[cartolgn::CORPS]);
        r->trace_chemin();
        return;
    }
    const int rendu = r->mode_rendu;
    // In modes 6 and 8 texts and attributes inside the contour become islands; above mode 6 bit 0
    // asks for an associative hatch. Mode 8 has both.
    const char* opt = rendu == 6 || rendu == 8 ? "TA" : "";
    const int bits = rendu > 6 ? 1 : 0;
    // A HATCH entity of the pattern over the rings, its border on the
    // contour hatch layer and linetype.
    auto hatch = [&](const char* motif, double espacement) {
        cad::ObjectId calque, ltype;
        tbl_ltype_id("LTCONTOUR_HATCH", &ltype, 1, d.base);
        tbl_layer_id((prefixe + "CONTOUR_HATCH").c_str(), &calque, 1, d.base);
        const auto rec = record302(motif, opt, bits, E);
        d.draw_hatch_autocad(rec.data(), anneaux.v, bordure, couleurBord, theta, espacement, calque, ltype);
    };
    // Drawn lines traced, the renderer's state put back even on a throw.
    auto trace = [&](auto&& dessine) {
        try {
            dessine();
        } catch (...) {
            r->courant = etat;
            throw;
        }
        r->courant = etat;
        r->trace_chemin();
    };
    const double distPlein = p ? p->dist_hachure : 0.4;
    // With the default 0.4 the limit is 4: C = 5 gives lines, C = 3 a solid fill. Mode 5 and above
    // make HATCH entities of either kind; lower modes draw the lines or the mesh themselves.
    if (C > 10 * distPlein || (Dp & 1)) {
        // Lines need the definition of their own line type, so nothing is drawn when it isn't
        // found. The solid fill further down does without it.
        if (!sous.trouve_tligne(nullptr, sous.users.c_str())) return;
        const double espacement = C * cinquieme;
        if (rendu >= 5) {
            {
                const cartolgn::GardeLigne garde(sous);
                sous.choisit_ltype(garde.cle.c_str());
            }
            hatch("U$", espacement);
            return;
        }
        trace([&] { lignes(sous, o, theta, espacement, phase); });
        return;
    }
    const double espacement = arrondi(C * cinquieme, 3);
    if (rendu >= 5) {
        // A null linetype makes draw_hatch_autocad leave the linetype of the solid hatch alone.
        r->courant.ltype = cad::ObjectId();
        hatch("SOLID", espacement);
        return;
    }
    trace([&] { maillage(E); });
}

void Hachurage::lignes(cartolgn& sous, int o, double theta, double espacement, double phase)
{
    gpr_acad* r = d.rendu;
    const unsigned char* b = d.ligne;
    const int D = lit16(b, o + 26);
    std::vector<std::unique_ptr<CPolyArc3D>> gardes;
    std::vector<hachure_segment> segments;
    hachures_calcul calcul;
    try {
        // gardes is declared outside the try block and keeps the offset rings alive while
        // hachures_segments reads them.
        const auto anx = insets(litReel(b, o + 52), gardes);
        calcul.angle = theta;
        calcul.espacement = espacement;
        calcul.phase = phase;
        calcul.retrait = d.echelles[cartolgn::S];
        calcul.nom_ligne = d.nom_ligne.c_str();
        if (!hachures_segments(anx, calcul, segments)) return;
    } catch (...) {
        dpri("\nprobleme Hachurage TAVIK code 301 Tligne=%s", d.nom_ligne.c_str());
        throw;
    }
    // An offset counted from the end of the header. When present, that section is run once before
    // the first line, and the walk then goes back to the start of the pattern.
    const int o240 = lit32(sous.ligne, SECTIONS);
    if (o240) {
        sous.instruction = ENTETE + o240;
        sous.execute_motif(0);
    }
    sous.instruction = ENTETE;
    sous.traits = 0;
    // One direction serves all the segments, since they are parallel; draw_droit advances by these
    // values and doesn't work them out from the vertices.
    sous.A = theta;
    sous.cosA = std::cos(theta);
    sous.sinA = std::sin(theta);
    const bool ltAcad = r->mode_rendu == 4;
    if (ltAcad) {
        const cartolgn::GardeLigne garde(sous);
        sous.choisit_ltype(garde.cle.c_str());
    }
    r->applique(nullptr);
    // A period is used only when D is odd and the pattern isn't stretched to the segment.
    // Otherwise it stays 0 and each line starts the pattern afresh.
    const double periode = (D & 1) && sous.valeur9 == 0 ? sous.longueur_motif() : 0;
    // The walker reads its two vertices; the segment's ends go there.
    CPolyVertex v1, v2;
    sous.vertex = &v1;
    sous.vertex_suivant = &v2;
    // As phi is a quarter turn minus theta, s equals cos(theta) and c equals sin(theta). Y below
    // is thus the distance along the hatch direction from the origin given by the calculation.
    const double phi = kDemiPi - theta, s = std::sin(phi), c = std::cos(phi);
    for (const hachure_segment& h : segments) {
        sous.instruction = ENTETE;
        if (periode == 0) {
            sous.reste = 0;
        } else {
            // Y along the line of the segment's start: the dashes of every
            // line keep one phase.
            const double Y = (h.p.y - calcul.y0) * c + (h.p.x - calcul.x0) * s;
            // Brings the start into the range from -periode, excluded, to 0. With a period of 10,
            // Y = 23 gives -3, and Y = -4 first gives 4, then -6. The negative amount is the part
            // of the pattern already passed, which avance_motif has to take up.
            double rl = -std::fmod(Y, periode);
            if (rl > 0) rl -= periode;
            sous.reste = rl;
            sous.avance_motif();
        }
        // AutoCAD's linetype makes the dashes in this mode, so the walker gets one dash longer
        // than any line, pen down. It then sends the line through without running the pattern.
        if (ltAcad) {
            sous.reste = 1e8;
            sous.plume = 1;
        }
        v1.m_Pt = h.p;
        v2.m_Pt = h.q;
        sous.draw_droit();
    }
    // The two vertices are local and sous outlives them, so its pointers are cleared.
    sous.vertex = sous.vertex_suivant = nullptr;
}

void Hachurage::maillage(double E)
{
    gpr_acad* r = d.rendu;
    try {
        // Built before the temporary project and so destroyed after it: the general variables keep
        // their changed values until the project is gone.
        GardeGenerales garde;
        ProjetTemporaire projet("$chatch");
        Couche* travail = projet.p ? vc_init("$chatch", "*", "", "", 1, projet.p) : nullptr;
        if (!travail) return;
        int vecteurs = 0;
        const double corde = d.parametres ? d.parametres->tolerance : 0.02;
        for (CPolyArc3D* a : anneaux.v) {
            if (a->nbVertex() < 2) continue;
            std::unique_ptr<CPolyArc3D> g;
            CPolyArc3D* x = retrait(a, E * d.echelles[cartolgn::T], g);
            // Works on a copy, because x can be the ring itself, which later instructions still
            // need with its arcs.
            std::unique_ptr<CPolyArc3D> copie(x->nouveau());
            copie->copyVertexFrom(x);
            // Worked in the ring's own plane: the corners go out through the
            // renderer's frame.
            copie->setMatrice(nullptr, 0);
            // The arcs are cut first, to within the chord tolerance, and only then are the bulges
            // cleared. The other way round, each arc would shrink to a single chord.
            copie->divise_arcs(corde);
            for (CPolyVertex* v = copie->head(); v; v = v->next()) v->m_Bulge = 0;
            copie->setClosed(true);
            e_contexte_poly lien{};
            e_acad_lie(&lien, copie.get(), 3, nullptr);
            if (lien.record) vecteurs += std::abs(vc_integre_entite(lien.record, travail));
            // The record is this fill's own: the closing frees it.
            e_poly_garde(&lien, 1);
            e_poly_ferme(&lien);
        }
        // Fewer than three vectors can't enclose a surface.
        if (vecteurs < 3) return;
        auto* faces =
            static_cast<Couche*>(maille_calcule(travail, "FORME", 1000000.0, 0, 0, 1, 10, 0.0, 0, 10000, 200));
        r->applique(nullptr);
        // The mesh layer goes with the fill (the project's other layers with
        // the project).
        struct Libere {
            Couche* c;
            ~Libere()
            {
                if (c) vc_libere(c, 2);
            }
        } libere{faces};
        // Filled triangles on screen; the fill as it was afterwards.
        struct Remplissage {
            cad::SubEntityTraits* t;
            cad::FillType avant;
            ~Remplissage()
            {
                // The fill type is put back on each way out, exceptions included, but only for
                // screen drawing, where it was changed.
                if (t) t->setFillType(avant);
            }
        } remplissage{r->contexte ? r->traits : nullptr, r->traits ? r->traits->fillType() : cad::FillType::Never};
        for (Vecteur* t = faces ? vc_premier(faces) : nullptr; t; t = vect_suivant(faces, t)) {
            if (vc_type_base(t->type) != VC_FACE3) continue;
            // The centroid in base units, each third truncated toward zero.
            int32_t ip[3][3];
            std::memcpy(ip, reinterpret_cast<const char*>(t) + offsetof(Vecteur, pts), sizeof ip);
            // Dividing before adding keeps the sum within 32 bits for large coordinates, at the
            // price of a unit or two: 10, 11 and 12 give 3 + 3 + 4 = 10 instead of 11.
            const int32_t centre[3] = {ip[0][0] / 3 + ip[1][0] / 3 + ip[2][0] / 3,
                                       ip[0][1] / 3 + ip[1][1] / 3 + ip[2][1] / 3, 0};
            // The mesh may also cover parts outside the contour, so a triangle counts only when
            // its centre tests as inside the rings held in travail.
            if (vc_pinclus(travail, centre) <= 0) continue;
            CPoint3d monde[3];
            for (int k = 0; k < 3; ++k) {
                double q[3];
                prj_base_vers_pt(q, ip[k], projet.p);
                monde[k] = CPoint3d(q[0], q[1], q[2]);
            }
            mat_applique_tableau(r->repere, monde, 3);
            const cad::Point3 coins[3] = {hote(monde[0]), hote(monde[1]), hote(monde[2])};
            // On screen the triangle is drawn at once and no entity is made; otherwise it becomes
            // a SOLID added through the renderer.
            if (r->contexte && r->geometrie) {
                r->traits->setFillType(cad::FillType::Always);
                r->geometrie->polygon(3, coins);
                continue;
            }
            auto* solide = new cad::Solid();
            solide->setPointAt(0, coins[0]);
            solide->setPointAt(1, coins[1]);
            solide->setPointAt(2, coins[2]);
            // A SOLID has four corners; repeating the third makes it a triangle.
            solide->setPointAt(3, coins[2]);
            solide->setPropertiesFrom(poly);
            r->ajoute_entite(solide);
        }
    } catch (...) {
        dpri("\nprobleme Hachurage HATCH Maillage code 301 Tligne=%s", d.nom_ligne.c_str());
        throw;
    }
}

}  // namespace

int cartolgn::draw_hachurage(const CPolyArc3D* poly, int)
{
    // Returns 0 only when the line, the renderer or the contour is missing. A contour that is too
    // short returns 1 like one that was drawn.
    if (!ligne || !rendu || !poly) return 0;
    Hachurage h{*this, poly, {}, {}, {}, {}};
    const size_t dollar = nom_calque.find('$');
    if (dollar != std::string::npos) {
        h.prefixe = nom_calque.substr(0, dollar + 1);
        h.reste = nom_calque.substr(dollar + 1);
    } else {
        h.reste = nom_calque;
    }
    // A contour too short to hatch draws nothing at all (not even plainly).
    double longueur = 0;
    poly->getArea(&longueur);
    if (longueur < 0.01) return 1;
    rendu->set_marqueur(1);
    try {
        poly->eclate(h.anneaux.v, 0);
        for (CPolyArc3D* a : h.anneaux.v) {
            // Noted before the ring is forced closed on the next line; bordures and the mode 1
            // test depend on it.
            h.fermes.push_back(static_cast<const CPolyArc3D*>(a)->isClosed() ? 1 : 0);
            a->setClosed(true);
        }
        // The main orientation: an Oriente vertex imposes it, else the
        // longest plainly drawn segment gives it.
        double meilleur = 0;
        for (CPolyArc3D* a : h.anneaux.v) {
            bool fini = false;
            const CPolyVertex* v = a->head();
            for (int i = 0; i < a->nbVertex() && v; ++i, v = v->next()) {
                // After the last vertex comes the head again, so the closing side is a candidate
                // for the orientation too.
                const CPolyVertex* w = v->next() ? v->next() : a->head();
                // Leaves this ring only. The others are still scanned, but desabille stays set and
                // hachures returns at once.
                if (v->forme == 5) {
                    h.desabille = true;
                    break;
                }
                if (v->forme == 4) {
                    h.orientation = v->m_Pt.gisTo(w->m_Pt);
                    h.impose = true;
                    meilleur = 1e10;
                    fini = true;
                    break;
                }
                if (v->traits() & 0x34) continue;
                const double dx = w->m_Pt.x - v->m_Pt.x, dy = w->m_Pt.y - v->m_Pt.y, d2 = dx * dx + dy * dy;
                if (d2 > meilleur) {
                    h.orientation = v->m_Pt.gisTo(w->m_Pt);
                    // The margin lets the first of nearly equal sides win: after a side of 10 the
                    // bar is 100.001, and one of 10.00001 squares to about 100.0002. A rectangle
                    // thus keeps a steady direction despite rounding.
                    meilleur = d2 + 0.001;
                }
            }
            if (fini) break;
        }
        instruction = ENTETE;
        for (;;) {
            const int code = lit16(ligne, instruction), taille = lit16(ligne, instruction + 2);
            // A negative code, a size that isn't positive or an instruction running past the zone
            // ends the walk. A size of 0 would otherwise loop on the same instruction.
            if (code < 0 || taille <= 0 || instruction + taille > ENTETE + ZONE_MAX) break;
            const int o = instruction;
            if (code == 300) {
                h.bordures(o);
            } else if (code == 301 || code == 302) {
                // A fresh copy for each hatch instruction: loading the hatch's own line into it
                // leaves the record walked here untouched.
                cartolgn sous(*this);
                h.hachures(sous, o, code);
            } else {
                execute_motif(1);
            }
            // Computed from the saved start, since execute_motif works on the same instruction
            // member and may have moved it.
            instruction = o + taille;
        }
        rendu->trace_chemin();
    } catch (...) {
        dpri("\nprobleme Dessin Hachurage Tligne=%s", nom_ligne.c_str());
        throw;
    }
    return 1;
}

// --- AutoCAD HATCH entities ----------------------------------------------------------------

void cartolgn::draw_hatch_autocad(const unsigned char* rec, std::vector<CPolyArc3D*>& anneaux, bool& bordure,
                                  int couleurBord, double angle, double espacement, cad::ObjectId calqueBord,
                                  cad::ObjectId ltypeBord)
{
    // Owned here until the database takes it; on screen, or when adding it fails, it is freed on
    // the way out.
    std::unique_ptr<cad::Hatch> hatch(new cad::Hatch());
    // Keeps the offsets to the end of the call: premier may point to one and is read again for the
    // islands.
    std::vector<std::unique_ptr<CPolyArc3D>> gardes;
    try {
        const int taille = lit16(rec, 2);
        // Bit 0 asks for an associative hatch, bit 1 drops the separate border, bit 2 multiplies
        // the pattern scale by echelles[4].
        const int m = static_cast<int>(litReel(rec, 36));
        const double C = litReel(rec, 44), E = litReel(rec, 52);
        const std::string opt = taille > 60 ? texteRecord(rec, 60, taille) : std::string();
        const bool ecran = rendu->contexte != nullptr;
        cad::Hatch* h = hatch.get();
        CPolyArc3D* premier = nullptr;
        for (size_t i = 0; i < anneaux.size(); ++i) {
            CPolyArc3D* a = anneaux[i];
            if (a->nbVertex() < 2) continue;
            if (i == 0 && a->repere()) h->setNormal(a->normal());
            std::unique_ptr<CPolyArc3D> g;
            CPolyArc3D* x = retrait(a, E * echelles[T], g);
            x->setClosed(true);
            if (i == 0) premier = x;
            // The first ring is marked as the outer loop, the others get type 0. It goes by index,
            // so skipping a first ring that is too short doesn't promote the next one.
            const int type = i == 0 ? 1 : 0;
            // An associative hatch refers to its boundary by object id, so real polylines must
            // enter the drawing first. Screen drawing has no such objects and takes the points
            // directly.
            if ((m & 1) && !ecran) {
                if (m & 2) bordure = false;
                h->setAssociative(true);
                cad::LwPolyline* lw = x->versPolyline(8);
                if (g) gardes.push_back(std::move(g));
                if (!lw) continue;
                lw->setLinetypeScale(x->linetypeScale());
                lw->setVisibility(x->visibility());
                cad::ObjectId calque = calqueBord, lt = ltypeBord;
                if (!calque.isValid()) tbl_layer_id(sys::fromUtf16(x->layer()).c_str(), &calque, 1, base);
                if (!lt.isValid()) tbl_ltype_id(sys::fromUtf16(x->linetype()).c_str(), &lt, 1, base);
                if (calque.isValid()) lw->setLayer(calque);
                if (lt.isValid()) lw->setLinetype(lt);
                lw->setColorIndex(couleurBord);
                lw->setConstantWidth(W * echelles[S]);
                cad::ObjectId id;
                // Until this call succeeds the polyline belongs to this function, which deletes it
                // on failure and goes on without that loop.
                if (!espace_ajoute(id, lw, espace, base)) {
                    delete lw;
                    continue;
                }
                rendu->ajoute_entite(lw);
                lw->close();
                h->appendLoop(type, std::vector<cad::ObjectId>{id});
            } else {
                std::vector<cad::Point3> pts;
                std::vector<double> bulges;
                for (const CPolyVertex* v = x->head(); v; v = v->next()) {
                    pts.push_back({v->m_Pt.x, v->m_Pt.y, 0});
                    bulges.push_back(v->m_Bulge);
                }
                // The first point is repeated to close the loop: a square gives five points. The
                // bulge of the closing side is that of the last vertex, so the repeated point
                // takes 0.
                if (!pts.empty()) {
                    pts.push_back(pts.front());
                    bulges.push_back(0);
                }
                h->appendLoop(type, pts, bulges);
                if (g) gardes.push_back(std::move(g));
            }
        }
        // Islands: texts, block references and their attributes inside
        // the first ring.
        const CPolyArc3D* a0 = anneaux.empty() ? nullptr : anneaux[0];
        if (!opt.empty() && a0 && premier && a0->nbVertex() > 2 && !(a0->mode() & 0x8000)) {
            // '*' stands for all three kinds. "TA" takes texts and attributes but not the block
            // references themselves.
            const bool tous = opt.find('*') != std::string::npos;
            const bool textes = tous || opt.find('T') != std::string::npos;
            const bool blocs = tous || opt.find('B') != std::string::npos;
            const bool attributs = tous || opt.find('A') != std::string::npos;
            // The contour of the first ring, turned clockwise, in a project
            // of its own.
            std::unique_ptr<CPolyArc3D> sens(premier->nouveau());
            sens->copyVertexFrom(premier);
            if (sens->getArea() < -1.0) sens->einvsens(0, nullptr, nullptr);
            e_contexte_poly lien{};
            e_acad_lie(&lien, sens.get(), 1, nullptr);
            e_poly_garde(&lien, 1);
            struct Lien {
                e_contexte_poly& c;
                ~Lien() { e_poly_ferme(&c); }
            } fermeture{lien};
            ProjetTemporaire projet("$chatch");
            Couche* contour = lien.record && projet.p ? vc_contour_cree(lien.record, 1, projet.p) : nullptr;
            // The layer's box first: most of the model space lies outside it,
            // and far points are never turned into base units.
            double dmin[3] = {0, 0, 0}, dmax[3] = {-1, -1, -1};
            // The box starts with its maximum below its minimum, so without a contour or a valid
            // extent no point passes the test.
            if (contour) {
                int32_t bmin[3], bmax[3];
                if (vc_etendue(contour, bmin, bmax, 1, 0) && bmin[0] <= bmax[0]) {
                    prj_base_vers_pt(dmin, bmin, projet.p);
                    prj_base_vers_pt(dmax, bmax, projet.p);
                }
            }
            // Cheap box test first, then the exact one in base units. A point that can't be
            // converted counts as outside.
            auto inclus = [&](const cad::Point3& p) {
                if (!contour || p.x < dmin[0] || p.x > dmax[0] || p.y < dmin[1] || p.y > dmax[1]) return false;
                int32_t ipt[3];
                const double q[3] = {p.x, p.y, p.z};
                return prj_pt_vers_base(ipt, q, projet.p) && vc_pinclus(contour, ipt) == 1;
            };
            cad::Database* db = base ? base : cad::workingDatabase();
            cad::ObjectPtr<cad::BlockTableRecord> espaceModele(db ? db->modelSpaceId() : cad::ObjectId(),
                                                               cad::OpenMode::Read);
            int iles = 0;
            if (espaceModele)
                for (const cad::ObjectId& id : espaceModele->entityIds()) {
                    // At most 50 islands; only those the hatch accepts are counted. The same limit
                    // is tested again between the attributes of a block.
                    if (iles >= 50) break;
                    cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Read);
                    if (!e) continue;
                    // An attribute is a kind of Text and is excluded here, so that it is handled
                    // through its block reference alone.
                    if (auto* t = cad::objectCast<cad::Text>(e.get()); t && !cad::objectCast<cad::Attribute>(t)) {
                        if (!textes) continue;
                        const cad::Point3 al = t->alignmentPoint();
                        // The alignment point is tried as well, unless its x is 0, which is taken
                        // to mean that it isn't set.
                        if (inclus(t->position()) || (al.x != 0 && inclus(al))) {
                            if (h->appendLoop(1, std::vector<cad::ObjectId>{id}) == cad::eOk) ++iles;
                        }
                    } else if (auto* br = cad::objectCast<cad::BlockReference>(e.get())) {
                        // The insertion point of the block decides for its attributes too; their
                        // own positions aren't tested.
                        if (!inclus(br->position())) continue;
                        const std::vector<cad::ObjectId> attrs = br->attributeIds();
                        if (blocs && iles < 50 && h->appendLoop(1, std::vector<cad::ObjectId>{id}) == cad::eOk)
                            ++iles;
                        if (attributs)
                            for (const cad::ObjectId& at : attrs) {
                                if (iles >= 50) break;
                                if (h->appendLoop(1, std::vector<cad::ObjectId>{at}) == cad::eOk) ++iles;
                            }
                    }
                }
        }
        // Pattern kind from the name.
        std::string nom = texteRecord(rec, 4, 24);
        int type = 1;
        std::string motif = nom;
        // A '$' in second place marks the kind: "U$" becomes the user pattern, "P$brique" the
        // custom pattern "BRIQUE", "X$abc" the predefined "X$ABC". A name such as "ANSI31" passes
        // unchanged as predefined.
        if (nom.size() >= 2 && nom[1] == '$') {
            std::string maj = nom;
            for (char& c : maj) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (maj[0] == 'U') {
                type = 0;
                motif = "_USER";
            } else if (nom[0] == 'F' || nom[0] == 'P') {
                type = 2;
                motif = maj.substr(2);
            } else {
                motif = maj;
            }
        }
        h->setPatternAngle(angle);
        // Predefined patterns are sized by a scale taken from the record, user and custom ones by
        // the spacing argument.
        if (type == 1) h->setPatternScale((m & 4) ? C * echelles[4] : C);
        else h->setPatternSpace(espacement);
        h->setPatternDouble(false);
        h->setColorIndex(static_cast<uint16_t>(rendu->couleur()));
        // Null ids are skipped, which leaves the hatch with its own default layer or linetype.
        if (!rendu->courant.calque.isNull()) h->setLayer(rendu->courant.calque);
        if (!rendu->courant.ltype.isNull()) h->setLinetype(rendu->courant.ltype);
        h->setLinetypeScale(echelles[S] / 0.1);
        h->setPattern(type, sys::toUtf16(motif));
        h->evaluateHatch();
        if (!ecran) {
            const std::vector<cad::ObjectId> associes = h->getAssocObjIds();
            cad::ObjectId id;
            // On failure the hatch is still owned by the pointer and freed on return. It is
            // released only once the drawing holds it.
            if (!espace_ajoute(id, h, espace, base)) return;
            cad::Hatch* ajoute = hatch.release();
            rendu->ajoute_entite(ajoute);
            ajoute->close();
            if (h->associative())
                for (const cad::ObjectId& a : associes) {
                    // The hatch becomes a reactor of each boundary object, so that it is told when
                    // one of them changes.
                    cad::ObjectPtr<cad::Entity> e(a, cad::OpenMode::Write);
                    if (e) e->addPersistentReactor(id);
                }
        } else {
            // On screen the hatch serves for one drawing and is then freed; nothing enters the
            // database.
            rendu->set_ltscale(echelles[S] / 0.1);
            h->worldDraw(rendu->contexte);
        }
    } catch (...) {
        dpri("\nprobleme Hachurage HATCH Hachurage AUTOCAD Tligne=%s", nom_ligne.c_str());
        throw;
    }
}
