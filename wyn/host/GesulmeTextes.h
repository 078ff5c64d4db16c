// The texts the business library hands to the office link, read without the
// CAD host: outline objects and map-image addresses.
//
//   Outlines: objects ended by '}' while the next '}' lies more than 5
//   characters after the object's start; each "kind,linetype,colour[,link];"
//   then points "x,y!" up to the first '!' at position 5 or less of the
//   object. The first point is absolute, the others offsets from it. Colour:
//   atoi after the second ',', kept in 1..256, else 256. Link: the text
//   after the third ',' (before the ';') + "}" + the suffix; empty without a
//   third ','. Closed unless the kind begins with 'L'. Numbers read with a
//   decimal point whatever the process locale.
//   Image address: the key is the address cut at "?BEG="; "&BBOX=" gives
//   four reals (missing ones 0), "&LAYER=" a name (its first five
//   characters kept), "&OP=" an integer (100 without it).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct ObjetGesulme {
    std::string genre, ltype, lien;
    int couleur = 256;
    bool ferme = true;
    std::vector<std::pair<double, double>> points;
};

// Calls fn for each object; the number of objects walked.
int gesulme_objets(const std::string& texte, const char* suffixe, const std::function<void(const ObjetGesulme&)>& fn);

struct AdresseImage {
    std::string cle;
    bool boite = false;
    double b[4] = {0, 0, 0, 0};
    std::string calque;  // up to five characters
    int op = 100;
};

void gesulme_adresse_image(const std::string& adresse, AdresseImage& a);
