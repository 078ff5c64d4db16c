#include "fundal/zip/CZipper.h"

#include <cstring>
#include <ctime>
#include <string>

#include <zip.h>

#include "fundal/system/Chemin.h"
#include "fundal/zip/Noms.h"
#include "fundal/zip/ZipIo.h"
#include "platform/sys/env.h"
#include "platform/sys/files.h"

using fundal::Chemin;
using namespace fundal::zip;

namespace {

constexpr size_t kCheminMax = 260;

// An archive being written, shared by the copies of a CZipper.
struct ArchiveEcrite {
    zipFile zf = nullptr;
    ContexteIo io;
    std::string chemin;      // the archive's name
    std::string temporaire;  // where it is written until closed
    int refs = 1;
};

ArchiveEcrite* archive(void* h)
{
    auto* a = static_cast<ArchiveEcrite*>(h);
    return a && a->zf ? a : nullptr;
}

// Closes the archive (once, whichever copy asks) and gives it its name.
bool ferme(ArchiveEcrite& a)
{
    if (!a.zf) return true;
    const bool ecrit = zipClose(a.zf, nullptr) == ZIP_OK;
    a.zf = nullptr;
    if (ecrit && sys::moveFile(a.temporaire, a.chemin, true)) return true;
    sys::deleteFile(a.temporaire);
    return false;
}

// The platform's attributes of a file or folder.
uLong attributs(const sys::FileInfo& info)
{
    uLong a = info.isDirectory ? 0x10 : 0x20;
    if (info.readOnly) a |= 0x01;
    return a;
}

zip_fileinfo infoZip(const sys::FileInfo& info)
{
    zip_fileinfo zi{};
    const std::time_t t = static_cast<std::time_t>(info.modified);
    std::tm local{};
    localtime_r(&t, &local);
    if (local.tm_year < 80) {  // the format's dates begin in 1980
        local = std::tm{};
        local.tm_year = 80;
        local.tm_mday = 1;
    }
    zi.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    zi.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    zi.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    zi.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    zi.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    zi.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    zi.external_fa = attributs(info);
    return zi;
}

// The name the archive holds: '/' between folders.
std::string nomStocke(std::string entree)
{
    for (char& c : entree)
        if (c == '\\') c = '/';
    return entree;
}

// Writes one entry: a file's bytes, or nothing for a folder.
bool ecritEntree(ArchiveEcrite& a, Z_FileInfo& totaux, const std::string& fichier,
                 const std::string& entree)
{
    if (fichier.size() > kCheminMax || entree.empty()) return false;
    sys::FileInfo info;
    if (!sys::fileInfo(fichier, info)) return false;
    const zip_fileinfo zi = infoZip(info);
    const std::string nom = nomStocke(entree);
    if (info.isDirectory != (entree.back() == '\\')) return false;
    if (info.isDirectory) {
        if (zipOpenNewFileInZip(a.zf, nom.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION) != ZIP_OK)
            return false;
        return zipCloseFileInZip(a.zf) == ZIP_OK;
    }
    sys::File source;
    if (!source.open(fichier, sys::File::Read)) return false;
    const int zip64 = info.size >= 0xFFFFFFFFu ? 1 : 0;
    if (zipOpenNewFileInZip64(a.zf, nom.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, zip64) != ZIP_OK)
        return false;
    ++totaux.nFileCount;
    bool ok = true;
    char bloc[2048];
    for (;;) {
        const long long n = source.read(bloc, sizeof bloc);
        if (n < 0) ok = false;
        if (n <= 0) break;
        totaux.dwUncompressedSize += static_cast<std::uint32_t>(n);
        if (zipWriteInFileInZip(a.zf, bloc, static_cast<unsigned>(n)) != ZIP_OK) {
            ok = false;
            break;
        }
    }
    return zipCloseFileInZip(a.zf) == ZIP_OK && ok;
}

}  // namespace

CZipper::CZipper(const char* zip, const char* root, bool append)
{
    if (zip) OpenZip(zip, root, append);
}

CZipper::~CZipper()
{
    CloseZip();
}

CZipper::CZipper(const CZipper& other)
{
    *this = other;
}

CZipper& CZipper::operator=(const CZipper& other)
{
    if (this == &other) return *this;
    CloseZip();
    m_hZip = other.m_hZip;
    if (auto* a = static_cast<ArchiveEcrite*>(m_hZip)) ++a->refs;
    std::memcpy(m_szRootFolder, other.m_szRootFolder, sizeof m_szRootFolder);
    m_info = other.m_info;
    return *this;
}

bool CZipper::OpenZip(const char* zip, const char* root, bool append)
{
    CloseZip();
    m_info = Z_FileInfo{};
    m_szRootFolder[0] = 0;
    if (!zip || !*zip) return false;
    const std::string chemin = fundal::absolu(zip);
    if (chemin.size() > kCheminMax) return false;
    auto* a = new ArchiveEcrite;
    a->chemin = chemin;
    a->temporaire = fundal::temporaireACote(chemin);  // a folder added skips it
    sys::reclaimTemporaries(chemin);  // those of writers killed before
    const bool ajout = append && sys::fileExists(chemin);
    if (ajout && !sys::copyFile(chemin, a->temporaire, false)) {
        delete a;
        return false;
    }
    a->zf = ouvreEcriture(a->temporaire, ajout, a->io);
    if (!a->zf) {
        sys::deleteFile(a->temporaire);
        delete a;
        return false;
    }
    m_hZip = a;
    std::string racine = root && *root ? fundal::absolu(root) : chemin;
    const size_t coupe = racine.find_last_of("\\/:");
    racine = coupe == std::string::npos ? std::string() : racine.substr(0, coupe + 1);
    if (racine.size() > kCheminMax) racine.resize(kCheminMax);
    std::memcpy(m_szRootFolder, racine.c_str(), racine.size() + 1);
    return true;
}

