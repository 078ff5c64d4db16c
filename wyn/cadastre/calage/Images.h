// World files (.TFW) of georeferenced raster images: reading and writing,
// the corners of an image, the .grf, .tab and .txt georeferencing files,
// and the commands SIMAGE (place images by their world files), SCONVCIMG
// (world files to the three other files) and SSAUVETFW (world files of the
// images of the drawing).
//   World file terms, in the file's line order: A (x per column), D (y per
//   column), B (x per row), E (y per row), C and F (the centre of the
//   upper-left pixel), terrain units.
//   Files: .TFW lines end with CR LF; .grf, .tab and .txt are text files
//   (CR LF). Each is replaced whole.
//   Threads: the host's main thread.
#pragma once

#include <string>

namespace cad {
class Matrix3d;
class RasterImage;
}  // namespace cad

// The six terms into t (A, D, B, E, C, F): the number of numeric lines
// read (at most 6), -1 when the file cannot be opened.
int tfw_lit(const std::string& chemin, double t[6]);
// The world file of the image's pixel-to-model transform.
bool tfw_ecrit(const std::string& chemin, const cad::Matrix3d& m);
// The image file's world file name: drive, folder, name and ".TFW".
std::string tfw_nom(const std::string& image);
// Corners of a w x h image: upper-left, upper-right, lower-right,
// lower-left (x, y).
void tfw_coins(const double t[6], double w, double h, double coins[4][2]);
// The three files beside the image (.grf, .tab, .txt); false when one
// cannot be written.
bool tfw_convertit(const std::string& image, const double t[6], int w, int h);
// Orients an attached image (at one drawing unit per pixel) by the world
// file turned by r radians about the origin.
void tfw_place(cad::RasterImage* image, const double t[6], double r);

void SIMAGE();
void SCONVCIMG();
void SSAUVETFW();
