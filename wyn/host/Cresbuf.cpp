/*
 * Builds linked chains of result-buffer nodes and recycles the nodes through one free list shared
 * by the builders. The free functions fill, copy, release and print a single node; the rb_set_
 * ones write over the old value without freeing it, so a used node goes through rb_libere_valeur
 * first. In Cresbuf the Add calls take a node with prend, fill it and link it at the tail with
 * ajoute. Removals unlink a node and hand it to rend, which picks the free list or the host. prend
 * and rend keep the count, while attached foreign chains are counted as they are linked.
 */
#include "wyn/host/Cresbuf.h"

#include <cstring>

#include "fundal/console/console.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"

namespace {

// Bytes of the value after the string pointer: room for 7 UTF-16 units.
constexpr size_t kInterne = sizeof(ResBuf::Value) - sizeof(char16_t*);
constexpr int kUnitesInternes = 7;  // 6 characters and the terminator
constexpr int kGardes = 50;         // nodes an emptied builder keeps beyond this go to the host

// The free bytes begin just past the pointer member, so the pointer and the text it points to lie
// in the same value. A byte copy of such a node would still point into the old one, which is why
// rb_copie_valeur places the string again.
char16_t* zoneInterne(ResBuf* rb)
{
    return reinterpret_cast<char16_t*>(reinterpret_cast<char*>(&rb->resval) + sizeof(char16_t*));
}

// The free nodes are linked through rbnext, and nLibres has to follow each push and pop of that
// list.
struct Pool {
    ResBuf* libres = nullptr;
    int nLibres = 0;
    int builders = 0;
    long prisHote = 0;
    long rendusHote = 0;
} pool;

void rendHote(ResBuf* rb)
{
    rb->rbnext = nullptr;
    rb->restype = cad::RTNONE;  // its value is not the host's to free
    std::memset(&rb->resval, 0, sizeof rb->resval);
    cad::relRb(rb);
    ++pool.rendusHote;
}

bool estChaine(int16_t code) { return dxf_code_type(code, nullptr) == cad::RTSTR; }
bool estBinaire(int16_t code) { return dxf_code_type(code, nullptr) == RTBINAIRE; }

// Stops at the terminator, or after n units when n is above 0: "ABCDE" with n = 3 gives 3, with n
// = 0 gives 5. A null text has length 0.
size_t longueurLarge(const char16_t* s, int n)
{
    size_t l = 0;
    if (s)
        while (s[l] && (n <= 0 || l < static_cast<size_t>(n))) ++l;
    return l;
}

// The string value: inside the node when it fits.
void poseChaine(ResBuf* rb, const char16_t* s, size_t l)
{
    // A string already in the node is forgotten, not freed, so the caller releases it beforehand.
    // Six characters and the terminator take 14 bytes and stay inside; seven need 16 bytes and get
    // a host buffer.
    char16_t* dest;
    if (l < static_cast<size_t>(kUnitesInternes)) {
        static_assert(kInterne >= kUnitesInternes * sizeof(char16_t));
        dest = zoneInterne(rb);
    } else {
        dest = static_cast<char16_t*>(cad::newBuffer((l + 1) * sizeof(char16_t)));
    }
    if (l) std::memcpy(dest, s, l * sizeof(char16_t));
    dest[l] = 0;
    rb->resval.rstring = dest;
}

}  // namespace

bool rb_chaine_interne(const ResBuf* rb)
{
    return rb && rb->resval.rstring == zoneInterne(const_cast<ResBuf*>(rb));
}

// Frees nothing and leaves rbnext alone: a value that owns a buffer must be released first, as
// rend does, and the caller sets the link.
void rb_init(ResBuf* rb)
{
    rb->restype = 0;
    std::memset(&rb->resval, 0, sizeof rb->resval);
}

// restype decides how the value is read, so this has to run before the code is changed. The
// pointer is cleared afterwards, so a second call finds nothing to free; with liberer false the
// buffer is only forgotten.
void rb_libere_valeur(ResBuf* rb, bool liberer)
{
    if (!rb) return;
    if (estChaine(rb->restype)) {
        if (rb->resval.rstring && !rb_chaine_interne(rb) && liberer) cad::delBuffer(rb->resval.rstring);
        rb->resval.rstring = nullptr;
    } else if (estBinaire(rb->restype)) {
        char* buf = rb->resval.rbinary.buf;
        const char* debut = reinterpret_cast<char*>(rb);
        const bool dansNoeud = buf >= debut && buf < debut + sizeof(ResBuf);
        if (buf && !dansNoeud && liberer) cad::delBuffer(buf);
        rb->resval.rbinary.buf = nullptr;
        rb->resval.rbinary.clen = 0;
    }
}

