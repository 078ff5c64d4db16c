// Writing channels: entity records turned into the channel dialect of DXF
// through a buffer of 19,950 bytes, or made in side databases; the drawing
// (100) and the screen (101).
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include <strings.h>

#include "fundal/geometry/angles.h"
#include "fundal/strings/STR.h"
#include "platform/sys/keystate.h"
#include "wyn/channels/CanauxInternes.h"
#include "wyn/channels/Codes.h"
#include "wyn/drafting/Utilitaires.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"

namespace {

// Output channels are numbered 0 to 10. Any other number, or a channel that isn't open, gives
// null, and each caller tests for that.
f_dxf_ecr* sortie(int canal)
{
    return canal >= 0 && canal <= 10 ? d_canaux.ecriture[canal] : nullptr;
}

// Only mode 'B' selects the binary form. In this code each other mode letter ends up as text
// lines.
bool binaire(const f_dxf_ecr* e)
{
    return e->o.mode == 'B';
}

int reste(const f_dxf_ecr* e)
{
    return DXF_TAMPON_ECRITURE - e->ecriture;
}

// The flush goes through d_ecr_vide, which empties the current channel d_canaux.ecrit and not e.
// So e has to be the current channel here, otherwise its own buffer stays full and the copy below
// is replaced by a direct write.
void ajoute(f_dxf_ecr* e, const void* p, size_t n)
{
    if (static_cast<long long>(n) > reste(e)) d_ecr_vide();
    // Still too big after a flush means bigger than the whole buffer. The buffer is then empty, so
    // pos_tampon is the true end of what was written and the block can go straight to the file
    // there.
    if (static_cast<long long>(n) > reste(e)) {
        // Larger than the buffer: written as it is.
        const long long ici = e->o.pos_tampon;
        if (e->fichier.seek(ici, SEEK_SET) != ici || !e->fichier.write(p, n)) e->erreur = true;
        e->o.pos_tampon = static_cast<int32_t>(ici + static_cast<long long>(n));
        return;
    }
    std::memcpy(e->o.tampon + e->ecriture, p, n);
    e->ecriture += static_cast<int>(n);
}

const char kCrLf[] = "\r\n";

void finLigne(f_dxf_ecr* e)
{
    ajoute(e, kCrLf, 2);
}

bool vide(double v)
{
    return v == _RVIDE;
}

// Type numbers outside the table get role 4, which d_ecr_groupe treats as an entity to skip.
int role(int type)
{
    return type >= 0 && type < nb_ent_types ? ent_types[type].role : 4;
}

const char* nomType(int type)
{
    return type >= 1 && type <= 26 ? ent_types[type].nom : "";
}

// A string value of the ASCII form: one line of at most 255 characters.
std::string ligneAscii(const char* t)
{
    // Cutting at the first line break keeps the text form in step: a value spread over two lines
    // would make a reader take the second one for a group code.
    std::string s(t, std::strcspn(t, "\r\n"));
    if (s.size() > 255) s.resize(255);
    return s;
}

int ecritChaine(int code, const char* t)
{
    d_ecr_code(code);
    d_ecr_chaine(t);
    return 1;
}

// Widths held back by d_ecr_groupe for a polyline of version below 14 come out here as extended
// data of the application WYN. A held 42 of 2.5 becomes the string "#_LARG_$2.5000". Both values
// are then emptied, so a second call writes nothing.
void ecritPendants(f_dxf_ecr* e)
{
    if (vide(e->o.attente42) && vide(e->o.attente43)) return;
    // The 1000 strings belong to the last application named by a 1001 group, so WYN is named first
    // unless it is already the current one.
    if (strcasecmp(e->o.appli, "WYN") != 0) {
        ecritChaine(1001, "WYN");
        std::strcpy(e->o.appli, "WYN");
    }
    char t[64];
    if (!vide(e->o.attente42)) {
        snprintf_c(t, sizeof t, "#_LARG_$%.4f", e->o.attente42);
        ecritChaine(1000, t);
    }
    if (!vide(e->o.attente43)) {
        snprintf_c(t, sizeof t, "#_ALIS_$%.4f", e->o.attente43);
        ecritChaine(1000, t);
    }
    e->o.attente42 = e->o.attente43 = _RVIDE;
}

// The message of a point out of limits.
void horsLimites(const double boite[6], const double p[3], const bool dehors[3])
{
    f_dxf_ecr* e = d_canaux.ecrit;
    std::string t = "\n*** ";
    const char* axes[3] = {"X ", "Y ", "Z "};
    for (int i = 0; i < 3; ++i)
        if (dehors[i]) t += axes[i];
    t += "hors limites";
    char l[200];
    if (e) {
        const int type = e->o.type, principal = e->o.type_principal;
        if (type >= 1 && type <= 26) {
            snprintf_c(l, sizeof l, " sur %s", nomType(type));
            t += l;
        }
        if (principal != type && principal >= 1 && principal <= 26) {
            snprintf_c(l, sizeof l, " (%s)", nomType(principal));
            t += l;
        }
    }
    t += "... (<ESC> fin messages) ***";
    const char* noms[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i)
        if (dehors[i]) {
            snprintf_c(l, sizeof l, "\n    %smini %.2g, %smaxi %.2g, %s %.2g   ", noms[i], boite[i], noms[i],
                       boite[3 + i], noms[i], p[i]);
            t += l;
        }
    _print("%s", t.c_str());
    beep_erreur(0, 0);
    // Holding Escape sets hors_limites to 0, which silences later messages. limites goes on
    // refusing the points that are too far.
    if (sys::getAsyncKeyState(sys::VK_ESCAPE) & 0x8000) d_canaux.hors_limites = 0;
}

// The value of a handle group as hexadecimal text (high word, low word).
std::string poigneeHex(const void* v)
{
    uint32_t h[2];
    std::memcpy(h, v, sizeof h);
    char t[24];
    // The low word is padded to eight digits when there is a high word, or the digits would shift:
    // words 1 and 2A give "10000002A", not "12A".
    if (h[0]) snprintf_c(t, sizeof t, "%X%08X", h[0], h[1]);
    else snprintf_c(t, sizeof t, "%X", h[1]);
    return t;
}

// Writes a point as two or three groups: code, code + 10 and code + 20, so 10 gives 10, 20 and 30.
// It also keeps the point, rounded as written, for the extents that d_ecr_fin works out. valeur
// must hold three doubles.
int ecritPoint(f_dxf_ecr* e, int code, const double* valeur)
{
    double p[3];
    std::memcpy(p, valeur, sizeof p);
    // (0, 0, 1) is the default extrusion direction in DXF, so leaving it out loses nothing.
    if (code == 210 && p[0] == 0 && p[1] == 0 && p[2] == 1) return 1;
    if (e->o.decimales < 10)
        for (double& c : p) c = arrondi(c, e->o.decimales);
    const int type = e->o.type;
    if (code == 11 && type == T_TEXT && p[0] == 0 && p[1] == 0) return 1;
    // For a polyline whose x is 0, the point only carries an elevation: z alone is written, as
    // group 38. It isn't kept as a point of the extents.
    if (code == 10 && type == T_POLYLINE && p[0] == 0) {
        d_ecr_code(38);
        d_ecr_reel(p[2]);
        return 1;
    }
    d_ecr_code(code);
    d_ecr_reel(p[0]);
    d_ecr_code(code + 10);
    d_ecr_reel(p[1]);
    // Mode 'A' writes the third coordinate even when it is 0. Otherwise a zero is dropped, except
    // for a direction (210), which needs its three parts. A vertex of a 2D polyline gives its
    // height as group 38 instead of 30.
    if ((!binaire(e) && e->o.mode == 'A') || p[2] != 0 || code == 210) {
        d_ecr_code(code == 10 && type == T_VERTEX && e->o.poly2d ? 38 : code + 20);
        d_ecr_reel(p[2]);
    }
    // Points in the entity's own plane can't be compared with world extents, so a 210 group drops
    // those collected so far. State 1 makes d_ecr_fin leave the extents alone unless another point
    // follows.
    if (code == 210) {
        // The points before it are in the entity's own plane.
        e->o.etat_pt = 1;
        e->points.clear();
    } else if (!(code == 11 && type == T_TEXT)) {
        for (int i = 0; i < 3; ++i) e->o.dernier_pt[i] = p[i];
        e->o.etat_pt = 2;
        e->points.push_back({p[0], p[1], p[2]});
    }
    return 1;
}

int ecritCourt(f_dxf_ecr* e, int code, int16_t v)
{
    const int type = e->o.type;
    // The channel's dimension overrides the flag of the polyline: '2' clears bit 8 (3D polyline),
    // '3' sets it. The result is kept in poly2d, which the following vertices obey through bit 32.
    // With dimension '3', a flag of 1 is written as 9 and a vertex flag of 0 as 32.
    if (code == 70 && type == T_POLYLINE) {
        if (e->o.dimension == '2') v = static_cast<int16_t>(v & ~8);
        else if (e->o.dimension == '3') v = static_cast<int16_t>(v | 8);
        e->o.poly2d = (v & 8) ? 0 : 1;
    } else if (code == 70 && type == T_VERTEX) {
        v = static_cast<int16_t>(e->o.poly2d ? v & ~32 : v | 32);
    }
    // A zero 70 is dropped unless a default is waiting in attente70, in which case it is written
    // and replaces that default. The value -2 then tells d_ecr_fin that no 70 is owed.
    if (code == 70) {
        if (v == 0 && e->o.attente70 < 0) return 1;
        // Below 1000, zeros are dropped, and codes 858 to 999 are dropped whatever their value.
        // From 1000 on, a zero is data of an application and is kept.
        e->o.attente70 = -2;
    } else if (code < 1000 && (v == 0 || code > 857)) {
        return 1;
    }
    if (reste(e) < 3) d_ecr_vide();
    d_ecr_code(code);
    d_ecr_entier(v, 2);
    return 1;
}

// A name cut to the buffer and ended, as "%s" through snprintf gives it (at
// each entity: without the formatting machinery).
void copieBornee(char* dest, size_t taille, const char* source)
{
    size_t n = 0;
    while (n + 1 < taille && source[n]) ++n;
    std::memcpy(dest, source, n);
    dest[n] = 0;
}

// Prepares a string by its code, then writes it. The STR functions work in place on the
// characters, so the string has to be resized to its new end before it is used again.
int ecritTexte(f_dxf_ecr* e, int code, const char* valeur)
{
    const int type = e->o.type;
    std::string t = valeur;
    // ByLayer is the default line type in DXF, so the group can be left out.
    if (code == 6 && strcasecmp(valeur, "ByLayer") == 0) return 1;
    if (code == 2 || code == 6 || code == 7 || code == 8) {
        STR::Espace(t.data());
        t.resize(std::strlen(t.c_str()));
    }
    const double version = e->o.version;
    if ((code == 1000 || code == 1) && version > 0 && version < 13.0) STR::Dos(t.data());
    // The content of a TEXT or MTEXT must not be empty: "?" stands in for it, also when the text
    // form cuts a value that starts with a line break down to nothing.
    if (code == 1 && (type == T_TEXT || type == T_MTEXT)) {
        if (!binaire(e)) t.resize(std::strcspn(t.c_str(), "\r\n"));
        if (t.empty()) t = "?";
    }
    return ecritChaine(code, t.c_str());
}

}  // namespace

