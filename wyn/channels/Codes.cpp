#include "wyn/channels/Codes.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fundal/geometry/Mat3D.h"
#include "fundal/geometry/angles.h"
#include "fundal/strings/STR.h"
#include "wyn/drafting/Utilitaires.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/XData.h"

int32_t e_cent_millieme(double v);

namespace {

struct Classe {
    int type, taille;
};

// The table of group codes; {0, -1} for a code it does not hold.
Classe classeTable(int c)
{
    auto dans = [c](int a, int b) { return c >= a && c <= b; };
    if (c == -4 || c == 1 || c == 3 || c == 4) return {5005, 0};
    if (c == -3) return {-3, 0};
    if (c == -2 || c == -1) return {5006, 16};
    if (c == 0 || c == 5) return {5005, 9};
    if (c == 2 || dans(6, 9)) return {5005, 32};
    if (dans(10, 19) || dans(210, 213)) return {5002, 24};
    if (dans(20, 23) || dans(30, 33) || dans(38, 49) || dans(140, 149) || dans(220, 223) || dans(230, 233))
        return {5001, 8};
    if (c == 50) return {5008, 8};
    if (dans(51, 53)) return {5004, 8};
    if (dans(60, 79) || dans(170, 179) || c == 280 || c == 281 || c == 290 || c == 370 || c == 380 ||
        c == 1070)
        return {5003, 2};
    if (dans(90, 93) || c == 97 || c == 98 || c == 1071) return {5010, 4};
    if (c == 100 || c == 102 || c == 410) return {5005, 20};
    if (dans(110, 112)) return {5009, 24};
    if (c == 310 || c == 319 || c == 830 || c == 1004) return {5830, 0};
    // 863-865: the source blocks of "$PCENTRO" beside 862 (SVCINTERS).
    if (c == 330 || c == 331 || c == 340 || c == 350 || c == 360 || c == 390 || dans(800, 806) ||
        dans(860, 865))
        return {5006, 16};
    if (dans(810, 814) || c == 851 || c == 870) return {5003, 2};
    if (c == 820 || c == 999 || c == 1000) return {5005, 0};
    if (c == 822) return {5005, 3};
    if (c == 823 || c == 850 || dans(1020, 1023) || dans(1030, 1033) || dans(1040, 1042)) return {5001, 8};
    if (c == 852 || c == 853) return {5852, 4};
    if (c == 855) return {5855, 8};
    if (c == 856) return {5856, 16};
    if (c == 857) return {5857, 2};
    if (c == 900) return {5830, 4};
    if (c == 1001) return {5005, 8};
    if (c == 1002 || c == 1005) return {5005, 9};
    if (c == 1003) return {5005, 31};
    if (dans(1010, 1013)) return {5002, 24};
    if (c == 5000) return {5000, 0};
    if (c == 5001 || c == 5004 || c == 5008 || c == 5014) return {c, 8};
    if (c == 5002 || c == 5009) return {c, 24};
    if (c == 5003) return {5003, 2};
    // T (5021) is a result type the host answers like nil.
    if (c == 5005 || dans(5016, 5021)) return {c, 0};
    if (c == 5006 || c == 5007) return {5006, 16};
    if (c == 5010) return {5010, 4};
    if (c == 5830) return {5830, 0};
    if (c == 5852) return {5852, 4};
    if (c == 5855) return {5855, 8};
    if (c == 5856) return {5856, 16};
    if (c == 5857) return {5857, 2};
    return {0, -1};
}

// Scratch slots for values that cannot be given in place.
alignas(16) unsigned char g_brouillon[8][32];
int g_prochain = 0;

void* brouillon()
{
    void* p = g_brouillon[g_prochain];
    g_prochain = (g_prochain + 1) % 8;
    std::memset(p, 0, 32);
    return p;
}

void* copie(const void* p, size_t n)
{
    void* b = brouillon();
    std::memcpy(b, p, n);
    return b;
}

// The address itself when aligned for a value of n bytes, else a copy.
void* aligne(const void* p, size_t n)
{
    const size_t a = n >= 8 ? 8 : n >= 4 ? 4 : n >= 2 ? 2 : 1;
    if (reinterpret_cast<uintptr_t>(p) % a == 0) return const_cast<void*>(p);
    return copie(p, n);
}

void* reel(double v)
{
    return copie(&v, sizeof v);
}

void* reelVide(const double* champ)
{
    double v;
    std::memcpy(&v, champ, sizeof v);
    if (v == _RVIDE) return reel(0.0);
    return aligne(champ, sizeof v);
}

void* court(int v)
{
    const int16_t c = static_cast<int16_t>(v);
    return copie(&c, sizeof c);
}

void* poignee(const void* record)
{
    ent_handle h = {0, 0};
    if (record && rec_type(record, 0)) eh_pose(h, record);
    return copie(h, sizeof h);
}

bool vivant(const _UENT* r)
{
    return r && r->marque == MARQUE_VIVANT;
}

bool entite(const _UENT* r)
{
    return vivant(r) && (r->genre == 1 || r->genre == 2 || r->genre == 4);
}

_UENT* principalDe(_UENT* r)
{
    _UENT* m = r->precedent ? r->proprio : r;
    return vivant(m) && m->genre == 1 ? m : nullptr;
}

const char* nomType(_UENT* r)
{
    if (r->type == T_AUTRE) {
        int64_t source[2];
        std::memcpy(source, r->source, sizeof source);
        return e_classe_objet(source);
    }
    if (r->type < 0 || r->type >= nb_ent_types) return "";
    return ent_types[static_cast<int>(r->type)].nom;
}

void* chiffres(int a, int b)
{
    char* t = static_cast<char*>(brouillon());
    t[0] = static_cast<char>('0' + a);
    t[1] = static_cast<char>('0' + b);
    t[2] = 0;
    return t;
}

// A record's extended data as a list (the BASIC result list while a BASIC
// call is answered): 1001 name, the raw groups, and for code 1000 the keys.
void* xdataLues(_UENT* r, int code, const char* appli)
{
    if (!r->e.applis) return nullptr;
    liste_codee* l = origine_appel == 2 ? LISTE_BASIC : nullptr;
    for (XdAppli* a = r->e.applis; a; a = a->suivant) {
        char nom[22];
        std::memcpy(nom, a->nom, 21);
        nom[21] = 0;
        if (appli && strcasecmp(nom, appli) != 0) continue;
        if (!l) l = liste_new(1000);
        if (!l) return nullptr;
        liste_ajoute(l, 1001, nom, 0, 0);
        if (a->brut) liste_xdata(l, a->brut);
        if (code == 1000)
            for (XdCle* k = a->premiere; k; k = k->suivant) {
                std::string t = std::string(k->cle) + variables_generales.XDS + k->valeur;
                liste_ajoute(l, cad::RTSTR, t.c_str(), cad::RTSTR, 0);
            }
    }
    return l;
}

void* extraLu(_UENT* r, int code)
{
    if (!r->e.extra) return nullptr;
    for (cad::ResBuf* e = liste_tete(r->e.extra); e; e = e->rbnext)
        if (e->restype == code) return uval_rbval(code, &e->resval);
    return nullptr;
}

void* lirePrincipal(_UENT* r, int code, const char* appli)
{
    UENT_principal& e = r->e;
    switch (code) {
    case 0: return const_cast<char*>(nomType(r));
    case 1: return e.texte ? e.texte : const_cast<char*>("");
    case 2: return e.bloc;
    case 5: return e.handle;
    case 6: return e.ltype;
    case 7: return e.style;
    case 8: return e.calque;
    case 10: case 11: case 12: case 13: return aligne(e.pts[code - 10], 24);
    case 20: case 21: case 22: case 23: return aligne(&e.pts[code - 20][1], 8);
    case 30: case 31: case 32: case 33: return aligne(&e.pts[code - 30][2], 8);
    case 38: case 39: case 40: case 41: case 42: case 43: return reelVide(&e.reels[code - 38]);
    case 48: return reelVide(&e.echelle_lt);
    case 50: case 51: return reelVide(&e.angles[code - 50]);
    case 62: return aligne(&e.c62, 2);
    case 63: return aligne(&e.c63, 2);
    case 66: return aligne(&e.c66, 2);
    case 70: case 71: case 72: case 73: case 74: case 75: return aligne(&e.c70[code - 70], 2);
    case 90: case 91: return aligne(&e.c90[code - 90], 4);
    case 330: return reinterpret_cast<void*>(e.id_proprio);
    case 370: return reinterpret_cast<void*>(static_cast<intptr_t>(e.epaisseur_ligne));
    case 814: return court(e.type_origine);
    case 822: return chiffres(e.chiffres[0], e.chiffres[1]);
    case 1000: case 1001: return xdataLues(r, code, appli);
    default: return extraLu(r, code);
    }
}

void* lireVertex(_UENT* r, int code)
{
    UENT_vertex& v = r->v;
    _UENT* m = principalDe(r);
    switch (code) {
    case 0: return const_cast<char*>(nomType(r));
    case 6: return v.ltype[0] || !m ? v.ltype : m->e.ltype;
    case 8: return m ? m->e.calque : nullptr;
    case 10: return aligne(v.pt, 24);
    case 20: return aligne(&v.pt[1], 8);
    case 30: return aligne(&v.pt[2], 8);
    case 39: return reel(v.epaisseur / 100000.0);
    case 40: return reel(v.largeur / 100000.0);
    case 41:
        if (v.largeur == 0 && m && m->e.reels[4] != _RVIDE) return reel(m->e.reels[4]);
        return reel(v.largeur / 100000.0);
    case 42: return aligne(&v.renflement, 8);
    case 70: return aligne(&v.drapeaux, 2);
    case 822: return chiffres(v.forme, v.qualificatif);
    case 900: return v.extra;
    default: return nullptr;
    }
}

void* lireCalcul(_UENT* r, int code)
{
    UENT_calcul& c = r->c;
    switch (code) {
    case 0: return const_cast<char*>(nomType(r));
    case 10: case 11: case 12: case 13: return aligne(c.pts[code - 10], 24);
    case 20: case 21: case 22: case 23: return aligne(&c.pts[code - 20][1], 8);
    case 30: case 31: case 32: case 33: return aligne(&c.pts[code - 30][2], 8);
    case 40: case 41: case 42: case 43: case 44: return aligne(&c.reels[code - 40], 8);
    case 50: case 51: return aligne(&c.angles[code - 50], 8);
    case 812: return court(c.tag1);
    case 813: return court(c.tag2);
    default: return nullptr;
    }
}

}  // namespace

