/*
 * Runs the commands that list, copy, move or compact the files of a folder tree, and one that
 * executes an SQL statement on a database. Each tree command creates its object and passes it to
 * parcours, which reads the arguments, starts TraiteDir at the root and writes the closing report.
 * TraiteDir lists a folder, filters its files and hands each one to the object's TraiteFile, then
 * descends if recursion is on. Options, parameters and error counts are shared through etat(), and
 * the arguments must be read first because the root and pattern come from them. A failure on one
 * file or folder is reported and the walk goes on.
 */
#include "tools/trox/CDir.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Recordset.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"

namespace trox {

namespace {

std::string sysDe(WView w) { return toSys(w); }

// Appends a Windows-1252 text: its ASCII bytes as they are, the rest
// converted.
void ajouteSys(WStr& out, std::string_view s)
{
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        // ASCII bytes have the same value in UTF-16, so a plain name needs no conversion. From the
        // first other byte the whole remainder is converted at once.
        if (c >= 0x80) {
            out += fromSys(s.substr(i));
            return;
        }
        out += static_cast<char16_t>(c);
    }
}

// With either pattern the first listing of a folder already returns all its subfolders, which
// TraiteDir relies on to avoid a second one.
bool joker(WView motif) { return motif == u"*.*" || motif == u"*"; }

// True for "." and "..", which must not be entered or the walk would never end. An empty name also
// counts.
bool quePoints(WView nom)
{
    for (char16_t c : nom)
        if (c != u'.') return false;
    return true;
}

bool finitParSeparateur(WView t) { return !t.empty() && (t.back() == u'\\' || t.back() == u'/'); }

// Compares pattern and name from their starts: equal characters go on, a
// '*' accepts the rest, the end of the pattern wants the end of the name.
bool compareDel(WView motif, WView nom)
{
    size_t i = 0;
    for (; i < motif.size(); ++i) {
        // Nothing after the star is looked at: "OLD*.BAK" accepts "OLD1.TXT" here. That is why
        // EffaceDel compares the extension separately.
        if (motif[i] == u'*') return true;
        if (i >= nom.size() || motif[i] != nom[i]) return false;
    }
    return i == nom.size();
}

void effaceArchiveDe(const WStr& chemin, const char16_t* format)
{
    const std::uint32_t a = sys::getFileAttributes(sysDe(chemin));
    // Unreadable attributes and an empty set both leave nothing to clear.
    if (a == sys::INVALID_FILE_ATTRIBUTES || a == 0) return;
    std::uint32_t b = a & ~sys::FILE_ATTRIBUTE_ARCHIVE;
    // If archive was the only bit set, clearing it leaves 0, and a file without attributes is
    // expressed as NORMAL.
    if (b == 0) b = sys::FILE_ATTRIBUTE_NORMAL;
    if (!sys::setFileAttributes(sysDe(chemin), b)) EcritErreur(format, ErreurSysteme(errno), chemin);
}

}  // namespace

// Keeps the final separator, so a name can be appended directly: "C:\a\b.txt" gives "C:\a\".
// Without a separator the result is empty.
WStr RepertoireDe(WView chemin)
{
    const size_t sep = chemin.find_last_of(u"\\/");
    return sep == WView::npos ? WStr() : WStr(chemin.substr(0, sep + 1));
}

// Deletes the contents first, since a folder must be empty to be removed. It carries on after a
// failure and returns true only if everything went.
bool EffaceArbre(const WStr& repertoire)
{
    std::vector<sys::FindEntry> entrees;
    WStr rep = repertoire;
    if (!finitParSeparateur(rep)) rep += u'\\';
    sys::listFolder(sysDe(rep), "*", false, entrees);
    bool ok = true;
    for (const sys::FindEntry& e : entrees) {
        const WStr p = rep + fromSys(e.name);
        // The call stands before "&& ok"; the other way round, one earlier failure would keep the
        // remaining subfolders from being deleted.
        if (e.isDirectory) ok = EffaceArbre(p) && ok;
        else if (!sys::deleteFile(sysDe(p))) {
            // A read-only file refuses deletion, so its attributes are reset and it gets one more
            // try.
            sys::setFileAttributes(sysDe(p), sys::FILE_ATTRIBUTE_NORMAL);
            ok = sys::deleteFile(sysDe(p)) && ok;
        }
    }
    return sys::removeDirectory(sysDe(repertoire)) && ok;
}

