// basicrun: the BASIC runtime's side of the bridge, driven by a script of
// calls instead of a BASIC program.
//
// Command line: basicrun [/X...] [-o OUT] [SCRIPT]
//   SCRIPT: a Windows path (".bas" added when the name alone names
//   nothing); none: the standard input. OUT: where the results go (a
//   Windows path, rewritten); none: the standard output. /X options and
//   the runtime's other words are accepted and ignored.
//
// Script, one call a line ("#" begins a comment line):
//   NAME [STATUS] [cap=N] [lg=N] ARG...
//   NAME     the function, as sent (upper case); "..." for names with blanks
//   STATUS   a signed integer, the call's status (0 when absent)
//   cap=N    bytes accepted in the output (256 when absent)
//   lg=N     the input length written in the block, instead of the bytes
//            given (to try a peer's bounds)
//   ARG      bytes of the input, one after the other:
//            "text"   its Windows-1252 bytes (the script is UTF-8), no end
//            w:N      16-bit integer, big-endian
//            l:N      32-bit integer, big-endian
//            d:R      64-bit IEEE real, big-endian
//            f:R      64-bit IEEE real, little-endian (the BASIC form of
//                     reals and points)
//            x:HEX    raw bytes
//            r:N      the output of the call of script line N, played
//                     before in this run (r:N:OFF:LEN its bytes from OFF,
//                     at most LEN): keys and positions handed back
//            L[T:ARG ...]  a list: total length (big-endian 16-bit, head
//                     included), the bytes FE FE, then per element its
//                     result type T and its length (head of 4 included),
//                     both big-endian 16-bit, then the ARG's bytes
//
// The session: the plug-in publishes its hidden window in the shared
// variables and starts the runtime; basicrun maps the block, writes its
// window at offset 32 and its thread id at 36, clears the published
// window, and waits for its turn (the thread message "WM_TAVIK_B2C"). In a
// turn it plays calls: for each, the block is filled and the hidden window
// is sent "WM_TAVIK_B2C" (resultat and lg_sortie cleared before, so that a
// call the plug-in refused shows 0 in both); the results are printed, one
// line each:
//   NAME statut=S resultat=R lg_sortie=N sortie=HEX
// A call of "RETACAD" ends the turn. At the end of the script the window
// is destroyed and the program ends (0). Typing "run" and a carriage
// return into its window (b2c_tape) starts the script again at the next
// turn; Break (VK_CANCEL) during a turn stops the program as after its last
// line ("interrompu ligne N" is printed).
// Failures: 2 bad command line or script (a line says which), 3 no session
// to attach to, 4 the plug-in's window gone or no answer to a call within
// the 5 s of the message bus (the program stops there).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace basic {

// The output of an earlier call inserted at a place of the input.
struct Reprise {
    std::size_t ou = 0;     // where in entree
    int ligne = 0;          // the script line of the call
    std::size_t debut = 0;
    std::size_t longueur = std::string::npos;
};

struct Appel {
    std::string nom;
    std::int32_t statut = 0;
    std::uint32_t cap = 256;
    std::string entree;     // without the outputs of the reprises
    std::vector<Reprise> reprises;
    bool lgForcee = false;
    std::uint32_t lg = 0;
    int ligne = 0;
};

// The bytes of one argument; false with the reason in why.
bool encodeArgument(std::string_view token, std::string& out, std::string& why);
// Every call of a script; false with "ligne N : reason" in why.
bool parseScript(std::string_view text, std::vector<Appel>& appels, std::string& why);
// The input of a call: its bytes with the reprises put in from the outputs
// by script line.
std::string entreeAppel(const Appel& a, const std::vector<std::pair<int, std::string>>& sorties);
// The result line of a call as printed.
std::string ligneResultat(std::string_view nom, std::int32_t statut, std::uint32_t resultat,
                          std::string_view sortie);

// The program (arguments without the program's name, Windows forms).
int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err);

}  // namespace basic
