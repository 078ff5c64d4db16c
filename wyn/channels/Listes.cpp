/*
 * Builds, walks, copies and frees lists of coded values, and turns two-word handles into live
 * records. Appends to an in-memory list go through place, which hands out a zeroed slot in the
 * head's current buffer and links it into the chain the walks follow. Only the code is stored with
 * a value, so readers derive the type from it again. Callers keep the first buffer, because the
 * counters and the current-buffer pointer live there. On the handle side, eh_pose writes both
 * words and resoutRaccourci swaps a shortcut for a record before the registry is asked, so even a
 * check can rewrite the handle.
 */
#include "wyn/channels/Listes.h"

#include <cstdlib>
#include <cstring>

#include "platform/sys/encoding.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Poignees.h"
#include "wyn/host/Wyn.h"
#include "wyn/script/B2cListes.h"
#include "wyn/vectorbase/Base.h"

namespace {

constexpr int kEntete = static_cast<int>(sizeof(liste_codee));
// A buffer's storage starts 2 bytes before an 8-byte boundary, so that its
// data area (behind the 66-byte head) is aligned for the elements.
constexpr int kDecalage = 6;

char* donnees(liste_codee* b)
{
    return reinterpret_cast<char*>(b) + kEntete;
}

// An end element at p.
cad::ResBuf* elementFin(char* p)
{
    auto* e = reinterpret_cast<cad::ResBuf*>(p);
    std::memset(e, 0, sizeof(cad::ResBuf));
    e->restype = CODE_FIN_LISTE;
    return e;
}

liste_codee* tampon(int capacite)
{
    // The floor guarantees room for the end element written below, whatever capacity was asked
    // for, zero and negative included.
    if (capacite < static_cast<int>(sizeof(cad::ResBuf))) capacite = sizeof(cad::ResBuf);
    char* brut = static_cast<char*>(std::malloc(static_cast<size_t>(kDecalage + kEntete + capacite)));
    if (!brut) return nullptr;
    auto* b = reinterpret_cast<liste_codee*>(brut + kDecalage);
    std::memset(b, 0, sizeof *b);
    b->genre = 253;
    b->marque = MARQUE_VIVANT;
    b->courant = b;
    b->capacite = capacite;
    b->libre = capacite;
    b->position = donnees(b);
    // The end element is not charged to libre or position: the first append reuses its slot, so
    // premier stays right without being updated.
    b->premier = b->dernier = elementFin(donnees(b));
    return b;
}

// The block malloc returned starts kDecalage bytes before the head, so that address, not b, goes
// to free.
void libereTampon(liste_codee* b)
{
    b->marque = 0;
    std::free(reinterpret_cast<char*>(b) - kDecalage);
}

bool estListe(const liste_codee* l)
{
    // LISTE_BASIC is a marker and not an address, so it is ruled out before rec_type gets the
    // pointer.
    return l && l != LISTE_BASIC && rec_type(l, 253) == 253;
}

int arrondi8(int n)
{
    return (n + 7) & ~7;
}

size_t longueurLarge(const char16_t* s)
{
    size_t n = 0;
    if (s)
        while (s[n]) ++n;
    return n;
}

// Bytes an element takes: its need and one, at least a whole result
// buffer (the host reads nodes whole), to the next 8-byte boundary.
int occupation(int besoin)
{
    // The extra byte completes the terminator of a text. With 20 characters, the callers ask for
    // 16 + 49 = 65; the text starts at offset 24 and takes 42 bytes, which ends at 66. Rounding
    // then gives 72.
    const int n = besoin + 1 < static_cast<int>(sizeof(cad::ResBuf)) ? static_cast<int>(sizeof(cad::ResBuf)) : besoin + 1;
    return arrondi8(n);
}

// The element's storage: a new buffer when the current one lacks room.
cad::ResBuf* place(liste_codee* l, int besoin)
{
    const int occupe = occupation(besoin);
    liste_codee* c = l->courant;
    if (c->libre < occupe) {
        int capacite = l->capacite;
        // An element larger than the list's usual buffer gets a buffer of its own size;
        // l->capacite is unchanged, so later buffers go back to the usual size.
        if (occupe > capacite) capacite = besoin + 22;
        if (occupe > capacite) capacite = occupe;
        liste_codee* n = tampon(capacite);
        // Nothing has been linked yet, so when memory runs out the list stays as it was.
        if (!n) return nullptr;
        n->courant = nullptr;
        c->suivant = n;
        // The old buffer's last element is linked to the new buffer's first slot, which the
        // element placed below is about to occupy.
        c->dernier->rbnext = reinterpret_cast<cad::ResBuf*>(donnees(n));
        l->courant = n;
        c = n;
    }
    auto* e = reinterpret_cast<cad::ResBuf*>(c->position);
    std::memset(e, 0, sizeof(cad::ResBuf));
    // In a fresh buffer dernier is the end element at this same address, so linking it would make
    // the element point to itself. The link from the previous buffer was already made above.
    if (c->position != donnees(c)) c->dernier->rbnext = e;
    c->dernier = e;
    c->position += occupe;
    c->libre -= occupe;
    return e;
}

}  // namespace

