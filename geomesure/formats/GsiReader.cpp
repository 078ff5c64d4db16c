#include "geomesure/formats/GsiReader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "fundal/console/console.h"
#include "fundal/settings/settings.h"
#include "fundal/strings/NumText.h"

bool GsiReader::ligneSuivante(std::string& ligne)
{
    if (m_Pos >= m_Texte.size()) return false;
    // CR, LF and CR LF all end a line.
    std::size_t fin = m_Texte.find_first_of("\r\n", m_Pos);
    if (fin == std::string::npos) fin = m_Texte.size();
    ligne = m_Texte.substr(m_Pos, fin - m_Pos);
    m_Pos = fin + 1;
    if (fin < m_Texte.size() && m_Texte[fin] == '\r' && m_Pos < m_Texte.size() &&
        m_Texte[m_Pos] == '\n')
        ++m_Pos;
    ++m_LignesLues;
    if (!ligne.empty() && ligne[0] == '*') ligne.erase(0, 1);
    return true;
}

int GsiReader::Open(const std::string& text)
{
    m_Texte = text;
    m_Pos = 0;
    m_LignesLues = 0;
    m_Largeur = 16;
    char client[100];
    m_Client = gets_ini("TAVIK", "GENERAL", "LR", "CLIENT", client, sizeof client) > 0 &&
               strcasecmp(client, "Brevane") == 0;
    const bool trouvee = NextLine();
    const std::string premiere = m_Ligne;
    m_Pos = 0;
    m_LignesLues = 0;
    m_Ligne.clear();
    if (trouvee) {
        if (premiere.size() >= 16 && premiere[15] == ' ') return 1;
        if (premiere.size() >= 24 && premiere[23] == ' ') {
            m_Largeur = 24;
            return 1;
        }
    }
    mMessageBox(0, "", "Ce fichier n'est pas conforme au Format GSI");
    return 0;
}

bool GsiReader::NextLine()
{
    std::string ligne;
    while (ligneSuivante(ligne)) {
        if (static_cast<int>(ligne.size()) >= m_Largeur - 1) {
            m_Ligne = ligne;
            m_NumLigne = m_LignesLues;
            m_NumMot = 0;
            return true;
        }
    }
    return false;
}

bool GsiReader::NextWord()
{
    if (static_cast<int>(m_Ligne.size()) < m_Largeur - 1) return false;
    m_Mot = m_Ligne.substr(0, m_Largeur - 1);
    m_Ligne.erase(0, std::min<std::size_t>(m_Ligne.size(), m_Largeur));
    m_Index = std::atoi(m_Mot.substr(0, 2).c_str());
    ++m_NumMot;
    const std::size_t debut = m_Mot.find_first_not_of('0', 7);
    m_Data = debut == std::string::npos ? std::string() : m_Mot.substr(debut);
    return true;
}

const std::string& GsiReader::Value()
{
    const char unite = m_Mot.size() > 5 ? m_Mot[5] : '0';
    const int d = (unite == '0' || unite == '1') ? 3
                  : std::strchr("2348", unite) && unite ? 5
                                                        : 4;
    const bool negatif = m_Mot.size() > 6 && m_Mot[6] == '-';
    std::string chiffres = m_Mot.size() > 7 ? m_Mot.substr(7) : std::string();
    if (chiffres.find_first_not_of("0123456789") != std::string::npos) {
        // Not a number word: as the C library reads it.
        double v = fundal::atofC(chiffres.c_str());
        for (int i = 0; i < d; ++i) v /= 10;
        m_Valeur = fundal::formatC("%.*f", d, negatif ? -v : v);
        return m_Valeur;
    }
    const std::size_t premier = chiffres.find_first_not_of('0');
    chiffres = premier == std::string::npos ? std::string() : chiffres.substr(premier);
    if (static_cast<int>(chiffres.size()) <= d)
        chiffres.insert(0, static_cast<std::size_t>(d + 1) - chiffres.size(), '0');
    chiffres.insert(chiffres.size() - d, 1, '.');
    m_Valeur = (negatif ? "-" : "") + chiffres;
    return m_Valeur;
}

bool GsiReader::Converted(std::string& value, std::string& reason)
{
    const bool angle = m_Index == 21 || m_Index == 22;
    const bool longueur = m_Index == 31 || (m_Index >= 81 && m_Index <= 88);
    value = Value();
    if (!angle && !longueur) return true;
    const char unite = m_Mot.size() > 5 ? m_Mot[5] : '0';
    // factor to grads or metres; decimals keeping the value of the last digit
    double facteur = 1;
    int decimales = 0;
    bool sexagesimal = false;
    if (angle) {
        switch (unite) {
        case '2': return true;
        case '3': facteur = 400.0 / 360.0; decimales = 5; break;
        case '4': facteur = 400.0 / 360.0; decimales = 5; sexagesimal = true; break;
        case '5': facteur = 1.0 / 16.0; decimales = 5; break;
        default:
            reason = std::strchr("01678", unite) && unite ? "unité de longueur pour un angle"
                                                           : "unité inconnue";
            return false;
        }
    } else {
        switch (unite) {
        case '0': case '6': case '8': return true;
        case '1': facteur = 0.3048; decimales = 4; break;
        case '7': facteur = 0.3048; decimales = 5; break;
        default:
            reason = std::strchr("2345", unite) && unite ? "unité d'angle pour une longueur"
                                                          : "unité inconnue";
            return false;
        }
    }
    const bool negatif = !value.empty() && value[0] == '-';
    const std::string absolu = negatif ? value.substr(1) : value;
    double v = fundal::atofC(absolu.c_str());
    if (!std::isfinite(v)) {
        reason = "nombre illisible";
        return false;
    }
    if (sexagesimal) {
        // DDD.MMSSs: five decimals, minutes then seconds and their tenth.
        const std::size_t point = absolu.find('.');
        const std::string entier = absolu.substr(0, point);
        std::string frac = point == std::string::npos ? "" : absolu.substr(point + 1);
        frac.resize(5, '0');
        if (frac.find_first_not_of("0123456789") != std::string::npos) {
            reason = "nombre illisible";
            return false;
        }
        const int minutes = std::atoi(frac.substr(0, 2).c_str());
        const double secondes = std::atoi(frac.substr(2).c_str()) / 10.0;
        if (minutes >= 60 || secondes >= 60) {
            reason = minutes >= 60 ? "minutes de 60 ou plus" : "secondes de 60 ou plus";
            return false;
        }
        v = fundal::atofC(entier.c_str()) + minutes / 60.0 + secondes / 3600.0;
    }
    value = fundal::formatC("%.*f", decimales, (negatif ? -v : v) * facteur);
    return true;
}
