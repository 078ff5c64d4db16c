#include "geomesure/commun/fichiers.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

#include "fundal/system/DOS.h"
#include "platform/sys/files.h"

namespace geomesure {

namespace {

// A write buffer of n bytes: from the heap when small, else its own
// mapping asking for huge pages.
class Tampon {
public:
    explicit Tampon(std::size_t n) : taille(n)
    {
        if (n >= (std::size_t{8} << 20)) {
            void* p = ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p != MAP_FAILED) {
                ::madvise(p, n, MADV_HUGEPAGE);
                carte = static_cast<char*>(p);
                return;
            }
        }
        tas.resize(n);
    }
    ~Tampon()
    {
        if (carte) ::munmap(carte, taille);
    }
    Tampon(const Tampon&) = delete;
    Tampon& operator=(const Tampon&) = delete;
    char* data() { return carte ? carte : tas.data(); }

private:
    std::size_t taille;
    char* carte = nullptr;
    std::string tas;
};

}  // namespace

std::string texteDeFichier(const std::string& octets)
{
    std::string text;
    text.reserve(octets.size());
    for (std::size_t i = 0; i < octets.size(); ++i) {
        const char c = octets[i];
        if (c == 26) break;
        if (c == '\r' && i + 1 < octets.size() && octets[i + 1] == '\n') continue;
        text += c;
    }
    return text;
}

std::string octetsDeTexte(const std::string& texte)
{
    std::string octets;
    octets.reserve(texte.size() + texte.size() / 16);
    for (char c : texte) {
        if (c == '\n') octets += '\r';
        octets += c;
    }
    return octets;
}

void pagesLarges(void* debut, std::size_t taille)
{
    constexpr std::uintptr_t page = std::uintptr_t{2} << 20;
    const std::uintptr_t d = (reinterpret_cast<std::uintptr_t>(debut) + page - 1) & ~(page - 1);
    const std::uintptr_t f = (reinterpret_cast<std::uintptr_t>(debut) + taille) & ~(page - 1);
    if (f > d) ::madvise(reinterpret_cast<void*>(d), f - d, MADV_HUGEPAGE);
}

bool ecritTexte(const std::string& path, const std::string& text, int creeDossier)
{
    return ecritTextes(path, {text}, creeDossier);
}

bool ecritTextes(const std::string& path, std::initializer_list<std::string_view> morceaux, int creeDossier)
{
    if (path.empty()) return false;
    if (creeDossier) DOS::CreateDir(DOS::GetPName(path.c_str(), "UR"), 1);
    // One buffer of the bytes, sized first; a large one in huge pages
    // where the system has them (far fewer page faults).
    std::size_t taille = 0;
    for (std::string_view m : morceaux) taille += m.size() + static_cast<std::size_t>(std::count(m.begin(), m.end(), '\n'));
    Tampon octets(taille);
    char* o = octets.data();
    for (std::string_view m : morceaux)
        for (char c : m) {
            if (c == '\n') *o++ = '\r';
            *o++ = c;
        }
    return sys::replaceFile(path, std::string_view(octets.data(), taille));
}

bool litTexte(const std::string& path, std::string& text)
{
    std::string octets;
    if (path.empty() || !sys::readFile(path, octets)) return false;
    text = texteDeFichier(octets);
    return true;
}

}  // namespace geomesure
