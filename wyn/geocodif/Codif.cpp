// The intermediate geocodification: the codes of the field book parsed and
// drawn into zone CI.
#include "wyn/geocodif/Codif.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "fundal/geometry/angles.h"
#include "fundal/strings/STR.h"
#include "geomesure/tables/CLineCarnet.h"
#include "geomesure/tables/CLinePoint.h"
#include "geomesure/tables/CLinesCarnet.h"
#include "geomesure/tables/CLinesPoints.h"
#include "geomesure/tables/CodeChamp.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Object.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/encoding.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/Symboles.h"
#include "wyn/geocodif/CDialCodif.h"
#include "wyn/geocodif/DessinSemi.h"
#include "wyn/geocodif/Geocodif.h"
#include "wyn/geocodif/Pages.h"
#include "wyn/geocodif/Parametres.h"
#include "wyn/styles/CWauElement.h"
#include "wyn/styles/CWauLigne.h"
#include "wyn/styles/CWauPage.h"
#include "wyn/styles/CWauSymbole.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/vectorbase/XData.h"

codif_ctx codif_contexte;

codif_ctx::codif_ctx() : dernier_gisement(0) {}

codif_elem::codif_elem()
    : pos{_RVIDE, _RVIDE, _RVIDE}, long1(_RVIDE), long2(_RVIDE), gisement(_RVIDE), z_cible(_RVIDE), E(0), D(0)
{
}

namespace {

constexpr double kGrade = M_PI / 200;
const char kPave[] = "x96321478";

bool pose(double v) { return v != _RVIDE; }

// The integer at the start of the text (sign, digits), as atoi reads it;
// trop set when it does not fit 32 bits.
long long entier(const std::string& t, bool* trop = nullptr)
{
    if (trop) *trop = false;
    size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    bool negatif = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negatif = t[i++] == '-';
    long long v = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
        v = v * 10 + (t[i] - '0');
        if (v > 0x7FFFFFFFLL + 1) {
            if (trop) *trop = true;
            v = 0x7FFFFFFFLL + 1;
        }
    }
    v = negatif ? -v : v;
    if (v > 0x7FFFFFFFLL || v < -0x7FFFFFFFLL - 1) {
        if (trop) *trop = true;
        return 0;
    }
    return v;
}

// The number at the start of the text, "." as the separator; 0 when none,
// NaN when it does not stay finite.
double reel(const std::string& t)
{
    size_t i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    if (i < t.size() && t[i] == '+') ++i;
    double v = 0;
    const auto r = std::from_chars(t.data() + i, t.data() + t.size(), v, std::chars_format::fixed);
    if (r.ec == std::errc::result_out_of_range) return std::numeric_limits<double>::quiet_NaN();
    if (r.ec != std::errc() || r.ptr == t.data() + i) return 0;
    return v;
}

CLinePoint* point_nomme(const char* nom)
{
    CLinesPoints* t = codif_contexte.points;
    CLinePoint* p = t && nom && *nom ? t->Find(nom) : nullptr;
    return p && p->m_Pt.x != _RVIDE && p->m_Pt.y != _RVIDE ? p : nullptr;
}

CLineCarnet* ligne_no(int i)
{
    CLinesCarnet* c = codif_contexte.carnet;
    return c && i >= 0 && i < c->GetSize() ? c->At(static_cast<unsigned>(i)) : nullptr;
}

CLinePoint* point_ligne(int i)
{
    CLineCarnet* l = ligne_no(i);
    return l ? point_nomme(l->m_Nom) : nullptr;
}

double gisement(const double a[3], const CPoint3d& b) { return std::atan2(b.y - a[1], b.x - a[0]); }

double distance(const double a[3], const CPoint3d& b) { return std::hypot(b.x - a[0], b.y - a[1]); }

// The code parts of a column of a line, ":" as "|".
std::vector<std::string> parties(CLineCarnet* l, const char* colonne)
{
    std::vector<std::string> r;
    const char* v = l ? l->GetValuePtr(__Code(colonne)) : nullptr;
    if (!v || !*v) return r;
    std::string t = v;
    for (char& c : t)
        if (c == ':') c = '|';
    size_t debut = 0;
    while (debut <= t.size()) {
        size_t fin = t.find('|', debut);
        if (fin == std::string::npos) fin = t.size();
        if (fin > debut) r.push_back(t.substr(debut, fin - debut));
        debut = fin + 1;
    }
    return r;
}

