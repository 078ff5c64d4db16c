// DOS::Archive: the rotating backups made before a file is replaced.
#include <string>
#include <vector>

#include "fundal/state/FundalSeg.h"
#include "fundal/strings/STR.h"
#include "fundal/system/Chemin.h"
#include "fundal/system/DOS.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"

using fundal::Chemin;

namespace {

// In use: it cannot be opened for reading and writing, or another holds
// its lock.
bool enUsage(const std::string& chemin)
{
    sys::File f;
    return !f.open(chemin, sys::File::Read | sys::File::Write) || !f.lock(true, false);
}

struct Rotation {
    std::string dossier;      // the file's folder, with its drive
    std::string dossierSauve; // where the backups go
    std::string ext;          // the file's own extension
    std::string extSauve;     // the extension of the file saved
    bool sauve = false;       // flag 4: NAME$i.EXT

    std::string nom(const std::string& base, int i) const
    {
        if (i == 0) return dossier + base + extSauve;
        if (sauve) return dossierSauve + base + "$" + std::to_string(i) + ext;
        std::string e = ext;
        while (e.size() < 4) e += '_';
        e[3] = static_cast<char>('0' + i);
        return dossier + base + e;
    }

    // The names of the files of slot i that flag 2 rotates.
    std::vector<std::string> bases(int i) const
    {
        const std::string modele = nom("*", i);
        std::vector<std::string> out;
        for (const sys::DirEntry& e : sys::findFiles(modele)) {
            if (e.isDirectory) continue;
            std::string base = Chemin::decoupe(e.name).nom;
            if (i > 0 && sauve) base = base.substr(0, base.rfind('$'));
            out.push_back(base);
        }
        return out;
    }
};

}  // namespace

char* DOS::Archive(const char* file, char kind, int slots, int flags, int check_open)
{
    static std::string resultat;
    resultat.clear();
    if (slots == 0) slots = Nbresauve;
    if (!file || !*file || slots <= 0) return resultat.data();

    std::string nom = fundal::barresWindows(file);
    STR::Majuscules(nom.data());
    Chemin c = Chemin::decoupe(nom);
    if (c.lecteur.empty() && c.dossier.empty()) {
        const Chemin travail = Chemin::decoupe(std::string(pvg->DirLocal) + "travail\\");
        c.lecteur = travail.lecteur;
        c.dossier = travail.dossier;
    }
    if (c.extension.empty()) c.extension = ".DXF";

    Rotation r;
    r.dossier = c.lecteur + c.dossier;
    r.ext = c.extension;
    r.extSauve = c.extension;
    r.sauve = flags & 4;
    if (r.sauve && (flags & 8)) r.extSauve = ".BAK";
    else if (r.sauve && (flags & 16)) r.extSauve = ".sv$";
    r.dossierSauve = r.sauve && !(flags & 16) ? r.dossier + "Sauve\\" : r.dossier;

    std::string aSauver = r.nom(c.nom, 0);
    if (!sys::fileExists(aSauver) && (flags & 32)) {
        r.extSauve = r.ext;
        aSauver = r.nom(c.nom, 0);
    }
    if (!sys::fileExists(aSauver)) return resultat.data();
    if (check_open && enUsage(aSauver)) return resultat.data();

    // The file stays under its name until its writer replaces it: a copy,
    // so that a writer killed after the backup loses nothing.
    if (kind == 'B' || kind == 'b') {
        const std::string bak = aSauver + ".BAK";
        if (sys::copyFile(aSauver, bak, false)) resultat = bak;
        return resultat.data();
    }

    if (r.dossierSauve != r.dossier) sys::createDirectory(r.dossierSauve);
    const bool copie = flags & 1;
    for (int i = slots - 1; i >= 0; --i) {
        const std::vector<std::string> bases =
            (flags & 2) ? r.bases(i) : std::vector<std::string>{c.nom};
        for (const std::string& base : bases) {
            const std::string source = r.nom(base, i);
            if (!sys::fileExists(source)) continue;
            const bool leFichier = i == 0 && sys::equalsNoCase(base, c.nom);
            // The oldest goes, except the file itself when it is to be copied.
            if (i == slots - 1 && !(i == 0 && copie)) {
                sys::deleteFile(source);
                continue;
            }
            const std::string cible = r.nom(base, i + 1);
            if (i == 0 && copie) {
                if (sys::copyFile(source, cible, false) && leFichier) resultat = cible;
            } else {
                sys::moveFile(source, cible, true);
            }
        }
    }
    return resultat.data();
}
