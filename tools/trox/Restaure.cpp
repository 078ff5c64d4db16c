// RESTORE (copy back the files of a listing) and FUSION (merge directories
// after archiving their plot folders).
#include <map>

#include <zlib.h>

#include "fundal/zip/CUnzipper.h"
#include "fundal/zip/CZipper.h"
#include "platform/sys/files.h"
#include "tools/trox/CDir.h"

namespace trox {

namespace {

std::string sysDe(WView w) { return toSys(w); }

bool existe(const WStr& chemin, sys::FileTimes& t) { return sys::getFileTimes(sysDe(chemin), t); }

}  // namespace

// Reads the listing named by the first parameter line by line, replaces the reference prefix
// (second) by the source root (third) and the destination root (fourth), and hands the files that
// pass the filters to CopieFichier. The result is the number of files selected, counted before
// each copy is tried, or 0 when the parameters or the listing are unusable.
int Restaure()
{
    Etat& e = etat();
    if (e.parametres.size() < 4) {
        EcritErreur(u"$*$ Il doit Y avoir au moins 4 parametres\n");
        Usage();
        return 0;
    }
    if (e.nbErreurs != 0) {
        Usage();
        return 0;
    }
    // The listing of directories ("/R") is the walks' option.
    for (size_t i = 1; i < e.arguments.size(); ++i)
        if (majuscules(e.arguments[i]) == u"/R") e.listeRep = true;
    const WStr& liste = e.parametres[0];
    const WStr& ref = e.parametres[1];
    const WStr& repSource = e.parametres[2];
    const WStr& repDest = e.parametres[3];
    std::string contenu;
    if (!sys::readFile(sysDe(liste), contenu)) {
        EcritErreur(u"$*$ Fichier %s Introuvable\n", liste);
        Usage();
        return 0;
    }
    const size_t lRef = ref.size();
    // A reference that itself has '?' as third character, as in "\\?\C:\", is compared with the
    // lines as they stand, so their long prefix must then stay.
    const bool refLongue = ref.size() > 2 && ref[2] == u'?';
    WStr dernier = repDest;
    int nbFichiers = 0, nbRep = 0;
    size_t i = 0;
    while (i < contenu.size()) {
        size_t j = contenu.find('\n', i);
        if (j == std::string::npos) j = contenu.size();
        // The cut at 119999 bytes drops the end of an overlong line, since i already points past
        // its newline on the next turn.
        WStr ligne = fromOctets(std::string_view(contenu).substr(i, std::min<size_t>(j - i + 1, 119999)));
        i = j + 1;
        // Without the long prefix the line can match a plain reference. "\\?\UNC\srv\d" loses 6
        // characters, giving "C\srv\d", and its first one becomes '\': "\\srv\d". "\\?\C:\a" loses
        // 4 and gives "C:\a".
        if (e.longAuto && !refLongue && ligne.size() > 2 && ligne[2] == u'?' && ligne.size() <= 32000) {
            if (commenceParSansCasse(ligne, u"\\\\?\\UNC\\")) {
                ligne.erase(0, 6);
                ligne[0] = u'\\';
            } else {
                ligne.erase(0, 4);
            }
        }
        size_t debut = 0;
        while (debut < ligne.size() && (ligne[debut] == u' ' || ligne[debut] == u'\t' || (ligne[debut] >= 1 && ligne[debut] <= 13)))
            ++debut;
        WView l = WView(ligne).substr(debut);
        // Blank lines, lines starting with an apostrophe (the mark this tool puts before its own
        // messages) and paths outside the reference are passed over without an error.
        if (l.empty() || l[0] == u'\'' || !commenceParSansCasse(l, ref)) continue;
        WStr rel(l.substr(lRef));
        while (!rel.empty() && (rel.back() == u'\r' || rel.back() == u' ' || rel.back() == u'\n')) rel.pop_back();
        // The pieces are joined as they are, so the three roots must agree on their final
        // separator. With "C:\a\", "D:\s\" and "E:\t\", the line "C:\a\x\f.txt" gives
        // "D:\s\x\f.txt" and "E:\t\x\f.txt".
        WStr src = repSource + rel, dst = repDest + rel;
        if (e.longAuto) {
            src = AjoutePrefixeLong(src, 205);
            dst = AjoutePrefixeLong(dst, 205);
        }
        const WStr repRel = RepertoireDe(rel);
        // Folders are created when the relative folder differs from that of the preceding accepted
        // line, which spares a call per file in a listing grouped by folder. nbRep counts these
        // changes, so a folder met again later counts twice.
        if (repRel != dernier) {
            ++nbRep;
            if (e.listeRep) Ecrit(u"....%s\n", repDest + repRel);
            CreeRepertoires(dst, 1000);
            dernier = repRel;
        }
        sys::FileTimes ts, td;
        // This call also fills ts, on which the date tests and the times given to the copy depend.
        if (!existe(src, ts)) continue;
        if (e.modeDate != 0 && e.seuil != 0 && ts.lastWrite < e.seuil) continue;
        if (e.archiveSeul) {
            const std::uint32_t a = sys::getFileAttributes(sysDe(src));
            if (a == sys::INVALID_FILE_ATTRIBUTES || !(a & sys::FILE_ATTRIBUTE_ARCHIVE)) continue;
        }
        if (ContientUn(src, e.exclus) || ContientUn(src, e.exclusSysteme)) continue;
        // Without a threshold date the destination decides: the source must be strictly newer, and
        // equal times skip the file. A missing destination makes existe false, so the file is
        // copied.
        if (e.modeDate != 0 && e.seuil == 0 && existe(dst, td) && !(ts.lastWrite > td.lastWrite)) continue;
        ++nbFichiers;
        Ecrit(u"%s\n", src);
        if (e.effaceArchive) {
            const std::uint32_t a = sys::getFileAttributes(sysDe(src));
            if (a != sys::INVALID_FILE_ATTRIBUTES && a != 0 &&
                !sys::setFileAttributes(sysDe(src), (a & ~sys::FILE_ATTRIBUTE_ARCHIVE) ? (a & ~sys::FILE_ATTRIBUTE_ARCHIVE) : sys::FILE_ATTRIBUTE_NORMAL))
                EcritErreur(u"'$*$SetFileAttributes error. ErrNo=%u File=%s\n", ErreurSysteme(errno), src);
        }
        // Just the two times are filled in, because the entry serves here to carry them to the
        // copy. The last argument, 0, asks for a copy and not a move.
        sys::FindEntry entree;
        entree.lastAccess = ts.lastAccess;
        entree.lastWrite = ts.lastWrite;
        CopieFichier(src, dst, &entree, 0);
    }
    EcritInfo(u"'(%s)%s RESTORE \"%s\" %s :%d Fichiers ; %d Rep ; %d Err ;Durée=%.2f min\n", e.ordinateur, Heure(e.debut),
              repSource, repDest, nbFichiers, nbRep, e.nbErreurs, Minutes());
    return nbFichiers;
}

namespace {

// Every file below folder (names relative to it, upper-cased, '\'
// between), with its size; false when the folder cannot be listed.
bool fichiersDe(const WStr& dossier, const WStr& prefixe, std::map<WStr, std::pair<std::uint64_t, WStr>>& out)
{
    std::vector<sys::FindEntry> entrees;
    if (sys::listFolder(sysDe(dossier), "*", true, entrees) != 0) return false;
    for (const sys::FindEntry& f : entrees) {
        const WStr nom = fromSys(f.name);
        if (f.isDirectory) {
            // One subfolder that cannot be listed fails the whole collection, so a partial list is
            // not taken for a full one by archiveComplete.
            if (!fichiersDe(dossier + nom + u"\\", prefixe + nom + u"\\", out)) return false;
        } else {
            out[majuscules(prefixe + nom)] = {f.size, dossier + nom};
        }
    }
    return true;
}

// Whether the archive holds every file of the plot folder with its size
// and CRC-32 (entries named relative to the archive's root).
bool archiveComplete(const std::string& zip, const WStr& dossier, const WStr& prefixe)
{
    std::map<WStr, std::pair<std::uint64_t, WStr>> fichiers;
    if (!fichiersDe(dossier, prefixe, fichiers)) return false;
    CUnzipper u;
    if (!u.OpenZip(zip.c_str())) return false;
    std::map<WStr, std::pair<std::uint32_t, std::uint32_t>> entrees;
    const int n = u.GetFileCount();
    for (int k = 0; k < n; ++k) {
        UZ_FileInfo info{};
        // An entry whose information cannot be read is left out, and the file it stands for is
        // then not found below, which gives false.
        if (!u.GetFileInfo(k, info) || info.bFolder) continue;
        entrees[majuscules(fromSys(info.szFileName))] = {info.dwUncompressedSize, info.dwCRC};
    }
    u.CloseZip();
    // The check goes from the folder to the archive: additional entries in the archive do not
    // matter, and a folder without files passes.
    for (const auto& [nom, f] : fichiers) {
        const auto it = entrees.find(nom);
        // The archive gives sizes on 32 bits, so the low 32 bits of the file's size are compared.
        if (it == entrees.end() || it->second.first != static_cast<std::uint32_t>(f.first)) return false;
        std::string bytes;
        if (!sys::readFile(sysDe(f.second), bytes)) return false;
        const uLong crc = crc32_z(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
        if (static_cast<std::uint32_t>(crc) != it->second.second) return false;
    }
    return true;
}

// Meant for "." and "..", it is also true for an empty name.
bool quePoints(WView nom)
{
    for (char16_t c : nom)
        if (c != u'.') return false;
    return true;
}

}  // namespace

// Moves the files of the root itself, then handles each subfolder matching the pattern: its plot
// folder is zipped, the rest is moved to the destination, and the subfolder is deleted if no file
// remains. Here a keeps the parsed root and pattern, b does the moves and c counts what is left.
// It returns -1 when the listing broke off, 0 for missing arguments or an empty failed listing,
// otherwise 1, also when the parameters are refused.
int Fusionne(int argc, const std::vector<WStr>& argv)
{
    Etat& e = etat();
    e.modeDate = kPlusRecent;
    CXCopy a(1), b(1);
    CDir c;
    if (LitParametresCopie(a, argc, argv) != 1 || e.nbErreurs != 0) return 1;
    if (a.source.empty() || a.destination.empty()) {
        EcritErreur(u"$*$ Arguments de FUSION Erronnés\n");
        return 0;
    }
    LitParametresCopie(b, argc, argv);
    LitParametres(c, argc, argv);
    // Recursion is off for this first walk so that the subfolders stay in place until their plot
    // folders have been archived.
    e.recursif = false;
    b.motif = c.motif = u"*.*";
    b.TraiteDir(b.racine, 0);
    e.recursif = true;
    std::vector<sys::FindEntry> reps;
    const WStr racine = AjoutePrefixeLong(a.racine, 205);
    const int erreur = sys::listFolder(sysDe(racine), sysDe(a.motif), false, reps);
    // A listing that failed midway still has its entries processed, and the error is reported
    // after the loop.
    if (erreur != 0 && reps.empty()) return 0;
    int somme = 0;
    for (const sys::FindEntry& f : reps) {
        const WStr n = fromSys(f.name);
        if (!f.isDirectory || quePoints(n)) continue;
        // Each subfolder becomes the root of its own move, so the contents of them all merge in
        // the destination. lRacine must follow racine at each change.
        b.racine = a.racine + n + u"\\";
        b.lRacine = b.racine.size();
        WStr nom = n;
        WStr archive;
        // For "ABCD123456" the character at index 7 becomes a separator, "ABCD123\56", and
        // dropping the first four gives "PLT123\56.ZIP" under the destination. A short name such
        // as "ABC" gives "PLTABC.ZIP".
        if (nom.size() >= 8) {
            nom[7] = u'\\';
            archive = a.destination + u"PLT" + nom.substr(4) + u".ZIP";
        } else {
            archive = a.destination + u"PLT" + nom + u".ZIP";
        }
        CreeRepertoires(archive, 100);
        const WStr racineZip = b.racine + u"VOLF\\TAVIK_32\\";
        const WStr plt = racineZip + u"PLT";
        if (sys::isDirectory(sysDe(plt))) {
            const std::string zip = octets(archive);
            bool ok = false;
            {
                CZipper z;
                if (z.OpenZip(zip.c_str(), octets(racineZip).c_str(), true)) {
                    ok = z.AddFolderToZip(octets(plt).c_str(), false);
                    // CloseZip stands first so that it runs even when adding the folder failed.
                    // Both must succeed, and z is gone at the end of this block, before
                    // archiveComplete reopens the file.
                    ok = z.CloseZip() && ok;
                }
            }
            // The folder goes only once its archive holds every file of it.
            if (ok && archiveComplete(zip, plt + u"\\", u"PLT\\")) {
                EffaceArbre(plt);
            } else {
                EcritErreur(u"'$*$ Probleme Compression PLT en ZIP '%s\\*.*' vers '%s';On Renomme le répertoire\n", plt,
                            archive);
                // Under its new name the folder is moved with the rest by the walk below. The
                // subfolder's name in it keeps the plots of different subfolders apart in the
                // destination.
                sys::moveFile(sysDe(plt), sysDe(racineZip + u"PLT-" + n), false);
            }
        }
        const int r = b.TraiteDir(a.racine + n, 0);
        // A walk can return -1, which must not lower the total.
        if (r > 0) somme += r;
        const int avant = c.nbFichiers;
        c.TraiteDir(a.racine + n, 0);
        // c.nbFichiers adds up over all the subfolders, so an unchanged value means that this walk
        // counted no file here.
        if (c.nbFichiers == avant) EffaceArbre(a.racine + n);
    }
    if (erreur != 0) {
        EcritErreur(u"'$*$Compression FindNextFile DIR. ErrNo=%u Dir)\n", ErreurSysteme(erreur));
        return -1;
    }
    // The total leaves out the files moved directly from the root, as the result of that first
    // walk is not added.
    if (somme > 0)
        EcritInfo(u"'(%s)%s FUSION \"%s\" %s :%d Fichiers ; %d Err ;Durée=%.2f min\n", e.ordinateur, Heure(e.debut), a.racine,
                  a.destination, somme, e.nbErreurs, Minutes());
    return 1;
}

}  // namespace trox
