// Reading channels: DXF files parsed group by group through a buffer of
// 2,495 bytes, drawings walked in side databases, and the selection set of
// channel 49.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <strings.h>

#include "fundal/geometry/CArc3d.h"
#include "fundal/geometry/angles.h"
#include "fundal/console/console.h"
#include "fundal/strings/STR.h"
#include "platform/cad/Selection.h"
#include "wyn/channels/CanauxInternes.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Operations.h"
#include "wyn/drafting/Utilitaires.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/PolyRecords.h"

// Reads entities from three kinds of source behind one channel number: a DXF file parsed through a
// small sliding buffer, a drawing held in a side database, or the current selection set. Opening a
// channel builds its descriptor in d_canaux, parses the head of the file and decides between
// direct reading and a database; DGETES then delivers one main entity per call with its vertices
// or attributes chained behind it. In a direct file a group is first peeked by d_lit_code, then
// consumed by DRVAL, which relies on what the peek left in the descriptor. Returned texts point
// into the buffer, so they must be copied before the next peek, which may shift it.
d_canaux_t d_canaux;
// Raised by d_ropen just around the cb_lit call that imports a DXF file, and back to 0 as soon as
// that call returns.
int import_dxf_en_cours = 0;

namespace {

// The kept bytes let d_lit_ligne look at the character before the pointer, which it needs to
// recognise an LF that follows a CR.
constexpr int kRecul = 64;  // bytes kept before the read pointer by a refill

// Null for a channel number outside 0 to 50 as well as for a closed channel, so callers need a
// single test.
f_dxf* descripteur(int canal)
{
    return canal >= 0 && canal <= 50 ? d_canaux.lecture[canal] : nullptr;
}

long long position(const f_dxf* d, int indice)
{
    // File offset of a buffer index: with the buffer loaded from 2000, index 431 is file position
    // 2431.
    return static_cast<long long>(d->o.pos_tampon) + indice;
}

// The zero after the valid bytes: a full buffer's goes into the room that
// follows it in the descriptor.
void termine(f_dxf* d)
{
    char* t = d->o.tampon;
    // d_lit_ligne depends on this zero: its search in a binary file covers the byte at fin, so a
    // text cut by the end of the data still ends somewhere.
    t[d->fin] = 0;
}

// The buffer filled from file position p.
void charge(f_dxf* d, long long p)
{
    // Stays -1 when the seek fails, so a failed seek and a failed read take the same path: an
    // empty buffer and casse set, which d_lit_code reports as 5019.
    long long n = -1;
    if (p >= 0 && d->fichier.seek(p, SEEK_SET) == p) n = d->fichier.read(d->o.tampon, DXF_TAMPON_LECTURE);
    if (n < 0) {
        n = 0;
        d->casse = true;
    }
    d->o.pos_tampon = static_cast<int32_t>(p);
    d->fin = static_cast<int>(n);
    // A full read means that more may follow. A short one marks the end of the file, and assure
    // then stops asking for more.
    d->plein = n == DXF_TAMPON_LECTURE;
    termine(d);
    d->lecture = 0;
    // The old index referred to the bytes just replaced.
    d->valeur_code = 0;
}

// More than n bytes after the read pointer when the file has them: the
// bytes from kRecul before the pointer move to the start and the rest of
// the buffer is read from the file.
void assure(f_dxf* d, int n)
{
    // With n = 300, fin = 2495 and the pointer at 2200, 295 bytes remain, so a refill follows:
    // debut is 2136, 359 bytes are kept, 2136 new ones are read and the pointer becomes 64.
    if (d->fin - d->lecture > n || !d->plein) return;
    const int debut = d->lecture > kRecul ? d->lecture - kRecul : 0;
    const int reste = d->fin - debut;
    // This move makes earlier pointers into the buffer, such as a text left in d->valeur, show
    // other bytes.
    std::memmove(d->o.tampon, d->o.tampon + debut, static_cast<size_t>(reste));
    // Taken before pos_tampon changes below: the file offset just after the last valid byte.
    const long long suite = position(d, d->fin);
    long long lu = -1;
    if (d->fichier.seek(suite, SEEK_SET) == suite)
        lu = d->fichier.read(d->o.tampon + reste, static_cast<size_t>(DXF_TAMPON_LECTURE - reste));
    if (lu < 0) {
        lu = 0;
        d->casse = true;
    }
    d->o.pos_tampon += debut;
    d->lecture -= debut;
    // The peeked value's index shifts with the bytes, and stops at 0 if that value was dropped.
    d->valeur_code = d->valeur_code > debut ? d->valeur_code - debut : 0;
    d->fin = reste + static_cast<int>(lu);
    d->plein = d->fin == DXF_TAMPON_LECTURE;
    termine(d);
}

// The read pointer at file position p: moved within the buffer, else the
// buffer read from a little before p. False when p is past the data.
bool place(f_dxf* d, long long p)
{
    // Loading 50 bytes early leaves the preceding character in the buffer, so a position that
    // falls on the LF of a CR LF pair is still recognised.
    const long long s = p > 50 ? p - 50 : 0;
    const long long debut = d->o.pos_tampon;
    // The buffer is reused only if at least 264 bytes of its capacity lie beyond p. With the
    // buffer at 0, p = 1000 just moves the pointer; p = 5000 reloads from 4950 and sets the
    // pointer to 50.
    if (s >= debut && s < debut + d->fin && p <= debut + DXF_TAMPON_LECTURE - 264) {
        d->lecture = static_cast<int>(p - debut);
    } else {
        charge(d, s);
        d->lecture = static_cast<int>(p - s);
    }
    // The pointer is clamped to the end of the data, so it stays valid even when the move is
    // refused.
    if (d->lecture > d->fin) {
        d->lecture = d->fin;
        return false;
    }
    return true;
}

bool binaire(const f_dxf* d)
{
    return d->o.format == 1;
}

// An integer of a text (blanks around, a sign); false when it is none.
bool entierTexte(const char* t, long& v)
{
    while (*t == ' ' || *t == '\t') ++t;
    // std::from_chars accepts a minus sign but not a plus, so the plus is stepped over by hand.
    if (*t == '+') ++t;
    const char* fin = t + std::strlen(t);
    while (fin > t && (fin[-1] == ' ' || fin[-1] == '\t')) --fin;
    const auto r = std::from_chars(t, fin, v);
    // The whole trimmed text must be used up: "  70 " gives 70, while "12a" and a blank text are
    // refused.
    return r.ec == std::errc() && r.ptr == fin && fin > t;
}

// A real of a text with the C rules; 0 for a text that is none.
double reelTexte(const char* t)
{
    while (*t == ' ' || *t == '\t') ++t;
    if (*t == '+') ++t;
    double v = 0;
    const char* fin = t + std::strlen(t);
    // Characters after the number are ignored, so "12.5,7" gives 12.5; limites counts on that to
    // read its comma-separated fields. A number out of range also gives 0.
    if (std::from_chars(t, fin, v).ec != std::errc()) return 0;
    return v;
}

// n bytes of the value at the read pointer, moved past; zeros when the data
// ends first (the rest then counts as the end).
void octets(f_dxf* d, void* cible, int n)
{
    if (d->fin - d->lecture < n) {
        std::memset(cible, 0, static_cast<size_t>(n));
        d->lecture = d->fin;
        // The flag makes the next d_lit_code return 5019, so the zeros handed out here are not
        // followed by more groups.
        d->casse = true;
        return;
    }
    std::memcpy(cible, d->o.tampon + d->lecture, static_cast<size_t>(n));
    d->lecture += n;
}

double lireReel(f_dxf* d)
{
    if (binaire(d)) {
        double v;
        octets(d, &v, 8);
        return v;
    }
    return reelTexte(d_lit_ligne(d));
}

// taille matters in a binary file only, where it gives the bytes to take; in a text file the value
// is one line whatever its size.
long lireEntier(f_dxf* d, int taille)
{
    if (binaire(d)) {
        if (taille == 2) {
            int16_t v;
            octets(d, &v, 2);
            return v;
        }
        int32_t v;
        octets(d, &v, 4);
        return v;
    }
    long v = 0;
    // std::from_chars has already stored 12 when it meets "12a", so a refused text must put v back
    // to 0.
    if (!entierTexte(d_lit_ligne(d), v)) v = 0;
    return v;
}

// The value of the peeked group read as a real (its code checked by the
// caller).
double reelSuivant(f_dxf* d)
{
    // The peek left the read pointer on the code; this jumps over it to the value.
    d->lecture = d->valeur_code;
    return lireReel(d);
}

// Type numbers outside the table get 4, the role that d_lit_entite skips. Role 1 is a main entity,
// and litSommets takes 2 and 3 as members of a polyline's chain.
int8_t role(int type)
{
    return type >= 0 && type < nb_ent_types ? static_cast<int8_t>(ent_types[type].role) : 4;
}

// Frees what the channel owns, the iterator before the base it walks. d_canaux.lu is cleared if it
// points here, since d_getpos(-1) would otherwise follow a deleted descriptor.
void libere(int canal)
{
    f_dxf* d = descripteur(canal);
    if (!d) return;
    cb_iterateur_libere(d->iterateur);
    db_libere(&d->base);
    if (d_canaux.lu == d) d_canaux.lu = nullptr;
    d_canaux.lecture[canal] = nullptr;
    delete d;
}

// The channel's previous descriptor is deleted first, so pointers to it held by a caller are dead
// afterwards, even when the allocation fails and null is returned.
f_dxf* nouveau(int canal)
{
    libere(canal);
    f_dxf* d = new (std::nothrow) f_dxf{};
    if (!d) return nullptr;
    d_canaux.lecture[canal] = d;
    d_canaux.lu = d;
    // Until a DXF_INFO$ comment gives another version, this default keeps a file clear of the
    // conversions for old ones: STR::Win below 15.0 and the polyline steps up to 12.1.
    d->o.version = 15.1;
    return d;
}

// At most 74 characters of the title, its first six upper-cased.
void titreCopie(char* titre, const char* valeur)
{
    if (!titre) return;
    std::size_t n = std::strlen(valeur);
    // The caller's array needs 75 bytes, the closing zero included.
    if (n > 74) n = 74;
    std::memcpy(titre, valeur, n);
    titre[n] = 0;
    for (std::size_t i = 0; i < n && i < 6; ++i)
        titre[i] = static_cast<char>(STR::Chr_majuscule[static_cast<unsigned char>(titre[i])]);
}

// LIMIT$,x,y,z,scale,dx,dy,dz
void limites(f_dxf* d, const char* valeur)
{
    const char* p = std::strchr(valeur, ',');
    for (int champ = 1; p && champ <= 7; ++champ) {
        ++p;
        const double v = reelTexte(p);
        // The fourth field, the scale, is passed over: "LIMIT$,0,0,0,500,100,50,0" gives the
        // corner 0,0,0 and the size 100,50,0. Missing fields leave their values unchanged.
        if (champ <= 3) d->o.coin[champ - 1] = v;
        else if (champ >= 5) d->o.taille[champ - 5] = v;
        p = std::strchr(p, ',');
    }
}

void version(f_dxf* d, const char* valeur)
{
    // A DXF_INFO$ comment without DXF_VER= counts as version 12.0.
    d->o.version = 12.0;
    if (const char* v = std::strstr(valeur, "DXF_VER=")) d->o.version = reelTexte(v + 8);
}

// One group of the head: the code, its value read; 5019 at the end, -1
// for a value that cannot be read.
int groupe(f_dxf* d)
{
    // The 300 bytes asked for leave room for the code and a text value, which d_lit_ligne limits
    // to 255 characters.
    if (d_lit_code(d, 300) == 5019) return 5019;
    return DRVAL(d);
}

// Meaningful only after a DRVAL that delivered a text, and only until the next d_lit_code.
const char* texte(const f_dxf* d)
{
    return static_cast<const char*>(d->valeur);
}

// Entites: the read pointer stands past the section name and groups can be read on. Base: the file
// has to be loaded into a side database instead. Echec: the end or an unreadable value came first.
enum class Tete { Entites, Base, Echec };

// Parses the head of a DXF file up to its ENTITIES.
Tete tete(int canal, f_dxf*& d, char* titre)
{
    for (int n = 0;; ++n) {
        const int code = groupe(d);
        if (code == 5019 || code == -1) return Tete::Echec;
        // A non-zero classe skips this test. d_ropen negates it after a failed import, so the
        // second pass reads the same file directly instead of asking for a database again.
        if (code == 2 && n < 4 && d->o.classe == 0 && std::strcmp(texte(d), "HEADER") == 0) {
            if (groupe(d) == 5019) return Tete::Echec;
            const int c = groupe(d);
            if (c == 1 && std::strncmp(texte(d), "AC1009", 7) >= 0) {
                // The version texts compare in alphabetical order: AC1009 to AC1014 give class 1,
                // AC1015 and later class 2, and anything below AC1009 is read directly.
                const int classe = std::strncmp(texte(d), "AC1014", 7) <= 0 ? 1 : 2;
                char chemin[260];
                // The path must be saved first, because nouveau deletes the descriptor that holds
                // it. d is a reference, so the caller receives the replacement, or null.
                std::memcpy(chemin, d->o.chemin, sizeof chemin);
                d = nouveau(canal);
                if (!d) return Tete::Echec;
                std::memcpy(d->o.chemin, chemin, sizeof chemin);
                d->o.classe = classe;
                return Tete::Base;
            }
            if (c == 5019 || c == -1) return Tete::Echec;
            // Counts the two groups read above, since HEADER is recognised only near the start of
            // the file.
            n += 2;
            continue;
        }
        if (code == 9 && std::strncmp(texte(d), "$HANDLIN", 8) == 0) {
            // Only peeked: a group other than 70 stays in place and is handled by the next turn of
            // the loop.
            if (d_lit_code(d, 300) == 70) {
                DRVAL(d);
                d->o.handling = d->o.valeur.court;
                ++n;
            }
            continue;
        }
        if (code == 2) {
            // On channel 0 any group 2 that reaches this test ends the head, whatever its name.
            if (std::strncmp(texte(d), "ENTITIES", 8) == 0 || canal == 0) return Tete::Entites;
            continue;
        }
        if (code != 1) continue;
        // The text lies in the buffer, so its index converts to a file position; d_rtitre later
        // uses the title's position to overwrite it in place.
        const long long pos = position(d, static_cast<int>(static_cast<const char*>(d->valeur) - d->o.tampon));
        const int lg = static_cast<int>(std::strlen(texte(d)));
        if (std::strncmp(texte(d), "TITRE$", 6) == 0) {
            d->o.pos_titre = static_cast<int32_t>(pos);
            d->o.lg_titre = lg;
            titreCopie(titre, texte(d) + 6);
        } else if (std::strncmp(texte(d), "LIMIT$", 6) == 0) {
            d->o.pos_limite = static_cast<int32_t>(pos);
            d->o.lg_limite = lg;
            limites(d, texte(d));
        } else if (std::strncmp(texte(d), "DXF_INFO$", 9) == 0) {
            version(d, texte(d));
        }
    }
}

bool ouvreDirect(f_dxf* d, const std::string& chemin)
{
    if (!canal_ouvre_lecture(d->fichier, canal_extension(chemin, ".DXF"))) return false;
    d->o.format = 0;
    charge(d, 0);
    // A binary DXF file opens with a zero-terminated signature, and the groups start right after
    // that zero. If the zero is missing, the pointer goes to the end and the first peek returns
    // 5019.
    if (d->fin >= 11 && strncasecmp(d->o.tampon, "Autocad Bin", 11) == 0) {
        d->o.format = 1;
        const void* zero = std::memchr(d->o.tampon, 0, static_cast<size_t>(d->fin));
        d->lecture = zero ? static_cast<int>(static_cast<const char*>(zero) - d->o.tampon) + 1 : d->fin;
    }
    return true;
}

// The largest first segment that codes a polyline's width, by its
// linetype: the carto line's width when the style tables know it, else
// the values of the tables not loaded.
double largeurMaxi(const char* ltype)
{
    double largeur = 0;
    const int r = carto_largeur_ligne(ltype, largeur);
    if (r > 0) return largeur / 100;
    if (r == 0) return 3.0;
    // P091 must be tested before the general P0 below, which would also match it and give 12.
    if (std::strncmp(ltype, "P091", 4) == 0 || std::strncmp(ltype, "PHAI", 4) == 0) return 2.0;
    if (std::strncmp(ltype, "P0", 2) == 0 || std::strncmp(ltype, "PROU", 4) == 0 ||
        std::strncmp(ltype, "PC", 2) == 0 || std::strncmp(ltype, "PALL", 4) == 0)
        return 12.0;
    return 1.6;
}

// Arcs of a polyline cut in two halves (a sagitta of 0.01 or more), or
// made straight.
void arcsCoupes(_UENT* m)
{
    for (_UENT* v = m->suivant; v && v->marque == MARQUE_VIVANT && v->genre == 2; v = v->suivant) {
        _UENT* w = v->suivant;
        // Both ends must be living vertices with no flags set; straight segments and segments next
        // to a flagged vertex are left as they are.
        if (v->type != T_VERTEX || v->v.renflement == 0 || !w || w->marque != MARQUE_VIVANT || w->genre != 2 ||
            w->type != T_VERTEX || v->v.drapeaux || w->v.drapeaux)
            continue;
        const CPoint3d a(v->v.pt[0], v->v.pt[1], v->v.pt[2]), b(w->v.pt[0], w->v.pt[1], w->v.pt[2]);
        CArc3d arc(a, b, v->v.renflement);
        if (arc.fleche() < 0.01) {
            v->v.renflement = 0;
            continue;
        }
        CPoint3d milieu;
        arc.ptAtDist(arc.len() / 2, milieu);
        _UENT* n = e_insere(2, v, nullptr);
        // v's bulge is changed only after the insertion has succeeded, so stopping here leaves the
        // arc whole.
        if (!n) return;
        n->type = T_VERTEX;
        n->genre_source = v->genre_source;
        n->source[0] = v->source[0];
        n->v.pt[0] = milieu.x;
        n->v.pt[1] = milieu.y;
        n->v.pt[2] = milieu.z;
        // A flagged vertex fails the test at the top of the loop, so neither half would be cut
        // again by another pass.
        n->v.drapeaux = 8;
        n->v.largeur = v->v.largeur;
        n->v.epaisseur = v->v.epaisseur;
        // A bulge is the tangent of a quarter of the arc's angle, so halving the angle means
        // halving the arctangent: a half circle, bulge 1, gives two arcs of bulge 0.4142.
        const double moitie = std::tan(std::atan(v->v.renflement) / 2);
        v->v.renflement = moitie;
        n->v.renflement = moitie;
        // Steps onto the new vertex, so the loop goes on with the next original segment and not
        // with the second half.
        v = n;
    }
}

// A starting width rounded down to hundredths, the two decimals after them
// kept as the vertex's form and qualifier.
void largeurVertex(_UENT* v, double w)
{
    // For 1.2345 this gives 1.23, and the digits below are 45, written as the text "45". The small
    // addition covers binary rounding: 0.29 * 100 comes out just under 29 and would otherwise fall
    // to 0.28.
    const double arrondie = std::floor(w * 100 + 0.00001) / 100;
    // The digits as written: a float just below them counts as them.
    int chiffres = static_cast<int>((w - arrondie) * 10000 + 1e-6);
    if (chiffres < 0) chiffres = 0;
    if (chiffres > 99) chiffres = 99;
    e_write(v, 40, &arrondie);
    const char c[3] = {static_cast<char>('0' + chiffres / 10), static_cast<char>('0' + chiffres % 10), 0};
    e_write(v, 822, c);
}

// Packs channel and type into one number: channel 3 with type 7 gives 103 * 256 + 7 = 26375.
int64_t reference(int canal, int type)
{
    return (static_cast<int64_t>(canal) + 100) * 256 + type;
}

// The vertices of a POLYLINE up to its SEQEND.
void litSommets(f_dxf* d, int canal, bool complete, _UENT* m)
{
    char ltype[32];
    // Compared with each vertex's group 6 below, so that a vertex stores a linetype only where it
    // differs from the polyline's.
    std::memcpy(ltype, m->e.ltype, sizeof ltype);
    for (;;) {
        if (d_lit_code(d, 300) != 0) break;
        // Noted before DRVAL moves on: it is the vertex's source position, and the place to return
        // to if the group belongs to the next entity.
        const long long debut = d->o.pos_code;
        if (DRVAL(d) != 0) break;
        char nom[32];
        // Copied, because the next peek may move the buffer under the text.
        std::snprintf(nom, sizeof nom, "%s", texte(d));
        const int type = std::strcmp(nom, "EOF") == 0 ? 0 : e_type_cherche(nom);
        // A group 0 that is neither a vertex nor the SEQEND ends the chain
        // and stays to be read.
        if (role(type) != 2 && role(type) != 3) {
            place(d, debut);
            break;
        }
        _UENT* v = e_ajoute(2, m);
        if (!v) break;
        v->genre_source = m->genre_source;
        v->type = static_cast<int8_t>(type);
        v->source[0] = reference(canal, type);
        v->source[1] = debut;
        d->o.type_dernier = static_cast<int8_t>(type);
        d->o.pos_entite = static_cast<int32_t>(debut);
        for (;;) {
            const int c = d_lit_code(d, 300);
            if (c == 0 || c == 5019) break;
            const int lu = DRVAL(d);
            // An unreadable group is skipped. If the data itself is broken, the next peek returns
            // 5019 and ends the loop.
            if (lu == -1) continue;
            if (lu == 857) mprintf("\n$erreur DXF code==857");
            if (lu == 40 || lu == 41) {
                largeurVertex(v, d->o.valeur.reel);
                continue;
            }
            // The layer of a vertex is dropped.
            if (lu == 8) continue;
            if (lu == 6 && strcasecmp(texte(d), ltype) == 0) continue;
            e_write(v, lu, d->valeur);
        }
        if (type == T_SEQEND) break;
    }
    if (complete) e_complete(m);
    // Must precede largeurMaxi, whose prefixes are compared in capitals.
    STR::Majuscules(m->e.ltype);
    // For files of version 12.0 or less whose polyline has neither width and whose linetype starts
    // with P, the width is worked out from the vertices.
    if (d->o.version <= 12.0 && m->e.reels[4] == _RVIDE && m->e.reels[5] == _RVIDE &&
        (m->e.ltype[0] == 'P' || m->e.ltype[0] == 'p')) {
        const double w = e_rlarg(m, 1, 1, largeurMaxi(m->e.ltype), 1.17, 1);
        if (w != 0) m->e.reels[4] = w;
    }
    if (d->o.version <= 12.1) arcsCoupes(m);
}

// An LWPOLYLINE read on as a POLYLINE: each group 10 a new VERTEX.
void litLeger(f_dxf* d, _UENT* m)
{
    m->type = T_POLYLINE;
    // Marks the entity as having followers, as a POLYLINE has in the file.
    m->e.c66 = 1;
    // d_lit_entite stopped before the first group 10, so the loop normally starts with a vertex;
    // until one exists, values go to the polyline itself.
    _UENT* dernier = m;
    for (;;) {
        const int c = d_lit_code(d, 300);
        if (c == 0 || c == 5019) break;
        const int lu = DRVAL(d);
        if (lu == -1) continue;
        if ((lu == 40 || lu == 41) && dernier != m) {
            largeurVertex(dernier, d->o.valeur.reel);
            continue;
        }
        if (lu == 10) {
            _UENT* v = e_ajoute(2, m);
            if (!v) break;
            v->type = T_VERTEX;
            v->genre_source = m->genre_source;
            v->source[0] = 2313;
            // An LWPOLYLINE's vertices have no group 0 of their own, hence no file position to
            // record.
            v->source[1] = 0;
            dernier = v;
        }
        e_write(dernier, lu, d->valeur);
    }
    e_poly_seqend(m);
}

// The ATTRIBs of an INSERT up to its SEQEND. A group 0 of another type
// ends the chain and stays to be read.
void litAttributs(f_dxf* d, int canal, _UENT* m)
{
    for (;;) {
        if (d_lit_code(d, 300) != 0) return;
        const long long debut = d->o.pos_code;
        if (DRVAL(d) != 0) return;
        char nom[32];
        std::snprintf(nom, sizeof nom, "%s", texte(d));
        const int type = std::strcmp(nom, "EOF") == 0 ? 0 : e_type_cherche(nom);
        // Goes back to the group 0, since d_lit_entite below reads the entity from its start, and
        // so that a foreign entity remains for the next call.
        place(d, debut);
        if (type != T_ATTRIB && type != T_SEQEND) return;
        _UENT* s = e_ajoute(1, m);
        if (!s) return;
        s->genre_source = m->genre_source;
        _UENT* porteur = s;
        // The carrier just added must come back filled as an ATTRIB or SEQEND. d_lit_entite can
        // skip unknown types or reach the end, and then the empty link is removed.
        if (d_lit_entite(canal, &porteur) != 1 || porteur != s || (s->type != T_ATTRIB && s->type != T_SEQEND)) {
            e_libere(&s);
            return;
        }
        if (s->type == T_SEQEND) return;
    }
}

}  // namespace

