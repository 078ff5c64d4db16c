// Stub until the registry lands.
#include "platform/sys/registry.h"
namespace sys {
long RegKey::open(RegRoot, std::string_view, RegKey&) { return kErrorFileNotFound; }
long RegKey::create(RegRoot, std::string_view, RegKey&, bool*) { return kErrorWriteFault; }
long RegKey::queryValue(std::string_view, std::uint32_t&, std::string&) const { return kErrorFileNotFound; }
long RegKey::setValue(std::string_view, std::uint32_t, std::string_view) { return kErrorWriteFault; }
long RegKey::deleteValue(std::string_view) { return kErrorFileNotFound; }
long RegKey::getString(std::string_view, std::string&) const { return kErrorFileNotFound; }
long RegKey::setString(std::string_view, std::string_view) { return kErrorWriteFault; }
long RegKey::getDword(std::string_view, std::uint32_t&) const { return kErrorFileNotFound; }
long RegKey::setDword(std::string_view, std::uint32_t) { return kErrorWriteFault; }
long RegKey::enumKey(std::uint32_t, std::string&) const { return kErrorNoMoreItems; }
long RegKey::enumValue(std::uint32_t, std::string&, std::uint32_t&, std::string&) const { return kErrorNoMoreItems; }
long RegKey::deleteKey(std::string_view) { return kErrorFileNotFound; }
long RegKey::deleteTree(std::string_view) { return kErrorFileNotFound; }
}  // namespace sys