// Towards a point: bearing, length when unset, target altitude.
void vers(codif_elem& e, const CLinePoint* p, bool longueur_toujours)
{
    e.gisement = gisement(e.pos, p->m_Pt);
    if (longueur_toujours || !pose(e.long1)) e.long1 = distance(e.pos, p->m_Pt);
    e.z_cible = p->m_Pt.z;
}

void ecrit_nom(_UENT* r, int code, const std::string& t)
{
    std::string copie = t;
    e_write(r, code, copie.data());
}

void ecrit_reel(_UENT* r, int code, double v) { e_write(r, code, &v); }

void ecrit_court(_UENT* r, int code, int v)
{
    const int16_t c = static_cast<int16_t>(v);
    e_write(r, code, &c);
}

double z_de(double z) { return z == _RVIDE ? 0 : z; }

// Makes the record in the drawing with the element's GEOCODE: 1 when made.
int fabrique(_UENT* r, const codif_elem& e)
{
    if (!e.geocode.empty()) xd_ecrit(r, "GEOCODE", e.geocode.c_str());
    return e_make(r) == 5100 ? 1 : 0;
}

_UENT* texte(const codif_elem& e, const std::string& chaine, const char* calque, double hauteur, int couleur,
             double largeur)
{
    _UENT* r = e_alloc(1, nullptr);
    if (!r) return nullptr;
    r->type = T_TEXT;
    ecrit_nom(r, 8, calque);
    ecrit_nom(r, 1, chaine);
    const double p[3] = {e.pos[0], e.pos[1], z_de(e.pos[2])};
    e_write(r, 10, p);
    if (pose(hauteur)) ecrit_reel(r, 40, hauteur);
    if (largeur > 0) ecrit_reel(r, 41, largeur);
    ecrit_court(r, 62, couleur);
    return r;
}

const CWauPage* page(int n)
{
    return static_cast<const CWauPage*>(static_cast<const CElement*>(codif_page(codif_contexte.jeu, n)));
}

int base_page(int n)
{
    const CWauPage* p = page(n);
    return p ? p->appel : 0;
}

void dessine_symbole(codif_elem& e);

// A symbol of the page drawn at a point with a bearing and a first length.
void symbole_annexe(const codif_elem& modele, int numero, const double p[3], double gis, double long1)
{
    codif_elem s;
    s.code = modele.code;
    s.geocode = modele.geocode;
    s.ligne = modele.ligne;
    s.genre = 2;
    std::memcpy(s.pos, p, sizeof s.pos);
    s.gisement = gis;
    s.long1 = long1;
    s.symbole = numero;
    dessine_symbole(s);
}

