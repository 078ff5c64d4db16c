// SCALCAD: drawings of scanned cadastral sheets from their georeferencing
// files (GEO*.TXT): each sheet's image placed at its terrain position on
// the layer "IMAGE" of a drawing of its own, beside the file.
//   Position: X0, Y0 (lower-left corner, metres), Téta (grads) and K
//   (metres per pixel) when all four are given, else the four corners
//   (pixel centres) when the size they state is the image's.
//   Threads: the host's main thread.
#pragma once

#include <string>

struct GeoCalage {
    double X0 = 0, Y0 = 0, Teta = 0, K = 0;  // _RVIDE when not read
    double coins[4][2] = {};
    int nCoins = 0;
    int largeur = 0, hauteur = 0;  // stated with corner number 1
    std::string image;             // named in the file, else empty
};

// Reads a georeferencing file; false when it cannot be opened.
bool geo_lit(const std::string& chemin, GeoCalage& g);
// The same from its text (lines split at LF, CR dropped); folder: the
// file's drive and folder, for the image names.
void geo_lit_texte(const std::string& texte, const std::string& dossier, GeoCalage& g);
// The TIF of the file's folder paired with it by name, or empty.
std::string geo_image(const std::string& chemin);
// One georeferencing file made into its drawing: the drawing's path, or
// empty when none was written.
std::string scalcad_fichier(const std::string& chemin);

void SCALCAD();