// --- The groups.

int d_ecr_vide()
{
    // Empties the buffer of the current channel at pos_tampon. The seek comes first because other
    // code moves the file position, for example the title rewritten in d_wopen.
    f_dxf_ecr* e = d_canaux.ecrit;
    if (!e) return 0;
    if (e->ecriture == 0) return 1;
    const long long ici = e->o.pos_tampon;
    if (e->fichier.seek(ici, SEEK_SET) != ici || !e->fichier.write(e->o.tampon, static_cast<size_t>(e->ecriture)))
        e->erreur = true;
    // The position advances even when the write failed, so d_wgetpos keeps counting the same way.
    // The failure stays in erreur, and later flushes that have something to write also answer 0.
    e->o.pos_tampon += e->ecriture;
    e->ecriture = 0;
    return e->erreur ? 0 : 1;
}

int d_ecr_code(int code)
{
    f_dxf_ecr* e = d_canaux.ecrit;
    if (!e) return 0;
    // In binary a code from 0 to 254 takes one byte. Others take the byte 255 and then 16 bits, so
    // 1001 is 255 followed by the two bytes of 1001.
    if (binaire(e)) {
        if (code >= 0 && code < 255) {
            const unsigned char c = static_cast<unsigned char>(code);
            ajoute(e, &c, 1);
        } else {
            unsigned char c[3] = {255, 0, 0};
            const int16_t v = static_cast<int16_t>(code);
            std::memcpy(c + 1, &v, 2);
            ajoute(e, c, 3);
        }
        return 1;
    }
    char t[16];
    const auto r = std::to_chars(t, t + sizeof t - 2, code);
    char* fin = r.ptr;
    *fin++ = '\r';
    *fin++ = '\n';
    ajoute(e, t, static_cast<size_t>(fin - t));
    return 1;
}