void dessine_symbole(codif_elem& e)
{
    wau_jeu* jeu = codif_contexte.jeu;
    long long n = e.symbole;
    if (n < 1000) n += base_page(codif_contexte.page_symboles);
    const CWauElement* s = n >= 0 && n <= 0x7FFFFFFF ? wau_element(jeu, WAU_SYMBOLE, static_cast<int>(n)) : nullptr;
    if (!s || !s->nom[0]) {
        codif_erreur(e, 8);
        return;
    }
    const std::string base = s->nom + 1;
    bool variantes[4] = {false, false, false, false};
    for (int k = 1; k <= 3; ++k) variantes[k] = wau_cherche(jeu, WAU_SYMBOLE, (std::to_string(k) + base).c_str(), 0);
    const bool l2 = pose(e.long2) && !std::isinf(e.long2);
    if (l2 && variantes[3]) e.nb_points = 3;
    else if ((pose(e.long1) || l2) && variantes[2] && e.nb_points < 2) e.nb_points = 2;
    int v = 0;
    for (int k = e.nb_points; k >= 1 && !v; --k)
        if (variantes[k]) v = k;
    for (int k = 1; k <= 3 && !v; ++k)
        if (variantes[k]) v = k;
    if (!v) {
        codif_erreur(e, 8);
        return;
    }
    if (!pose(e.long1)) e.long1 = 1.0;
    // Minus unset (a mirrored symbol without its own Y scale) is -inf.
    if (std::isinf(e.long2) && e.long2 < 0) e.long2 = -e.long1;
    else if (!pose(e.long2)) e.long2 = e.long1;
    _UENT* r = e_alloc(1, nullptr);
    if (!r) return;
    r->type = T_INSERT;
    ecrit_nom(r, 2, std::to_string(v) + base);
    ecrit_nom(r, 8, "0");
    e_wau_applique(r, jeu, 6, const_cast<CWauElement*>(s));
    if (r->e.c62 >= 0 && r->e.c62 <= 256) r->e.c62 = static_cast<int16_t>(r->e.c62 + 1000);
    const double p[3] = {e.pos[0], e.pos[1], z_de(e.pos[2])};
    e_write(r, 10, p);
    ecrit_reel(r, 50, pose(e.gisement) ? e.gisement : codif_contexte.dernier_gisement);
    ecrit_reel(r, 41, e.long1);
    ecrit_reel(r, 42, e.long2);
    ecrit_reel(r, 43, 1.0);
    if (e.direction == '5') ecrit_court(r, 370, 25);
    const int fait = fabrique(r, e);
    e_libere(&r);
    if (fait && !e.attribut.empty()) {
        cad::BlockReference* b = nullptr;
        if (cad::openObject(b, e_dernier_id, cad::OpenMode::Write) == cad::eOk) {
            for (const cad::ObjectId& a : b->attributeIds()) {
                cad::Attribute* at = nullptr;
                if (cad::openObject(at, a, cad::OpenMode::Write) != cad::eOk) continue;
                at->setTextString(sys::toUtf16(e.attribut));
                at->close();
                break;
            }
            b->close();
        }
    }
    const CWauElement* ps = codif_page(jeu, codif_contexte.page_symboles);
    if (fait && n == 197 && ps && std::strcmp(ps->nom, "SYMDRAVO") == 0)
        symbole_annexe(e, 28, e.pos, codif_contexte.dernier_gisement, _RVIDE);
}

void vertex(_UENT* r, double x, double y, double z, double renflement = 0, const char* forme = nullptr)
{
    _UENT* v = e_ajoute(2, r);
    if (!v) return;
    v->type = T_VERTEX;
    v->v.pt[0] = x;
    v->v.pt[1] = y;
    v->v.pt[2] = z;
    v->v.renflement = renflement;
    if (forme) e_write(v, 822, forme);
}

void dessine_ligne(codif_elem& e)
{
    if (!e.valide || e.no_ligne == 0 || !pose(e.gisement)) return;
    if (!pose(e.long1)) e.long1 = 1.0;
    if (std::isinf(e.long2) && e.long2 < 0) e.long2 = -e.long1;
    else if (!pose(e.long2)) e.long2 = e.long1;
    const double g = e.gisement, L = e.long1;
    const double z0 = z_de(e.pos[2]);
    double E[3] = {e.pos[0] + L * std::cos(g), e.pos[1] + L * std::sin(g), z0};
    if (e.direction && std::strchr("96321478", e.direction)) E[2] = 789.0;
    else if (pose(e.z_cible)) E[2] = e.z_cible;
    long long n = e.no_ligne;
    if (n < 1000) n += base_page(codif_contexte.page_lignes);
    const CWauElement* l =
        n >= 0 && n <= 0x7FFFFFFF ? wau_element(codif_contexte.jeu, WAU_LIGNE, static_cast<int>(n)) : nullptr;
    if (!l || !l->nom[0]) {
        codif_erreur(e, 9);
        return;
    }
    _UENT* r = e_alloc(1, nullptr);
    if (!r) return;
    r->type = T_POLYLINE;
    ecrit_nom(r, 8, "0");
    ecrit_nom(r, 6, l->nom);
    e_wau_applique(r, codif_contexte.jeu, 6, const_cast<CWauElement*>(l));
    if (e.E != 0) ecrit_reel(r, 42, e.E);
    const char* forme = e.premier_visible ? nullptr : "01";
    const double* p = e.pos;
    if (e.type_ligne == 'C') {
        const double t = std::tan(M_PI / 6);
        const double b2 = g + 2 * M_PI / 3, b3 = g - 2 * M_PI / 3;
        vertex(r, E[0], E[1], E[2], t, forme);
        vertex(r, p[0] + L * std::cos(b2), p[1] + L * std::sin(b2), z0, t);
        vertex(r, p[0] + L * std::cos(b3), p[1] + L * std::sin(b3), z0, t);
        ecrit_court(r, 70, 1);
    } else {
        vertex(r, p[0], p[1], z0, e.type_ligne == 'A' ? 0.1 : 0, forme);
        if (e.type_ligne == 'L' && e.D != 0) {
            const double droite = g - M_PI / 2;
            const double P1[3] = {p[0] + e.D * std::cos(droite), p[1] + e.D * std::sin(droite), z0};
            const double P2[3] = {P1[0] + L * std::cos(g), P1[1] + L * std::sin(g), z0};
            vertex(r, P1[0], P1[1], P1[2]);
            vertex(r, P2[0], P2[1], P2[2]);
            if (e.d_symbole) symbole_annexe(e, 38, p, std::atan2(E[1] - p[1], E[0] - p[0]), _RVIDE);
            if (e.d_lettre >= 1 && e.d_lettre <= 5)
                symbole_annexe(e, 189 + e.d_lettre, P2, std::atan2(P1[1] - P2[1], P1[0] - P2[0]),
                               std::hypot(P1[0] - P2[0], P1[1] - P2[1]));
        }
        vertex(r, E[0], E[1], E[2]);
        if (e.type_ligne == 'R') {
            const double gauche = g + M_PI / 2, W = e.long2;
            vertex(r, E[0] + W * std::cos(gauche), E[1] + W * std::sin(gauche), E[2]);
            vertex(r, p[0] + W * std::cos(gauche), p[1] + W * std::sin(gauche), z0);
            vertex(r, p[0], p[1], z0);
        }
    }
    if (_UENT* fin = e_ajoute(2, r)) fin->type = T_SEQEND;
    fabrique(r, e);
    e_libere(&r);
}

