// The functions behind the edit session's keywords: segment shapes, closure,
// moves, forms, widths, thicknesses and heights, smoothing options, imposed
// shapes, cut, reversal, offset, join, arc points, deletion, continuation,
// display and conversion modes, extended data; and their prompts.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fundal/geometry/CArc3d.h"
#include "fundal/geometry/angles.h"
#include "fundal/strings/STR.h"
#include "platform/cad/EntityList.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Database.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Selection.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/polyline/PolyCommandes.h"
#include "wyn/polyline/SegmentJig.h"
#include "wyn/polyline/spoly_edit.h"
#include "wyn/polyline/tavik_poly.h"

int spoly_invite_statut = cad::RTNORM;
int spoly_invite_forme_lue[2] = {0, 0};

namespace {

bool estTroncon(const spoly_edit& s) { return s.troncon == 1 || s.troncon == -1; }

// The vertices of the target in chain order: the stretch from its first to
// its last vertex (once round a closed polyline when it goes round), else
// the current vertex and the soft vertices of its segment and the next real.
std::vector<CPolyVertex*> cible(spoly_edit& s)
{
    std::vector<CPolyVertex*> r;
    CPolyArc3D* p = s.poly;
    if (!p || !p->head()) return r;
    CPolyVertex *a, *b;
    double d1, d2;
    if (estTroncon(s) || s.troncon == 2) {
        s.bornes(a, b, d1, d2);
    } else {
        a = s.pvcourant;
        b = a ? p->suivantDur(a) : nullptr;
        if (!b) b = a;
    }
    if (!a || p->indexVertex(a) < 0) return r;
    CPolyVertex* x = a;
    for (int k = 0; x && k <= p->nbVertex(); ++k) {
        r.push_back(x);
        if (x == b && (k > 0 || !s.tours || !estTroncon(s))) break;
        x = p->suivant(x);
        if (x == a) break;
    }
    return r;
}

// The soft vertices after v removed, the bounds kept.
void retireMousApres(CPolyArc3D* p, CPolyVertex* v, const CPolyVertex* g1 = nullptr, const CPolyVertex* g2 = nullptr)
{
    for (CPolyVertex* x = p->suivant(v); x && x != v && x->mou() && x != g1 && x != g2; x = p->suivant(v))
        p->supprimeVertex(x, 0);
}

// A soft vertex inserted after v when its next vertex is a real one.
void insereMouApres(CPolyArc3D* p, CPolyVertex* v)
{
    CPolyVertex* n = p->suivant(v);
    if (!n || n->mou()) return;
    CPolyVertex* m = p->insereVertex(v, v);
    m->flags = 1;
    m->forme = 0;
    m->extra = 0;
}

void retireMousAvant(CPolyArc3D* p, CPolyVertex* v)
{
    for (CPolyVertex* x = p->precedent(v); x && x != v && x->mou(); x = p->precedent(v)) p->supprimeVertex(x, 0);
}

void lisseAux(CPolyArc3D* p, CPolyVertex* a, CPolyVertex* b, bool entre)
{
    if (a) p->lisse(a, nullptr, -1000.0, -1000.0);
    if (b && b != a) p->lisse(b, nullptr, -1000.0, -1000.0);
    if (entre && a && b && p->indexVertex(a) >= 0 && p->indexVertex(b) >= 0) p->lisse(a, b, -1000.0, -1000.0);
}

void rafraichit(spoly_edit& s)
{
    s.repare();
    if (s.surbrillance) s.surligne(true);
}

double nombre(const std::u16string& t, bool& ok)
{
    const std::string s = etroit(t.c_str());
    char* fin = nullptr;
    const double v = std::strtod(s.c_str(), &fin);
    ok = !s.empty() && fin && *fin == 0;
    return v;
}

// The first and the last vertex of the target and whether it is a stretch.
void bornesCible(spoly_edit& s, CPolyVertex*& a, CPolyVertex*& b)
{
    double d1, d2;
    if (estTroncon(s)) {
        s.bornes(a, b, d1, d2);
    } else {
        a = b = s.pvcourant;
    }
}

}  // namespace

// --- Undo groups ------------------------------------------------------------------------------

namespace {
void undo(const char16_t* option)
{
    cad::ResBuf* l = cad::newRbString(cad::RTSTR, u"_undo");
    cad::rbAppend(l, cad::newRbString(cad::RTSTR, option));
    cad::commandS(l);
    cad::relRb(l);
}
}  // namespace

spoly_groupe_undo::spoly_groupe_undo(spoly_edit& session) : s(session)
{
    s.ferme();
    undo(u"_be");
    s.dansGroupe = true;
    s.ouvreEcriture();
}

spoly_groupe_undo::~spoly_groupe_undo()
{
    try {
        s.ferme();
        s.dansGroupe = false;
        undo(u"_e");
    } catch (...) {
    }
}

// --- Prompts ----------------------------------------------------------------------------------

