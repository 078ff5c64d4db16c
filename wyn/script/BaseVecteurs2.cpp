/*
 * Carries out BASIC calls on the vector base by turning 8-byte input keys into records, checking
 * their kinds, running an engine operation and writing keys or values back. Kind checks come
 * before the engine call, so a wrong key leaves by an early return. Results travel by two routes:
 * the return value carries a count, code or status, while keys and reals go through the result
 * buffer or the BASIC list. Some handlers also depend on engine globals: etat_contour holds what
 * the last contour walk found and must be read straight after it, and variables_generales supplies
 * default layer, linetype and tolerance.
 */
#include "wyn/script/BaseVecteurs2.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/cad/ResBuf.h"
#include "wyn/cadastre/SelectionDg.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/drafting/Utilitaires.h"
#include "wyn/host/Basic.h"
#include "wyn/host/Wyn.h"
#include "wyn/script/B2cListes.h"
#include "wyn/script/Cadre.h"
#include "wyn/script/Designation.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Integration.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Selection.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Valeurs.h"
#include "wyn/vectorbase/Variables.h"

namespace {

// The cast is unchecked: call it only once d.vecteur() has accepted the designation.
Vecteur* vecteur(const Designation& d)
{
    return static_cast<Vecteur*>(d.record);
}

// Reads the record as an ItemBase, so the caller must first have established that it is a layer or
// an application.
Projet* projetDe(const Designation& d)
{
    return static_cast<ItemBase*>(d.record)->projet;
}

// 103 gives rule 3 and 110 gives rule 10, while 5 or 111 falls back to rule 0 instead of being
// refused.
int regle(int statut)
{
    return statut >= 100 && statut <= 110 ? statut - 100 : 0;
}

// A record made by the call freed on every failure path.
struct RecordFait {
    // Owned by this guard until garde is set; it stays null when the caller supplied its own
    // record, which must not be freed here.
    _UENT* r = nullptr;
    bool garde = false;
    ~RecordFait()
    {
        if (!garde && r) e_libere(&r);
    }
};

// VCOUI and VCNON.
int selection(int statut, bool oui)
{
    // Sixteen bytes cover both keys, so a missing filter key is an error, while a filter key of
    // the wrong kind below simply means no filter.
    if (b2c_lg_entree() < 16) return -2;
    const Designation d = b2c_designe(0);
    if (!d.couche_ou_appli()) return -1;
    const Designation f = b2c_designe(8);
    void* filtre = f.couche_ou_appli() ? f.record : nullptr;
    const std::string types = b2c_lit_texte(16, 100);
    // An absent type list is passed as a null pointer, not as an empty string.
    const int32_t masque = vt_masque_texte(types.empty() ? nullptr : types.c_str());
    return oui ? vc_sel_oui(d.record, filtre, masque, regle(statut), 0)
               : vc_sel_non(d.record, filtre, masque, regle(statut), 0);
}

// The rows of the mark engines.
int marques(int (*engin)(void*))
{
    // Shared body of the five mark handlers, which differ only in the engine function they pass. A
    // refused key and a key of another kind both end as -1; a short one is told apart as -2.
    const Designation d = b2c_designe(0);
    if (d.etat == CLE_COURTE) return -2;
    if (!d.couche_ou_appli()) return -1;
    return engin(d.record);
}

// The walk's callback receives nothing but the vector, so its find comes back through this
// variable. VBOITE must clear it before the walk, or an empty box would answer with the previous
// call's vector.
Vecteur* premier_trouve = nullptr;
int arreteAuPremier(Vecteur* v)
{
    premier_trouve = v;
    return 0;
}

int appendVecteur(Vecteur* v, void* compte)
{
    int64_t nom[2];
    vect_poignee(nom, v);
    // Counts a vector only when the list accepted it, so VBOITE's result agrees with what the
    // program can read back.
    if (b2c_liste_ecrit(cad::RTENAME, nom)) ++*static_cast<int*>(compte);
    return 2;
}

int nomIncorrect(const char* aide)
{
    ut_alerte("NAME Incorrect ", nullptr);
    return b2c_erreur_aide(aide);
}

}  // namespace

// ---- Vectors.

