// The JOB file of a field book, for an outside CAD program: for each valid
// station ('S') or sight ('V') with a name, in table order, its head
// ("2=" station, "5=" sight, and the name), its elements coded below "13"
// other than "02" and "05" (a leading "0" of the code dropped: "3=" for
// the instrument height), and its code line (MotJob.h) made from its "60"
// and "62" values.
//   The former file is kept as name.BAK first; the file is written whole
//   (CR LF) and opened in the text editor when a line was written.
//   The number of stations and sights written; 0 for a null path or a file
//   that cannot be written (message box "Probleme de sauvegarde"; the old
//   file is put back).
#pragma once

#include <string>

#include "geomesure/api.h"

class CLinesCarnet;

// The file's text and its count of stations and sights.
GEOMESURE_API std::string TexteJobCovadis(CLinesCarnet& book, int& lines);
GEOMESURE_API int EcritJobCovadis(CLinesCarnet& book, const char* path);