// The "/" fields of a line code, from the first "/".
void champs_ligne(codif_elem& e, const std::string& t, int mode)
{
    const size_t barre = t.find('/');
    if (barre == std::string::npos) return;
    size_t debut = barre + 1;
    while (debut <= t.size()) {
        size_t fin = t.find('/', debut);
        if (fin == std::string::npos) fin = t.size();
        const std::string f = t.substr(debut, fin - debut);
        debut = fin + 1;
        if (f.empty()) {
        } else if (f[0] == 'D') {
            std::string v = f.substr(1);
            double d = reel(v);
            if (d == 0 && !v.empty() && v[0] == 'S') {
                e.d_symbole = true;
                v.erase(0, 1);
            }
            if (!v.empty() && v[0] >= 'A' && v[0] <= 'E') {
                e.d_lettre = v[0] - 'A' + 1;
                v.erase(0, 1);
            }
            d = reel(v);
            if (!std::isfinite(d)) e.valide = false;
            else e.D = d;
        } else if (f[0] == 'E') {
            const double v = reel(f.substr(1));
            if (!std::isfinite(v)) e.valide = false;
            else if (v == 0) {
                if (mode & 1) codif_erreur(e, 1);
                else e.valide = false;
            } else e.E = v;
        } else if (f == "FD") {
            e.fd = true;
        } else if (f == "FF") {
            if (mode != 0) {
                const int k = codif_cherche_ligne(e.no_ligne_texte, codif_contexte.ligne - 1, -2);
                CLinePoint* p = k >= 1 ? point_ligne(k) : nullptr;
                if (!p) codif_erreur(e, 2);
                else vers(e, p, true);
            }
        } else if (f[0] == 'F') {
            if (mode != 0) {
                CLinePoint* p = point_nomme(f.substr(1).c_str());
                if (!p) codif_erreur(e, 3);
                else vers(e, p, true);
            }
        } else {
            const double v = reel(f);
            if (!std::isfinite(v)) e.valide = false;
            else if (v != 0) e.long1 = v;
        }
        if (fin == t.size()) break;
    }
}

}  // namespace

