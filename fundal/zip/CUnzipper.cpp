#include "fundal/zip/CUnzipper.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include <unzip.h>

#include "fundal/console/console.h"
#include "fundal/system/Chemin.h"
#include "fundal/zip/Noms.h"
#include "fundal/zip/ZipIo.h"
#include "platform/sys/encoding.h"
#include "platform/sys/env.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"

using fundal::Chemin;
using namespace fundal::zip;

namespace {

constexpr size_t kCheminMax = 260;

// An archive being read, shared by the copies of a CUnzipper.
struct ArchiveLue {
    unzFile uf = nullptr;
    ContexteIo io;
    int refs = 1;
};

ArchiveLue* archive(void* h)
{
    auto* a = static_cast<ArchiveLue*>(h);
    return a && a->uf ? a : nullptr;
}

// The current entry, its name whole.
struct Entree {
    unz_file_info64 fi{};
    std::string nom;          // with backslashes
    std::string commentaire;
    bool dossier = false;
};

bool entreeCourante(unzFile uf, Entree& e)
{
    if (unzGetCurrentFileInfo64(uf, &e.fi, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    std::string nom(e.fi.size_filename + 1, '\0');
    std::string commentaire(e.fi.size_file_comment + 1, '\0');
    if (unzGetCurrentFileInfo64(uf, &e.fi, nom.data(), static_cast<uLong>(nom.size()), nullptr, 0,
                                commentaire.data(), static_cast<uLong>(commentaire.size())) != UNZ_OK)
        return false;
    nom.resize(e.fi.size_filename);
    commentaire.resize(e.fi.size_file_comment);
    e.nom = fundal::barresWindows(nom);
    e.commentaire = commentaire;
    e.dossier = (e.fi.external_fa & 0x10) || (!e.nom.empty() && e.nom.back() == '\\');
    return true;
}

bool extensionEst(const std::string& nom, const char* ext)
{
    const std::string fichier = nomDeFichier(nom);
    const size_t point = fichier.rfind('.');
    const std::string e = point == std::string::npos ? std::string() : fichier.substr(point + 1);
    return sys::equalsNoCase(e, ext[0] == '.' ? ext + 1 : ext);
}

bool creeDossier(const std::string& chemin)
{
    if (chemin.empty()) return false;
    sys::FileInfo info;
    if (sys::fileInfo(chemin, info)) return info.isDirectory;
    std::string p = fundal::barresWindows(chemin);
    while (p.size() > 1 && p.back() == '\\') p.pop_back();
    const size_t sep = p.rfind('\\');
    if (sep == std::string::npos) return true;
    if (sep > 0 && !(sep == 2 && p[1] == ':') && !creeDossier(p.substr(0, sep))) return false;
    return sys::createDirectory(p) || sys::isDirectory(p);
}

bool creeCheminFichier(const std::string& chemin)
{
    const size_t sep = chemin.find_last_of("\\/");
    return sep != std::string::npos && creeDossier(chemin.substr(0, sep + 1));
}

// The path below dossier of an entry's name; false when the name would
// leave the folder (absolute, a drive or ':', a ".." component, or a path
// that folds outside it).
bool cheminSur(const std::string& dossier, const std::string& nom, bool estDossier,
               std::string& cible)
{
    if (nom.empty() || nom.size() > kCheminMax || nom[0] == '\\' ||
        nom.find(':') != std::string::npos || remonte(nom))
        return false;
    cible = dossier;
    if (cible.empty() || (cible.back() != '\\' && cible.back() != '/')) cible += '\\';
    cible += nom;
    const std::string base = sys::fullPath(dossier);
    const std::string plein = sys::fullPath(cible);
    if (base.empty() || plein.empty()) return false;
    if (estDossier && sys::equalsNoCase(plein, base)) return true;
    return fundal::commencePar(plein, base.back() == '\\' ? base : base + "\\");
}

// The name an entry takes below the target folder.
std::string nomCible(const Entree& e, bool ignorePath)
{
    std::string nom = e.nom;
    if (e.dossier) {
        while (!nom.empty() && nom.back() == '\\') nom.pop_back();
        return nom;
    }
    return ignorePath ? nomDeFichier(nom) : nom;
}

bool verifieNom(const Entree& e, const std::string& dossier, bool ignorePath, std::string& cible)
{
    if (cheminSur(dossier, nomCible(e, ignorePath), e.dossier, cible)) return true;
    mprintf("\n*** Zip : entrée '%s' refusée, elle sortirait du dossier '%s'\n", e.nom.c_str(),
            dossier.c_str());
    return false;
}

// Seconds since 1970 of a DOS date and time in local time; false when it
// is none.
bool dateDos(unsigned long dos, std::int64_t& secondes)
{
    std::tm t{};
    const unsigned long date = dos >> 16, heure = dos & 0xFFFF;
    t.tm_year = static_cast<int>(((date >> 9) & 0x7F) + 80);
    t.tm_mon = static_cast<int>(((date >> 5) & 0x0F)) - 1;
    t.tm_mday = static_cast<int>(date & 0x1F);
    t.tm_hour = static_cast<int>((heure >> 11) & 0x1F);
    t.tm_min = static_cast<int>((heure >> 5) & 0x3F);
    t.tm_sec = static_cast<int>((heure & 0x1F) * 2);
    t.tm_isdst = -1;
    const std::time_t v = std::mktime(&t);
    secondes = v;
    return v != -1;
}

bool metDate(const std::string& chemin, unsigned long dos)
{
    std::int64_t t = 0;
    return dateDos(dos, t) && sys::setFileTime(chemin, t);
}

// The folders an extraction writes into below its target, each opened once
// (every level without following a symbolic link) and kept while it runs,
// by their names in upper case without trailing dots and blanks, as the
// system resolves them.
class Extraction {
public:
    explicit Extraction(const std::string& dossier) : dossier_(dossier) {}

    // The folder relatif ('\\' between levels; empty: the target), made
    // when missing; null on failure.
    sys::Folder* dossier(const std::string& relatif)
    {
        if (!racine_.isOpen() && !racine_.open(dossier_)) return nullptr;
        if (ouverts_.size() > 256) ouverts_.clear();
        sys::Folder* f = &racine_;
        std::string cle;
        for (size_t de = 0; de <= relatif.size();) {
            size_t a = relatif.find('\\', de);
            if (a == std::string::npos) a = relatif.size();
            const std::string niveau = relatif.substr(de, a - de);
            de = a + 1;
            std::string forme = niveau;
            while (!forme.empty() && (forme.back() == '.' || forme.back() == ' ')) forme.pop_back();
            if (forme.empty() && niveau != "..") continue;  // the same folder, as the system takes it
            for (char& c : forme) c = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(c)));
            cle += '\\' + forme;
            auto it = ouverts_.find(cle);
            if (it == ouverts_.end()) {
                sys::Folder n;
                if (!n.open(*f, niveau, true)) return nullptr;
                it = ouverts_.emplace(cle, std::move(n)).first;
            }
            f = &it->second;
        }
        return f;
    }

    // Seconds since 1970 of a DOS date and time in local time, the last
    // one kept (an archive's entries often share it).
    bool date(unsigned long dos, std::int64_t& secondes)
    {
        if (!dateLue_ || dos != dos_) {
            dateOk_ = dateDos(dos, date_);
            dos_ = dos;
            dateLue_ = true;
        }
        secondes = date_;
        return dateOk_;
    }

private:
    std::string dossier_;
    sys::Folder racine_;
    std::map<std::string, sys::Folder> ouverts_;
    bool dateLue_ = false, dateOk_ = false;
    unsigned long dos_ = 0;
    std::int64_t date_ = 0;
};

// Extracts the current entry to relatif below the target. A file is written
// beside its name and takes it only when the whole entry was read and its
// CRC matched.
bool extrait(ArchiveLue& a, const Entree& e, Extraction& x, const std::string& relatif)
{
    if (e.dossier) return x.dossier(relatif) != nullptr;
    const size_t sep = relatif.find_last_of('\\');
    sys::Folder* parent = x.dossier(sep == std::string::npos ? std::string() : relatif.substr(0, sep));
    if (!parent) return false;
    if (unzOpenCurrentFile(a.uf) != UNZ_OK) return false;
    bool ouvert = true;
    const auto lecture = [&](char* bloc, std::size_t n) -> long long {
        const int lus = unzReadCurrentFile(a.uf, bloc, static_cast<unsigned>(std::min<std::size_t>(n, 1 << 20)));
        if (lus != 0) return lus < 0 ? -1 : lus;
        ouvert = false;
        return unzCloseCurrentFile(a.uf) == UNZ_OK ? 0 : -1;  // the CRC is checked here
    };
    std::int64_t date = 0;
    const bool datee = x.date(e.fi.dosDate, date);
    const bool ok = parent->writeFile(relatif.substr(sep + 1), lecture, datee ? &date : nullptr);
    if (ouvert) unzCloseCurrentFile(a.uf);
    return ok;
}

// --- The central directory, read and flagged by us.

unsigned le16(const unsigned char* p) { return p[0] | (p[1] << 8); }
std::uint32_t le32(const unsigned char* p)
{
    return le16(p) | (static_cast<std::uint32_t>(le16(p + 2)) << 16);
}
std::uint64_t le64(const unsigned char* p)
{
    return le32(p) | (static_cast<std::uint64_t>(le32(p + 4)) << 32);
}

// The central directory's bytes and where they lie in the file.
bool repertoireCentral(ContexteIo& io, std::vector<unsigned char>& cd, std::uint64_t& debut)
{
    const long long t = taille(io);
    if (t < 22) return false;
    const std::uint64_t queue = static_cast<std::uint64_t>(t) < 65557 ? static_cast<std::uint64_t>(t) : 65557;
    std::vector<unsigned char> fin(queue);
    if (!litA(io, static_cast<std::uint64_t>(t) - queue, fin.data(), fin.size())) return false;
    size_t i = fin.size() - 22 + 1;
    do {
        --i;
        if (le32(&fin[i]) == 0x06054b50) break;
    } while (i > 0);
    if (le32(&fin[i]) != 0x06054b50) return false;
    const std::uint64_t fdr = static_cast<std::uint64_t>(t) - queue + i;
    std::uint64_t taille = le32(&fin[i + 12]);
    std::uint64_t offset = le32(&fin[i + 16]);
    std::uint64_t avant = 0;  // bytes in front of the archive (a self-extractor)
    if (taille == 0xFFFFFFFF || offset == 0xFFFFFFFF) {
        unsigned char loc[20], z64[56];
        if (fdr < 20 || !litA(io, fdr - 20, loc, sizeof loc) || le32(loc) != 0x07064b50 ||
            !litA(io, le64(loc + 8), z64, sizeof z64) || le32(z64) != 0x06064b50)
            return false;
        taille = le64(z64 + 40);
        offset = le64(z64 + 48);
    } else {
        if (offset + taille > fdr) return false;
        avant = fdr - (offset + taille);
    }
    if (taille > static_cast<std::uint64_t>(t)) return false;
    debut = offset + avant;
    cd.resize(static_cast<size_t>(taille));
    return litA(io, debut, cd.data(), cd.size());
}

// Offset of the record of the first entry called name (as GotoFile) that
// is not in deja; false when none.
bool trouveRecord(ContexteIo& io, const std::string& nom, bool ignorePath,
                  const std::vector<std::uint64_t>& deja, std::uint64_t& record)
{
    std::vector<unsigned char> cd;
    std::uint64_t debut = 0;
    if (!repertoireCentral(io, cd, debut)) return false;
    const std::string cherche = fundal::barresWindows(nom);
    for (int passe = 0; passe < (ignorePath ? 2 : 1); ++passe) {
        for (size_t p = 0; p + 46 <= cd.size() && le32(&cd[p]) == 0x02014b50;) {
            const size_t n = le16(&cd[p + 28]);
            if (p + 46 + n > cd.size()) break;
            const std::string entree =
                fundal::barresWindows(std::string(reinterpret_cast<const char*>(&cd[p + 46]), n));
            const bool vu = std::find(deja.begin(), deja.end(), debut + p) != deja.end();
            if (!vu && sys::equalsNoCase(passe == 0 ? entree : nomDeFichier(entree), cherche)) {
                record = debut + p;
                return true;
            }
            p += 46 + n + le16(&cd[p + 30]) + le16(&cd[p + 32]);
        }
    }
    return false;
}

}  // namespace