// --- Group reading.

char* d_lit_ligne(f_dxf* d)
{
    // Returns a pointer into the buffer, which is written to: the line end becomes a zero. Reading
    // the same line again from the buffer therefore stops at the same place.
    char* t = d->o.tampon;
    int i = d->lecture;
    if (binaire(d)) {
        const void* zero = std::memchr(t + i, 0, static_cast<size_t>(d->fin - i + 1));
        const int fin = zero ? static_cast<int>(static_cast<const char*>(zero) - t) : d->fin;
        d->lecture = fin < d->fin ? fin + 1 : d->fin;
        return t + i;
    }
    // The LF of a CR LF pair already read is 254; read anew from the file
    // (a position kept and restored) it is the LF itself after its CR.
    if (i < d->fin && (static_cast<unsigned char>(t[i]) == 254 || (t[i] == '\n' && i > 0 && t[i - 1] == '\r'))) ++i;
    const int debut = i;
    while (i < d->fin && t[i] != '\r' && t[i] != '\n' && t[i] != 0) ++i;
    if (i < d->fin) {
        const bool crlf = t[i] == '\r' && i + 1 < d->fin && t[i + 1] == '\n';
        t[i] = 0;
        // Keeps the LF from being taken for an empty line. In "  0", CR, LF, "LINE" the first call
        // returns "  0" and leaves the pointer on index 4, now 254; the next call skips it and
        // returns "LINE".
        if (crlf) t[i + 1] = static_cast<char>(254);
        d->lecture = i + 1;
    } else {
        d->lecture = d->fin;
    }
    // Only the returned text is cut to 255 characters; the pointer has already passed the whole
    // line.
    if (i - debut > 255) t[debut + 255] = 0;
    return t + debut;
}

