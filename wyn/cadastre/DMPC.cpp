// CDMPC: the document, its project and the reading of DMPC blocks.
#include "wyn/cadastre/DMPC.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/sys/msgbox.h"
#include "wyn/cadastre/Interne.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Base.h"
#include "wyn/vectorbase/Projets.h"

using namespace cadastre;

CDMPC::CDMPC() = default;

CDMPC::~CDMPC() = default;

void CDMPC::CompleteCentro(CCentroDMPC*) {}

Projet* CDMPC::ProjetDMPC(int avertir, int mode)
{
    Projet* prj = ::etat_base.courant;  // the vector base's, not CParc's
    const std::string& nom = (mode & 1) ? projet_arpentage : projet_cadastre;
    // Only the first 11 characters are compared, so a name that merely begins with "**Courant**"
    // also keeps the current project. For another name the search result replaces it, null
    // included.
    if (nom.compare(0, 11, "**Courant**") != 0) prj = prj_cherche_nom(nom.c_str());
    if (!prj) {
        if (avertir) sys::messageBox(0, "projet invalide ", "Wyn", sys::MB_OK);
        return nullptr;
    }
    auto appli = [prj](const char* n) { return reinterpret_cast<Application*>(vc_cherche(n, 'R', prj)); };
    const char* manque = "Votre Projet n'a pas d'aplication 1PARDMPC ou 1LOTDMPC";
    // Each mode refreshes its own application pointers and leaves the other mode's as they were.
    // Without avertir a missing application is stored as null and the project is still returned,
    // so the caller must test the pointers.
    if (mode & 1) {
        app_lot_arpentage = appli("1LOTDMPC");
        if (!app_lot_arpentage && avertir) {
            sys::messageBox(0, manque, "Wyn", sys::MB_OK);
            return nullptr;
        }
    } else {
        app_pardmpc = appli("1PARDMPC");
        app_lotdmpc = appli("1LOTDMPC");
        if ((!app_pardmpc || !app_lotdmpc) && avertir) {
            sys::messageBox(0, manque, "Wyn", sys::MB_OK);
            return nullptr;
        }
    }
    // Done after the checks, so a call that returns null leaves the current project unchanged.
    if (mode & 2) prj_rend_courant(prj);
    return prj;
}

// --- Placement of division attributes.

int placement_standard(CDMPC*, _UENT* b, _UENT* a)
{
    if (!present(b) || !present(a) || a->genre != 1 || point_vide(a, 1)) return 0;
    const CPoint3d o = point_de(b, 0), p = point_de(a, 1);
    const double dx = p.x - o.x, dy = p.y - o.y;
    const double d = std::hypot(dx, dy);
    // The angle between the text and the line from the insertion point. The smaller of its sine
    // and cosine is near zero at each quarter turn, which accepts both along and across.
    const double x = rotation(a) - std::atan2(dy, dx);
    if (std::fmin(std::fabs(std::sin(x)), std::fabs(std::cos(x))) >= 1e-6) return 0;
    const double h = hauteur(a);
    // With a text height of 2, a distance of 5 passes, while 2 and 8 are both refused because the
    // limits are excluded.
    if (d <= h || 4 * h <= d) return 0;
    _UENT* s = a->suivant;
    const char* t = present(s) ? texte_de(s) : nullptr;
    if (present(s) && std::strncmp(tag(s), "SR", 2) == 0 && t && std::strlen(t) >= 2) {
        // A division whose surface is written is a real one: moved off the
        // template's place so that it is kept.
        const int i = point_vide(a, 1) ? 0 : 1;
        // The test changes the record here: a caller that only asks about an R may find it moved
        // afterwards.
        a->e.pts[i][0] += 0.2;
        a->e.pts[i][1] -= 0.1;
        return 0;
    }
    return 1;
}

// Walks the attributes behind the block and numbers the CNPAR ones in chain order, whatever number
// they had: the third becomes CNPAR03. It copies c->npar, so NPAR must have been read before.
int centro_numerote_cnpar(CCentroDMPC* c)
{
    if (!c || !c->bloc) return 0;
    int n = 0, changes = 0;
    for (_UENT* a = c->bloc->suivant; present(a); a = a->suivant) {
        if (!est_attrib(a) || std::strncmp(tag(a), "CNPAR", 5) != 0) continue;
        char voulu[24];
        std::snprintf(voulu, sizeof voulu, "CNPAR%02d", ++n);
        if (std::strcmp(tag(a), voulu) != 0) {
            pose_tag(a, voulu);
            ++changes;
        }
        const char* t = texte_de(a);
        if (t && std::strcmp(t, c->npar) != 0) {
            std::string s = t;
            s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
            // Only a copy that already shows something receives the number; a blank one is written
            // back empty.
            if (!s.empty()) s = c->npar;
            pose_texte(a, s);
            ++changes;
        }
    }
    return changes;
}

