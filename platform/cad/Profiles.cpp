// Profiles (Profiles.h).
#include "platform/cad/Profiles.h"

#include "platform/cad/Application.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/registry.h"

namespace cad {

namespace {

constexpr const char* kUnnamed = "<<Profil sans nom>>";

std::string profilesKey() { return registryProductRootKey() + "\\Profiles"; }

bool validName(std::u16string_view n) { return !n.empty() && n.find(u'\\') == std::u16string_view::npos; }

// The stored spelling of a profile's name ("" when none has it).
std::string findProfile(std::u16string_view name)
{
    sys::RegKey k;
    if (sys::RegKey::open(sys::RegRoot::CurrentUser, profilesKey(), k) != sys::kErrorSuccess) return {};
    const std::string wanted = sys::fromUtf16(name);
    std::string n;
    for (std::uint32_t i = 0; k.enumKey(i, n) == sys::kErrorSuccess; ++i)
        if (sys::equalsNoCase(n, wanted)) return n;
    return {};
}

// Makes the unnamed profile when there is no profile at all.
void ensureProfiles()
{
    sys::RegKey k;
    sys::RegKey::create(sys::RegRoot::CurrentUser, profilesKey(), k);
    std::string n;
    if (k.enumKey(0, n) == sys::kErrorSuccess) return;
    sys::RegKey p, g;
    if (sys::RegKey::create(sys::RegRoot::CurrentUser, profilesKey() + "\\" + kUnnamed, p) != sys::kErrorSuccess) return;
    p.setString("ProfileDescription", "");
    if (sys::RegKey::create(sys::RegRoot::CurrentUser, profilesKey() + "\\" + kUnnamed + "\\General", g) == sys::kErrorSuccess)
        g.setString("ACAD", "C:\\TAVIK_32\\");
    k.setString("", kUnnamed);
}

bool copyTree(const std::string& from, const std::string& to)
{
    sys::RegKey src, dst;
    if (sys::RegKey::open(sys::RegRoot::CurrentUser, from, src) != sys::kErrorSuccess ||
        sys::RegKey::create(sys::RegRoot::CurrentUser, to, dst) != sys::kErrorSuccess)
        return false;
    std::string name, data;
    std::uint32_t type = 0;
    for (std::uint32_t i = 0; src.enumValue(i, name, type, data) == sys::kErrorSuccess; ++i)
        if (dst.setValue(name, type, data) != sys::kErrorSuccess) return false;
    for (std::uint32_t i = 0; src.enumKey(i, name) == sys::kErrorSuccess; ++i)
        if (!copyTree(from + "\\" + name, to + "\\" + name)) return false;
    return true;
}

}  // namespace

std::vector<std::u16string> profileNames()
{
    ensureProfiles();
    std::vector<std::u16string> out;
    sys::RegKey k;
    if (sys::RegKey::open(sys::RegRoot::CurrentUser, profilesKey(), k) != sys::kErrorSuccess) return out;
    std::string n;
    for (std::uint32_t i = 0; k.enumKey(i, n) == sys::kErrorSuccess; ++i) out.push_back(sys::toUtf16(n));
    return out;
}

std::u16string currentProfile()
{
    ensureProfiles();
    sys::RegKey k;
    std::string name;
    if (sys::RegKey::open(sys::RegRoot::CurrentUser, profilesKey(), k) == sys::kErrorSuccess) k.getString("", name);
    const std::string stored = findProfile(sys::toUtf16(name));
    return sys::toUtf16(stored.empty() ? std::string(kUnnamed) : stored);
}

ErrorStatus profileRegistryKey(std::u16string_view name, std::u16string& key)
{
    ensureProfiles();
    const std::string stored = findProfile(name);
    if (stored.empty()) return eKeyNotFound;
    key = sys::toUtf16("HKEY_CURRENT_USER\\" + profilesKey() + "\\" + stored);
    return eOk;
}

ErrorStatus copyProfile(std::u16string_view from, std::u16string_view to, std::u16string_view description)
{
    if (!validName(from) || !validName(to)) return eInvalidInput;
    ensureProfiles();
    const std::string src = findProfile(from);
    if (src.empty()) return eKeyNotFound;
    if (!findProfile(to).empty()) return eDuplicateKey;
    const std::string dst = profilesKey() + "\\" + sys::fromUtf16(to);
    if (!copyTree(profilesKey() + "\\" + src, dst)) {
        sys::RegKey k;
        if (sys::RegKey::open(sys::RegRoot::CurrentUser, profilesKey(), k) == sys::kErrorSuccess)
            k.deleteTree(sys::fromUtf16(to));
        return eFileAccessErr;
    }
    sys::RegKey k;
    if (sys::RegKey::open(sys::RegRoot::CurrentUser, dst, k) != sys::kErrorSuccess ||
        k.setString("ProfileDescription", sys::fromUtf16(description)) != sys::kErrorSuccess)
        return eFileAccessErr;
    return eOk;
}

ErrorStatus renameProfile(std::u16string_view from, std::u16string_view to, std::u16string_view description)
{
    const std::string src = validName(from) ? findProfile(from) : std::string();
    const bool sameName = validName(to) && sys::equalsNoCase(sys::fromUtf16(from), sys::fromUtf16(to));
    if (sameName && !src.empty()) {
        sys::RegKey k;
        if (sys::RegKey::open(sys::RegRoot::CurrentUser, profilesKey() + "\\" + src, k) != sys::kErrorSuccess ||
            k.setString("ProfileDescription", sys::fromUtf16(description)) != sys::kErrorSuccess)
            return eFileAccessErr;
        return eOk;
    }
    const bool wasCurrent = !src.empty() && sys::equalsNoCase(src, sys::fromUtf16(currentProfile()));
    if (const ErrorStatus es = copyProfile(from, to, description); es != eOk) return es;
    sys::RegKey k;
    if (sys::RegKey::open(sys::RegRoot::CurrentUser, profilesKey(), k) != sys::kErrorSuccess ||
        k.deleteTree(src) != sys::kErrorSuccess)
        return eFileAccessErr;
    if (wasCurrent && k.setString("", sys::fromUtf16(to)) != sys::kErrorSuccess) return eFileAccessErr;
    return eOk;
}

ErrorStatus deleteProfile(std::u16string_view name)
{
    if (!validName(name)) return eInvalidInput;
    const std::string stored = findProfile(name);
    if (stored.empty()) return eKeyNotFound;
    if (sys::equalsNoCase(stored, sys::fromUtf16(currentProfile()))) return eNotApplicable;
    sys::RegKey k;
    if (sys::RegKey::open(sys::RegRoot::CurrentUser, profilesKey(), k) != sys::kErrorSuccess ||
        k.deleteTree(stored) != sys::kErrorSuccess)
        return eFileAccessErr;
    return eOk;
}

ErrorStatus setCurrentProfile(std::u16string_view name)
{
    if (!validName(name)) return eInvalidInput;
    ensureProfiles();
    const std::string stored = findProfile(name);
    if (stored.empty()) return eKeyNotFound;
    sys::RegKey k;
    if (sys::RegKey::open(sys::RegRoot::CurrentUser, profilesKey(), k) != sys::kErrorSuccess ||
        k.setString("", stored) != sys::kErrorSuccess)
        return eFileAccessErr;
    return eOk;
}

std::vector<std::string> supportFolders()
{
    std::vector<std::string> out;
    sys::RegKey g;
    std::string path;
    const std::string key = profilesKey() + "\\" + sys::fromUtf16(currentProfile()) + "\\General";
    if (sys::RegKey::open(sys::RegRoot::CurrentUser, key, g) != sys::kErrorSuccess || g.getString("ACAD", path) != 0)
        return out;
    size_t from = 0;
    while (from <= path.size()) {
        size_t to = path.find(';', from);
        if (to == std::string::npos) to = path.size();
        std::string folder = path.substr(from, to - from);
        if (!folder.empty()) {
            if (folder.back() != '\\') folder += '\\';
            out.push_back(folder);
        }
        from = to + 1;
    }
    return out;
}

std::string findSupportFile(std::string_view name)
{
    const std::string path(name);
    if (path.empty()) return {};
    if (sys::fileExists(path) && !sys::isDirectory(path)) return path;
    if (path.find_first_of("\\/:") != std::string::npos) return {};
    for (const std::string& folder : supportFolders())
        if (sys::fileExists(folder + path) && !sys::isDirectory(folder + path)) return folder + path;
    return {};
}

}  // namespace cad
