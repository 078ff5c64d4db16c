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

namespace {

// Turns field-book codes into drawing entities in zone CI. codif_intermediaire checks the
// parameters, has codif_init fill the shared codif_contexte with tables, style set and page
// numbers, activates the zone, then hands each line to codif_ligne, which splits columns 60 and 62
// into codes and has them interpreted. codif_dessine draws one element according to its genre,
// through helpers that fill a record, tag it with its GEOCODE and make it. The drawing code reads
// codif_contexte without setting it up, so codif_init must have succeeded first. Unset reals hold
// _RVIDE, which is what pose tests.
bool pose(double v) { return v != _RVIDE; }

// The survey window's tables as the parser reads them.
class SourceGeomesure : public codif_source {
public:
    // Keeps plain pointers and owns neither table. Null tables are allowed: the count is then 0
    // and the lookups return null.
    SourceGeomesure(CLinesCarnet* c, CLinesPoints* p) : carnet(c), points(p) {}
    int nb_lignes() const override { return carnet ? carnet->GetSize() : 0; }
    bool ligne_valide(int i) const override
    {
        CLineCarnet* l = ligne(i);
        return l && l->EstValide();
    }
    const char* ligne_point(int i) const override
    {
        CLineCarnet* l = ligne(i);
        return l ? l->m_Nom : nullptr;
    }
    const char* ligne_code(int i, const char* colonne) const override
    {
        CLineCarnet* l = ligne(i);
        return l ? l->GetValuePtr(__Code(colonne)) : nullptr;
    }
    const CPoint3d* point(const char* nom) const override
    {
        CLinePoint* p = points && nom && *nom ? points->Find(nom) : nullptr;
        // A point without X or Y counts as missing, but one without Z is returned, so users of the
        // height must pass it through z_de.
        return p && p->m_Pt.x != _RVIDE && p->m_Pt.y != _RVIDE ? &p->m_Pt : nullptr;
    }

private:
    CLineCarnet* ligne(int i) const
    {
        // The sign is tested before the conversion; otherwise -1 would become a huge unsigned
        // index.
        return carnet && i >= 0 && i < carnet->GetSize() ? carnet->At(static_cast<unsigned>(i)) : nullptr;
    }
    CLinesCarnet* carnet;
    CLinesPoints* points;
};

// Starts empty and is later overwritten in place by codif_tables, so the address kept in
// codif_contexte.source stays valid.
SourceGeomesure source_geomesure(nullptr, nullptr);

void ecrit_nom(_UENT* r, int code, const std::string& t)
{
    // The copy provides a writable buffer to pass without touching the caller's text.
    std::string copie = t;
    e_write(r, code, copie.data());
}

void ecrit_reel(_UENT* r, int code, double v) { e_write(r, code, &v); }

void ecrit_court(_UENT* r, int code, int v)
{
    // Group codes such as 62, 70 and 370 hold 16-bit integers and the value is passed by address,
    // so the variable must have that width.
    const int16_t c = static_cast<int16_t>(v);
    e_write(r, code, &c);
}

double z_de(double z) { return z == _RVIDE ? 0 : z; }

// Makes the record in the drawing with the element's GEOCODE: 1 when made.
int fabrique(_UENT* r, const codif_elem& e)
{
    // The extended data goes into the record before the entity is made, so both arrive in the
    // drawing together. acad_vers_carnet later reads this GEOCODE to find the field-book line.
    // 5100 is the host's success code.
    if (!e.geocode.empty()) xd_ecrit(r, "GEOCODE", e.geocode.c_str());
    return e_make(r) == 5100 ? 1 : 0;
}

_UENT* texte(const codif_elem& e, const std::string& chaine, const char* calque, double hauteur, int couleur,
             double largeur)
{
    // The caller owns the returned record and must release it with e_libere. An unset height or a
    // width factor of 0 leaves its group out.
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

// Declared ahead because the two functions call each other: a symbol may add a companion symbol.
void dessine_symbole(codif_elem& e);

// A symbol of the page drawn at a point with a bearing and a first length.
void symbole_annexe(const codif_elem& modele, int numero, const double p[3], double gis, double long1)
{
    // Copies only what identifies the source, so the companion carries the same GEOCODE as its
    // model, but neither its attribute text nor its second length.
    codif_elem s;
    s.code = modele.code;
    s.geocode = modele.geocode;
    s.index = modele.index;
    s.point = modele.point;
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
    // Numbers below 1000 are relative to the chosen page: 12 on a page whose appel is 3000 becomes
    // 3012. The wide type keeps the addition from overflowing, and the range is tested before
    // narrowing.
    long long n = e.symbole;
    if (n < 1000) n += base_page(codif_contexte.page_symboles);
    const CWauElement* s = n >= 0 && n <= 0x7FFFFFFF ? wau_element(jeu, WAU_SYMBOLE, static_cast<int>(n)) : nullptr;
    if (!s || !s->nom[0]) {
        codif_erreur(e, 8);
        return;
    }
    const std::string base = s->nom + 1;
    bool variantes[4] = {false, false, false, false};
    // The first character of the name is replaced by 1, 2 or 3 to see which variants exist; a
    // symbol named "1ABC" is looked for as "1ABC", "2ABC" and "3ABC".
    for (int k = 1; k <= 3; ++k) variantes[k] = wau_cherche(jeu, WAU_SYMBOLE, (std::to_string(k) + base).c_str(), 0);
    const bool l2 = pose(e.long2) && !std::isinf(e.long2);
    // A given second length asks for the three-point variant; otherwise a given length asks for
    // the two-point one, each only if it exists.
    if (l2 && variantes[3]) e.nb_points = 3;
    else if ((pose(e.long1) || l2) && variantes[2] && e.nb_points < 2) e.nb_points = 2;
    int v = 0;
    // Takes the nearest variant at or below nb_points, then the lowest one that exists. With
    // nb_points 2 and only variants 1 and 3 present, 1 is chosen. nb_points indexes the array and
    // must not exceed 3.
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
    // The record can go now: the attribute step works on the inserted block, reached through
    // e_dernier_id, which must be read before another entity is made.
    e_libere(&r);
    if (fait && !e.attribut.empty()) {
        cad::BlockReference* b = nullptr;
        if (cad::openObject(b, e_dernier_id, cad::OpenMode::Write) == cad::eOk) {
            for (const cad::ObjectId& a : b->attributeIds()) {
                cad::Attribute* at = nullptr;
                if (cad::openObject(at, a, cad::OpenMode::Write) != cad::eOk) continue;
                at->setTextString(sys::toUtf16(e.attribut));
                at->close();
                // Only the first attribute that can be opened receives the text.
                break;
            }
            b->close();
        }
    }
    const CWauElement* ps = codif_page(jeu, codif_contexte.page_symboles);
    // The comparison uses n after the page base was added, while the companion's number 28 is
    // still relative to the page.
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
    // An element without a line number or a bearing is passed over silently; only an unknown line
    // style draws an error text.
    if (!e.valide || e.no_ligne == 0 || !pose(e.gisement)) return;
    if (!pose(e.long1)) e.long1 = 1.0;
    if (std::isinf(e.long2) && e.long2 < 0) e.long2 = -e.long1;
    else if (!pose(e.long2)) e.long2 = e.long1;
    const double g = e.gisement, L = e.long1;
    const double z0 = z_de(e.pos[2]);
    double E[3] = {e.pos[0] + L * std::cos(g), e.pos[1] + L * std::sin(g), z0};
    // strchr also finds the terminating zero, so an unset direction has to be excluded first.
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
        // A circle centred on the point is built from three arcs of 120 degrees. A bulge is the
        // tangent of a quarter of the arc's angle, here 30 degrees, and flag 1 in group 70 closes
        // the third arc.
        const double t = std::tan(M_PI / 6);
        const double b2 = g + 2 * M_PI / 3, b3 = g - 2 * M_PI / 3;
        vertex(r, E[0], E[1], E[2], t, forme);
        vertex(r, p[0] + L * std::cos(b2), p[1] + L * std::sin(b2), z0, t);
        vertex(r, p[0] + L * std::cos(b3), p[1] + L * std::sin(b3), z0, t);
        ecrit_court(r, 70, 1);
    } else {
        vertex(r, p[0], p[1], z0, e.type_ligne == 'A' ? 0.1 : 0, forme);
        if (e.type_ligne == 'L' && e.D != 0) {
            // A line with an offset goes round through two extra corners. From (0, 0) with bearing
            // 0, length 10 and D of 2 it passes (0, -2) and (10, -2) before ending at (10, 0); a
            // negative D goes to the left.
            const double droite = g - M_PI / 2;
            const double P1[3] = {p[0] + e.D * std::cos(droite), p[1] + e.D * std::sin(droite), z0};
            const double P2[3] = {P1[0] + L * std::cos(g), P1[1] + L * std::sin(g), z0};
            vertex(r, P1[0], P1[1], P1[2]);
            vertex(r, P2[0], P2[1], P2[2]);
            if (e.d_symbole) symbole_annexe(e, 38, p, std::atan2(E[1] - p[1], E[0] - p[0]), _RVIDE);
            // Letters 1 to 5 select symbols 190 to 194, placed at the far corner, turned back
            // towards the near one and scaled to the distance between them.
            if (e.d_lettre >= 1 && e.d_lettre <= 5)
                symbole_annexe(e, 189 + e.d_lettre, P2, std::atan2(P1[1] - P2[1], P1[0] - P2[0]),
                               std::hypot(P1[0] - P2[0], P1[1] - P2[1]));
        }
        vertex(r, E[0], E[1], E[2]);
        if (e.type_ligne == 'R') {
            // The rectangle lies to the left of the line: bearing 0, length 10 and width 4 give
            // (0, 0), (10, 0), (10, 4), (0, 4) and back to (0, 0). A negative width, as for a
            // mirrored element, puts it on the right.
            const double gauche = g + M_PI / 2, W = e.long2;
            vertex(r, E[0] + W * std::cos(gauche), E[1] + W * std::sin(gauche), E[2]);
            vertex(r, p[0] + W * std::cos(gauche), p[1] + W * std::sin(gauche), z0);
            vertex(r, p[0], p[1], z0);
        }
    }
    // The end marker must follow the last vertex, so no vertex may be added after it.
    if (_UENT* fin = e_ajoute(2, r)) fin->type = T_SEQEND;
    fabrique(r, e);
    e_libere(&r);
}

}  // namespace