liste_codee* liste_new(int capacite)
{
    return tampon(capacite);
}

// Expects the first buffer: starting from a later one would free only the tail and leave the
// earlier buffers pointing to it. The next pointer is read before its buffer is released.
int liste_free(liste_codee* l)
{
    if (!estListe(l)) return 0;
    int n = 0;
    while (l) {
        liste_codee* s = l->suivant;
        libereTampon(l);
        ++n;
        l = s;
    }
    return n;
}

cad::ResBuf* liste_tete(const liste_codee* l)
{
    return estListe(l) ? l->premier : nullptr;
}

int liste_compte(const liste_codee* l)
{
    return estListe(l) ? l->elements : 0;
}

int liste_ajoute(liste_codee* l, int code, const void* valeur, int type, int taille)
{
    // With type 0 the code decides type and size. With a given type, a missing size is looked up
    // from that type, except for texts and binary chunks, whose size is measured from the value
    // below.
    if (type == 0) type = dxf_code_type(code, &taille);
    else if (taille <= 0 && type != cad::RTSTR && type != RTBIN_CODEE) dxf_code_type(type, &taille);
    if (l == LISTE_BASIC) return b2c_liste_ecrit(code, valeur) ? type : 0;
    if (!estListe(l)) return 0;
    const char* texte = nullptr;
    int16_t longueur = 0;
    if (type == RTBIN_CODEE) {
        if (!valeur) return 0;
        std::memcpy(&longueur, valeur, 2);
        if (longueur < 0) longueur = 0;
        // The 16 bytes ahead of the data count towards the limit of 250, which leaves 234 for the
        // data. The value must be writable, since a cut changes its length word.
        if (longueur + 16 > 250) {
            // The chunk is cut, and the caller's length word says so.
            longueur = 234;
            std::memcpy(const_cast<void*>(valeur), &longueur, 2);
        }
        taille = longueur + 16;
    } else if (type == cad::RTSTR) {
        texte = valeur ? static_cast<const char*>(valeur) : "";
        const int n = static_cast<int>(std::strlen(texte));
        int minimum = 2 * n + 9;
        if (minimum < 25) minimum = 25;
        if (taille < minimum) taille = minimum;
    } else if (!valeur && taille > 0) {
        // A null value is accepted only for a text, which becomes empty, or for an element without
        // a size.
        return 0;
    }
    const int besoin = 16 + (taille > 2 ? taille : 2);
    cad::ResBuf* e = place(l, besoin);
    if (!e) return 0;
    e->restype = static_cast<int16_t>(code);
    char* v = reinterpret_cast<char*>(&e->resval);
    if (type == cad::RTSTR) {
        // The first 8 bytes of the value hold the pointer and the text follows it in the same
        // element, so freeing the buffer frees the text too.
        auto* w = reinterpret_cast<char16_t*>(v + 8);
        size_t i = 0;
        for (; texte[i]; ++i) {
            const auto c = static_cast<unsigned char>(texte[i]);
            // Each byte becomes exactly one 16-bit unit, which is why the size could be computed
            // from strlen.
            w[i] = c < 0x80 ? c : static_cast<char16_t>(sys::cp1252ToUnicode(c));
        }
        w[i] = 0;
        e->resval.rstring = w;
    } else if (type == RTBIN_CODEE) {
        e->resval.rbinary.clen = longueur;
        e->resval.rbinary.buf = v + 16;
        if (longueur) std::memcpy(v + 16, static_cast<const char*>(valeur) + 2, static_cast<size_t>(longueur));
    } else if (taille >= 1 && valeur) {
        std::memcpy(v, valeur, static_cast<size_t>(taille));
    } else {
        std::memset(v, 0, 2);
    }
    // Counted only once the slot is filled; refused values and failed allocations have returned
    // before this.
    ++l->elements;
    if (type == cad::RTLB) ++l->ouvertes;
    return type;
}

