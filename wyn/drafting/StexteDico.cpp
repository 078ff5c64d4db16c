/*
 * Turns a word file into a list, filters a word against typed text and steps the number at the end
 * of a text. The three functions do not call one another and keep nothing between calls. Failure
 * shows as false when reading, and as the unchanged text when proposing.
 */
#include "wyn/drafting/StexteDico.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fundal/strings/STR.h"
#include "platform/sys/files.h"

namespace {

const char kSeparateurs[] = " ;,:{}'+-*&/<>![|";

std::string majuscules(std::string s)
{
    for (char& c : s) c = static_cast<char>(STR::Chr_majuscule[static_cast<unsigned char>(c)]);
    return s;
}

}  // namespace

bool stexte_lit_dico(const std::string& chemin, std::vector<std::string>& lignes)
{
    std::FILE* f = sys::openFile(chemin, "rb");
    if (!f) return false;
    std::vector<char> buf(5000);
    // At most 4998 characters come in per call, so a longer line ends up as several entries.
    // Entries are added to what lignes already holds.
    while (std::fgets(buf.data(), 4999, f)) {
        std::string l = buf.data();
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
        if (!l.empty()) lignes.push_back(std::move(l));
    }
    std::fclose(f);
    return true;
}

bool stexte_correspond(const std::string& mot, const std::string& tape, int mode)
{
    if (tape.empty()) return true;
    const std::string m = majuscules(mot);
    if (mode == 1) return m.compare(0, tape.size(), tape) == 0;
    // Restarting at p + 1 gives later occurrences their chance: in mode 2, LA in XLA LA fails at
    // 1, after the X, and matches at 4, after the space.
    for (size_t p = m.find(tape); p != std::string::npos; p = m.find(tape, p + 1)) {
        if (mode == 3 || p == 0 || std::strchr(kSeparateurs, m[p - 1])) return true;
    }
    return false;
}

std::string stexte_propose(const std::string& dernier, const std::string& increment)
{
    const int n = STR::Num(dernier.c_str(), -1);
    if (n <= 0) return dernier;
    // Read and written in the C form whatever the process locale.
    const char* d = increment.data();
    if (!increment.empty() && *d == '+') ++d;
    double inc = 0;
    const auto ri = std::from_chars(d, increment.data() + increment.size(), inc);
    if (ri.ec != std::errc() || inc == 0) return dernier;
    const std::string ancien = dernier.substr(dernier.size() - static_cast<size_t>(n));
    const char* a = ancien.data();
    if (*a == '+') ++a;
    double v = 0;
    if (std::from_chars(a, ancien.data() + ancien.size(), v).ec != std::errc()) return dernier;
    v += inc;
    char t[400];
    const auto rt = std::to_chars(t, t + sizeof t - 1, v, std::chars_format::fixed, 8);
    std::string nouveau(t, rt.ptr);
    const size_t point = ancien.find('.');
    const size_t decimales = point == std::string::npos ? 0 : ancien.size() - point - 1;
    const size_t p = nouveau.find('.');
    // Digits are cut, not rounded: 1.5 plus 0.25 gives 1.75000000, then 1.7.
    nouveau = decimales == 0 ? nouveau.substr(0, p) : nouveau.substr(0, p + 1 + decimales);
    if (nouveau.size() < ancien.size()) {
        // The zeros go after a minus sign: 010 with an increment of -15 gives -5, then -05.
        const bool signe = !nouveau.empty() && nouveau[0] == '-';
        nouveau.insert(signe ? 1 : 0, ancien.size() - nouveau.size(), '0');
    }
    return dernier.substr(0, dernier.size() - static_cast<size_t>(n)) + nouveau;
}

