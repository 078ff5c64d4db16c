// Stub until the screen settings land.
#include "platform/sys/screen.h"
namespace sys {
std::vector<Monitor> monitors() { return {Monitor{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}}}; }
Rect virtualScreen() { return {0, 0, 1920, 1080}; }
std::string platformIni() { return {}; }
}  // namespace sys
