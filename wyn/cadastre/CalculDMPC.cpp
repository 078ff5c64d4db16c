// CDMPC::CalculeParcelle: one DMPC parcel computed from the contours of the
// vector base, compensated to the cadastral surface and recorded.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/geometry/angles.h"
#include "fundal/strings/NumText.h"
#include "platform/db/Error.h"
#include "platform/sys/msgbox.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/db/MyRecordsetPtr.h"
#include "wyn/cadastre/DMPC.h"
#include "wyn/cadastre/Interne.h"
#include "wyn/cadastre/LecturesDMPC.h"
#include "wyn/cadastre/LiensAdmin.h"
#include "wyn/cadastre/Semis.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Objets.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/vectorbase/Base.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Variables.h"
#include "wyn/vectorbase/XData.h"

using namespace cadastre;
using fundal::formatC;

namespace {

constexpr auto kTexte = db::adCmdText;

// Guards the callers against a missing attribute as well as an empty one.
bool a_texte(const _UENT* a) { return a && texte_de(a) && texte_de(a)[0]; }

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2, where std::round would give -3.
double arrondi_unite(double v) { return std::floor(v + 0.5); }

bool est_vertex(const _UENT* r) { return r && r->marque == MARQUE_VIVANT && r->genre == 2 && r->type == T_VERTEX; }

// The search point of a division: the alignment point of its R attribute,
// its insertion point when that is empty.
void point_division(const division_dmpc* d, double p[3])
{
    // The R attribute must exist; the callers pass over divisions without one before they come
    // here.
    const int i = point_vide(d->attr_r, 1) ? 0 : 1;
    std::memcpy(p, d->attr_r->e.pts[i], 3 * sizeof(double));
}

// The sign of the surface is dropped, so the direction in which a contour was followed does not
// matter. A missing contour counts as 0.
double aire(_UENT* contour) { return contour ? std::fabs(ent_poly_surface(contour, nullptr, 0, 0)) : 0; }

// The attribute of a tag after the INSERT, null when none.
_UENT* attribut_tag(_UENT* insert, const char* tag)
{
    // The attributes follow their INSERT in the chain, so the walk stops at the first entity that
    // is not one. The tag is compared without regard to case.
    for (_UENT* a = insert ? insert->suivant : nullptr; est_attrib(a); a = a->suivant)
        if (strcasecmp(a->e.bloc, tag) == 0) return a;
    return nullptr;
}

std::string lettre_r(const division_dmpc* d)
{
    return d->attr_r && texte_de(d->attr_r) ? texte_de(d->attr_r) : d->lettre;
}

void pose_lettre(division_dmpc* d, const std::string& l)
{
    // The drawing's text and the division's own letter are written together; lettre_r reads the
    // first and the computation the second, so they have to agree.
    if (d->attr_r) pose_texte(d->attr_r, l);
    copie(d->lettre, l);
}

}  // namespace

Couche* dmpc_couche_cherchee(void* ou)
{
    if (!ou) return nullptr;
    // A layer is returned as it is; another object only when exactly one layer lies behind it.
    // Null therefore also means several layers, which CoucheRecherche then handles with a copy.
    if (static_cast<ItemBase*>(ou)->type == 'Q') return static_cast<Couche*>(ou);
    Couche* couches[VA_COUCHES_MAX];
    return vc_couches_de(ou, couches) == 1 ? couches[0] : nullptr;
}