// ---- CDir

void CDir::PoseSource(const WStr& s)
{
    // "C:\data\*.txt" gives the root "C:\data\", the pattern "*.txt" and lRacine 8. Without a
    // separator the root is empty, and TraiteDir then returns 0 at once.
    source = s;
    const size_t sep = s.find_last_of(u"\\/");
    racine = sep == WStr::npos ? WStr() : s.substr(0, sep + 1);
    motif = sep == WStr::npos ? s : s.substr(sep + 1);
    lRacine = racine.size();
}

// Tells listFolder whether dates are needed. The condition must match the date filter in
// TraiteDir, which reads lastWrite.
bool CDir::BesoinDates() const
{
    const Etat& e = etat();
    return (e.modeDate & kPlusRecent) && e.seuil != 0;
}

bool CDir::EstExclu(WView chemin) { return ContientUn(chemin, etat().exclus); }

// Called at the first file kept in a folder, so folders without one are neither shown nor counted.
// The root, at depth 0, is not counted either.
int CDir::NouveauRep(const WStr& repertoire)
{
    if (etat().listeRep) Ecrit(u"....%s\n", repertoire);
    if (profondeur != 0) ++nbRep;
    return 1;
}

// The part of a folder below the root. TraiteDir may have added a long-path prefix that the source
// lacks, so it is skipped too: 4 characters for "\\?\", and 6 for "\\?\UNC\", whose 8 replace the
// 2 of "\\". With lRacine 8, "\\?\C:\data\sub\" is cut at 12 and gives "sub\"; the root itself
// gives an empty text.
WStr CDir::CheminRelatif(const WStr& repertoire)
{
    size_t saut = lRacine;
    if (commencePar(repertoire, u"\\\\?\\") && !commencePar(source, u"\\\\?\\"))
        saut += commenceParSansCasse(repertoire, u"\\\\?\\UNC\\") ? 6 : 4;
    return saut < repertoire.size() ? repertoire.substr(saut) : WStr();
}

// Deletes a file that matches one of the patterns in aEffacer and returns 1 if it went. The name
// is put in capitals and the comparison is exact, so the patterns must be in capitals too. Names
// or patterns without a dot never match.
int CDir::EffaceDel(const WStr& chemin, const sys::FindEntry& entree)
{
    const Etat& e = etat();
    if (e.aEffacer.empty()) return 0;
    const WStr nom = majuscules(fromSys(entree.name));
    const size_t dernier = nom.rfind(u'.');
    if (dernier == WStr::npos) return 0;
    for (const WStr& m : e.aEffacer) {
        const size_t point = m.find(u'.');
        if (point == WStr::npos) continue;
        // Two tests are needed because a star ends the first one. "*.BAK" passes it for
        // "PLAN.BAK.DWG", but ".BAK" against the last extension ".DWG" then fails; "PLAN.OLD.BAK"
        // passes both.
        if (!compareDel(m, nom) || !compareDel(WView(m).substr(point), WView(nom).substr(dernier))) continue;
        const bool ok = sys::deleteFile(sysDe(chemin));
        if (!ok) EcritInfo(u"'$*$Delete %s Impossible. File=%s \n", m, chemin);
        return ok ? 1 : 0;
    }
    return 0;
}

int CDir::TraiteFile(const WStr& repertoire, const sys::FindEntry& entree, int& commence)
{
    // One buffer for the path and its line: a listing writes one a file.
    WStr chemin;
    chemin.reserve(repertoire.size() + entree.name.size() + 1);
    chemin = repertoire;
    ajouteSys(chemin, entree.name);
    if (EstExclu(chemin)) return 0;
    // The flag belongs to the caller's loop over one folder, so the folder is announced once,
    // before its first file.
    if (!commence) {
        NouveauRep(repertoire);
        commence = 1;
    }
    ++nbFichiers;
    chemin += u'\n';
    EcritSortie(chemin);
    // The line break was added only for the output and must go before the path is used for file
    // operations again.
    chemin.pop_back();
    if (etat().effaceArchive) effaceArchiveDe(chemin, u"$*$SetFileAttributes error. ErrNo=%u File=%s\n");
    EffaceDel(chemin, entree);
    return 1;
}

