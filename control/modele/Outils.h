// Small helpers of the template engine and the scripting objects.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "control/api.h"
#include "widgal/db/CVariable.h"

// Kind of a variable holding an automation object (one reference held).
inline constexpr CVariable::VType kVarObjet = static_cast<CVariable::VType>(9);

// Searches without regard to ASCII case; npos when absent.
CONTROL_API std::size_t trouveSansCasse(std::string_view texte, std::string_view motif, std::size_t depuis);
// The last occurrence starting before `avant`; npos when none.
CONTROL_API std::size_t rtrouveSansCasse(std::string_view texte, std::string_view motif, std::size_t avant);
// A number in fixed notation with that many decimals, by the C rules,
// whatever its length.
CONTROL_API std::string formatFixe(double valeur, int decimales);
// The number a text begins with, by the C rules (strtod in the C locale),
// blanks skipped; 0 when none.
CONTROL_API double nombreC(std::string_view texte);
// The template folders: DIRMODELE of [GENERAL] in "TAVIK" (stores L then
// R), else DirRef + "access".
CONTROL_API std::string dossiersModeles();
// The names of the files matching a pattern in its folder and in the
// ';'-separated folders, as a hidden list box of files gathers them
// (ComboFich).
CONTROL_API std::vector<std::string> fichiersListe(const char* motif, const char* dossiers);
// Releases the object of a kind-9 variable and empties it; other kinds
// are left alone.
CONTROL_API void liberObjet(CVariable& v);