int d_ecr_chaine(const char* texte, int n)
{
    f_dxf_ecr* e = d_canaux.ecrit;
    if (!e || !texte) return 0;
    // With a count, the bytes go out raw, with no terminator or line end. This is what lets
    // d_ecr_enreg overwrite a record in place and d_wopen write the binary signature.
    if (n >= 0) {
        ajoute(e, texte, static_cast<size_t>(n));
        return 1;
    }
    // The binary form ends a string with its zero byte, the text form with a line end after
    // cutting it to one line.
    if (binaire(e)) {
        ajoute(e, texte, std::strlen(texte) + 1);
    } else {
        const std::string l = ligneAscii(texte);
        ajoute(e, l.data(), l.size());
        finLigne(e);
    }
    return 1;
}

int d_ecr_reel(double v)
{
    f_dxf_ecr* e = d_canaux.ecrit;
    if (!e) return 0;
    if (binaire(e)) {
        if (reste(e) < 9) d_ecr_vide();
        ajoute(e, &v, 8);
        return 1;
    }
    if (reste(e) < 100) d_ecr_vide();
    // Large enough for any finite double in fixed form: at most 309 digits before the point, a
    // sign, and the 0 to 9 decimals set by d_wopen. to_chars also ignores the locale, so the
    // decimal mark is a point.
    char t[400];
    const auto r = std::to_chars(t, t + sizeof t - 2, v, std::chars_format::fixed, e->o.decimales);
    char* fin = r.ec == std::errc() ? r.ptr : t + snprintf_c(t, sizeof t - 2, "%.4g", v);
    *fin++ = '\r';
    *fin++ = '\n';
    ajoute(e, t, static_cast<size_t>(fin - t));
    return 1;
}

int d_ecr_entier(int32_t v, int octets)
{
    f_dxf_ecr* e = d_canaux.ecrit;
    if (!e) return 0;
    if (binaire(e)) {
        // Two-byte values are narrowed to 16 bits in both forms, so the text file and the binary
        // file hold the same number.
        if (octets == 2) {
            const int16_t c = static_cast<int16_t>(v);
            ajoute(e, &c, 2);
        } else {
            ajoute(e, &v, 4);
        }
        return 1;
    }
    char t[24];
    const auto r = std::to_chars(t, t + sizeof t - 2, octets == 2 ? static_cast<int16_t>(v) : v);
    char* fin = r.ptr;
    *fin++ = '\r';
    *fin++ = '\n';
    ajoute(e, t, static_cast<size_t>(fin - t));
    return 1;
}

// Writes a fixed-width record such as TITRE$ or LIMIT$ and returns the file position of its text,
// or 0 when there is no channel or the width is below 10. A positive width writes a group 1 with
// its string. A negative one writes just the characters, to replace a record already in the file.
long d_ecr_enreg(char* texte, const char* autre, const char* defaut, int largeur, const char* prefixe)
{
    f_dxf_ecr* e = d_canaux.ecrit;
    const int l = largeur < 0 ? -largeur : largeur;
    if (!e || l < 10) return 0;
    // A text of six characters or less counts as missing: texte is tried first, then autre, then
    // defaut.
    const char* choisi = texte && std::strlen(texte) > 6 ? texte : autre && std::strlen(autre) > 6 ? autre : defaut;
    std::string t = prefixe ? prefixe : "";
    t += std::string(choisi ? choisi : "").substr(0, 241);
    const size_t w = static_cast<size_t>(l > 250 ? 250 : l);
    // Fixed width: padded or cut to it, so that it can be written again in
    // place.
    t.resize(w, ' ');
    t.back() = '*';
    if (largeur > 0) d_ecr_code(1);
    // Taken after the group code, so the position is that of the text itself. A later rewrite with
    // a negative width starts there and leaves the code untouched.
    const long position = d_wgetpos(-1);
    if (largeur > 0) d_ecr_chaine(t.c_str());
    else d_ecr_chaine(t.c_str(), static_cast<int>(t.size()));
    // The caller gets the padded record back without its final star. Its buffer must hold as many
    // bytes as the record is wide: 81 for a width of 81, the ending zero included.
    if (texte) {
        std::memcpy(texte, t.data(), t.size() - 1);
        texte[t.size() - 1] = 0;
    }
    return position;
}