double spoly_invite_valeur(double defaut, const CPoint3d* base, const char* libelle, const char16_t* motsCles,
                           CPoint3d* p1, CPoint3d* p2, std::u16string* texte)
{
    spoly_invite_statut = cad::RTNORM;
    const double entree = defaut;
    double v = defaut;
    int signe = 0;
    for (;;) {
        char invite[400];
        if (libelle) snprintf_c(invite, sizeof invite, " %s <%10.4f> ?", libelle, v);
        else snprintf_c(invite, sizeof invite, " Distance <%10.4f> ?", v);
        cad::initGet(cad::kArbitrary, motsCles ? motsCles : u"");
        cad::Point3 p;
        cad::Point3 b = base ? pt_hote(*base) : cad::Point3();
        const int r = cad::getPoint(base ? &b : nullptr, large(invite), p);
        if (r == cad::RTNONE) return v;
        if (r == cad::RTCAN || r == cad::RTERROR) {
            spoly_invite_statut = r;
            return entree;
        }
        if (r == cad::RTKWORD) {
            std::u16string t;
            cad::getInput(t);
            if (t == u"-") {
                v = -std::fabs(v);
                signe = -1;
                continue;
            }
            if (t == u"+") {
                v = std::fabs(v);
                signe = 1;
                continue;
            }
            bool ok = false;
            const double n = nombre(t, ok);
            if (ok) return n;
            if (texte) *texte = t;
            return v;
        }
        // A point: the distance to a second one.
        if (p1) *p1 = pt_base(p);
        cad::Point3 q;
        if (cad::getPoint(&p, u" Fin Distance ?", q) != cad::RTNORM) return entree;
        if (p2) *p2 = pt_base(q);
        const double d = std::hypot(q.x - p.x, q.y - p.y);
        return signe < 0 ? -d : d;
    }
}

double spoly_invite_z(double defaut, const CPoint3d& base, const char* libelle, const char16_t* motsCles,
                      CPoint3d* point)
{
    spoly_invite_statut = cad::RTNORM;
    char invite[400];
    if (libelle) snprintf_c(invite, sizeof invite, " %s <%10.4f> ?", libelle, defaut);
    else snprintf_c(invite, sizeof invite, " Z du point <%10.4f> ?", defaut);
    cad::initGet(cad::kArbitrary | cad::kUse3d, motsCles ? motsCles : u"");
    cad::Point3 p;
    cad::Point3 b = pt_hote(base);
    const int r = cad::getPoint(&b, large(invite), p);
    if (r == cad::RTNORM) {
        cad::Point3 w;
        cad::trans(p, 1, 0, false, w);
        if (point) *point = pt_base(w);
        return w.z;
    }
    if (r == cad::RTKWORD) {
        std::u16string t;
        cad::getInput(t);
        bool ok = false;
        const double n = nombre(t, ok);
        return ok ? n : defaut;
    }
    if (r == cad::RTCAN || r == cad::RTERROR) spoly_invite_statut = r;
    return defaut;
}

int spoly_invite_forme(int forme, int qualif)
{
    const int k = get_int_mot(forme, u"\n/Normal /Talus-interieur /Ecriture /Orient.hach. /Desabille /Raboute (Tef Fort) ",
                              u"Norma0 Ecrit1 Talus2 raBat3 Orien4 Desha5 Rabou5 _ Norma0 Text1 Embank2 Rabat3 Orien4 unHatch5 Join6");
    const int q = get_int_mot(qualif, u"\n/Normal /Caché /Masque_fort /Autre_m /Fictif /Impreci /ICache /Zinvalide (Tef Faible)",
                              u"Norma0 Cache1 Masqu2 Autre3 Ficti4 Impre5 ICach6 Zinvalid7 _ Norma0 Cover1 Mask2 Other3 Ficti4 Impre5 ICover6 Zinvalid7");
    const int code = (k & 0xFF) | (q & 0xFF) << 8;
    _print("\n ***** TEFS :%d,%d = %s", k, q, forme_nom(static_cast<int16_t>(code)));
    spoly_invite_forme_lue[0] = k;
    spoly_invite_forme_lue[1] = q;
    return k + 256 * q;
}

void spoly_invite_largeur(CPolyArc3D* p)
{
    for (;;) {
        static const char* const kModes[] = {"Inactif'", "Saisir'", "Constant'"};
        const int m = spoly_largeur_mode[0];
        _print("Mode:'%s", kModes[m == 0 ? 0 : m > 10 ? 2 : 1]);
        std::u16string mot;
        const double v = spoly_invite_valeur(p->largeurDefaut(), nullptr,
                                             "\nLargeur par défaut (/Inactif /Constant /Saisir '+' ou '-' >> Signe ) :",
                                             u"Inact0 Const1 Saisi2 _ Inact0 Const1 Keybo2", nullptr, nullptr, &mot);
        if (spoly_invite_statut != cad::RTNORM) return;
        if (!mot.empty()) {
            const char16_t d = mot.back();
            if (d == u'0') {
                spoly_largeur_mode[0] = 0;
                p->setLargeurDefaut(0);
                break;
            }
            if (d == u'1') {
                spoly_largeur_mode[0] = 67;
                continue;
            }
            if (d == u'2') {
                spoly_largeur_mode[0] = 1;
                continue;
            }
        }
        p->setLargeurDefaut(v);
        break;
    }
    _print(" largeur défaut =%.4f Mètre ", p->largeurDefaut());
    if (spoly_largeur_mode[0] != 0) spoly_largeur_derniere = p->largeurDefaut();
}

