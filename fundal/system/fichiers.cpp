// DOS: copies, moves, deletions, folders, log lines, code-page conversion
// of files and shortcuts.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <unordered_set>

#include "fundal/settings/settings.h"
#include "fundal/strings/STR.h"
#include "fundal/system/Chemin.h"
#include "fundal/system/DOS.h"
#include "platform/sys/env.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"

int DOS::Nbresauve = 20;
char DOS::m_NomChtDef[260] = "";
char* DOS::chemins_WAU = nullptr;
char* DOS::chemins_ENTETE = nullptr;
char* DOS::Dwg_Dxf = nullptr;
int DOS::Poste = 1;
int DOS::Debug = 0;
long DOS::m_ModulesArxLoaded = 0;

namespace {

bool vide(const char* s)
{
    return !s || !*s;
}

// The log folders this process made or found (AppendFile's flag 1), so
// that a log line makes its folder once; a few hundred at most.
std::mutex g_verrouDossiers;
std::unordered_set<std::string> g_dossiersFaits;

bool dossierFait(const std::string& dossier)
{
    std::lock_guard<std::mutex> g(g_verrouDossiers);
    return g_dossiersFaits.count(dossier) != 0;
}

void oublieDossier(const std::string& dossier)
{
    std::lock_guard<std::mutex> g(g_verrouDossiers);
    g_dossiersFaits.erase(dossier);
}

void faitDossier(const std::string& dossier)
{
    const int r = DOS::CreateDir(dossier.c_str(), 4);
    if (r != 1 && r != 2) return;
    std::lock_guard<std::mutex> g(g_verrouDossiers);
    if (g_dossiersFaits.size() >= 256) g_dossiersFaits.clear();
    g_dossiersFaits.insert(dossier);
}

}  // namespace

int DOS::Copy(const char* destination, const char* source, int overwrite)
{
    if (vide(destination) || vide(source)) return 0;
    return sys::copyFile(source, destination, overwrite == 0) ? 1 : 0;
}

unsigned long DOS::Taille_fichier(const char* path)
{
    sys::FileInfo info;
    if (vide(path) || !sys::fileInfo(path, info) || info.isDirectory) return 0;
    return static_cast<unsigned long>(info.size & 0xFFFFFFFFu);
}

int DOS::Delete(const char* path)
{
    return !vide(path) && sys::deleteFile(path) ? 1 : 0;
}

int DOS::Rename(const char* from, const char* to, int replace)
{
    if (vide(from) || vide(to)) return 0;
    return sys::moveFile(from, to, replace != 0) ? 1 : 0;
}

int DOS::CreateDir(const char* path, int depth)
{
    if (!path || std::strlen(path) < 2) return -1;
    const std::string p = path;
    if (sys::createDirectory(p)) return 1;
    if (errno == EEXIST) return 2;
    if (depth < 2) return 0;
    size_t coupe = std::string::npos;
    for (size_t i = p.size() - 2; i >= 3 && i < p.size(); --i) {
        if (p[i] == '\\' || p[i] == '/') {
            coupe = i;
            break;
        }
    }
    const std::string parent = p.substr(0, coupe == std::string::npos ? 2 : coupe);
    const int r = CreateDir(parent.c_str(), depth - 1);
    if (r != 1 && r != 2) return 0;
    if (sys::createDirectory(p)) return 1;
    return errno == EEXIST ? 2 : 0;
}

int DOS::DeleteDirectory(const char* path)
{
    if (vide(path)) return 0;
    std::string dossier = fundal::barresWindows(path);
    while (dossier.size() > 3 && dossier.back() == '\\') dossier.pop_back();
    for (const sys::DirEntry& e : sys::findFiles(dossier + "\\*")) {
        if (e.name[0] == '.') continue;
        const std::string chemin = dossier + "\\" + e.name;
        if (e.isDirectory && !e.isLink) {
            if (!DeleteDirectory(chemin.c_str())) return 0;
        } else if (!sys::deleteFile(chemin)) {
            return 0;
        }
    }
    return sys::removeDirectory(dossier) ? 1 : 0;
}

