// Profiles of the CAD host: named sets of the user's settings kept in the
// registry, under the current user's key registryProductRootKey() +
// "\Profiles\<name>" (the description in the value "ProfileDescription",
// the support path in the value "ACAD" of its subkey "General"); the value
// "" of "\Profiles" names the current one, which CPROFILE gives. The
// profile "<<Profil sans nom>>" (support path "C:\TAVIK_32\") is made on
// first use when there is none.
//   Names are 16-bit text, compared without regard to case.
//   Failure: eKeyNotFound for a profile that does not exist, eDuplicateKey
//   for a new name already taken, eInvalidInput for an empty name or one
//   holding a backslash, eNotApplicable for deleting the current profile,
//   eFileAccessErr when the registry cannot be written.
//   Threads: the host's thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/cad/Object.h"
#include "platform/cad/api.h"

namespace cad {

CAD_API std::vector<std::u16string> profileNames();
CAD_API std::u16string currentProfile();
// The profile's full registry key, beginning "HKEY_CURRENT_USER\".
CAD_API ErrorStatus profileRegistryKey(std::u16string_view name, std::u16string& key);
CAD_API ErrorStatus copyProfile(std::u16string_view from, std::u16string_view to, std::u16string_view description);
CAD_API ErrorStatus renameProfile(std::u16string_view from, std::u16string_view to, std::u16string_view description);
CAD_API ErrorStatus deleteProfile(std::u16string_view name);
CAD_API ErrorStatus setCurrentProfile(std::u16string_view name);
// The folders of the current profile's support path, in order.
CAD_API std::vector<std::string> supportFolders();
// A file by name (Windows path): as written when it exists, else, for a
// name without folder, the first of the support folders that holds it;
// "" when none.
CAD_API std::string findSupportFile(std::string_view name);

}  // namespace cad