namespace {

// p taken into the box, which becomes it when vide (it holds no point yet).
int limites(double boite[6], const double p[3], bool vide)
{
    if (vide) {
        for (int i = 0; i < 3; ++i) boite[i] = boite[3 + i] = p[i];
        return 1;
    }
    bool dehors[3] = {false, false, false};
    bool un = false;
    // A coordinate of 0 is one like any other (drawings in a local frame).
    for (int i = 0; i < 3; ++i) {
        // A point may lie up to 100000 units outside the present box. With x from 0 to 50, 100050
        // is accepted and widens the box, 100051 is refused.
        dehors[i] = p[i] < boite[i] - 100000 || p[i] > boite[3 + i] + 100000;
        un = un || dehors[i];
    }
    // One bad coordinate refuses the whole point and leaves the box as it was. hors_limites serves
    // both as switch and counter: 0 means no message, otherwise it goes up by one for each refused
    // point.
    if (un) {
        if (d_canaux.hors_limites) {
            ++d_canaux.hors_limites;
            horsLimites(boite, p, dehors);
        }
        return 0;
    }
    for (int i = 0; i < 3; ++i) {
        if (p[i] < boite[i]) boite[i] = p[i];
        if (p[i] > boite[3 + i]) boite[3 + i] = p[i];
    }
    return 1;
}

}  // namespace

int d_limites_maj(double boite[6], const double p[3])
{
    // Here a box of six zeros means that no point was taken yet. d_ecr_fin has a separate flag,
    // e->limites, and doesn't rely on this test.
    bool vide = true;
    for (int i = 0; i < 6; ++i) vide = vide && boite[i] == 0;
    return limites(boite, p, vide);
}

// Settles what the current entity still owes: extents, default 70, then held widths. It runs at
// the next group 0, at each code from 1000 up, at the end of d_pute and at closing. Each part
// resets its state, so repeated calls add nothing.
int d_ecr_fin()
{
    f_dxf_ecr* e = d_canaux.ecrit;
    if (!e) return 0;
    // Every point of the entity widens the extents, its first as well as
    // its last (a line's two ends).
    if (e->o.etat_pt == 2 && e->o.type != T_ARC && e->o.type != T_ATTRIB) {
        double boite[6];
        for (int i = 0; i < 3; ++i) {
            boite[i] = e->o.coin_min[i];
            boite[3 + i] = e->o.coin_max[i];
        }
        for (const auto& p : e->points) {
            if (vide(p[0])) continue;
            if (limites(boite, p.data(), !e->limites)) e->limites = true;
        }
        for (int i = 0; i < 3; ++i) {
            e->o.coin_min[i] = boite[i];
            e->o.coin_max[i] = boite[3 + i];
        }
    }
    e->o.etat_pt = 0;
    e->points.clear();
    // No 70 group came for an entity that needs one, so the default goes out now. It has to come
    // before the widths, since those open the extended data, which ends the ordinary groups.
    if (e->o.attente70 >= 0) {
        if (reste(e) < 3) d_ecr_vide();
        d_ecr_code(70);
        d_ecr_entier(e->o.attente70, 2);
        e->o.attente70 = -2;
    }
    ecritPendants(e);
    return 1;
}