void codif_tables(CLinesCarnet* carnet, CLinesPoints* points)
{
    codif_contexte.carnet = carnet;
    codif_contexte.points = points;
    source_geomesure = SourceGeomesure(carnet, points);
    codif_contexte.source = &source_geomesure;
}

int codif_init()
{
    codif_ctx& c = codif_contexte;
    CDialParamCodif* p = g_pParamCodif;
    c.carnet = geomesure_carnet();
    c.points = geomesure_points();
    if (!p || !c.carnet || !c.points) return 0;
    codif_tables(c.carnet, c.points);
    c.hauteur = p->HauteurTexte();
    vadud_acad_dessin()->InitSize(p->HauteurTexte() / 3);
    // The style set comes before the page checks, which look the two pages up in it. Both pages
    // are verified here, before any line is drawn.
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

// Returns the number of lines handed to codif_ligne, including those it ignores as invalid. 0
// therefore means either a failed start or nothing to do.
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
        CLinesCarnet* c = codif_contexte.carnet;
        for (CLineCarnet* l : *lignes) {
            if (!l) continue;
            // The line's position in the field book (its index when that
            // is where it stands).
            int i = l->m_Index;
            // The stored index is trusted only if the field book holds this very line there.
            // Otherwise a backward search by address follows, which ends at -1 for a line no
            // longer in the table.
            if (i < 0 || i >= c->GetSize() || c->At(static_cast<unsigned>(i)) != l)
                for (i = c->GetSize() - 1; i >= 0 && c->At(static_cast<unsigned>(i)) != l; --i) {
                }
            if (i < 0) continue;
            codif_contexte.ligne = i;
            if (i != 0) {
                codif_ligne(i);
                ++n;
            }
        }
    } else {
        const int total = codif_contexte.carnet->GetSize();
        if (d) d->Progression(0, total);
        for (int i = 0; i < total; ++i) {
            // Set before the line is processed, because codif_erreur prints it as the index in its
            // message.
            codif_contexte.ligne = i;
            codif_ligne(i);
            ++n;
            if (d) d->Progression(i, -1);
        }
        if (d) d->Progression(0, -1);
    }
    codif_rafraichit(d);
    return n;
}

