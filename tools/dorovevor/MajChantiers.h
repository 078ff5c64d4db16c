// The launcher's batch update of the chantiers of a disk into the office
// database: for each chantier file not yet linked, its affaire (GAFFAIRES),
// its chantier row (GCHTMinMax) with the extent of its layout sheets in the
// office's projection, then the link in the file ($GESULME;INFOS).
//
//   A file is handled when it loads as a chantier, its service code has 3
//   to 10 characters, its second INFOS field is empty, and its name starts
//   with a number of 5 or 6 characters (up to the first '-') that does not
//   end with "000", the service does not end with "000" and the name
//   begins with the service (case ignored). The reference is the service,
//   "a" in front when the number or the service has 5 characters.
//   Rows are found by their keys as bound values. A new GAFFAIRES row takes
//   the title and the date and time (a day number) in DAT_DERMOU; a stored
//   ATITRE under 20 characters and 5 shorter than the title is replaced. A
//   new GCHTMinMax row starts with MAJ_AUTO 0 and gets the extent; a row
//   whose MAJ_AUTO is 0 keeps its limits. A chantier without projection
//   gets one from its extent ("_Locale", a Lambert zone, the default
//   projection, or none); the limits (ZON_LAM 5, corners converted to the
//   office projection, whole units) are written for a projection not
//   beginning with '_' and an extent under 2,000 in x and y.
//   Trace lines go to the console ("\nMaj '%s' " ...).
//   Failure: a file that does not load or pass the checks is skipped (0);
//   a database error prints "\n ***Erreur CDialCentros::UpdateDialog %s"
//   and gives -1, the walk going on.
// Threads: the launcher's main thread.
#pragma once

#include <string>

#include "platform/ui/Window.h"

namespace dorovevor {

// One chantier file: 1 handled, 0 skipped, -1 after a database error.
// The office database is open (g_InitGesUlme).
int MajChantier(const std::string& fichier);
// The files of a folder matching the pattern, then its sub-folders with
// the same pattern: the sum of the results.
int MajDossier(const std::string& dossier, const std::string& motif);
// Command 4 of the tools' menu: the folder and pattern asked (default
// "H:\*.CHT"), confirmed, the database opened, the walk, the end message.
void MajTousChantiers(ui::Hwnd parent);

}  // namespace dorovevor