namespace {

// The table's answers for the codes -5 to 5999 looked up once: its chain
// of ranges is long for the result types 5000-5999, which the BASIC and
// LISP values carry.
Classe classe(int code)
{
    constexpr int kPremier = -5, kNombre = 6005;
    static const std::array<Classe, kNombre> kTable = [] {
        std::array<Classe, kNombre> t{};
        for (int i = 0; i < kNombre; ++i) t[static_cast<size_t>(i)] = classeTable(i + kPremier);
        return t;
    }();
    return code >= kPremier && code < kPremier + kNombre ? kTable[static_cast<size_t>(code - kPremier)]
                                                         : classeTable(code);
}

}  // namespace

int dxf_code_classe(int code, int* taille)
{
    const Classe c = classe(code);
    if (c.taille < 0) {
        if (taille) *taille = 0;
        return 0;
    }
    if (taille) *taille = c.taille;
    return c.type;
}

int dxf_code_type(int code, int* taille)
{
    Classe c = classe(code);
    if (c.taille < 0) {
        dpri("\nCode DXF %d de type inconnu .. ", code);
        switch (cad::groupCodeType(code)) {
        case cad::ValueKind::Real: c = {5001, 8}; break;
        case cad::ValueKind::Int32:
        case cad::ValueKind::Int64: c = {5010, 4}; break;
        case cad::ValueKind::Int16:
        case cad::ValueKind::Bool: c = {5003, 2}; break;
        case cad::ValueKind::String: c = {5005, 0}; break;
        case cad::ValueKind::Binary: c = {5830, 0}; break;
        case cad::ValueKind::ObjectId:
        case cad::ValueKind::EntityName: c = {5006, 16}; break;
        case cad::ValueKind::Point: c = {5009, 24}; break;
        default: {
            char texte[80];
            snprintf_c(texte, sizeof texte, "Code DXF %d inconnu (arrêt)... ", code);
            ut_alerte(texte, nullptr);
            c = {5000, 0};
        }
        }
    }
    if (taille) *taille = c.taille;
    return c.type;
}

