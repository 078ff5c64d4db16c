/*
 * Reads and writes named settings kept in ini files or the registry, trying the stores in the
 * order of a letter string. Text, number and allocated reads all pass through gets_ini, which asks
 * readRegistry or readFile for each store letter, joins the lists when '+' is given, then expands
 * folder codes with ReplaceStdDir. The numeric variants run inside withPlainStrings and convert
 * the text; writes go through sets_ini. File paths start from the folders in the shared block
 * behind pvg, so InitFundal has to come before the file stores are used.
 */
#include "fundal/settings/settings.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/strings/NumText.h"
#include "fundal/system/DOS.h"
#include "platform/sys/encoding.h"
#include "platform/sys/ini.h"
#include "platform/sys/registry.h"

const char g_RegTAVIK_32[] = "Software\\TAVIK_32";
const char g_RegQUORZ[] = "Software\\QUORZ_32";

namespace {

constexpr char kAbsent = '\xF9';  // default text that no store can hold

// With pvg null, before InitFundal or after processDetach, both folders are "", and fileStore then
// gives a relative path such as "INI\TAVIK.ini".
const char* dirLocal() { return pvg ? pvg->DirLocal : ""; }
const char* dirRef() { return pvg ? pvg->DirRef : ""; }

bool empty(const char* s) { return !s || !*s; }

// The store letters in capitals, at most 49 of them; "LR" when none given.
std::string letters(const char* lettres)
{
    std::string l = lettres ? lettres : "LR";
    if (l.size() > 49) l.resize(49);
    for (char& c : l)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return l;
}

// Path of a file store, or empty for a letter that names none.
std::string fileStore(char letter, const char* nom)
{
    const bool noDot = !std::strchr(nom, '.');
    switch (letter) {
    case 'L': return std::string(dirLocal()) + "INI\\" + nom + (noDot ? ".ini" : "");
    case 'R': return std::string(dirRef()) + "INI\\" + nom + (noDot ? ".def" : "");
    case 'S': return std::string(dirRef()) + "INI\\DefLocal.DEF";
    default: return {};
    }
}

// Registry key of the B store, without a trailing backslash.
std::string registryKey(const char* nom, const char* section)
{
    std::string k = std::string(g_RegTAVIK_32) + "\\INI\\" + nom;
    if (section) k += std::string("\\") + section;
    return k;
}

// Reads the B store into out (room bytes with the terminator); false when
// the store does not hold the key.
bool readRegistry(const char* nom, const char* section, const char* cle, bool machine, char* out,
                  int room)
{
    sys::RegKey key;
    const auto root = machine ? sys::RegRoot::LocalMachine : sys::RegRoot::CurrentUser;
    if (sys::RegKey::open(root, registryKey(nom, section), key) != sys::kErrorSuccess) return false;
    std::string text;
    if (section && cle) {
        std::uint32_t type = 0;
        if (key.queryValue(cle, type, text) != sys::kErrorSuccess) return false;
        // Registry text can carry its terminator within the data, so it is cut at the first zero
        // before its length is measured against room.
        const size_t z = text.find('\0');
        if (z != std::string::npos) text.resize(z);
        if (static_cast<int>(text.size()) > room - 1) text.resize(room - 1);
    } else {
        std::string name, data;
        std::uint32_t type = 0;
        for (std::uint32_t i = 0;; ++i) {
            const long rc = section ? key.enumValue(i, name, type, data) : key.enumKey(i, name);
            if (rc != sys::kErrorSuccess) break;
            // An entry needs space for one character and the terminator. With room 6 and "abc;"
            // already in text, the next "de;" is cut to "d", giving five characters plus the zero.
            if (room - static_cast<int>(text.size()) < 2) break;
            name += ';';
            text += name.substr(0, room - 1 - text.size());
        }
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

// Reads a file store into out; false when it does not hold the key.
bool readFile(char letter, const char* nom, const char* section, const char* cle, char* out,
              int room)
{
    std::string sec;
    if (section) sec = letter == 'S' ? std::string(nom) + "_" + section : section;
    // The marker comes back as the default only when the file lacks the key, which keeps a missing
    // key apart from an empty value: the latter gives n = 0 and returns true.
    const char def[2] = {kAbsent, 0};
    const unsigned n = sys::getProfileString(section ? sec.c_str() : nullptr, cle, def, out,
                                             static_cast<unsigned>(room), fileStore(letter, nom));
    if (n == 1 && out[0] == kAbsent) {
        out[0] = 0;
        return false;
    }
    if (!section || !cle) {
        // "a\0b\0" becomes "a;b;"; a ';' inside a name becomes '»'.
        for (unsigned i = 0; i < n; ++i) {
            if (out[i] == ';') out[i] = '\xBB';
            else if (out[i] == 0) out[i] = ';';
        }
        out[n] = 0;
    }
    return true;
}

// Shrinks runs of ';' and drops later repeats of an entry.
void cleanList(char* buf)
{
    std::vector<std::string> seen;
    std::string out;
    const std::string in = buf;
    size_t i = 0;
    // The comparison is exact, case included: "a;;b;a;" becomes "a;b;", the first occurrence
    // keeping its place.
    while (i < in.size()) {
        size_t j = in.find(';', i);
        const bool closed = j != std::string::npos;
        if (!closed) j = in.size();
        const std::string entry = in.substr(i, j - i);
        bool repeat = false;
        for (const auto& s : seen) repeat = repeat || s == entry;
        if (!entry.empty() && !repeat) {
            seen.push_back(entry);
            out += entry;
            if (closed) out += ';';
        }
        i = j + 1;
    }
    std::memcpy(buf, out.c_str(), out.size() + 1);
}

// Drops the list entries that begin with an apostrophe.
void dropComments(char* buf)
{
    std::string out;
    const std::string in = buf;
    size_t i = 0;
    while (i < in.size()) {
        size_t j = in.find(';', i);
        const size_t end = j == std::string::npos ? in.size() : j + 1;
        // Only the first character of an entry is tested, and its ';' goes with it: "'old;size;"
        // becomes "size;".
        if (in[i] != '\'') out += in.substr(i, end - i);
        i = end;
    }
    std::memcpy(buf, out.c_str(), out.size() + 1);
}

// Runs a read with the length-prefixed text mode off.
template <class F>
int withPlainStrings(F&& f)
{
    // With Mode[2] at 1, gets_ini takes the size from the four bytes in front of buf, which the
    // local vectors of the numeric readers do not have; the mode is therefore cleared for the call
    // and put back.
    const char saved = Mode[2];
    Mode[2] = 0;
    const int r = f();
    Mode[2] = saved;
    return r;
}

}  // namespace

// Stores are tried in letter order and, without '+', the first that holds the key wins, even if
// its value is empty. With "BL" an empty registry value returns 0 and the ini file is not read.
int gets_ini(const char* nom, const char* section, const char* lettres, const char* cle,
             char* buf, int taille)
{
    if (taille < 1) taille = 1000;
    if (nom && sys::equalsNoCase(nom, "SQUORZ"))
        return gets_ini("TAVIK", section, lettres, cle, buf, taille);
    if (empty(nom)) return -2;
    if (lettres && !*lettres) return -3;
    if (!buf) return -5;
    // In this mode the length prefix replaces taille, so the range is tested again after it.
    if (Mode[2] == 1) std::memcpy(&taille, buf - 4, sizeof taille);
    if (taille < 1) return -1;
    if (empty(section)) section = nullptr;
    if (empty(cle)) cle = nullptr;

    const std::string l = letters(lettres);
    const bool accumulate = l.find('+') != std::string::npos;
    const bool machine = l.find('M') != std::string::npos;
    buf[0] = 0;
    int len = 0;
    int answers = 0;
    char answered = 0;
    for (char c : l) {
        const int room = taille - len;
        // With fewer than two bytes left only the terminator would fit, so later stores are not
        // asked.
        if (room < 2 && answers > 0) break;
        bool held;
        if (c == 'B') {
            held = readRegistry(nom, section, cle, machine, buf + len, room);
        } else if (c == 'L' || c == 'R' || c == 'S') {
            held = readFile(c, nom, section, cle, buf + len, room);
        } else {
            continue;
        }
        if (!held) continue;
        ++answers;
        answered = c;
        // len moves to the terminator just written, which the next store overwrites; list entries
        // end with ';', so the lists join without a further separator.
        len += static_cast<int>(std::strlen(buf + len));
        if (!accumulate) break;
    }
    if (!answers) return -1;
    if (accumulate && answers >= 2) cleanList(buf);
    if (*buf) {
        // Joined text has no single origin, so 0 is passed and "...\" then means DirLocal;
        // otherwise the letter of the store that answered decides.
        ReplaceStdDir(buf, accumulate ? 0 : answered, taille);
        if (!section || !cle) dropComments(buf);
    }
    return static_cast<int>(std::strlen(buf));
}

int getr_ini(const char* nom, const char* section, const char* lettres, const char* cle,
             double* valeur)
{
    if (!valeur) return -1;
    return withPlainStrings([&] {
        std::vector<char> buf(5000);
        const int r = gets_ini(nom, section, lettres, cle, buf.data(), 5000);
        *valeur = r < 1 ? 0.0 : fundal::atofC(buf.data());
        return r;
    });
}

int geti_ini(const char* nom, const char* section, const char* lettres, const char* cle,
             int* valeur)
{
    if (!valeur) return -1;
    return withPlainStrings([&] {
        std::vector<char> buf(5000);
        // Text beyond 4,999 characters is cut, and atoi ignores what follows the digits, so "12
        // mm" gives 12.
        const int r = gets_ini(nom, section, lettres, cle, buf.data(), 5000);
        *valeur = r < 1 ? 0 : std::atoi(buf.data());
        return r;
    });
}

int sets_ini(const char* nom, const char* section, const char* lettres, const char* cle,
             const char* valeur)
{
    if (empty(nom)) return -2;
    if (lettres && !*lettres) return -3;
    if (empty(section) || empty(cle)) return -6;
    const std::string l = letters(lettres);
    const bool machine = l.find('M') != std::string::npos;
    int result = 0;
    for (char c : l) {
        if (c == 'B') {
            // The registry store is skipped for a null value, and result keeps what an earlier
            // store left there.
            if (!valeur) continue;
            sys::RegKey key;
            const auto root = machine ? sys::RegRoot::LocalMachine : sys::RegRoot::CurrentUser;
            const bool ok = sys::RegKey::create(root, registryKey(nom, section), key) ==
                                sys::kErrorSuccess &&
                            key.setString(cle, valeur) == sys::kErrorSuccess;
            result = ok ? 0 : -1;
        } else if (c == 'L' || c == 'R' || c == 'S') {
            const std::string sec = c == 'S' ? std::string(nom) + "_" + section : section;
            result = sys::writeProfileString(sec.c_str(), cle, valeur, fileStore(c, nom)) ? 1 : 0;
        }
    }
    return result;
}

int setr_ini(const char* nom, const char* section, const char* lettres, const char* cle,
             const double* valeur)
{
    if (!valeur) return -1;
    const std::string text = fundal::gcvt(*valeur, 16);
    return withPlainStrings([&] { return sets_ini(nom, section, lettres, cle, text.c_str()); });
}

int seti_ini(const char* nom, const char* section, const char* lettres, const char* cle,
             const int* valeur)
{
    if (!valeur) return -1;
    const std::string text = std::to_string(*valeur);
    return withPlainStrings([&] { return sets_ini(nom, section, lettres, cle, text.c_str()); });
}

// With DirLocal "C:\T\", the text "..L\DLL\a" becomes "C:\T\DLL\a". taille is the size of the
// whole buffer, not the text length, because the text may grow.
int ReplaceStdDir(char* text, char lettre, int taille)
{
    if (!text || taille < 1) return 0;
    const int n = static_cast<int>(std::strlen(text));
    int count = 0;
    // Working from the end keeps the characters before i unmoved by a replacement. Starting at n -
    // 5 means that a code has at least one character after its four.
    for (int i = n - 5; i >= 0; --i) {
        if (text[i] != '.' || text[i + 1] != '.' || text[i + 3] != '\\') continue;
        const char code = text[i + 2];
        const char* folder;
        if (code == 'L' || code == 'l') {
            folder = dirLocal();
        } else if (code == 'N' || code == 'n' || code == 'R' || code == 'r') {
            folder = dirRef();
        } else if (code == '.') {
            folder = lettre == 'R' ? dirRef() : dirLocal();
        } else {
            continue;
        }
        // Copied out first, because writing the folder overwrites it.
        const std::string rest = text + i + 4;
        std::string f = folder;
        if (static_cast<int>(f.size()) > taille - 1 - i) f.resize(taille - 1 - i);
        std::memcpy(text + i, f.c_str(), f.size() + 1);
        // When the remainder does not fit, the text ends after the folder and the code is not
        // counted.
        if (i + static_cast<int>(f.size() + rest.size()) + 1 < taille) {
            std::memcpy(text + i + f.size(), rest.c_str(), rest.size() + 1);
            ++count;
        }
    }
    return count;
}

int DOS::Gets_ini(const char* nom, const char* section, const char* lettres, const char* cle,
                  char* buf, int taille)
{
    return gets_ini(nom, section, lettres, cle, buf, taille);
}

int DOS::Sets_ini(const char* nom, const char* section, const char* lettres, const char* cle,
                  const char* valeur)
{
    return sets_ini(nom, section, lettres, cle, valeur);
}

int DOS::Getr_ini(const char* nom, const char* section, const char* lettres, const char* cle,
                  double* valeur)
{
    return getr_ini(nom, section, lettres, cle, valeur);
}

int DOS::Setr_ini(const char* nom, const char* section, const char* lettres, const char* cle,
                  const double* valeur)
{
    return setr_ini(nom, section, lettres, cle, valeur);
}

int DOS::Geti_ini(const char* nom, const char* section, const char* lettres, const char* cle,
                  int* valeur)
{
    return geti_ini(nom, section, lettres, cle, valeur);
}

int DOS::Seti_ini(const char* nom, const char* section, const char* lettres, const char* cle,
                  const int* valeur)
{
    return seti_ini(nom, section, lettres, cle, valeur);
}

// Returns the same block that it stores in *texte, to be released once, with Free_ini; with texte
// null the returned pointer is the only hold on it.
char* DOS::Alloc_ini(char** texte, const char* section, const char* lettres, const char* cle,
                     const char* defaut)
{
    // *texte must be null or a block from an earlier call, and defaut must not point into that
    // block, since it is released before defaut is read.
    Free_ini(texte);
    std::vector<char> buf(5000);
    // The default also replaces a value that is held but empty. strncat adds the terminator
    // itself, so a long defaut is cut at 4,999 characters.
    if (gets_ini("TAVIK", section, lettres, cle, buf.data(), 5000) < 1) {
        buf[0] = 0;
        if (defaut) std::strncat(buf.data(), defaut, buf.size() - 1);
    }
    const size_t n = std::strlen(buf.data());
    if (n == 0) return nullptr;
    auto* copy = static_cast<char*>(std::malloc(n + 2));
    if (!copy) return nullptr;
    std::memcpy(copy, buf.data(), n + 1);
    copy[n + 1] = 0;
    if (texte) *texte = copy;
    return copy;
}

// Clearing the pointer makes a second call on the same variable do nothing.
void DOS::Free_ini(char** texte)
{
    if (!texte || !*texte) return;
    std::free(*texte);
    *texte = nullptr;
}