void rb_set_real(ResBuf* rb, int16_t code, double v)
{
    rb->restype = code;
    rb->resval.rreal = v;
}

void rb_set_point(ResBuf* rb, int16_t code, const double p[3])
{
    rb->restype = code;
    std::memcpy(rb->resval.rpoint, p, sizeof rb->resval.rpoint);
}

// Writes the full 32 bits, whereas rb_set_short writes the 16-bit member and leaves the rest of
// the value as it was.
void rb_set_int(ResBuf* rb, int16_t code, int32_t v)
{
    rb->restype = code;
    rb->resval.rlong = v;
}

void rb_set_long(ResBuf* rb, int16_t code, int32_t v) { rb_set_int(rb, code, v); }

void rb_set_short(ResBuf* rb, int16_t code, int16_t v)
{
    rb->restype = code;
    rb->resval.rint = v;
}

void rb_set_name(ResBuf* rb, int16_t code, const cad::AdsName v)
{
    rb->restype = code;
    rb->resval.rlname[0] = v[0];
    rb->resval.rlname[1] = v[1];
}

void rb_set_wstr(ResBuf* rb, int16_t code, const char16_t* texte, int longueur)
{
    rb->restype = code;
    poseChaine(rb, texte, longueurLarge(texte, longueur));
}

void rb_set_str(ResBuf* rb, int16_t code, const char* texte)
{
    const std::u16string w = large(texte ? texte : "");
    rb_set_wstr(rb, code, w.c_str());
}

// The old value is freed under its old code before restype changes, so octets must not point into
// the buffer the node already has. A size of 0 gives a zero-filled buffer of 16 bytes with clen
// 16.
void allocBinfrom(ResBuf* rb, int16_t code, const void* octets, int taille)
{
    rb_libere_valeur(rb);
    rb->restype = code;
    int n = taille;
    if (n < 1) {
        dpri("\n***Erreur allocBinfrom ; taille = 0 ");
        n = 16;
    }
    char* buf = static_cast<char*>(cad::newBuffer(static_cast<size_t>(n)));
    std::memset(buf, 0, static_cast<size_t>(n));
    if (octets && taille > 0) std::memcpy(buf, octets, static_cast<size_t>(taille));
    rb->resval.rbinary.buf = buf;
    rb->resval.rbinary.clen = static_cast<int16_t>(n);
}

// The old value of rb is overwritten, not freed, so rb must be new or already released. A null
// source or the node itself changes nothing.
void rb_copie_valeur(ResBuf* rb, const ResBuf* source)
{
    if (!source || rb == source) return;
    rb->restype = source->restype;
    std::memcpy(&rb->resval, &source->resval, sizeof rb->resval);
    if (estChaine(source->restype)) {
        const char16_t* s = source->resval.rstring;
        rb->resval.rstring = nullptr;
        if (s) poseChaine(rb, s, longueurLarge(s, 0));
    } else if (estBinaire(source->restype)) {
        // Cleared before allocBinfrom, which starts by freeing the node's buffer: with the copied
        // pointer still there it would free the source's buffer and then read from it.
        rb->resval.rbinary.buf = nullptr;
        rb->resval.rbinary.clen = 0;
        if (source->resval.rbinary.buf)
            allocBinfrom(rb, source->restype, source->resval.rbinary.buf, source->resval.rbinary.clen);
    }
}

