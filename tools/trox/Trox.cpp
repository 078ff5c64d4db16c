/*
 * Runs one maintenance command per call. Trox() passes the words to LitOptions, which resets the
 * shared Etat, expands variable references and separates options from parameters; the upper-cased
 * command word then selects the function to run. Some commands read the expanded parameters from
 * Etat and others read argv as typed, so the two differ when an argument holds a reference. Text
 * leaves through EcritSortie, which sends it to the console or gathers it in the OUT buffer.
 * LitOptions must run before a command, and VideTampon after it, or the last buffered bytes would
 * stay in memory.
 */
#include "tools/trox/Trox.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <locale.h>

#include "fundal/console/console.h"
#include "fundal/zip/CUnzipper.h"
#include "fundal/zip/CZipper.h"
#include "platform/sys/attributes.h"
#include "platform/sys/env.h"
#include "platform/sys/files.h"
#include "platform/sys/process.h"
#include "platform/sys/registry.h"
#include "tools/trox/CDir.h"

namespace trox {

namespace {

constexpr const char* kCleVariables = "EnvironmentTROX";
constexpr std::size_t kTailleTampon = 11000000;
// The threshold sits 1,000,000 bytes under the reserved size, so a line that crosses it still fits
// without the buffer being reallocated.
constexpr std::size_t kSeuilTampon = 10000000;

void versConsole(std::string_view text)
{
    // A string_view need not end in a zero, so the length is passed explicitly instead of using a
    // C string call.
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// The console's own writes (the usage text always goes there).
void console(WView text)
{
    Etat& e = etat();
    // Converted once here, so a callback set in Etat and the standard output receive the same
    // UTF-8 bytes.
    const std::string u = utf8(text);
    if (e.console) e.console(u);
    else versConsole(u);
}

std::string sysDe(WView w) { return toSys(w); }

}  // namespace

Etat& etat()
{
    // Built on the first call and shared by the whole process. Values therefore survive from one
    // run to the next unless Trox() or LitOptions resets them.
    static Etat e;
    return e;
}

// ---- output

void EcritSortie(WView text)
{
    Etat& e = etat();
    if (e.fichierOut.empty()) {
        console(text);
        return;
    }
    // Reserved on the first line bound for a file, so a run without /OUT: does not pay for the
    // memory.
    if (e.tampon.capacity() < kTailleTampon) e.tampon.reserve(kTailleTampon);
    const size_t n = e.tampon.size();
    e.tampon.resize(n + text.size());
    // Keeps the low byte of each character: U+00E9 becomes E9, while U+20AC becomes AC and can't
    // be recovered from the file.
    for (size_t i = 0; i < text.size(); ++i) e.tampon[n + i] = static_cast<char>(text[i] & 0xFF);
    if (e.tampon.size() > kSeuilTampon) VideTampon();
}

// Appends the waiting bytes to the OUT file. It does nothing when the buffer is empty or no file
// is named, so it can be called on each way out of a run.
void VideTampon()
{
    Etat& e = etat();
    if (e.tampon.empty() || e.fichierOut.empty()) return;
    // The failure goes straight to the console. Through EcritErreur it would land in the very
    // buffer that could not be written.
    if (!sys::appendFile(sysDe(e.fichierOut), e.tampon))
        console(wfmt(u"'$*$ Ecriture impossible du fichier OUT:%s ErrNo=%u\n", e.fichierOut, ErreurSysteme(errno)));
    // Emptied after a failed append too, so those bytes are not tried again and the buffer can't
    // keep growing on a full disk.
    e.tampon.clear();
}

void EcritLigne(WView texte) { EcritSortie(texte); }

// Writes the line to the normal output and, with /INF:, adds a copy to that file at once, without
// the buffer used for OUT.
void EcritInfoLigne(WView texte)
{
    Etat& e = etat();
    EcritSortie(texte);
    if (!e.fichierInf.empty()) sys::appendFile(sysDe(e.fichierInf), octets(texte));
}

// One error line can reach three places: the normal output, the ERR file and the INF file. The
// head is added once, so the copies carry the same time.
void EcritErreurLigne(WView message)
{
    Etat& e = etat();
    // Counted before any writing, so the total does not depend on which files were named.
    ++e.nbErreurs;
    const WStr ligne = wfmt(u"'(%s)%s ", e.ordinateur, Heure(std::time(nullptr))) + WStr(message);
    EcritSortie(ligne);
    if (!e.fichierErr.empty()) sys::appendFile(sysDe(e.fichierErr), octets(ligne));
    if (!e.fichierInf.empty()) sys::appendFile(sysDe(e.fichierInf), octets(ligne));
}

WStr Heure(std::time_t t)
{
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    // tm counts months from 0 and years from 1900, hence the two corrections: tm_mon 2 and tm_year
    // 124 print as 03 and 2024.
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return fromOctets(buf);
}

WStr EnteteRapport()
{
    Etat& e = etat();
    return wfmt(u"'(%s)%s ", e.ordinateur, Heure(e.debut));
}

// Whole seconds divided by 60, so 90 seconds give 1.5. It relies on the start time stored by
// LitOptions.
double Minutes() { return static_cast<double>(std::time(nullptr) - etat().debut) / 60.0; }

// Several errno values may share one Windows number, as EACCES, EPERM and EROFS do with 5, so the
// mapping can't be reversed.
unsigned ErreurSysteme(int errnum)
{
    switch (errnum) {
    case 0: return 0;
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EACCES:
    case EPERM:
    case EROFS: return 5;
    case EBUSY: return 32;
    case EEXIST: return 80;
    case ENOSPC: return 112;
    case EISDIR: return 267;
    case ENAMETOOLONG: return 206;
    case EXDEV: return 17;
    case EIO: return 1117;
    // A value without a mapping is passed through, so the number shown is then the errno itself
    // and not a Windows code.
    default: return static_cast<unsigned>(errnum);
    }
}

// ---- paths

WStr AjoutePrefixeLong(WView chemin, std::size_t n)
{
    if (!etat().longAuto || chemin.size() < n) return WStr(chemin);
    // A '?' in third place marks a path already in long form; a second prefix would spoil it.
    if (chemin.size() > 2 && chemin[2] == u'?') return WStr(chemin);
    // Dropping one backslash lets the other join the prefix: "\\srv\part" becomes
    // "\\?\UNC\srv\part".
    if (commencePar(chemin, u"\\\\")) return u"\\\\?\\UNC" + WStr(chemin.substr(1));
    if (chemin.size() > 1 && chemin[1] == u':') return u"\\\\?\\" + WStr(chemin);
    // A relative path has neither a drive nor a server and is returned as it came, whatever its
    // length.
    return WStr(chemin);
}

WStr RetirePrefixeLong(WView chemin, std::size_t n)
{
    // The limit works the other way round from AjoutePrefixeLong: a path longer than n keeps its
    // prefix because it still needs it.
    if (chemin.size() > n) return WStr(chemin);
    // Must be tested before the plain prefix, which also matches and would leave "UNC\srv".
    // Position 7 is the backslash after UNC, so "\\?\UNC\srv\part" gives back "\\srv\part".
    if (commenceParSansCasse(chemin, u"\\\\?\\UNC\\")) return u"\\" + WStr(chemin.substr(7));
    if (commencePar(chemin, u"\\\\?\\")) return WStr(chemin.substr(4));
    return WStr(chemin);
}

// Looks for each entry anywhere in the path, not just as a whole name: "TMP" matches
// "C:\data\tmp1.txt". Only the path is upper-cased here, so the list must already be.
bool ContientUn(WView chemin, const std::vector<WStr>& liste)
{
    if (liste.empty()) return false;
    const WStr u = majuscules(chemin);
    // An empty entry is skipped because find would report it in every path.
    for (const WStr& x : liste)
        if (!x.empty() && u.find(x) != WStr::npos) return true;
    return false;
}

// Creates the directory that holds chemin; the last component is taken as a file name and is not
// created. Returns 1 when the directory exists at the end, 0 when it could not be made, and -1
// when there is no usable directory part.
int CreeRepertoires(WView chemin, int profondeur)
{
    if (chemin.size() <= 2) return -1;
    const size_t sep = chemin.find_last_of(u"\\/");
    if (sep == WView::npos) return -1;
    // At least three characters are kept so a file at a drive's root gives "C:\" and not "C:",
    // which would mean the drive's current directory.
    WStr rep(chemin.substr(0, std::max<size_t>(sep, 3)));
    if (rep.find_first_of(u"\\/") == WStr::npos) return -1;
    if (sys::isDirectory(sysDe(rep))) return 1;
    if (profondeur > 0) {
        // The parent is made first. The recursion receives rep itself and strips its last
        // component: for "C:\a\b\f.txt", rep is "C:\a\b" and the inner call creates "C:\a". The
        // test on 2 stops the climb at the drive, and profondeur limits how many levels it goes
        // up.
        const size_t up = rep.find_last_of(u"\\/");
        if (up != WStr::npos && up > 2) {
            const WStr parent = rep.substr(0, up);
            if (!sys::isDirectory(sysDe(parent))) CreeRepertoires(rep, profondeur - 1);
        }
    }
    // The second look accepts a directory that appeared in the meantime, when the creation itself
    // reports failure.
    return sys::createDirectory(sysDe(rep)) || sys::isDirectory(sysDe(rep)) ? 1 : 0;
}

// ---- variables

namespace {

bool cleVariables(sys::RegKey& k) { return sys::RegKey::create(sys::RegRoot::CurrentUser, kCleVariables, k) == 0; }

// The value of a variable: at most 99 characters (200 bytes of wide text
// with the terminator); false when absent or longer.
bool litVariable(const sys::RegKey& k, WView nom, WStr& valeur)
{
    std::uint32_t type = 0;
    std::string data;
    if (k.queryValue(sysDe(majuscules(nom)), type, data) != 0) return false;
    // Both string types are accepted, but %NAME% parts of an expandable one are left as they are.
    if (type != sys::kRegSz && type != sys::kRegExpandSz) return false;
    const size_t zero = data.find('\0');
    if (zero != std::string::npos) data.resize(zero);
    // 99 units pass, since (99 + 1) * 2 is 200; 100 would need 202 and is refused, leaving valeur
    // untouched.
    if ((data.size() + 1) * 2 > 200) return false;
    valeur = fromSys(data);
    return true;
}

}  // namespace

// Replaces each $(NOM) in place. Returns 0, with the text unchanged, when it is empty or the
// variables' key can't be opened, and 1 otherwise.
int ExpandeVariables(WStr& text)
{
    if (text.empty()) return 0;
    // Without a reference there is nothing to read.
    if (text.find(u"$(") == WStr::npos) return 1;
    sys::RegKey k;
    if (!cleVariables(k)) return 0;
    WStr out;
    // The scan walks the original text and builds a separate result, so a reference inside a value
    // is not expanded again and a variable naming itself can't loop.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'$' && i + 1 < text.size() && text[i + 1] == u'(') {
            const size_t fin = text.find(u')', i + 2);
            // A reference without its closing parenthesis ends the result there: "ab$(X" becomes
            // "ab".
            if (fin == WStr::npos) break;
            WStr valeur;
            // An unknown variable adds nothing, so "a$(X)b" becomes "ab" when X is absent.
            if (litVariable(k, WView(text).substr(i + 2, fin - i - 2), valeur)) out += valeur;
            i = fin;
            continue;
        }
        if (text[i] == u'$' && i + 1 == text.size()) break;
        out += text[i];
    }
    text = std::move(out);
    return 1;
}