void codif_ligne(int index)
{
    const codif_source* s = codif_contexte.source;
    if (!s || !s->ligne_valide(index)) return;
    codif_contexte.textes = 0;
    // The list covers one line's two columns, so a code written in both 60 and 62 is drawn once,
    // while the same code on another line is drawn again.
    std::vector<std::string> vus;
    for (const char* colonne : {"60", "62"})
        for (const std::string& partie : codif_parties(index, colonne)) {
            bool deja = false;
            for (const std::string& v : vus) deja = deja || v == partie;
            if (deja) continue;
            vus.push_back(partie);
            codif_elem e = codif_elem_cree(index, colonne, partie);
            codif_interprete(e, 3);
        }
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
        // The point's name is a second entity with the same GEOCODE and colour, so picking either
        // one leads back to the line.
        if (_UENT* t = texte(e, e.point, "PCOUL", sH, couleur, 0)) {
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
        // In genres 4 and 5 the field long2 serves as the text height, not as a length.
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

// Marks the element invalid, which makes dessine_ligne refuse it, and writes a text such as
// "Err=8;Index=14:" followed by the code at the point. The copy keeps the GEOCODE, so the message
// can be traced to its line. Drawing it cannot come back here, because genre 5 raises no error.
// Without a position the element is only marked.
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