int spoly_invite_lissage(CPolyArc3D* p, int& reponses)
{
    reponses = 0;
    cad::initGet(0, u"Oui$$O Non$$N AngleA BloquB DebloD SaisiS LargeL TecheT _ Yes$$O No$$$N AngleA BlockB UnbloD "
                    u"SmootS WidthL TscalT");
    std::u16string mot;
    const int r = cad::getKword(
        u"\ntangeance : /Oui/Non/Angle ; pt lissage : /Bloque/Debloque ; /Saisie_angle_maxi ;/Largeur_defaut;/Tscale",
        mot);
    if (r != cad::RTNORM || mot.size() < 6) return -1;
    reponses = 1;
    const char16_t l = mot[5];
    char invite[200];
    switch (l) {
    case u'S': {
        double a = p->angleLissage();
        snprintf_c(invite, sizeof invite, "\nAngle maxi de lissage desire (aucune rupture) <%4.f> Grades ", a);
        if (cad::getReal(large(invite), a) == cad::RTNORM) p->setAngleLissage(a);
        _print(" Angle maxi de lissage =%.4f Grades ", p->angleLissage());
        return -1;
    }
    case u'L':
        spoly_invite_largeur(p);
        return -1;
    case u'T': {
        double e = p->linetypeScale();
        snprintf_c(invite, sizeof invite, "\nEchelle Typeligne <%4.f> ", e);
        if (cad::getReal(large(invite), e) == cad::RTNORM) p->setLinetypeScale(e);
        _print(" Echelle Typeligne  =%.4f  ", p->linetypeScale());
        return -1;
    }
    default:
        return static_cast<int>(l);
    }
}

void spoly_lettre(CPolyVertex* v, int lettre)
{
    if (!v) return;
    if (!v->mou()) {
        if (lettre == 'A') v->flags &= ~6;
        else if (lettre == 'O') v->flags = static_cast<uint16_t>((v->flags | 2) & ~4);
        else if (lettre == 'N') v->flags = static_cast<uint16_t>((v->flags & ~2) | 4);
    } else {
        if (lettre == 'B') v->flags |= 3;
        else if (lettre == 'D') v->flags &= ~2;
    }
}

// --- Extended data ----------------------------------------------------------------------------

void spoly_xdata(cad::Entity* e, const std::string& brut, const char* appli)
{
    if (!e) return;
    const std::string app = appli && *appli ? appli : "QUORZ";
    std::string texte = brut;
    texte.erase(0, texte.find_first_not_of(" \t"));
    texte.erase(texte.find_last_not_of(" \t") + 1);
    const std::u16string uapp = large(app.c_str());
    cad::ResBuf* xd = e->xData(uapp);
    struct Libere {
        cad::ResBuf*& r;
        ~Libere() { cad::relRb(r); }
    } libere{xd};
    std::vector<std::string> items;
    std::vector<int> types;
    for (cad::ResBuf* r = xd ? xd->rbnext : nullptr; r; r = r->rbnext) {
        types.push_back(r->restype);
        items.push_back(r->restype == 1000 || r->restype == 1001 ? etroit(r->resval.rstring) : std::string());
    }
    if (texte == "?") {
        for (size_t i = 0; i < items.size(); ++i) {
            if (types[i] == 1000 || types[i] == 1001) _print("\nType=%d Val=%s", types[i], items[i].c_str());
            else _print("\nType %d Non Traité", types[i]);
        }
        _print("\n");
        return;
    }
    const auto ecrit = [&](const std::vector<std::string>& valeurs, bool avecAutres) {
        cad::regApp(uapp);
        cad::ResBuf* l = cad::newRbString(1001, uapp);
        for (const std::string& v : valeurs) cad::rbAppend(l, cad::newRbString(1000, large(v.c_str())));
        if (avecAutres)
            for (cad::ResBuf* r = xd ? xd->rbnext : nullptr; r; r = r->rbnext)
                if (r->restype != 1000) {
                    cad::ResBuf* suite = r->rbnext;
                    r->rbnext = nullptr;
                    cad::rbAppend(l, cad::rbCopy(r));
                    r->rbnext = suite;
                }
        const bool lecture = !e->isWriteEnabled();
        if (lecture) e->upgradeOpen();
        e->setXData(l);
        if (lecture) e->downgradeOpen();
        cad::relRb(l);
    };
    if (texte == "-") {
        if (xd) ecrit({}, false);
        return;
    }
    const size_t egal = texte.find('=');
    if (egal == std::string::npos) return;
    std::string nom = texte.substr(0, egal + 1);
    STR::Majuscules(nom.data());
    std::vector<std::string> garde;
    if (egal + 1 < texte.size()) garde.push_back(texte);
    for (size_t i = 0; i < items.size(); ++i) {
        if (types[i] != 1000) continue;
        std::string debut = items[i].substr(0, nom.size());
        STR::Majuscules(debut.data());
        if (debut == nom) continue;
        garde.push_back(items[i]);
    }
    ecrit(garde, true);
}

// --- Imposed shapes --------------------------------------------------------------------------

