// The drawing engine of the vector base and the adjacent faces display.
#include "wyn/channels/DessinBase.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "fundal/strings/STR.h"
#include "platform/cad/Lisp.h"
#include "platform/sys/keystate.h"
#include "wyn/channels/DessinEcran.h"
#include "wyn/channels/Ecran.h"
#include "wyn/drafting/Messages.h"
#include "wyn/channels/VariablesDessin.h"
#include "wyn/drafting/Utilitaires.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Erreurs.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/Lisp.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/BaseLisp.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Valeurs.h"
#include "wyn/vectorbase/Variables.h"

// Draws the vectors of a base on the screen, coloured according to a numbered mode, and offers
// this to LISP through the S_ functions at the end. An S_ function reads its arguments and calls
// vc_dessine, which runs passe; passe fills the shared etat and starts a walk that hands vectors
// to parVecteur. Mode 8 goes instead to vc_faces_adjacentes, which keeps its own shared state in
// adj. The walk callbacks receive nothing but the vector, so etat and adj must be set before a
// walk starts, and one walk's settings are lost when the next one resets them.
double vc_periode_dessin = 0.5;

namespace {

// What the colourings need while a walk runs.
struct Coloriage {
    int mode = 0;
    int modulo = 16;
    int couleur = 0;           // mode 4
    int pointille = 0;         // mode 4
    int copies = 0;            // mode 1
    int filtre_marques = 0;    // mode 7
    int classes = 7;           // mode 6
    std::vector<int16_t> couleurs;  // mode 5
    const BlocVecteurs* bloc = nullptr;  // mode 3
} etat;

// Walks poll Escape while the engine runs; the flag comes back on exit.
struct Interruptible {
    // The initializer runs before the constructor body, so it holds the caller's value. Nesting
    // works: mode 8 with flag 1 re-enters vc_dessine, whose inner object puts back 1 and leaves
    // the outer walk interruptible.
    int avant = vc_interruptible;
    Interruptible() { vc_interruptible = 1; }
    ~Interruptible() { vc_interruptible = avant; }
};

// Drawing and erasing must use the same mask, so passe, efface and the adjacency walks all take it
// from here. Callbacks that read three points or VecteurFace3 fields depend on it.
int32_t masqueFaces() { return vt_masque(VC_FACE3, -1); }

// Copies n points of three 32-bit integers as raw bytes, so nothing is assumed about the alignment
// of pts. The caller's p must have at least n rows.
void points(const Vecteur* v, int n, int32_t p[][3])
{
    std::memcpy(p, reinterpret_cast<const unsigned char*>(v) + offsetof(Vecteur, pts), static_cast<size_t>(n) * 12);
}

// Answers 2, the callbacks' code for a vector that was drawn; parVecteur and faceAretes answer 1
// for one they leave out.
int dessine(Vecteur* v)
{
    ed_vecteur(v);
    return 2;
}

// Mode 1: colour by the right (r) and left (l) marks masked with 6; a
// negative colour is drawn full then dotted.
int couleurMarques(const Vecteur* v)
{
    // Bits 2 and 4 of each mark give an index from 0 to 3. With m[0] = 2 and m[1] = 4 the indexes
    // are 1 and 2, the entry is -4, and parVecteur draws colour 4 twice. The table is symmetric,
    // so swapping the two sides gives the same colour.
    static const int table[4][4] = {{1, 2, -5, -5}, {2, 3, -4, -4}, {-5, -4, -6, -6}, {-5, -4, -6, -6}};
    const uint8_t* m = etat.copies ? v->dg_sauve : v->dg;
    return table[(m[0] & 6) >> 1][(m[1] & 6) >> 1];
}

// The slope of a face in grads: 0 horizontal, 100 vertical; -1 for a
// face whose normal has no length.
double penteGrades(const Vecteur* v)
{
    int32_t p[3][3];
    points(v, 3, p);
    const double ux = double(p[1][0]) - p[0][0], uy = double(p[1][1]) - p[0][1], uz = double(p[1][2]) - p[0][2];
    const double wx = double(p[2][0]) - p[0][0], wy = double(p[2][1]) - p[0][1], wz = double(p[2][2]) - p[0][2];
    const double nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
    const double h = std::hypot(nx, ny);
    // h is zero when the normal is upright and also when the three points are in line; both answer
    // 0, and the division below is avoided.
    if (h == 0) return 0;
    // The normal's angle above the plan is the complement of the slope.
    return 100 - std::atan(std::fabs(nz) / h) * 200 / M_PI;
}

// Splits 0 to 100 grads into as many equal classes as there are colours. With 4 colours a slope of
// 60 gives 2.4, so index 2; a vertical face gives 4 and is brought back to 3, the last one. An
// empty list answers colour 0.
int classePente(const Vecteur* v)
{
    const int n = static_cast<int>(etat.couleurs.size());
    if (n == 0) return 0;
    const double s = penteGrades(v);
    int k = static_cast<int>(s / 100 * n);
    if (k > n - 1) k = n - 1;
    if (k < 0) k = 0;
    return etat.couleurs[static_cast<size_t>(k)];
}

int parVecteur(Vecteur* v)
{
    switch (etat.mode) {
    case 1: {
        const int c = couleurMarques(v);
        ed_couleur(std::abs(c), 0);
        ed_vecteur(v);
        if (c < 0) {
            // The second argument goes back to 0 after the second drawing so that the setting does
            // not carry over to what is drawn next.
            ed_couleur(-c, 1);
            ed_vecteur(v);
            ed_couleur(-c, 0);
        }
        return 2;
    }
    case 2: {
        // Colour 7 stands when the vector carries no code 62.
        int16_t c = 7;
        if (const void* p = vect_lit_code(v, 62)) std::memcpy(&c, p, 2);
        ed_couleur(c, 0);
        return dessine(v);
    }
    case 3:
        // The colour moves on only when the block differs from the previous vector's, so the
        // vectors of a block share a colour as long as the walk delivers them together.
        if (v->bloc != etat.bloc) {
            etat.bloc = v->bloc;
            ed_couleur_suivante(16);
        }
        return dessine(v);
    case 4:
        return dessine(v);
    case 5: {
        const int16_t c = static_cast<int16_t>(classePente(v));
        // This mode changes the base as well as the screen: the class colour is stored under code
        // 62, where mode 2 will read it afterwards.
        vect_ecrit_code(v, 62, &c);
        ed_couleur(c, 0);
        return dessine(v);
    }
    case 6: {
        // The marks of both sides are merged and 16 wins over 32, so 48 falls in class 0. The
        // classes value holds one bit per class: with 5, classes 0 and 2 are drawn and a vector
        // marked only 32 is skipped.
        const uint8_t m = v->dg[0] | v->dg[1];
        const int k = (m & 16) ? 0 : (m & 32) ? 1 : 2;
        if (!(etat.classes & (1 << k))) return 1;
        ed_couleur(variables_dessin.CDD[k], 0);
        return dessine(v);
    }
    case 7: {
        // A positive filter tests dg[0] and a negative one dg[1]; 1 wants bit 2 set, 2 wants it
        // clear. 0 takes all vectors, and a value outside -2 to 2 takes none.
        const int f = etat.filtre_marques;
        bool pris;
        switch (f) {
        case 0: pris = true; break;
        case 1: pris = (v->dg[0] & 2) != 0; break;
        case -1: pris = (v->dg[1] & 2) != 0; break;
        case 2: pris = (v->dg[0] & 2) == 0; break;
        case -2: pris = (v->dg[1] & 2) == 0; break;
        default: pris = false;
        }
        return pris ? dessine(v) : 1;
    }
    default:
        ed_couleur_suivante(etat.modulo);
        return dessine(v);
    }
}

// The value is optional: a null pointer gives the default. Otherwise it must point to at least
// four readable bytes.
int32_t valeurEntiere(const void* valeur, int32_t defaut)
{
    if (!valeur) return defaut;
    int32_t i;
    std::memcpy(&i, valeur, 4);
    return i;
}

// One drawing of the mode: the colouring set, the walk.
int passe(void* x, int mode, const void* valeur, int entier, int filtre)
{
    // Starting from a fresh state keeps the colours and last block of an earlier drawing out of
    // this one.
    etat = Coloriage{};
    etat.mode = mode;
    int32_t masque = -1;
    switch (mode) {
    case 1: etat.copies = valeurEntiere(valeur, 0); ed_couleur(variables_generales.COL, 0); break;
    case 2: break;
    case 3: ed_couleur(0, 0); break;
    case 4:
        etat.couleur = valeurEntiere(valeur, 0);
        etat.pointille = entier;
        ed_couleur(etat.couleur, entier);
        break;
    case 5: {
        masque = masqueFaces();
        // For mode 5 the value is a list of 16-bit colours that must end with -10; without that
        // mark the loop would run past its end. The colours are copied into etat.
        for (const int16_t* c = static_cast<const int16_t*>(valeur); c && *c != -10; ++c) etat.couleurs.push_back(*c);
        break;
    }
    case 6:
        masque = masqueFaces();
        etat.classes = valeurEntiere(valeur, 7);
        break;
    case 7:
        etat.filtre_marques = valeurEntiere(valeur, 0);
        ed_couleur(variables_generales.COL, 0);
        break;
    case 8: return vc_faces_adjacentes(x, valeurEntiere(valeur, 0), filtre);
    default:
        etat.mode = 0;
        etat.modulo = entier == 256 ? 256 : 16;
        ed_couleur(0, 0);
        break;
    }
    return vc_parcourt(x, nullptr, masque, filtre, parVecteur);
}

// The walk's vectors drawn again in one colour (the erasing pass).
int efface(void* x, int mode, int couleur, int filtre)
{
    ed_couleur(couleur, 0);
    // The modes listed here must match those that passe walks with the face mask. The callback is
    // dessine itself, so the class and mark filters of modes 6 and 7 do not apply and skipped
    // vectors are redrawn too.
    const int32_t masque = (mode == 5 || mode == 6 || mode == 8) ? masqueFaces() : -1;
    return vc_parcourt(x, nullptr, masque, filtre, dessine);
}

bool echapEnfoncee() { return (sys::getKeyState(sys::VK_ESCAPE) & 0x8000) != 0; }

}  // namespace