// Returns the sum of the TraiteFile results for this folder and, with recursion, those below it,
// or -1 if the folder could not be read. Files are handled before subfolders.
int CDir::TraiteDir(const WStr& repertoireDonne, int prof)
{
    Etat& e = etat();
    const bool tous = joker(motif);
    // A path under two characters is refused; this also catches the empty root left by a source
    // without a separator.
    if (repertoireDonne.size() < 2 || EstExclu(repertoireDonne) || ContientUn(repertoireDonne, e.exclusSysteme)) return 0;
    WStr rep = repertoireDonne;
    if (!finitParSeparateur(rep)) rep += u'\\';
    rep = AjoutePrefixeLong(rep, 150);
    const std::string repSys = sysDe(rep);
    std::vector<sys::FindEntry> entrees;
    int erreur = sys::listFolder(repSys, sysDe(motif), BesoinDates(), entrees);
    int somme = 0;
    std::vector<WStr> sousReps;
    // Only a listing that failed with no entries at all is given up. If some entries arrived
    // before the error they are processed, and the error is reported afterwards.
    if (erreur != 0 && entrees.empty()) {
        // A folder that is there but cannot be read is incomplete whatever
        // the pattern; one that is not there matches nothing.
        if (tous || erreur != ENOENT) {
            // Windows denies ordinary accounts access to this folder, so a failure there is
            // expected and does not make the result incomplete.
            if (majuscules(rep).find(u"\\SYSTEM VOLUME INFORMATION") == WStr::npos) {
                EcritErreur(u"'$*$FindNextFile INCOMPLETE DIR. %s\n", rep);
                ++e.nbIncomplets;
                return -1;
            }
            return 0;
        }
    } else {
        // NouveauRep reads this member during the loop below. The recursive calls change it, but
        // they start only after the loop.
        profondeur = prof;
        int commence = 0;
        for (const sys::FindEntry& f : entrees) {
            // Folders are set aside before the date and archive filters, so an old folder is still
            // searched for recent files.
            if (f.isDirectory) {
                sousReps.push_back(fromSys(f.name));
                continue;
            }
            if ((e.modeDate & kPlusRecent) && e.seuil != 0 && f.lastWrite < e.seuil) continue;
            if (e.archiveSeul) {
                const std::uint32_t a = sys::getFileAttributes(sysDe(rep + fromSys(f.name)));
                if (a == sys::INVALID_FILE_ATTRIBUTES || !(a & sys::FILE_ATTRIBUTE_ARCHIVE)) continue;
            }
            try {
                // An exception costs only the file concerned; the loop goes on with the next
                // entry.
                somme += TraiteFile(rep, f, commence);
            } catch (...) {
                EcritErreur(u"'$*$Error %d TraiteFile(Dir=%s NomFile=%s) ;\n", static_cast<int>(ErreurSysteme(errno)), rep,
                            fromSys(f.name));
            }
        }
        if (erreur != 0) {
            EcritErreur(u"'$*$FindNextFile error. ErrNo=%u Dir=%s\n", ErreurSysteme(erreur), rep);
            ++e.nbIncomplets;
        }
    }
    // The recursive calls overwrite this member, which is why the loop below runs over the local
    // copy.
    AStrDir = sousReps;
    if (!e.recursif) return somme;
    if (tous) {
        for (const WStr& n : sousReps) {
            if (quePoints(n)) continue;
            try {
                // The result -1 marks an unreadable folder and must stay out of the sum, where it
                // would cancel one file.
                const int r = TraiteDir(rep + n, prof + 1);
                if (r < 0) EcritErreur(u"'$*$ListeFindNextFile DIR. Incomplète %s\n", rep + n);
                else somme += r;
            } catch (...) {
                EcritErreur(u"'$*$AStrDir[i] ErrNo=%u Dir=%s\n", ErreurSysteme(errno), rep + n);
            }
        }
        return somme;
    }
    // A pattern such as "*.txt" also filters folder names, so the subfolders need a listing of
    // their own with "*".
    std::vector<sys::FindEntry> reps;
    erreur = sys::listFolder(repSys, "*", false, reps);
    if (erreur != 0) {
        EcritErreur(u"'$*$FindNextFile DIR. ErrNo=%u Dir)%s\n", ErreurSysteme(erreur), rep);
        ++e.nbIncomplets;
        return -1;
    }
    for (const sys::FindEntry& f : reps) {
        const WStr n = fromSys(f.name);
        if (!f.isDirectory || quePoints(n)) continue;
        somme += TraiteDir(rep + n, prof + 1);
    }
    return somme;
}