int EcritVariable(WView nom, const WStr* valeur)
{
    if (!valeur) return 0;
    sys::RegKey k;
    if (!cleVariables(k)) return 0;
    std::string data = sysDe(*valeur);
    // The terminating zero is stored as part of the value; litVariable and the ECHO listing cut it
    // off again on reading.
    data += '\0';
    return k.setValue(sysDe(majuscules(nom)), sys::kRegSz, data) == 0 ? 1 : 0;
}

// ---- the option pass

namespace {

// Items separated by ',' or ';', of three characters or more, upper-cased;
// true when one was added.
bool ajouteListe(WView texte, std::vector<WStr>& liste)
{
    bool ajout = false;
    size_t i = 0;
    // The bound includes the end of the text. The last item sets i to size + 1, which ends the
    // loop.
    while (i <= texte.size()) {
        size_t j = texte.find_first_of(u",;", i);
        if (j == WView::npos) j = texte.size();
        WStr item(texte.substr(i, j - i));
        while (!item.empty() && (item.back() == u' ' || item.back() == u'\t')) item.pop_back();
        while (!item.empty() && (item.front() == u' ' || item.front() == u'\t')) item.erase(0, 1);
        // Short items are dropped since a match is a substring test and would hit too many paths.
        // From "tmp;ab, *.bak" the list receives "TMP" and "*.BAK".
        if (item.size() >= 3) {
            liste.push_back(majuscules(item));
            ajout = true;
        }
        i = j + 1;
    }
    return ajout;
}

// The lines of an exclusion file, read up to 6,000 characters each.
bool litExclusions(const WStr& fichier, std::vector<WStr>& liste)
{
    std::string bytes;
    if (!sys::readFile(sysDe(fichier), bytes)) return false;
    size_t i = 0;
    while (i < bytes.size()) {
        size_t j = bytes.find('\n', i);
        if (j == std::string::npos) j = bytes.size();
        // Only the first 6,000 bytes of a line are kept; the next start comes from the newline, so
        // the remainder is not read as another entry.
        std::string ligne = bytes.substr(i, std::min<size_t>(j - i, 6000));
        i = j + 1;
        size_t a = 0;
        while (a < ligne.size() && (ligne[a] == ' ' || ligne[a] == '\t')) ++a;
        ligne.erase(0, a);
        while (!ligne.empty() && (ligne.back() == '\r' || ligne.back() == '\n' || ligne.back() == ' ')) ligne.pop_back();
        // Blank lines are dropped, but no minimum length applies as in ajouteListe: a line holding
        // one letter matches every path containing that letter.
        if (!ligne.empty()) liste.push_back(majuscules(fromOctets(ligne)));
    }
    return true;
}

bool chiffres(WView t)
{
    for (char16_t c : t)
        if (c < u'0' || c > u'9') return false;
    // An empty text is not a number, so a missing field is refused.
    return !t.empty();
}

// 00:00 UTC of a date "mm-jj-aaaa" (any one separator), in ns since 1970;
// false when it does not read as a real date.
bool litDate(WView d, std::int64_t& ns)
{
    // The month comes first, as in "03-01-2024". Positions 2 and 5 must hold something other than
    // a digit, and the two separators may differ.
    if (d.size() != 10 || !chiffres(d.substr(0, 2)) || !chiffres(d.substr(3, 2)) || !chiffres(d.substr(6, 4)) ||
        chiffres(d.substr(2, 1)) || chiffres(d.substr(5, 1)))
        return false;
    const int m = static_cast<int>(entier(d.substr(0, 2)));
    const int j = static_cast<int>(entier(d.substr(3, 2)));
    const int a = static_cast<int>(entier(d.substr(6, 4)));
    static const int jours[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (a < 1601 || m < 1 || m > 12 || j < 1 || j > jours[m - 1]) return false;
    // The table allows 29 days in February, so common years are refused here: 2000 passes, 1900
    // does not.
    if (m == 2 && j == 29 && !((a % 4 == 0 && a % 100 != 0) || a % 400 == 0)) return false;
    // Days since 1970-01-01 (civil calendar).
    const int y = m <= 2 ? a - 1 : a;
    // Years are counted from March so the leap day falls last, in eras of 400 years or 146,097
    // days. For "03-01-2024": era 5, yoe 24, mp 0, doy 0, doe 8766, so jour is 730485 + 8766 -
    // 719468 = 19783.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int mp = (m + 9) % 12;
    const int doy = (153 * mp + 2) / 5 + j - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long long jour = static_cast<long long>(era) * 146097 + doe - 719468;
    // Beyond what nanoseconds since 1970 hold (1677 to 2262), the nearest.
    const long long secondes = jour * 86400LL;
    constexpr long long kMax = std::numeric_limits<std::int64_t>::max() / 1000000000LL;
    // The comparison is made in seconds, before multiplying, because the product would overflow 64
    // bits for a far date.
    ns = secondes > kMax ? std::numeric_limits<std::int64_t>::max()
         : secondes < -kMax ? -kMax * 1000000000LL
                            : secondes * 1000000000LL;
    return true;
}

}  // namespace

int LitOptions(int argc, const std::vector<WStr>& argv)
{
    Etat& e = etat();
    e.commande = argc > 0 ? majuscules(argv[0]) : WStr();
    if (e.commande == u"/?" || e.commande == u"?") {
        Usage();
        return -1;
    }
    // Clears what an earlier run in the same process left. longAuto is not reset here; Trox() does
    // that before the call.
    e.fichierErr.clear();
    e.fichierInf.clear();
    e.fichierOut.clear();
    e.tampon.clear();
    e.nbErreurs = e.nbIncomplets = 0;
    e.archiveSeul = e.effaceArchive = e.recursif = e.listeRep = false;
    e.modeDate = 0;
    e.seuil = 0;
    // The leading colon ties each name to the root of a drive, whichever its letter. They are
    // upper-cased, as ContientUn requires.
    e.exclusSysteme = {u":\\RECYCLER", u":\\PAGEFILE.SYS", u":\\SYSTEM VOLUME INFORMATION"};
    e.exclus.clear();
    e.aEffacer.clear();
    e.parametres.clear();
    e.consomme.assign(kNbArguments, 0);
    e.arguments.assign(argv.begin(), argv.begin() + argc);
    e.debut = std::time(nullptr);
    e.ordinateur = fromSys(sys::computerName()).substr(0, 100);
    // Checked after the computer name is set, which the error line needs, and before the loop,
    // which indexes consomme by argument and would run past its kNbArguments entries.
    if (static_cast<size_t>(argc) > kNbArguments) {
        EcritErreur(u"$*$* Trop de paramètres\n");
        Usage();
        return -1;
    }
    for (int i = 1; i < argc; ++i) {
        // Cut before expansion to bound the work. The test below looks at both lengths, since a
        // short argument can grow past the limit once its variables are replaced.
        WStr a = argv[i].substr(0, kTailleArgument);
        ExpandeVariables(a);
        if (argv[i].size() > kTailleArgument || a.size() > kTailleArgument) {
            EcritErreur(u"$*$* Argument trop long:%s\n", a.substr(0, kTailleArgument));
            Usage();
            return -1;
        }
        // The upper-cased copy serves for recognising options; file names are taken from a so they
        // keep the case typed.
        const WStr u = majuscules(a);
        // Tested on the expanded text, so a variable can supply a whole option.
        if (!a.empty() && a[0] == u'/') {
            bool pris = true;
            if (commencePar(u, u"/ERR:")) {
                e.fichierErr = a.substr(5);
            } else if (commencePar(u, u"/NU")) {
                e.longAuto = false;
            } else if (commencePar(u, u"/INF:")) {
                e.fichierInf = a.substr(5);
            } else if (commencePar(u, u"/OUT:")) {
                WStr nom = a.substr(5);
                // With "/OUT:-nom" an existing file is moved to nom.BAK and the output starts
                // afresh; without the dash, lines are appended to what is there.
                if (!nom.empty() && nom[0] == u'-') {
                    nom.erase(0, 1);
                    if (sys::fileExists(sysDe(nom))) sys::moveFile(sysDe(nom), sysDe(nom + u".BAK"), true);
                }
                CreeRepertoires(nom, 10);
                // Output switches to the file from this point. Messages about earlier arguments
                // have already gone to the console, so the place of /OUT: on the line matters.
                e.fichierOut = nom;
            } else if (u == u"/A") {
                e.archiveSeul = true;
            } else if (u == u"/NR") {
                e.modeDate |= kNeRemplacePas;
            } else if (u == u"/D" || commencePar(u, u"/D:")) {
                e.modeDate = kPlusRecent;
                e.seuil = 0;
                if (u.size() > 3) {
                    std::int64_t ns = 0;
                    // Zero stands for "no threshold" in seuil, so 01-01-1970, which converts to 0,
                    // is reported as invalid as well. After a bad date the mode stays "newer
                    // only".
                    if (litDate(WView(a).substr(3), ns) && ns != 0) e.seuil = ns;
                    else EcritErreur(u"$*$* Date:%s Invalide (mm-jj-aaaa)\n", a.substr(3));
                }
            } else if (commencePar(u, u"/DEL:")) {
                // When no item is long enough to keep, the argument stays marked as not consumed.
                pris = ajouteListe(WView(u).substr(5), e.aEffacer);
            } else if (commencePar(u, u"/EXCLUDE:")) {
                // A file that can't be read is reported, yet the option counts as consumed and the
                // run goes on without those exclusions.
                if (!litExclusions(a.substr(9), e.exclus)) EcritErreur(u"$*$ Fichier %s Introuvable\n", a.substr(9));
            } else if (commencePar(u, u"/EX:")) {
                pris = ajouteListe(WView(u).substr(4), e.exclus);
            } else if (u == u"/M") {
                e.archiveSeul = e.effaceArchive = true;
            } else {
                // Options not known here, such as /S and /R, are left at 0 in consomme and raise
                // no error. The /+ and /- arguments of PATH also pass this way.
                pris = false;
            }
            if (pris) e.consomme[static_cast<size_t>(i)] = 1;
            continue;
        }
        if (e.parametres.size() >= kNbParametres) {
            EcritErreur(u"$*$* Trop de paramètres\n");
            Usage();
            return -1;
        }
        // A path already typed in long form among the first three parameters turns the automatic
        // prefix off for the whole run, as /NU does.
        if (e.parametres.size() < 3 && a.size() > 2 && a[2] == u'?') e.longAuto = false;
        e.parametres.push_back(a.substr(0, kTailleParametre));
        e.consomme[static_cast<size_t>(i)] = 1;
    }
    e.consomme[0] = 1;
    if (argc > 1) e.consomme[1] = 1;
    return static_cast<int>(e.parametres.size());
}

// ---- PATH

WStr CalculePath(WView processus, WView machine, WView repertoire, bool ajout, bool& change, bool& trouve)
{
    change = trouve = false;
    const auto egal = [&](WView entree) {
        if (egauxSansCasse(entree, repertoire)) return true;
        // Also accepts an entry with one separator more at its end: "c:\bin\" matches "C:\Bin".
        return entree.size() == repertoire.size() + 1 && (entree.back() == u'\\' || entree.back() == u'/') &&
               egauxSansCasse(entree.substr(0, repertoire.size()), repertoire);
    };
    // Start and length of the matching entry, or npos.
    const auto cherche = [&](WView liste, size_t& longueur) {
        size_t i = 0;
        while (i <= liste.size()) {
            size_t j = liste.find(u';', i);
            if (j == WView::npos) j = liste.size();
            // Empty entries, as between two semicolons, are not compared.
            if (j > i && egal(liste.substr(i, j - i))) {
                longueur = j - i;
                return i;
            }
            i = j + 1;
        }
        return WView::npos;
    };
    size_t l = 0;
    const bool dansProcessus = cherche(processus, l) != WView::npos;
    // Both searches write to l, so the machine's comes last: the removal below needs the length of
    // the machine's entry.
    const size_t m = cherche(machine, l);
    WStr nouveau(machine);
    if (ajout) {
        trouve = dansProcessus || m != WView::npos;
        if (trouve) return nouveau;
        size_t pos = WView::npos, n = 0;
        // A new directory goes in front of the fourth semicolon: "A;B;C;D;E" plus X gives
        // "A;B;C;D;X;E". With fewer semicolons it goes at the end, so "A;B" gives "A;B;X".
        for (size_t k = 0; k < machine.size(); ++k)
            if (machine[k] == u';' && ++n == 4) {
                pos = k;
                break;
            }
        if (pos == WView::npos) nouveau = WStr(machine) + u";" + WStr(repertoire);
        else nouveau = WStr(machine.substr(0, pos)) + u";" + WStr(repertoire) + WStr(machine.substr(pos));
        change = true;
        return nouveau;
    }
    // Removal considers the machine's list alone; a directory present just in the process's list
    // counts as not found.
    if (m == WView::npos) return nouveau;
    trouve = true;
    size_t fin = m + l;
    // The semicolon after the entry goes with it, so "A;B;C" without B becomes "A;C".
    if (fin < nouveau.size() && nouveau[fin] == u';') ++fin;
    nouveau.erase(m, fin - m);
    change = true;
    return nouveau;
}

int ModifiePath(WView repertoire, int mode)
{
    const WStr processus = fromSys(sys::getEnv("PATH").value_or(""));
    WStr machine;
    sys::RegKey k;
    if (sys::RegKey::open(sys::RegRoot::LocalMachine, "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment", k) == 0) {
        std::uint32_t type = 0;
        std::string data;
        if (k.queryValue("PATH", type, data) == 0) {
            const size_t zero = data.find('\0');
            if (zero != std::string::npos) data.resize(zero);
            machine = fromSys(data.substr(0, 10000));
        }
    }
    bool change = false, trouve = false;
    const WStr nouveau = CalculePath(processus, machine, repertoire, mode != 2, change, trouve);
    // Adding a directory already present returns 1, as nothing remains to be done; removing one
    // that is absent returns 0. CommandePath prints "Non Traité" for 0.
    if (!change) return mode == 2 && !trouve ? 0 : 1;
    // The machine's environment is not changed here (nor broadcast).
    Ecrit(u"PATH : la plate-forme ne modifie pas le PATH de la machine (il deviendrait '%s')\n", nouveau);
    return 0;
}

// ---- the commands without a walk

namespace {

int CommandeSet(int argc, const std::vector<WStr>& argv)
{
    // argv[1] must exist, which the dispatcher checks. The words come from argv, so a reference in
    // the value is stored as typed.
    const WStr nom = majuscules(argv[1]);
    if (!commencePar(nom, u"DATE")) {
        if (argc < 3) return 0;
        EcritVariable(nom, &argv[2]);
        return 0;
    }
    std::time_t maintenant = std::time(nullptr);
    std::tm tm{};
    localtime_r(&maintenant, &tm);
    if (argc > 3) {
        WStr d = argv[3];
        int signe = 1;
        if (!d.empty() && d[0] == u'-') signe = -1, d.erase(0, 1);
        else if (!d.empty() && d[0] == u'+') d.erase(0, 1);
        if (d.size() != 8) EcritErreur(u"$*$* Différence de Temp de la forme [+/-]AA/MM/JJ\n");
        // The fields start at positions 0, 3 and 6 of AA/MM/JJ. A text too short for a field gives
        // 0, so that field is left alone.
        const auto champ = [&](size_t pos) { return pos < d.size() ? entier(WView(d).substr(pos)) : 0L; };
        tm.tm_mday += static_cast<int>(signe * champ(6));
        tm.tm_mon += static_cast<int>(signe * champ(3));
        tm.tm_year += static_cast<int>(signe * champ(0));
        // -1 lets mktime work out whether summer time applies on the new date. mktime also brings
        // fields back into range: one month before 15 January gives month -1, which becomes
        // December of the previous year.
        tm.tm_isdst = -1;
        std::mktime(&tm);
    }
    const std::string format = utf8(argc > 2 ? WView(argv[2]) : WView(u"%Y\\%m\\%Y-%m-%d_%Hh"));
    // The C locale's names, whatever the process's.
    char buf[256] = {};
    locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    // strftime_l returns 0 when the result does not fit the buffer, and the variable then receives
    // an empty value.
    const size_t n = format.empty() ? 0 : strftime_l(buf, sizeof buf, format.c_str(), &tm, c);
    if (c) freelocale(c);
    WStr valeur = fromUtf8(std::string_view(buf, n)).substr(0, 127);
    EcritVariable(nom, &valeur);
    return 0;
}

int CommandeEcho()
{
    Etat& e = etat();
    // The parameters were expanded by LitOptions, so references print as their values. Without
    // parameters the variables are listed instead.
    if (!e.parametres.empty()) {
        WStr ligne;
        for (const WStr& p : e.parametres) ligne += p + u" ";
        Ecrit(u"%s\n", ligne);
        return 0;
    }
    sys::RegKey k;
    if (!cleVariables(k)) return -1;
    std::string nom, data;
    std::uint32_t type = 0;
    for (std::uint32_t i = 0; k.enumValue(i, nom, type, data) == 0; ++i) {
        const size_t zero = data.find('\0');
        if (zero != std::string::npos) data.resize(zero);
        Ecrit(u"%d:%s = %s\n", static_cast<int>(i + 1), fromSys(nom).substr(0, 260), fromSys(data.substr(0, 6000)));
    }
    return 0;
}

// Prints a key, then its subkeys depth first. A key that can't be opened is passed over together
// with all below it.
void listeCle(const std::string& chemin)
{
    sys::RegKey k;
    if (sys::RegKey::open(sys::RegRoot::LocalMachine, chemin, k) != 0) return;
    // The registry here keeps no times of last write.
    Ecrit(u"Key :%s %d\n", fromSys(chemin), 0);
    std::string nom;
    std::vector<std::string> noms;
    // The names are collected before descending, so the enumeration is finished when the recursion
    // starts.
    for (std::uint32_t i = 0; k.enumKey(i, nom) == 0; ++i) noms.push_back(nom.substr(0, 260));
    for (const std::string& n : noms) listeCle(chemin + "\\" + n);
}

int CommandeRkey()
{
    Etat& e = etat();
    WStr chemin;
    // Parameters are joined as path components: "RKEY SOFTWARE Abc" lists SOFTWARE\Abc under the
    // local machine's root.
    for (const WStr& p : e.parametres) chemin += (chemin.empty() ? u"" : u"\\") + p;
    if (e.parametres.empty()) chemin = u"SOFTWARE";
    listeCle(sysDe(chemin));
    return 0;
}

int CommandePath(int argc, const std::vector<WStr>& argv)
{
    for (int i = 1; i < argc; ++i) {
        WView a = argv[i];
        // Strips the optional slash, then the sign: "/-C:\Bin" asks to remove C:\Bin. Without a
        // sign the directory is to be added.
        if (!a.empty() && a[0] == u'/') a.remove_prefix(1);
        int mode = 1;
        if (!a.empty() && a[0] == u'-') mode = 2, a.remove_prefix(1);
        if (!a.empty() && a[0] == u'+') mode = 1, a.remove_prefix(1);
        const char16_t signe = mode == 2 ? u'-' : u'+';
        if (ModifiePath(a, mode)) Ecrit(u"PATH %c : %s\n", static_cast<int>(signe), WStr(a));
        else Ecrit(u"PATH %c : %s Non Traité\n", static_cast<int>(signe), WStr(a));
    }
    return 0;
}

int CommandeExe(int argc, const std::vector<WStr>& argv)
{
    if (argc < 2) return 0;
    // Cleared so an error left by an earlier call is not reported. If the opening fails without
    // setting errno, ENOENT stands in and the line shows 2.
    errno = 0;
    if (!sys::openDocument(sysDe(argv[1])))
        EcritErreur(u"$*$ EXE %s : Erreur %d\n", argv[1], static_cast<int>(ErreurSysteme(errno ? errno : ENOENT)));
    return 0;
}

int CommandeZip()
{
    Etat& e = etat();
    if (e.parametres.size() < 2) {
        EcritErreur(u"$*$ Il doit Y avoir au moins 3 parametres\n");
        Usage();
        return 0;
    }
    CreeRepertoires(e.parametres[0], 5);
    const std::string zip = octets(e.parametres[0]);
    const std::string dossier = octets(e.parametres[1]);
    // The archive is appended to unless the third parameter reads as 0.
    const bool ajout = e.parametres.size() > 2 ? entier(e.parametres[2]) != 0 : true;
    CZipper z;
    if (!z.OpenZip(zip.c_str(), dossier.c_str(), ajout)) return 0;
    // The result is kept and tested after CloseZip, because a combined condition would skip the
    // close when adding fails. Success returns 1, and Trox() passes it on as the exit code.
    const bool ok = z.AddFolderToZip(dossier.c_str(), false);
    // An archive that could not be written is no success.
    const bool ferme = z.CloseZip();
    return ok && ferme ? 1 : 0;
}

int CommandeWyn()
{
    const char* zip = "C:\\temp\\test - Copie.zip";
    // The entry is removed and the archive closed before CZipper opens the same file to add the
    // new copy.
    CUnzipper u;
    if (u.OpenZip(zip, true)) {
        u.RemoveFile("Doc.xml");
        u.CloseZip();
    }
    CZipper z;
    if (z.OpenZip(zip, nullptr, true)) {
        z.AddFileToZip("C:\\temp\\doc.xml");
        z.CloseZip();
    }
    return 0;
}

}  // namespace

// ---- usage

void Usage()
{
    static const char16_t* const lignes[] = {
        u"\n",
        u"Commandes Trox de la forme : Trox COMMANDE var1 var2 ....\n",
        u"Exemple:Trox DIR G:\\*.* /s\n",
        u"Trox travaille en Unicode : les noms ne sont pas limités en longueur s'ils sont écrits sous la forme longue "
        u"\\\\?\\G:\\.... ou \\\\?\\UNC\\Serveur\\Partage\\....\n",
        u"Liste des Commandes:\n",
        u"DIR Chemin [/A][/D[:mm-jj-aaaa]][/EXCLUDE:FExclus][/EX:Nom1,Nom2][/ERR:FErr][/INF:\\FInfo]\n  [/OUT:\\FOut][/M][/R][/S][/DEL:..]\n",
        u"SET NOMVAR [VALEUR]\n",
        u"ECHO Texte et Variables $(NOMVAR)\n",
        u"XCOPY Source Destination [/A][/D[:mm-jj-aaaa]][/EXCLUDE:FExclus][/EX:Nom1,Nom2] [/ERR:FErr]\n  [/INF:\\FInfo][/OUT:\\FOut][/M][/R][/S][/DEL:..]\n",
        u"ZIP NomFicZip Repertoire/Fichiers_a_zipper [Append=0 ou 1] Ex:ZIP C:\\Test1.zip C:\\TEMP 1",
        u"XMOVE Source Destination [/A][/D[:mm-jj-aaaa]][/EXCLUDE:FExclus][/EX:Nom1,Nom2] [/ERR:FErr]\n  [/INF:\\FInfo][/OUT:\\FOut][/M][/R][/S][/DEL:..]\n",
        u"FUSION NomsRepertoiresAFusionner NomRepertoireDestination\n",
        u"RESTORE FichierListe RepRef RepSource RepDestination [/D[:mm-jj-aaaa]]\n  [/EXCLUDE:FExclus][/EX:Nom1,Nom2][/ERR:FErr][/INF:\\FInfo][/OUT:\\FOut][/M]\n",
        u"  Ex:RESTORE C:\\Liste.txt \\\\Serveur\\Partage C:\\Copie \\\\Serveur\\Partage /D\n",
        u"  >>Restaure sous \\\\Serveur\\Partage les fichiers de C:\\Liste.txt depuis C:\\Copie quand la copie est plus récente\n",
        u"CompactMDB FichierListe [/D[:mm-jj-aaaa]]\n  [/EXCLUDE:FExclus][/EX:Nom1,Nom2][/ERR:FErr][/INF:\\FInfo][/OUT:\\FOut][/M][/A]\n",
        u"SQLCMD NomDataBase SQLCommand/Request\n",
        u"PATH /+F:\\TAVIK_32\\DLL /-%System32%\\toto\\n",
        u"Options :\n",
        u"  /A >> Ne traite que les fichier ayant un attrib Archive\n",
        u"  /D >> Ne traite que les fichier ayant une date plus récente\n",
        u"  /DEL:*.BAK,~*.* >> Efface les fichiers Respectant ces Critères\n",
        u"  /D:mm-jj-aaa >>Ne traite que les fichier ayant une date égale ou + récente\n",
        u"  /ERR:\"NomFichErreur.txt\" >> Met les Infos Erreures du traitement\n",
        u"  /EXCLUDE:NomFichExclus >> Ne traitera pas les Répertoires ou fichiers dont une des lignes du Fichier NomFichExclu figure dans le path \n",
        u"  /EX:NomFich1,NomFich2,... >> Ne traitera pas les Répertoires ou fichiers dont un des éléments NomFich. figure dans le path \n",
        u"  /INF:\"NomFichInfo.txt\" >> Met les Infos Générales du traitement\n",
        u"  /M >> Ne traite que les fichier avec attrib Archive;Fait Tomber l'Attrib\n",
        u"  /OUT:NomFichOut >> Sortie sur Fichier OUT (pour diminuer temp VISTA du DIR )\n",
        u"  /R >> Liste les répertoires Utilisés(...NomRépertoire)\n",
        u"  /S >> Traite les Sous Répertoires\n",
        u"  /NR>> Ne Remplace pas les fichiers existants\n",
        u"  /NU>> Ne Pas mettre Automatiquement en Type UNC (Fichiers longs > 250 octets>>\\\\?\\...)\n",
        u"\n",
        u"NOMVAR ; Récupération par $(NOMVAR). Noms de variables traitées:\n",
        u"  Si NOMVAR Commence par DATE alors :\n",
        u"    la date et l'heure sont formatées par le format donné en valeur (voir la fonction wcsftime)\n",
        u"    Valeure défaut : \"%Y\\%m\\%Y-%m-%d_%Hh\".\n",
        u"    %a:weekday,%b month name,%c Date locale,%H:%M:%S Hour,%j Day(001–366)\n",
        u"    %d/%m/%Y Date,%U Week(00 – 53),%w Weekday(0 – 6),%x Date,%X Time\n",
    };
    // Written as plain text and not through Ecrit, which would read the % signs of these lines as
    // format fields.
    for (const char16_t* l : lignes) console(l);
}

// ---- the dispatcher

int Trox(const std::vector<WStr>& args)
{
    Etat& e = etat();
    // Set before the option pass, which can turn it off but does not turn it on.
    e.longAuto = true;
    e.parametres.clear();
    if (args.empty()) {
        Usage();
        return 0;
    }
    const int argc = static_cast<int>(args.size());
    e.aVider.clear();
    // A refused command line still returns 0; the buffer is emptied first, as error lines may
    // already be waiting for the OUT file.
    if (LitOptions(argc, args) < 0) {
        VideTampon();
        return 0;
    }
    const WStr& c = e.commande;
    int res = 0;
    // SET is taken only with a name, since CommandeSet reads argv[1]; alone, it ends in the
    // unknown command branch.
    if (c == u"WYN") res = CommandeWyn();
    else if (c == u"DIR") res = CommandeDir(argc, args);
    else if (c == u"RKEY") res = CommandeRkey();
    else if (c == u"ECHO") res = CommandeEcho();
    else if (c == u"PATH") res = CommandePath(argc, args);
    else if (c == u"XCOPY") res = CommandeCopie(argc, args, 0);
    else if (c == u"XMOVE") res = CommandeCopie(argc, args, 1);
    else if (c == u"SET" && argc > 1) res = CommandeSet(argc, args);
    else if (c == u"EXE") res = CommandeExe(argc, args);
    else if (c == u"COMPACTMDB") res = CommandeCompact(argc, args);
    else if (c == u"FUSION") res = Fusionne(argc, args);
    else if (c == u"SQLCMD") res = CommandeSql(argc, args);
    else if (c == u"RESTORE") res = Restaure();
    else if (c == u"ZIP") res = CommandeZip();
    else {
        EcritErreur(u"$*$* Commande:%s Inconnue\n", c);
        Usage();
    }
    if (!e.aVider.empty()) sys::flushVolume(toSys(e.aVider));
    // Comes last so that whatever the command wrote, including the unknown command line, reaches
    // the OUT file.
    VideTampon();
    return res;
}

}  // namespace trox

// The ZIP classes' console line (an entry refused on extraction): on
// Trox's own output.
int mprintf(const char* format, ...)
{
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    const int n = std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    // vsnprintf returns the length the full text would have had, so a longer line is limited to
    // the 1,023 characters really in buf. A negative result, on a format error, prints nothing.
    if (n > 0) trox::EcritSortie(trox::fromSys(std::string_view(buf, std::min<size_t>(static_cast<size_t>(n), sizeof buf - 1))));
    return n;
}