// Depending on the mode, valeur points to a 32-bit integer, to a list ended by -10 (mode 5), or is
// ignored. The answer is the count of the last drawing: a walk result of -7 becomes 7, while -1
// becomes 0.
int vc_dessine(void* x, int mode, const void* valeur, int entier, int repete, int filtre)
{
    if (!x) return 0;
    Interruptible esc;
    // A walk stopped by Escape answers minus what it counted.
    auto dessines = [](int n) { return n >= 0 ? n : n == -1 ? 0 : -n; };
    if (!repete) return dessines(passe(x, mode, valeur, entier, filtre));
    int n = 0;
    bool premier = true;
    double ratio = 100000;
    // Mode 4 with colour -1 is drawn over with -1 again; the other cases are covered with colour
    // 0.
    const int couleurEfface = (mode == 4 && valeurEntiere(valeur, 0) == -1) ? -1 : 0;
    chrono(1);
    // The key is read only between rounds, so a drawing is followed by its erasing pass before the
    // loop can end. If Escape is already down on entry, nothing is drawn and the answer is 0.
    while (!echapEnfoncee()) {
        n = dessines(passe(x, mode, valeur, entier, filtre));
        if (premier) {
            premier = false;
            ut_saut_ligne();
            _print("%d vecteur%s dessiné%s.", n, ut_pluriel(n, "", "s"), ut_pluriel(n, "", "s"));
            _print(" <Esc> pour sortir  ");
        }
        const double dessin = static_cast<double>(chrono(1));
        efface(x, mode, couleurEfface, filtre);
        const double effacement = static_cast<double>(chrono(1));
        const double periode = std::fmax(vc_periode_dessin, 0.1);
        const double reste = periode - dessin - effacement;
        if (reste >= 0) {
            const double somme = std::fmax(dessin + effacement, 0.01);
            const double neuf = std::fmax(reste * ratio / somme, 1);
            _print("\b%s", neuf < ratio ? "\x19" : neuf > ratio ? "\x18" : "=");
            ratio = neuf;
        }
    }
    return n;
}

