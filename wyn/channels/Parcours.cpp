// The canonical enumeration of a record's codes, the element printer and
// the copies of records into and out of coded-value lists.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fundal/geometry/Mat3D.h"
#include "fundal/geometry/angles.h"
#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Proprietes.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/script/B2cListes.h"
#include "wyn/vectorbase/XData.h"

// Turns a record into a run of calls to a callback, each with a code, a value and a type, and uses
// that one enumeration for DXF output, printing and coded lists. e_parcourt handles one record and
// e_sparcourt a chain; both go through parcourt, which picks principal, vertex or calcul by the
// record's genre. The small callbacks at the end receive the calls, while e_depuis_liste goes the
// other way and writes listed values back. This pointer is shared state: parcourt compares the
// callback with it to know that a DXF file is being written.
e_rappel e_ecrivain_dxf = d_putes_rappel;

namespace {

// Null is accepted and counts as not alive, so links such as r->proprio can be passed without a
// test.
bool vivant(const _UENT* r)
{
    return r && r->marque == MARQUE_VIVANT;
}

// The applications whose raw data go to DXF files, between commas.
std::string g_applis;
// True while g_applis can be reused; e_applis_dxf_raz clears it so that the next call reads the
// setting again.
bool g_applisLues = false;

// The list starts and ends with a comma, so a search for ",NAME," matches whole names and not
// parts of one. With APPLIS set to "ABC,DEF" the result is ",WYN,KRB,RERERI,ABC,DEF,". The
// searched name goes through the same STR::Majuscules call as the list, so both sides are compared
// in the same form.
const std::string& applisDxf()
{
    if (!g_applisLues) {
        char applis[512] = "";
        // A result below 1 counts as no setting, and the three built-in names remain.
        if (DOS::Gets_ini("TAVIK", "ACAD", "LR", "APPLIS", applis, sizeof applis) < 1) applis[0] = 0;
        g_applis = ",WYN,KRB,RERERI,";
        g_applis += applis;
        g_applis += ',';
        STR::Majuscules(g_applis.data());
        g_applisLues = true;
    }
    return g_applis;
}

// One enumeration under way: the callback and its count.
struct Passe {
    e_rappel rappel;
    void* contexte;
    // Counts calls to the callback, the list markers included, and not records.
    int n = 0;
    // Type 0 means that the type is looked up from the code. The callback's result is ignored, so
    // a callback cannot stop an enumeration. The values passed are often locals or parameters, so
    // a callback has to copy what it wants to keep.
    void operator()(int code, const void* valeur, int type = 0)
    {
        if (!type) type = dxf_code_type(code);
        rappel(code, valeur, type, contexte);
        ++n;
    }
    void reel(int code, double v, int type = 0) { operator()(code, &v, type); }
    // Narrows to 16 bits first, because receivers such as liste_dump copy two bytes from the
    // address for a short.
    void court(int code, int v)
    {
        const int16_t c = static_cast<int16_t>(v);
        operator()(code, &c);
    }
    void entier(int code, int32_t v) { operator()(code, &v); }
    void point(int code, const double* p, int type = 0)
    {
        double c[3];
        std::memcpy(c, p, sizeof c);
        operator()(code, c, type);
    }
    // A null, dead or genre 0 record gives the handle 0:0, so the code still goes out at the end
    // of a chain.
    void poignee(int code, const _UENT* r)
    {
        ent_handle h = {0, 0};
        if (r && vivant(r) && r->genre != 0) eh_pose(h, r);
        operator()(code, h);
    }
};

// Copies the bytes instead of dereferencing, so the read does not depend on the field's alignment.
double lu(const double* champ)
{
    double v;
    std::memcpy(&v, champ, sizeof v);
    return v;
}

// _RVIDE marks a value that was not set; zero is a set value, and callers that want to drop it
// test for it separately.
bool pose(double v)
{
    return v != _RVIDE;
}

// The order is fixed: the extra codes, one -3 marker, then for each application its name as 1001,
// its raw data and its key and value pairs. Without applications no -3 is sent.
void extraEtXdata(Passe& p, _UENT* r, bool dxf)
{
    for (cad::ResBuf* e = liste_tete(r->e.extra); e; e = e->rbnext) {
        // The list's end node is internal and must not reach the callback as a code.
        if (e->restype == CODE_FIN_LISTE) continue;
        p(e->restype, uval_rbval(e->restype, &e->resval));
    }
    if (!r->e.applis) return;
    p(-3, nullptr, -3);
    const char separateur = variables_generales.XDS;
    for (XdAppli* a = r->e.applis; a; a = a->suivant) {
        // One byte more than is copied, so a name that fills all 21 bytes still ends with a zero.
        char nom[22];
        std::memcpy(nom, a->nom, 21);
        nom[21] = 0;
        p(1001, nom);
        // Outside DXF the raw data always go out. In DXF they go out only for applications named
        // in applisDxf, while the pairs below are sent in both cases.
        bool brut = !dxf;
        if (dxf) {
            std::string n = ",";
            n += nom;
            n += ',';
            STR::Majuscules(n.data());
            brut = applisDxf().find(n) != std::string::npos;
        }
        if (brut)
            for (cad::ResBuf* e = liste_tete(a->brut); e; e = e->rbnext) {
                if (e->restype == CODE_FIN_LISTE) continue;
                p(e->restype, uval_rbval(e->restype, &e->resval));
            }
        // Each pair becomes one string: key K1, value 5 and a separator ':' give "K1:5".
        for (XdCle* k = a->premiere; k; k = k->suivant) {
            std::string t = k->cle;
            t += separateur;
            t += k->valeur;
            p(1000, t.c_str());
        }
    }
}

// Sends the codes of a genre 1 record. It is not read-only: an empty layer is filled in, and a
// polyline's elevation may be stored in its first point. Most fields are left out when empty or
// unset, so the number of codes varies with the record.
void principal(Passe& p, _UENT* r, int mode, int avec_tags, int options, bool dxf)
{
    UENT_principal& e = r->e;
    if (avec_tags && r->numero) p.court(870, r->numero);
    if (e.handle[0] && options != 1) p(5, e.handle);
    // The default layer "0" is written into the record itself, so that code 8 always has a value.
    if (!e.calque[0]) std::strcpy(e.calque, "0");
    p(8, e.calque);
    if (e.ltype[0]) p(6, e.ltype);
    if (e.bloc[0]) p(2, e.bloc);
    if (e.style[0]) p(7, e.style);
    const double elevation = lu(&e.reels[0]);
    if (r->type == T_POLYLINE) {
        // A polyline with no elevation still sends 38 as 0. Otherwise, if the first point is
        // unset, the elevation becomes its z and leaves with code 10 below: elevation 12.5 gives
        // the point 0,0,12.5 and no code 38. The point stays in the record afterwards.
        if (!pose(elevation) || elevation == 0) {
            p.reel(38, 0.0);
        } else if (!pose(lu(&e.pts[0][0]))) {
            const double pt[3] = {0, 0, elevation};
            std::memcpy(e.pts[0], pt, sizeof pt);
        }
    } else if (pose(elevation) && elevation != 0) {
        p.reel(38, elevation);
    }
    const double epaisseur = lu(&e.reels[1]);
    if (pose(epaisseur) && epaisseur != 0) p.reel(39, epaisseur);
    if (pose(e.echelle_lt) && e.echelle_lt != 0) p.reel(48, e.echelle_lt);
    // Text types send code 1 even without a text, as an empty string; other types leave it out.
    if (e.texte) p(1, e.texte);
    else if (r->type == T_TEXT || r->type == T_ATTRIB || r->type == T_MTEXT) p(1, "");
    for (int i = 0; i < 4; ++i)
        if (pose(lu(&e.pts[i][0]))) p.point(10 + i, e.pts[i], cad::RTPOINT);
    // The third row of the rotation is the frame's z axis, which DXF carries as 210, the extrusion
    // direction.
    if (e.repere) p.point(210, e.repere->m_Rot[2]);
    // Index 2 gives code 40 and index 5 gives 43; indexes 0 and 1 went out above as 38 and 39.
    // Unlike those, a zero is sent here and only an unset value is skipped.
    for (int i = 2; i < 6; ++i)
        if (pose(lu(&e.reels[i]))) p.reel(38 + i, lu(&e.reels[i]));
    if (pose(lu(&e.angles[0]))) p.reel(50, lu(&e.angles[0]), cad::RTORINT);
    if (pose(lu(&e.angles[1]))) p.reel(51, lu(&e.angles[1]), cad::RTANG);
    (void)mode;
    // A colour of 0 means none of its own; option bit 1 then sends 256, which is "by layer" in
    // AutoCAD.
    if (e.c62) p.court(62, e.c62);
    else if (options & 1) p.court(62, 256);
    if (e.c63) p.court(63, e.c63);
    if (e.c66) p.court(66, e.c66);
    // Three rules for code 70: the types listed first do not send it, an attribute sends it even
    // when 0, and the others send it only when it is not 0.
    switch (r->type) {
    case T_LINE: case T_POINT: case T_CIRCLE: case T_ARC: case T_TEXT: case T_SEQEND:
    case T_SHAPE: case T_SOLID: case T_ELLIPSE: case T_MTEXT:
        break;
    case T_ATTRIB: p.court(70, e.c70[0]); break;
    default:
        if (e.c70[0]) p.court(70, e.c70[0]);
    }
    for (int i = 1; i < 6; ++i)
        if (e.c70[i]) p.court(70 + i, e.c70[i]);
    for (int i = 0; i < 2; ++i)
        if (e.c90[i]) p.entier(90 + i, e.c90[i]);
    extraEtXdata(p, r, dxf);
}

// A vertex takes its layer and colour from the owning record, and its line type too when it has
// none. The owner counts only if the vertex has a predecessor and the owner is a live genre 1
// record; without one those codes are left out, apart from the 256 of option bit 1.
void vertex(Passe& p, _UENT* r, int mode, int avec_tags, int options, bool dxf)
{
    UENT_vertex& v = r->v;
    _UENT* m = r->precedent && vivant(r->proprio) && r->proprio->genre == 1 ? r->proprio : nullptr;
    if (avec_tags && r->numero) p.court(870, r->numero);
    if (m && m->e.calque[0]) p(8, m->e.calque);
    const char* lt = v.ltype[0] ? v.ltype : m ? m->e.ltype : "";
    if (*lt) p(6, lt);
    // Thickness and width are stored in hundred-thousandths: 250000 goes out as 2.5.
    if (v.epaisseur) p.reel(39, v.epaisseur / 100000.0);
    // The end of a sequence has no geometry, so it stops after the inherited codes.
    if (r->type == T_SEQEND) return;
    if (pose(lu(&v.pt[0]))) {
        p.point(10, v.pt);
        // Mode bit 4 repeats the vertex's z as an elevation.
        if (mode & 4) p.reel(38, lu(&v.pt[2]));
    }
    if (dxf) {
        const double w = v.largeur / 100000.0;
        // For DXF, width, shape and qualifier share one number: the width is cut to hundredths,
        // the shape takes the thousandths and the qualifier the ten-thousandths. Width 0.25, shape
        // 3 and qualifier 2 give 0.2532. The digits stay apart only while both are from 0 to 9.
        // The 0.00005 guards the floor against rounding: 0.29 * 100 falls just below 29 in a
        // double and would otherwise become 28.
        const double l = std::floor(w * 100 + 0.00005) / 100 + v.forme / 1000.0 + v.qualificatif / 10000.0;
        if (l != 0) {
            p.reel(40, l);
            p.reel(41, l);
        }
    } else {
        if (v.largeur) p.reel(40, v.largeur / 100000.0);
        // Outside DXF the two small values travel as a pair of bytes under 857, with the type
        // given explicitly, and the width keeps its full precision.
        if (v.forme || v.qualificatif) {
            const uint8_t f[2] = {v.forme, v.qualificatif};
            p(857, f, RTFORMES);
        }
    }
    if (lu(&v.renflement) != 0) p.reel(42, lu(&v.renflement));
    const int couleur = m ? m->e.c62 : 0;
    if (couleur) p.court(62, couleur);
    else if (options & 1) p.court(62, 256);
    // Bit 15 is held back from the output; e_sparcourt reads it as the mark that a polyline is
    // split at this vertex.
    const int drapeaux = v.drapeaux & 0x7FFF;
    if (drapeaux) p.court(70, drapeaux);
}

// Zero reals and angles are skipped here, whereas points are skipped when their x is unset. The
// tags, including a zero record number, go out only on request.
void calcul(Passe& p, _UENT* r, int avec_tags)
{
    UENT_calcul& c = r->c;
    if (avec_tags) {
        p.court(812, c.tag1);
        p.court(813, c.tag2);
        p.court(870, r->numero);
    }
    for (int i = 0; i < 4; ++i) {
        // A polyline's first point is not sent for this genre.
        if (i == 0 && r->type == T_POLYLINE) continue;
        if (pose(lu(&c.pts[i][0]))) p.point(10 + i, c.pts[i], cad::RTPOINT);
    }
    for (int i = 0; i < 5; ++i)
        if (lu(&c.reels[i]) != 0) p.reel(40 + i, lu(&c.reels[i]));
    if (lu(&c.angles[0]) != 0) p.reel(50, lu(&c.angles[0]));
    if (lu(&c.angles[1]) != 0) p.reel(51, lu(&c.angles[1]));
}

// Returns the number of calls made for this record, markers included, and 0 when the record is
// dead or of another genre.
int parcourt(_UENT* r, Passe& p, int mode, int avec_tags, int options)
{
    if (!vivant(r) || (r->genre != 1 && r->genre != 2 && r->genre != 4)) return 0;
    // A genre 4 record whose tag2 is zero or negative is left out unless the tags were asked for.
    if (r->genre == 4 && r->c.tag2 <= 0 && !avec_tags) return 0;
    const int avant = p.n;
    const bool dxf = e_ecrivain_dxf && p.rappel == e_ecrivain_dxf;
    if (mode == 2) p(cad::RTLB, nullptr, cad::RTLB);
    p(0, e_read(r, 0));
    // Mode 2 puts each record between RTLB and RTLE and adds its own handle as 800 and the next
    // record's as 802. e_depuis_liste relies on 800 to find the record to write to.
    if (mode == 2) {
        p.poignee(800, r);
        p.poignee(802, r->suivant);
    }
    switch (r->genre) {
    case 1: principal(p, r, mode, avec_tags, options, dxf); break;
    case 2: vertex(p, r, mode, avec_tags, options, dxf); break;
    default: calcul(p, r, avec_tags); break;
    }
    if (mode == 2) p(cad::RTLE, nullptr, cad::RTLE);
    return p.n - avant;
}

// The condition for going on along a chain: it ends at a null, dead or genre 0 record.
bool chaineVivante(const _UENT* x)
{
    return x && vivant(x) && x->genre != 0;
}

}  // namespace