// Peeks at the next group: the read pointer stays on the code and valeur_code marks the value, so
// repeated calls give the same answer until DRVAL consumes the group. Returns 5019 at the end or
// on broken data.
int d_lit_code(f_dxf* d, int voulus)
{
    if (!d) return 5019;
    // Must come first, because a refill changes the indices taken below.
    assure(d, voulus);
    d->o.pos_code = static_cast<int32_t>(position(d, d->lecture));
    if (d->casse || d->o.pos_code < 0 || d->fin - d->lecture < 6) return 5019;
    long code;
    const int debut = d->lecture;
    if (binaire(d)) {
        const auto* o = reinterpret_cast<const unsigned char*>(d->o.tampon + debut);
        code = o[0];
        d->valeur_code = debut + 1;
        // In a binary file the code takes one byte, unless that byte is 255: the real code then
        // follows in two bytes and the value starts at the third byte after it.
        if (code == 255) {
            int16_t c;
            std::memcpy(&c, o + 1, 2);
            code = c;
            d->valeur_code = debut + 3;
        }
    } else {
        if (!entierTexte(d_lit_ligne(d), code) || code < -32768 || code > 32767) {
            // Text that is no code means that the reading has lost its place. The flag stops later
            // peeks too, until d_setpos clears it.
            d->casse = true;
            d->lecture = debut;
            return 5019;
        }
        d->valeur_code = d->lecture;
        d->lecture = debut;
    }
    if (code == 26) return 5019;
    int taille = 0;
    // The code, its type and its size stay in the descriptor; DRVAL works from them and not from
    // an argument.
    d->o.code = static_cast<int16_t>(code);
    d->o.type_resultat = static_cast<int16_t>(dxf_code_type(static_cast<int>(code), &taille));
    d->o.taille_valeur = static_cast<int16_t>(taille);
    return static_cast<int>(code);
}