namespace {

// The lines of the copy of several layers cut at every end of a line or
// arc lying on them: one boundary drawn on two layers, with its nodes on
// one only, has them on both, as the follower needs.
void noeude(Couche* c, std::vector<CoucheRecherche::Origine>& origines)
{
    // Finds the origin of a copied line, so that the pieces cut from it can be tied to the same
    // source line. It holds indexes and not addresses because origines grows during the cutting.
    std::unordered_map<Vecteur*, size_t> rang;
    for (size_t k = 0; k < origines.size(); ++k) rang.emplace(origines[k].copie, k);
    struct Bout {
        int32_t p[3];
    };
    auto bouts = [](const Vecteur* v, int32_t q[2][3]) {
        // 24 bytes are two points of three 32-bit coordinates.
        std::memcpy(q, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts), 24);
    };
    std::vector<Bout> ends;
    std::vector<Vecteur*> lignes;
    // Arcs give their ends as cutting points but are not cut themselves. The lines are gathered
    // before any cut, so the pieces added to the layer later are not visited again.
    for (Vecteur* v = vect_suivant(c, nullptr); v; v = vect_suivant(c, v)) {
        const int base = vc_type_base(v->type);
        if (base != VC_LIGNE && base != VC_ARC) continue;
        int32_t q[2][3];
        bouts(v, q);
        ends.push_back({{q[0][0], q[0][1], q[0][2]}});
        ends.push_back({{q[1][0], q[1][1], q[1][2]}});
        if (base == VC_LIGNE) lignes.push_back(v);
    }
    if (lignes.empty()) return;
    // Sorted by x first, for the binary search below. Height is ignored, so ends at one place in
    // plan cut once.
    std::sort(ends.begin(), ends.end(), [](const Bout& a, const Bout& b) {
        return a.p[0] != b.p[0] ? a.p[0] < b.p[0] : a.p[1] < b.p[1];
    });
    ends.erase(std::unique(ends.begin(), ends.end(),
                           [](const Bout& a, const Bout& b) { return a.p[0] == b.p[0] && a.p[1] == b.p[1]; }),
               ends.end());
    // In the base's whole-number units, and at least 1, so rounding of the coordinates cannot hide
    // a node.
    const double tol = std::max(1.0, std::round(ECH * _ecpt));
    bool coupe = false;
    for (Vecteur* v : lignes) {
        int32_t q[2][3];
        bouts(v, q);
        const double ax = q[0][0], ay = q[0][1], dx = double(q[1][0]) - ax, dy = double(q[1][1]) - ay;
        const double L = std::hypot(dx, dy);
        // A line this short has no point farther than the tolerance from both its ends.
        if (L <= 2 * tol) continue;
        const auto lo = std::min(q[0][0], q[1][0]) - tol, hi = std::max(q[0][0], q[1][0]) + tol;
        std::vector<std::pair<double, Bout>> sur;
        for (auto it = std::lower_bound(ends.begin(), ends.end(), lo, [](const Bout& b, double x) { return b.p[0] < x; });
             it != ends.end() && it->p[0] <= hi; ++it) {
            const double px = it->p[0] - ax, py = it->p[1] - ay;
            // t is the distance along the line, and the cross product over L the distance from it.
            // On a line from 0,0 to 100,0 with tolerance 1, an end at 40,1 has t = 40 and offset 1
            // and is kept; one at 99,0 is too near the line's end.
            const double t = (px * dx + py * dy) / L;
            if (t <= tol || t >= L - tol || std::fabs(px * dy - py * dx) / L > tol) continue;
            sur.push_back({t, *it});
        }
        if (sur.empty()) continue;
        std::sort(sur.begin(), sur.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // Ends within the tolerance of one another cut once.
        size_t n = 1;
        for (size_t k = 1; k < sur.size(); ++k)
            if (sur[k].first - sur[n - 1].first > tol) sur[n++] = sur[k];
        sur.resize(n);
        int32_t fin[3];
        // The far end is saved first because the line itself is shortened next. With cuts at 40
        // and 70 on a length of 100, the line keeps 0 to 40 and the copies take 40 to 70 and 70 to
        // 100.
        std::memcpy(fin, q[1], sizeof fin);
        char* pv = reinterpret_cast<char*>(v) + offsetof(Vecteur, pts);
        std::memcpy(pv + 12, sur[0].second.p, 12);
        vect_boite_propage(v);
        for (size_t k = 0; k < sur.size(); ++k) {
            Vecteur* x = vect_copie_vc(v, c, 1);
            if (!x) break;
            if (const auto r = rang.find(v); r != rang.end()) {
                // Taken by value, since push_back may move the vector's contents. The piece keeps
                // the source and starting marks of the whole line.
                CoucheRecherche::Origine o = origines[r->second];
                o.copie = x;
                origines.push_back(o);
            }
            char* px = reinterpret_cast<char*>(x) + offsetof(Vecteur, pts);
            std::memcpy(px, sur[k].second.p, 12);
            std::memcpy(px + 12, k + 1 < sur.size() ? sur[k + 1].second.p : fin, 12);
            vect_boite_propage(x);
        }
        coupe = true;
    }
    // Done once after all the cuts, and only when there was one.
    if (coupe) vc_boite_recalcule(c, 1);
}

}  // namespace