int VREAD(int statut)
{
    const Designation d = b2c_designe(0);
    // Tested before the status, so a short key answers -2 even when the code is above 6000.
    if (d.etat == CLE_COURTE) return -2;
    if (statut > 6000 || !d.vecteur()) return -3;
    const void* v = vect_lit_code(vecteur(d), statut);
    if (!v) {
        // The vector has no value for this code: zeros of the code's own size are written so that
        // the program still reads a field of the expected width. A size of 0 or of 200 and more
        // writes nothing, and the answer is 0 either way.
        int taille = 0;
        dxf_code_type(statut, &taille);
        if (taille > 0 && taille < 200) {
            const unsigned char zeros[200] = {};
            b2c_ecrit_res(zeros, taille, 'b', 0);
        }
        return 0;
    }
    b2c_valeur_ecrit(statut, v);
    return statut;
}

int VWRITE(int statut)
{
    if (statut > 6000) return 0;
    const Designation d = b2c_designe(0);
    if (!d.vecteur()) return -2;
    int taille = 0;
    dxf_code_type(statut, &taille);
    // A code without a fixed size is taken as text and read up to 256 bytes.
    if (taille <= 0) taille = 256;
    // Zeroed, with 16 bytes beyond the longest text, so a text that fills its 256 bytes is still
    // followed by zeros.
    alignas(16) unsigned char valeur[256 + 16] = {};
    const int n = b2c_lit_arg(valeur, taille, 'b', 8);
    // Converts the BASIC form in place; n is the length really read, which may be less than the
    // size asked for.
    b2c_valeur_lit(statut, valeur, n);
    return vect_ecrit_code(vecteur(d), statut, valeur);
}

int VDEL(int statut)
{
    const Designation d = b2c_designe(0);
    // The limit 59 keeps marked vectors out: a line of kind 52 is accepted, the same line marked
    // as 62 is not.
    if (statut > 6000 || !d.vecteur(59)) return 0;
    return vect_supprime(vecteur(d));
}

int VPOS(int statut)
{
    const Designation d = b2c_designe(0);
    if (d.etat == CLE_COURTE) return -2;
    if (!d.couche_ou_appli()) return -3;
    const Designation depart = b2c_designe(8);
    // A missing second key is allowed and means no starting vector, but a key that was given and
    // is refused or names something else is an error, so it cannot silently become a start from
    // the end of the layer.
    if (depart.etat == CLE_REFUSEE || (depart.lue() && !depart.vecteur())) return -3;
    Vecteur* v;
    if (depart.lue()) {
        v = vecteur(depart);
        // Only one of the two loops runs, depending on the sign: status 3 makes three steps
        // forward, -2 two steps back, 0 none. Either stops as soon as a step returns null.
        for (int i = 0; v && i < statut; ++i) v = vect_suivant(d.record, v);
        for (int i = 0; v && i > statut; --i) v = vect_precedent(d.record, v);
    } else {
        v = statut < 0 ? vc_premier(d.record) : vc_dernier(d.record);
    }
    if (!v) return 0;
    b2c_cle_ecrit(v, 0);
    return statut < 0 ? -statut : statut;
}

int VECOPY(int statut)
{
    const Designation d = b2c_designe(0);
    if (!d.vecteur()) return 0;
    RecordFait fait;
    _UENT* e = nullptr;
    const Designation cible = b2c_designe(8);
    if (cible.lue()) {
        if (!cible.entite()) return 0;
        e = static_cast<_UENT*>(cible.record);
    } else {
        // The status matters as a record kind only here; with a target record given it is not
        // looked at.
        if (statut < 1 || statut > 5) return 0;
        // The guard takes the new record at once, so the failure return further down frees it.
        e = fait.r = e_alloc(statut, nullptr);
        if (!e) return 0;
    }
    int r;
    if (e->genre == 4) {
        e->c.tag2 = 0;
        // The engine works on a separate pointer, so e keeps naming the record whose key is
        // written at the end.
        _UENT* chaine = e;
        r = vect_vers_entite(vecteur(d), chaine, 0);
    } else {
        r = vect_entget(vecteur(d), e, variables_generales.PLN, variables_generales.TLI);
    }
    if (!r) return 0;
    // From here the record belongs to the BASIC program. Setting this before the test on r would
    // leak a record whose filling failed.
    fait.garde = true;
    b2c_cle_ecrit(e, 0);
    return r;
}

