// Arbitrary bytes as a word dictionary of the text entry dialog, and as
// the text and increment of the next-number proposal. Checked: every word
// read is non-empty, at most a line's 4,998 characters, without a line
// feed and not ending with CR; the words hold no more bytes than the file;
// a word matching at its start also matches at a word start and anywhere;
// a proposal keeps the text before the number.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fundal/strings/STR.h"
#include "platform/sys/files.h"
#include "wyn/drafting/StexteDico.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    const std::string octets(reinterpret_cast<const char*>(donnees), taille);
    if (!sys::replaceFile("C:\\DICO.TXT", octets)) return 0;
    std::vector<std::string> mots;
    if (!stexte_lit_dico("C:\\DICO.TXT", mots)) std::abort();
    size_t total = 0;
    for (const std::string& m : mots) {
        if (m.empty() || m.size() > 4998 || m.find('\n') != std::string::npos || m.back() == '\r') std::abort();
        total += m.size();
    }
    if (total > taille) std::abort();
    // The first line typed, folded as the dialog folds it.
    std::string tape = mots.empty() ? std::string() : mots.front().substr(0, 40);
    for (char& c : tape) c = static_cast<char>(STR::Chr_majuscule[static_cast<unsigned char>(c)]);
    for (const std::string& m : mots) {
        const bool debut = stexte_correspond(m, tape, 1);
        if (debut && (!stexte_correspond(m, tape, 2) || !stexte_correspond(m, tape, 3))) std::abort();
        if (stexte_correspond(m, tape, 2) && !stexte_correspond(m, tape, 3)) std::abort();
    }
    // Text and increment: the bytes before and after the first NUL.
    const size_t nul = octets.find('\0');
    const std::string texte = octets.substr(0, nul == std::string::npos ? octets.size() : nul);
    const std::string increment = nul == std::string::npos ? "1" : octets.substr(nul + 1, 32);
    const std::string p = stexte_propose(texte.substr(0, 200), increment);
    const int n = STR::Num(texte.substr(0, 200).c_str(), -1);
    const std::string avant = texte.substr(0, 200).substr(0, texte.substr(0, 200).size() - static_cast<size_t>(n > 0 ? n : 0));
    if (p.compare(0, avant.size(), avant) != 0) std::abort();
    return 0;
}