// A single layer is searched directly and copie stays unset. Several layers are merged into a
// temporary one so that a contour may run from one to another. With no layer, or when the
// temporary one cannot be made, couche is null and callers have to test it.
CoucheRecherche::CoucheRecherche(void* ou, const char* prefixe)
{
    couche = dmpc_couche_cherchee(ou);
    if (couche || !ou) return;
    Couche* couches[VA_COUCHES_MAX];
    if (vc_couches_de(ou, couches) < 2) return;
    auto* item = static_cast<ItemBase*>(ou);
    char nom[40];
    vc_nom_temp(nom, prefixe, 'N', item->projet);
    copie = vc_init(nom, "*", "*", nullptr, 0, item->projet);
    if (copie) {
        struct Copie {
            Couche* cible;
            std::vector<Origine>* origines;
        } c{copie, &origines};
        vc_boite_parametre(ou, nullptr, -1, 0, [](Vecteur* v, void* p) {
            auto* c = static_cast<Copie*>(p);
            Vecteur* x = vect_copie_vc(v, c->cible, 1);
            if (!x) return 0;
            // The side marks are noted as they stand now, so that the destructor can tell which
            // passes the searches added.
            c->origines->push_back({x, v, {x->dg[0], x->dg[1]}});
            return 2;
        }, &c, 1);
        // Has to wait until the lines of every layer are copied, because a node on one may cut a
        // line of another.
        noeude(copie, origines);
    }
    couche = copie;
}

namespace {

// The passes a side mark byte records: bit 2 the first, bit 4 the second.
int passes(uint8_t octet)
{
    // The second pass decides when both bits are set: 6 gives 2, 2 gives 1 and 0 gives 0.
    return (octet & 4) ? 2 : (octet & 2) ? 1 : 0;
}

}  // namespace

CoucheRecherche::~CoucheRecherche()
{
    // Without a copy, the searches marked the real lines and there is nothing to carry back.
    if (!copie) return;
    for (const Origine& o : origines) {
        for (int k = 0; k < 2; ++k) {
            uint8_t& octet = o.source->dg[k];
            // Adds the new passes to the source line. A copy that went from 0 to 6 made two, so a
            // source at 0 becomes 2 and then 6. Pieces of one line add up, and marks are never
            // taken away. The source lines must therefore outlive this object.
            for (int n = passes(o.copie->dg[k]) - passes(o.dg[k]); n > 0; --n) octet |= (octet & 2) ? 6 : 2;
        }
    }
    // Comes last because the loop still reads the copied lines.
    vc_libere(copie, 2);
}