// Takes one group of an entity, in the order of the DXF file: code 0 starts an entity, other codes
// complete it. Returns -1 when the channel isn't open, 0 when the group is refused or the channel
// feeds a side database, and 1 when it was written, held back or left out as a default.
int d_ecr_groupe(int canal, int code, const void* valeur)
{
    f_dxf_ecr* e = sortie(canal);
    if (!e) return -1;
    d_canaux.ecrit = e;
    if (e->base) return 0;
    if (code == 0) {
        if (!valeur) return 0;
        // The previous entity is finished before its state is reset, and before the position of a
        // new polyline is noted, so that position lies after everything the previous entity wrote.
        d_ecr_fin();
        // attente70 is negative when nothing waits: -1 at the start, -2 once a 70 is settled. A
        // value from 0 up is the default that d_ecr_fin writes if no 70 group arrives.
        e->o.attente70 = -1;
        e->o.attente42 = e->o.attente43 = _RVIDE;
        e->o.etat_pt = 0;
        char nom[32];
        copieBornee(nom, sizeof nom, static_cast<const char*>(valeur));
        const int type = e_type_cherche(nom);
        e->o.type = static_cast<int8_t>(type);
        e->o.ecrit = 1;
        e->o.appli[0] = 0;
        switch (role(type)) {
        case 1:
            e->o.type_principal = static_cast<int8_t>(type);
            if (type == T_POLYLINE) {
                // Remembered so that the whole polyline can be taken back if it ends with fewer
                // than two sub-entities.
                e->o.pos_poly = static_cast<int32_t>(d_wgetpos(canal));
                e->o.sous_entites = 0;
                e->o.poly2d = e->o.dimension == '3' ? 0 : 1;
                if (e->o.dimension == '3') e->o.attente70 = 8;
            } else if (type == T_ATTDEF) {
                e->o.attente70 = 0;
            }
            break;
        case 2:
            ++e->o.sous_entites;
            if (type == T_VERTEX && !e->o.poly2d && e->o.attente70 < 0) e->o.attente70 = 32;
            else if (type == T_ATTRIB) e->o.attente70 = 0;
            break;
        case 3:
            // A polyline with fewer than two sub-entities is taken back: the position returns to
            // its start and the next entity overwrites it. Clearing ecrit makes the remaining
            // groups of this end marker be ignored. Any bytes left over at the end are cut by the
            // truncate in d_wclose.
            if (e->o.type_principal == T_POLYLINE && e->o.sous_entites < 2) {
                d_wsetpos(canal, e->o.pos_poly);
                e->o.ecrit = 0;
                return 0;
            }
            break;
        // An entity of unknown type is skipped whole: with ecrit at 0, its groups are refused
        // until the next code 0.
        default: e->o.ecrit = 0; return 0;
        }
        return ecritChaine(0, nomType(type));
    }
    if (code > 1999 || !e->o.ecrit || !valeur) return 0;
    if (code >= 1000) {
        // Extended data comes last in an entity, so the owed groups go out first. If that already
        // opened WYN, a 1001 group naming WYN is then recognised as the current application and
        // not written twice.
        d_ecr_fin();
        if (code == 1001) {
            char nom[32];
            copieBornee(nom, sizeof nom, static_cast<const char*>(valeur));
            STR::Majuscules(nom);
            if (std::strncmp(nom, e->o.appli, sizeof e->o.appli - 1) == 0) return 1;
            std::snprintf(e->o.appli, sizeof e->o.appli, "%.19s", nom);
            if (reste(e) < 3) d_ecr_vide();
            return ecritChaine(1001, nom);
        }
        // Extended data without an application name is put under WYN, since it needs a 1001 group
        // before it.
        if (!e->o.appli[0]) {
            ecritChaine(1001, "WYN");
            std::strcpy(e->o.appli, "WYN");
        }
    }
    const int type = dxf_code_type(code);
    switch (type) {
    case 5001: {
        double v;
        std::memcpy(&v, valeur, sizeof v);
        // A zero real is left out, except the elevation (38) of a polyline.
        if (v == 0 && !(code == 38 && e->o.type == T_POLYLINE)) return 1;
        // Below version 14 the polyline's 42 and 43 are held back, and ecritPendants writes them
        // as WYN strings at the end of the entity.
        if (e->o.version < 14.0 && e->o.type == T_POLYLINE && (code == 42 || code == 43)) {
            if (code == 42) e->o.attente42 = v;
            else e->o.attente43 = v;
            return 1;
        }
        d_ecr_code(code);
        return d_ecr_reel(v);
    }
    case 5004:
    case 5008: {
        double v;
        std::memcpy(&v, valeur, sizeof v);
        // Angles come in radians and are written in degrees, so pi / 2 gives 90. A zero is left
        // out, except for the start and end angles of an arc, where 0 is a real value that must be
        // there.
        if (v == 0 && !(e->o.type_principal == T_ARC && (code == 50 || code == 51))) return 1;
        d_ecr_code(code);
        return d_ecr_reel(v * radian_en_degre);
    }
    case 5005: return ecritTexte(e, code, static_cast<const char*>(valeur));
    case 5006: {
        // valeur must point to 16 readable bytes. A handle that is all zeros means none, and no
        // group is written.
        int64_t h[2];
        std::memcpy(h, valeur, sizeof h);
        if (h[0] == 0 && h[1] == 0) return 1;
        const std::string t = poigneeHex(valeur);
        if (t.empty()) return 1;
        return ecritChaine(code, t.c_str());
    }
    case 5010: {
        int32_t v;
        std::memcpy(&v, valeur, sizeof v);
        if (v == 0) return 1;
        d_ecr_code(code);
        return d_ecr_entier(v, 4);
    }
    case 5830: {
        // The value is a 16-bit length followed by that many bytes. Each byte becomes two
        // hexadecimal digits: 3 bytes give 6 characters, plus one for the ending zero.
        int16_t n;
        std::memcpy(&n, valeur, sizeof n);
        if (n <= 0) return 1;
        std::string t(static_cast<size_t>(n) * 2 + 1, '\0');
        STR::HexFromBin(static_cast<const unsigned char*>(valeur) + 2, n, t.data(), 0);
        return ecritChaine(code, t.c_str());
    }
    case 5003: {
        int16_t v;
        std::memcpy(&v, valeur, sizeof v);
        return ecritCourt(e, code, v);
    }
    case 5002:
    case 5009: return ecritPoint(e, code, static_cast<const double*>(valeur));
    default: return 0;
    }
}

// Callback for the walks over a record. It has no channel argument, so d_putes and d_pute must set
// canal_ecriture before they start the walk.
int d_putes_rappel(int code, const void* valeur, int, void*)
{
    return d_ecr_groupe(d_canaux.canal_ecriture, code, valeur);
}

// --- Positions.

long d_wgetpos(int canal)
{
    f_dxf_ecr* e = canal == -1 ? d_canaux.ecrit : sortie(canal);
    if (!e || e->base) return 0;
    // Counts the bytes still in the buffer, so it is the position the next byte will have in the
    // file, flushed or not.
    return static_cast<long>(e->o.pos_tampon) + e->ecriture;
}

long d_wsetpos(int canal, long position)
{
    f_dxf_ecr* e = sortie(canal);
    if (!e || e->base || position < 0) return 0;
    d_canaux.ecrit = e;
    // The waiting bytes belong to the old position, so they are flushed before pos_tampon changes.
    // Otherwise they would land at the new one.
    d_ecr_vide();
    e->o.pos_tampon = static_cast<int32_t>(position);
    e->ecriture = 0;
    return position;
}

// --- Records.

namespace {

// Counts the records chained after r, up to the first one that is not live or has genre 0.
int sousRecords(const _UENT* r)
{
    int n = 0;
    for (const _UENT* x = r->suivant; x && x->marque == MARQUE_VIVANT && x->genre != 0; x = x->suivant) ++n;
    return n;
}


bool principal(const _UENT* r)
{
    return r && r->marque == MARQUE_VIVANT && r->genre == 1;
}

}  // namespace