// ---- arguments

int LitParametres(CDir& objet, int argc, const std::vector<WStr>& argv)
{
    Etat& e = etat();
    for (int i = 1; i < argc; ++i) {
        // Arguments marked in consomme were already taken elsewhere; reading them again would
        // report them as unknown.
        if (static_cast<size_t>(i) < e.consomme.size() && e.consomme[static_cast<size_t>(i)]) continue;
        const WStr& a = argv[static_cast<size_t>(i)];
        const WStr u = majuscules(a);
        if (a.empty() || a[0] != u'/') EcritErreur(u"$*$* élément:%s Non Traité\n", a);
        else if (u == u"/R") e.listeRep = true;
        else if (u == u"/S") e.recursif = true;
        else EcritErreur(u"$*$* Tag:%s Inconnu\n", a);
    }
    if (static_cast<int>(e.parametres.size()) < objet.nbParametres) EcritErreur(u"$*$* Manque des paramètres\n");
    // Any error counted so far, also from before this call, shows the usage and ends the command
    // before a folder is touched.
    if (e.nbErreurs != 0) {
        Usage();
        return 0;
    }
    // Comes after the parameter count has been checked, because it reads the first one without
    // testing.
    objet.PoseSource(e.parametres[0]);
    return 1;
}

void CXCopy::PoseDestination(const WStr& parametre)
{
    // Only the folder part is kept: both "D:\save\" and "D:\save\*.*" give "D:\save\", while
    // "D:\save" gives "D:\".
    destination = RepertoireDe(parametre);
    lDestination = destination.size();
}

int LitParametresCopie(CXCopy& objet, int argc, const std::vector<WStr>& argv)
{
    if (LitParametres(objet, argc, argv) != 1) return 0;
    objet.PoseDestination(etat().parametres[1]);
    return 1;
}

// ---- copies

int CopieFichier(const WStr& source, const WStr& destination, const sys::FindEntry* entree, int deplace)
{
    if (etat().effaceArchive && entree) effaceArchiveDe(source, u"'$*$SetFileAttributes error. ErrNo=%u File=%s\n");
    const std::string src = sysDe(source), dst = sysDe(destination);
    // Copies are flushed to disk once, when the command ends (Trox).
    const auto essai = [&] { return deplace ? sys::moveFile(src, dst, true) : sys::copyFileUnflushed(src, dst); };
    if (!essai()) {
        int erreur = errno;
        const std::uint32_t a = sys::getFileAttributes(dst);
        // These attributes on an existing target can make Windows refuse to overwrite it, so they
        // are removed before the retries.
        constexpr std::uint32_t genants = sys::FILE_ATTRIBUTE_READONLY | sys::FILE_ATTRIBUTE_HIDDEN | sys::FILE_ATTRIBUTE_SYSTEM;
        const bool change = a != sys::INVALID_FILE_ATTRIBUTES && (a & genants);
        if (change) sys::setFileAttributes(dst, a & ~genants);
        bool ok = false;
        // Five more tries, each after 200 ms, give a file briefly held by another process about
        // one second to come free.
        for (int k = 0; k < 5 && !ok; ++k) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            ok = essai();
            if (!ok) erreur = errno;
        }
        if (!ok) {
            const size_t point = source.rfind(u'.');
            // A failure on a ".bak" file is not reported, but the function still returns 0 for it.
            if (point == WStr::npos || !egauxSansCasse(WView(source).substr(point), u".bak"))
                EcritErreur(u"'$*$Probleme Copy/MoveFile ErrNo=%u File:\"%s\" \"%s\"\n", ErreurSysteme(erreur), source,
                            destination);
            // The target was not replaced, so it gets its original attributes back.
            if (change) sys::setFileAttributes(dst, a);
            return 0;
        }
    }
    // The copy takes the source's dates, so a later run that compares them does not see the source
    // as newer.
    if (entree) sys::setFileTimes(dst, &entree->lastAccess, &entree->lastWrite);
    etat().aVider = destination;
    return 1;
}