// Bit 1 of modes asks for the full computation, bits 2 and 4 for the database, 8 for the detailed
// listing, 16 for the survey (ignored when bit 1 is set), and 32 leaves the drawing's letters and
// parcel surface text alone. The result is 0 without a parcel, -15 when the named state table
// cannot be had, and otherwise 1, to which 2 is added for a doubtful parcel and 4 for a conflict
// of terriers.
int CDMPC::CalculeParcelle(int modes, CCentroDMPC* c, void* couche_parc, void* couche_div, uint8_t* communes,
                           CString* resume, CString* detail, const CCalPlani::CFeuille* feuille)
{
    if (!c) return 0;
    const bool complet = modes & 1;
    const bool arpentage = (modes & 16) && !complet;
    const bool figes = modes & 32;
    const bool ter = c->type == CENTRO_TER;
    const int n = c->nb_divisions;

    // Preparation.
    const bool nouvelle = c->numero[0] == '+' || c->npar[0] == '+';
    // Without project files there is no connection, and bd then stays 0 and turns off the database
    // steps. Bit 4 is what lets the parcel's results be recorded.
    _ConnectionPtr cn = chtdef.m_Fichiers.empty() ? nullptr : Connexion();
    int bd = cn ? (modes & 6) : 0;
    if (c->npar[0] == '+') bd &= ~4;
    {
        size_t a = texte_b.find_first_not_of(' '), b = texte_b.find_last_not_of(' ');
        texte_b = a == std::string::npos ? std::string() : texte_b.substr(a, b - a + 1);
    }
    const char* format_surface = ter ? "S=%0.0f" : "S=%0.0f m2";
    c->index_admin = 0;
    std::string table;
    {
        // A missing table is an error only when one was named and recording was asked for.
        // Otherwise table stays empty, and the queries that use it are skipped.
        std::optional<std::string> t = TableEtat(!texte_b.empty() && (modes & 4) ? 2 : 0);
        if (!t) {
            if (!texte_b.empty() && (modes & 4)) return -15;
        } else {
            table = etat_crochets(*t);
        }
    }
    if (!figes)
        for (int i = 0; i < n; ++i) {
            // Letters are settled before anything else reads them, because E, zz and a dot each
            // change how a division is computed.
            division_dmpc* d = c->divisions[i];
            const std::string l = lettre_r(d), m = dmpc_lettre_exclu(l);
            if (m != l) pose_lettre(d, m);
        }

    // Administrative data.
    int statut = 1;
    bool trouvee = false;
    bool panne = false;  // a database write rolled back
    MyRecordsetPtr q;
    auto erreur = [this](const std::string& ligne) {
        _print("%s", ligne.c_str());
        erreurs += ligne;
    };
    // Runs the work between begin and commit. A false result or a database error rolls it back,
    // and true is returned only once the commit has gone through.
    auto transaction = [&](auto&& travail) {
        try {
            cn->beginTrans();
        } catch (const db::Error& e) {
            Database::Erreur(e, "");
            return false;
        }
        bool ok = false;
        try {
            ok = travail();
        } catch (const db::Error& e) {
            Database::Erreur(e, "");
        }
        try {
            if (ok) cn->commitTrans();
            else cn->rollbackTrans();
        } catch (const db::Error& e) {
            Database::Erreur(e, "");
            ok = false;
        }
        return ok;
    };
    if (bd) {
        c->index_admin = -1;
        trouvee = SynchroAdmin(c, q, (bd & 2) + (modes & 1)) > 0 && c->index_admin > 0;
        if (trouvee) {
            // The commune's old rows are cleared once, at its first parcel found. The mark keeps
            // later parcels from wiping what earlier ones have just recorded, and the range test
            // keeps the index inside the caller's array.
            if (communes && c->commune >= 1 && c->commune <= 499 && !communes[c->commune] && !table.empty()) {
                communes[c->commune] = 1;
                const int commune = c->commune;
                transaction([&] {
                    cn->execute("delete from " + table + " where OIndex in (select AIndex from PApport where ACommune=?)",
                                nullptr, kTexte, {db::Value(commune)});
                    return true;
                });
            }
        } else {
            erreur(formatC("\n***ERREUR Parcelle!! Commune:%d Parcelle:%s&%s  Non trouvée en Administratif", c->commune,
                           c->section, c->numero));
        }
        // One folio should belong to one terrier: looks for another parcel of the commune on the
        // same folio, leaving out this one, and compares the terrier of the first row found. A
        // difference is reported and sets the status to 5.
        if ((bd & 4) && c->nter[0] && c->folio[0] && !table.empty()) {
            MyRecordsetPtr t;
            if (t.Open(("select ZTerrier from PApport inner join " + table +
                        " on PApport.AIndex = " + table + ".OIndex where ACommune=? and AFolio=? and ZTerrier<>'' and "
                        "OIndex<>?").c_str(),
                       cn, kTexte, db::adOpenStatic, db::adLockReadOnly,
                       {db::Value(c->commune), db::Value(c->folio), db::Value(c->index_admin)}) == 0 &&
                !t.Eof()) {
                const std::string autre = t.GetStrValue("ZTerrier");
                if (autre != c->nter) {
                    erreur(formatC("\n***ERREUR Terrier!! Commune:%d Parcelle:%s&%s  Folios:%s sur les Terrier %s et %s ",
                                   c->commune, c->section, c->numero, c->folio, c->nter, autre.c_str()));
                    statut = 5;
                }
            }
        }
    }

    // Parcel contour and tolerance.
    if (!c->folio[0]) {
        // The folio missing, it is taken from the first 11 characters of the label, up to a colon:
        // a label starting with 123: gives 123.
        std::string f = c->libelle.substr(0, 11);
        f = f.substr(0, f.find(':'));
        copie(c->folio, f);
    }
    // The searches below change this global, so its value is kept here and put back after them. A
    // return added in between would have to restore it too.
    const int8_t marquage = variables_generales.MRQ;
    if (complet && !c->contour && c->npar[0] != '+') {
        // Lives only in this block, so the marks of the parcel search are back on the source lines
        // before the divisions are searched.
        CoucheRecherche ou(couche_parc);
        const double p[3] = {c->point.x, c->point.y, c->point.z};
        if (ou.couche) c->contour = vc_contour_pt(ou.couche, p, 1);
    }
    if (c->contour) c->surface = aire(c->contour);
    const std::string s = formatC(format_surface, arrondi_unite(c->surface));
    if (trouvee && (bd & 4)) {
        // These values wait in the record and reach the database with q.Update further down. A
        // surface of 0 leaves the stored one alone.
        if (c->surface > 0) q.SetValue("ASurface", arrondi_unite(c->surface));
        q.SetValue("AXyCentro", formatC("%.0f,%.0f", c->bloc ? c->bloc->e.pts[0][0] : c->point.x,
                                        c->bloc ? c->bloc->e.pts[0][1] : c->point.y).c_str());
    }
    if (!figes && texte_de(c->attr_sur) && s != texte_de(c->attr_sur)) pose_texte(c->attr_sur, s);
    // The cadastral surface is the reference when there is one, the measured one otherwise.
    const double S = c->surf_cadastre > 0 ? c->surf_cadastre : c->surface;
    const double E = c->echelle != 0 ? c->echelle : echelle_plan;
    // For one division at scale 1000 and S = 1000, the root of 648 + 1 gives about 25.5. A section
    // of one letter or none adds S / 50, here 20.
    double T = std::sqrt(n * (E * E * S / 1543210 + 0.000001 * S * S));
    if (std::strlen(c->section) <= 1) T += S / 50;

    // Division flags.
    for (int i = 0; i < n; ++i) {
        division_dmpc* d = c->divisions[i];
        // Bit 1 marks a capital letter on a DMPC parcel and bit 2 a letter with a dot, both only
        // when a surface text is present. A division with bit 2 keeps the surface written in the
        // drawing.
        d->etat = 0;
        if (a_texte(d->attr_sr)) {
            if (c->type == CENTRO_DMPC && d->lettre[0] >= 'A' && d->lettre[0] <= 'Z') d->etat |= 1;
            if (std::strchr(d->lettre, '.')) d->etat |= 2;
        }
    }

    // Kept until the function returns, since the divisions are searched through it; its marks go
    // back to the source lines then.
    CoucheRecherche div(couche_div);
    auto cherche = [&](division_dmpc* d, const double p[3]) {
        // The earlier contour is released first, so a repeated computation does not keep the old
        // one, even when no layer is there to search.
        e_libere(&d->contour);
        if (div.couche) d->contour = vc_contour_pt(div.couche, p, 1);
    };
    int reste = -1;          // the remainder division
    bool reste_zz = false;   // chosen by its letter
    double A = 0, B = 0, C = 0;
    int plus_grande = -1;
    double ec = 0;
    if (complet) {
        for (int i = 0; i < n; ++i) {
            division_dmpc* d = c->divisions[i];
            if (!d->attr_r) continue;
            double p[3];
            point_division(d, p);
            if (d->etat && a_texte(d->attr_sr)) d->surf_attribut = dmpc_nombre_sr(texte_de(d->attr_sr));
            variables_generales.MRQ = d->lettre[0] == 'E' ? 2 : 0;
            cherche(d, p);
            if (numeroter && d->contour) semi_numerote(this, d->contour, 'A');
            d->surf_calculee = aire(d->contour);
            // The zz division takes what the others leave, so its own measure is set to 0 before
            // the sums. Should several be present, the last one is the remainder.
            if (std::strncmp(d->lettre, "zz", 2) == 0) {
                d->surf_calculee = 0;
                reste = i;
                reste_zz = true;
            }
            d->surf_retenue = d->surf_calculee;
            // A sums the surfaces fixed by the drawing, C the measured ones that may be adjusted,
            // and B all the measured ones.
            if (d->etat & 2) A += d->surf_attribut;
            else C += d->surf_retenue;
            B += d->surf_retenue;
            if (d->etat == 0 && (plus_grande < 0 || d->surf_retenue > c->divisions[plus_grande]->surf_retenue))
                plus_grande = i;
        }
        // Compensation.
        bool dixieme = false;
        if (ter && c->surf_cadastre != 0 && n > 1 && plus_grande >= 0) {
            const double g = c->divisions[plus_grande]->surf_retenue;
            // When the other divisions together are under a tenth of the parcel, the largest takes
            // the whole difference. With 1010 cadastral, 1000 measured and a largest of 950, 101
            // exceeds 50 and the rule applies.
            if (g > 0 && 0.1 * std::max(c->surf_cadastre, c->surface) > c->surface - g) {
                reste = plus_grande;
                reste_zz = false;
                dixieme = true;
            }
        }
        if (!dixieme && c->surf_cadastre != 0 && reste >= 0 && std::strncmp(c->divisions[reste]->lettre, "zz", 2) != 0)
            pose_lettre(c->divisions[reste], "zz");
        if (reste >= 0) {
            division_dmpc* r = c->divisions[reste];
            // The division's own measure is added back because C contains it. In the same example,
            // 950 + 1010 - 1000 gives 960, which with the other 50 makes 1010. For zz the measure
            // is 0.
            r->surf_retenue = arrondi_unite(r->surf_calculee + c->surf_cadastre - C - A);
        } else if (S > 0 && C > 0 && std::fabs(c->surface - B) < 1 && (T * coef_tol >= std::fabs(S - B) || n <= 1)) {
            // Without a remainder, the gap is spread in proportion, provided the contours fill the
            // parcel to within 1 and the gap is within tolerance or there is a single division.
            // With S = 1010, A = 0 and C = 1000, a division of 400 becomes 404.
            for (int i = 0; i < n; ++i) {
                division_dmpc* d = c->divisions[i];
                if (d->etat & 2) d->surf_retenue = d->surf_attribut;
                else d->surf_retenue *= (S - A) / C;
            }
        }
        double R = 0;
        for (int i = 0; i < n; ++i) {
            division_dmpc* d = c->divisions[i];
            const double r = arrondi_unite(std::fabs(d->surf_retenue));
            double f = 1;
            // A division that would round to nothing is raised to 1 unless the user refuses. On a
            // TER parcel it becomes 1 without a question.
            if (std::fabs(d->surf_retenue) < 0.5 && !ter) {
                const std::string question = formatC("ARRONDIR à 1 M2 l'Ilot : %s&%s S=%.2f (Si NON >> S=0)", c->section,
                                                     c->npar, d->surf_retenue);
                if (sys::messageBox(0, question, "Wyn", sys::MB_YESNO) == sys::IDNO) f = 0;
            }
            d->surf_retenue = std::max(f, r);
            R += d->surf_retenue;
        }
        // What rounding left over goes to the zz division, or else to the largest. Three times
        // 33.33 for S = 100 rounds to 99, and the largest gets the missing 1. A gap above one unit
        // per division is no rounding matter and stays.
        const int residu = reste_zz ? reste : plus_grande;
        if (residu >= 0 && std::fabs(S - R) <= n && c->divisions[residu]->surf_retenue > 10)
            c->divisions[residu]->surf_retenue += S - R;
    } else if (modes & 16) {
        for (int i = 0; i < n; ++i) {
            division_dmpc* d = c->divisions[i];
            // The survey measures only the divisions flagged above; the others keep the surfaces
            // they had.
            if (!d->etat || !d->attr_r) continue;
            double p[3];
            point_division(d, p);
            if (feuille && helmert) feuille->VersLocal(p);
            cherche(d, p);
            if (d->contour) {
                semi_numerote(this, d->contour, '+');
                d->surf_calculee = aire(d->contour);
                d->surf_retenue = std::max(1.0, arrondi_unite(d->surf_calculee));
            }
        }
    } else {
        for (int i = 0; i < n; ++i) {
            division_dmpc* d = c->divisions[i];
            if (!d->attr_r) continue;
            variables_generales.MRQ = d->lettre[0] == 'E' ? 2 : 0;
            // Here the retained surface comes from the text in the drawing; a contour, when a
            // layer is given, supplies the measured one to compare with.
            if (couche_div) {
                double p[3];
                point_division(d, p);
                cherche(d, p);
                d->surf_calculee = arrondi_unite(aire(d->contour));
                if (numeroter && d->contour) semi_numerote(this, d->contour, 'I');
            }
            if (a_texte(d->attr_sr)) d->surf_retenue = dmpc_nombre_sr(texte_de(d->attr_sr));
        }
    }
    variables_generales.MRQ = marquage;
    auto lit_ec = [&] {
        // Reads back the gap that a full computation stored under OBSERV, so that a simple listing
        // can show it.
        char t[256] = {};
        if (c->bloc) xd_lit_texte(c->bloc, "OBSERV", t, sizeof t);
        ec = dmpc_nombre_observ(t);
    };
    if (!complet && !(modes & 16)) lit_ec();

    // Closing.
    double D = 0, somme_retenue = 0, plus_petite = 100000000;
    for (int i = 0; i < n; ++i) {
        division_dmpc* d = c->divisions[i];
        // Zero means that no surface was set, so the retained one is taken; a surface read from
        // the drawing stays.
        if (d->surf_attribut == 0) d->surf_attribut = d->surf_retenue;
        D += d->surf_attribut;
        somme_retenue += d->surf_retenue;
        plus_petite = std::min(plus_petite, d->surf_calculee);
    }
    std::string observation;
    // C is summed in the full computation only, so outside it this closing on the cadastre does
    // not take place.
    if (!(nouvelle && c->surf_cadastre == 0) && !arpentage && C != 0) {
        if (reste >= 0 && D != c->surf_cadastre) {
            // The remainder absorbs the last difference: with D at 1009 for 1010 it gains 1, the
            // gap becomes 0 and the observation stays empty.
            c->divisions[reste]->surf_attribut += arrondi_unite(c->surf_cadastre - D);
            D = c->surf_cadastre;
        }
        if (complet) {
            ec = arrondi_unite(c->surf_cadastre - D);
            if (ec != 0) {
                observation = formatC("Erreur Cadastre = %-10.0f", ec);
                observation.erase(observation.find_last_not_of(' ') + 1);
            }
        }
    }
    if (numeroter && c->contour) semi_numerote(this, c->contour, 'T');
    std::string technique;
    for (int i = 0; i < n; ++i) {
        const division_dmpc* d = c->divisions[i];
        // A division measured at 400 and retained at 404 is noted as its letter followed by
        // =400:4; with the adjustment after the colon.
        if (d->surf_calculee > 0)
            technique += formatC("%s=%.0f:%.0f;", d->lettre, d->surf_calculee, d->surf_retenue - d->surf_calculee);
    }
    bool observ_ecrites = false;
    for (int i = 0; i < n; ++i) {
        division_dmpc* d = c->divisions[i];
        if (!d->attr_r || (arpentage && !d->contour)) continue;
        // substr(1) drops the S of the surface format, so the division's number is followed
        // directly by a text such as =120 m2.
        if (d->attr_sr)
            pose_texte(d->attr_sr, parc_numero_texte(d->attr_r, 0) +
                                       formatC(format_surface, std::fabs(d->surf_attribut)).substr(1));
        if (!figes && base_annexe && d->contour) {
            const bool emprise = d->lettre[0] == 'E';
            pose_nom(d->contour, 8, emprise ? "E_EMPR_C" : "E_REST_C");
            pose_nom(d->contour, 6, emprise ? "SEMPRISE" : "SRELIQ");
            xd_ecrit(d->contour, "NO-TRES",
                     formatC("%04d&%d/%s", c->commune, std::atoi(c->npar), parc_numero_texte(d->attr_r, 0).c_str()).c_str());
            // The copy into base_annexe comes after the names and the parcel reference are set, so
            // that they go with it.
            e_make(d->contour, base_annexe);
        }
        if (complet && !observ_ecrites) {
            observ_ecrites = true;
            // With nothing measured, the stored observation is read and kept; otherwise it is
            // replaced, by an empty text when there is no gap.
            if (C == 0) {
                lit_ec();
            } else if (c->bloc) {
                xd_ecrit(c->bloc, "OBSERV", observation.c_str());
                xd_ecrit(c->bloc, "STECHNIQUE", technique.c_str());
            }
        }
    }
    if (ter && complet) CompleteCentro(c);
    c->nb_etats = 0;

    // Recording in the database.
    if ((bd & 4) && trouvee) {
        q.SetValue("AObservTech", observation.c_str());
        const int index = c->index_admin;
        // The state rows and the parcel's record change together or not at all.
        const bool ok = transaction([&] {
            if (!table.empty()) {
                db::Recordset compte = cn->execute("select count(*) from " + table + " where OIndex=?", nullptr, kTexte,
                                                   {db::Value(index)});
                long nombre = 0;
                // Counted before the delete, since rows already there mean that the parcel was
                // recorded before; the summary then shows it as double.
                if (!compte.eof() && db::toInt32(compte.field(0).value(), nombre)) c->nb_etats = static_cast<int32_t>(nombre);
                cn->execute("delete from " + table + " where OIndex=?", nullptr, kTexte, {db::Value(index)});
                _UENT* danum = attribut_tag(c->bloc, "DANUM");
                const char* texte_danum = danum ? texte_de(danum) : nullptr;
                for (int i = 0; i < n; ++i) {
                    const division_dmpc* d = c->divisions[i];
                    if (!a_texte(d->attr_sr)) continue;
                    cn->execute("insert into " + table + " (OIndex, ERELIQ, SURF, NDEFI, NoPLAN, ZTerrier) "
                                "values (?, ?, ?, ?, ?, ?)",
                                nullptr, kTexte,
                                {db::Value(index), db::Value(parc_numero_texte(d->attr_r, 1)), db::Value(d->surf_attribut),
                                 db::Value(dmpc_danum_ndefi(texte_danum, parc_numero_texte(d->attr_r, 0))),
                                 db::Value(std::atoi(c->npar)), db::Value(c->nter[0] ? c->nter : "0")});
                }
            }
            // Update gives 0 on success; another result undoes the rows inserted above as well.
            return q.Update(0) == 0;
        });
        if (!ok) {
            // Drops the values still waiting in the record; panne then marks the parcel in the
            // summary.
            q.CancelUpdate();
            panne = true;
        }
    }

    // Detailed listing.
    const char* tirets = "-------------------------------------------------------------------------------";
    if ((modes & 8) && detail) {
        std::string& l = *detail;
        l += entete;
        l += formatC("\nParcelle:%s %s", c->section, c->numero);
        if (c->surf_cadastre != 0)
            l += formatC(" Surface Cadastrale = %.0f m2  Tolérance = %.0f Tol*Coef=%.0f", c->surf_cadastre, T, T * coef_tol);
        double sommes[4] = {};
        for (int i = 0; i < n; ++i) {
            const division_dmpc* d = c->divisions[i];
            if (arpentage && !d->contour) continue;
            l += formatC("\n%s\n*** %-5s   Coord. X    Coord. Y  Gisement  Distance  ", tirets, d->lettre);
            l += arpentage ? "S.Apentés" : "S.brute    Comp.   S.Comp   S.Retenue";
            for (_UENT* v = d->contour ? ent_poly_premier_vertex(d->contour) : nullptr; est_vertex(v); v = v->suivant) {
                std::string numero;
                semi_calque_cherche(this, v->v.pt, 0.001, calques_semi[arpentage ? 1 : 0], &numero);
                l += formatC("\n%8s %11.3f %11.3f", numero.c_str(), v->v.pt[0], v->v.pt[1]);
                // The last vertex has no successor, so it gets no bearing and no distance.
                if (est_vertex(v->suivant)) {
                    const double dx = v->suivant->v.pt[0] - v->v.pt[0], dy = v->suivant->v.pt[1] - v->v.pt[1];
                    const double g = (dx == 0 && dy == 0) ? 0 : intervalle_400(100 + std::atan2(dy, dx) * radian_en_grade);
                    l += formatC(" %9.4f %9.4f", g, std::hypot(dx, dy));
                }
            }
            if (arpentage) {
                l += formatC("\n%52s %8.0f ", "Surface Technique Arpentée", d->surf_calculee);
            } else {
                const double v[4] = {d->surf_calculee, d->surf_retenue - d->surf_calculee, d->surf_retenue, d->surf_attribut};
                l += formatC("\n%52s %8.0f %8.0f %8.0f %8.0f", i == reste ? "Regle du 1/10 ème " : "", v[0], v[1], v[2],
                             v[3]);
                for (int k = 0; k < 4; ++k) sommes[k] += v[k];
            }
        }
        l += formatC("\n%52s -------- -------- --------", "");
        if (!arpentage) {
            l += formatC("\n   EC = %-8.0f %35s %8.0f %8.0f %8.0f %8.0f", ec, "", sommes[0], sommes[1], sommes[2], sommes[3]);
            l += "\n" + std::string(79, '=');
        }
    }

    // Summary table.
    if (!arpentage && resume) {
        std::string& t = *resume;
        // A new heading is written for a summary that is still nearly empty and at each change of
        // commune; commune_listee remembers the last one between calls.
        if (t.size() < 100 || c->commune != commune_listee) {
            commune_listee = c->commune;
            t += entete;
            t += formatC("\n**** Commune No : %d", c->commune);
            t += "\nNoPar!   REFCAD   !   X,Y Centro  !FOLIO !S.Admin!S.Techn!NC! ST-SA  ! ST-SC  !****!TOL.!ERR. !COMP.! ECH !";
        }
        double st_sa = c->surface - c->surf_cadastre;
        double st_sc = complet ? c->surface - B : 0;
        const double comp = complet ? somme_retenue - B : somme_retenue - c->surface;
        // One star for each whole tolerance in the larger of the two gaps: 60 against a tolerance
        // of 25 gives two. From three on the parcel is doubtful, and at most four are shown.
        int k = T > 0 ? static_cast<int>(std::max(std::fabs(comp), std::fabs(ec)) / T) : 0;
        // With no measured division, or for a new parcel, the comparisons mean nothing, so the
        // stored gap is shown and no stars.
        if (C == 0 || nouvelle) {
            st_sa = ec;
            st_sc = 0;
            k = 0;
        }
        k = std::clamp(k, 0, 4);
        if (k > 2) statut |= 2;
        // Only the last six characters fit the column.
        const std::string folio = std::strlen(c->folio) > 6 ? std::string(c->folio + std::strlen(c->folio) - 6) : c->folio;
        t += formatC("\n%5s!%-12s!%15s!%6s!%7.0f!%7.0f!%2d!%8.0f!%8.0f!%4s!%4.0f!%5.0f!%5.0f!%5.0f!", c->npar,
                     (std::string(c->section) + " " + c->numero).c_str(),
                     formatC("%.0f,%.0f", c->point.x, c->point.y).c_str(), folio.c_str(), c->surf_cadastre, c->surface,
                     n, st_sa, st_sc, std::string("****", static_cast<size_t>(k)).c_str(), T, ec, comp, E);
        if (c->nb_etats > 0 && communes) {
            t += "**P.Double:";
            statut |= 2;
        } else if (std::fabs(st_sc) > 1 || plus_petite < 2 || ((bd & 2) && !trouvee) || panne) {
            t += "**";
            statut |= 2;
        } else {
            t += "  ";
        }
        if (reste >= 0) t += "<1/10e:";
        for (int i = 0; i < n; ++i) t += formatC("%s=%0.0f;", c->divisions[i]->lettre, std::fabs(c->divisions[i]->surf_attribut));
    }
    return statut;
}
