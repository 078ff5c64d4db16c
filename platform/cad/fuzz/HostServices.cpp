// What the reader asks of the host around it, for the fuzz target: no
// command line to print on, no support folders (standard hatch patterns
// and shapes are then missing, as on a host without them).
#include <string>
#include <string_view>

#include "platform/cad/Editor.h"
#include "platform/cad/Profiles.h"

namespace cad {

void printText(std::u16string_view) {}
int printOut(const char*, ...) { return 0; }
std::string findSupportFile(std::string_view) { return {}; }

}  // namespace cad