namespace {

// Lookup key in capitals by the Windows-1252 table, so accented letters also match whatever their
// case.
std::string cle(std::string nom)
{
    for (char& c : nom) c = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(c)));
    return nom;
}

}  // namespace

// Finds a file in the target folder from a listing that is read once and kept until another folder
// is asked for. The returned pointer is valid only until then. Files copied in the meantime do not
// appear in the listing, and a folder that does not exist yet gives null for every name.
const sys::FindEntry* CXCopy::Destination(const WStr& dossier, const std::string& nom)
{
    if (dossier != m_DossierLu) {
        m_DossierLu = dossier;
        m_Lus.clear();
        std::vector<sys::FindEntry> lus;
        sys::listFolder(sysDe(dossier), "*", true, lus);
        for (sys::FindEntry& f : lus) m_Lus.emplace(cle(f.name), std::move(f));
    }
    const auto it = m_Lus.find(cle(nom));
    return it == m_Lus.end() ? nullptr : &it->second;
}

int CXCopy::TraiteFile(const WStr& repertoire, const sys::FindEntry& entree, int& commence)
{
    Etat& e = etat();
    const WStr nom = fromSys(entree.name);
    const WStr src = AjoutePrefixeLong(repertoire + nom, 205);
    if (EstExclu(src) || ContientUn(src, e.exclusSysteme)) return 0;
    int res = 0;
    try {
        const WStr dossier = destination + CheminRelatif(repertoire);
        const WStr dst = AjoutePrefixeLong(dossier + nom, 205);
        const sys::FindEntry* d = Destination(AjoutePrefixeLong(dossier, 205), entree.name);
        const bool existe = d != nullptr;
        sys::FileTimes td;
        if (d) td.lastWrite = d->lastWrite;
        const bool nr = (e.modeDate & kNeRemplacePas) != 0;
        // Without a date mode everything is copied, and a missing target is always copied. An
        // existing target is replaced if a threshold is set or the source is newer, but not under
        // kNeRemplacePas. With no threshold, a source of 9:00 and a target of 10:00, nothing is
        // copied.
        const bool copie = e.modeDate == 0 || (e.seuil != 0 && !nr) || !existe || (!nr && entree.lastWrite > td.lastWrite);
        if (!copie) {
            // A refused copy implies that the target exists, so d is not null in this branch.
            if (bDeplace) {
                // A source goes only where the same file is there already:
                // a regular file at least as new and of the same size.
                const bool meme = !d->isDirectory && d->size == entree.size && td.lastWrite >= entree.lastWrite;
                if (!meme) {
                    EcritInfo(u"'$*$XMOVE Source conservée (destination différente) File=%s\n", src);
                } else if (!sys::deleteFile(sysDe(src))) {
                    sys::setFileAttributes(sysDe(src), sys::FILE_ATTRIBUTE_NORMAL);
                    if (!sys::deleteFile(sysDe(src)))
                        EcritInfo(u"'$*$DeleteFile error. ErrNo=%u File=%s\n", ErreurSysteme(errno), src);
                }
            }
        } else {
            ++nbFichiers;
            EcritSortie(src + u"\n");
            if (e.effaceArchive) effaceArchiveDe(src, u"'$*$SetFileAttributes error. ErrNo=%u File=%s\n");
            if (!commence) {
                NouveauRep(repertoire);
                // The flag takes the result of creating the folders, so after a result of 0 the
                // next file tries again.
                commence = CreeRepertoires(dst, 1000);
            }
            res = CopieFichier(src, dst, &entree, bDeplace);
        }
        // Acts on the source and must stay after the copy, which still needs the file.
        EffaceDel(src, entree);
    } catch (...) {
        EcritErreur(u"'$*$XCopy Impossible. File=%s  \n", src);
    }
    return res;
}

// ---- compaction