int rb_imprime(ResBuf* rb, int flags)
{
    if (!rb) return 0;
    const bool court = flags & 4;
    const int c = rb->restype;
    char texte[600];
    const int type = dxf_code_type(rb->restype, nullptr);
    const auto& v = rb->resval;
    switch (type) {
    case cad::RTSTR: {
        std::string s = rb->resval.rstring ? etroit(rb->resval.rstring) : std::string();
        if (c == 5 && s.size() > 9) s.resize(9);
        snprintf_c(texte, sizeof texte, court ? "(%d . \"%s\")" : "\nRTSTR code = %4d  val=\"%s\"", c,
                      s.c_str());
        break;
    }
    case cad::RTREAL:
        snprintf_c(texte, sizeof texte, court ? "(%d . %.4f)" : "\nRTREAL  code = %4d  val=%12.4f", c, v.rreal);
        break;
    case cad::RTPOINT:
    case cad::RT3DPOINT:
        snprintf_c(texte, sizeof texte,
                      court ? "(%d . (%.4f %.4f %.4f))"
                      : type == cad::RTPOINT ? "\nRTPOINT code = %4d  val=%12.4f %12.4f %10.4f"
                                             : "\nRT3DPOINT code = %4d  val=%12.4f %12.4f %10.4f",
                      c, v.rpoint[0], v.rpoint[1], v.rpoint[2]);
        break;
    case cad::RTSHORT:
        snprintf_c(texte, sizeof texte, court ? "(%d . %d)" : "\nRTSHORT code = %4d  val=%8d", c, v.rint);
        break;
    case cad::RTENAME:
        snprintf_c(texte, sizeof texte, court ? "(%d . %llx/%llx)" : "\nRTENAME code = %4d  val=%llx / %llx ",
                      c, static_cast<unsigned long long>(v.rlname[0]),
                      static_cast<unsigned long long>(v.rlname[1]));
        break;
    case cad::RTLB:
    case cad::RTLE:
    case cad::RTDOTE:
        snprintf_c(texte, sizeof texte,
                      court ? "(%d . %d)"
                      : type == cad::RTLB ? "\nRTLB code = %4d  val=%8d"
                      : type == cad::RTLE ? "\nRTLE code = %4d  val=%8d"
                                          : "\nRTDOTE code = %4d  val=%8d",
                      c, v.rint);
        break;
    case RTBINAIRE:
        snprintf_c(texte, sizeof texte, court ? "(%d . (%d %d))" : "\nRTBIN   code = %4d  val=%8d", c,
                      v.rbinary.clen, v.rbinary.clen);
        break;
    default:
        snprintf_c(texte, sizeof texte, court ? "(%d . Inconnu " : "\n**INCONNU** code = %4d ", c);
    }
    if (flags & 1) _print("%s", texte);
    if (flags & 2) mprintf("%s", texte);
    return 1;
}

// --- Cresbuf.

int Cresbuf::pool_libres() { return pool.nLibres; }
int Cresbuf::pool_builders() { return pool.builders; }
long Cresbuf::pool_pris_hote() { return pool.prisHote; }
long Cresbuf::pool_rendus_hote() { return pool.rendusHote; }

Cresbuf::Cresbuf(int opt) : option(opt) { ++pool.builders; }

Cresbuf::~Cresbuf()
{
    try {
        Vide();
        // Vide comes first because it still feeds nodes to the pool; the last builder then drains
        // the pool to the host.
        if (--pool.builders == 0) {
            while (pool.libres) {
                ResBuf* rb = pool.libres;
                pool.libres = rb->rbnext;
                rendHote(rb);
            }
            pool.nLibres = 0;
        }
    } catch (...) {
        dpri("\nProbleme avec la Destruction de Cresbuf : pv=%p gm_nelements=%d\n", static_cast<void*>(this), count);
    }
}

// Gives a blank node, code 0, linked to suivant, and counts it at once. The callers link it in
// without touching count again.
ResBuf* Cresbuf::prend(ResBuf* suivant)
{
    ResBuf* rb;
    if (pool.libres) {
        rb = pool.libres;
        pool.libres = rb->rbnext;
        --pool.nLibres;
    } else {
        rb = cad::newRb(cad::RTNONE);
        ++pool.prisHote;
    }
    rb_init(rb);
    rb->rbnext = suivant;
    ++count;
    return rb;
}

// A foreign chain's nodes are its supplier's: they are only unlinked.
void Cresbuf::rend(ResBuf* rb)
{
    --count;
    if (!owner) return;
    rb_libere_valeur(rb);
    // count is already lowered here. Emptying 60 nodes sends the first 9 to the host (count 59
    // down to 51) and keeps the last 51 (count 50 down to 0).
    if (count > kGardes) {
        rendHote(rb);
    } else {
        rb_init(rb);
        rb->rbnext = pool.libres;
        pool.libres = rb;
        ++pool.nLibres;
    }
}

