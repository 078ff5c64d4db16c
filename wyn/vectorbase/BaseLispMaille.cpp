// The handlers of the vector base's LISP rows on faces, meshes, contour
// lines and volumes: arguments read and converted, the terrain engines
// called, their results answered.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fundal/strings/STR.h"
#include "platform/cad/Lisp.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Entites.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Lisp.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Base.h"
#include "wyn/vectorbase/BaseLisp.h"
#include "wyn/vectorbase/BaseLispInterne.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Variables.h"

using namespace vclisp;

namespace {

bool aid() { return variables_generales.AID != 0; }

// A real height, or a layer (with rien, also none for nil); false after
// the report.
bool coucheOuHauteur(Args& a, void*& r, bool& est_hauteur, double& hauteur, bool rien = false)
{
    // Both outputs start cleared, since a caller tells a height from a layer by est_hauteur and,
    // with rien, reads a null r as "no layer".
    r = nullptr;
    est_hauteur = false;
    a.suivant();
    // Strictly a real counts as a height: 12.0 is one, while the integer 12 is handed back below
    // and read as a layer.
    if (a.type == cad::RTREAL && a.valeur) {
        est_hauteur = true;
        hauteur = *static_cast<const double*>(a.valeur);
        return true;
    }
    a.rends();
    // With rien, true together with a null r is a valid answer; without it, a null r means the
    // report has been made.
    if (rien) return a.optCouche(8182, r);
    r = a.couche(8182);
    return r != nullptr;
}

// The flat layer made for a height, once used.
void libereTemporaire(void* temporaire)
{
    // The pointer is null when no height was given, and the type is checked before the cast to
    // Couche.
    if (temporaire && rec_type(temporaire, 'Q')) vc_libere(static_cast<Couche*>(temporaire), 2);
}

// An optional real read strictly as a real.
bool optReelStrict(Args& a, double& d)
{
    // Unlike Args::reel, an integer is not converted here: it is handed back, so a required
    // integer that follows an omitted real is still found.
    a.suivant();
    if (a.type == cad::RTREAL && a.valeur) {
        d = *static_cast<const double*>(a.valeur);
        return true;
    }
    a.rends();
    return false;
}

// Up to five groups (real level, any, any): the levels in base units and
// the smallest absolute level in real units (1e33 for none). False after
// the report of a non-real level.
bool niveaux(Args& a, std::vector<int32_t>& n, double& plus_petit)
{
    // 1e33 stands for "no level yet"; it is larger than any usable level, so the first one read
    // replaces it.
    plus_petit = 1e33;
    for (int g = 0; g < 5; ++g) {
        // The end is looked for at the head of a group; the two values after a level are skipped
        // whatever they are.
        a.suivant();
        if (a.estFin()) break;
        if (a.type != cad::RTREAL || !a.valeur) {
            a.mauvais();
            return false;
        }
        const double niveau = *static_cast<const double*>(a.valeur);
        n.push_back(coord_en_entier(niveau));
        // Sizes are compared without sign but the signed level is kept until the end: -2.0, 5.0,
        // -0.5 keeps -2.0, then -0.5, and gives 0.5.
        if (std::fabs(niveau) < std::fabs(plus_petit)) plus_petit = niveau;
        a.suivant();
        a.suivant();
    }
    if (plus_petit != 1e33) plus_petit = std::fabs(plus_petit);
    return true;
}

// After the engines that meet vertical faces: the layer's face marks
// cleared and the warning.
void facesVerticales(void* couche)
{
    // The flag is a global that the engines raise, so a caller must zero it before its engine
    // runs; otherwise a call would warn about faces met by an earlier one.
    if (!maille_faces_verticales_vues) return;
    maille_demarque(couche);
    if (aid()) _print("\nATTENTION : FACE(S) VERTICALE(S) RENCONTREES -> RISQUES D'IMRERERIION EN Z\n");
}

}  // namespace

