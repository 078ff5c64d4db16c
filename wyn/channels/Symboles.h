// Symbol-table lookups of the plug-in: layers, linetypes, text styles and
// blocks by name in a drawing database, made on demand; the style element
// that a record selects and how it sets the record's colour and layer; the
// zone prefix put in front of layer names.
//   Databases: null is the plug-in's database (db_courante slot 0: the
//   database of a batch treatment, else the host's working one); without
//   one the lookups answer 3 (eInvalidInput).
//   Results: 0 with the id stored through the out-parameter; otherwise the
//   host's status, the out-parameter unchanged: 11 (eKeyNotFound) missing,
//   22 (eInvalidKey) a name that cannot be a layer name (see tbl_layer_id),
//   3 a null name or no database, or the status of a failed creation.
//   Caches: the last success of each table (tbl_cache_*, CachesTables.h)
//   answers a repeated lookup of the same name in the same database at
//   once; tbl_cache_raz empties them. Names compare exactly on 40
//   characters for linetypes and text styles, 100 for blocks and layers.
//   Messages: a miss that is made is reported on the command line when the
//   database is the host's working database ("\nType Ligne :'%s' Inconnue
//   err=%d ", "\nStyle :'%s' Inconnu err=%d ", "\nBlock :'%s' Inconnu
//   err=%d ", then " ** CREE *** ").
//   Threads: the host's main thread only.
#pragma once

#include "platform/cad/Object.h"

namespace cad {
class Database;
class Entity;
}
struct _UENT;
struct wau_jeu;
class CWauElement;

// The layers made by tbl_layer_id are counted here when the count is not 0
// (the command start sets it to 1).
extern int tbl_calques_crees;
// The plug-in's default linetype name for entities by layer ("BYLAYER",
// or "DUPLAN" when the drawing has that linetype).
extern char ltype_defaut[40];
// Lookups of the tbl_*_id functions that the caches answered, and all of
// them (for the benchmarks' hit rate).
extern long tbl_cache_succes, tbl_cache_demandes;

// A linetype; an empty name or "DUCALQUE" (any case) is "BYLAYER". With
// cree set, a missing linetype is copied from the source database (null:
// db_source()) or made continuous, described "***Ligne Non Définie***".
int tbl_ltype_id(const char* nom, cad::ObjectId* id, int cree, cad::Database* db = nullptr,
                 cad::Database* source = nullptr);
// A text style (an erased one counts as found); an empty name is
// "STANDARD". With cree set, a missing style is copied from the source
// database or made with the font (null: "TXT") and the style tables'
// element of its name.
int tbl_style_id(const char* nom, cad::ObjectId* id, int cree, cad::Database* db = nullptr,
                 const char* police = nullptr, cad::Database* source = nullptr);
// A block (an erased one counts as found). Mode 0 only looks; otherwise a
// missing block is copied from the source database or read from its
// drawing in the symbol directories; bit 1 then makes the default block (a
// point on "$ERROR") when no drawing is found, mode 2 alone makes none.
int tbl_block_id(const char* nom, cad::ObjectId* id, int mode, cad::Database* db = nullptr,
                 cad::Database* source = nullptr);
// A layer. A name of 63 characters or more, holding a comma, empty after
// its zone prefix, or otherwise refused as a symbol name gives status 22;
// the first three are mended and looked up again (cut to 62 characters,
// with "\nLayer Trop Long :'%s' >> '%s'" printed; cut at the comma;
// "LayerVide"). With cree 1 a missing layer is made, unlocked, thawed and
// on, its colour, linetype (same database only) and viewport default taken
// from a model layer: modele in base_modele; the name without its zone
// prefix in base_modele; in db that name, then modele; in db_source() that
// name, then modele. A layer made adds 1 to tbl_calques_crees when not 0.
int tbl_layer_id(const char* nom, cad::ObjectId* id, int cree, cad::Database* db = nullptr,
                 const char* modele = nullptr, cad::Database* base_modele = nullptr);

// The name that selects a record's style element and its kind: the
// linetype (6) of LINE, POINT, CIRCLE, ARC, POLYLINE, 3DFACE, LWPOLYLINE,
// HATCH and ELLIPSE; the text style (7) of TEXT, ATTRIB and MTEXT; the
// block (2) of INSERT; the linetype (6) of any other type when set, else
// null and kind 0. Null for anything but a live record of kind 1.
const char* e_nom_style(const _UENT* record, int* genre);
// Applies a style element to a record (kind 1): the element given, or the
// best one of the set for the record's name, kind and layer. Option 4: the
// element's colour (by layer: 256) for the kinds 2, 6 and 7; option 2: the
// layer of the element's plane, keeping the record's zone prefix. The
// element used, null when none.
CWauElement* e_wau_applique(_UENT* record, const wau_jeu* jeu, int options, CWauElement* element = nullptr);
// The current zone prefix put in front of a record's layer (not for a
// sub-record, nor a layer beginning with '$'): the layer's own prefix is
// replaced. Nothing without a current prefix.
void e_layer_prefixe(_UENT* record);
// The same for a drawing entity open for write; its layer is made when
// missing. 0 done or nothing to do, else the lookup's status.
int acad_layer_prefixe(cad::Entity* entite);
// The current zone prefix ("" when none): the base library's active zone.
const char* zone_prefixe_courant();