int codif_init()
{
    codif_ctx& c = codif_contexte;
    CDialParamCodif* p = g_pParamCodif;
    c.carnet = geomesure_carnet();
    c.points = geomesure_points();
    if (!p || !c.carnet || !c.points) return 0;
    vadud_acad_dessin()->InitSize(p->HauteurTexte() / 3);
    c.jeu = codif_jeu(p, true);
    if (!c.jeu) return 0;
    c.page_symboles = codif_page_numero(p->WS.c_str());
    c.page_lignes = codif_page_numero(p->WL.c_str());
    if (!codif_page(c.jeu, c.page_symboles)) {
        sys::messageBox(0, "Choisir une page de Symboles valide", "Géocodification", sys::MB_OK | sys::MB_ICONWARNING);
        return 0;
    }
    if (!codif_page(c.jeu, c.page_lignes)) {
        sys::messageBox(0, "Choisir une page de Lignes valide", "Géocodification", sys::MB_OK | sys::MB_ICONWARNING);
        return 0;
    }
    return 1;
}

int codif_intermediaire(CDialCodif* d, const std::vector<CLineCarnet*>* lignes)
{
    if (!codif_param_pret()) return 0;
    if (!codif_init()) {
        sys::messageBox(d ? d->hwnd() : 0, "Problème d'initialisation de la codif", "Géocodification",
                        sys::MB_OK | sys::MB_ICONWARNING);
        return 0;
    }
    CDialParamCodif* p = g_pParamCodif;
    const std::string fichier = codif_fichier_zone(p, p->zC.c_str()) + ".dwg";
    if (codif_zone_active(p->zC, fichier, "Geocodification Brute").empty()) {
        sys::messageBox(d ? d->hwnd() : 0, "Zone CI non créée", "Géocodification", sys::MB_OK | sys::MB_ICONWARNING);
        return 0;
    }
    int n = 0;
    if (lignes) {
        for (CLineCarnet* l : *lignes) {
            if (!l) continue;
            codif_contexte.ligne = l->m_Index;
            if (l->m_Index != 0) {
                codif_ligne(l);
                ++n;
            }
        }
    } else {
        const int total = codif_contexte.carnet->GetSize();
        if (d) d->Progression(0, total);
        for (int i = 0; i < total; ++i) {
            codif_contexte.ligne = i;
            codif_ligne(codif_contexte.carnet->At(static_cast<unsigned>(i)));
            ++n;
            if (d) d->Progression(i, -1);
        }
        if (d) d->Progression(0, -1);
    }
    codif_rafraichit(d);
    return n;
}

void codif_ligne(CLineCarnet* ligne)
{
    if (!ligne || !ligne->EstValide()) return;
    codif_contexte.textes = 0;
    std::vector<std::string> vus;
    for (const char* colonne : {"60", "62"})
        for (const std::string& partie : parties(ligne, colonne)) {
            bool deja = false;
            for (const std::string& v : vus) deja = deja || v == partie;
            if (deja) continue;
            vus.push_back(partie);
            codif_elem e = codif_elem_cree(ligne, colonne, partie);
            codif_interprete(e, 3);
        }
}

codif_elem codif_elem_cree(CLineCarnet* ligne, const char* colonne, const std::string& code)
{
    codif_elem e;
    e.code = code;
    e.ligne = ligne;
    char t[600];
    std::snprintf(t, sizeof t, "%s;%s;%s", ligne ? ligne->m_Nom : "", colonne, code.c_str());
    e.geocode = t;
    e.gisement = codif_contexte.dernier_gisement;
    return e;
}