CUnzipper::CUnzipper(const char* zip)
{
    if (zip) OpenZip(zip, false);
}

CUnzipper::~CUnzipper()
{
    CloseZip();
}

CUnzipper::CUnzipper(const CUnzipper& other)
{
    *this = other;
}

CUnzipper& CUnzipper::operator=(const CUnzipper& other)
{
    if (this == &other) return *this;
    CloseZip();
    m_uzFile = other.m_uzFile;
    if (auto* a = static_cast<ArchiveLue*>(m_uzFile)) ++a->refs;
    std::memcpy(m_szOutputFolder, other.m_szOutputFolder, sizeof m_szOutputFolder);
    return *this;
}

bool CUnzipper::OpenZip(const char* zip, bool forWrite)
{
    CloseZip();
    if (!zip || !*zip) return false;
    const std::string chemin = fundal::absolu(zip);
    if (chemin.size() > kCheminMax) return false;
    auto* a = new ArchiveLue;
    a->io.lectureEcriture = forWrite;
    a->uf = ouvreLecture(chemin, a->io);
    if (!a->uf) {
        delete a;
        return false;
    }
    m_uzFile = a;
    const Chemin c = Chemin::decoupe(chemin);
    const std::string dossier = c.lecteur + c.dossier;
    std::memcpy(m_szOutputFolder, dossier.c_str(), dossier.size() + 1);
    return true;
}

