// The semi (survey points with their numbers and altitudes) and the
// traverse drawn into their zones, the zone files of the geocodification,
// and the emptying of a zone.
//   Zone file base: DCI trimmed, a "$c" made "$C" in DCI itself; DCI of
//   fewer than 2 characters or starting with the marker: the field-book
//   file without extension; without a marker DCI itself; a marker further
//   on replaced by the field-book name (blanks made "_"). Then "_" and the
//   zone name; the file adds ".dwg".
//   Semi layers of zone z: z$PTSEMI points, z$NOSEMI numbers, z$ZSEMI
//   altitudes, z$NUMPT blocks "1TOPOPT" (attributes NOM and ALTI, or SALTI).
//   Threads: the host's main thread only.
#pragma once

#include <string>
#include <vector>

class CDialParamCodif;
class CDialCodif;
class CLinePoint;

std::string codif_fichier_zone(CDialParamCodif* p, const char* zone);
// The zone made active, added with its file and title when missing: its
// layer prefix ("Z$"), "" when no zone manager or the zone cannot be added.
std::string codif_zone_active(const std::string& zone, const std::string& fichier, const std::string& titre);
// The points (all the survey window's valid points when none given, the
// zone emptied first): the number drawn.
int codif_semi(CDialCodif* d, const std::vector<CLinePoint*>* points);
// One semi point in the active zone, by the method of the parameters: 1.
int codif_point_semi(const double xyz[3], const char* nom, double h);
// The sights between stations: the number of sights drawn.
int codif_polygo(CDialCodif* d);
// The zone's entities erased and the zone removed from the list.
void codif_zone_vide(const std::string& zone);
// Hides the visible dialogs, brings the host forward and shows them again.
void codif_rafraichit(CDialCodif* d);