void codif_interprete(codif_elem& e, int mode)
{
    std::string t = e.code;
    std::string original = e.code;
    STR::Majuscules(t.data());
    for (char& c : t)
        if (c == 'W') c = '/';
    for (char& c : original)
        if (c == 'w' || c == 'W') c = '/';
    if (t.empty() || t[0] != 'T') {
        std::string s, o;
        for (size_t i = 0; i < t.size(); ++i)
            if (t[i] != ' ') {
                s += t[i];
                o += original[i];
            }
        t = s;
        original = o;
    }
    if (!t.empty() && t[0] == '-') {
        e.moins = true;
        t.erase(0, 1);
        original.erase(0, 1);
    }
    CLinePoint* pt = e.ligne ? point_nomme(e.ligne->m_Nom) : nullptr;
    if (t.empty() || !pt) {
        e.genre = 0;
        return;
    }
    e.pos[0] = pt->m_Pt.x;
    e.pos[1] = pt->m_Pt.y;
    e.pos[2] = pt->m_Pt.z;
    CDialParamCodif* p = g_pParamCodif;
    const double sH = p ? p->HauteurTexte() : 0.5;

    if (t == "..") {
        if (CLinePoint* q = point_ligne(codif_contexte.ligne + 1)) {
            e.gisement = gisement(e.pos, q->m_Pt);
            codif_contexte.dernier_gisement = e.gisement;
        }
        return;
    }
    if (t[0] == '.' && t.size() > 1 && t.find_first_not_of("0123456789", 1) == std::string::npos) {
        bool trop = false;
        const long long n = entier(t.substr(1), &trop);
        if (!trop && (n != 0 || t == ".0") && n >= 0 && n <= 255) {
            e.genre = 1;
            e.couleur = static_cast<int>(n);
            if (mode & 1) codif_dessine(e);
            return;
        }
    }
    if (t.compare(0, 2, "0.") == 0) {
        bool trop = false;
        const long long n = entier(t.substr(2), &trop);
        if (trop) {
            if (mode & 1) codif_erreur(e, 4);
            e.valide = false;
            return;
        }
        e.genre = 4;
        e.page_croquis = static_cast<int>(n);
        e.long2 = sH;
        if (mode & 1) codif_dessine(e);
        return;
    }
    if (t[0] == 'T') {
        e.genre = 5;
        e.long2 = sH;
        const size_t barre = t.find('/');
        e.texte = barre == std::string::npos ? t : original.substr(barre + 1);
        const double g = (pose(e.gisement) ? e.gisement : 0) + 300 * kGrade;
        const double d = codif_contexte.textes * sH * 1.2;
        e.pos[0] += d * std::cos(g);
        e.pos[1] += d * std::sin(g);
        if (mode & 1) {
            ++codif_contexte.textes;
            codif_dessine(e);
        }
        return;
    }
    if (t[0] == 'L' || t[0] == 'A') {
        e.genre = 3;
        e.type_ligne = t[0];
        if (e.moins) e.premier_visible = false;
        const size_t sep = t.find_first_of(".*-/", 1);
        e.no_ligne_texte = t.substr(1, sep == std::string::npos ? std::string::npos : sep - 1);
        bool trop = false;
        long long n = entier(e.no_ligne_texte, &trop);
        if (!trop && n == 0 && e.no_ligne_texte.size() > 1) n = entier(e.no_ligne_texte.substr(1), &trop);
        if (trop) {
            if (mode & 1) codif_erreur(e, 9);
            e.valide = false;
            return;
        }
        e.no_ligne = static_cast<int>(n);
        if (sep == std::string::npos) e.valide = false;
        else if (mode & 2) {
            const size_t barre = t.find('/', sep);
            codif_options(e, t.substr(sep, barre == std::string::npos ? std::string::npos : barre - sep), mode);
        }
        champs_ligne(e, t, mode);
        if (!pose(e.long1)) {
            if (e.direction && std::strchr("96321478", e.direction)) e.long1 = 2.0;
            else e.valide = false;
        }
        if (mode & 1 && e.valide) codif_dessine(e);
        return;
    }
    if (!std::strchr("0123456789RC", t[0])) {
        if (mode & 1) codif_erreur(e, 4);
        e.valide = false;
        return;
    }
    if (t[0] == 'R' || t[0] == 'C') {
        e.genre = 3;
        e.type_ligne = t[0];
        t.erase(0, 1);
    } else {
        e.genre = 2;
    }
    // "/" beyond the second character of the code (the R or C counted).
    const size_t barre = t.find('/');
    if (barre != std::string::npos && barre + (e.genre == 3 ? 1 : 0) >= 2) {
        std::vector<std::string> f;
        size_t debut = 0;
        while (debut <= t.size()) {
            size_t fin = t.find('/', debut);
            if (fin == std::string::npos) fin = t.size();
            f.push_back(t.substr(debut, fin - debut));
            debut = fin + 1;
            if (fin == t.size()) break;
        }
        if (f.size() > 1 && !f[1].empty()) e.long1 = reel(f[1]);
        if (f.size() > 2 && !f[2].empty()) e.long2 = reel(f[2]);
        if ((pose(e.long1) && !std::isfinite(e.long1)) || (pose(e.long2) && !std::isfinite(e.long2))) e.valide = false;
        for (size_t i = 1; i < f.size(); ++i)
            if (!f[i].empty() && f[i][0] == 'A') e.attribut = f[i].substr(1);
    }
    size_t fin_no = t.find_first_of(".*/");
    if (fin_no == std::string::npos) fin_no = t.size();
    const std::string no = t.substr(0, std::min<size_t>(fin_no, 10));
    bool trop = fin_no > 10;
    long long n = entier(no, &trop);
    if (!trop && n == 0 && e.genre == 3 && no.size() > 1) n = entier(no.substr(1), &trop);
    trop = trop || fin_no > 10;
    if (trop) {
        if (mode & 1) codif_erreur(e, e.genre == 2 ? 8 : 9);
        e.valide = false;
        return;
    }
    if (e.genre == 2) e.symbole = static_cast<int>(n);
    else {
        e.no_ligne = static_cast<int>(n);
        e.no_ligne_texte = no;
    }
    if ((mode & 2) && fin_no < t.size() && t[fin_no] != '/') {
        const size_t b = t.find('/', fin_no);
        codif_options(e, t.substr(fin_no, b == std::string::npos ? std::string::npos : b - fin_no), mode);
    }
    if (e.genre == 2 && e.moins)
        e.long2 = pose(e.long2) ? -e.long2 : -std::numeric_limits<double>::infinity();
    if ((mode & 1) && e.valide) codif_dessine(e);
}