// The points are pointers to three base integers, and the list must end with a null pointer, the
// only thing that stops the reading.
int ed_polyligne_base(const Projet* projet, int ferme, ...)
{
    va_list a;
    va_start(a, ferme);
    bool premier = true;
    CPoint3d debut;
    for (const int32_t* ip = va_arg(a, const int32_t*); ip; ip = va_arg(a, const int32_t*)) {
        double p[3];
        // A point that cannot be converted is skipped and the line joins its neighbours directly.
        // The start, which ferme returns to, is therefore the first converted point.
        if (!prj_base_vers_pt(p, ip, projet)) continue;
        const CPoint3d q(p[0], p[1], p[2]);
        if (premier) {
            debut = q;
            ed_deplace(q);
            premier = false;
        } else {
            ed_trace(q, 0);
        }
    }
    va_end(a);
    if (ferme && !premier) ed_trace(debut, 0);
    return 1;
}

namespace {

struct Adjacence {
    void* x = nullptr;
    bool couche = false;
    int drapeaux = 0;
    int faces = 0;
} adj;

Vecteur* voisin(const Vecteur* v, int i)
{
    Vecteur* n = nullptr;
    std::memcpy(&n, reinterpret_cast<const unsigned char*>(v) + offsetof(VecteurFace3, voisins) + sizeof n * i, sizeof n);
    if (!n) return nullptr;
    // When a layer is displayed, a neighbour from another layer counts as missing, so the layer's
    // border shows as free edges in faceAretes.
    if (adj.couche && vect_couche(n) != adj.x) return nullptr;
    return n;
}

void couleur(int c) { ed_couleur(c, 0); }

int faceVoisins(Vecteur* v)
{
    Vecteur* n[3] = {voisin(v, 0), voisin(v, 1), voisin(v, 2)};
    couleur(1);
    int compte = 0;
    for (Vecteur* k : n)
        if (k) {
            ed_vecteur(k);
            ++compte;
        }
    // The face comes after its neighbours so that its colour stays on top along the shared edges.
    // The second round then leaves the whole group in colour 5.
    couleur(2);
    ed_vecteur(v);
    _print("\n%d face(s) adjacente(s)...   ", compte);
    couleur(5);
    for (Vecteur* k : n)
        if (k) ed_vecteur(k);
    ed_vecteur(v);
    return 2;
}

int faceAretes(Vecteur* v)
{
    const int d = adj.drapeaux;
    uint8_t f = 0;
    std::memcpy(&f, reinterpret_cast<const unsigned char*>(v) + offsetof(VecteurFace3, drapeaux), 1);
    int32_t p[3][3];
    points(v, 3, p);
    const Projet* projet = vect_projet(v);
    bool dessine = false;
    // In the flag byte, bits 1, 2 and 4 mark the three edges, 8, 16 and 32 mark them a second way,
    // and 64 concerns the face. Whole faces are drawn before the edges, which would otherwise be
    // covered.
    if ((d & 32) && (f & 7)) {
        couleur(1);
        ed_vecteur(v);
        dessine = true;
    } else if ((d & 64) && !(f & 7) && (f & 64)) {
        couleur(8);
        ed_vecteur(v);
        dessine = true;
    }
    for (int i = 0; i < 3; ++i) {
        int c = 0;
        // The tests build on each other, so their order matters. A free edge starts at 6; the
        // first mark turns it into 3, or gives 1 on an edge with a neighbour. The second mark
        // turns 6 into 2 and anything else into 7, so a free edge with both marks goes 6, 3, 7.
        if ((d & 4) && !voisin(v, i)) c = 6;
        if ((d & 8) && (f & (1 << i))) c = c ? 3 : 1;
        if ((d & 16) && (f & (8 << i))) c = c == 6 ? 2 : 7;
        if (c == 0) continue;
        couleur(c);
        ed_polyligne_base(projet, 0, p[i], p[(i + 1) % 3], nullptr);
        dessine = true;
    }
    return dessine ? 2 : 1;
}

}  // namespace