int VLCOPY(int)
{
    const Designation d = b2c_designe(0);
    if (!d.vecteur()) return 0;
    return vect_vers_liste(vecteur(d), LISTE_BASIC);
}

int VIMP(int)
{
    const Designation d = b2c_designe(0);
    if (d.etat == CLE_COURTE) return -2;
    if (!d.vecteur()) return -3;
    return vect_dump(vecteur(d));
}

int VCOPY(int)
{
    if (b2c_lg_entree() < 16) return 0;
    const Designation s = b2c_designe(0), c = b2c_designe(8);
    if (!s.vecteur() || !(c.couche() || c.vecteur())) return 0;
    // The target is passed untyped because it may be a layer or a vector. The key written back is
    // that of the returned vector, since with a layer the slot is not known beforehand.
    Vecteur* v = vect_copie(vecteur(s), c.record, 1);
    if (!v) return 0;
    b2c_cle_ecrit(v, 0);
    return 1;
}

int VADD(int statut)
{
    const Designation d = b2c_designe(0);
    // An application is refused here, as the new slot has to be allocated in one definite layer.
    if (!d.couche() || statut < 51 || statut > 55) return 0;
    Vecteur* v = vect_alloue(static_cast<Couche*>(d.record), statut);
    if (!v) return 0;
    b2c_cle_ecrit(v, 0);
    return 1;
}

int VCEMAKE(int statut)
{
    const Designation d = b2c_designe(0);
    if (d.etat == CLE_COURTE) return -1;
    if (!d.lue()) return -2;
    if (!d.couche_ou_appli()) return -3;
    // Only status 1 passes 0; any other value, 0 included, passes 1 and has the entities recorded
    // in their vectors.
    return vc_emake(d.record, statut == 1 ? 0 : 1, 0);
}

// ---- Point base and boxes.

int PTINIT(int statut)
{
    const std::string codes = b2c_lit_texte(0, 30);
    if (codes.size() < 2) {
        vc_ptinit(nullptr);
        return -1;
    }
    if (!vc_ptinit(codes.c_str())) return 0;
    int trouve = 0;
    // Runs after vc_ptinit has succeeded, and its pattern names the two point layers looked up
    // just below. trouve only decides the sign of the answer: status 1 gives 1 for a new
    // application and -1 for one that existed.
    Application* a = va_init("APTOP_L", vt_masque_texte("*"), "PTOP_L,PTOP_N", &trouve);
    if (!a) return 0;
    b2c_cle_ecrit(a, 0);
    b2c_cle_ecrit(vc_cherche("PTOP_L", 'Q'), 8);
    b2c_cle_ecrit(vc_cherche("PTOP_N", 'Q'), 16);
    return trouve ? -statut : statut;
}

int PTCOPY(int statut)
{
    double p[3];
    if (!b2c_lit_point(0, p)) return 0;
    // The text starts at 24 because the three 8-byte reals of the point come first.
    const std::string texte = b2c_lit_texte(24, 276);
    Vecteur* v = vc_ptcopy(statut == 1 ? 1 : 0, p, texte.c_str());
    if (!v) return 0;
    b2c_cle_ecrit(v, 0);
    return statut;
}

int VPOINT(int statut)
{
    if (b2c_lg_entree() < 24) return -2;
    const Designation d = b2c_designe(0);
    if (!d.couche_ou_appli()) return -3;
    int mode = statut;
    bool garde_z = false;
    // Splits the status into a mode and a z option: 23 is mode 3 with z kept, 12 is mode 2 with z
    // kept, 2 is mode 2 with z at 0. A status of 15 leaves mode 5 and is refused with -4.
    if (statut >= 21) {
        mode = statut - 20;
        garde_z = true;
    } else if (statut >= 11) {
        mode = statut - 10;
        garde_z = true;
    }
    if (mode > 4) return -4;
    double p[3];
    // The minimum of 24 bytes holds only the key, x and y. Without a complete point z is 0, even
    // in the modes that keep it.
    if (!b2c_lit_point(8, p)) garde_z = false;
    if (!garde_z) p[2] = 0;
    int32_t base[3];
    // Base units count from a project's origin, so the point goes through the project of the
    // record searched, which need not be the current one.
    prj_pt_vers_base(base, p, projetDe(d));
    const std::string types = b2c_lit_texte(32, 200);
    int compte = 0;
    // Mode 3 alone needs a list to gather its finds. It is freed as soon as the search returns,
    // before the empty result leaves the function; the program gets the count and no key.
    liste_codee* liste = mode == 3 ? liste_new(1000) : nullptr;
    void* trouve = vc_point(d.record, base, types.empty() ? nullptr : types.c_str(), mode, 0, 0, &compte, liste);
    if (liste) liste_free(liste);
    if (!trouve) return 0;
    if (mode != 3) b2c_cle_ecrit(trouve, 0);
    return compte;
}