namespace {

// "R" and one or two characters, the first a digit.
bool tag_division(const char* g)
{
    // g[3] is looked at only when g[2] is not the terminator, so "R1" is not read past its end.
    // "R12" is accepted, "R123" is not.
    return g[0] == 'R' && std::isdigit(static_cast<unsigned char>(g[1])) && (g[2] == 0 || g[3] == 0);
}

bool commence(const _UENT* a, const char* debut)
{
    return std::strncmp(tag(a), debut, std::strlen(debut)) == 0;
}

// The text of an attribute trimmed of blanks and tabs, in the record.
void rogne(_UENT* a)
{
    const char* t = texte_de(a);
    if (!t) return;
    const std::string s = t;
    const size_t d = s.find_first_not_of(" \t");
    // A text of blanks alone becomes empty, and LitCentroDMPC then deletes an R holding it.
    const std::string r = d == std::string::npos ? std::string() : s.substr(d, s.find_last_not_of(" \t") - d + 1);
    if (r != s) pose_texte(a, r);
}

// 1.5 text heights below the attribute before, along its rotation less 100
// grads.
void place_sous(_UENT* a, _UENT* avant)
{
    // Falls back on the insertion point when the alignment point is empty. A height of 2 gives a
    // step of 3 units.
    const int i = point_vide(avant, 1) ? 0 : 1;
    const CPoint3d o = point_de(avant, i);
    pose_point(a, 1, o.polar(rotation(avant) - _100rd, 1.5 * hauteur(avant)));
}

// The state of one block's reading: the record being filled and the attributes that serve as
// models for inserted SR and PR.
struct Lecture {
    CDMPC* document;
    CCentroDMPC* c;
    _UENT* bloc;
    _UENT* modele_sr = nullptr;
    _UENT* modele_pr = nullptr;

    void supprime(_UENT* a)
    {
        // A model about to be freed is forgotten first, otherwise nouveau would later copy from a
        // dead record.
        if (a == modele_sr) modele_sr = nullptr;
        if (a == modele_pr) modele_pr = nullptr;
        e_libere(&a);
    }
    // A new attribute after apres, copied from the model, with its tag and
    // text; null when none can be made.
    _UENT* nouveau(_UENT* apres, _UENT* modele, const char* t, const char* texte)
    {
        _UENT* n = e_insere(1, apres, nullptr);
        if (!n) return nullptr;
        // The copy comes before type, tag and text, so that the values set below replace the
        // model's.
        if (modele) e_copie(n, modele, -1);
        n->type = T_ATTRIB;
        pose_tag(n, t);
        pose_texte(n, texte);
        return n;
    }
    static bool suit(_UENT* a, const char* debut) { return present(a) && est_attrib(a) && commence(a, debut); }

    // An R attribute of a division and the SR, PR and IR after it; the last
    // attribute taken.
    _UENT* division(_UENT* a)
    {
        division_dmpc* d = centro_ajoute_division(c);
        if (!d) return a;
        const int rang = c->nb_divisions;
        if (rang == 1) c->point = point_de(a, 1);
        d->attr_r = a;
        pose_tag(a, "R" + std::to_string(rang));
        copie(d->lettre, texte_de(a) ? texte_de(a) : "");
        // Without a template SR or PR, this R becomes the model for the rest of the block.
        if (!modele_sr) modele_sr = a;
        if (!modele_pr) modele_pr = a;

        _UENT* sr = a->suivant;
        int p;
        if (suit(sr, "SR")) {
            p = placement_standard(document, bloc, sr);
        } else {
            sr = nouveau(a, modele_sr, "SR", "S = 0");
            if (!sr) return a;
            // A new SR carries its model's position, so it is always placed under its R; one
            // already in the block is moved only from the standard place.
            p = 1;
        }
        if (const char* t = texte_de(sr)) {
            std::string s = t;
            // Drops the dot before the equals sign: "S.= 120" becomes "S= 120".
            const size_t pe = s.find(".=");
            if (pe != std::string::npos) {
                s.erase(pe, 1);
                pose_texte(sr, s);
            }
        }
        if (p == 1) place_sous(sr, a);
        pose_tag(sr, "SR" + std::to_string(rang));
        d->attr_sr = sr;
        _UENT* dernier = sr;

        _UENT* pr = sr->suivant;
        if (suit(pr, "PR")) {
            p = placement_standard(document, bloc, pr);
        } else if (c->type == CENTRO_DMPC) {
            pr = nouveau(sr, modele_pr, "PR", "");
            p = 1;
        } else {
            pr = nullptr;
        }
        if (pr) {
            if (p == 1) place_sous(pr, sr);
            pose_tag(pr, "PR" + std::to_string(rang));
            d->attr_pr = pr;
            dernier = pr;
        }

        // An IR is laid out when it is there but not created. It hangs under the PR, or under the
        // SR when the division has no PR.
        _UENT* ir = dernier->suivant;
        if (suit(ir, "IR")) {
            if (placement_standard(document, bloc, ir) == 1) place_sous(ir, dernier);
            pose_tag(ir, "IR" + std::to_string(rang));
            d->attr_ir = ir;
            dernier = ir;
        }
        return dernier;
    }
};

}  // namespace