// Consumes the group peeked by the last d_lit_code and returns its code, or -1 when it cannot be
// read. d->valeur then points to the decoded value in the descriptor or, for a text, into the
// buffer.
int DRVAL(f_dxf* d)
{
    if (!d) return -1;
    const int code = d->o.code;
    const int type = d->o.type_resultat;
    // Kept because the look-ahead for a point's other coordinates overwrites it.
    const int32_t posCode = d->o.pos_code;
    d->lecture = d->valeur_code;
    valeur_dxf& v = d->o.valeur;
    d->valeur = &v;
    switch (type) {
    case 5001:
        v.reel = lireReel(d);
        if (code == 38) d->o.elevation = v.reel;
        // A 30 arriving alone, not taken up by a preceding 10, is delivered as a point of code 10
        // with X and Y at 0.
        if (code == 30) {
            const double z = v.reel;
            v.point[0] = v.point[1] = 0;
            v.point[2] = z;
            d->o.code = 10;
            d->o.type_resultat = 5009;
            return 10;
        }
        break;
    case 5002:
    case 5009: {
        // A peeked group that is not the next coordinate stays to be read.
        double p[3] = {lireReel(d), 0, 0};
        bool z = false;
        // Y and Z are consumed only if their codes follow X's: 10, 20, 30 or 11, 21, 31. A group
        // 38 in the third place also serves as Z.
        if (d_lit_code(d, 300) == code + 10) {
            p[1] = reelSuivant(d);
            const int c = d_lit_code(d, 300);
            if (c == code + 20 || c == 38) {
                p[2] = reelSuivant(d);
                z = true;
            }
        }
        // An elevation met earlier becomes the Z of the next point of code 10 without one, then is
        // cleared.
        if (!z && code == 10 && d->o.elevation != 0) {
            p[2] = d->o.elevation;
            d->o.elevation = 0;
        }
        std::memcpy(&v, p, sizeof p);
        if (code == 210) {
            for (int i = 0; i < 3; ++i) d->o.extrusion[i] = p[i];
            d->o.avec_extrusion = 1;
        }
        // The peeks above left the next group's code, type and position here; callers must find
        // those of the point itself.
        d->o.code = static_cast<int16_t>(code);
        d->o.type_resultat = static_cast<int16_t>(type);
        d->o.pos_code = posCode;
        break;
    }
    case 5003: v.court = static_cast<int16_t>(lireEntier(d, 2)); break;
    case 5010: v.entier = static_cast<int32_t>(lireEntier(d, 4)); break;
    case 5004:
    case 5008: v.reel = lireReel(d) / radian_en_degre; break;
    case 5005: {
        char* t = d_lit_ligne(d);
        // Only group 1 and code 10000 texts of files below version 15.0 are converted, in place in
        // the buffer.
        if ((code == 1 || code == 10000) && d->o.version < 15.0) STR::Win(t);
        d->valeur = t;
        break;
    }
    case 5006: {
        std::memset(&v, 0, sizeof v);
        const char* t = d_lit_ligne(d);
        if (code == 5) {
            // The last eight hexadecimal digits go to the second word and the earlier ones to the
            // first: "1A2B3C4D5E" gives 1A and 2B3C4D5E. Codes of this type other than 5 consume
            // their line and deliver zeros.
            const size_t n = std::strlen(t);
            const std::string bas = n > 8 ? std::string(t + n - 8) : std::string(t);
            const std::string haut = n > 8 ? std::string(t, n - 8) : std::string();
            v.poignee[0] = static_cast<uint32_t>(std::strtoul(haut.c_str(), nullptr, 16));
            v.poignee[1] = static_cast<uint32_t>(std::strtoul(bas.c_str(), nullptr, 16));
        }
        break;
    }
    case 5830: {
        unsigned char o[300];
        const char* t = d_lit_ligne(d);
        char hex[600];
        std::snprintf(hex, sizeof hex, "%s", t);
        int n = STR::BinFromHex(hex, o);
        // At most 21 bytes are kept, and longueur says how many count.
        if (n > 21) n = 21;
        std::memset(&v, 0, sizeof v);
        v.binaire.longueur = static_cast<int16_t>(n);
        std::memcpy(v.binaire.octets, o, static_cast<size_t>(n));
        break;
    }
    default: {
        char message[120];
        snprintf_c(message, sizeof message, "\nErreur, code %d, type = %d inconnu DRVAL lecture f_dxf \n", code, type);
        ut_alerte(message, nullptr);
        // Past the value when it can be told where it ends.
        if (binaire(d)) d->casse = true;
        else d_lit_ligne(d);
        return -1;
    }
    }
    return code;
}