int VBOITE(int statut)
{
    unsigned char entree[121] = {};
    const int n = b2c_lit_arg(entree, 120, 'b', 0);
    // 56 bytes are the key and six reals: 8 + 6 * 8.
    if (n < 56) return -1;
    const Designation d = b2c_designe(0);
    if (!d.couche_ou_appli()) return -2;
    double r[6];
    std::memcpy(r, entree + 8, sizeof r);
    double a[3] = {r[0], r[1], r[2]}, b[3] = {r[3], r[4], r[5]};
    // Centre form. With centre (10, 20, 0), half-width 5 and half-height 2, the input is 10, 20,
    // 0, 5, 2, -1 and the corners become (5, 15, -2) and (15, 25, 2). A half-width of 0 takes the
    // general tolerance instead.
    if (r[5] == -1) {
        const double demi = r[3] == 0 ? variables_generales.TOL : r[3], h = r[4];
        a[0] = r[0] - demi, a[1] = r[1] - demi, a[2] = r[2] - h;
        b[0] = r[0] + demi, b[1] = r[1] + demi, b[2] = r[2] + h;
    }
    Boite boite;
    // Starting from an empty box and adding both points lets the two corners come in any order.
    boite_vide(&boite);
    boite_ajoute_point(&boite, a, etat_base.courant);
    boite_ajoute_point(&boite, b, etat_base.courant);
    const std::string types = n > 57 ? b2c_lit_texte(56, 64) : std::string();
    // A scoped object, alive until the function returns, so the walks of all three forms below run
    // with a tolerance of 0.
    GardeTolerance zero(0);
    if (statut == 4) {
        _UENT* chaine = nullptr;
        const int nombre = vc_boite_liste(d.record, &boite, vt_masque_texte(types.c_str()), chaine);
        if (!chaine) return 0;
        b2c_cle_ecrit(chaine, 0);
        return nombre;
    }
    if (statut == 1) {
        premier_trouve = nullptr;
        vc_parcourt(d.record, &boite, -2, 0, arreteAuPremier);
        if (!premier_trouve) return 0;
        b2c_cle_ecrit(premier_trouve, 0);
        return 1;
    }
    int compte = 0;
    vc_boite_parametre(d.record, &boite, -2, 0, appendVecteur, &compte, 1);
    // An empty find still writes eight zero bytes, so a program reading a key gets a null one and
    // not leftovers.
    if (!compte) {
        const unsigned char zeros[8] = {};
        b2c_ecrit_res(zeros, 8, 'b', 0);
    }
    return compte;
}

// ---- Selection and marks.

int VCOUI(int statut)
{
    return selection(statut, true);
}

int VCNON(int statut)
{
    return selection(statut, false);
}

int VCOUIEX(int statut)
{
    if (b2c_lg_entree() < 24) return -2;
    const Designation d = b2c_designe(0);
    if (!d.couche_ou_appli()) return -1;
    int s = statut, premiere = 0, seconde = 0;
    // Peels the options off from the top: 11103 sets both options and leaves 103, which is rule 3.
    // The larger threshold must go first, or the ten-thousands would count as the second option.
    if (s >= 10000) {
        premiere = 1;
        s %= 10000;
    }
    if (s >= 1000) {
        seconde = 1;
        s %= 1000;
    }
    const Designation f = b2c_designe(8), x = b2c_designe(16);
    void* filtre = f.couche_ou_appli() ? f.record : nullptr;
    Couche* extraction = x.couche() ? static_cast<Couche*>(x.record) : nullptr;
    // The mask -1 has all its bits set, so this form does not restrict the vector types.
    return vc_sel_oui(d.record, filtre, -1, regle(s), 0, extraction, premiere, seconde);
}

