// What the mesh sources share and nobody else uses.
#pragma once

#include "wyn/vectorbase/Base.h"

namespace terrain {

// A slot the face layer refused (memory, a protected layer): the mesh
// ends as a mesh without faces, "\nMANQUE DE MEMOIRE\n" printed.
struct ManqueMemoire {};

// Unmarked lines (type 52) of a layer.
int lignes_restantes(Couche* lignes);

}  // namespace terrain