// Writes a record with its sub-records to a channel, the drawing (100) or the screen (101). A
// negative argument names the same channel but passes the opposite limit to e_sparcourt. On
// channels 0 to 10, an entry in io_table takes over before any output file is looked at.
int d_putes(_UENT* r, int argument)
{
    const int canal = argument < 0 ? -argument : argument;
    if (canal == 100) return e_make(r);
    if (canal == 101) return ed_entite(r);
    if (canal > 10) return 0;
    if (io_table[canal]) return io_renvoi(io_table[canal], r);
    f_dxf_ecr* e = sortie(canal);
    if (!e || !principal(r)) return 0;
    d_canaux.ecrit = e;
    if (e->base) {
        if (!cb_cree(e->base, r, false)) return 0;
        // d_wclose looks at this count: a side database that received nothing is not saved.
        ++e->o.entites;
        return 1;
    }
    if (r->type == T_AUTRE) return 0;
    if (r->type == T_POLYLINE) {
        // Below version 14, a polyline without a width whose line type starts with P takes the
        // width of its first vertex. The caller's record itself is changed.
        if (e->o.version < 14.0 && (vide(r->e.reels[4]) || r->e.reels[4] == 0) &&
            (r->e.ltype[0] == 'P' || r->e.ltype[0] == 'p')) {
            const _UENT* v = r->suivant;
            if (v && v->marque == MARQUE_VIVANT && v->genre == 2 && v->type == T_VERTEX && v->v.largeur)
                r->e.reels[4] = e_lit_larg(v);
        }
        // Too short to be a polyline: nothing is written, yet the answer is 1, as for a record
        // handled.
        if (sousRecords(r) < 2) return 1;
    }
    d_canaux.canal_ecriture = canal;
    e_sparcourt(r, d_putes_rappel, 0, argument < 0 ? -1000000 : 1000000, 0, 0);
    return 1;
}

int d_pute(_UENT* r, int canal)
{
    if (!principal(r) || canal < 0) return 0;
    if (canal == 100) return e_seul(r, [&] { return e_make(r); });
    if (canal == 101) return ed_entite(r);
    f_dxf_ecr* e = sortie(canal);
    if (!e) return 0;
    d_canaux.ecrit = e;
    if (e->base) {
        if (!cb_cree(e->base, r, true)) return 0;
        ++e->o.entites;
        return 1;
    }
    d_canaux.canal_ecriture = canal;
    e_parcourt(r, d_putes_rappel, 0, 0, 0);
    // Ends the entity at once, so that its default 70 and held widths don't wait for the next
    // entity or for the closing.
    d_ecr_fin();
    return 1;
}

// --- Opening and closing.

namespace {

// Frees everything the channel owns, the iterator before the database it walks. The current
// channel is cleared too if it was this one, or the next write would use freed memory.
void libere(int canal)
{
    f_dxf_ecr* e = sortie(canal);
    if (!e) return;
    cb_iterateur_libere(e->iterateur);
    db_libere(&e->base);
    if (d_canaux.ecrit == e) d_canaux.ecrit = nullptr;
    d_canaux.ecriture[canal] = nullptr;
    delete e;
}

bool memeChemin(const char* a, const std::string& b)
{
    return strcasecmp(a, b.c_str()) == 0;
}

// Where the group of the old "ENDSEC" begins in the last 100 bytes of the
// file; -1 when it has none.
long long finSection(const std::string& chemin, bool bin)
{
    const long long taille = canal_taille(chemin);
    if (taille <= 0) return -1;
    const long long debut = taille > 100 ? taille - 100 : 0;
    char o[101] = {};
    const long long n = canal_lit_fichier(chemin, debut, o, taille - debut);
    if (n <= 0) return -1;
    // Searches backwards, so the last ENDSEC wins. Starting at 94 at most keeps the six compared
    // characters inside the 100 bytes read.
    for (long long i = n - 6 < 94 ? n - 6 : 94; i >= 0; --i) {
        if (std::memcmp(o + i, "ENDSEC", 6) != 0) continue;
        // In binary the group code is the single byte before the string, so the group starts one
        // byte earlier. At index 0 that byte lies outside what was read, hence the failure.
        if (bin) return i > 0 ? debut + i - 1 : -1;
        // In text, goes back to the 0 of the group code, then to the end of the line before it:
        // the group starts just after. Without such a line end the answer is the start of the
        // file, but only if the bytes read began there.
        long long j = i - 1;
        while (j >= 0 && o[j] != '0') --j;
        while (j >= 0 && o[j] != '\n') --j;
        if (j < 0 && debut > 0) return -1;
        return debut + j + 1;
    }
    return -1;
}

}  // namespace