// The code is not checked against the text type. liste_xdata later picks its copy path from the
// code alone, so the code must be one that stands for a text. A null text is stored as an empty
// one.
int liste_ajoute_w(liste_codee* l, int code, const char16_t* texte)
{
    if (l == LISTE_BASIC) return b2c_liste_ecrit_chaine(code, texte) ? cad::RTSTR : 0;
    if (!estListe(l)) return 0;
    const int n = static_cast<int>(longueurLarge(texte));
    int taille = 2 * n + 9;
    if (taille < 25) taille = 25;
    cad::ResBuf* e = place(l, 16 + taille);
    if (!e) return 0;
    e->restype = static_cast<int16_t>(code);
    auto* w = reinterpret_cast<char16_t*>(reinterpret_cast<char*>(&e->resval) + 8);
    if (n) std::memcpy(w, texte, static_cast<size_t>(n) * 2);
    w[n] = 0;
    e->resval.rstring = w;
    ++l->elements;
    return cad::RTSTR;
}

// Appends a dotted pair as five elements: open, code with valeur, dot, type with valeur2, close.
// Here type is the second element's code. An empty second text appends nothing and creates no
// list. A null l makes a new list that the caller owns, so the result must be kept.
liste_codee* liste_paire(liste_codee* l, int code, const void* valeur, int type, const void* valeur2)
{
    if (type == cad::RTSTR && (!valeur2 || !*static_cast<const char*>(valeur2))) return l;
    if (!l) l = liste_new(1000);
    if (!l) return nullptr;
    liste_ajoute(l, cad::RTLB, nullptr, cad::RTLB, 0);
    liste_ajoute(l, code, valeur, 0, 0);
    liste_ajoute(l, cad::RTDOTE, nullptr, cad::RTDOTE, 0);
    liste_ajoute(l, type, valeur2, 0, 0);
    liste_ajoute(l, cad::RTLE, nullptr, cad::RTLE, 0);
    return l;
}

// Appends one parenthesised group holding the code's value and the text cut into pieces of at most
// 130 bytes. A text of 300 bytes gives pieces of 130, 130 and 40, and a result of 6 when every
// append succeeds. The loop tests at its end, so a null or empty text still gives one empty piece.
int liste_ajoute_long(liste_codee* l, int code, const void* valeur, const char* texte)
{
    int n = liste_ajoute(l, cad::RTLB, nullptr, cad::RTLB, 0) ? 1 : 0;
    n += liste_ajoute(l, code, valeur, 0, 0) ? 1 : 0;
    const size_t longueur = texte ? std::strlen(texte) : 0;
    size_t i = 0;
    do {
        char morceau[131];
        const size_t m = longueur - i > 130 ? 130 : longueur - i;
        std::memcpy(morceau, texte ? texte + i : "", m);
        morceau[m] = 0;
        n += liste_ajoute(l, cad::RTSTR, morceau, cad::RTSTR, 0) ? 1 : 0;
        i += m;
    } while (i < longueur);
    n += liste_ajoute(l, cad::RTLE, nullptr, cad::RTLE, 0) ? 1 : 0;
    return n;
}

// The result of rappel is ignored, so it cannot stop the walk; a null rappel just counts. The next
// link is read after the call: rappel must not free the list, and elements it appends are visited
// as well.
int liste_parcourt(liste_codee* l, liste_rappel rappel, void* contexte)
{
    if (!estListe(l)) return 0;
    int n = 0;
    for (cad::ResBuf* e = l->premier; e; e = e->rbnext) {
        if (e->restype == CODE_FIN_LISTE) continue;
        if (rappel) rappel(e->restype, uval_rbval(e->restype, &e->resval), dxf_code_type(e->restype), contexte);
        ++n;
    }
    return n;
}