int S_VCMAILLE()
{
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    std::string critere;
    double va = 0, f = 0;
    int b = 0, c = 0, d = 0;
    if (!a.texte(critere) || !a.reel(va) || !a.entier(b) || !a.entier(c) || !a.entier(d)) return a.mauvais();
    // The optional integer sits between required arguments. When it is left out, the next value
    // must be written as a real: 2.0 is handed back and becomes f, but 2 would be taken as e.
    const int e = a.optEntier(50);
    if (!a.reel(f)) return a.mauvais();
    const int g = a.optEntier(0);
    const double h = a.optReel(0.5), i = a.optReel(0.02);
    Projet* p = static_cast<ItemBase*>(r)->projet;
    // The layer becomes the project's mesh layer before the engine runs, and stays so even if the
    // engine gives no result.
    if (p) p->maillage = r;
    // h and i go to the engine in base units, while va and f are passed in the units they were
    // given in.
    return vc_ret_lisp(maille_calcule(r, critere.c_str(), va, b, c, d, e, f, g, coord_en_entier(h), coord_en_entier(i)));
}

int S_VCMLISTE() { return cad::retInt(maille_criteres_liste()); }

int S_VOLUME()
{
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    double hauteur = 0;
    if (!a.reel(hauteur)) return a.mauvais();
    // A lone integer 3 goes to n and leaves the filter at 0; a lone real 3.0 is passed over by n
    // and becomes the filter 3. The engine then takes the two in the opposite order.
    const int n = a.optEntier(0);
    const int m = a.optFiltre(0);
    double somme[10];
    // The sums must be initialised with the height before maille_volume accumulates into them.
    volume_init(somme, hauteur);
    maille_volume(somme, r, m, n);
    if (aid()) _print("\nsuperficie globale %f\n", somme[2]);
    // Nine reals are answered, somme[1] to somme[9]; somme[0] stays internal.
    for (int i = 1; i < 10; ++i) res_ajoute(cad::RTREAL, &somme[i]);
    return 1;
}

int S_VCFSUP()
{
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    const int n = a.optEntier(0);
    return cad::retReal(maille_surface(r, n, a.optFiltre(0)));
}

int S_COURBES()
{
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    double equidistance = 0, va = 0, vb = 0;
    if (!a.reel(equidistance)) return a.mauvais();
    // vb is looked for once va is found. Both are read strictly, so the integer x that follows is
    // not mistaken for either of them.
    if (optReelStrict(a, va)) optReelStrict(a, vb);
    int x = 0;
    if (!a.entier(x)) return a.mauvais();
    std::vector<int32_t> n;
    double plus_petit = 0;
    if (!niveaux(a, n, plus_petit)) return 0;
    // The levels go in base units, plus_petit in real units (1e33 when no level was given), and
    // the two optional reals are truncated to integers.
    return vc_ret_lisp(crb_calcule(r, equidistance, plus_petit, n.data(), static_cast<int>(n.size()),
                                   static_cast<int>(va), static_cast<int>(vb)));
}

int S_DEFCRB()
{
    Args a;
    std::string texte;
    // The texts are joined with semicolons, so "A" and "B" give "A;B"; the flag keeps a separator
    // from opening the definition.
    for (bool premier = true;; premier = false) {
        a.suivant();
        if (a.estFin()) break;
        if (a.type != cad::RTSTR || !a.valeur) return a.mauvais();
        if (!premier) texte += ";";
        texte += static_cast<const char*>(a.valeur);
    }
    // The definition holds 1,007 characters: a longer one is refused whole.
    if (texte.size() > 1007) {
        _print("\nDéfinition de courbes trop longue (%d caractères, 1007 au plus)\n", static_cast<int>(texte.size()));
        return cad::retNil();
    }
    print_stdout("\n%s", texte.c_str());
    char message[1024] = "";
    const int r = crb_definit(&crb_definition_courante, texte.c_str(), message, sizeof message);
    print_stdout("\n%s\n", message);
    return cad::retInt(r);
}