// head and tail are either both null or both set. rb->rbnext is left as it is, so Attache can pass
// a whole chain and then move tail to its end.
ResBuf* Cresbuf::ajoute(ResBuf* rb)
{
    if (tail) tail->rbnext = rb;
    else head = rb;
    tail = rb;
    return rb;
}

ResBuf* Cresbuf::AddReal(int16_t code, const double* v)
{
    ResBuf* rb = prend(nullptr);
    rb_set_real(rb, code, v ? *v : 0.0);
    return ajoute(rb);
}

ResBuf* Cresbuf::AddPoint(int16_t code, const double* p)
{
    static const double zero[3] = {0, 0, 0};
    ResBuf* rb = prend(nullptr);
    rb_set_point(rb, code, p ? p : zero);
    return ajoute(rb);
}

ResBuf* Cresbuf::AddLong(int16_t code, const int32_t* v)
{
    ResBuf* rb = prend(nullptr);
    rb_set_long(rb, code, v ? *v : 0);
    return ajoute(rb);
}

ResBuf* Cresbuf::AddShort(int16_t code, const int16_t* v)
{
    ResBuf* rb = prend(nullptr);
    rb_set_int(rb, code, v ? *v : 0);  // widened: the low half reads as rint
    return ajoute(rb);
}

ResBuf* Cresbuf::AddStr(int16_t code, const char* texte)
{
    ResBuf* rb = prend(nullptr);
    rb_set_str(rb, code, texte);
    return ajoute(rb);
}

ResBuf* Cresbuf::AddWStr(int16_t code, const char16_t* texte)
{
    ResBuf* rb = prend(nullptr);
    rb_set_wstr(rb, code, texte ? texte : u"");
    return ajoute(rb);
}

ResBuf* Cresbuf::AddName(int16_t code, const cad::AdsName nom)
{
    ResBuf* rb = prend(nullptr);
    rb_set_name(rb, code, nom);
    return ajoute(rb);
}

ResBuf* Cresbuf::AddBin(int16_t code, const void* octets, int taille)
{
    ResBuf* rb = prend(nullptr);
    allocBinfrom(rb, code, octets, taille);
    return ajoute(rb);
}

ResBuf* Cresbuf::AddVide(int16_t code)
{
    ResBuf* rb = prend(nullptr);
    rb->restype = code;
    return ajoute(rb);
}

ResBuf* Cresbuf::AddRb(const ResBuf* modele)
{
    ResBuf* rb = prend(nullptr);
    rb_copie_valeur(rb, modele);
    return ajoute(rb);
}

int Cresbuf::AddCopie(const ResBuf* chaine, int n)
{
    const bool tous = n <= 0 || n > 1000000;
    for (int i = 0; chaine && (tous || i < n); chaine = chaine->rbnext, ++i) AddRb(chaine);
    return count;
}

int Cresbuf::Copie(const Cresbuf& autre)
{
    // Emptying would destroy the chain about to be copied.
    if (&autre == this) return count;
    Vide();
    return AddCopie(autre.head, 0);
}

int Cresbuf::Attache(ResBuf* chaine)
{
    if (!chaine) return count;
    // owner is one flag for the whole chain, and it stays 0 until Vide sets it back.
    owner = 0;
    ajoute(chaine);
    ++count;
    while (tail->rbnext) {
        tail = tail->rbnext;
        ++count;
    }
    return count;
}

int Cresbuf::Remplace(ResBuf* chaine)
{
    Vide();
    return Attache(chaine);
}

ResBuf* Cresbuf::InsereCopie(ResBuf* apres, const ResBuf* modele)
{
    ResBuf* rb;
    if (!apres) {
        rb = prend(head);
        head = rb;
        if (!tail) tail = rb;
    } else {
        ResBuf* p = head;
        while (p && p != apres) p = p->rbnext;
        // The search comes before prend, so an unknown apres leaves the chain and the count
        // unchanged.
        if (!p) return nullptr;
        rb = prend(apres->rbnext);
        apres->rbnext = rb;
        if (tail == apres) tail = rb;
    }
    if (modele) rb_copie_valeur(rb, modele);
    return rb;
}

