// Trox: the console tool of file maintenance. One invocation runs one
// command: Trox COMMANDE var1 var2 ...
//   The run state is one set of process-wide values (Etat), set up once by
//   the option pass and read by every command. Text is wide (char16_t)
//   throughout; paths are Windows paths, the long form "\\?\" kept in texts
//   and listings (the system layer strips it on use).
//   Output: the console gets UTF-8; with /OUT: every line goes to that file
//   instead, one byte a character (the low byte), through a buffer
//   appended to the file every 10,000,000 bytes and when the command ends.
//   Error lines begin with "'" and count in the error count.
//   Variables are the values of the current user's registry key
//   "EnvironmentTROX", used in arguments as $(NOM).
// Threads: one.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/trox/Texte.h"

namespace trox {

// Bits of the date mode.
constexpr int kPlusRecent = 1;    // newer only (/D)
constexpr int kNeRemplacePas = 16;  // no replace (/NR)

constexpr std::size_t kNbParametres = 10;
constexpr std::size_t kTailleParametre = 10000;
constexpr std::size_t kNbArguments = 250;
constexpr std::size_t kTailleArgument = 1000;

struct Etat {
    WStr commande;                // the command word, upper-cased
    std::vector<WStr> parametres;  // at most kNbParametres, expanded
    std::vector<char> consomme;    // per argument (0 the command word)
    std::vector<WStr> arguments;   // as typed, the command word first
    WStr fichierErr, fichierInf, fichierOut;
    bool archiveSeul = false;     // /A or /M
    bool effaceArchive = false;   // /M
    int modeDate = 0;
    std::int64_t seuil = 0;       // ns since 1970 UTC; 0 none
    bool recursif = false;        // /S
    bool listeRep = false;        // /R
    bool longAuto = true;         // not /NU
    std::vector<WStr> exclusSysteme, exclus, aEffacer;  // upper-cased
    int nbErreurs = 0;
    int nbIncomplets = 0;
    std::time_t debut = 0;
    WStr ordinateur;
    std::string tampon;  // bytes waiting for the OUT file
    WStr aVider;         // a file copied: its volume is flushed when the command ends
    // Where console text goes (UTF-8); the standard output by default.
    std::function<void(std::string_view)> console;
};

Etat& etat();

// Runs one command line (the arguments after the program's name); the
// exit code. The OUT file's buffer is appended before it returns.
int Trox(const std::vector<WStr>& args);

// The option pass: the parameter count, or -1 when the command must not
// run (usage asked, too many parameters or arguments, an argument too long:
// the line and the usage are written).
int LitOptions(int argc, const std::vector<WStr>& argv);
int ExpandeVariables(WStr& text);
int EcritVariable(WView nom, const WStr* valeur);

void EcritSortie(WView text);
void VideTampon();
template <class... A>
void Ecrit(WView format, const A&... args);
template <class... A>
void EcritInfo(WView format, const A&... args);
template <class... A>
void EcritErreur(WView format, const A&... args);
void EcritLigne(WView texte);      // Ecrit's sink step
void EcritInfoLigne(WView texte);  // EcritInfo's
void EcritErreurLigne(WView message);  // EcritErreur's (the head added)
void Usage();

int CreeRepertoires(WView chemin, int profondeur);
int ModifiePath(WView repertoire, int mode);
// The machine PATH an edit would give (mode 1 add, 2 remove), from the
// process PATH and the machine PATH: changed false when nothing would
// change; found says whether the directory was found.
WStr CalculePath(WView processus, WView machine, WView repertoire, bool ajout, bool& change, bool& trouve);

// "'(computer)dd/mm/yyyy hh:mm:ss " of the start, and the minutes since it.
WStr EnteteRapport();
double Minutes();
// The local time formatted "%d/%m/%Y %H:%M:%S".
WStr Heure(std::time_t t);

// Long-path form: "\\?\" before a drive path, "\\?\UNC" in place of the
// first '\' of a network path, from n characters, when automatic.
WStr AjoutePrefixeLong(WView chemin, std::size_t n);
WStr RetirePrefixeLong(WView chemin, std::size_t n);
bool ContientUn(WView chemin, const std::vector<WStr>& liste);

// Windows error number for an errno (the "ErrNo=" of the lines).
unsigned ErreurSysteme(int errnum);

template <class... A>
void Ecrit(WView format, const A&... args)
{
    EcritLigne(formate(format, {Arg(args)...}, 9999));
}
template <class... A>
void EcritInfo(WView format, const A&... args)
{
    EcritInfoLigne(formate(format, {Arg(args)...}, 9999));
}
template <class... A>
void EcritErreur(WView format, const A&... args)
{
    EcritErreurLigne(formate(format, {Arg(args)...}, 9872));
}

}  // namespace trox