void e_applis_dxf_raz()
{
    g_applisLues = false;
}

int e_parcourt(_UENT* r, e_rappel rappel, int mode, int avec_tags, int options, void* contexte)
{
    if (!rappel) return 0;
    Passe p{rappel, contexte};
    return parcourt(r, p, mode, avec_tags, options);
}

// Enumerates the chain from r, up to the absolute value of nombre in records, and returns the
// total number of calls. A polyline is sent as one or more complete polylines, each with its own
// header, vertices and end of sequence. A negative nombre also allows splitting where the line
// type changes.
int e_sparcourt(_UENT* r, e_rappel rappel, int mode, int nombre, int avec_tags, int options, void* contexte)
{
    if (!rappel || !vivant(r)) return 0;
    Passe p{rappel, contexte};
    const int maxi = nombre < 0 ? -nombre : nombre;
    int passes = 0;
    auto passe = [&](_UENT* x) {
        // Counts records handed over, even those for which parcourt sends nothing. A polyline
        // header or a vertex repeated by a split counts again.
        if (passes >= maxi) return false;
        ++passes;
        parcourt(x, p, mode, avec_tags, options);
        return true;
    };
    if (r->genre != 1 || r->type != T_POLYLINE) {
        for (_UENT* x = r; chaineVivante(x); x = x->suivant)
            if (!passe(x)) break;
        return p.n;
    }
    std::vector<_UENT*> sommets;
    _UENT* seqend = nullptr;
    for (_UENT* x = r->suivant; chaineVivante(x); x = x->suivant) {
        if (x->type == T_SEQEND) seqend = x;
        else if (x->genre == 2) sommets.push_back(x);
    }
    char propre[32];
    // r's own line type is overwritten for each run, so it is kept here and put back after the
    // loop.
    std::memcpy(propre, r->e.ltype, sizeof propre);
    // Splitting by line type also needs a first vertex with a line type of its own.
    const bool parType = nombre < 0 && !sommets.empty() && sommets[0]->v.ltype[0];
    auto effectif = [&](const _UENT* v) { return v->v.ltype[0] ? v->v.ltype : propre; };
    size_t debut = 0;
    bool fini = false;
    // Each turn sends one run. With vertices 0 to 4 and bit 15 on vertex 2, the first run is 0 to
    // 2 and the second 2 to 4: the vertex at a split is sent twice, so the pieces join. Without
    // vertices the loop runs once and sends the header and the end of sequence.
    while (!fini) {
        char type[32];
        std::memcpy(type, sommets.empty() ? propre : effectif(sommets[debut]), sizeof type);
        size_t fin = debut + 1;
        // The last vertex is not tested, since no run could start from it; the loop then stops
        // with fin on it.
        for (; fin + 1 < sommets.size(); ++fin) {
            if (sommets[fin]->v.drapeaux & 0x8000) break;
            if (parType && std::strncmp(effectif(sommets[fin]), type, sizeof type) != 0) break;
        }
        if (fin >= sommets.size()) fin = sommets.empty() ? 0 : sommets.size() - 1;
        // The header carries the run's line type, and vertices and the end of sequence without one
        // inherit it through their owner.
        std::memcpy(r->e.ltype, type, sizeof type);
        if (!passe(r)) break;
        for (size_t i = debut; i <= fin && i < sommets.size(); ++i)
            if (!passe(sommets[i])) {
                fini = true;
                break;
            }
        if (!fini && seqend && !passe(seqend)) fini = true;
        if (fin + 1 >= sommets.size()) fini = true;
        // The next run starts on the vertex that ended this one.
        debut = fin;
    }
    // Reached also when the record limit stops the loop, so r gets its line type back in both
    // cases.
    std::memcpy(r->e.ltype, propre, sizeof propre);
    return p.n;
}

