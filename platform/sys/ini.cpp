// Stub until the ini reader lands.
#include "platform/sys/ini.h"
#include <cstring>
namespace sys {
unsigned getProfileString(const char*, const char*, const char* def, char* buffer, unsigned size,
                          std::string_view)
{
    if (!buffer || !size) return 0;
    std::strncpy(buffer, def ? def : "", size - 1);
    buffer[size - 1] = 0;
    return static_cast<unsigned>(std::strlen(buffer));
}
bool writeProfileString(const char*, const char*, const char*, std::string_view) { return false; }
std::optional<std::string> profileValue(std::string_view, std::string_view, std::string_view) { return std::nullopt; }
std::vector<std::string> profileSections(std::string_view) { return {}; }
std::vector<std::string> profileKeys(std::string_view, std::string_view) { return {}; }
}  // namespace sys