int S_CREECRB()
{
    Args a;
    void* r = a.couche(81);
    if (!r) return 0;
    double va = 0, vb = 0;
    int drapeau = 0;
    if (!a.reel(va) || !a.reel(vb) || !a.entier(drapeau)) return a.mauvais();
    // Zero-filled, and filled below with at most 8 and 30 characters, so each field keeps its
    // terminating zero.
    char noms[10][9] = {}, textes[10][31] = {};
    for (int g = 0; g < 5; ++g) {
        // The first value of a group serves to detect the end of the list; its content is not
        // used, and the two texts come after it.
        a.suivant();
        if (a.estFin()) break;
        std::string nom, texte;
        if (!a.texte(nom) || !a.texte(texte)) return a.mauvais();
        // Cut to what the engine's fields hold.
        std::strncpy(noms[g], nom.c_str(), 8);
        std::strncpy(textes[g], texte.c_str(), 30);
    }
    // Tested once the arguments are read, so a wrong argument is reported even when this answers
    // void.
    if (io_table[100] == 255) return cad::retVoid();
    const int n = crb_cree(r, va, vb, noms, textes, drapeau != 0);
    return n ? cad::retInt(n) : cad::retVoid();
}

int S_ISOBATHE()
{
    Args a;
    void *premiere = nullptr, *seconde = nullptr;
    bool h1 = false, h2 = false;
    double z1 = 0, z2 = 0;
    if (!coucheOuHauteur(a, premiere, h1, z1) || !coucheOuHauteur(a, seconde, h2, z2)) return 0;
    // Two heights leave no layer from which to build the flat one, so at least one side must be a
    // real layer.
    if (h1 && h2) return a.mauvais();
    std::vector<int32_t> n;
    double plus_petit = 0;
    if (!niveaux(a, n, plus_petit)) return 0;
    if (n.empty()) return cad::retNil();
    void* temporaire = nullptr;
    // The flat layer takes the place of the side given as a height, so the engine still receives
    // first and second in the caller's order.
    if (h1) premiere = temporaire = maille_couche_temp(seconde, z1, 0);
    if (h2) seconde = temporaire = maille_couche_temp(premiere, z2, 0);
    void* resultat = crb_isobathe(premiere, seconde, plus_petit, n.data(), static_cast<int>(n.size()));
    // Freed once the engine has finished with it and before the result is answered.
    libereTemporaire(temporaire);
    return vc_ret_lisp(resultat);
}

int S_VCFETIRE()
{
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    double va = 0, vb = 0;
    if (!a.reel(va)) return a.mauvais();
    // Read strictly so that it can be left out: 1.5 2 3 4 gives va 1.5, vb 0 and c, d, e the
    // values 2, 3, 4.
    optReelStrict(a, vb);
    int c = 0, d = 0, e = 0;
    if (!a.entier(c) || !a.entier(d) || !a.entier(e)) return a.mauvais();
    return cad::retInt(maille_etire(r, va, vb, c, d, e, a.optFiltre(0)));
}

int S_PRJINTER()
{
    Args a;
    void* premiere = a.couche(8182);
    if (!premiere) return 0;
    void* seconde = nullptr;
    bool est_hauteur = false;
    double hauteur = 0;
    if (!coucheOuHauteur(a, seconde, est_hauteur, hauteur, true)) return 0;
    int va = a.optEntier(0);
    int vb = a.optFiltre(0);
    // seconde may be null here, as nil is accepted in place of the second layer.
    if (!est_hauteur) return vc_ret_lisp(maille_intersection(premiere, seconde, va, vb));
    void* temporaire = maille_couche_temp(premiere, hauteur, 0);
    // Bit 2 is removed from both values when the second surface is the flat layer, which is freed
    // just after: 3 becomes 1, and 2 becomes 0.
    void* resultat = maille_intersection(premiere, temporaire, va & ~2, vb & ~2);
    libereTemporaire(temporaire);
    return vc_ret_lisp(resultat);
}

