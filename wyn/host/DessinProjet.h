// The chantier's own drawing: emptying a drawing file before it is opened
// again.
//   Threads: the host's thread.
#pragma once

// Erases every entity of a drawing file (and, unless the drawing keeps
// them, the purgeable layers of loaded zones), empties its zone list and
// saves it when something was erased. 0 the file cannot be read, 1 done,
// 2 the file is the current drawing (saved first when it holds more than
// 4 entities).
int dessin_vide_cree(const char* chemin);