// Opens an output channel. The characters of texteMode are, in order: letter (A text, B binary, W
// drawing, S or s append), decimals, dimension 2 or 3, an option for canal_ouvre_ecriture, and
// version. For "A32", the result is text with 3 decimals, 2D polylines and version 15.1. Returns
// 1, or 0 with the channel freed again.
int d_wopen(int canal, const char* nom, const char* texteMode, char* titre, int sauvegarde)
{
    char mode[10] = "";
    std::snprintf(mode, sizeof mode, "%s", texteMode ? texteMode : "");
    for (size_t i = std::strlen(mode); i < 5; ++i) mode[i] = ' ';
    mode[9] = 0;
    if (mode[4] < '0') mode[4] = '4';
    for (int i = 0; i < 9; ++i)
        if (i > 0 || mode[0] != 's') mode[i] = static_cast<char>(STR::Chr_majuscule[static_cast<unsigned char>(mode[i])]);
    if (canal < 0 || canal > 10 || !nom) return 0;
    // A channel still open is closed normally, so its file is saved before the channel is reused.
    if (sortie(canal)) d_wclose(canal, 0);
    f_dxf_ecr* e = new (std::nothrow) f_dxf_ecr{};
    if (!e) return 0;
    // Put in the table before anything can fail, so that echec can free it through libere.
    d_canaux.ecriture[canal] = e;
    d_canaux.ecrit = e;
    e->o.version = 15.1;
    e->o.attente42 = e->o.attente43 = _RVIDE;
    e->o.attente70 = -1;
    auto echec = [&] {
        libere(canal);
        return 0;
    };

    std::string chemin = canal_absolu(nom);
    char extension[260];
    std::snprintf(extension, sizeof extension, "%s", canal_extension_de(chemin).c_str());
    char lettre = mode[0];
    // The third character of the extension tells the two kinds apart: W in ".DWG", X in ".DXF".
    // The extension wins over the letter: A or B on a .DWG becomes W, and W on a .DXF becomes B.
    const bool dwg = std::strlen(extension) > 2 && extension[2] == 'W';
    if (dwg && (lettre == 'A' || lettre == 'B')) lettre = 'W';
    if (std::strlen(extension) > 2 && extension[2] == 'X' && lettre == 'W') lettre = 'B';
    if (std::strlen(extension) < 3 || (extension[2] != 'W' && extension[2] != 'X')) {
        if (lettre == 'A' || lettre == 'B' || lettre == 'S') std::strcpy(extension, ".DXF");
        else if (lettre == 'W') std::strcpy(extension, ".DWG");
        else std::snprintf(extension, sizeof extension, "%s", d_ext_defaut());
    }
    chemin = canal_extension(chemin, extension);
    STR::Majuscules_ASCII(chemin.data());
    const std::string ext = canal_extension_de(chemin);
    const bool extDwg = ext.size() > 2 && ext[2] == 'W';

    // Notes whether a reading channel has this file open. This is done before the probe below,
    // which opens the file itself and would otherwise be counted.
    bool dxs = false;
    for (int c = 0; c <= 49; ++c)
        if (d_canaux.lecture[c] && memeChemin(d_canaux.lecture[c]->o.chemin, chemin)) dxs = true;
    for (int c = 0; c <= 10; ++c) {
        const f_dxf_ecr* x = d_canaux.ecriture[c];
        if (!x || x == e) continue;
        // Two channels never write one file.
        if ((c >= 1 && c <= 9 && memeChemin(x->o.chemin, chemin)) || memeChemin(x->cible.c_str(), chemin))
            return echec();
    }

    // The file about to be replaced.
    char titreSonde[200] = "";
    bool sonde = false;
    int formatSonde = 0, classeSonde = 0;
    std::string cheminSonde;
    // Opens the old file on a free reading channel just to learn its title, format and class. The
    // values are copied and the channel closed before anything is written to that file.
    if (const int libre = d_libre(0, 0); libre && d_ropen(libre, chemin.c_str(), titreSonde) == 1) {
        const f_dxf* d = d_canaux.lecture[libre];
        sonde = true;
        cheminSonde = d->o.chemin;
        formatSonde = d->o.format;
        classeSonde = d->o.classe;
        d_rclose(libre);
    }
    // strchr also finds the ending zero of its list, so an empty letter needs its own test.
    if (!std::strchr("ABSWs", lettre) || !lettre) lettre = extDwg ? 'W' : 'A';
    if (lettre == 'S' || lettre == 's') {
        // With no file found, a .DWG is made new, s falls back to a new binary file, and S stays
        // an append.
        if (!sonde) lettre = extDwg ? 'W' : lettre == 's' ? 'B' : 'S';
        else {
            chemin = cheminSonde;
            lettre = 'S';
        }
    }
    if (chemin.size() >= sizeof e->o.chemin) return echec();
    std::snprintf(e->o.chemin, sizeof e->o.chemin, "%s", chemin.c_str());
    char choisi[256];
    // The caller's title wins, otherwise the old file's is kept. An empty titre receives the old
    // title, so its buffer must hold 200 bytes.
    std::snprintf(choisi, sizeof choisi, "%s", titre && titre[0] ? titre : titreSonde);
    if (titre && !titre[0]) std::snprintf(titre, 200, "%s", titreSonde);
    e->o.mode = lettre;
    e->cible = chemin;

    // Drawings, and appends to a file of format 15, go through a side database. Entities are made
    // in it and the file is written by d_wclose.
    if (lettre == 'W' || (lettre == 'S' && formatSonde == 15) || extDwg) {
        if (lettre == 'S') {
            const bool dxf = ext.size() > 2 && ext[2] == 'X';
            e->classe = dxf ? (classeSonde < 1 ? 1 : classeSonde) : 0;
            if (dxf) import_dxf_en_cours = 1;
            e->base = cb_lit(chemin, e->classe);
            // Put back before the result is tested, so that a failed read doesn't leave it set.
            import_dxf_en_cours = 0;
            if (!e->base) return echec();
            e->o.mode = dxf ? 'X' : 'W';
            e->o.dxs = 1;
        } else {
            e->base = cb_nouvelle();
            if (!e->base) return echec();
            e->o.mode = 'W';
            // Starting at 1 makes d_wclose save a new drawing even if no entity was added. An
            // appended one starts at 0 and is left unsaved when nothing came.
            e->o.entites = 1;
            e->classe = 0;
        }
        cb_titre_ecrit(e->base, choisi);
        e->o.version = 15.1;
        e->iterateur = cb_iterateur(e->base);
        return 1;
    }

    // A DXF file written directly.
    const bool bin = lettre == 'B' || formatSonde == 1;
    long long garde = 0;
    if (lettre == 'S') {
        // New entities will start where the old ENDSEC group begins, overwriting it. d_wclose then
        // writes a new one after them.
        garde = finSection(chemin, formatSonde == 1);
        if (garde < 0) return echec();
    }
    const int ouvert = canal_ouvre_ecriture(e, chemin, lettre == 'S' ? 'S' : 'W', mode[3], dxs, sauvegarde, garde);
    if (!ouvert) return echec();
    std::snprintf(e->o.chemin, sizeof e->o.chemin, "%s", canal_extension(chemin, "").c_str());
    e->o.dxs = dxs ? 1 : 0;
    e->o.decimales = mode[1] >= '0' && mode[1] <= '9' ? static_cast<uint8_t>(mode[1] - '0') : 4;
    snprintf_c(e->o.format_reel, sizeof e->o.format_reel, "%%.%df\r\n", e->o.decimales);
    e->o.dimension = mode[2] == '2' || mode[2] == '3' ? mode[2] : ' ';
    e->o.version = mode[4] >= '0' && mode[4] <= '2' ? 12.1 : 15.1;

    // The answer tells what was really opened: 'W' is a file to fill from the start, even if an
    // append was asked, so it needs the full heading.
    if (ouvert == 'W') {
        if (lettre == 'S' && bin) e->o.mode = 'B';
        e->o.pos_tampon = 0;
        e->ecriture = 0;
        // The signature is 22 bytes with its zero byte, so the count is given and the string is
        // copied raw.
        if (binaire(e)) d_ecr_chaine("AutoCAD Binary DXF\r\n\x1a", 22);
        // The title chosen above, whatever its length.
        char t[300];
        std::snprintf(t, sizeof t, "TITRE$%s", choisi);
        d_ecr_enreg(nullptr, nullptr, t, 81, "");
        std::strcpy(t, "LIMIT$,0,0,0,100.0,4,,,,");
        // Holds the place of the extents, unknown until the end. d_wclose writes the real values
        // at this position, in the same 81 characters.
        e->o.pos_limite = static_cast<int32_t>(d_ecr_enreg(nullptr, nullptr, t, 81, ""));
        e->lg_limite = 81;
        snprintf_c(t, sizeof t, "DXF_INFO$WYN_VER=V15.0;DXF_VER=%.4f *", e->o.version);
        d_ecr_enreg(nullptr, nullptr, t, static_cast<int>(std::strlen(t)), "");
        ecritChaine(0, "SECTION");
        ecritChaine(2, "ENTITIES");
        e->o.attente70 = -1;
        e->o.attente42 = e->o.attente43 = _RVIDE;
        return 1;
    }

    // Appended: the head of the file taken over, its title rewritten.
    if (const int libre = d_libre(0, 0); libre && d_ropen(libre, chemin.c_str(), nullptr) == 1) {
        const f_dxf* d = d_canaux.lecture[libre];
        if (d->o.handling) {
            ut_alerte("Attention Entète erronnée ; Vous devez mettre à ZERO la valeur 70 de '$HANDLING' avec un "
                      "éditeur\nVoir Responsble Info. QV ou JZ pour modifier cette entète",
                      nullptr);
            e->o.handling = d->o.handling;
        }
        // The title is rewritten only if its place and width are known and it lies before the
        // point where new entities start.
        if (d->o.pos_titre > 0 && d->o.lg_titre >= 6 && d->o.lg_titre <= 253 && d->o.pos_titre < garde) {
            const std::string t = d_titre_valeur(choisi, d->o.lg_titre);
            if (e->fichier.seek(d->o.pos_titre, SEEK_SET) != d->o.pos_titre || !e->fichier.write(t.data(), t.size()))
                e->erreur = true;
        }
        e->o.pos_limite = d->o.pos_limite;
        e->lg_limite = d->o.lg_limite;
        // The file stores a corner and a size, the channel keeps two corners: a corner of 10 with
        // a size of 100 gives 10 to 110. If all are zero, limites stays unset and the first new
        // point starts the box.
        for (int i = 0; i < 3; ++i) {
            e->o.coin_min[i] = d->o.coin[i];
            e->o.coin_max[i] = d->o.coin[i] + d->o.taille[i];
            e->limites = e->limites || d->o.coin[i] != 0 || d->o.taille[i] != 0;
        }
        // Form and version come from the existing file, not from the requested mode, so that the
        // added groups match those already there.
        e->o.mode = d->o.format == 1 ? 'B' : 'A';
        e->o.version = d->o.version;
        d_rclose(libre);
    }
    e->o.pos_tampon = static_cast<int32_t>(garde);
    e->ecriture = 0;
    return 1;
}