int spoly_forme_imposee(spoly_edit& s, CPolyArc3D* p)
{
    const int m = s.modeSaisie;
    if (m < 1 || m > 9 || !p) return 0;
    const int n = p->nbVertex();
    if (n == 1) spoly_partage.centre = p->head()->m_Pt;
    const auto vide = [&](CPolyVertex* a, CPolyVertex* b) {
        for (CPolyVertex* x = a->next(); x && x != b;) {
            CPolyVertex* suite = x->next();
            p->supprimeVertex(x, 0);
            x = suite;
        }
    };
    const auto plat = [&](CPolyVertex* v, double z) {
        v->flags = 0;
        v->m_Bulge = 0;
        v->m_Pt.z = z;
    };
    switch (m) {
    case 1: {
        if (n < 2) return -1;
        const CPoint3d c = spoly_partage.centre;
        CPolyVertex *h = p->head(), *t = p->tail();
        double r = 0, g = 0;
        bool ok = false;
        const std::u16string tape = s.texteTape();
        const double lu = tape.find(u',') == std::u16string::npos ? nombre(tape, ok) : 0;
        if (ok && lu != 0) {
            r = std::fabs(lu);
        } else {
            g = c.gisTo(t->m_Pt, &r);
            r = std::min(r, 1000.0);
        }
        vide(h, t);
        h->flags = 8;
        h->m_Bulge = 0;
        h->m_Pt = c.polar(g, r);
        CPolyVertex* milieu = p->insereVertex(h, h);
        milieu->m_Pt = c.polar(g + _400rd / 1.5, r);
        t->flags = 8;
        t->m_Bulge = 0;
        t->m_Pt = c.polar(g + _400rd / 3, r);
        p->setFlags(p->flags() | 1);
        p->lisse(nullptr, nullptr, -1000.0, -1000.0);
        return 3;
    }
    case 2: {
        if (n < 3) return -1;
        for (CPolyVertex* x = p->head()->next(); x && x != p->tail() && p->nbVertex() > 3;) {
            CPolyVertex* suite = x->next();
            if (x->m_Pt.dist3dTo(p->head()->m_Pt) < 0.0001 || x->m_Pt.dist3dTo(p->tail()->m_Pt) < 0.0001)
                p->supprimeVertex(x, 0);
            x = suite;
        }
        while (p->nbVertex() > 3) p->supprimeVertex(p->tail(), 0);
        for (CPolyVertex* x = p->head(); x; x = x->next()) {
            x->flags = 8;
            x->m_Bulge = 0;
        }
        p->setFlags(p->flags() | 1);
        p->lisse(nullptr, nullptr, -1000.0, -1000.0);
        return p->nbVertex();
    }
    case 3: {
        if (n < 3) return -1;
        for (CPolyVertex* x = p->head()->next(); x && p->nbVertex() > 3;) {
            CPolyVertex* suite = x->next();
            if (x->m_Pt.dist3dTo(p->head()->m_Pt) < 0.0001) p->supprimeVertex(x, 0);
            x = suite;
        }
        CPolyVertex* h = p->head();
        CPolyVertex* v2 = h->next();
        CPolyVertex* v3 = v2 ? v2->next() : nullptr;
        if (!v2 || !v3) return -1;
        const CPoint3d a = h->m_Pt, b = v2->m_Pt, c3 = v3->m_Pt;
        double l = 0;
        const double g = a.gisTo(b, &l);
        if (l == 0) return -1;
        const double largeur = ((b.x - a.x) * (c3.y - a.y) - (b.y - a.y) * (c3.x - a.x)) / l;
        const double z = c3.z != 0 ? c3.z : a.z;
        while (p->nbVertex() > 2) p->supprimeVertex(p->tail(), 0);
        CPolyVertex* c = p->ajouteVertex(v2);
        c->m_Pt = b.polar(g + _100rd, largeur);
        CPolyVertex* d = p->ajouteVertex(h);
        d->m_Pt = a.polar(g + _100rd, largeur);
        for (CPolyVertex* x = p->head(); x; x = x->next()) plat(x, z);
        p->setFlags(p->flags() | 1);
        return 4;
    }
    case 4: {
        if (n < 2) return -1;
        CPolyVertex *h = p->head(), *t = p->tail();
        vide(h, t);
        double a = 0;
        {
            cad::ResBuf v{};
            if (cad::getVar(u"UCSXDIR", &v) == cad::RTNORM) a = std::atan2(v.resval.rpoint[1], v.resval.rpoint[0]);
        }
        double l = 0;
        const double g = h->m_Pt.gisTo(t->m_Pt, &l);
        const double d = l * std::cos(g - a);
        const double z = t->m_Pt.z != 0 ? t->m_Pt.z : h->m_Pt.z;
        CPolyVertex* p1 = p->insereVertex(h, h);
        p1->m_Pt = h->m_Pt.polar(a, d);
        CPolyVertex* p2 = p->ajouteVertex(t);
        p2->m_Pt = t->m_Pt.polar(a, -d);
        for (CPolyVertex* v = p->head(); v; v = v->next()) plat(v, z);
        p->setFlags(p->flags() | 1);
        return 4;
    }
    default:
        return 0;
    }
}

// --- The property handler ---------------------------------------------------------------------

