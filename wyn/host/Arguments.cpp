/*
 * Walks the argument chain of a LISP call through one shared cursor and sends results back to the
 * host. arg_debut puts the cursor on the chain, arg_suivant then yields one value per call, and
 * arg_fin drops the pointers into the chain. The cursor holds the whole reading position, place
 * inside a selection set included, so saving, restoring and giving back are plain copies of it.
 * Results either go out at once through the ret_ functions or collect in res_pendante until
 * ret_pendante closes, returns and frees the list.
 */
#include "wyn/host/Arguments.h"

#include <cstring>

#include "platform/cad/Editor.h"
#include "platform/cad/EntityList.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/Selection.h"
#include "platform/cad/SysVars.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Cresbuf.h"
#include "wyn/host/Lisp.h"
#include "wyn/host/Wyn.h"

curseur_args arg_curseur;
curseur_args arg_sauvegardes[10];
int arg_nb = 0;
liste_codee* res_pendante = nullptr;

namespace {

// Shared by the entities of every set: arg_suivant hands out its address, so a caller that keeps a
// name must copy it before the next fetch.
cad::AdsName nomEntite = {0, 0};

// The cursor and the count before the last fetch, for arg_rends.
curseur_args avantLecture;
int nbAvant = 0;

// A 16-bit length, then at most 195 bytes of a binary chunk.
struct {
    int16_t longueur;
    char octets[195];
} valeurBinaire;
constexpr int kBinaireMax = 195;

// Null-name rule on an argument.
void nomNulEntrant(ResBuf* rb)
{
    const uint64_t w0 = static_cast<uint64_t>(rb->resval.rlname[0]);
    if (rb->resval.rlname[1] == 0 && (w0 >> 32) == 0xFFFFFFFFu) rb->resval.rlname[0] = 0;
}

// Coded-pair rule on a code-13 node: the pair in a node of the module, the
// argument list left whole (the host frees it by its codes, and a code
// that holds text must not hold integers).
ResBuf paire{};
// For example x = 7.9, y = 3, z = -101071 gives code 1071 with the integers 7 and 3. Returns null
// for an ordinary point; the negated test also turns away a NaN z. The next pair overwrites the
// node.
ResBuf* paireCodee(ResBuf* rb)
{
    const double z = rb->resval.rpoint[2];
    if (!(z > -110000.0 && z < -90000.0)) return nullptr;
    const int64_t x = static_cast<int32_t>(rb->resval.rpoint[0]);
    const int64_t y = static_cast<int32_t>(rb->resval.rpoint[1]);
    paire = ResBuf{};
    paire.restype = static_cast<int16_t>(static_cast<int>(-z - 100000.0));
    // The integers' bits go into the slots of the doubles, so they must be read back as integers.
    std::memcpy(&paire.resval.rpoint[0], &x, sizeof x);
    std::memcpy(&paire.resval.rpoint[1], &y, sizeof y);
    return &paire;
}

}  // namespace

void arg_progression(const char16_t* label) { arg_curseur.progression = label; }

void* uval_rbval(int code, void* valeur)
{
    if (!valeur) return nullptr;
    auto* v = static_cast<ResBuf::Value*>(valeur);
    switch (dxf_code_type(code, nullptr)) {
    case cad::RTSTR: return v->rstring ? wstr_retrecit(v->rstring) : nullptr;
    case RTBINAIRE: {
        int n = v->rbinary.clen;
        if (n > kBinaireMax) {
            dpri("\n******* uval_rbval taille RTBIN dépassée ********");
            // An oversized chunk is reported and cut to its first 8 bytes, not to the 195 that
            // would fit.
            n = 8;
        }
        if (n < 0) n = 0;
        valeurBinaire.longueur = static_cast<int16_t>(n);
        if (n && v->rbinary.buf) std::memcpy(valeurBinaire.octets, v->rbinary.buf, static_cast<size_t>(n));
        return &valeurBinaire;
    }
    default: return valeur;
    }
}