// --- Channels.

int d_libre(int genre, int apres)
{
    // Genre 0 searches the reading channels, up to 50, any other the writing ones, up to 10. The
    // search starts after apres and does not wrap: d_libre(0, 12) tries 13 to 50. Channel 0 is not
    // offered, so 0 can mean that none is free.
    const int maxi = genre == 0 ? 50 : 10;
    if (apres < 0 || apres > maxi) apres = 0;
    for (int c = apres + 1; c <= maxi; ++c)
        if (genre == 0 ? !d_canaux.lecture[c] : !d_canaux.ecriture[c]) return c;
    return 0;
}

int d_ropen(int argument, const char* nom, char* titre)
{
    // The low 16 bits are the channel and bit 0x10000 refuses a database: 0x10003 opens channel 3
    // and returns 65536 if the file would need an import.
    const int canal = argument & 0xFFFF;
    const bool sansBase = argument & 0x10000;
    if (canal > 50 || !nom) return 0;
    f_dxf* d = nouveau(canal);
    if (!d) return 0;
    if (titre) titre[0] = 0;
    const std::string chemin = canal_localise(nom);
    if (chemin.empty() || chemin.size() >= sizeof d->o.chemin) {
        libere(canal);
        return 0;
    }
    std::snprintf(d->o.chemin, sizeof d->o.chemin, "%s", chemin.c_str());
    const std::string ext = canal_extension_de(chemin);
    // True for an extension like .DWG, whose third character, the dot included, is W: such a file
    // goes straight to the database.
    bool base = ext.size() > 2 && ext[2] == 'W';
    // Runs twice at most. When the import of a DXF file fails, classe is negated and the second
    // turn reads the file directly, where tete can no longer ask for a database.
    for (;;) {
        if (!base) {
            if (!ouvreDirect(d, chemin)) {
                libere(canal);
                return 0;
            }
            const Tete t = tete(canal, d, titre);
            // tete could not allocate its replacement descriptor; the channel is already empty.
            if (!d) return 0;
            if (t == Tete::Entites) return 1;
            if (t == Tete::Echec) {
                libere(canal);
                return 0;
            }
        }
        // A drawing, or a DXF file of a version the DXF import reads.
        d->o.format = 15;
        if (d->o.classe > 0 && sansBase) {
            libere(canal);
            return 65536;
        }
        if (d->o.classe > 0) import_dxf_en_cours = 1;
        d->base = cb_lit(chemin, d->o.classe);
        import_dxf_en_cours = 0;
        if (d->base) break;
        if (d->o.classe <= 0) {
            libere(canal);
            return 0;
        }
        d->o.classe = -d->o.classe;
        d->fichier.close();
        base = false;
    }
    if (titre) {
        const std::string t = cb_titre(d->base);
        // The caller's title array must hold 200 bytes, more than the 75 that a directly read file
        // needs.
        std::snprintf(titre, 200, "%s", t.c_str());
    }
    cb_etendue(d->base, d->o.coin, d->o.taille);
    d->iterateur = cb_iterateur(d->base);
    return 1;
}