int liste_imp(liste_codee* l)
{
    if (!estListe(l)) return 0;
    int n = 0;
    for (cad::ResBuf* e = l->premier; e; e = e->rbnext) {
        if (e->restype == CODE_FIN_LISTE) continue;
        liste_dump(e->restype, e, uval_rbval(e->restype, &e->resval));
        ++n;
    }
    return n;
}

// Returns the number of elements copied. cible must not be source, or the walk would keep meeting
// the copies it appends. A cible that is not a list is overwritten with a new one, even when
// source is empty.
int liste_xdata(liste_codee*& cible, liste_codee* source)
{
    if (!estListe(source)) return 0;
    if (cible != LISTE_BASIC && !estListe(cible)) cible = liste_new(source->capacite);
    if (!cible) return 0;
    int n = 0;
    for (cad::ResBuf* e = source->premier; e; e = e->rbnext) {
        if (e->restype == CODE_FIN_LISTE) continue;
        int taille = 0;
        const int type = dxf_code_type(e->restype, &taille);
        int ok;
        if (type == cad::RTSTR) {
            ok = liste_ajoute_w(cible, e->restype, e->resval.rstring);
        } else if (type == RTBIN_CODEE) {
            // The chunk is repacked as a length word followed by its bytes, the form liste_ajoute
            // reads. The cap of 234 keeps it inside this array.
            char morceau[2 + 234];
            int16_t lg = e->resval.rbinary.clen;
            if (lg > 234) lg = 234;
            if (lg < 0) lg = 0;
            std::memcpy(morceau, &lg, 2);
            if (lg) std::memcpy(morceau + 2, e->resval.rbinary.buf, static_cast<size_t>(lg));
            ok = liste_ajoute(cible, e->restype, morceau, type, 0);
        } else {
            ok = liste_ajoute(cible, e->restype, &e->resval, type, taille > 24 ? 24 : taille);
        }
        if (ok) ++n;
    }
    return n;
}

// Counts from 1, starting at e itself, and takes any n below 1 as 1. End elements are stepped over
// without being counted; null when the chain is too short.
void* liste_nieme(cad::ResBuf* e, int n)
{
    if (n < 1) n = 1;
    while (e && e->restype == CODE_FIN_LISTE) e = e->rbnext;
    for (int i = 1; e && i < n; ++i) {
        e = e->rbnext;
        while (e && e->restype == CODE_FIN_LISTE) e = e->rbnext;
    }
    return e ? uval_rbval(e->restype, &e->resval) : nullptr;
}

// --- Handles.

void eh_pose(ent_handle h, const void* record)
{
    // Cleared first, so a null, dead or typeless record leaves an empty handle rather than the old
    // one.
    h[0] = h[1] = 0;
    const auto* t = static_cast<const rec_marque*>(record);
    if (!t || t->marque != MARQUE_VIVANT || t->type == 0) return;
    const int genre = t->type;
    int type = 0;
    // Kinds from 10 up are not read as _UENT and keep byte 0 at zero. Kind 7 with type 3 gives
    // 0x703 in word 1.
    if (genre < 10) type = static_cast<uint8_t>(static_cast<const _UENT*>(record)->type);
    h[0] = type | genre << 8;
    h[1] = poignee_donne(const_cast<void*>(record), GENRE_POIGNEE_RECORD);
}