void codif_deux_points(codif_elem& e, const double p[3])
{
    e.gisement = std::atan2(p[1] - e.pos[1], p[0] - e.pos[0]);
    if (!pose(e.long1)) e.long1 = std::hypot(p[0] - e.pos[0], p[1] - e.pos[1]);
}

void codif_options(codif_elem& e, std::string o, int mode)
{
    codif_ctx& c = codif_contexte;
    e.direction = 0;
    int pas = 1;
    if (e.type_ligne == 'L' || e.type_ligne == 'A') {
        if (!o.empty() && o[0] == '-') o = "." + o;
        if (o.compare(0, 2, ".-") == 0) {
            pas = -1;
            o = ".." + o.substr(2);
        }
        if (o == ".") o = "..";
        if (o == ".0") {
            const int k = codif_cherche_ligne(e.no_ligne_texte, c.ligne + pas, pas);
            CLinePoint* p = k >= 0 ? point_ligne(k) : nullptr;
            if (!p) codif_erreur(e, 5);
            else vers(e, p, true);
            return;
        }
    }
    if (!o.empty() && o[0] == '.' && o.find('*') == std::string::npos) {
        if (o.compare(0, 2, ".-") == 0) {
            pas = -1;
            o = ".." + o.substr(2);
        }
        CLinePoint* P = point_ligne(c.ligne + pas);
        if (P) {
            e.gisement = gisement(e.pos, P->m_Pt);
            e.z_cible = P->m_Pt.z;
        }
        if (o.size() < 2 || o[1] != '.') {
            e.direction = o.size() > 1 ? o[1] : 0;
            if (e.direction == 'D') e.gisement = (pose(e.gisement) ? e.gisement : c.dernier_gisement) - 100 * kGrade;
            else if (e.direction == 'G') e.gisement = (pose(e.gisement) ? e.gisement : c.dernier_gisement) - 300 * kGrade;
            else if (e.direction == 'I') e.gisement = (pose(e.gisement) ? e.gisement : c.dernier_gisement) - 200 * kGrade;
            else {
                if (!pose(e.gisement)) e.gisement = c.dernier_gisement;
                const char* k = e.direction ? std::strchr(kPave, e.direction) : nullptr;
                if (k) e.gisement = c.dernier_gisement - (k - kPave) * 50 * kGrade;
            }
            return;
        }
        if (o.compare(0, 3, "...") == 0) {
            e.nb_points = 3;
            if (!P) {
                codif_erreur(e, 6);
                return;
            }
            const double pp[3] = {P->m_Pt.x, P->m_Pt.y, P->m_Pt.z};
            codif_deux_points(e, pp);
            CLinePoint* Q = point_ligne(c.ligne + 2 * pas);
            const double dx = P->m_Pt.x - e.pos[0], dy = P->m_Pt.y - e.pos[1];
            const double croix = Q ? dx * (Q->m_Pt.y - e.pos[1]) - dy * (Q->m_Pt.x - e.pos[0]) : 0;
            const double d = std::hypot(dx, dy);
            if (!Q || croix == 0 || d == 0) {
                codif_erreur(e, 7);
                return;
            }
            if (!pose(e.long2)) e.long2 = croix / d;
            return;
        }
        e.nb_points = 2;
        if (!P) {
            codif_erreur(e, 6);
            return;
        }
        const double pp[3] = {P->m_Pt.x, P->m_Pt.y, P->m_Pt.z};
        codif_deux_points(e, pp);
        return;
    }
    if (o.find('*') != std::string::npos) {
        std::vector<std::string> f;
        size_t debut = 0;
        while (debut <= o.size()) {
            size_t fin = o.find('*', debut);
            if (fin == std::string::npos) fin = o.size();
            f.push_back(o.substr(debut, fin - debut));
            debut = fin + 1;
            if (fin == o.size()) break;
        }
        CLinePoint* a = f.size() > 1 && !f[1].empty() ? point_nomme(f[1].c_str()) : nullptr;
        if (a) vers(e, a, true);
        CLinePoint* b = f.size() > 2 && !f[2].empty() ? point_nomme(f[2].c_str()) : nullptr;
        if (a && b) e.long2 = std::hypot(b->m_Pt.x - a->m_Pt.x, b->m_Pt.y - a->m_Pt.y);
    }
    (void)mode;
}