int d_rclose(int canal)
{
    f_dxf* d = descripteur(canal);
    if (!d) return 0;
    int resultat = 1;
    d->fichier.close();
    cb_iterateur_libere(d->iterateur);
    // Changes to a database reach the disk only here, and only if something counted a
    // modification. The channel is released even when saving fails; the 0 returned is then the
    // caller's sole sign besides the message.
    if (d->base && d->o.modifications > 0 && !cb_sauve(d->base, d->o.chemin, d->o.classe)) {
        _print("\nErreur : le dessin %s n'a pas pu être enregistré", d->o.chemin);
        resultat = 0;
    }
    libere(canal);
    return resultat;
}

// abandon concerns the writing channels alone: a reading channel with a modified database is still
// saved by d_rclose.
int d_ferme_tout(int, int abandon)
{
    for (int c = 0; c <= 50; ++c)
        if (d_canaux.lecture[c]) d_rclose(c);
    for (int c = 0; c <= 10; ++c)
        if (d_canaux.ecriture[c]) d_wclose(c, abandon);
    return 1;
}

// Reads one entity with its own groups but without its followers. Returns 1 when read, -1 at the
// end of the data, 0 when no channel, carrier or memory is available.
int d_lit_entite(int canal, _UENT** porteur)
{
    f_dxf* d = descripteur(canal);
    if (!d || !porteur) return 0;
    d_canaux.lu = d;
    if (d_lit_code(d, 300) == 5019) return -1;
    int type = 0;
    long long debut = 0;
    for (;;) {
        // Position of the group 0 being examined; it becomes the entity's source reference.
        debut = d->o.pos_code;
        const int code = DRVAL(d);
        if (code == 0) {
            // Cleared at each entity, so that an extrusion or elevation does not carry over from
            // the one before.
            d->o.avec_extrusion = 0;
            d->o.elevation = 0;
            char nom[32];
            std::snprintf(nom, sizeof nom, "%s", texte(d));
            if (std::strcmp(nom, "EOF") == 0) return -1;
            type = e_type_cherche(nom);
            if (role(type) < 4) break;
        }
        // Skipped up to the next group 0.
        int c;
        while ((c = d_lit_code(d, 300)) != 0 && c != 5019) DRVAL(d);
        if (c == 5019) return -1;
    }
    // Asked for only once a known type is found, so reaching the end leaves the caller's carrier
    // untouched.
    _UENT* r = e_alloc(1, *porteur);
    if (!r) return 0;
    *porteur = r;
    r->type = static_cast<int8_t>(type);
    r->source[0] = reference(canal, type);
    r->source[1] = debut;
    // A WYN block is opened only when a value follows its 1001 group.
    char appli[32] = "";
    for (;;) {
        const int c = d_lit_code(d, 300);
        if (c == 0 || c == 5019) break;
        // Left unread: litLeger starts from this first vertex.
        if (c == 10 && type == T_LWPOLYLINE) break;
        const int lu = DRVAL(d);
        if (lu == -1) continue;
        if (lu == 1001) {
            std::snprintf(appli, sizeof appli, "%s", texte(d));
            continue;
        }
        if (lu == 1000 && std::strncmp(texte(d), "#_LARG_", 7) == 0) {
            // The number starts after the seven-character key and one separator, whatever it is:
            // "#_LARG_=0.5" writes 0.5 as group 42.
            const double w = reelTexte(texte(d) + 8);
            e_write(r, 42, &w);
            continue;
        }
        if (lu == 1000 && std::strncmp(texte(d), "#_ALIS_", 7) == 0) {
            const double w = reelTexte(texte(d) + 8);
            e_write(r, 43, &w);
            continue;
        }
        if (lu >= 1000 && appli[0]) {
            e_write(r, 1001, appli);
            appli[0] = 0;
        }
        e_write(r, lu, d->valeur);
    }
    if (role(type) == 1) {
        // Only a main entity moves the principal position, from which d_rpos measures; an
        // attribute changes just the last one. The filter is applied to main entities alone, and
        // its result travels with the entity in genre_source.
        d->o.type_principal = d->o.type_dernier = static_cast<int8_t>(type);
        d->o.pos_principale = d->o.pos_entite = static_cast<int32_t>(debut);
        const int passe = d_filtre_teste(&d->o.filtre, r);
        r->genre_source = static_cast<uint8_t>(passe);
        d->o.filtre_resultat = static_cast<uint8_t>(passe);
    } else {
        d->o.type_dernier = static_cast<int8_t>(type);
        d->o.pos_entite = static_cast<int32_t>(debut);
    }
    return 1;
}

