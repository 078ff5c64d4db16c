// What the reader asks of the host around it, for the fuzz target: no
// command line to print on, no support folders (standard hatch patterns
// and shapes are then missing, as on a host without them), no system
// variables, DIESEL given back as written (fields evaluate with those).
#include <string>
#include <string_view>

#include "platform/cad/Diesel.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Profiles.h"
#include "platform/cad/SysVars.h"

namespace cad {

void printText(std::u16string_view) {}
int printOut(const char*, ...) { return 0; }
std::string findSupportFile(std::string_view) { return {}; }
int getVar(std::u16string_view, ResBuf*) { return RTERROR; }
bool getVarInt(std::u16string_view, int&) { return false; }
void clearValue(ResBuf*) {}
std::u16string evalDiesel(std::u16string_view expression) { return std::u16string(expression); }

}  // namespace cad