int DOS::AppendFile(const char* file, const char* text, int flags)
{
    if (!file || std::strlen(file) < 4) return -1;
    std::string nom = file;
    std::string dossier;
    bool dejaFait = false;
    if (flags & 1) {
        const fundal::Chemin c = fundal::Chemin::decoupe(nom);
        dossier = c.lecteur + c.dossier;
        dejaFait = dossierFait(dossier);
        if (!dejaFait) faitDossier(dossier);
    }
    if (nom.find('.', nom.size() > 5 ? nom.size() - 5 : 0) == std::string::npos) nom += ".log";
    sys::File f;
    const unsigned mode = sys::File::Write | sys::File::Create | sys::File::Append;
    if (!f.open(nom, mode)) {
        // The folder made earlier was removed since: made again.
        if (!dejaFait || errno != ENOENT) return 0;
        oublieDossier(dossier);
        faitDossier(dossier);
        if (!f.open(nom, mode)) return 0;
    }
    std::string ligne;
    if (flags & 2) {
        char lieu[400] = "";
        if (gets_ini("VB", "FACTURATION", "LR", "LIEU", lieu, sizeof lieu) < 1) lieu[0] = 0;
        const std::time_t now = std::time(nullptr);
        std::tm t{};
        localtime_r(&now, &t);
        char prefixe[64];
        std::snprintf(prefixe, sizeof prefixe, "%02d/%02d/%04d %02d:%02d:%02d;", t.tm_mday,
                      t.tm_mon + 1, t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
        ligne = std::string(prefixe) + lieu + ";" + ComputerName() + ";";
    }
    // One write, so that lines of several writers never mix.
    ligne += text ? text : "";
    ligne += '\n';
    // The prefix counts as written once the line is made: a failed write
    // lowers the result by one.
    const int prefixe = (flags & 2) ? 1 : 0;
    return f.write(ligne.data(), ligne.size()) ? prefixe : prefixe - 1;
}

int DOS::win(const char* file, int check, int to_dos)
{
    if (vide(file)) return -1;
    sys::File f;
    if (!f.open(file, sys::File::Read | sys::File::Write)) return -1;
    std::string texte;
    char bloc[65536];
    for (long long n; (n = f.read(bloc, sizeof bloc)) > 0;) texte.append(bloc, static_cast<size_t>(n));
    f.close();
    bool versDos = to_dos != 0;
    if (check < 0) versDos = !versDos;
    static const char kDos[] = "\x8A\x82\x88\x85";
    static const char kWin[] = "\xE9\xE8\xEA\xE0";
    const bool present = texte.find_first_of(versDos ? kDos : kWin) != std::string::npos;
    if (check < 0) return present ? 1 : 0;
    if (check > 0 && present) return -2;
    // The whole file, NUL bytes included: STR::Win_dos stops at the first.
    int change = 0;
    for (size_t debut = 0; debut <= texte.size();) {
        const size_t fin = texte.find('\0', debut);
        const size_t n = (fin == std::string::npos ? texte.size() : fin) - debut;
        std::string morceau = texte.substr(debut, n);
        change += STR::Win_dos(morceau.data(), versDos);
        texte.replace(debut, n, morceau);
        debut += n + 1;
    }
    if (change > 0 && !sys::replaceFile(file, texte)) return -1;
    return change;
}

int DOS::CreateLink(const char* target, const char* shortcut, const char* description)
{
    constexpr int kEchec = static_cast<int>(0x80004005u);  // the platform's E_FAIL
    if (vide(target) || vide(shortcut)) return kEchec;
    std::string cible = target;
    std::string arguments;
    if (const size_t barre = cible.find('|'); barre != std::string::npos) {
        arguments = cible.substr(barre + 1);
        cible.resize(barre);
    }
    std::string lien = shortcut;
    if (lien.size() > 259) lien.resize(259);
    const fundal::Chemin c = fundal::Chemin::decoupe(fundal::barresWindows(lien));
    // A desktop entry: the shortcut format of the host's file managers.
    std::string texte = "[Desktop Entry]\nType=Application\nName=" + c.nom + "\n";
    if (!vide(description)) texte += "Comment=" + std::string(description) + "\n";
    std::string hote = sys::hostPath(cible);
    if (hote.empty()) hote = cible;
    texte += "Exec=\"" + sys::fromUtf8(hote) + "\"";
    if (!arguments.empty()) texte += " " + arguments;
    texte += "\n";
    return sys::replaceFile(lien, sys::toUtf8(texte)) ? 0 : kEchec;
}