bool CZipper::CloseZip()
{
    auto* a = static_cast<ArchiveEcrite*>(m_hZip);
    if (!a) return true;
    const bool ok = ferme(*a);
    if (--a->refs == 0) delete a;
    m_hZip = nullptr;
    return ok;
}

void CZipper::GetFileInfo(Z_FileInfo& info) const
{
    info = m_info;
}

void CZipper::PrepareSourcePath(char* path)
{
    if (!path || std::strchr(path, ':')) return;
    std::string complet = std::string(m_szRootFolder) + path;
    if (complet.size() > kCheminMax) complet.resize(kCheminMax);
    std::memcpy(path, complet.c_str(), complet.size() + 1);
}

bool CZipper::AddFileToZip(const char* path, bool ignorePath)
{
    ArchiveEcrite* a = archive(m_hZip);
    if (!a || !path || !*path || std::strlen(path) > kCheminMax) return false;
    const std::string p = fundal::barresWindows(path);
    const std::string racine = m_szRootFolder;
    const bool absoluP = p.find(':') != std::string::npos;
    std::string entree;
    if (ignorePath) {
        entree = nomDeFichier(p);
    } else if (absoluP) {
        if (!fundal::commencePar(p, racine)) return false;
        entree = p.substr(racine.size());
    } else {
        entree = p.rfind(".\\", 0) == 0 ? p.substr(2) : p;
    }
    if (remonte(entree)) return false;
    return ecritEntree(*a, m_info, absoluP ? p : racine + p, entree);
}

bool CZipper::AddFileToZip(const char* path, const char* folderInZip)
{
    ArchiveEcrite* a = archive(m_hZip);
    if (!a || !path || !*path || std::strlen(path) > kCheminMax) return false;
    std::string dossier = fundal::barresWindows(folderInZip ? folderInZip : "");
    if (dossier.find(':') != std::string::npos || remonte(dossier)) return false;
    const std::string p = fundal::barresWindows(path);
    std::string entree = dossier + "\\" + nomDeFichier(p);
    const size_t debut = entree.find_first_not_of('\\');
    entree = debut == std::string::npos ? std::string() : entree.substr(debut);
    for (size_t i; (i = entree.find("\\\\")) != std::string::npos;) entree.erase(i, 1);
    const std::string fichier = p.find(':') != std::string::npos ? p : m_szRootFolder + p;
    return ecritEntree(*a, m_info, fichier, entree);
}

bool CZipper::AddFolderToZip(const char* folder, bool ignorePath)
{
    ArchiveEcrite* a = archive(m_hZip);
    if (!a || !folder || !*folder) return false;
    ++m_info.nFolderCount;
    std::string p = fundal::barresWindows(folder);
    while (p.size() > 3 && p.back() == '\\') p.pop_back();
    const std::string racine = m_szRootFolder;
    const std::string chemin = p.find(':') != std::string::npos ? p : racine + p;
    if (chemin.size() > kCheminMax) return false;
    std::string entree;
    if (ignorePath) {
        entree = Chemin::decoupe(chemin).nom;
    } else {
        if (!fundal::commencePar(chemin, racine)) return false;
        entree = chemin.substr(racine.size());
    }
    if (remonte(entree)) return false;
    ecritEntree(*a, m_info, chemin, entree + "\\");
    for (const sys::DirEntry& e : sys::findFiles(chemin + "\\*")) {
        if (e.name.empty() || e.name[0] == '.') continue;
        const std::string item = chemin + "\\" + e.name;
        if (e.isDirectory) AddFolderToZip(item.c_str(), ignorePath);
        else AddFileToZip(item.c_str(), ignorePath);
    }
    return true;
}

namespace {

std::string archiveDe(const std::string& source)
{
    Chemin c = Chemin::decoupe(source);
    c.extension = ".zip";
    return c.assemble();
}

}  // namespace

bool CZipper::ZipFile(const char* path)
{
    if (!path || !*path) return false;
    const std::string source = fundal::absolu(path);
    CZipper z;
    if (!z.OpenZip(archiveDe(source).c_str(), nullptr, false)) return false;
    const bool ajoute = z.AddFileToZip(source.c_str(), false);
    return z.CloseZip() && ajoute;
}

bool CZipper::ZipFolder(const char* folder, bool ignorePath)
{
    if (!folder || !*folder) return false;
    std::string source = fundal::absolu(folder);
    while (source.size() > 3 && source.back() == '\\') source.pop_back();
    CZipper z;
    if (!z.OpenZip(archiveDe(source).c_str(), nullptr, false)) return false;
    const bool ajoute = z.AddFolderToZip(source.c_str(), ignorePath);
    return z.CloseZip() && ajoute;
}