// Ends and frees a channel. Returns 0 when it isn't open or the file could not be finished, 2 when
// a side database was abandoned or received nothing, and otherwise the result of the save.
int d_wclose(int canal, int abandon)
{
    f_dxf_ecr* e = sortie(canal);
    if (!e) return 0;
    canal_journal(e->cible);
    cb_iterateur_libere(e->iterateur);
    int resultat;
    if (e->base) {
        if (abandon || e->o.entites == 0) resultat = 2;
        else resultat = cb_sauve(e->base, e->cible, e->classe);
    } else {
        // The writing functions below work on the current channel, which may be another one at
        // this point.
        d_canaux.ecrit = e;
        if (e->o.ecrit) d_ecr_fin();
        ecritChaine(0, "ENDSEC");
        ecritChaine(0, "EOF");
        d_ecr_vide();
        // Cuts what remains of an older, longer content: the old tail after an append, or a
        // polyline taken back. It must come before the extents are rewritten, because that moves
        // pos_tampon back to the heading and the cut would then remove the entities.
        if (!e->fichier.truncate(e->o.pos_tampon)) e->erreur = true;
        if (e->o.pos_limite > 0 && e->lg_limite >= 10) {
            char t[300];
            // Corner, the constant 100, then sizes: a box from (10, 20, 0) to (110, 70, 0) gives
            // "LIMIT$,10.0,20.0,0.0,100.00,100.0,50.0,0.0".
            snprintf_c(t, sizeof t, "LIMIT$,%.1f,%.1f,%.1f,%.2f,%.1f,%.1f,%.1f", e->o.coin_min[0], e->o.coin_min[1],
                       e->o.coin_min[2], 100.0, e->o.coin_max[0] - e->o.coin_min[0],
                       e->o.coin_max[1] - e->o.coin_min[1], e->o.coin_max[2] - e->o.coin_min[2]);
            // The text must be shorter than the record, whose last character is the star. If it
            // doesn't fit, the record already in the file stays as it is.
            if (static_cast<int>(std::strlen(t)) < e->lg_limite) {
                d_wsetpos(canal, e->o.pos_limite);
                d_ecr_enreg(t, nullptr, nullptr, -e->lg_limite, "");
                d_ecr_vide();
            }
        }
        resultat = canal_ferme_ecriture(e, abandon) ? 1 : 0;
    }
    libere(canal);
    return resultat;
}
