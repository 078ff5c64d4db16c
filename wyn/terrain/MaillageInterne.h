// What the mesh sources share and nobody else uses.
#pragma once

#include "wyn/channels/Entites.h"
#include "wyn/vectorbase/Base.h"

namespace terrain {

// A slot the face layer refused (memory, a protected layer): the mesh
// ends as a mesh without faces, "\nMANQUE DE MEMOIRE\n" printed.
struct ManqueMemoire {};

// The live vector after v in its layer: vect_suivant of a layer, inlined
// for the walks over every point and face.
inline Vecteur* suivant_vivant(Vecteur* v)
{
    for (v = v->suivant; v; v = v->suivant)
        if (v->type != 0 && v->marque == MARQUE_VIVANT) return v;
    return nullptr;
}

// Unmarked lines (type 52) of a layer.
int lignes_restantes(Couche* lignes);

}  // namespace terrain