bool CUnzipper::CloseZip()
{
    m_szOutputFolder[0] = 0;
    auto* a = static_cast<ArchiveLue*>(m_uzFile);
    if (!a) return true;
    bool ok = true;
    if (a->uf) ok = unzClose(a->uf) == UNZ_OK;
    a->uf = nullptr;
    if (--a->refs == 0) delete a;
    m_uzFile = nullptr;
    return ok;
}

int CUnzipper::GetFileCount()
{
    ArchiveLue* a = archive(m_uzFile);
    unz_global_info64 gi{};
    if (!a || unzGetGlobalInfo64(a->uf, &gi) != UNZ_OK) return 0;
    return static_cast<int>(gi.number_entry);
}

bool CUnzipper::GetFileInfo(UZ_FileInfo& info)
{
    ArchiveLue* a = archive(m_uzFile);
    Entree e;
    if (!a || !entreeCourante(a->uf, e)) return false;
    info = UZ_FileInfo{};
    std::memcpy(info.szFileName, e.nom.data(), std::min(e.nom.size(), sizeof info.szFileName - 1));
    std::memcpy(info.szComment, e.commentaire.data(),
                std::min(e.commentaire.size(), sizeof info.szComment - 1));
    info.dwVersion = static_cast<std::uint32_t>(e.fi.version);
    info.dwVersionNeeded = static_cast<std::uint32_t>(e.fi.version_needed);
    info.dwFlags = static_cast<std::uint32_t>(e.fi.flag);
    info.dwCompressionMethod = static_cast<std::uint32_t>(e.fi.compression_method);
    info.dwDosDate = static_cast<std::uint32_t>(e.fi.dosDate);
    info.dwCRC = static_cast<std::uint32_t>(e.fi.crc);
    info.dwCompressedSize = static_cast<std::uint32_t>(e.fi.compressed_size);
    info.dwUncompressedSize = static_cast<std::uint32_t>(e.fi.uncompressed_size);
    info.dwInternalAttrib = static_cast<std::uint32_t>(e.fi.internal_fa);
    info.dwExternalAttrib = static_cast<std::uint32_t>(e.fi.external_fa);
    info.bFolder = e.dossier;
    return true;
}

