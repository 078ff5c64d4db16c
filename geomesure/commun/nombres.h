// Numbers and fields of the survey library's texts (internal): C rules,
// never the process locale, and never a NaN or an infinity into a file.
#pragma once

#include <cmath>
#include <string>
#include <vector>

namespace geomesure {

// The decimals a one-digit format pattern can hold: 0 to 9.
inline int chiffreDecimales(int n) { return n < 0 ? 0 : n > 9 ? 9 : n; }

// Appends a finite v as "%.*f" writes it with decimales decimals (to_chars
// gives the same digits, with no locale and no format parsing).
void ajouteFixe(std::string& t, double v, int decimales);

// The most ecritFixe writes: the longest double in fixed form with 9
// decimals, its sign and its point.
inline constexpr int kFixeMax = 330;
// Writes v as ajouteFixe appends it at p, which has kFixeMax bytes free;
// the end of what it wrote.
char* ecritFixe(char* p, double v, int decimales);

// v, or 0 when it is not finite: what a writer puts in a file instead.
inline double fini(double v) { return std::isfinite(v) ? v : 0.0; }

// v written with that many decimals, C rules ("21.0000").
std::string fixe(double v, int decimales);

// Reads a number with the C rules into v; false (v unchanged) when the
// text is null, empty, or reads as a NaN or an infinity.
bool litReel(const char* text, double& v);

// The fields of text between the separators (empty fields kept; none for
// an empty text).
std::vector<std::string> decoupe(const std::string& text, char sep);

// The lines of text: CR, LF and CR LF all end a line; a last empty line
// after the final line end is not one.
std::vector<std::string> lignesDe(const std::string& text);

// Reads a whole field as a number: blanks around it allowed, a decimal
// comma too when virgule; the C form of the number ("652123.45") in
// propre. false when anything else is in the field or it is not finite.
bool nombreEntier(const std::string& champ, bool virgule, std::string& propre);

// Reads separated fields one after the other; a missing field leaves the
// value alone.
class ChampsTexte {
public:
    ChampsTexte(const std::string& text, char sep) : m_Champs(decoupe(text, sep)) {}
    // atoi of the next field.
    void entier(int& v);
    // litReel of the next field.
    void reel(double& v);

private:
    std::vector<std::string> m_Champs;
    std::size_t m_Suivant = 0;
};

}  // namespace geomesure