int VCINV(int statut)
{
    const Designation d = b2c_designe(0);
    if (d.etat == CLE_COURTE) return -2;
    if (!d.couche_ou_appli()) return -1;
    return vc_sel_inv(d.record, nullptr, -1, regle(statut));
}

int VCSELFA(int statut)
{
    char entree[27] = {};
    // 26 bytes are the key (8), two reals (16) and the two bound characters; the buffer's 27th
    // byte stays zero.
    if (b2c_lit_arg(entree, 26, 's', 0) < 26) return -1;
    const Designation d = b2c_designe(0);
    if (!d.couche_ou_appli()) return -2;
    double a1, a2;
    std::memcpy(&a1, entree + 8, 8);
    std::memcpy(&a2, entree + 16, 8);
    return vc_sel_faces_angle(d.record, entree[24], a1, a2, entree[25], statut);
}

int VCSELPOL(int statut)
{
    if (b2c_lg_entree() < 24) return -1;
    const Designation d = b2c_designe(0);
    if (!d.couche_ou_appli()) return -2;
    const Designation g = b2c_designe(8);
    if (!g.couche_ou_appli()) return -3;
    const double distance = b2c_lit_reel(16) * ECH;
    // Rounds to the nearest base unit with halves going away from zero: 2.5 gives 3 and -2.5 gives
    // -3. A plain cast would cut towards zero and narrow the distance.
    const auto largeur = static_cast<int32_t>(distance < 0 ? std::ceil(distance - 0.5) : std::floor(distance + 0.5));
    int s = statut;
    int dessine = 0;
    // 107 draws and leaves mask 7; exactly 100 draws and leaves 0, which becomes the default 15.
    if (s >= 100) {
        dessine = 1;
        s %= 100;
    }
    return vc_sel_polyligne(d.record, g.record, largeur, dessine, s ? s : 15);
}

int VCDG0(int)
{
    return marques(vc_dg0);
}

int EFFDG0(int)
{
    return marques(vc_efface_dg0);
}

int VCSELDG0(int)
{
    return marques(vc_sel_dg0);
}

int VCDRSAUV(int)
{
    return marques(vc_dg_sauve);
}

int VCDRREST(int)
{
    return marques(vc_dg_restaure);
}

int VCEXTR(int statut)
{
    const Designation s = b2c_designe(0);
    if (s.etat == CLE_COURTE) return 0;
    if (!s.couche_ou_appli()) return -1;
    const Designation c = b2c_designe(8);
    // A missing target key only counts the selection, so a wrong one has to be refused here or it
    // would pass for a harmless count.
    if (c.etat == CLE_REFUSEE || (c.lue() && !c.couche())) return -2;
    return vc_extrait_sel(c.lue() ? static_cast<Couche*>(c.record) : nullptr, s.record, statut == -1 ? 1 : 0);
}

// ---- Contours.

int POLYFAB(int statut)
{
    const Designation d = b2c_designe(0);
    auto* e = static_cast<_UENT*>(d.record);
    // The order matters: e is null or of another kind until d.entite(1) has passed, and the first
    // sub-record can be examined only once e->suivant is known to exist.
    if (!d.entite(1) || e->type != T_POLYLINE || !e->suivant || rec_type(e->suivant, 2) != 2 ||
        e->suivant->type != T_VERTEX)
        return b2c_erreur_aide("polyfab");
    Couche* c = vc_contour_cree(e, 0, etat_base.courant);
    if (!c) return b2c_erreur_aide("polyfab");
    b2c_cle_ecrit(c, 0);
    return statut;
}

int PINCLUS(int)
{
    if (b2c_lg_entree() < 32) return b2c_erreur_aide("pinclus");
    const Designation d = b2c_designe(0);
    if (!d.couche()) return b2c_erreur_aide("pinclus");
    double p[3];
    b2c_lit_point(8, p);
    int32_t base[3];
    prj_pt_vers_base(base, p, projetDe(d));
    const int dedans = vc_pinclus(d.record, base);
    // The on-contour count of the same walk.
    if (etat_contour.bords > 0) return 2;
    return dedans ? 1 : -1;
}