int CCompact::TraiteFile(const WStr& repertoire, const sys::FindEntry& entree, int& commence)
{
    Etat& e = etat();
    const WStr chemin = repertoire + fromSys(entree.name);
    if (EstExclu(chemin)) return 0;
    if (!commence) {
        NouveauRep(repertoire);
        commence = 1;
    }
    const WStr marque = chemin + u".CPS";
    sys::FileTimes tb, tm;
    // The marker's date records the last compaction. A database that has not been written since
    // then is skipped.
    if (sys::getFileTimes(sysDe(marque), tm) && sys::getFileTimes(sysDe(chemin), tb) && !(tb.lastWrite > tm.lastWrite))
        return 0;
    const WStr p = chemin.size() <= 240 ? RetirePrefixeLong(chemin, 240) : chemin;
    // The last three characters are replaced: "C:\b\x.mdb" gives "C:\b\x.TMP", in the same folder
    // as the database.
    const WStr temporaire = p.substr(0, p.size() >= 3 ? p.size() - 3 : 0) + u"TMP";
    // Removes a temporary file left by an interrupted run before compaction writes to that name.
    sys::deleteFile(sysDe(temporaire));
    try {
        db::compactDatabaseInPlace(sysDe(p), sysDe(temporaire), sysDe(p + u".Bak"));
    } catch (const db::Error& x) {
        EcritInfo(u"$*$ CompactMdb Fich=%s Err=%s \n", chemin, fromSys(x.description()));
        // Leaves without writing the marker, so the next run tries this database again.
        return 0;
    }
    // Written after the compaction, so its date is not older than that of the file just rewritten.
    sys::replaceFile(sysDe(marque), "");
    ++nbFichiers;
    EcritSortie(chemin + u"\n");
    if (e.effaceArchive) effaceArchiveDe(p, u"$*$SetFileAttributes error. ErrNo=%u File=%s\n");
    return 1;
}

// ---- SQL

int ExecuteSql(CSQLCmd& objet)
{
    const Etat& e = etat();
    // The file name is quoted: it names the data source and can add no key.
    const WStr cs = u"Provider =Microsoft.ACE.OLEDB.12.0;Data Source=" + fromSys(db::quoteConnectionValue(sysDe(objet.source)));
    db::Connection c;
    try {
        c.setCursorLocation(db::adUseClient);
        c.open(sysDe(cs));
    } catch (const db::Error& x) {
        EcritErreur(u"Impossible d'ouvrir le Fichier ACCESS:'%s' :%s", cs, fromSys(x.description()));
        // The result -2 stands for a failure here and below; other results are the record count
        // given by execute.
        return -2;
    }
    long n = -2;
    try {
        const WStr sql = e.parametres.size() > 1 ? e.parametres[1] : WStr();
        c.execute(sysDe(sql), &n, db::adCmdText | 0x80 /* adExecuteNoRecords */);
    } catch (const db::Error& x) {
        EcritErreur(u"Probleme Commande :'%s'", fromSys(x.description()));
        // Set again because execute may already have changed the count before it failed.
        n = -2;
    }
    try {
        // The statement's result is already known, so a failure to close does not change it.
        c.close();
    } catch (...) {
    }
    return static_cast<int>(n);
}

// ---- the command flows

namespace {

// The texts of one command. Their placeholders must match the arguments parcours passes; for
// copies, rapport and exception have one more, the destination after the root.
struct Lignes {
    const char16_t* incomplet;
    const char16_t* rapport;
    const char16_t* exception;
};

// Common course of the tree commands: read the arguments, walk, report. The copie flag must be
// true only for a CXCopy, because the casts below are not checked. The report is written even if
// the arguments were refused, with a result of 0.
int parcours(CDir& objet, int (*lecture)(CDir&, int, const std::vector<WStr>&), const Lignes& l, bool copie,
             int argc, const std::vector<WStr>& argv)
{
    Etat& e = etat();
    int res = 0;
    try {
        if (lecture(objet, argc, argv) == 1 && e.nbErreurs == 0) res = objet.TraiteDir(objet.racine, 0);
        if (e.nbIncomplets != 0) EcritErreur(l.incomplet, objet.racine);
        const WStr dest = copie ? static_cast<CXCopy&>(objet).destination : WStr();
        if (copie)
            EcritInfo(l.rapport, e.ordinateur, Heure(e.debut), objet.racine, dest, objet.nbFichiers, objet.nbRep,
                      e.nbErreurs, Minutes());
        else
            EcritInfo(l.rapport, e.ordinateur, Heure(e.debut), objet.racine, objet.nbFichiers, objet.nbRep, e.nbErreurs,
                      Minutes());
    } catch (...) {
        // This line is written instead of the report when something escaped the handlers of the
        // walk; the counters show how far it got.
        if (copie)
            EcritErreur(l.exception, objet.racine, static_cast<CXCopy&>(objet).destination, objet.nbFichiers,
                        objet.nbRep, e.nbErreurs, Minutes());
        else
            EcritErreur(l.exception, objet.racine, objet.nbFichiers, objet.nbRep, e.nbErreurs, Minutes());
    }
    return res;
}

int lecture(CDir& o, int argc, const std::vector<WStr>& argv) { return LitParametres(o, argc, argv); }
// Gives the copy reader the signature parcours expects. The cast holds only because CommandeCopie
// passes it with a CXCopy.
int lectureCopie(CDir& o, int argc, const std::vector<WStr>& argv)
{
    return LitParametresCopie(static_cast<CXCopy&>(o), argc, argv);
}

}  // namespace

