#include "platform/sys/env.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "platform/sys/encoding.h"
#include "platform/sys/paths.h"

extern char** environ;

namespace sys {

namespace {

// The suite's programs expect these two when the environment lacks them.
__attribute__((constructor)) void setProgramDefaults()
{
    ::setenv("TAVIK_32", "C:\\TAVIK_32\\", 0);
    ::setenv("SystemRoot", "C:\\WINDOWS", 0);
}

const char* findVar(const std::string& name)
{
    if (const char* v = std::getenv(name.c_str())) return v;
    for (char** e = environ; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq && equalsNoCase(fromUtf8(std::string_view(*e, eq - *e)), fromUtf8(name)))
            return eq + 1;
    }
    return nullptr;
}

}  // namespace

std::optional<std::string> getEnv(std::string_view name)
{
    const char* v = findVar(toUtf8(name));
    if (!v) return std::nullopt;
    if (v[0] == '/' && !std::strchr(v, ':')) return windowsPath(v);
    return fromUtf8(v);
}

bool setEnv(std::string_view name, const char* value)
{
    const std::string n = toUtf8(name);
    if (n.empty() || n.find('=') != std::string::npos) return false;
    if (!value) return ::unsetenv(n.c_str()) == 0;
    return ::setenv(n.c_str(), toUtf8(value).c_str(), 1) == 0;
}

std::string computerName()
{
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) return "LOCALHOST";
    std::string n = fromUtf8(host);
    if (const size_t dot = n.find('.'); dot != std::string::npos) n.resize(dot);
    if (n.size() > 15) n.resize(15);
    for (char& c : n) c = static_cast<char>(upperCp1252(static_cast<unsigned char>(c)));
    return n;
}

int processId()
{
    return static_cast<int>(::getpid());
}

std::string programPath()
{
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    return windowsPath(std::string(buf, static_cast<size_t>(n)));
}

}  // namespace sys
