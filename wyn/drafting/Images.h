// Commands on the raster images of the drawing: SLOADLOC places a parcel
// number block (1PARC, attribute PARC, layer PARCANC2) at each label of
// the .LOC file beside each chosen image; SIMAGEDIR points the chosen
// images' definitions at another folder, relative to the drawing (".\")
// or absolute, copying their files there first when asked.
//   .LOC files: Windows-1252 lines "column,row,label" (LocLigne.h), the
//   row counted as the file gives it and turned with the image's height.
//   Threads: the host's main thread only.
#pragma once

#include <string>

void SLOADLOC();
void SIMAGEDIR();

// The .LOC file of an image file: its folder, the first 17 characters of
// its name without extension, ".LOC".
std::string image_fichier_loc(const std::string& image);
// Whether the LISP interpreter defines the function (a command as
// "C:NAME"); when not, one line names it.
bool lisp_fonction_definie(const char* nom);
