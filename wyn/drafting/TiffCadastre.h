// STIFFCAD: calibrated cadastre sheets to TIFF files. For each file chosen
// in the file list, the drawing is emptied, the sheet drawing (R\<M>R.DWG)
// and its calibration drawing (CAL\<M>.DWG) are loaded as the zone
// "ImgCadastre", and each raster image is plotted, the view turned so that
// the image lies square, to DGI\CAL_<image>.TIF through
// "TIFF_CADASTRE.PC3". A drawing holding entities is emptied only after
// the user agrees.
//   Threads: the host's main thread only.
#pragma once

#include <string>

void STIFFCAD();

// The three paths of a chosen file: sheet, calibration drawing, and the
// output file of an image name.
std::string tiffcad_feuille(const std::string& fichier);
std::string tiffcad_calage(const std::string& fichier);
std::string tiffcad_sortie(const std::string& fichier, const std::string& image);