namespace {

// Runs f with _print set to dpri, so that what liste_dump writes goes there.
template <class F>
int avecDpri(F&& f)
{
    ImpressionSauvee garde;
    _print = dpri;
    return f();
}

}  // namespace

int e_imp(_UENT* r)
{
    if (!rec_type(r, 124)) return 0;
    return avecDpri([&] { return e_parcourt(r, e_puits_imprime, 1, 1, 0); });
}

// Prints the chain with each record bracketed and its tags shown, for at most 5000 records.
int e_simp(_UENT* r)
{
    if (!rec_type(r, 124)) return 0;
    return avecDpri([&] { return e_sparcourt(r, e_puits_imprime, 2, 5000, 1, 0); });
}

namespace {
// Survives between calls, since each call of liste_dump sees a single code.
int g_codePrecedent = 0;

// Writes the highest bit first, so 5 gives 0000000000000101; t needs 17 bytes for the digits and
// the final zero.
void binaire16(char* t, unsigned v)
{
    for (int i = 15; i >= 0; --i) *t++ = (v >> i) & 1 ? '1' : '0';
    *t = 0;
}
}  // namespace

void liste_dump(int code, const void* position, const void* valeur)
{
    int taille = 0;
    const int type = dxf_code_type(code, &taille);
    // A blank line separates records: going from code 62 to code 0 prints one, going from 0 to 8
    // does not.
    if (code < g_codePrecedent && code < 1) _print("\n");
    g_codePrecedent = code;
    char t[2200];
    snprintf_c(t, 200, "\npos = %10p code = %-4d l = %-3d ", position, code, taille);
    std::string s = t;
    auto ajoute = [&](const char* format, auto... v) {
        snprintf_c(t, sizeof t, format, v...);
        s += t;
    };
    if (code == -999) {
        s += "\n";
    } else if (code == -3) {
        s += " ***** début d'application *****";
    } else if (code == -1) {
        // A missing value is normal for the four marker types, which go on to the switch; for
        // other types nothing may be read, so the line ends here.
        s += " **********";
    } else if (!valeur && type != cad::RTNONE && type != cad::RTLB && type != cad::RTLE && type != cad::RTDOTE) {
        s += " INCONNU ";
    } else {
        switch (type) {
        // The first two bytes hold the length and the data follow. The bytes are shown only for
        // lengths 1 to 9.
        case RTBIN_CODEE: {
            int16_t n;
            std::memcpy(&n, valeur, 2);
            ajoute(" BINAIRE de = %d octets :", n);
            if (n > 0 && n < 10) {
                const auto* o = static_cast<const unsigned char*>(valeur) + 2;
                for (int i = 0; i < n; ++i) ajoute(" %02X", o[i]);
            }
            break;
        }
        case cad::RTNONE: s += " RTNONE "; break;
        case cad::RTREAL: {
            double v;
            std::memcpy(&v, valeur, 8);
            // An unset real prints nothing after the header.
            if (v != _RVIDE) ajoute(" REAL   = %.6f", v);
            break;
        }
        case cad::RTPOINT:
        case cad::RT3DPOINT: {
            double p[3];
            std::memcpy(p, valeur, sizeof p);
            if (p[0] == _RVIDE) s += " POINT NUL (non initialise)";
            else ajoute(" POINT  = %.4f,%.4f,%.4f", p[0], p[1], p[2]);
            break;
        }
        case cad::RTSHORT:
        case RTBITS: {
            int16_t v;
            std::memcpy(&v, valeur, 2);
            // Flag values, and code 70 as well, are also shown bit by bit.
            const bool dg = code == 851 || code == RTBITS || type == RTBITS;
            ajoute(dg ? " DGINFO = %d  " : " SHORT  = %d  ", v);
            if (code == 70 || dg) {
                char b[17];
                binaire16(b, static_cast<uint16_t>(v));
                s += b;
            }
            break;
        }
        case cad::RTANG:
        case cad::RTORINT: {
            double v;
            std::memcpy(&v, valeur, 8);
            ajoute(" ANGLE  = %.6f", v);
            break;
        }
        case cad::RTSTR: {
            const char* c = static_cast<const char*>(valeur);
            const size_t n = std::strlen(c);
            if (n == 0) {
                s += " ***** chaîne vide *****";
            } else {
                ajoute(" STR[%d]=", static_cast<int>(n));
                // The text is appended directly, cut at 2000 characters, while the length printed
                // before it is the full one.
                s.append(c, n < 2000 ? n : 2000);
            }
            break;
        }
        case cad::RTENAME: {
            int64_t h[2];
            std::memcpy(h, valeur, sizeof h);
            // Shows the low 24 bits of each half, and in brackets bits 8 to 15 of the first half:
            // 123456 in hexadecimal gives [52].
            ajoute(" ENAME  = %06X:%06X  [%d] ", static_cast<unsigned>(h[0] & 0xFFFFFF),
                   static_cast<unsigned>(h[1] & 0xFFFFFF), static_cast<int>((h[0] >> 8) & 0xFF));
            break;
        }
        case cad::RTLONG: {
            int32_t v;
            std::memcpy(&v, valeur, 4);
            ajoute(" LONG   = %ld", static_cast<long>(v));
            break;
        }
        case cad::RTLB: s += " RTLB "; break;
        case cad::RTLE: s += " RTLE "; break;
        case cad::RTDOTE: s += " RTDOTE "; break;
        case RTFLOAT: {
            float v;
            std::memcpy(&v, valeur, 4);
            ajoute(" FLOAT  = %.6f", static_cast<double>(v));
            break;
        }
        case RTZONE: {
            uint32_t v;
            std::memcpy(&v, valeur, 4);
            ajoute(" ZONE   = %X ", v);
            break;
        }
        case RTZONEDG: {
            uint32_t v[2];
            std::memcpy(v, valeur, 8);
            ajoute(" ZONE DG= %X:%X ", v[0], v[1]);
            break;
        }
        case RTFORMES: {
            const auto* f = static_cast<const uint8_t*>(valeur);
            ajoute(" TEFS   = %d %d", f[0], f[1]);
            break;
        }
        default: s += " INCONNU ";
        }
    }
    // The text passes as an argument and not as the format, so a % inside a value is printed as it
    // is.
    _print("%s", s.c_str());
}