namespace {

int moves(spoly_edit& s, int statut, SegmentJig* jig)
{
    if (!s.ouvreEcriture()) return 0;
    if (statut == 7) {
        if (s.pvcourant == s.poly->tail()) s.sensRepete = -1;
        else if (s.pvcourant == s.poly->head()) s.sensRepete = 1;
    }
    s.ferme();
    std::unique_ptr<SegmentJig> propre;
    if (!jig) {
        if (!s.ouvreLecture()) return 0;
        propre = std::make_unique<SegmentJig>(s.poly);
        jig = propre.get();
        jig->setInvite(u"\nDeplacement : Point ", u"*");
        s.ferme();
    }
    int st = 0;
    for (;;) {
        if (!s.ouvreLecture()) break;
        CPolyArc3D* p = s.poly;
        if (s.troncon == 0) s.selectionne(s.pvcourant, kUnSegment);
        CPolyArc3D* e = jig->entite;
        e->videVertex();
        e->setMatrice(p->repere(), 0);
        spoly_copie_troncon(s, e, nullptr, 0xFFFFFFFFu, nullptr);
        if (s.troncon == 2 && e->nbVertex() > 1) e->supprimeVertex(e->tail(), 0);
        jig->mobile = nullptr;
        for (CPolyVertex* v = e->head(); v; v = v->next())
            if (v->extra == static_cast<int64_t>(reinterpret_cast<intptr_t>(s.pvcourant))) jig->mobile = v;
        if (!jig->mobile) jig->mobile = e->head();
        CPolyVertex *a, *b;
        double d1, d2;
        if (estTroncon(s)) s.bornes(a, b, d1, d2);
        else a = b = s.pvcourant;
        // Two real vertices on each side, shown and not moved.
        CPolyVertex* x = p->precedent(a);
        for (int r = 0, k = 0; x && r < 2 && k <= p->nbVertex(); ++k, x = p->precedent(x)) {
            CPolyVertex* c = e->insereVertex(nullptr, x);
            c->extra = 0;
            if (!x->mou()) ++r;
        }
        x = p->suivant(s.troncon == 2 ? s.pvfin : b);
        if (s.troncon == 2) x = s.pvfin;
        for (int r = 0, k = 0; x && r < 2 && k <= p->nbVertex(); ++k, x = p->suivant(x)) {
            CPolyVertex* c = e->ajouteVertex(x);
            c->extra = 0;
            if (!x->mou()) ++r;
        }
        const int mode = jig->setMode(6);
        s.ferme();
        st = jig->acquiert();
        jig->setMode(mode);
        if (st != 0) {
            if (st == 7 && statut == 7) {
                s.sensRepete = -s.sensRepete;
                continue;
            }
            break;
        }
        {
            spoly_groupe_undo g(s);
            if (!s.poly) break;
            for (CPolyVertex* v = e->head(); v; v = v->next())
                if (v->extra) reinterpret_cast<CPolyVertex*>(static_cast<intptr_t>(v->extra))->m_Pt = v->m_Pt;
            lisseAux(s.poly, a, s.troncon == 2 ? s.pvfin : b, false);
        }
        if (statut == 6) break;
        if (!s.ouvreLecture()) break;
        CPolyVertex* suite = s.sensRepete > 0 ? s.poly->suivantDur(s.pvcourant) : s.poly->precedentDur(s.pvcourant);
        const bool bout = !suite || (s.sensRepete > 0 ? s.pvcourant == s.poly->tail() : s.pvcourant == s.poly->head());
        if (bout || (s.sensRepete > 0 && suite == s.poly->tail() && !s.poly->fermeEffectif())) {
            s.ferme();
            break;
        }
        s.selectionne(suite, kUnSegment);
        s.surligne(true);
        s.ferme();
    }
    s.ferme();
    return 1;
}

}  // namespace

