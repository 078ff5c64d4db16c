#include "tavikgen/frame/Temporaires.h"

#include <atomic>
#include <cerrno>

#include "platform/sys/env.h"

namespace temporaires {

namespace {

std::atomic<unsigned> g_Numero{0};

std::string nom(const std::string& dossier, std::string_view tete, std::string_view extension, char separateur)
{
    std::string n = dossier;
    n += tete;
    n += separateur;
    n += std::to_string(sys::processId());
    n += separateur;
    n += std::to_string(g_Numero++);
    n += extension;
    return n;
}

}  // namespace

std::string dossierUtilisateur(std::string_view refuse, const char* defaut)
{
    std::string d = defaut;
    for (const char* v : {"TEMP", "TMP"}) {
        const auto e = sys::getEnv(v);
        if (e && e->size() > 2 && e->find_first_of(refuse) == std::string::npos) {
            d = *e;
            break;
        }
    }
    if (d.back() != '\\' && d.back() != '/') d += '\\';
    sys::createDirectories(d);
    return d;
}

std::string nomLibre(const std::string& dossier, std::string_view tete, std::string_view extension, char separateur)
{
    for (;;) {
        std::string n = nom(dossier, tete, extension, separateur);
        if (!sys::fileExists(n)) return n;
    }
}

std::string creeFichier(sys::File& f, const std::string& dossier, std::string_view tete, std::string_view extension,
                        unsigned flags, char separateur)
{
    for (int essais = 0; essais < 1000; ++essais) {
        std::string n = nom(dossier, tete, extension, separateur);
        if (f.open(n, sys::File::Write | sys::File::Create | sys::File::Exclusive | flags)) return n;
        if (errno != EEXIST) break;
    }
    return {};
}

}  // namespace temporaires