// Flag 1 lays the whole of x down in colour 5 as a background, without the filter, so it must come
// before the other walks. Only the edge walk is counted: with flags 1 and 2 alone the answer is 0.
int vc_faces_adjacentes(void* x, int drapeaux, int filtre)
{
    if (!x) return 0;
    adj = Adjacence{};
    adj.x = x;
    adj.couche = static_cast<const ItemBase*>(x)->type == 'Q';
    adj.drapeaux = drapeaux;
    if (drapeaux & 1) {
        const int32_t cinq = 5;
        vc_dessine(x, 4, &cinq, 0, 0, 0);
    }
    if (drapeaux & 2) vc_parcourt(x, nullptr, masqueFaces(), filtre, faceVoisins);
    int n = 0;
    if (drapeaux & (4 | 8 | 16 | 32 | 64)) {
        n = vc_parcourt(x, nullptr, masqueFaces(), filtre, faceAretes);
        if (n < 0) n = n == -1 ? 0 : -n;
    }
    return n;
}

// --- The LISP functions.

namespace {

// When no integer is found n is left untouched, so callers set their default beforehand.
bool entierOptionnel(int32_t& n)
{
    arg_valeur a;
    if (!arg_prend(a, [](const arg_valeur& x) { return x.entier(); })) return false;
    n = a.i();
    return true;
}

int mauvais()
{
    char genre[] = "A";
    return ads_erreur_paramW(fonction_courante, genre, 0);
}

int compte(int n, bool blancs)
{
    if (variables_generales.AID) _print(blancs ? "\n%d vecteurs dessinés   " : "\n%d vecteurs dessinés", n);
    return cad::retReal(n);
}

int simple(int mode, int entier, bool blancs)
{
    void* x = vc_arg_couche(8182);
    if (!x) return 1;
    return compte(vc_dessine(x, mode, nullptr, entier, 0, 0), blancs);
}

// The colour list of a text, ended by -10; false for a text that gives
// no colour.
bool listeCouleurs(const char* texte, std::vector<int16_t>& liste)
{
    // Decoding works on a private copy, because it takes a writable buffer and the LISP argument
    // must stay as it is.
    std::string t = texte;
    const short* d = STR::Decode(t.data());
    liste.clear();
    for (; d && *d != -10; ++d) liste.push_back(*d);
    if (liste.empty()) return false;
    liste.push_back(-10);
    return true;
}

}  // namespace