ResBuf* Cresbuf::InsereCopies(ResBuf* apres, const Cresbuf& autre)
{
    // Each copy becomes the anchor of the next, which keeps the order: A, B inserted after X in X,
    // Y give X, A, B, Y. With a null apres the first copy becomes the head. An empty source gives
    // apres back.
    ResBuf* dernier = apres;
    for (const ResBuf* m = autre.head; m; m = m->rbnext) {
        dernier = InsereCopie(dernier, m);
        if (!dernier) return nullptr;
    }
    return dernier;
}

ResBuf* Cresbuf::InsereChaine(ResBuf* apres, ResBuf* chaine)
{
    if (!chaine) return apres;
    if (apres) {
        ResBuf* p = head;
        while (p && p != apres) p = p->rbnext;
        if (!p) return nullptr;
    }
    ResBuf* fin = chaine;
    int n = 1;
    while (fin->rbnext) {
        fin = fin->rbnext;
        ++n;
    }
    owner = 0;
    if (!apres) {
        fin->rbnext = head;
        head = chaine;
        if (!tail) tail = fin;
    } else {
        fin->rbnext = apres->rbnext;
        apres->rbnext = chaine;
        if (tail == apres) tail = fin;
    }
    count += n;
    return fin;
}

// Indexes start at 0. The test on rb also stops the walk when Recompte has set count to more than
// the chain holds.
ResBuf* Cresbuf::GetAt(int index) const
{
    if (index < 0 || index >= count) return nullptr;
    ResBuf* rb = head;
    for (int i = 0; rb && i < index; ++i) rb = rb->rbnext;
    return rb;
}

ResBuf* Cresbuf::Retire(ResBuf* rb)
{
    if (!rb) return nullptr;
    ResBuf* avant = nullptr;
    ResBuf* p = head;
    while (p && p != rb) {
        avant = p;
        p = p->rbnext;
    }
    if (!p) return nullptr;
    if (avant) avant->rbnext = rb->rbnext;
    else head = rb->rbnext;
    if (tail == rb) tail = avant;
    rb->rbnext = nullptr;
    rend(rb);
    return rb;
}

// From A, B, C, D with depuis at B, n = 2 leaves A, D and n = 0 leaves A; both return A. Null
// comes back when nothing was removed and also when the removal began at the head.
ResBuf* Cresbuf::RetireFin(ResBuf* depuis, int n)
{
    if (!depuis) depuis = tail;
    if (!depuis) return nullptr;
    ResBuf* avant = nullptr;
    ResBuf* p = head;
    while (p && p != depuis) {
        avant = p;
        p = p->rbnext;
    }
    if (!p) return nullptr;
    int retires = 0;
    while (p && (n <= 0 || retires < n)) {
        ResBuf* suivant = p->rbnext;
        p->rbnext = nullptr;
        rend(p);
        p = suivant;
        ++retires;
    }
    if (avant) avant->rbnext = p;
    else head = p;
    // The tail moves only when the removal reached the end; otherwise p and the nodes after it
    // remain.
    if (!p) tail = avant;
    return avant;
}

// depuis itself is tested, so going on after a match means passing its rbnext; a null there starts
// again from the head.
ResBuf* Cresbuf::Cherche(int16_t code, ResBuf* depuis) const
{
    for (ResBuf* p = depuis ? depuis : head; p; p = p->rbnext)
        if (p->restype == code) return p;
    return nullptr;
}

int Cresbuf::Recompte(int n)
{
    if (n >= 0) return count = n;
    count = 0;
    for (ResBuf* p = head; p; p = p->rbnext) ++count;
    return count;
}

void Cresbuf::Vide()
{
    ResBuf* p = head;
    head = tail = nullptr;
    while (p) {
        // Saved first, because rend may link the node into the pool through rbnext.
        ResBuf* suivant = p->rbnext;
        p->rbnext = nullptr;
        rend(p);
        p = suivant;
    }
    count = 0;
    owner = 1;
}

int Cresbuf::Imprime(int flags) const
{
    int n = 0;
    for (ResBuf* p = head; p; p = p->rbnext) n += rb_imprime(p, flags);
    return n;
}