// --- Copies into and out of lists.

namespace {

int ajouteListe(int code, const void* valeur, int type, void* contexte)
{
    liste_ajoute(static_cast<liste_codee*>(contexte), code, valeur, type, 0);
    return 1;
}

// The value of a code as liste_ajoute takes it: 330 and 370 are read as
// values, not addresses.
const void* valeurLue(_UENT* r, int code, void* tampon)
{
    void* v = e_read(r, code);
    // For these two codes the pointer itself carries the number, so it is stored in tampon, in 8
    // bytes for 330 and 2 for 370. The result is therefore not null even when the number is 0, and
    // codesRecord takes the code as found.
    if (r->genre == 1 && (code == 330 || code == 370)) {
        if (code == 330) {
            const int64_t id = reinterpret_cast<int64_t>(v);
            std::memcpy(tampon, &id, 8);
        } else {
            const int16_t c = static_cast<int16_t>(reinterpret_cast<intptr_t>(v));
            std::memcpy(tampon, &c, 2);
        }
        return tampon;
    }
    return v;
}

// An empty value of a code's type: zeros, a point with an empty x.
const void* valeurVide(int code, void* tampon)
{
    // The buffer must have at least 32 bytes; that covers a point's 24.
    std::memset(tampon, 0, 32);
    const int type = dxf_code_type(code);
    // Marking x is enough, because the tests for an unset point look at x alone.
    if (type == cad::RTPOINT || type == cad::RT3DPOINT) std::memcpy(tampon, &_RVIDE, 8);
    return tampon;
}

// Codes of a record into l: 1 for mode 0 when a listed code was found
// (the copy stops there), else 0.
int codesRecord(liste_codee* l, _UENT* r, int mode, const short* codes, int options)
{
    if (mode == 2) liste_ajoute(l, cad::RTLB, nullptr, cad::RTLB, 0);
    // The list of codes ends at -10, so that value must be present.
    for (const short* c = codes; *c != -10; ++c) {
        // -9 stands for the whole enumeration at this place in the list. In mode 2 it runs as mode
        // 1, because the brackets are already written here and would otherwise be doubled.
        if (*c == -9) {
            e_parcourt(r, ajouteListe, mode == 2 ? 1 : mode, 0, options, l);
            continue;
        }
        alignas(8) unsigned char tampon[32];
        const void* v = valeurLue(r, *c, tampon);
        if (v) {
            if (mode == 0) return 1;
            if (*c == 1000 || *c == 1001) {
                // The record's extended data come back as a list of their own.
                liste_codee* x = static_cast<liste_codee*>(const_cast<void*>(v));
                // The list received is handed to liste_xdata and then freed here; LISTE_BASIC is a
                // marker and not a list to free.
                if (x != LISTE_BASIC) {
                    liste_xdata(l, x);
                    liste_free(x);
                }
                continue;
            }
            liste_ajoute(l, *c, v, 0, 0);
        } else {
            // A code without a value still gets an entry, so the list keeps one place for it.
            liste_ajoute(l, *c, valeurVide(*c, tampon), 0, 0);
        }
    }
    if (mode == 2) liste_ajoute(l, cad::RTLE, nullptr, cad::RTLE, 0);
    return 0;
}

// Without codes the whole record or chain is enumerated; with codes, each record gives just those.
// Null comes back for a dead or genre 0 record, a mode outside 0 to 3, a list that could not be
// created, or a listed code found in mode 0.
liste_codee* versListe(liste_codee* l, _UENT* r, int mode, const char* texte, int nombre, bool chaine,
                       int options)
{
    if (!vivant(r) || r->genre == 0 || mode < 0 || mode > 3) return nullptr;
    // Remembers whether the list was made here, because only then may it be freed on an early
    // exit. A caller's list stays, with what was added so far.
    const bool cree = mode != 3 && !l;
    // Mode 3 ignores the list passed in and sends the codes to LISTE_BASIC.
    if (mode == 3) l = LISTE_BASIC;
    else if (!l) l = liste_new(3000);
    if (!l) return nullptr;
    std::vector<short> codes;
    if (texte && *texte) {
        std::string t = texte;
        t += '\0';
        if (const short* d = STR::Decode(t.data()))
            for (const short* c = d; *c != -10; ++c) codes.push_back(*c);
    }
    if (codes.empty()) {
        // nombre keeps its sign here, since e_sparcourt reads a negative one as leave to split by
        // line type.
        if (chaine) e_sparcourt(r, ajouteListe, mode, nombre, 0, options, l);
        else e_parcourt(r, ajouteListe, mode, 0, options, l);
        return l;
    }
    // The copy above stopped before the end mark, which codesRecord needs.
    codes.push_back(-10);
    const int maxi = nombre == 0 ? 65535 : nombre < 0 ? -nombre : nombre;
    int n = 0;
    for (_UENT* x = r; x && vivant(x) && x->genre != 0 && n < maxi; x = chaine ? x->suivant : nullptr, ++n) {
        if (codesRecord(l, x, mode, codes.data(), options)) {
            if (cree) liste_free(l);
            return nullptr;
        }
    }
    return l;
}

}  // namespace