int S_PRJINTEC()
{
    Args a;
    void* premiere = a.couche(8182);
    if (!premiere) return 0;
    void* seconde = nullptr;
    if (!a.optCouche(8182, seconde)) return 0;
    void* troisieme = a.couche(8182);
    if (!troisieme) return 0;
    int n = 0;
    if (!a.entier(n)) return a.mauvais();
    // Without a second layer, bit 1 alone is kept: 7 becomes 1, and 6 becomes 0.
    if (!seconde) n &= 1;
    return cad::retInt(maille_inter_eclate(premiere, seconde, troisieme, n) ? 1 : 0);
}

int S_PRJINTMR()
{
    Args a;
    void* premiere = a.couche(8182);
    if (!premiere) return 0;
    void* seconde = nullptr;
    bool est_hauteur = false;
    double hauteur = 0;
    if (!coucheOuHauteur(a, seconde, est_hauteur, hauteur)) return 0;
    int n = 0;
    if (!a.entier(n)) return a.mauvais();
    // No flat layer is made here: for a height the engine gets a null seconde and the height
    // itself, and for a layer the height stays 0.
    return cad::retInt(maille_inter_marque(premiere, seconde, hauteur, n) ? 1 : 0);
}

int S_VCFACE43()
{
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    return cad::retInt(maille_face43(r, a.optFiltre(0)));
}

int S_ZFACE()
{
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    double point[3] = {0, 0, 0}, relatif[3];
    if (!a.point(point)) return a.mauvais();
    // The value 1 alone sets the flag; 2 or -1 counts as 0.
    const int drapeau = a.optEntier(0) == 1 ? 1 : 0;
    // The mesh is searched in its project's relative coordinates, so the point is converted first.
    prj_pt_relatif(relatif, point, static_cast<ItemBase*>(r)->projet);
    maille_faces_verticales_vues = 0;
    const double z = maille_z_point(r, relatif, drapeau, nullptr);
    facesVerticales(r);
    // _RVIDE is the engine's mark for "no height at this point" and is answered as void, so that
    // LISP does not take it for a real height.
    return z == _RVIDE ? cad::retVoid() : cad::retReal(z);
}

int S_VCPOSE()
{
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    void* faces = a.couche(8182);
    if (!faces) return 0;
    return cad::retInt(maille_vc_pose(r, faces, a.optEntier(0)));
}

int S_VCFVERT()
{
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    return cad::retInt(maille_faces_verticales(r));
}

int S_PRJBORD()
{
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    std::string nom;
    const bool avec = a.optTexte(nom);
    // The name is upper-cased in place in the local string; without a name the engine gets null
    // rather than an empty text.
    if (avec) STR::Majuscules(nom.data());
    return vc_ret_lisp(maille_bord(r, avec ? nom.c_str() : nullptr, a.optFiltre(0)));
}

int S_VCAJUSTE()
{
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    void* autre = nullptr;
    if (!a.optCouche(8182, autre)) return 0;
    double d = 0;
    if (!a.reel(d)) return a.mauvais();
    return cad::retReal(maille_ajuste(r, autre, d));
}

int S_VCFRUPT()
{
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    double va = 0, vb = 0;
    if (!a.reel(va) || !a.reel(vb)) return a.mauvais();
    return vc_ret_lisp(maille_rupture(r, va, vb));
}

int S_POLYPOSE()
{
    Args a;
    void* r = a.couche(8182);
    if (!r) return 0;
    // A failed record read reports nothing by itself, so the report is made here.
    _UENT* poly = a.record(1, 1);
    if (!poly) return a.mauvais();
    int va = 0;
    if (!a.entier(va)) return a.mauvais();
    // The filter defaults to 1 here, where the other handlers use 0.
    const int vb = a.optFiltre(1);
    maille_faces_verticales_vues = 0;
    const int n = poly_pose(poly, r, va, vb);
    // -1 is the engine's answer for a polyline with arcs. LISP gets void instead of the number,
    // and the marks on vertical faces are cleared on this exit too.
    if (n == -1) {
        if (aid()) {
            _print("\nPOLYPOSE NE GERE PAS LES ARCS -> STOP (SOMMETS DURS POSES)\n");
            beep_erreur();
        }
        facesVerticales(r);
        return cad::retVoid();
    }
    facesVerticales(r);
    return cad::retInt(n);
}
