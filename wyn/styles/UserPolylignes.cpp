// User commands on polyline pieces and altitudes: E, j, h, i, l, ZV, ea.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fundal/strings/NumText.h"
#include "fundal/strings/STR.h"
#include "wyn/channels/Listes.h"
#include "wyn/channels/Operations.h"
#include "wyn/channels/Pose.h"
#include "wyn/host/Poignees.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/styles/CWauUserTraite.h"
#include "wyn/styles/UserInterne.h"
#include "wyn/vectorbase/Base.h"
#include "wyn/vectorbase/Unites.h"

using namespace wauuser;

namespace {

// A copy of a polyline's header alone.
_UENT* entete(_UENT* p)
{
    _UENT* n = e_copie(nullptr, p, 3);
    // The copy must stand alone whatever links came with it: it is cut from any following record
    // and made its own owner before vertices are appended.
    if (n) {
        n->suivant = nullptr;
        n->proprio = n;
    }
    return n;
}

_UENT* ajoute_vertex(_UENT* p, _UENT* source)
{
    // The vertex is appended empty and then filled from the source; a failed append gives null and
    // copies nothing.
    _UENT* n = e_ajoute(2, p);
    if (n) e_copie(n, source, 0);
    return n;
}

// The sign of the result matters to the callers: cmdTalus and cmdInverse read it as the polyline's
// direction. The perimeter is computed but dropped.
double surface(_UENT* p)
{
    double perimetre = 0;
    return ent_poly_surface(p, &perimetre, 0, 0);
}

// Whether a value (a digit) is in a list of digits; an empty list holds all.
bool dans(const std::string& liste, int valeur)
{
    if (liste.empty()) return true;
    // Characters other than digits are skipped, so "1 3" holds 1 and 3; a value above 9 matches no
    // non-empty list.
    for (char c : liste)
        if (c >= '0' && c <= '9' && c - '0' == valeur) return true;
    return false;
}

// The base vector a vertex was linked to by a fit (its registry number in
// the vertex's spare bytes), null when none lives there.
Vecteur* vecteur_lie(const _UENT* x)
{
    // The number is copied out bytewise because the spare bytes have no type of their own. It is
    // checked against the registry before the object is fetched, and the object must then still
    // carry the live mark and a non-zero type.
    int64_t numero = 0;
    std::memcpy(&numero, x->v.extra, sizeof numero);
    if (numero < 0x1000 || !poignee_valide(numero, GENRE_POIGNEE_RECORD)) return nullptr;
    auto* v = static_cast<Vecteur*>(poignee_objet(numero, GENRE_POIGNEE_RECORD));
    return v && v->marque == MARQUE_VIVANT && v->type != 0 ? v : nullptr;
}

}  // namespace

void CWauUserTraite::possede(_UENT* r)
{
    if (r) possedes_.push_back(r);
}

