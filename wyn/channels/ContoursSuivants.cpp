// The faces of a network one by one, then its lines; the marks the two
// iterators leave and their clearing.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "wyn/channels/Contours.h"
#include "wyn/channels/ContoursInternes.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Hachures.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Variables.h"

using namespace contours;

namespace {

// Stands for a filter on group 41 that is off. filtre_ligne compares with it exactly, so setting
// and testing must use this same constant; 0 is taken, it means no value fixed yet.
constexpr double kFiltreOff = 3.14159265358979323846 / 2;

// False when the group is absent or shorter than a double, and valeur is then left as it was. The
// bytes are copied because the attribute's address need not be aligned for a double.
bool code_41(Vecteur* v, double& valeur)
{
    int n = 0;
    const void* a = vect_attribut(v, 41, &n);
    if (!a || n < static_cast<int>(sizeof valeur)) return false;
    std::memcpy(&valeur, a, sizeof valeur);
    return true;
}

bool code_62(Vecteur* v, int16_t& valeur)
{
    int n = 0;
    const void* a = vect_attribut(v, 62, &n);
    if (!a || n < static_cast<int>(sizeof valeur)) return false;
    std::memcpy(&valeur, a, sizeof valeur);
    return true;
}

// Gives the address vect_attribut returned, not a copy; an empty group counts as absent.
const char* code_6(Vecteur* v)
{
    int n = 0;
    const char* a = static_cast<const char*>(vect_attribut(v, 6, &n));
    return (a && n > 0) ? a : nullptr;
}

bool ligne_ou_arc(const Vecteur* v)
{
    return v->type == VC_LIGNE || v->type == VC_ARC;
}

int compte_vivants(Couche* c)
{
    int n = 0;
    for (Vecteur* x = vect_suivant(c, nullptr); x; x = vect_suivant(c, x)) ++n;
    return n;
}

// Mode 0 is the form debut asks for once; mode 1 is asked for again before each trace, under the
// same layer name.
Couche* tempo_init(Projet* projet, int mode)
{
    return vc_init("#TEMPO#", mode ? "=" : "*", mode ? "=" : "*", mode ? "=" : "855", 0, projet);
}

// What both iterators restore on every exit: the general variables of save
// slot 0, the search mode, the temporary layer and the stack.
struct FinIterateur {
    // The start of an iterator's call: its mode set, the stack and the
    // temporary layer made, the position reset when asked, the node
    // tolerance, the variables saved and CSS set. The project, null when
    // the target or the storage is missing.
    Projet* debut(void* couche, int& mode_recherche, Vecteur*& pos, int css)
    {
        // A null project stops the call before the mode, stack or variables are touched.
        Projet* projet = vivante(couche) ? projet_de(couche) : nullptr;
        if (!projet) return nullptr;
        mode_recherche = 1;
        mode = &mode_recherche;
        pile_alloue();
        tempo = tempo_init(projet, 0);
        if (!tempo || !etat_contour.pile_liaisons) return nullptr;
        // The restart mark becomes the first vector, whereas a null position means the walk has
        // run out and stays null.
        if (pos == VC_REPRISE) pos = vc_premier(couche);
        etat_contour.tol_noeud = tolerance_noeud();
        etat_contour.demi_boite = variables_generales.TOL_base;
        // Saved before CSS is changed, so the restore brings back the caller's CSS. Without a
        // successful save nothing is restored.
        sauve = var_sauve(0) == 1;
        variables_generales.CSS = static_cast<int16_t>(css);
        return projet;
    }
    Couche* tempo = nullptr;
    int* mode = nullptr;
    bool sauve = false;
    // The temporary layer goes away here, so an iterator must have built its polyline from it
    // before it returns.
    ~FinIterateur()
    {
        if (sauve) var_restaure(0);
        if (mode) *mode = 0;
        supprime_couche(tempo);
        pile_libere();
    }
    // Early release for vc_conts, which hands over to vc_polys: that call saves slot 0 and makes
    // its own temporary layer. Clearing sauve and mode keeps the destructor from restoring them a
    // second time.
    void libere()
    {
        if (sauve) var_restaure(0);
        sauve = false;
        if (mode) *mode = 0;
        mode = nullptr;
        supprime_couche(tempo);
        pile_libere();
    }
};

// Prepares the network for the line pass. A vector with bit 128 in dg[1] has a valid face on both
// sides; its type goes up by 10, so 51 becomes 61 and ligne_ou_arc no longer accepts it. The test
// must precede the masks, which drop bits 32, 64 and 128: 200 becomes 8.
int marques_fin_contours(Vecteur* v, void*)
{
    if (v->type > VC_FACE4) return 1;
    if (v->dg[1] & 128) v->type = static_cast<uint8_t>(v->type + 10);
    v->dg[0] &= 31;
    v->dg[1] &= 31;
    return 2;
}

// Undoes the raised types, 63 back to 53, and drops the three high bits. The MRQ mark, bit 8,
// survives; marques_dg0 is what clears it.
int marques_raz(Vecteur* v, void*)
{
    while (v->type > 59) v->type = static_cast<uint8_t>(v->type - 10);
    v->dg[0] &= 31;
    v->dg[1] &= 31;
    return 2;
}

int marques_dg0(Vecteur* v, void*)
{
    v->dg[0] &= 1;
    v->dg[1] &= 1;
    return 2;
}

int dg_source(Vecteur* x, void*)
{
    return marque_dg_source(x);
}

}  // namespace

