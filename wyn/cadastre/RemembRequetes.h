// Requests from the database side (the land-consolidation forms): message
// 1000 of the worker thread (wyn/host/ThreadEsc.h) carries a request code
// in its first parameter and a text in the request area of the shared
// general variables (pvg->AccesTexte); the worker hands it to the host's
// main thread, which runs RemembrExploite (wyn/host/Services.h) only for
// a request naming this session. So the requests, sPtsZoom and every
// drawing change run on the main thread, one after the other, and the
// state below needs no lock.
//
// RemembrExploite (message): the text is taken only when a zero ends it
// within the field's 1000 bytes, else "\nRemembrExploite : requête
// refusée" and nothing is done. Traces "\nRemembrExploite:%d '%s'(%d)"
// and " Fin RemembrExploite" (mprintf). By code:
//   1 "x,y": the view on the point (points_zoom that point alone), the
//     main window brought forward, "^C^Csptszoom" sent.
//   2 "D" empties points_zoom, "x,y" appends a point, "F" cancels the
//     running command (acad_annule_commande forced) and sends
//     "^C^Csptszoom".
//   3 "kind,offset": one parcel drawn from the parcel files, the file then
//     closed (rememb_parcelles_dxf).
//   4 "D" empties points_zoom and textes_parcelles, "kind,offset" is kept
//     for sPtsZoom, "F" as for 2.
//   10 "Ex,y" the centre of a farmer's link (an unfinished link deleted),
//     "Cx,y" a parcel: the link (a TAVIKPOLY not yet in the drawing,
//     colour 2 to 15 then 1 again, one per link, layer "$LienExpl") gets
//     the vertices centre (first), parcel, centre; "F" adds it to the
//     model space and zooms on the last parcel.
//   any other code: nothing.
//   Numbers are read with the C rules (rememb_lit_xy); a number that is
//   not finite or beyond 1e9 counts as unread, and a text changes only the
//   coordinates it gives (the point is used as it then is).
//
// sPtsZoom (transparent command "Interne (Pour sortir d'access)"): the
// parcels of textes_parcelles drawn (then forgotten), then the view
// centred on points_zoom[0] — the drawing's view "remembrement" when it
// has one, else the current view, heights kept — and, with 2 points or
// more, "\nEn cours Point %d/%d ; ESC=Fin ; Suivant Désiré <%d>": Enter
// the next (after the last, the first), a number 1 to n that point, any
// other number asked again, Escape ends. The list is read by index and
// its length again after each answer: a request served while the prompt
// waits changes the next step.
//
// rememb_parcelles_dxf (text, close): "D..." counter 0; "F..." the file
// closed, "\n %d Parcelles crées\n"; "kind,offset" (integers, offset above
// 0): the parcel file of the kind opened as read channel 48 when another
// (or none) is open: the project database's drive, folder and name
// followed by "$N8.DXF" for kind 1, "$N3.DXF" for any other, in the
// vector base's channel format; the two entities from offset created in
// the drawing, the counter raised by one. An offset that is not the start
// of an entity of the file skips the parcel. 1 when a parcel text was
// taken, 0 otherwise (a file that does not open is tried again at the
// next parcel). With close, the file is closed after the parcel.
//
// acad_annule_commande (force): at most four times, Ctrl+C twice typed
// into the document (acad_tape) and 20 ms waited, stopping early when not
// forced and CMDNAMES is empty; the cancels take effect when the host
// next reads input, ahead of what was sent after them. 1.
//
// Readers (the fuzz target's and the tests'):
//   rememb_texte_requete: the field's bytes up to their zero; false
//     without a zero within size.
//   rememb_lit_xy: "x,y" as sscanf "%lf,%lf" reads it (blanks before a
//     number, a sign); the coordinates read, 0 to 2, only those changed.
//   rememb_lit_lettre_xy: a first character then "x,y".
//   rememb_lit_parcelle: "kind,offset" as two integers; false unless both.
//   rememb_entites_fichier (read channel, positions out): where each entity
//     of the open file begins, read from its start, in order; their number.
//   rememb_lit_parcelle_fichier (channel, those positions, offset, the two
//     records out): the two entities from the offset when it is one of the
//     positions; the records read (0 to 2), the caller frees them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "fundal/geometry/CPoint3d.h"

struct _UENT;

void sPtsZoom();
int rememb_parcelles_dxf(const char* texte, int fermer);
int acad_annule_commande(int force);

bool rememb_texte_requete(const char* champ, size_t taille, std::string& texte);
int rememb_lit_xy(const char* texte, double& x, double& y);
int rememb_lit_lettre_xy(const char* texte, double& x, double& y);
bool rememb_lit_parcelle(const char* texte, int& genre, long& position);
int rememb_entites_fichier(int canal, std::vector<long>& positions);
int rememb_lit_parcelle_fichier(int canal, const std::vector<long>& positions, long position, _UENT* (&parcelle)[2]);

// The state the requests leave (tests).
const std::vector<CPoint3d>& rememb_points_zoom();
const std::vector<std::string>& rememb_textes_parcelles();
