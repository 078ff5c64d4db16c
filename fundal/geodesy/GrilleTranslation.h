// Loading of an Ellipsoide's translation grid, inside the library only.
#pragma once

class Ellipsoide;

namespace fundal::geodesie {

// Reads DirRef + "INI\" + e.m_NomGrille into e's grid fields. The result
// GetTranslat gives when no grid came of it (Ellipsoide.h): 0 a refused
// .MNT file, 1 a file that cannot be opened or a GR3D header with a zero
// latitude step, 2 no grid built; with a grid, 3.
int chargeGrille(Ellipsoide& e);

}  // namespace fundal::geodesie