namespace contours {

// Tells whether a vector may continue the line. One without group 6, or with group 41 absent or 0,
// passes. With filtre_41 at 0 the first value met is stored and binds the rest: 0, 2.5, 2.5, 3
// gives pass, pass, pass, refused.
bool filtre_ligne(Vecteur* v)
{
    EtatContour& e = etat_contour;
    if (e.filtre_ltype[0]) {
        const char* lt = code_6(v);
        if (lt && std::strcmp(lt, e.filtre_ltype) != 0) return false;
    }
    if (e.filtre_41 != kFiltreOff) {
        double l = 0;
        if (code_41(v, l) && l != 0) {
            if (e.filtre_41 == 0) e.filtre_41 = l;
            else if (l != e.filtre_41) return false;
        }
    }
    return true;
}

}  // namespace contours

// Gives one face per call, then VC_FIN_CONTOURS once after vc_raz, then the lines through
// vc_polys. Position and phase live in etat_contour between calls, so two networks cannot be
// walked in turn. VC_REPRISE rewinds the position but leaves phase_lignes alone; vc_raz resets
// both.
_UENT* vc_conts(void* couche, int drapeaux)
{
    EtatContour& e = etat_contour;
    if (couche == VC_REPRISE) {
        e.prochain_contour = VC_REPRISE;
        return nullptr;
    }
    FinIterateur fin;
    Projet* projet = fin.debut(couche, e.mode_contour, e.prochain_contour, 1);
    if (!projet) return nullptr;
    Vecteur*& pos = e.prochain_contour;
    _UENT* resultat = nullptr;
    if (!e.phase_lignes) {
        while (pos && !(ligne_ou_arc(pos) && !(pos->dg[0] & 128) && !(pos->dg[1] & 128))) pos = vect_suivant(couche, pos);
        bool valide = false;
        Vecteur* depart = nullptr;
        while (pos && !valide) {
            Vecteur* v = pos;
            int32_t p[2][3];
            points(v, p);
            // Strict comparison: a vector with equal x at both ends counts as not est and is
            // followed with sens -1.
            const bool est = p[0][0] < p[1][0];
            // Bits 32 and 64 say that a side already belongs to a rejected or a valid contour. The
            // est direction looks at dg[0] for them, the other at dg[1], so a side is not traced
            // again.
            const bool qualifie = ligne_ou_arc(v) && ((est && !(v->dg[0] & 128) && !(v->dg[1] & 128) && !(v->dg[0] & 96)) ||
                                                      (!est && !(v->dg[1] & 96)));
            if (qualifie) {
                e.sens = est ? 1 : -1;
                e.choisi = v;
                variables_generales.CDG = 1;
                fin.tempo = tempo_init(projet, 1);
                if (!fin.tempo) return nullptr;
                const int r = vc_suit_contour(couche, fin.tempo, v, 0);
                if (r == 1 && compte_vivants(fin.tempo) > 2) {
                    const double aire = vc_surface(fin.tempo);
                    fin.tempo->signe_contour = aire >= 0 ? 1 : 0;
                    // A negative area is the contour walked the wrong way round, and one under 5 *
                    // _ecpt is too thin. Both are refused, though the thin one still gets
                    // signe_contour 1.
                    valide = aire >= 0 && aire >= 5 * _ecpt;
                    // A refused contour is marked too, with 32, or its other vectors would each
                    // start the same trace again.
                    const uint8_t cote = valide ? 64 : 32;
                    for (Vecteur* x = vect_suivant(fin.tempo, nullptr); x; x = vect_suivant(fin.tempo, x)) {
                        Vecteur* s = source(x);
                        if (!s) continue;
                        if (valide && variables_generales.MRQ != 0) {
                            s->dg[0] |= 8;
                            s->dg[1] |= 8;
                        }
                        if ((x->dg[0] & 16) || (x->dg[1] & 16)) s->dg[1] |= cote;
                        else s->dg[0] |= cote;
                        // Valid faces on both sides: 64 and 64 turn dg[1] into 192, and
                        // marques_fin_contours later takes the vector out of the lines.
                        if ((s->dg[0] & 64) && (s->dg[1] & 64)) s->dg[1] |= 128;
                    }
                    if (valide) depart = v;
                }
            }
            // Marked and passed whatever the outcome, so the loop advances and the next call
            // resumes behind this vector.
            v->dg[0] |= 128;
            pos = vect_suivant(couche, v);
        }
        // Restored before the face is finished, so HCH below is the caller's value and the trace's
        // CSS and CDG are gone. Clearing sauve stops a second restore in the destructor.
        if (fin.sauve) var_restaure(0);
        fin.sauve = false;
        e.mode_contour = 0;
        if (valide) {
            if (variables_generales.HCH) vc_hachure(fin.tempo);
            const int paires = vc_liaisons(fin.tempo);
            // With tpc() pairs or more no polyline is made and null is returned, while the marks
            // and the new position stay.
            if (paires < tpc()) {
                vc_liste_surfaces(fin.tempo, paires, nullptr);
                vc_boite_parametre(fin.tempo, nullptr, -2, 0, dg_source, nullptr, 1);
                resultat = vc_vers_poly(fin.tempo, drapeaux | 1);
                int16_t c62;
                if (resultat && depart && code_62(depart, c62)) resultat->e.c62 = c62;
            }
            return resultat;
        }
    }
    // No contour left: -2 once after a restart, then the lines.
    if (!e.phase_lignes) {
        // The position is null by now, so the following call skips the search and comes straight
        // to the lines.
        if (e.depart_neuf) {
            e.depart_neuf = 0;
            return VC_FIN_CONTOURS;
        }
        vc_boite_parametre(couche, nullptr, vt_masque(51, 52, 53, 54, 55, -1), 0, marques_fin_contours, nullptr, 1);
        e.phase_lignes = 1;
    }
    fin.libere();
    // Lines stop at forks and no filter is applied.
    return vc_polys(couche, 1, 0, drapeaux);
}

