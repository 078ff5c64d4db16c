// The files of the channels: where a file to read is found, how the
// outputs are opened in share modes and made at close, and the .Log line.
#include <atomic>
#include <cerrno>
#include <string>

#include <strings.h>

#include <unistd.h>

#include "fundal/strings/STR.h"
#include "platform/sys/files.h"
#include "wyn/channels/CanauxInternes.h"
#include "wyn/host/AcadUtil.h"

namespace {

std::string majuscules(std::string t)
{
    STR::Majuscules_ASCII(t.data());
    return t;
}

// Where the name of a path begins.
size_t debutNom(const std::string& chemin)
{
    const size_t s = chemin.find_last_of("\\/");
    return s == std::string::npos ? 0 : s + 1;
}

}  // namespace

std::string canal_temporaire(const std::string& chemin)
{
    static std::atomic<unsigned> compteur{0};
    const size_t n = debutNom(chemin);
    return chemin.substr(0, n) + ".~" + chemin.substr(n) + "." + std::to_string(::getpid()) + "." +
           std::to_string(++compteur) + ".tmp";
}

namespace {

bool estFichier(const std::string& chemin)
{
    sys::FileInfo i;
    return sys::fileInfo(chemin, i) && !i.isDirectory;
}

// The file's first n bytes copied into the open output.
bool copieDebut(const std::string& source, sys::File& sortie, long long n)
{
    sys::File f;
    if (!f.open(source, sys::File::Read)) return false;
    std::string tampon(65536, '\0');
    long long fait = 0;
    while (fait < n) {
        const long long voulu = n - fait < 65536 ? n - fait : 65536;
        const long long lu = f.read(tampon.data(), static_cast<size_t>(voulu));
        if (lu <= 0 || !sortie.write(tampon.data(), static_cast<size_t>(lu))) return false;
        fait += lu;
    }
    return true;
}

}  // namespace

std::string canal_extension(const std::string& chemin, const char* extension)
{
    const size_t n = debutNom(chemin);
    const size_t point = chemin.rfind('.');
    std::string base = point != std::string::npos && point >= n ? chemin.substr(0, point) : chemin;
    return base + extension;
}

std::string canal_extension_de(const std::string& chemin)
{
    const size_t n = debutNom(chemin);
    const size_t point = chemin.rfind('.');
    if (point == std::string::npos || point < n) return "";
    return majuscules(chemin.substr(point));
}

bool canal_ouvre_lecture(sys::File& f, const std::string& chemin)
{
    return f.open(chemin, sys::File::Read | sys::File::Write, sys::Share::DenyNone) ||
           f.open(chemin, sys::File::Read, sys::Share::DenyNone);
}

int canal_ouvre_ecriture(f_dxf_ecr* e, const std::string& chemin, char mode, char archive, bool dxs,
                         int sauvegarde, long long garde)
{
    const std::string cible = canal_extension(chemin, ".DXF");
    e->cible = cible;
    sys::reclaimTemporaries(cible);
    // The backup may move the file away: whether it still exists comes after.
    if ((archive == 'A' || archive == 'B') && estFichier(cible)) canal_archive(cible, archive, sauvegarde);
    const bool existe = estFichier(cible);
    if (mode == 'S') {
        long long taille = -1;
        if (dxs) {
            taille = canal_taille(cible);
        } else {
            // Measured while nobody writes it; a writer holding it fails the open.
            sys::File mesure;
            if (mesure.open(cible, sys::File::Read, sys::Share::DenyWrite)) taille = mesure.size();
            else if (errno == EBUSY) return 0;
        }
        if (taille <= 0 || garde <= 0) mode = 'W';
    }
    const unsigned nouveau = sys::File::Read | sys::File::Write | sys::File::Create | sys::File::Truncate;
    if (dxs) {
        e->travail = canal_extension(chemin, ".DXS");
        if (!e->fichier.open(e->travail, nouveau, sys::Share::DenyAll)) return 0;
        e->remplace = true;
    } else {
        if (existe) {
            const bool ok = mode == 'W' ? e->garde.open(cible, sys::File::Read | sys::File::Write, sys::Share::DenyAll)
                                        : e->garde.open(cible, sys::File::Read, sys::Share::DenyWrite);
            if (!ok) return 0;
        }
        e->travail = canal_temporaire(cible);
        if (!e->fichier.open(e->travail, nouveau | sys::File::Exclusive)) {
            e->garde.close();
            return 0;
        }
        e->remplace = existe;
    }
    if (mode == 'S' && !copieDebut(cible, e->fichier, garde)) {
        e->fichier.close();
        sys::deleteFile(e->travail);
        e->garde.close();
        return 0;
    }
    return mode;
}

bool canal_ferme_ecriture(f_dxf_ecr* e, bool abandon)
{
    bool ok = !e->erreur && e->fichier.sync();
    ok = e->fichier.close() && ok;
    auto rate = [&] {
        sys::deleteFile(e->travail);
        e->garde.close();
        return false;
    };
    if (!ok) return rate();
    if (abandon && e->remplace) {
        sys::deleteFile(e->travail);
        e->garde.close();
        return true;
    }
    if (e->o.dxs && !canal_bak(e->cible)) return rate();
    if (!sys::moveFile(e->travail, e->cible, true)) return rate();
    e->garde.close();
    return true;
}

bool canal_bak(const std::string& chemin)
{
    if (!estFichier(chemin)) return true;
    const std::string bak = canal_extension(chemin, ".BAK");
    const std::string lien = canal_temporaire(bak);
    if (sys::linkFile(chemin, lien) && sys::moveFile(lien, bak, true)) return true;
    sys::deleteFile(lien);
    return false;
}

long long canal_lit_fichier(const std::string& chemin, long long position, char* octets, long long n)
{
    sys::File f;
    if (!f.open(chemin, sys::File::Read)) return -1;
    if (f.seek(position, SEEK_SET) != position) return -1;
    return f.read(octets, static_cast<size_t>(n));
}

long long canal_taille(const std::string& chemin)
{
    sys::FileInfo i;
    if (!sys::fileInfo(chemin, i) || i.isDirectory) return -1;
    return static_cast<long long>(i.size);
}