bool CUnzipper::GetFileInfo(int index, UZ_FileInfo& info)
{
    return GotoFile(index) && GetFileInfo(info);
}

bool CUnzipper::GotoFirstFile(const char* ext)
{
    ArchiveLue* a = archive(m_uzFile);
    if (!a || unzGoToFirstFile(a->uf) != UNZ_OK) return false;
    if (!ext || !*ext) return true;
    Entree e;
    if (entreeCourante(a->uf, e) && extensionEst(e.nom, ext)) return true;
    return GotoNextFile(ext);
}

bool CUnzipper::GotoNextFile(const char* ext)
{
    ArchiveLue* a = archive(m_uzFile);
    if (!a) return false;
    while (unzGoToNextFile(a->uf) == UNZ_OK) {
        if (!ext || !*ext) return true;
        Entree e;
        if (entreeCourante(a->uf, e) && extensionEst(e.nom, ext)) return true;
    }
    return false;
}

bool CUnzipper::GotoFile(int index)
{
    ArchiveLue* a = archive(m_uzFile);
    if (!a || index < 0 || index >= GetFileCount() || unzGoToFirstFile(a->uf) != UNZ_OK)
        return false;
    for (int i = 0; i < index; ++i)
        if (unzGoToNextFile(a->uf) != UNZ_OK) return false;
    return true;
}

bool CUnzipper::GotoFile(const char* name, bool ignorePath)
{
    ArchiveLue* a = archive(m_uzFile);
    if (!a || !name || !*name) return false;
    const std::string cherche = fundal::barresWindows(name);
    for (int passe = 0; passe < (ignorePath ? 2 : 1); ++passe) {
        for (int rc = unzGoToFirstFile(a->uf); rc == UNZ_OK; rc = unzGoToNextFile(a->uf)) {
            Entree e;
            if (!entreeCourante(a->uf, e)) return false;
            if (sys::equalsNoCase(passe == 0 ? e.nom : nomDeFichier(e.nom), cherche)) return true;
        }
    }
    return false;
}

