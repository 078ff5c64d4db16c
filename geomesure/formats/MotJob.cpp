#include "geomesure/formats/MotJob.h"

#include <algorithm>

#include "fundal/strings/NumText.h"

namespace {

std::string sansBlancs(const std::string& s)
{
    const std::size_t d = s.find_first_not_of(" \t");
    if (d == std::string::npos) return {};
    return s.substr(d, s.find_last_not_of(" \t") - d + 1);
}

// The whole number that text begins with, 0 when it begins with no digit;
// *fin past its digits.
int entierDebut(const std::string& text, std::size_t debut, std::size_t* fin = nullptr)
{
    long n = 0;
    std::size_t i = debut;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (n < 100000000) n = n * 10 + (text[i] - '0');
    if (fin) *fin = i;
    return static_cast<int>(n);
}

}  // namespace

std::string MotJob::Mot(const std::string& piece)
{
    std::string texte = piece;
    std::replace(texte.begin(), texte.end(), '/', ',');
    const std::size_t virgule = texte.find(',');
    std::string tete = texte.substr(0, virgule);
    std::vector<std::string> parties;
    if (virgule != std::string::npos) {
        std::size_t debut = virgule + 1;
        for (;;) {
            const std::size_t fin = texte.find(',', debut);
            parties.push_back(texte.substr(debut, fin == std::string::npos ? fin : fin - debut));
            if (fin == std::string::npos) break;
            debut = fin + 1;
        }
        parties.back() = sansBlancs(parties.back());
        if (parties.back().empty()) parties.pop_back();
    }
    const int n = entierDebut(tete, 0);
    int d = 0;
    char apresPoint = 0;
    const std::size_t point = tete.find('.');
    if (point != std::string::npos) {
        while (point + d < tete.size() && tete[point + d] == '.') ++d;
        if (point + 1 < tete.size()) apresPoint = tete[point + 1];
        tete.erase(point);
    }
    if (n >= 1) {
        int variante = 0;
        if (d == 1) variante = apresPoint == '0' ? 1 : 2;
        else if (d == 2) variante = parties.size() > 1 && !parties[1].empty() ? 4 : 3;
        else if (d == 3) variante = 5;
        return fundal::formatC("S%05d_%d", n, variante);
    }
    if (tete.empty() || (tete[0] != 'L' && tete[0] != 'A')) return piece;
    int chiffre = tete[0] == 'L' ? 0 : 4;
    char lien = '@';
    int m = entierDebut(tete, 1);
    if (m == 0 && tete.size() > 1) {
        lien = tete[1];
        m = entierDebut(tete, 2);
    }
    if (m == 0) return piece;
    const std::string cle = fundal::formatC("%c%c%d", tete[0], lien, m);
    const auto ouverte = std::find(m_Ouvertes.begin(), m_Ouvertes.end(), cle);
    if (d == 0) {
        ++chiffre;
        if (ouverte != m_Ouvertes.end()) m_Ouvertes.erase(ouverte);
    } else if (ouverte != m_Ouvertes.end()) {
        ++chiffre;
    } else {
        m_Ouvertes.insert(m_Ouvertes.begin(), cle);
    }
    std::string mot = fundal::formatC("L%05d%c%d", m, lien, chiffre);
    if (!parties.empty() && !parties[0].empty()) mot += "/" + parties[0];
    return mot;
}

std::string MotJob::LigneCodes(const std::string& attributs)
{
    const std::size_t debut = attributs.find_first_not_of("| \t");
    if (debut == std::string::npos) return {};
    std::string ligne;
    std::size_t p = debut;
    for (;;) {
        const std::size_t fin = attributs.find('|', p);
        const std::string piece =
            sansBlancs(attributs.substr(p, fin == std::string::npos ? fin : fin - p));
        if (!piece.empty()) {
            const std::string mot = Mot(piece);
            if (!mot.empty()) ligne += (ligne.empty() ? "4=" : "|") + mot;
        }
        if (fin == std::string::npos) break;
        p = fin + 1;
    }
    return ligne;
}