int spoly_propriete(spoly_edit& s, int statut, SegmentJig* jig, int drapeaux)
{
    if (statut < 1 || statut > 13) return -100;
    if ((drapeaux & 4) && statut != 6 && statut != 7) return 0;
    if (statut == 6 || statut == 7) return moves(s, statut, jig);
    if (statut == 13) {
        const int m = get_int_mot(s.modeSaisie, u"\nCCercle_centre  CPercle_3points Rectangle Boite CNiveau",
                                  u"CCerc1 CPoint2 Rect3 Boite4 CNiv11 _ CCirc1 CPoint2 Rect3 Box4 CLev11");
        s.modeSaisie = m;
        spoly_groupe_undo g(s);
        if (s.poly && spoly_forme_imposee(s, s.poly) > 0) s.quitte = true;
        return 1;
    }
    // Prompts first, with the polyline closed.
    double valeur = 0;
    int lettre = -1, reponses = 0;
    int forme = -1, qualif = -1;
    CPoint3d zp;
    if (statut == 8 || statut == 9 || statut == 10 || statut == 12 || statut == 11) {
        if (!s.ouvreLecture()) return 0;
        CPolyVertex* c = s.pvcourant ? s.pvcourant : s.poly->head();
        if (!c) {
            s.ferme();
            return 0;
        }
        const CPoint3d monde = s.poly->vertexSpatial(c);
        const double largeur = c->largeur(), epaisseur = c->epaisseur(), z = c->m_Pt.z;
        const int f0 = estTroncon(s) ? -1 : c->forme, q0 = estTroncon(s) ? -1 : c->qualif;
        if (statut == 11) {
            lettre = spoly_invite_lissage(s.poly, reponses);
            s.ferme();
            if (!reponses) return 0;
        } else {
            s.ferme();
        }
        if (statut == 8) {
            spoly_invite_forme(f0, q0);
            forme = spoly_invite_forme_lue[0];
            qualif = spoly_invite_forme_lue[1];
        } else if (statut == 9 || statut == 10) {
            double& dernier = statut == 9 ? spoly_partage.largeur : spoly_partage.epaisseur;
            const double d = statut == 9 ? largeur : epaisseur;
            valeur = spoly_invite_valeur(d != 0 ? d : dernier, &monde,
                                         statut == 9 ? " Largeur ( -/valeur/2 points) " : " Hauteur ( -/valeur/2 points) ",
                                         nullptr, nullptr, nullptr, nullptr);
            if (spoly_invite_statut != cad::RTNORM) return 0;
            dernier = valeur;
        } else if (statut == 12) {
            valeur = spoly_invite_z(z, monde, nullptr, nullptr, &zp);
            if (spoly_invite_statut != cad::RTNORM) return 0;
        }
    }
    spoly_groupe_undo g(s);
    CPolyArc3D* p = s.poly;
    if (!p || !p->head()) return 0;
    const bool tr = estTroncon(s);
    CPolyVertex *a, *b;
    bornesCible(s, a, b);
    std::vector<CPolyVertex*> sommets = tr ? cible(s) : std::vector<CPolyVertex*>{s.pvcourant};
    CPolyVertex* c = s.pvcourant;
    switch (statut) {
    case 1:  // A
        if (tr) {
            for (size_t i = 0; i + 1 < sommets.size(); ++i) {
                CPolyVertex* v = sommets[i];
                if (v->mou() || p->indexVertex(v) < 0) continue;
                v->flags &= ~8;
                retireMousApres(p, v, a, b);
                insereMouApres(p, v);
            }
            lisseAux(p, a, b, false);
        } else if (c && !c->mou()) {
            c->flags &= ~8;
            retireMousApres(p, c);
            insereMouApres(p, c);
            p->lisse(c, nullptr, -1000.0, -1000.0);
        }
        rafraichit(s);
        break;
    case 2:  // AC
        if (tr) {
            for (size_t i = 0; i < sommets.size(); ++i) {
                CPolyVertex* v = sommets[i];
                if (v->mou() || p->indexVertex(v) < 0) continue;
                v->flags |= 8;
                if (i + 1 < sommets.size()) retireMousApres(p, v, a, b);
            }
            lisseAux(p, a, b, true);
        } else if (c && !c->mou()) {
            c->flags = 8;
            retireMousApres(p, c);
            retireMousAvant(p, c);
            p->lisse(c, nullptr, -1000.0, -1000.0);
        }
        rafraichit(s);
        break;
    case 3:  // L
        if (tr) {
            for (size_t i = 0; i + 1 < sommets.size(); ++i) {
                CPolyVertex* v = sommets[i];
                if (v->mou() || p->indexVertex(v) < 0) continue;
                v->flags &= ~8;
                retireMousApres(p, v, a, b);
                v->m_Bulge = 0;
            }
            lisseAux(p, a, b, true);
        } else if (c && !c->mou()) {
            c->flags &= ~8;
            retireMousApres(p, c);
            c->m_Bulge = 0;
            if (CPolyVertex* n = p->suivant(c); n && !n->mou()) n->flags &= ~8;
            p->lisse(c, nullptr, -1000.0, -1000.0);
        }
        rafraichit(s);
        break;
    case 4: {  // C
        p->setFlags(p->flags() | 1);
        CPolyVertex* t = p->tail();
        if (t && !t->mou() && t->back() && t->back()->mou()) p->ajouteVertex(t->back());
        p->lisse(p->tail(), nullptr, -1000.0, -1000.0);
        rafraichit(s);
        break;
    }
    case 5:  // O
        p->setFlags(p->flags() & ~1);
        while (p->tail() && p->tail()->mou() && p->nbVertex() > 1) p->supprimeVertex(p->tail(), 0);
        rafraichit(s);
        break;
    case 8: {  // T
        if (tr) {
            bool fictif = false;
            for (size_t i = 0; i < sommets.size(); ++i) {
                CPolyVertex* v = sommets[i];
                if (p->indexVertex(v) < 0) continue;
                if (fictif) {
                    v->forme = 0;
                    continue;
                }
                if (forme >= 0 && forme < 100) v->forme = static_cast<uint8_t>(forme);
                if (qualif >= 0 && qualif < 100) v->qualif = static_cast<uint8_t>(qualif);
                if (v->traits() & 32) {
                    if (i + 1 < sommets.size()) retireMousApres(p, v, a, b);
                    v->m_Bulge = 0;
                    fictif = true;
                }
            }
            lisseAux(p, a, b, true);
        } else if (c) {
            if (forme >= 0 && forme < 100) c->forme = static_cast<uint8_t>(forme);
            if (qualif >= 0 && qualif < 100) c->qualif = static_cast<uint8_t>(qualif);
            if (c->traits() & 32) {
                for (CPolyVertex* x = p->suivant(c); x && x != c && x->mou(); x = p->suivant(c)) {
                    if (x == s.pvarc) s.pvarc = nullptr;
                    p->supprimeVertex(x, 0);
                }
                c->m_Bulge = 0;
            } else {
                for (CPolyVertex* x = p->suivant(c); x && x != c && x->mou(); x = p->suivant(x)) x->qualif = c->qualif;
            }
            p->lisse(c, nullptr, -1000.0, -1000.0);
        }
        rafraichit(s);
        break;
    }
    case 9:    // E
    case 10:   // H
    case 12: {  // Z
        for (CPolyVertex* v : sommets) {
            if (!v || p->indexVertex(v) < 0) continue;
            if (statut == 9) v->setLargeur(valeur);
            else if (statut == 10) v->setEpaisseur(valeur);
            else v->m_Pt.z = valeur;
        }
        if (tr) p->majVertex(a, b);
        else if (c) p->majVertex(c, reinterpret_cast<CPolyVertex*>(1));
        rafraichit(s);
        break;
    }
    case 11: {  // P
        if (lettre > 0) {
            if (tr) {
                for (CPolyVertex* v : sommets) spoly_lettre(v, lettre);
            } else if (c) {
                spoly_lettre(c, lettre);
                for (CPolyVertex* x = p->suivant(c); x && x != c && x->mou(); x = p->suivant(x)) spoly_lettre(x, lettre);
                p->lisse(c, nullptr, -1000.0, -1000.0);
            }
        }
        if (tr || lettre <= 0) {
            CPolyVertex* fin = tr ? b : s.pvfin;
            lisseAux(p, a, fin, true);
        }
        rafraichit(s);
        break;
    }
    default:
        break;
    }
    return 1;
}

