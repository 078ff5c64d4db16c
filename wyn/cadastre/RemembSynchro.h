// The drawing and the land-consolidation database kept in step parcel by
// parcel (Remembrement.h): SPA, SRMARQUE, SMAJACCESS.
//
// SPA ("Mise en conformité (synchronisation)access sur une parcelle"):
// for each block the user picks (until Escape), its request text
// (rememb_texte_spa) sent to the database side through the request area
// of the shared general variables: AccesFichier the project's database
// file name, AccesTexte the text, then AccesRetour 1 (the flag last; the
// reader tests the flag first and clears it). A text of 4 characters or
// fewer sends nothing; a database name over 259 bytes or a text over 999
// is refused, never cut: "\nRequête trop longue pour ACCESS (%d car.)".
// Each request sent is traced on the console ("ACAD >> Fich=%s Cmd=%s").
//   rememb_texte_spa (INSERT record): "N:" for the blocks "1S213",
//   "1S214" and "1PARCN...", else "A:", then per attribute (tag upper
//   case, text trimmed):
//   - "PAR..."/"NPAR...": the text cut at its first blank when that lies
//     at 1 to 17; without "&" nothing; n = the length of its numeric start
//     (STR::Num), less 3 when above 3; commune = its first n characters
//     ("1" when n is 0), section = from n up to the "&", number = what
//     follows the "&" (after its first "." when it holds one), 8
//     characters at most, "0" put in front until its numeric start is 4
//     long: "$P:" commune "," section "," number ";";
//   - "FOL..."/"EXP...": the text cut at its first blank when that lies
//     below 7, else its first 5 characters; empty gives nothing; a folio
//     whose numeric start is 1 to 4 long gets "0" in front until it is 5:
//     "$F:" or "$E:", the text, ";".
//   "12ZA&0025", "42", "7 FERMIER" give "A:$P:12,ZA,0025;$F:00042;$E:7;".
//
// SRMARQUE ("Marquage/Démarquage des parcelles dans fichiers ACCESS"):
// the flag number (1 by default, kept for anything but a number), then
// Apports (ADrapeau of every PApport row set to it), Nouvelles (NDrapeau
// of PNouvelles) or Sélection / Enter: for each selected block "1PARC*,
// 1S21*" of kind 2 (PApport) or 3 (PNouvelles), its row's flag becomes the
// flag + 1 when the number is 1 (an empty flag counting 0), the number
// otherwise. A block whose row is not found: "\n*** Com:%d %s %s Non
// Traitée", counted, and the blocks in error made the previous selection
// with the box "Il Y à %d Erreurs \nCes Erreurs sont dans le Jeu de
// sélection Précédent".
//
// SMAJACCESS ("MAJ champ ACCESS par croisement Centroides/Contours"): a
// value (Zone: the layer name before its first "$", Layer: after it, the
// whole name without "$"; Xdata: a WYN key of the contour, the contour
// passed over without it) written as text into a column the user names,
// for every parcel whose centroid (a selected block "1PARC*,1S21*", every
// one of the drawing on Enter) lies inside a selected contour (POLYLINE,
// LWPOLYLINE, TAVIKPOLY; the last contour wins). The column must be one
// of the table's (matched without regard to case, written bracketed):
// unknown to both tables, "\nChamp '%s' inconnu de PApport et
// PNouvelles" ends the command; a parcel whose table lacks it, or whose
// row is missing, is "Non Traitée". Prints "\n%d Contours ; %d
// Centroides Traités".
//
// SRMARQUE's and SMAJACCESS's rows are written in one transaction
// committed when the command ends (RemembEcritures). Without a database
// the box of CParc::Ouvre ends them.
// Threads: the host's main thread.
#pragma once

#include <string>

struct _UENT;

void SPA();
void SRMARQUE();
void SMAJACCESS();
std::string rememb_texte_spa(_UENT* insert);
