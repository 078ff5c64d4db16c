#include "wyn/host/GesulmeTextes.h"

#include <cstdlib>

#include "fundal/strings/NumText.h"

namespace {

// The value of an address field up to the next '&'; false when absent.
bool champ(const std::string& adresse, const char* nom, std::string& valeur)
{
    const size_t p = adresse.find(nom);
    if (p == std::string::npos) return false;
    const size_t d = p + std::char_traits<char>::length(nom);
    const size_t f = adresse.find('&', d);
    valeur = adresse.substr(d, f == std::string::npos ? std::string::npos : f - d);
    return true;
}

}  // namespace

int gesulme_objets(const std::string& tout, const char* suffixe, const std::function<void(const ObjetGesulme&)>& fn)
{
    int compte = 0;
    size_t debut = 0;
    for (;;) {
        const size_t fin = tout.find('}', debut);
        if (fin == std::string::npos || fin - debut <= 5) break;
        const std::string objet = tout.substr(debut, fin - debut);
        debut = fin + 1;
        ++compte;
        ObjetGesulme o;
        const size_t pv = objet.find(';');
        const std::string entete = objet.substr(0, pv);
        const size_t v1 = entete.find(',');
        const size_t v2 = v1 == std::string::npos ? v1 : entete.find(',', v1 + 1);
        const size_t v3 = v2 == std::string::npos ? v2 : entete.find(',', v2 + 1);
        o.genre = entete.substr(0, v1);
        if (v1 != std::string::npos)
            o.ltype = entete.substr(v1 + 1, v2 == std::string::npos ? std::string::npos : v2 - v1 - 1);
        if (v2 != std::string::npos) o.couleur = std::atoi(entete.c_str() + v2 + 1);
        if (o.couleur < 1 || o.couleur > 256) o.couleur = 256;
        if (v3 != std::string::npos) {
            o.lien = entete.substr(v3 + 1) + "}";
            if (suffixe) o.lien += suffixe;
        }
        o.ferme = entete.empty() || entete[0] != 'L';
        if (pv != std::string::npos) {
            size_t p = pv + 1;
            double x0 = 0, y0 = 0;
            for (;;) {
                const size_t q = objet.find('!', p);
                if (q == std::string::npos || q <= 5) break;
                double x = fundal::atofC(objet.c_str() + p), y = 0;
                const size_t virgule = objet.find(',', p);
                if (virgule != std::string::npos && virgule < q) y = fundal::atofC(objet.c_str() + virgule + 1);
                if (o.points.empty()) {
                    x0 = x;
                    y0 = y;
                } else {
                    x += x0;
                    y += y0;
                }
                o.points.emplace_back(x, y);
                p = q + 1;
            }
        }
        fn(o);
    }
    return compte;
}

void gesulme_adresse_image(const std::string& adresse, AdresseImage& a)
{
    a = AdresseImage{};
    a.cle = adresse.substr(0, adresse.find("?BEG="));
    std::string v;
    if (champ(adresse, "&BBOX=", v)) {
        a.boite = true;
        size_t debut = 0;
        for (double& b : a.b) {
            if (debut > v.size()) break;
            b = fundal::atofC(v.c_str() + debut);
            const size_t virgule = v.find(',', debut);
            debut = virgule == std::string::npos ? v.size() + 1 : virgule + 1;
        }
    }
    if (champ(adresse, "&LAYER=", v)) a.calque = v.substr(0, 5);
    if (champ(adresse, "&OP=", v)) a.op = std::atoi(v.c_str());
}
