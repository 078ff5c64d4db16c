// The message boxes of the DOS helpers (library-internal).
#pragma once

namespace fundal {

// A message box of the given type (16 error, 48 warning icon …) over the
// desktop. Until the dialog layer shows boxes, the box is printed on the
// console and counts as answered by its default button (1).
int boite(unsigned type, const char* titre, const char* texte);

}  // namespace fundal