// A set node stays the current node while its entities are given, and the cursor moves past it
// only when the walk ends. The fetch that finds the end counts in arg_nb too, as does each entity
// of a set.
int arg_suivant(void** out)
{
    arret_verifie();
    avantLecture = arg_curseur;
    nbAvant = arg_nb;
    ++arg_nb;
    curseur_args& c = arg_curseur;
    if (out) *out = nomEntite;
    for (;;) {
        // For a set of 3 the index starts at 3 and gives entities 2, 1, 0; at -1 the walk ends. An
        // empty set starts at 0 and ends at once. A failing ssName also ends the set, leaving its
        // remaining entities out.
        if (c.index_ss > -1) {
            --c.index_ss;
            // The meter moves at every tenth index: with 25 entities, at indexes 20, 10 and 0, for
            // positions 5, 15 and 25.
            if (c.progression && c.index_ss % 10 == 0)
                cad::setStatusBarProgressMeterPos(c.longueur_ss - c.index_ss);
            if (c.index_ss >= 0 && cad::ssName(c.ss, c.index_ss, nomEntite) == cad::RTNORM) {
                if (out) *out = nomEntite;
                return cad::RTENAME;
            }
            if (c.tete) c.tete = c.tete->rbnext;
            cad::restoreStatusBar();
            c.index_ss = -5;
        }
        if (!c.tete) {
            if (out) *out = nullptr;
            return cad::RTNIL;
        }
        ResBuf* rb = c.tete;
        switch (rb->restype) {
        case cad::RTPICKS:
            c.ss[0] = rb->resval.rlname[0];
            c.ss[1] = rb->resval.rlname[1];
            // Zeroed first, so that a length call that leaves it alone yields an empty set.
            c.longueur_ss = 0;
            cad::ssLength(c.ss, c.longueur_ss);
            c.index_ss = c.longueur_ss;
            if (c.progression) cad::setStatusBarProgressMeter(c.progression, 0, c.longueur_ss);
            continue;
        case cad::RTLB:
        case cad::RTLE:
        case cad::RTDOTE:
            c.tete = rb->rbnext;
            c.longueur_ss = 0;
            continue;
        case cad::RTENAME: nomNulEntrant(rb); break;
        default: break;
        }
        c.longueur_ss = 0;
        c.tete = rb->rbnext;
        // The pair's integers are its value, whatever its new code holds.
        if (ResBuf* p = rb->restype == 13 ? paireCodee(rb) : nullptr) {
            if (out) *out = &p->resval;
            return p->restype;
        }
        if (out) *out = uval_rbval(rb->restype, &rb->resval);
        return rb->restype;
    }
}

// One step back only: a second call without a fetch between restores the same state.
void arg_rends()
{
    arg_curseur = avantLecture;
    arg_nb = nbAvant;
}

// Arguments of other types are consumed on the way, and arg_rends afterwards gives back only the
// last fetch. The name is left untouched at the end.
int arg_suivant_entite(cad::AdsName nom)
{
    for (;;) {
        void* v = nullptr;
        const int type = arg_suivant(&v);
        if (type == cad::RTNIL) return cad::RTNIL;
        if (type == cad::RTENAME && v) {
            std::memcpy(nom, v, sizeof(cad::AdsName));
            return cad::RTENAME;
        }
    }
}

// The slot keeps the place inside a set but not arg_nb, so a restore does not lower the count.
int arg_sauve(int slot)
{
    if (slot < 0 || slot > 9) return 0;
    arg_sauvegardes[slot] = arg_curseur;
    return 1;
}

int arg_restaure(int slot)
{
    if (slot < 0 || slot > 9) return 0;
    arg_curseur = arg_sauvegardes[slot];
    return 1;
}

void arg_debut(ResBuf* args)
{
    arg_curseur = curseur_args{};
    arg_curseur.tete = args;
    nomEntite[0] = nomEntite[1] = 0;
    // A slot the handler never saved therefore rewinds to the first argument.
    for (int i = 0; i < 10; ++i) arg_sauve(i);
    avantLecture = arg_curseur;
    nbAvant = arg_nb;
}

void arg_fin()
{
    arg_curseur.tete = nullptr;
    for (auto& s : arg_sauvegardes) s = arg_curseur;
    avantLecture = arg_curseur;
}

// --- Pending results.

int res_ajoute(int code, const void* valeur)
{
    if (!res_pendante) res_pendante = liste_new(2000);
    liste_ajoute(res_pendante, code, valeur, 0, 0);
    return 1;
}