CCentroDMPC* CDMPC::LitCentroDMPC(_UENT* r, CCentroDMPC* c, const char* s)
{
    const int genre = centro_type(r);
    if (genre != CENTRO_DMPC && genre != CENTRO_TER) return nullptr;
    if (!c) c = new CCentroDMPC(s);
    c->type = genre;
    CParc::LitCentro(r, c, s);
    // Copied after LitCentro so that the caller's section has the last word.
    if (s && *s) copie(c->section, s);

    // True once one R stands away from its template place. If none does, the whole block looks
    // unused, and the first R with a text is moved below so that its division is kept.
    bool libre = false;
    for (_UENT* a = r; present(a); a = a->suivant)
        if (est_attrib(a) && tag_division(tag(a)) && placement_standard(this, r, a) == 0) {
            libre = true;
            break;
        }

    Lecture l{this, c, r};
    _UENT* fin = r;
    while (present(fin->suivant)) fin = fin->suivant;
    // Goes backwards for the last attributes tagged exactly "PR" and "SR"; numbered tags such as
    // "SR1" do not count as models.
    for (_UENT* a = fin; a && (!l.modele_pr || !l.modele_sr); a = a->precedent) {
        if (!est_attrib(a)) continue;
        if (!l.modele_pr && std::strcmp(tag(a), "PR") == 0) l.modele_pr = a;
        if (!l.modele_sr && std::strcmp(tag(a), "SR") == 0) l.modele_sr = a;
    }

    c->nb_divisions = 0;
    bool trop = false;
    _UENT* a = r->suivant;
    while (present(a) && est_attrib(a)) {
        // Taken before the branches, since they may free or move the current attribute.
        _UENT* suivant = a->suivant;
        rogne(a);
        // Tag and text are fetched after rogne, which may have replaced the text.
        const char* g = tag(a);
        const char* t = texte_de(a);
        auto suite_r = [](_UENT* x) { return present(x) && est_attrib(x) && tag(x)[0] && tag(x)[1] == 'R'; };
        if (std::strncmp(g, "NPAR", 4) == 0) {
            copie(c->npar, t ? t : "");
            c->attr_npar = a;
        } else if (std::strncmp(g, "NTER", 4) == 0) {
            copie(c->nter, t ? t : "");
            c->attr_nter = a;
        } else if (g[0] == 'R' && std::isdigit(static_cast<unsigned char>(g[1]))) {
            if (c->nb_divisions >= CCentroDMPC::DIVISIONS_MAX) {
                // Left as they are, with the attributes of their division.
                if (!trop) _print("\nCentroide %s&%s : plus de 250 divisions", c->section, c->numero);
                trop = true;
                while (suite_r(suivant)) suivant = suivant->suivant;
            } else if (!t || !*t) {
                // The SR, PR and IR of this R stay in the chain and reach the last branch as lone
                // attributes.
                l.supprime(a);
            } else {
                if (!libre) {
                    libre = true;
                    // At 0.1 from the insertion point the distance is below one text height for a
                    // height of 2, so the test that follows answers 0 and the R is kept.
                    pose_point(a, 1, point_de(r, 0) + CPoint3d(0.1, 0, 0));
                }
                if (placement_standard(this, r, a) == 1) {
                    // The template's SR, PR and IR go with their R, and suivant moves on before
                    // each is freed.
                    while (suite_r(suivant)) {
                        _UENT* x = suivant;
                        suivant = suivant->suivant;
                        l.supprime(x);
                    }
                    l.supprime(a);
                } else {
                    // The saved successor no longer serves: division may have inserted records and
                    // has consumed those it took, so the walk resumes after the last one.
                    suivant = l.division(a)->suivant;
                }
            }
        } else if ((g[0] == 'I' || g[0] == 'S' || g[0] == 'P') && g[1] == 'R' &&
                   std::isdigit(static_cast<unsigned char>(g[2]))) {
            // "IR3" gives 3 and looks at divisions[2]; the range test keeps 0 and ranks not yet
            // read out of the array.
            const int n = std::atoi(g + 2);
            division_dmpc* d = g[0] == 'I' && n >= 1 && n <= c->nb_divisions ? c->divisions[n - 1] : nullptr;
            if (d && !d->attr_ir) {
                _UENT* apres = d->attr_pr ? d->attr_pr : d->attr_sr ? d->attr_sr : d->attr_r;
                e_insere(1, apres, a);
                d->attr_ir = a;
            } else {
                l.supprime(a);
            }
        }
        a = suivant;
    }
    // Run after the whole walk, because a CNPAR may stand before the NPAR it copies.
    centro_numerote_cnpar(c);
    return c;
}