// Delivers the next main entity and its chain. A negative argument reads the same channel without
// the e_complete step on polylines.
int DGETES(int argument, _UENT** porteur)
{
    if (!porteur) return 0;
    const int canal = argument < 0 ? -argument : argument;
    const bool complete = argument >= 0;
    _UENT* r = *porteur;
    // A carrier passed in for reuse must be a living main entity at the head of its chain.
    if (r && (r->marque != MARQUE_VIVANT || r->genre != 1 || r->precedent)) return 0;
    if (canal == 49) {
        while (d_canaux.index_selection >= 1) {
            // The selection is walked from its end: three entities return 3, 2, 1, then 0. Names
            // that cannot be read are passed over.
            const int32_t i = --d_canaux.index_selection;
            cad::AdsName nom = {0, 0};
            if (cad::ssName(d_canaux.selection, i, nom) != cad::RTNORM) continue;
            if (_UENT* lu = AutoCAD_lit_e_s(*porteur, nom, 1)) {
                *porteur = lu;
                return i + 1;
            }
        }
        return 0;
    }
    f_dxf* d = descripteur(canal);
    if (!d) return 0;
    d_canaux.lu = d;
    // An exception raised while reading ends here and is reported as 0.
    try {
        if (d->base) return cb_lit_entite(d, canal, porteur);
        const int n = d_lit_entite(canal, porteur);
        if (n != 1) return n;
        _UENT* m = *porteur;
        m->e.canal = static_cast<int16_t>(canal);
        if (m->type == T_LWPOLYLINE) {
            litLeger(d, m);
            return 1;
        }
        if (!m->e.c66) return 1;
        if (m->type == T_POLYLINE) litSommets(d, canal, complete, m);
        else litAttributs(d, canal, m);
        return 1;
    } catch (...) {
        dpri("\n***** erreur sur DGETES ");
        return 0;
    }
}