bool CUnzipper::SetOutputFolder(const char* folder)
{
    if (!folder || !*folder || std::strlen(folder) > kCheminMax) return false;
    sys::FileInfo info;
    if (sys::fileInfo(folder, info) && !info.isDirectory) return false;
    std::memcpy(m_szOutputFolder, folder, std::strlen(folder) + 1);
    return creeDossier(folder);
}

bool CUnzipper::UnzipFile(const char* folder, bool ignorePath)
{
    ArchiveLue* a = archive(m_uzFile);
    Entree e;
    if (!a || !entreeCourante(a->uf, e)) return false;
    const std::string dossier = folder && *folder ? folder : m_szOutputFolder;
    std::string cible;
    if (!verifieNom(e, dossier, ignorePath, cible) || !creeDossier(dossier)) return false;
    Extraction x(dossier);
    return extrait(*a, e, x, nomCible(e, ignorePath));
}

bool CUnzipper::UnzipFile(int index, const char* folder, bool ignorePath)
{
    return GotoFile(index) && UnzipFile(folder, ignorePath);
}

bool CUnzipper::UnzipTo(const char* folder, bool ignorePath)
{
    ArchiveLue* a = archive(m_uzFile);
    if (!a || !folder || !*folder || GetFileCount() == 0) return false;
    const std::string dossier = folder;
    // Every name is checked before anything is written.
    std::string cible;
    for (int rc = unzGoToFirstFile(a->uf); rc == UNZ_OK; rc = unzGoToNextFile(a->uf)) {
        Entree e;
        if (!entreeCourante(a->uf, e) || !verifieNom(e, dossier, ignorePath, cible)) return false;
    }
    if (!creeDossier(dossier)) return false;
    Extraction x(dossier);
    int rc = unzGoToFirstFile(a->uf);
    for (; rc == UNZ_OK; rc = unzGoToNextFile(a->uf)) {
        Entree e;
        if (!entreeCourante(a->uf, e) || !verifieNom(e, dossier, ignorePath, cible) ||
            !extrait(*a, e, x, nomCible(e, ignorePath)))
            return false;
    }
    return rc == UNZ_END_OF_LIST_OF_FILE;
}

bool CUnzipper::Unzip(bool ignorePath)
{
    return UnzipTo(m_szOutputFolder, ignorePath);
}

bool CUnzipper::Unzip(const char* zip, const char* folder, bool ignorePath)
{
    CUnzipper u;
    return u.OpenZip(zip, false) && u.UnzipTo(folder, ignorePath);
}

bool CUnzipper::UnzipToStr(char* buffer, int& size)
{
    ArchiveLue* a = archive(m_uzFile);
    Entree e;
    const int place = size;
    size = 0;
    if (!a || !buffer || place <= 0 || !entreeCourante(a->uf, e) || e.dossier) return false;
    if (unzOpenCurrentFile(a->uf) != UNZ_OK) return false;
    int lus = 0;
    bool ok = true;
    while (lus < place) {
        const int n = unzReadCurrentFile(a->uf, buffer + lus, static_cast<unsigned>(place - lus));
        if (n < 0) ok = false;
        if (n <= 0) break;
        lus += n;
    }
    const bool toutLu = unzeof(a->uf) == 1;
    const bool crc = unzCloseCurrentFile(a->uf) == UNZ_OK;
    if (!ok || (toutLu && !crc)) return false;
    size = lus;
    return lus > 0;
}

int CUnzipper::RemoveFile(const char* name, bool ignorePath)
{
    ArchiveLue* a = archive(m_uzFile);
    if (!a || !a->io.lectureEcriture || !name || !*name) return 0;
    // An entry in a folder keeps its file name once flagged: it is not
    // flagged twice.
    std::vector<std::uint64_t> marques;
    while (marques.size() < 5) {
        std::uint64_t record = 0;
        if (!trouveRecord(a->io, name, ignorePath, marques, record) ||
            !ecritA(a->io, record + 46, "~", 1))
            break;
        marques.push_back(record);
    }
    return static_cast<int>(marques.size());
}

bool CUnzipper::CreateFolder(const char* path)
{
    return path && creeDossier(path);
}

bool CUnzipper::CreateFilePath(const char* path)
{
    return path && creeCheminFichier(path);
}

bool CUnzipper::SetFileModTime(const char* path, unsigned long dosDateTime)
{
    return path && metDate(path, dosDateTime);
}