int EINCLUS(int)
{
    if (b2c_lg_entree() < 16) return b2c_erreur_aide("einclus");
    const Designation c = b2c_designe(0), e = b2c_designe(8);
    if (!c.lue() || !e.lue()) return b2c_erreur_aide("einclus");
    if (!c.couche_ou_appli()) {
        b2c_erreur_aide("einclus");
        _print("Ce n'EST pas une COUCHE VECTORIELLE\n");
        return 0;
    }
    if (!e.entite()) return b2c_erreur_aide("einclus");
    CompteursInclus n;
    const int r = vc_einclus(static_cast<_UENT*>(e.record), c.record, &n);
    // The counts go out as 16-bit integers with their bytes swapped: on a little-endian host 3 is
    // written as 00 03, high byte first.
    const int16_t comptes[3] = {static_cast<int16_t>(b2c_swap16(static_cast<uint16_t>(n.testes))),
                                static_cast<int16_t>(b2c_swap16(static_cast<uint16_t>(n.dedans))),
                                static_cast<int16_t>(b2c_swap16(static_cast<uint16_t>(n.bord)))};
    b2c_ecrit_res(comptes, 6, 'b', 0);
    return r;
}

int VCONTOUR(int statut)
{
    if (b2c_lg_entree() < 24) return b2c_erreur_aide("vcontour");
    const Designation d = b2c_designe(0);
    if (!d.couche()) return nomIncorrect("vcontour");
    double p[3];
    b2c_lit_point(8, p);
    int32_t base[3];
    prj_pt_vers_base(base, p, projetDe(d));
    vc_compte(d.record, 0, 0);
    _UENT* e = vc_contour(static_cast<Couche*>(d.record), base, 5);
    if (!e) return 0;
    b2c_cle_ecrit(e, 0);
    return statut;
}

int VCRAZ(int)
{
    const Designation d = b2c_designe(0);
    if (d.etat == CLE_COURTE) return b2c_erreur_aide("conts");
    if (!d.couche_ou_appli()) return -2;
    return vc_raz(d.record);
}

int VCONTS(int statut)
{
    const Designation d = b2c_designe(0);
    if (d.etat == CLE_COURTE) return -2;
    if (!d.couche_ou_appli()) return -3;
    _UENT* e = vc_conts(d.record, (statut & 4) ? 7 : 5);
    // The end marker is not a record: it must be caught before the null test and before a key is
    // written for it. It answers 0 once, which tells the program that the lines left over follow.
    if (e == VC_FIN_CONTOURS) return 0;
    if (!e) return -1;
    b2c_cle_ecrit(e, 0);
    return statut;
}

int VPOLYS(int statut)
{
    const Designation d = b2c_designe(0);
    if (d.etat == CLE_COURTE) return -2;
    if (!d.couche_ou_appli()) {
        _print("NAME Incorrect ");
        return 0;
    }
    const int s = statut;
    // The second argument joins two bits: status 0 gives 1, 2 gives 0, 8 gives 3 and 10 gives 2.
    // Bit 2 works in reverse, removing a filter that is otherwise on.
    _UENT* e = vc_polys(d.record, s & 1, ((s & 8) ? 2 : 0) + ((s & 2) ? 0 : 1), (s & 4) ? 7 : 5);
    if (!e) return 0;
    b2c_cle_ecrit(e, 0);
    if (e_complete(e) == 1) return 13;
    // Bits 0-1 and bits 2-3 hold the two ends' states and are merged by OR: 4 gives 1, 9 gives 1 |
    // 2 = 3. When both are 0 the answer is 10, because 0 already means that no line was found.
    const int fin = etat_contour.fin_ligne;
    const int bouts = (fin & 3) | ((fin >> 2) & 3);
    return bouts ? bouts : 10;
}

int VCUMUL(int)
{
    if (b2c_lg_entree() < 16) return b2c_erreur_aide("vcumul");
    const Designation a = b2c_designe(0), b = b2c_designe(8);
    if (!a.couche() || !b.couche()) return nomIncorrect("vcumul");
    const double total = vc_cumul(static_cast<Couche*>(a.record), static_cast<Couche*>(b.record));
    // The full real goes to the result buffer since the return value loses the decimals: 1234.9
    // returns 1234.
    b2c_ecrit_res(&total, 8, 'b', 0);
    return static_cast<int>(total);
}