int CommandeDir(int argc, const std::vector<WStr>& argv)
{
    CDir o;
    return parcours(o, lecture,
                    {u"$*$ DIR \"%s\" : Liste de Répertoires/Fichiers INCOMPLETE\n",
                     u"'(%s)%s DIR \"%s\" :%d Fichiers ; %d Rep ; %d Err ;Durée=%.2f min\n",
                     u"$*$ DIR \"%s\" :%d Fichiers ; %d Rep ; %d Err ;Durée=%.2f min\n"},
                    false, argc, argv);
}

// The deplace flag decides the behaviour of the object and, separately, the texts; both kinds
// share the same reader and walk.
int CommandeCopie(int argc, const std::vector<WStr>& argv, int deplace)
{
    CXCopy o(deplace);
    if (deplace)
        return parcours(o, lectureCopie,
                        {u"$*$ XMOVE \"%s\" : Liste de Répertoires/Fichiers INCOMPLETE\n",
                         u"'(%s)%s XMOVE \"%s\" %s :%d Fichiers ; %d Rep ; %d Err ;Durée=%.2f min\n",
                         u"$*$ XMOVE \"%s\" %s :%d Fichiers ; %d Rep ; %d Err ;Durée=%.2f min\n"},
                        true, argc, argv);
    return parcours(o, lectureCopie,
                    {u"$*$ XCOPY \"%s\" : Liste de Répertoires/Fichiers INCOMPLETE\n",
                     u"'(%s)%s XCOPY \"%s\" %s :%d Fichiers ; %d Rep ; %d Err ;Durée=%.2f min\n",
                     u"$*$ XCOPY \"%s\" %s :%d Fichiers ; %d Rep ; %d Err ;Durée=%.2f min\n"},
                    true, argc, argv);
}

int CommandeCompact(int argc, const std::vector<WStr>& argv)
{
    CCompact o;
    return parcours(o, lecture,
                    {u"$*$ COMPACTMDB \"%s\" : Liste de Répertoires/Fichiers INCOMPLETE\n",
                     u"'(%s)%s COMPACTMDB \"%s\" :%d Fichiers ; %d Rep ; %d Err ;Durée=%.2f min\n",
                     u"$*$ COMPACTMDB \"%s\" :%d Fichiers ; %d Rep ; %d Err ;Durée=%.2f min\n"},
                    false, argc, argv);
}

// Does not use parcours, since there is no tree to walk. Refused arguments leave the result at 0;
// a negative one from ExecuteSql adds an error line before the report.
int CommandeSql(int argc, const std::vector<WStr>& argv)
{
    Etat& e = etat();
    CSQLCmd o;
    int res = 0;
    try {
        if (LitParametres(o, argc, argv) == 1 && e.nbErreurs == 0) res = ExecuteSql(o);
        if (res < 0) EcritErreur(u"$*$ SQLCMD \"%s\" \n", o.source);
        EcritInfo(u"'(%s)%s SQLCMD \"%s\" :%d Records ;Durée=%.2f min\n", e.ordinateur, Heure(e.debut), o.source, res,
                  Minutes());
    } catch (...) {
        EcritErreur(u"$*$ SQLCMD \"%s\" ; %d Err ;Durée=%.2f min\n", o.source, e.nbErreurs, Minutes());
    }
    return res;
}

}  // namespace trox
