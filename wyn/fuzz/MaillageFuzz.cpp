// Arbitrary bytes as a source layer of the mesh: up to 64 points, lines
// and three-point faces on a 0-15 grid of metres (duplicates, collinear
// runs and cocircular sets at every turn), meshed under options taken from
// the first bytes. Checks: no fault, every face clockwise with a positive
// area, every link answered by a back link across the same edge, the
// general variables and their save slot given back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fundal/strings/STR.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/VariablesDessin.h"
#include "wyn/host/Wyn.h"
#include "wyn/terrain/Maillage.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Variables.h"

namespace {

// A save over a slot in use says so: the mesh must leave slot 0 free.
bool g_ecrase = false;
int imprime(const char* format, ...)
{
    if (std::strstr(format, "Ecrasement")) g_ecrase = true;
    return 0;
}

void verifie(Couche* faces)
{
    for (Vecteur* f = vc_premier(faces); f; f = vect_suivant(faces, f)) {
        if (f->type != VC_FACE3) std::abort();
        if (terrain::aire2(f) <= 0) std::abort();
        for (int k = 0; k < 3; ++k) {
            Vecteur* n = terrain::lien(f, k);
            if (!n) continue;
            if (n->type != VC_FACE3 || n->marque != MARQUE_VIVANT) std::abort();
            const int j = terrain::cote_retour(n, f);
            if (j < 0) std::abort();
            if (!terrain::meme_plan(terrain::sommet(n, j), terrain::sommet(f, terrain::suiv(k))) ||
                !terrain::meme_plan(terrain::sommet(n, terrain::suiv(j)), terrain::sommet(f, k)))
                std::abort();
        }
    }
}

terrain::Ipt point(uint8_t octet, int32_t z)
{
    return {(octet & 15) * 10000, (octet >> 4) * 10000, z};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n)
{
    if (n < 2) return 0;
    static const bool tables = (STR::Init_tables_car(), true);  // the base library's load does it
    (void)tables;
    _print = imprime;
    g_ecrase = false;
    prj_reinit_base();
    variables_generales = VariablesGenerales{};
    variables_dessin = VariablesDessin{};
    Couche* source = vc_init("SOURCE", "*", "*", nullptr, 0, nullptr);
    if (!source) std::abort();
    const uint8_t options = d[0], passes = d[1];
    size_t i = 2;
    for (int items = 0; items < 64 && i < n; ++items) {
        const uint8_t tete = d[i++];
        // Heights 0 to 15 m, 0 being no height.
        const int32_t z = (tete >> 4) * 10000;
        const int genre = tete & 3;
        const int points = genre == 3 ? 3 : genre == 2 ? 2 : 1;
        if (i + points > n) break;
        const int type = genre == 3 ? VC_FACE3 : genre == 2 ? VC_LIGNE : VC_POINT;
        Vecteur* v = vect_alloue(source, type);
        if (!v) std::abort();
        for (int k = 0; k < points; ++k) {
            const terrain::Ipt p = point(d[i++], z + (tete & 4 ? k * 3000 : 0));
            const int32_t q[3] = {p.x, p.y, p.z};
            std::memcpy(reinterpret_cast<char*>(v) + offsetof(Vecteur, pts) + 12 * k, q, 12);
        }
        if (tete & 8) v->dg[0] |= 8;
        vect_boite_propage(v);
    }
    const char* critere = (options & 1) ? "LPENTE" : "forme";
    const int tri = (options & 2) ? 0 : -1;
    const int zeros = (options & 4) ? 1 : 0;
    const int selection = (options & 8) ? 1 : (options & 16) ? -1 : 0;
    const double coefficient = (options & 32) ? 0 : 1.5;
    variables_generales.AID = (options & 64) ? 1 : 0;
    variables_dessin.ABP = (options & 128) ? 1 : 0;
    const VariablesGenerales avant = variables_generales;
    Couche* faces = terrain::maille_calcule(source, critere, tri, 0, zeros, passes % 40, coefficient, selection,
                                            (passes & 64) ? 10000 : 0, 0);
    if (faces) verifie(faces);
    const VariablesGenerales& apres = variables_generales;
    if (apres.V3D != avant.V3D || apres.TOL != avant.TOL || apres.ITG != avant.ITG || apres.AFF != avant.AFF)
        std::abort();
    if (apres.AID != (variables_dessin.ABP ? 0 : avant.AID)) std::abort();
    // Slot 0 is free again: a save there finds nothing to overwrite.
    var_sauve(0);
    var_restaure(0);
    if (g_ecrase) std::abort();
    prj_reinit_base();
    return 0;
}