// Channel -1 stands for the one read last. quoi from 1 to 4 picks a remembered position; any other
// value is the number of bytes to have ready before the current position is returned, which a
// refill does not change.
long d_getpos(int canal, int quoi)
{
    f_dxf* d = canal == -1 ? d_canaux.lu : descripteur(canal);
    if (!d || d->base) return -1;
    switch (quoi) {
    case 1: return d->o.pos_code;
    case 2: return d->o.pos_entite;
    case 3: return d->o.pos_principale;
    case 4: return static_cast<long>(position(d, d->valeur_code));
    default:
        assure(d, quoi);
        return static_cast<long>(position(d, d->lecture));
    }
}

long d_setpos(int canal, long p)
{
    // For the selection p is ignored: the index returns to the count, so DGETES starts over.
    if (canal == 49) {
        int32_t n = -1;
        if (cad::ssLength(d_canaux.selection, n) != cad::RTNORM) n = -1;
        d_canaux.index_selection = n;
        return n;
    }
    f_dxf* d = descripteur(canal);
    if (!d || d->base || p < 0) return -1;
    d_canaux.lu = d;
    // Lets reading resume after broken data or the end; without it, d_lit_code would go on
    // returning 5019.
    d->casse = false;
    return place(d, p) ? p : -1;
}

long d_rpos(int canal)
{
    if (canal == 49) return 1;
    f_dxf* d = descripteur(canal);
    if (!d) return 0;
    if (d->base) return 1;
    // Bytes from the start of the last main entity to the read pointer, thus the entity's length
    // in the file just after DGETES.
    return static_cast<long>(position(d, d->lecture) - d->o.pos_principale);
}

const double* d_rinfo(int canal)
{
    // Shared by all calls: the next one overwrites it, so a caller that needs the values must copy
    // them. Corner first, then size, zeros for a closed channel.
    static double info[6];
    f_dxf* d = descripteur(canal);
    for (int i = 0; i < 3; ++i) {
        info[i] = d ? d->o.coin[i] : 0;
        info[3 + i] = d ? d->o.taille[i] : 0;
    }
    return info;
}

namespace {
// The value written over a TITRE$ value of length n.
std::string titreReecrit(const char* titre, int n)
{
    std::string t = "TITRE$";
    t += titre;
    if (t.size() > 254) t.resize(254);
    // With n = 15, "Plan" gives "TITRE$Plan", four blanks and a star. With n = 10, "ABCDEF" does
    // not fit and gives "TITRE$AB**"; a title of exactly n characters also loses its last two to
    // the stars.
    if (static_cast<int>(t.size()) < n) {
        t.resize(static_cast<size_t>(n), ' ');
        t.back() = '*';
    } else {
        t.resize(static_cast<size_t>(n));
        t[t.size() - 1] = t[t.size() - 2] = '*';
    }
    return t;
}
}  // namespace

std::string d_titre_valeur(const char* titre, int longueur)
{
    // longueur must be at least 2, since two stars may be written at the end.
    return titreReecrit(titre, longueur);
}

int d_rtitre(int canal, const char* titre)
{
    f_dxf* d = descripteur(canal);
    if (!d || !titre) return 0;
    if (d->base) {
        cb_titre_ecrit(d->base, titre);
        // Without this count, d_rclose would drop the new title.
        ++d->o.modifications;
        return 1;
    }
    // Position 0 means that the head had no title. The new text has exactly the old length, so
    // nothing after it in the file moves.
    if (d->o.pos_titre == 0 || d->o.lg_titre < 6 || d->o.lg_titre > 253) return 0;
    const std::string t = titreReecrit(titre, d->o.lg_titre);
    const long long ici = d->fichier.seek(0, SEEK_CUR);
    bool ok = d->fichier.seek(d->o.pos_titre, SEEK_SET) == d->o.pos_titre && d->fichier.write(t.data(), t.size());
    d->fichier.seek(ici, SEEK_SET);
    // The buffer shows what the file holds.
    const long long debut = d->o.pos_tampon;
    for (size_t i = 0; ok && i < t.size(); ++i) {
        const long long p = d->o.pos_titre + static_cast<long long>(i);
        // Only the part of the title that lies in the loaded buffer is copied.
        if (p >= debut && p < debut + d->fin) d->o.tampon[p - debut] = t[i];
    }
    return ok ? 1 : 0;
}

long d_compte(int argument)
{
    const int canal = argument < 0 ? -argument : argument;
    if (canal == 49) {
        int32_t n = 0;
        if (cad::ssLength(d_canaux.selection, n) != cad::RTNORM) n = 0;
        return n;
    }
    f_dxf* d = descripteur(canal);
    if (!d) return 0;
    if (d->base) return cb_compte(d->base);
    // For a directly read file this is its size in bytes, not a number of entities as in the two
    // cases above.
    return static_cast<long>(d->fichier.size());
}

void d_selection_fixe(const cad::AdsName ss)
{
    // Only the name pair is copied; the selection set itself is not freed here, and must still
    // exist while channel 49 is read. A null argument empties the channel.
    d_canaux.selection[0] = ss ? ss[0] : 0;
    d_canaux.selection[1] = ss ? ss[1] : 0;
    int32_t n = 0;
    if (!ss || cad::ssLength(d_canaux.selection, n) != cad::RTNORM) n = 0;
    // Starts at the count, as DGETES steps down before each entity.
    d_canaux.index_selection = n;
}