// Cuts out of the current polyline the first run of vertices that pass a filter. The filter is
// read as shapes, then & or |, then qualifiers: "12&3" takes shape 1 or 2 with qualifier 3. With
// no operator the qualifier list is empty and the shapes decide alone. Like the other commands
// here, it returns 1 even when it does nothing.
int CWauUserTraite::cmdPiece()
{
    if (!polyligne(courant)) return 1;
    const char* v = LitValeur();
    const std::string t = v ? v : "";
    if (t.empty() || t[0] != 'T') {
        _print("\n!E=%s Non Disponible", t.c_str());
        return 1;
    }
    v = LitValeur();
    const std::string f = v ? v : "";
    std::string formes = f, qualifs;
    bool ou = false;
    const size_t op = f.find_first_of("&|");
    if (op != std::string::npos) {
        formes = f.substr(0, op);
        qualifs = f.substr(op + 1);
        ou = f[op] == '|';
    }
    auto accepte = [&](_UENT* x) {
        const bool a = dans(formes, x->v.forme), b = dans(qualifs, x->v.qualificatif);
        return ou ? a || b : a && b;
    };
    _UENT* neuf = entete(courant);
    if (!neuf) return 1;
    int copies = 0;
    bool pris = false;
    for (_UENT* x = premier_vertex(courant); x;) {
        // The next vertex is read first, since x may be freed below.
        _UENT* n = vertex_suivant(x);
        if (accepte(x)) {
            ajoute_vertex(neuf, x);
            ++copies;
            pris = true;
            e_libere(&x);
        } else if (!pris) {
            // Vertices ahead of the run are dropped from the source, and those of the run are
            // moved to the new polyline. The first refused vertex after the run is copied as its
            // end point and stays in the source. With refused, accepted, accepted, refused, the
            // piece has three vertices.
            e_libere(&x);
        } else {
            ajoute_vertex(neuf, x);
            ++copies;
            break;
        }
        x = n;
    }
    // One vertex makes no piece, so the new header is freed and no polyline stays current.
    if (copies < 2) {
        e_libere(&neuf);
        courant = nullptr;
        return 1;
    }
    e_poly_seqend(neuf);
    possede(neuf);
    courant = neuf;
    return 1;
}

// Builds a polyline from the vertices of the head polyline named by their rank; the current one
// becomes the head when there is none.
int CWauUserTraite::cmdSommets()
{
    if (!polyligne(tete)) {
        if (!polyligne(courant)) return 1;
        tete = courant;
    }
    // The current pointer is let go first when it is the derived polyline that Oublie is about to
    // drop.
    if (courant == derive) courant = nullptr;
    Oublie(&derive, 3);
    _UENT* neuf = entete(tete);
    if (!neuf) return 1;
    while (const char* v = LitValeur()) {
        const int n = std::atoi(v);
        if (n <= 0) continue;
        _UENT* x = tete;
        int pas = 0;
        // The walk restarts at the header for each number, so 1 is the record just after it, and
        // ranks may come in any order or be repeated.
        for (; pas < n && x; ++pas) x = vivant(x->suivant) ? x->suivant : nullptr;
        // Each record walked costs an item, the copy with it: the polylines
        // made are kept to the end of the run, and a loop can make many.
        items_ += pas;
        if (items_ > limite_items) {
            epuise("items");
            break;
        }
        if (de_type(x, T_VERTEX)) ajoute_vertex(neuf, x);
    }
    e_poly_seqend(neuf);
    possede(neuf);
    courant = neuf;
    return 1;
}

int CWauUserTraite::cmdTalus()
{
    if (!polyligne(tete)) return 1;
    // The area is taken while the polyline is still whole; its sign decides below whether both
    // parts are reversed.
    const double aire = surface(tete);
    if (courant == derive) courant = nullptr;
    Oublie(&derive, 3);
    courant = tete;
    _UENT* v0 = premier_vertex(tete);
    _UENT* pente = v0;
    while (pente && pente->v.forme != 2) pente = vertex_suivant(pente);
    _UENT* second = nullptr;
    if (pente) {
        // The cut point is copied because the cut works on the polyline that holds this vertex.
        const double p[3] = {pente->v.pt[0], pente->v.pt[1], pente->v.pt[2]};
        second = ent_coupe(tete, 2 * 0.0001, p, 0);
    }
    if (!second) {
        _print("\nProbleme Talus : X=%.2f Y=%.2f", v0 ? v0->v.pt[0] : 0.0, v0 ? v0->v.pt[1] : 0.0);
        tete = nullptr;
        return 1;
    }
    int n = 0;
    for (_UENT* x = premier_vertex(second); x; x = vertex_suivant(x)) ++n;
    // The second part loses its first vertex only when at least two remain: three become two, but
    // two are left as they are.
    if (n > 2) {
        _UENT* x = premier_vertex(second);
        e_libere(&x);
    }
    ecrit_reel(second, 42, reel(courant, 42));
    if (aire < 0) {
        ent_poly_inverse(courant);
        ent_poly_inverse(second);
    }
    prend_tete(second);
    return 1;
}