int S_DB() { return simple(0, 0, true); }

int S_DB256() { return simple(0, 256, true); }

int S_DBC() { return simple(2, 0, false); }

int S_DRGV() { return simple(3, 0, false); }

int S_DBCLIMP()
{
    void* x = vc_arg_couche(8182);
    if (!x) return 1;
    int32_t couleur;
    if (!entierOptionnel(couleur)) return mauvais();
    // A colour outside -1 to 255 gives nil without drawing, whereas a missing one is a parameter
    // error.
    if (couleur < -1 || couleur > 255) return cad::retNil();
    int32_t p = 0;
    entierOptionnel(p);
    return compte(vc_dessine(x, 4, &couleur, p == 1, 0, 0), false);
}

int S_VISUDG()
{
    void* x = vc_arg_couche(8182);
    if (!x) return 1;
    int32_t copies = 0;
    entierOptionnel(copies);
    return compte(vc_dessine(x, 1, &copies, 0, 0, 0), false);
}

int S_DBP()
{
    void* x = vc_arg_couche(8182);
    if (!x) return 1;
    void* v = nullptr;
    std::vector<int16_t> liste;
    if (arg_suivant(&v) != cad::RTSTR || !v || !listeCouleurs(static_cast<const char*>(v), liste)) return mauvais();
    return compte(vc_dessine(x, 5, liste.data(), 0, 0, 0), true);
}

int S_VCDRAW()
{
    void* x = vc_arg_couche(8182);
    if (!x) return 1;
    int32_t code = 0;
    entierOptionnel(code);
    int repete = 0;
    // The code packs three choices: 1000 asks for repetition, the hundreds choose the filter and
    // the last two digits the mode. 1206 repeats mode 6 with filter -1; 105 is mode 5 with filter
    // 1, drawn once.
    if (code >= 1000) {
        repete = 1;
        code -= 1000;
    }
    const int mode = code % 100;
    const int filtre = code < 100 ? 0 : code < 200 ? 1 : -1;
    int32_t valeur = 0, entier = 0;
    std::vector<int16_t> liste;
    const void* pv = &valeur;
    if (mode == 6) {
        valeur = 7;
        // The second integer is looked for only if the class bits were given; otherwise all three
        // classes are drawn.
        if (entierOptionnel(valeur)) entierOptionnel(entier);
    } else {
        arg_valeur t;
        if (mode == 5 && arg_prend(t, [](const arg_valeur& e) { return e.texte(); })) {
            if (!listeCouleurs(t.t(), liste)) return mauvais();
            pv = liste.data();
        } else {
            entierOptionnel(valeur);
            // An integer must not be read as a colour list. With a null list classePente answers
            // 0, and that 0 is stored in the faces.
            if (mode == 5) pv = nullptr;
        }
        entierOptionnel(entier);
    }
    return compte(vc_dessine(x, mode, pv, entier, repete, filtre), false);
}
