// What the translator's fuzz targets use of the base library beyond its
// strings: the console and message boxes print nothing, paths are cut as
// the library cuts them (drive, folder, name, extension).
#include <cstring>
#include <string>

#include "fundal/console/console.h"
#include "fundal/system/DOS.h"

int mprintf(const char*, ...) { return 0; }
int mMessageBox(unsigned, const char*, const char*, ...) { return 1; }

char* DOS::GetPName(const char* path, const char* letters)
{
    static std::string out;
    out.clear();
    if (!path || !letters) return out.data();
    std::string p = path;
    for (char& c : p)
        if (c == '/') c = '\\';
    const size_t sep = p.rfind('\\');
    const std::string drive = p.size() > 1 && p[1] == ':' ? p.substr(0, 2) : std::string();
    const std::string folder = sep == std::string::npos ? std::string() : p.substr(drive.size(), sep + 1 - drive.size());
    const std::string file = sep == std::string::npos ? p.substr(drive.size()) : p.substr(sep + 1);
    const size_t dot = file.rfind('.');
    const std::string name = dot == std::string::npos ? file : file.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : file.substr(dot);
    for (const char* l = letters; *l; ++l) {
        if (*l == 'U') out += drive;
        if (*l == 'R') out += folder;
        if (*l == 'N') out += name;
        if (*l == 'E') out += ext;
    }
    return out.data();
}

int DOS::CreateDir(const char*, int) { return 0; }