const char* dxf_code_texte(int code, const void* valeur)
{
    static char texte[64];
    if (!valeur) return "";
    switch (dxf_code_type(code)) {
    case cad::RTSTR: return static_cast<const char*>(valeur);
    case cad::RTSHORT: {
        int16_t v;
        std::memcpy(&v, valeur, 2);
        snprintf_c(texte, sizeof texte, "%d", v);
        break;
    }
    case cad::RTLONG: {
        int32_t v;
        std::memcpy(&v, valeur, 4);
        snprintf_c(texte, sizeof texte, "%d", v);
        break;
    }
    default: {
        double v;
        std::memcpy(&v, valeur, 8);
        snprintf_c(texte, sizeof texte, "%f", v);
    }
    }
    return texte;
}

void* e_read(_UENT* r, int code, const char* appli)
{
    if (!entite(r)) return nullptr;
    switch (code) {
    case 800: return poignee(r);
    case 801: return poignee(r->precedent && entite(r->precedent) ? r->precedent : nullptr);
    case 802: return poignee(r->suivant && entite(r->suivant) ? r->suivant : nullptr);
    case 803: return poignee(r->proprio && entite(r->proprio) ? r->proprio : nullptr);
    case 804: {
        _UENT* m = r->precedent ? r->proprio : r;
        if (!vivant(m)) return copie("\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16);
        return copie(m->source, 16);
    }
    case 805: return copie(r->source, 16);
    case 810: return court(r->genre);
    case 811: return court(r->type);
    case 870: return court(r->numero);
    default: break;
    }
    switch (r->genre) {
    case 1: return lirePrincipal(r, code, appli);
    case 2: return lireVertex(r, code);
    default: return lireCalcul(r, code);
    }
}

namespace {

double litReel(const void* v)
{
    double d;
    std::memcpy(&d, v, sizeof d);
    return d;
}

int16_t litCourt(const void* v)
{
    int16_t d;
    std::memcpy(&d, v, sizeof d);
    return d;
}

int32_t litLong(const void* v)
{
    int32_t d;
    std::memcpy(&d, v, sizeof d);
    return d;
}

void copieTexte(char* champ, size_t taille, const char* texte, size_t limite)
{
    size_t n = std::strlen(texte);
    if (n > limite) n = limite;
    if (n >= taille) n = taille - 1;
    std::memcpy(champ, texte, n);
    champ[n] = 0;
}

// A text field's value trimmed (in the caller's buffer) then cut.
void poseNom(char* champ, size_t taille, const void* valeur, size_t limite)
{
    char* t = static_cast<char*>(const_cast<void*>(valeur));
    STR::Espace(t);
    copieTexte(champ, taille, t, limite);
}

bool typeAngleTexte(int type)
{
    return type == T_TEXT || type == T_INSERT || type == T_ATTRIB || type == T_SHAPE || type == T_ATTDEF ||
           type == T_MTEXT;
}

double angleTexte(double a)
{
    if (a == _RVIDE || !std::isfinite(a)) return a;
    const double pi = _200rd;
    if (std::fabs(a) > 1e6) a = std::remainder(a, 2 * pi);
    while (a > pi) a -= 2 * pi;
    while (a <= -pi) a += 2 * pi;
    if (std::fabs(a) < 1e-8) a = 0;
    return a;
}

// Code 10+i (the three coordinates), 20+i (y) or 30+i (z) into a packed
// point; z on a point whose x is empty sets x and y to 0 first.
void posePoint(void* champ, int code, const void* v)
{
    double pt[3];
    std::memcpy(pt, champ, sizeof pt);
    const int i = code / 10;
    if (i == 1) {
        std::memcpy(pt, v, 24);
    } else if (i == 2) {
        pt[1] = litReel(v);
    } else {
        if (pt[0] == _RVIDE) pt[0] = pt[1] = 0;
        pt[2] = litReel(v);
    }
    std::memcpy(champ, pt, sizeof pt);
}

int ecritPrincipal(_UENT* r, int code, const void* v)
{
    UENT_principal& e = r->e;
    switch (code) {
    case 1: {
        std::free(e.texte);
        e.texte = nullptr;
        const char* t = static_cast<const char*>(v);
        if (*t) e.texte = strdup(t);
        return 1;
    }
    case 2: poseNom(e.bloc, sizeof e.bloc, v, 31); return 1;
    case 6: poseNom(e.ltype, sizeof e.ltype, v, 31); return 1;
    case 7: poseNom(e.style, sizeof e.style, v, 31); return 1;
    case 8: poseNom(e.calque, sizeof e.calque, v, 63); return 1;
    case 5: copieTexte(e.handle, sizeof e.handle, static_cast<const char*>(v), 8); return 1;
    case 100:
        if (std::strncmp(static_cast<const char*>(v), "AcDbEntity", 10) == 0) return 1;
        copieTexte(e.sous_classe, sizeof e.sous_classe, static_cast<const char*>(v), 20);
        return 1;
    case 410: return 1;
    case 10: case 11: case 12: case 13:
    case 20: case 21: case 22: case 23:
    case 30: case 31: case 32: case 33: {
        posePoint(e.pts[code % 10], code, v);
        return 1;
    }
    case 38: case 39: case 40: case 41: case 42: case 43: e.reels[code - 38] = litReel(v); return 1;
    case 48: e.echelle_lt = litReel(v); return 1;
    case 50: {
        const double a = litReel(v);
        e.angles[0] = typeAngleTexte(r->type) ? angleTexte(a) : a;
        return 1;
    }
    case 51: e.angles[1] = litReel(v); return 1;
    case 62: e.c62 = litCourt(v); return 1;
    case 63: e.c63 = litCourt(v); return 1;
    case 66: e.c66 = litCourt(v); return 1;
    case 67: e.c67 = litCourt(v); return 1;
    case 70: case 71: case 72: case 73: case 74: case 75: e.c70[code - 70] = litCourt(v); return 1;
    case 90: case 91: e.c90[code - 90] = litLong(v); return 1;
    case 330: std::memcpy(&e.id_proprio, v, 8); return 1;
    case 370: e.epaisseur_ligne = litCourt(v); return 1;
    case 814: e.type_origine = *static_cast<const uint8_t*>(v); return 1;
    case 822: {
        const char* t = static_cast<const char*>(v);
        e.chiffres[0] = t[0] ? static_cast<uint8_t>(t[0] - '0') : 0;
        e.chiffres[1] = t[0] && t[1] ? static_cast<uint8_t>(t[1] - '0') : 0;
        return 1;
    }
    case 210: {
        double n[3];
        std::memcpy(n, v, sizeof n);
        // Within 1e-10 of the z axis: no frame to set.
        if (std::fabs(n[0]) <= 1e-10 && std::fabs(n[1]) <= 1e-10 && std::fabs(n[2] - 1) <= 1e-10) return 1;
        return e_normale(r, n);
    }
    default: break;
    }
    if (code >= 1000) return xd_lit_groupe(r, code, v);
    if (code == -3) return 0;
    int taille = 0;
    const int type = dxf_code_type(code, &taille);
    if (type == cad::RTNONE) return 0;
    if (!e.extra) e.extra = liste_new(1000);
    return liste_ajoute(e.extra, code, v, 0, 0) ? 1 : 0;
}

int ecritVertex(_UENT* r, int code, const void* v)
{
    UENT_vertex& x = r->v;
    switch (code) {
    case 6: {
        char t[32];
        poseNom(t, sizeof t, v, 31);
        _UENT* m = principalDe(r);
        if (m && strcasecmp(t, m->e.ltype) == 0) x.ltype[0] = 0;
        else std::memcpy(x.ltype, t, sizeof t);
        return 1;
    }
    case 10: case 20: case 30: {
        posePoint(x.pt, code, v);
        return 1;
    }
    case 39: x.epaisseur = e_cent_millieme(litReel(v)); return 1;
    case 40: case 41: x.largeur = e_cent_millieme(litReel(v)); return 1;
    case 42: x.renflement = litReel(v); return 1;
    case 70: x.drapeaux = static_cast<uint16_t>(litCourt(v)); return 1;
    case 822: {
        const char* t = static_cast<const char*>(v);
        x.forme = t[0] ? static_cast<uint8_t>(t[0] - '0') : 0;
        x.qualificatif = t[0] && t[1] ? static_cast<uint8_t>(t[1] - '0') : 0;
        return 1;
    }
    case 900: std::memcpy(x.extra, v, 4); return 1;
    default: return 0;
    }
}

int ecritCalcul(_UENT* r, int code, const void* v)
{
    UENT_calcul& c = r->c;
    switch (code) {
    case 10: case 11: case 12: case 13:
    case 20: case 21: case 22: case 23:
    case 30: case 31: case 32: case 33: {
        posePoint(c.pts[code % 10], code, v);
        return 1;
    }
    case 40: case 41: case 42: case 43: case 44: c.reels[code - 40] = litReel(v); return 1;
    case 50: case 51: c.angles[code - 50] = litReel(v); return 1;
    case 812: c.tag1 = *static_cast<const int8_t*>(v); return 1;
    case 813: c.tag2 = *static_cast<const int8_t*>(v); return 1;
    default: return 0;
    }
}

}  // namespace

int e_write(_UENT* r, int code, const void* v)
{
    if (!entite(r) || !v) return 0;
    if (code == 0) {
        const int type = e_type_cherche(static_cast<char*>(const_cast<void*>(v)));
        if (!type) return 0;
        r->type = static_cast<int8_t>(type);
        return 1;
    }
    if (code >= 800 && code <= 871) {
        switch (code) {
        case 800: case 801: case 802: case 803: case 810: return 0;
        case 804: case 805: std::memcpy(r->source, v, 16); return 1;
        case 811: r->type = *static_cast<const int8_t*>(v); return 1;
        case 870: {
            const int16_t n = litCourt(v);
            if (r->numero <= 0 || n <= 0) return 0;
            r->numero = n;
            return 1;
        }
        case 871: r->genre_source = *static_cast<const uint8_t*>(v); return 1;
        default: break;
        }
    }
    switch (r->genre) {
    case 1: return ecritPrincipal(r, code, v);
    case 2: return ecritVertex(r, code, v);
    default: return ecritCalcul(r, code, v);
    }
}

int e_swrite(_UENT* r, int code, const void* v)
{
    if (!entite(r)) return 0;
    _UENT* m = r->precedent ? r->proprio : r;
    if (!entite(m)) m = r;
    int n = 0;
    for (_UENT* x = m; x && entite(x); x = x->suivant) {
        if ((code == 6 || code == 8) && x->type == T_SEQEND) continue;
        n += e_write(x, code, v) ? 1 : 0;
    }
    return n;
}