// Gives one open line per call and null when none is left. In filtres, bit 1 holds the line to the
// start vector's group 6 and bit 2 to its group 41.
_UENT* vc_polys(void* couche, int fourches, int filtres, int drapeaux)
{
    EtatContour& e = etat_contour;
    if (couche == VC_REPRISE) {
        e.prochaine_ligne = VC_REPRISE;
        return nullptr;
    }
    FinIterateur fin;
    Projet* projet = fin.debut(couche, e.mode_ligne, e.prochaine_ligne, -1);
    if (!projet) return nullptr;
    Vecteur*& pos = e.prochaine_ligne;
    while (pos && !(ligne_ou_arc(pos) && !(pos->dg[1] & 128))) pos = vect_suivant(couche, pos);
    // Makes vc_suit_ligne walk both sides of the start vector.
    variables_generales.CPL = 1;
    bool trouve = false;
    int16_t c62 = 0;
    bool a_c62 = false;
    while (pos && !trouve) {
        Vecteur* v = pos;
        if (ligne_ou_arc(v) && !(v->dg[1] & 128)) {
            fin.tempo = tempo_init(projet, 1);
            if (!fin.tempo) return nullptr;
            e.fourche = 0;
            // Set again for each start, since vc_suit_ligne negates it when it turns round.
            variables_generales.CDG = -1;
            int32_t p[2][3];
            points(v, p);
            e.sens = p[1][0] < p[0][0] ? 1 : -1;
            e.filtre_ltype[0] = 0;
            if (filtres & 1)
                if (const char* lt = code_6(v)) {
                    std::strncpy(e.filtre_ltype, lt, sizeof e.filtre_ltype - 1);
                    e.filtre_ltype[sizeof e.filtre_ltype - 1] = 0;
                }
            e.filtre_41 = kFiltreOff;
            // A start vector without group 41 leaves 0, so the first value found along the line
            // sets the filter.
            if (filtres & 2) {
                double l = 0;
                e.filtre_41 = code_41(v, l) ? l : 0;
            }
            vc_suit_ligne(couche, fin.tempo, v, fourches, filtres);
            // The layer's content decides, not the return code: a walk cut short by NBC still
            // gives a line.
            if (vc_premier(fin.tempo)) {
                trouve = true;
                for (Vecteur* x = vect_suivant(fin.tempo, nullptr); x; x = vect_suivant(fin.tempo, x)) {
                    Vecteur* s = source(x);
                    if (!s) continue;
                    s->dg[0] |= 128;
                    s->dg[1] |= 128;
                    if (variables_generales.MRQ != 0) {
                        s->dg[0] |= 8;
                        s->dg[1] |= 8;
                    }
                    // The first source with a group 62, in the layer's order, colours the line; it
                    // need not be the start vector.
                    if (!a_c62) a_c62 = code_62(s, c62);
                }
            }
        }
        v->dg[0] |= 128;
        v->dg[1] |= 128;
        pos = vect_suivant(couche, v);
    }
    if (fin.sauve) var_restaure(0);
    fin.sauve = false;
    e.mode_ligne = 0;
    _UENT* resultat = nullptr;
    if (trouve) {
        resultat = vc_vers_poly(fin.tempo, drapeaux | 1);
        if (resultat && a_c62) resultat->e.c62 = c62;
    } else {
        // The end of the walk resets the network, so the next vc_conts starts again with the
        // faces.
        vc_raz(couche);
    }
    return resultat;
}