int CWauUserTraite::cmdInverse()
{
    if (!polyligne(courant)) return 1;
    int mode = 1;
    LitInt(&mode);
    const double aire = surface(courant);
    // Mode 2 reverses a negative area only and mode 3 a positive one only, so a zero area is left
    // alone by both; other modes reverse every time.
    const bool inverse = mode == 2 ? aire < 0 : mode == 3 ? aire > 0 : true;
    if (inverse) ent_poly_inverse(courant);
    return 1;
}

int CWauUserTraite::cmdLargeur()
{
    if (!polyligne(courant)) return 1;
    double d = 0;
    if (LitDouble(&d) == 1) largeur_defaut = d;
    largeur_param = 0;
    LitDouble(&largeur_param);
    const double w = e_rlarg(courant, 1, 1, largeur_param, 1.17, 1);
    // A width of practically zero falls back on the default; a real one becomes the default for
    // later calls.
    if (std::fabs(w) <= 0.0001) {
        largeur = largeur_defaut;
    } else {
        largeur = w;
        largeur_defaut = w;
    }
    double cote = 0;
    // A side of opposite sign turns the polyline round and flips both widths: width 5 with side -1
    // gives -5. A zero side asks for nothing.
    if (LitDouble(&cote) == 1 && cote != 0 && (cote < 0) != (largeur < 0) && largeur != 0) {
        e_invsens(courant);
        largeur = -largeur;
        largeur_defaut = -largeur_defaut;
    }
    return 1;
}

int CWauUserTraite::cmdAltitudes()
{
    if (!polyligne(courant)) return 1;
    const char* v = LitValeurLisp();
    const std::string mode = v ? v : "";
    if (mode.empty()) return 1;
    if (mode[0] == 'T') {
        const double z = dernier_centroide[2];
        // A zero or void altitude counts as unknown, and the vertices keep theirs.
        if (z == 0 || vide(z)) return 1;
        for (_UENT* x = premier_vertex(courant); x; x = vertex_suivant(x)) x->v.pt[2] = z;
    } else if (mode[0] == 'F') {
        v = LitValeur();
        const std::string filtre = v ? v : "";
        for (_UENT* x = premier_vertex(courant); x; x = vertex_suivant(x)) {
            Vecteur* vect = vecteur_lie(x);
            if (!vect) continue;
            const int base = vc_type_base(vect->type);
            Couche* c = vect_couche(vect);
            if ((base != VC_LIGNE && base != VC_ARC) || !c || !STR::Teste_ASCII(c->nom, filtre.c_str(), nullptr))
                continue;
            int32_t ip[2][3];
            std::memcpy(ip, reinterpret_cast<const char*>(vect) + offsetof(Vecteur, pts), sizeof ip);
            _UENT* n = vertex_suivant(x);
            // Each end of the linked vector gives its altitude to this vertex or the next,
            // whichever lies within 0.0003 of it in both X and Y. An end at altitude zero is
            // passed over.
            for (const auto& i : ip) {
                double e[3];
                prj_base_vers_pt(e, i, vect_projet(vect));
                if (e[2] == 0) continue;
                for (_UENT* s : {x, n})
                    if (s && std::fabs(s->v.pt[0] - e[0]) <= 3 * 0.0001 && std::fabs(s->v.pt[1] - e[1]) <= 3 * 0.0001)
                        s->v.pt[2] = e[2];
            }
        }
    }
    return 1;
}

int CWauUserTraite::cmdPose()
{
    if (!courant) return 1;
    const char* v = LitValeur();
    const std::string nom = v ? v : "";
    double altitude = 0;
    LitDouble(&altitude);
    Application* appli = TrouveApplication(nom.c_str());
    // An unknown application name places nothing; a missing altitude leaves 0.
    if (appli) vc_pose(appli, courant, 1, altitude, 0);
    return 1;
}
