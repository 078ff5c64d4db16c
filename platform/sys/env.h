// The process: its environment, name, id and program.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/sys/api.h"

namespace sys {

// Value of an environment variable, Windows-1252; names compare without
// regard to case when no exact name exists, as on the platform. A value
// that is an absolute host path ("/...") arrives in its Windows form.
SYS_API std::optional<std::string> getEnv(std::string_view name);
// Sets (or, with a null value, removes) a variable of this process.
SYS_API bool setEnv(std::string_view name, const char* value);

// The machine's name in capitals, at most 15 characters.
SYS_API std::string computerName();
SYS_API int processId();
// The running program's path, in Windows form.
SYS_API std::string programPath();

}  // namespace sys