// Adds five nodes, the dotted pair (value1 . value2).
int res_paire(int code1, const void* valeur1, int code2, const void* valeur2)
{
    if (!res_pendante) res_pendante = liste_new(8000);
    liste_ajoute(res_pendante, cad::RTLB, nullptr, 0, 0);
    liste_ajoute(res_pendante, code1, valeur1, 0, 0);
    liste_ajoute(res_pendante, cad::RTDOTE, nullptr, 0, 0);
    liste_ajoute(res_pendante, code2, valeur2, 0, 0);
    liste_ajoute(res_pendante, cad::RTLE, nullptr, 0, 0);
    return 1;
}

namespace {
// The record's codes go to the pending list; its element count is the one
// before them (0 for a list the record starts).
int ajouteEntite(_UENT* entite, bool chaine)
{
    if (!entite) return 0;
    // Taken before the conversion and put back after it, so a list of 12 elements still counts 12
    // and 12 is returned. A null entity returns 0 as well.
    const int32_t compte = res_pendante ? res_pendante->elements : 0;
    liste_codee* l = chaine ? e_s_vers_liste(res_pendante, entite, 1, nullptr)
                            : e_vers_liste(res_pendante, entite, 1, nullptr);
    if (!res_pendante) res_pendante = l;
    if (res_pendante) res_pendante->elements = compte;
    return compte;
}
}  // namespace

int res_ajoute_entite(_UENT* entite) { return ajouteEntite(entite, false); }
int res_ajoute_entite_s(_UENT* entite) { return ajouteEntite(entite, true); }

void res_pendante_libere()
{
    liste_free(res_pendante);
    res_pendante = nullptr;
}

int ret_pendante()
{
    if (!res_pendante) return 1;
    int profondeur = 0;
    for (ResBuf* rb = liste_tete(res_pendante); rb; rb = rb->rbnext) {
        if (rb->restype == cad::RTLB) ++profondeur;
        else if (rb->restype == cad::RTLE) --profondeur;
    }
    // More closings than openings: nothing is returned to LISP, but the list is still freed and
    // the result is 1.
    if (profondeur < 0) {
        _print("\nCodes RTLB et RTLE non équilibrés -> pas de retour de liste...");
        beep_erreur();
    } else {
        // Two openings and one closing leave a depth of 1, so one RTLE is added.
        for (; profondeur > 0; --profondeur) liste_ajoute(res_pendante, cad::RTLE, nullptr, 0, 0);
        ResBuf* tete = liste_tete(res_pendante);
        while (tete && tete->restype == CODE_FIN_LISTE) tete = tete->rbnext;
        ret_liste(tete);
    }
    res_pendante_libere();
    return 1;
}

// A chain that already has its own brackets gains an outer level. Nil and none, judged by the
// first node, go out bare.
int ret_liste(const ResBuf* chaine)
{
    if (!chaine || chaine->restype == cad::RTNIL || chaine->restype == cad::RTNONE) {
        cad::retList(chaine);
        return 1;
    }
    // Brackets around the chain for the call only.
    ResBuf debut{}, fin{};
    debut.restype = cad::RTLB;
    fin.restype = cad::RTLE;
    debut.rbnext = const_cast<ResBuf*>(chaine);
    ResBuf* dernier = const_cast<ResBuf*>(chaine);
    while (dernier->rbnext) dernier = dernier->rbnext;
    dernier->rbnext = &fin;
    cad::retList(&debut);
    // Unhooks the stack node, or the caller's chain would end in a dead pointer.
    dernier->rbnext = nullptr;
    return 1;
}

int ret_name(cad::AdsName nom, int type)
{
    // Written into the caller's own array.
    if (nom[0] == 0 && nom[1] == 0) nom[1] = -1;
    cad::retName(nom, type == cad::RTPICKS ? cad::RTPICKS : cad::RTENAME);
    return 1;
}

int ret_objid(cad::ObjectId id)
{
    cad::AdsName nom = {0, 0};
    // Returns 0 and gives no result when the id has no entity name.
    if (cad::getAdsName(nom, id) != cad::eOk) return 0;
    if (nom[0] == 0 && nom[1] == 0) nom[1] = -1;
    cad::retName(nom, cad::RTENAME);
    return 1;
}