liste_codee* e_vers_liste(liste_codee* l, _UENT* r, int mode, const char* codes, int options)
{
    return versListe(l, r, mode, codes, 1, false, options);
}

// A count of 0 is turned into 65535 here, because e_sparcourt would take 0 as a limit of no
// records.
liste_codee* e_s_vers_liste(liste_codee* l, _UENT* r, int mode, const char* codes, int nombre, int options)
{
    return versListe(l, r, mode, codes, nombre == 0 ? 65535 : nombre, true, options);
}

// Reads codes from b2c_liste_lit until RTNIL and writes them to r, returning how many e_write
// accepted. Only mode 3 does anything, and the list argument is not used.
int e_depuis_liste(_UENT* r, int mode, liste_codee*)
{
    if (mode != 3) return 0;
    int n = 0;
    for (;;) {
        void* valeur = nullptr;
        const int code = b2c_liste_lit(&valeur);
        if (code == cad::RTNIL) break;
        if (code == cad::RTLB || code == cad::RTLE || code == cad::RTDOTE) continue;
        // A handle under 800 changes the record that the following codes are written to, so one
        // list can fill several records. An invalid handle ends the reading and returns the count
        // so far as a negative number, which is 0 when nothing was written yet.
        if (code == 800) {
            ent_handle h = {0, 0};
            if (valeur) std::memcpy(h, valeur, sizeof h);
            if (!eh_valide(h)) return -n;
            r = static_cast<_UENT*>(eh_record(h));
            continue;
        }
        if (valeur && e_write(r, code, valeur)) ++n;
    }
    return n;
}

// Created by e_puits_liste at its first code. Later enumerations add to the same list unless this
// is set back to null between them.
liste_codee* liste_en_attente = nullptr;

// Without a position, the address of the value itself is shown.
int e_puits_imprime(int code, const void* valeur, int, void* position)
{
    liste_dump(code, position ? position : valeur, valeur);
    return 1;
}

int e_puits_liste(int code, const void* valeur, int type, void*)
{
    if (!liste_en_attente) liste_en_attente = liste_new(3000);
    // If the list could not be created the code is dropped, and the next call tries again.
    if (liste_en_attente) liste_ajoute(liste_en_attente, code, valeur, type, 0);
    return 1;
}

int e_puits_basic(int code, const void* valeur, int, void*)
{
    b2c_liste_ecrit(code, valeur);
    return 1;
}