// Copies the line into tempo, first one way from the start vector, then the other. Returns 1 when
// done, -2000 when a copy fails and -3 past the NBC limit. CSS and CDG may come back negated; the
// caller restores them.
int vc_suit_ligne(void* couche, Couche* tempo, Vecteur* depart, int fourches, int filtres)
{
    EtatContour& e = etat_contour;
    int compte = 0;
    bool second = false;
    const int sens_premier = e.sens;
    Vecteur* premier_cote = nullptr;
    Vecteur* s = depart;
    e.fin_ligne = 0;
    for (;;) {
        ++compte;
        Vecteur* x = copie_suivie(s, tempo);
        if (!x) return -2000;
        s->dg[0] |= 128;
        x->dg[0] &= 1 | 16;
        x->dg[1] &= 1;
        if (!premier_cote) premier_cote = x;
        // Tested after the copy: with NBC at 3, the fourth copy is already in the layer when -3 is
        // returned. Zero or less sets no limit.
        if (variables_generales.NBC > 0 && compte > variables_generales.NBC) return -3;
        noeud_de(x);
        e.candidats_noeud = e.candidats_filtres = 0;
        choix_noeud(couche);
        const bool droite = variables_generales.CDG != -1;
        const bool fourche = fourches == 1 && e.candidats_noeud >= 3;
        if (e.choisi && !fourche) {
            s = e.choisi;
            continue;
        }
        // The flags tell which side ended and why. vc_polys starts with CDG at -1, so its first
        // side sets 4 for a filter or 1 for a fork, and the second, with CDG negated to 1, sets 8
        // or 2.
        if (filtres != 0 && e.candidats_noeud >= 2 && e.candidats_filtres < e.candidats_noeud)
            e.fin_ligne |= droite ? 8 : 4;
        if (fourche) {
            e.fin_ligne |= droite ? 2 : 1;
            e.fourche = 1;
        }
        if (second || variables_generales.CPL == 0) {
            // The start vector was copied on both sides; the second copy goes. Two copies one way
            // and two the other leave a line of three vectors.
            if (second && premier_cote) vect_supprime(premier_cote);
            return 1;
        }
        // Turn round: the second side from the start vector the other way.
        e.fourche = 0;
        variables_generales.CSS = static_cast<int16_t>(-variables_generales.CSS);
        variables_generales.CDG = static_cast<int16_t>(-variables_generales.CDG);
        e.choisi = depart;
        e.sens = -sens_premier;
        vc_inverse_sens(tempo);
        second = true;
        premier_cote = nullptr;
        s = depart;
    }
}

// The mask must include 61 to 65, or the vectors raised for the line pass would not get their
// types back.
int vc_raz(void* couche)
{
    EtatContour& e = etat_contour;
    vc_boite_parametre(couche, nullptr, vt_masque(51, 52, 53, 54, 55, 61, 62, 63, 64, 65, -1), 0, marques_raz, nullptr, 1);
    e.phase_lignes = 0;
    e.depart_neuf = 1;
    e.prochain_contour = VC_REPRISE;
    e.prochaine_ligne = VC_REPRISE;
    return 1;
}

// Clears the MRQ marks as well, keeping bit 1 alone, and leaves types and iterator positions as
// they are.
int vc_dg0(void* couche)
{
    return vc_boite_parametre(couche, nullptr, -2, 0, marques_dg0, nullptr, 1);
}