// --- The function dispatcher ------------------------------------------------------------------

int spoly_fonction(spoly_edit& s, int statut, SegmentJig* jig)
{
    (void)jig;
    if (statut < 28 || (statut > 43 && statut != 46)) return -100;
    switch (statut) {
    case 28: {  // FC
        spoly_groupe_undo g(s);
        if (!s.poly) return 0;
        CPolyVertex *a, *b;
        bornesCible(s, a, b);
        CPolyArc3D* piece = s.poly->coupe(a, b, 0);
        s.repare();
        s.selectionne(s.pvcourant, kUnSegment);
        if (piece) {
            cad::ObjectId id;
            if (espace_ajoute(id, piece, -1, nullptr)) piece->close();
            else delete piece;
        }
        return 1;
    }
    case 29: {  // FI
        spoly_groupe_undo g(s);
        if (!s.poly || s.poly->nbVertex() < 2) return 0;
        CPolyVertex *a, *b;
        bornesCible(s, a, b);
        if (!estTroncon(s) || a == b) s.poly->einvsens(1, nullptr, nullptr);
        else s.poly->einvsens(1, a, b);
        s.repare();
        s.selectionne(s.pvcourant, kUnSegment);
        return 1;
    }
    case 30: {  // FD
        if (!estTroncon(s)) {
            _print("\n Vous devez avoir un tronçon de selectionné ");
            return 0;
        }
        double d = spoly_invite_valeur(spoly_partage.decalage, nullptr, " Distance de decalage (+ a droite,- a gauche) ",
                                       nullptr, nullptr, nullptr, nullptr);
        if (spoly_invite_statut != cad::RTNORM || d == 0) return 0;
        spoly_partage.decalage = d;
        spoly_groupe_undo g(s);
        CPolyArc3D* p = s.poly;
        if (!p) return 0;
        std::unique_ptr<CPolyArc3D> temp(p->nouveau());
        temp->setMatrice(p->repere(), 0);
        spoly_copie_troncon(s, temp.get(), nullptr, 0, nullptr);
        temp->setPropertiesFrom(p);
        if (s.troncon < 0) {
            temp->einvsens(0, nullptr, nullptr);
            d = -d;
            spoly_partage.decalage = d;
        }
        std::vector<cad::Entity*> courbes;
        temp->getOffsetCurves(d, courbes);
        CPolyArc3D* courbe = courbes.empty() ? nullptr : dynamic_cast<CPolyArc3D*>(courbes.front());
        if (courbe && courbe->head()) {
            CPolyVertex *a, *b;
            double d1, d2;
            s.bornes(a, b, d1, d2);
            for (CPolyVertex* x = p->suivant(a); x && x != b && x != a;) {
                CPolyVertex* suite = p->suivant(x);
                p->supprimeVertex(x, 0);
                x = suite;
            }
            if (courbe->isClosed()) courbe->ajouteVertex(courbe->head());
            CPolyVertex* apres = a;
            for (const CPolyVertex* v = courbe->head(); v; v = v->next()) apres = p->insereVertex(apres, v);
            CPolyVertex* b1 = a;
            CPolyVertex* b2 = b;
            if (CPolyVertex* n = a->next(); n && n != b) {
                b1 = n;
                p->supprimeVertex(a, 0);
            }
            if (CPolyVertex* n = b->back(); n && n != b1) {
                b2 = n;
                p->supprimeVertex(b, 0);
            }
            lisseAux(p, b1, b2, true);
            s.repare();
            s.selectionne(b1, kUnSegment);
        }
        for (cad::Entity* e : courbes) delete e;
        return 1;
    }
    case 31: {  // FJ
        s.ferme();
        _print("\nJoint : Spolylignes à joindre ?(Escape): ");
        cad::ResBuf* f = cad::newRbString(0, u"TAVIKPOLY,QUORZPOLY,LINE,ARC,LWPOLYLINE");
        cad::AdsName ss = {0, 0};
        const int r = cad::ssGet(u"", nullptr, nullptr, nullptr, f, ss);
        cad::relRb(f);
        if (r != cad::RTNORM) return 0;
        std::vector<cad::ObjectId> ids;
        cad::ssIds(ss, ids);
        cad::ssFree(ss);
        spoly_groupe_undo g(s);
        if (!s.poly) return 0;
        std::vector<cad::Entity*> autres;
        for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
            if (*it == s.idPoly) continue;
            cad::Object* o = nullptr;
            if (cad::openObject(o, *it, cad::OpenMode::Write) != cad::eOk) continue;
            if (auto* e = cad::objectCast<cad::Entity>(o)) autres.push_back(e);
            else o->close();
        }
        const int n = s.poly->joind(nullptr, autres, 1);
        for (cad::Entity* e : autres)
            if (e) e->close();
        _print("\n %d %s Jointes a cette entite", n, spoly_mot_classe());
        s.repare();
        s.selectionne(s.pvcourant, kUnSegment);
        return 1;
    }
    case 32: {  // FPA
        spoly_groupe_undo g(s);
        if (!s.poly) return 0;
        CPolyVertex *a, *b;
        double d1, d2;
        if (estTroncon(s) || !s.pvcourant) {
            s.bornes(a, b, d1, d2);
            s.poly->EDelParc(spoly_partage.tolArc, spoly_partage.modeArc, a, b);
        } else {
            s.poly->EDelParc(spoly_partage.tolArc, spoly_partage.modeArc, s.pvcourant, nullptr);
        }
        s.repare();
        return 1;
    }
    case 33: {  // FS
        bool ligne = false;
        {
            spoly_groupe_undo g(s);
            CPolyArc3D* p = s.poly;
            if (!p || !p->head()) return 0;
            bool avance = false;
            if (estTroncon(s) || !s.pvcourant) {
                CPolyVertex *a, *b;
                double d1, d2;
                s.bornes(a, b, d1, d2);
                if (!a) a = p->head();
                if (!b) b = a;
                for (CPolyVertex* x = p->suivant(a); x && x != b && x != a;) {
                    CPolyVertex* suite = p->suivant(x);
                    p->supprimeVertex(x, 0);
                    x = suite;
                }
                s.pvcourant = a;
                bool supprime = false;
                if (!(p->flags() & 1) && !p->fermeEffectif()) {
                    if (b == p->tail() && p->nbVertex() > 1) {
                        if (s.pvcourant == b) s.pvcourant = b->back();
                        p->supprimeVertex(b, 0);
                        if (a == b) a = nullptr;
                        supprime = true;
                    }
                    if (a && a == p->head() && p->nbVertex() > 1) {
                        if (s.pvcourant == a) {
                            s.pvcourant = a->next();
                            avance = true;
                        }
                        p->supprimeVertex(a, 0);
                        supprime = true;
                    }
                }
                ligne = !supprime && estTroncon(s);
            } else {
                CPolyVertex* v = s.pvcourant;
                CPolyVertex* n = p->precedentDur(v);
                if (!n || n == v) {
                    n = p->suivantDur(v);
                    avance = true;
                }
                if (n && n != v) {
                    if (!avance) {
                        for (CPolyVertex* x = p->suivant(n); x && x != v && x->mou(); x = p->suivant(n)) p->supprimeVertex(x, 0);
                    } else {
                        for (CPolyVertex* x = p->suivant(v); x && x != n && x->mou(); x = p->suivant(v)) p->supprimeVertex(x, 0);
                    }
                    p->supprimeVertex(v, 0);
                    s.pvcourant = n;
                } else {
                    p->supprimeVertex(v, 0);
                    s.pvcourant = p->head();
                }
            }
            if (s.pvcourant && p->indexVertex(s.pvcourant) >= 0) {
                CPolyVertex* depart = s.pvcourant;
                if (avance) {
                    CPolyVertex* r = p->precedentDur(s.pvcourant);
                    if (r) depart = r;
                }
                for (CPolyVertex* x = p->suivant(depart); x && x != depart && x->mou(); x = p->suivant(x)) x->flags &= ~2;
                p->lisse(s.pvcourant, nullptr, -1000.0, -1000.0);
            }
            s.repare();
            if (s.pvcourant) s.selectionne(s.pvcourant, kUnSegment);
        }
        if (ligne) spoly_propriete(s, 3, jig, 0);
        return 1;
    }
    case 34:
        return spoly_freprend(s);
    case 35:
        return spoly_frparam(s);
    case 36: {  // FZ
        spoly_groupe_undo g(s);
        if (!s.poly || s.poly->nbVertex() < 2) return 0;
        s.poly->epolyZ(-1e10, 1e10);
        return 1;
    }
    case 37: {  // FPO
        s.ferme();
        char invite[100];
        std::snprintf(invite, sizeof invite, "Poursuite %s : /Début /Fin /Proche ", spoly_mot_classe());
        cad::initGet(0, u"DebD FinF ProP _ BegD EndF NeaP");
        std::u16string mot;
        const int r = cad::getKword(large(invite), mot);
        if (r != cad::RTNORM && r != cad::RTNONE) return 0;
        if (!s.ouvreLecture()) return 0;
        CPolyArc3D* p = s.poly;
        if (mot == u"BegD") {
            s.pvcourant = p->head();
            s.sens = -1;
        } else if (mot == u"EndF") {
            s.pvcourant = p->tail();
            s.sens = 1;
        } else {
            const CPoint3d q = s.pvcourant ? s.pvcourant->m_Pt : p->tail()->m_Pt;
            const bool tete = p->head()->m_Pt.dist2dTo(q) < p->tail()->m_Pt.dist2dTo(q);
            s.pvcourant = tete ? p->head() : p->tail();
            s.sens = tete ? -1 : 1;
        }
        s.surligne(false);
        s.troncon = 0;
        s.ferme();
        return 1;
    }
    case 38:
    case 39:
    case 40:
    case 41:
    case 42:
    case 43: {
        if (!s.ouvreEcriture()) return 0;
        uint16_t m = s.poly->mode();
        switch (statut) {
        case 38: m &= ~8; break;
        case 39: m |= 8; break;
        case 40: m = static_cast<uint16_t>((m & ~3) | 2); break;
        case 41: m = static_cast<uint16_t>((m & ~3) | 3); break;
        case 42: m = static_cast<uint16_t>((m & ~3) | 1); break;
        default: m &= ~3; break;
        }
        s.poly->setMode(m);
        s.ferme();
        return 1;
    }
    case 46: {  // XD
        s.ferme();
        std::u16string texte;
        if (cad::getString(true, u"Xdata : (?)Liste ; (-)Efface tout ; (NOM=Valeur) : ", texte, 256) != cad::RTNORM)
            return 0;
        spoly_groupe_undo g(s);
        if (!s.poly) return 0;
        spoly_xdata(s.poly, etroit(texte.c_str()), s.poly->kind() == 1 ? "WYN" : "QUORZ");
        return 1;
    }
    default:
        return -100;
    }
}
