// The vertical faces of the walls of a mesh: a least body that does
// nothing until they are built.
#include "wyn/terrain/Maillage.h"

namespace terrain {

void maille_traite_verticales(Couche*) {}

}  // namespace terrain
