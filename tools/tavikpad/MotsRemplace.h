// The word-list replacement of the editor: a file of lines
// "word<sep>replacement[<sep>comment]" whose words are replaced, in the
// file's order, throughout a text.
//   A line (at most 20,000 bytes; a longer one is read as several) without
//   the separator is skipped, and so is one whose word is empty. The rest
//   ends at its first carriage return or line feed; when it holds the
//   separator again the replacement is the text before it, otherwise the
//   rest without blanks and tabs at both ends. An empty replacement is
//   applied only when allowed. A word is replaced only when the text holds
//   it with the exact case; every occurrence is then replaced, from left to
//   right, matching case or not as asked (Windows-1252 letters).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavikpad {

struct MotRemplace {
    std::string mot, remplacement;
};

// One line of the file; false when it is skipped.
bool lit_ligne_mots(std::string_view ligne, char separateur, MotRemplace& out);
// Every occurrence of mot in texte replaced; their number.
std::size_t remplace_tout(std::string& texte, std::string_view mot, std::string_view par, bool casse);
// Each replacement may hold its word several times, so a short file can
// grow a text without end: past this size the series is given up.
constexpr std::size_t kTexteMax = std::size_t{64} << 20;

// The file's words applied to texte; the number of words that changed it.
// -1, with texte as it was, when a word would make texte longer than
// tailleMax.
int remplace_serie(std::string& texte, std::string_view fichier, char separateur, bool casse, bool videPermis,
                   std::size_t tailleMax = kTexteMax);

}  // namespace tavikpad
