#include "fundal/state/fVar.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include <dlfcn.h>

#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/state/startup.h"
#include "fundal/strings/STR.h"
#include "platform/sys/encoding.h"
#include "platform/sys/env.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"

namespace {

// The system-modal error box without title, through the message-box seam.
void boiteErreur(const char* texte)
{
    sys::messageBox(0, texte, "", sys::MB_OK | sys::MB_ICONERROR | sys::MB_SYSTEMMODAL);
}

// The slot AfficheErreur: the caller goes on at once; the text is shown
// from a thread of its own.
void afficheErreur(const char* texte)
{
    if (!texte) return;
    try {
        std::thread([copie = std::string(texte)] {
            if (auto montre = g_AfficheErreurBoite) montre(copie.c_str());
        }).detach();
    } catch (...) {
        // No thread to be had: the box is not shown, the caller goes on.
    }
}

}  // namespace

void (*g_AfficheErreurBoite)(const char*) = boiteErreur;

fVar::fVar(int)
{
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    Taille = static_cast<int>(sizeof *this);
    InitFundal();
    AfficheErreur = afficheErreur;
    VersionGeoportail = 2.0;
    RayonHTC = 6378137.0;
    EchelleHTC = 4390419.788351634;  // 6378137 cos 46.5 deg
}

int fVar::SynchronizeTavikQuorz()
{
    hModule = fundal::startup::moduleHandle();
    fVar* quorz = GetQuorzfVar();
    if (quorz && quorz != this) {
        QuorzPub = quorz->QuorzPub;
        hModule = quorz->hModule;
        quorz->TavikPub1 = TavikPub1;
        quorz->TavikPub2 = TavikPub2;
        const std::size_t n = strnlen(ZoneCourante, sizeof ZoneCourante - 1);
        std::memcpy(quorz->ZoneCourante, ZoneCourante, n);
        quorz->ZoneCourante[n] = 0;
        return 1;
    }
    hModule = nullptr;
    QuorzPub = nullptr;
    return 0;
}

fVar* GetQuorzfVar()
{
    // Only a library already in the process counts: nothing is loaded.
    void* lib = dlopen("QuorzGen64.DLL", RTLD_NOLOAD | RTLD_LAZY);
    if (!lib) return nullptr;
    auto* found = static_cast<fVar*>(dlsym(lib, "vfVar"));
    dlclose(lib);
    return found;
}

namespace {

std::string valeurEnv(const char* nom)
{
    return sys::getEnv(nom).value_or(std::string());
}

std::string trouveLocalQuorz()
{
    const std::string systemRoot = valeurEnv("SystemRoot");
    const std::string lecteur =
        systemRoot.size() > 2 && systemRoot[2] == '\\' ? systemRoot.substr(0, 3) : "C:\\";
    std::string chemin = valeurEnv("QUORZ");
    if (chemin.find_first_of("/\\") == std::string::npos) {
        chemin.clear();
        if (sys::isDirectory(lecteur + "QUORZ\\DLL")) {
            chemin = lecteur + "QUORZ\\DLL";
        } else {
            std::string programme = sys::programPath();
            for (char& c : programme) c = static_cast<char>(STR::Chr_toupper[static_cast<unsigned char>(c)]);
            const std::size_t dll = programme.find("QUORZ\\DLL");
            if (dll != std::string::npos) chemin = programme.substr(0, dll + 6);
        }
    }
    if (chemin.empty()) {
        chemin = valeurEnv("ProgramW6432");
        if (chemin.empty()) chemin = valeurEnv("ProgramFiles");
        if (chemin.empty()) chemin = "C:\\Program Files";
        chemin += "\\QUORZ";
    }
    if (const std::size_t dll = chemin.find("\\DLL"); dll != std::string::npos) chemin.resize(dll);
    char dossier[262] = {};
    std::memcpy(dossier, chemin.data(), std::min<std::size_t>(chemin.size(), 259));
    directory(dossier, 1);
    return dossier;
}

}  // namespace

const char* GetLocalQuorz()
{
    static const std::string garde = trouveLocalQuorz();
    return garde.c_str();
}