int codif_cherche_ligne(const std::string& numero, int debut, int direction)
{
    CLinesCarnet* carnet = codif_contexte.carnet;
    if (!carnet) return -1;
    const int pas = direction >= 0 ? 1 : -1;
    const int garde = codif_contexte.ligne;
    for (int i = debut; i >= 0 && i < carnet->GetSize(); i += pas) {
        CLineCarnet* l = carnet->At(static_cast<unsigned>(i));
        if (!l || !l->EstValide()) continue;
        for (const char* colonne : {"60", "62"})
            for (const std::string& partie : parties(l, colonne)) {
                codif_contexte.ligne = i;
                codif_elem e = codif_elem_cree(l, colonne, partie);
                codif_interprete(e, 0);
                codif_contexte.ligne = garde;
                if (e.genre == 3 && e.no_ligne_texte == numero && (direction != -2 || e.fd)) return i;
            }
    }
    return -1;
}

void codif_dessine(codif_elem& e)
{
    CDialParamCodif* p = g_pParamCodif;
    const double sH = p ? p->HauteurTexte() : 0.5;
    switch (e.genre) {
    case 1: {
        _UENT* r = e_alloc(1, nullptr);
        if (!r) return;
        r->type = T_POINT;
        ecrit_nom(r, 8, "PCOUL");
        const double q[3] = {e.pos[0], e.pos[1], z_de(e.pos[2])};
        e_write(r, 10, q);
        // Colour 0 (by block) is 1000 in a record, where 0 means none.
        const int couleur = e.couleur == 0 ? 1000 : e.couleur;
        ecrit_court(r, 62, couleur);
        fabrique(r, e);
        e_libere(&r);
        if (_UENT* t = texte(e, e.ligne ? e.ligne->m_Nom : "", "PCOUL", sH, couleur, 0)) {
            fabrique(t, e);
            e_libere(&t);
        }
        break;
    }
    case 2: dessine_symbole(e); break;
    case 3: dessine_ligne(e); break;
    case 4: {
        char t[40];
        std::snprintf(t, sizeof t, "Page %d", e.page_croquis);
        if (_UENT* r = texte(e, t, "PCROQUIS", e.long2, 256, 0)) {
            fabrique(r, e);
            e_libere(&r);
        }
        break;
    }
    case 5:
        if (_UENT* r = texte(e, e.texte, "0", e.long2, e.couleur ? e.couleur : 256, 0.8)) {
            fabrique(r, e);
            e_libere(&r);
        }
        break;
    default: break;
    }
}

void codif_erreur(codif_elem& e, int numero)
{
    e.valide = false;
    if (!pose(e.pos[0])) return;
    CDialParamCodif* p = g_pParamCodif;
    const double sH = p ? p->HauteurTexte() : 0.5;
    char t[700];
    std::snprintf(t, sizeof t, "Err=%d;Index=%d:%s", numero, codif_contexte.ligne, e.code.c_str());
    codif_elem x = e;
    x.genre = 5;
    x.texte = t;
    x.long2 = 2 * sH;
    x.couleur = 230;
    codif_dessine(x);
}