namespace {

const char* const kRaccourcis[] = {
    "pas de couches dans le projet %d ", "pas d'application courante dans le projet %d ",
    "pas d'application d'intégration dans le projet %d ", "pas d'application de Faces dans le projet %d "};

// A shortcut 1-4 replaced by the current project's record; false when it
// has none (word 2 cleared).
bool resoutRaccourci(ent_handle h)
{
    if (h[1] < 1 || h[1] > 4) return true;
    Projet* p = etat_base.courant;
    void* r = nullptr;
    if (p) {
        switch (h[1]) {
        case 1: r = p->premier; break;
        case 2: r = p->courant; break;
        case 3: r = p->integration; break;
        default: r = vc_cherche("_FACES", 'Q', p); break;
        }
    }
    if (!r || rec_type(r, 0) == 0) {
        _print(kRaccourcis[h[1] - 1], p ? p->numero : 0);
        h[1] = 0;
        return false;
    }
    // The shortcut is replaced for good: the handle keeps naming this record even if another
    // project becomes current.
    eh_pose(h, r);
    return true;
}

void* recordDe(const ent_handle h)
{
    // The signed comparison turns away 0, the ended-walk mark -1 and the shortcuts before the
    // registry is consulted.
    if (h[1] < 0x1000) return nullptr;
    if (!poignee_valide(h[1], GENRE_POIGNEE_RECORD)) return nullptr;
    return poignee_objet(h[1], GENRE_POIGNEE_RECORD);
}

}  // namespace

int eh_valide(ent_handle h)
{
    if (!h || !resoutRaccourci(h)) return 0;
    const auto* t = static_cast<const rec_marque*>(recordDe(h));
    if (!t || t->marque != MARQUE_VIVANT) return 0;
    const int genre = static_cast<int>((h[0] >> 8) & 0xFF);
    // The kind stored in the handle must still match the record's. The type in byte 0 is not
    // compared; eh_maj refreshes it.
    return t->type == genre && genre != 0 ? genre : 0;
}

void* eh_record(ent_handle h)
{
    // eh_valide runs first because it may replace a shortcut in h with the number recordDe needs.
    return eh_valide(h) ? recordDe(h) : nullptr;
}

// Unlike eh_valide, does not compare the stored kind: it rewrites both words from the record as it
// is now and returns its kind.
int eh_maj(ent_handle h)
{
    if (!h || !resoutRaccourci(h)) return 0;
    const void* r = recordDe(h);
    if (!r || rec_type(r, 0) == 0) return 0;
    eh_pose(h, r);
    return static_cast<const rec_marque*>(r)->type;
}

int eh_appli_resout(ent_handle h)
{
    if (!h) return 0;
    if (h[1] < 1 || h[1] > 4) return 1;
    // Saved because resolving overwrites word 2, and the message below still needs the shortcut.
    const int quoi = static_cast<int>(h[1]);
    if (!resoutRaccourci(h)) return 0;
    if (eh_maj(h)) return 1;
    _print(kRaccourcis[quoi - 1], etat_base.courant ? etat_base.courant->numero : 0);
    return 0;
}

int eh_maj_courant(ent_handle h)
{
    if (!h) return 0;
    if (h[0] == 0 && h[1] == 0) {
        // An empty handle becomes an ended walk, which eh_est_vide still reports as empty.
        h[1] = -1;
        return 0;
    }
    return eh_maj(h);
}

int eh_est_vide(const ent_handle h)
{
    return h && h[0] == 0 && (h[1] == 0 || h[1] == -1) ? 1 : 0;
}

int eh_decode(ent_handle h, int64_t* mot1, int64_t* mot2)
{
    // An unresolved shortcut with word 1 at zero also stops here and is not looked up.
    if (!h || h[0] == 0 || mode_acad == 0) return 0;
    constexpr uint64_t kBit63 = uint64_t(1) << 63;
    const auto w1 = static_cast<uint64_t>(h[0]), w2 = static_cast<uint64_t>(h[1]);
    if (mot1) *mot1 = static_cast<int64_t>(w1 & ~kBit63);
    // The end marker first: its word 2 carries bit 63 too.
    if (w2 == kBit63) {
        if (mot2) *mot2 = h[1];
        return -3;
    }
    if ((w1 & kBit63) && (w2 & kBit63)) {
        // Bit 63 only marks a vertex name and is removed from both results: words
        // 0x8000000000000005 and 0x8000000000000002 give 5 and 2. Outside this case and the end
        // marker, mot2 is left untouched.
        if (mot2) *mot2 = static_cast<int64_t>(w2 & ~kBit63);
        return -2;
    }
    // Word 1 of a record handle has bits 16 to 31 clear and a low byte under 50, so 0x703 goes on
    // to eh_valide and 0x10703 gives -1.
    if ((w1 & 0xFFFF0000u) != 0 || (w1 & 0xFF) >= 50) return -1;
    return eh_valide(h);
}
