// View and drawing-file services of the whole plug-in: the current view as
// a view record, centring and scaling the view, the active viewport, the
// saves of a database in a chosen file format, the erasure of one entity,
// a text style's description and the attachment of a raster image.
//   Views: the host has one view per document (no layout viewports), so
//   the current-view record is always the model-space one. Its centre is
//   in display coordinates, its z the view's elevation; height and width
//   in drawing units (a width of 0: the height alone decides).
//   Saves: a "drawing" is the host's binary DXF under its .DWG name (what
//   db_lit_dwg reads back), in the version of the setting DWG_VERSION of
//   [ACAD] (vfVar.DwgVersion, 15 when absent): below 16 AutoCAD 2000, 16
//   2004, 17 2007, 18 2010, 19 and above 2013; from 17 on the file that was
//   there is first kept as <name>.bak. A document's drawing is saved
//   through its document, whose editor reactors hear of the save. Results
//   are the host's error status (cad::ErrorStatus, 0 saved).
//   State: the current-view record and the view-direction cache, from their
//   first use to the unload; the image-module flag.
//   Threads: the host's main thread only.
#pragma once

#include <cstdint>

namespace cad {
class Database;
class RasterImage;
class TextStyle;
class ViewTableRecord;
class ViewportTableRecord;
enum class OpenMode;
}  // namespace cad

// The current view as a record that belongs to this module (never freed
// by the caller): centre, elevation, height, width (VIEWSIZE over the
// screen's height times its width), direction, target, twist and lens.
// Callers change its fields and make it current (ut_vue_applique).
cad::ViewTableRecord* ut_vue_courante();
// The record made the current view (acedSetCurrentView): 1, 0 for null.
int ut_vue_applique(const cad::ViewTableRecord* vue);
// Centres the view on a world point: with a view name, that named view of
// the current database (its centre and elevation set, then made current;
// the factor unused); without, the current view, its height multiplied by
// the factor when above 0 (its width then 0). 1 done; 0 for a null point,
// an x of 0, the empty value or beyond 1e9, a named view that does not
// exist (the view left as it was), or a fault of the host.
int ut_zoom_point(const double point[3], const char* vue, double facteur);
// Height and width of the current view divided by the factor (2 zooms in,
// 0.5 out): 1; 0 for a factor not above 0 or not a number.
int ut_zoom_facteur(double facteur);
// The active viewport's table record of the working database opened in
// that mode (the caller closes it), or null.
cad::ViewportTableRecord* ut_vport_actif(cad::OpenMode mode);
// Saves a database: selector 1 or -1 DXF R12, any other non-zero DXF 2000
// (4 decimals both), 0 a drawing in the format of DWG_VERSION. The host's
// status; when the save throws, the box "Probleme de sauvegarde DWG du
// ficher:%s" and eFileAccessErr.
int a_dwg_sauve_version(cad::Database* db, const char* chemin, int format);
// The host's default save format kept; flag below 1 a drawing in AutoCAD
// 2013 format (the old file kept as .bak), else DXF 2000 with 4 decimals;
// the default format then put back. The host's status.
int a_dwg_sauve(cad::Database* db, const char* chemin, int dxf);
// The entity of an entity name erased: 5100 (RTNORM), -5001 (RTERROR) when
// it cannot be found or opened.
int ut_entdel(const int64_t nom[2]);
// The description filled from the named text style of the working
// database (fonts, height, width factor, obliquing, vertical): 0; an empty
// or null name leaves it as it is (0); 22 when there is no such style.
int ut_style_texte_lit(cad::TextStyle* style, const char* nom);
// The name under which an image file's definition is kept: the file name
// without its folder (in the browser's cache, "Content.IE" in the path,
// its last two parts), cut at its last '.', '\' and '/' made '_', and the
// extension without its dot appended unless it is exactly ".TIF".
void ut_image_nom(const char* fichier, char nom[260]);
// A raster image of the file appended to the model space of the database
// (null: the working one), its definition found in the image dictionary
// under ut_image_nom or added and loaded; an existing definition is
// reused unless refuse_existant is set (then null). The image open for
// write, its orientation left to the caller, who closes it; null when the
// file does not load ("\nImmage :'%s' non trouvée ou non chargée "
// printed).
cad::RasterImage* ut_image_attache(const char* fichier, cad::Database* db = nullptr, int refuse_existant = 0);
