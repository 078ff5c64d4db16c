// Entity records and the objects of the drawing: a drawing object read
// into a record, a record made into a drawing object (channel 100) or
// updating one, the extents of a record, the polyline edit contexts that
// bind a POLYLINE record to the plug-in's polyline object, and the
// attribute, text and memory-zone operations that go through the drawing.
//   Results: 5100 (RTNORM) made or read, 0 nothing done.
//   Threads: the host's main thread only; the last made id, the set of
//   made objects and the polyline factory are process-wide.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/cad/Object.h"
#include "platform/cad/ResBuf.h"

struct _UENT;
class CPolyArc3D;

namespace cad {
class Database;
class Entity;
class IdMapping;
class MText;
class Text;
class BlockReference;
}  // namespace cad

// --- Reading drawing objects.
// The object read into *record, (re)made as kind 1; with avec_sous the
// attributes of a block reference or the vertices of a polyline follow.
// 5100, 0 for a null object or on failure ("\n***** erreur sur c_entget ").
int c_entget(cad::Object* objet, _UENT** record, int avec_sous);
// The drawing entity named (a zero or null name: the running function's
// next argument, which must be an entity name) read into the record (made
// when null). The record, 0 on failure: a record it made is freed, the
// caller's record is left empty (kind 1 defaults), never partly filled.
_UENT* AutoCAD_lit_e_s(_UENT* record, const cad::AdsName nom, int avec_sous);

// --- Making and updating drawing objects.
// The record made in the database (null: slot 0's) after the redirection
// of origin 100; the id mapping, when given, receives the new ids. 5100,
// 0 when nothing was made.
int e_make(_UENT* record, cad::Database* db = nullptr, cad::IdMapping* ids = nullptr);
// The object of the record's source reference updated from it (with its
// attributes or vertices when avec_sous). The update's result, 0 when
// nothing could be done.
int e_mod(_UENT* record, int avec_sous = 0, cad::Database* db = nullptr);
int e_smod(_UENT* record, cad::Database* db = nullptr);
// Finishing step of every builder: options bit 1 close the entity, 2
// append a new one to the model space, 4 no extended data, 8 no colour,
// layer and linetype. 5100 once the entity exists (a line printed per
// property that could not be set), 0 when a new entity could not be added
// (it is then deleted).
int e_finit(cad::Entity* entite, _UENT* record, cad::Database* db, int options, int espace);
// The record's extended data set on the object (its applications
// registered in the object's database when missing): 1, 0 refused.
int e_xdata_pose(cad::Object* objet, _UENT* record);
// The attributes of a block reference (open for write) rebuilt from its
// block's definitions: every earlier value kept by tag, ALTI attributes
// showing the insertion height. 0 when the block cannot be opened, else 1
// + 2 when a value was taken from an earlier attribute + 4 when an ALTI
// value was written.
int acad_attributs_maj(cad::BlockReference* reference);
// The entity made annotative, with the drawing's current annotation scale,
// when the text style or block it uses is: 1, else 0.
int acad_annotatif(cad::ObjectId style_ou_bloc, cad::Entity* entite);
// The id of the last object made by a builder; null before any.
extern cad::ObjectId e_dernier_id;
// The made-objects set: while ss_entites_collecte is set, every new object
// is added to the selection set ss_entites_creees (made at the first one).
extern int ss_entites_collecte;
extern cad::AdsName ss_entites_creees;
// Attributes go on layer "0" while set (S_DMAKE with "atrib_0" positive).
extern int attributs_calque_0;
// LISP S_DMAKE: channel 1-10 and an optional layer or application handle;
// attributes go on layer "0" while the LISP variable atrib_0 is above 0.
int S_DMAKE();
// The polyline objects made from records (null: none can be made; the
// plug-in installs the maker of its registered polyline, tests their own).
extern CPolyArc3D* (*poly_fabrique)();

// The objects put in a new selection set (the previous one freed) stored
// in the LISP symbol lizoom as ((0 . set) (1 . -1) (2 . "+") (3 . 0)); the
// number of objects added, 0 for none.
int sel_lizoom(const std::vector<cad::ObjectId>& ids);

// --- Extents.
// The extents of the record in a frame turned by angle: 'F' a window from
// mini to maxi, 'C' a centre point in mini, ' ' nothing; see the code.
int e_minmax(_UENT* record, const cad::AdsName texte, double mini[3], double maxi[3], double* hauteur,
             double angle, int vue);

// --- Polyline edit contexts.
struct e_contexte_poly {
    _UENT* record;
    CPolyArc3D* objet;
    uint8_t options;  // 1 2 4 copied at opening, 8 16 32 at closing: vertices, header, xdata
    cad::Database* db;
    uint8_t etat;     // 1 from a record, 2 from an object, 8 keep; 0 inactive
};
e_contexte_poly* e_poly_ouvre(e_contexte_poly* c, _UENT* polyligne, int options, CPolyArc3D* objet,
                              cad::Database* db);
e_contexte_poly* e_acad_lie(e_contexte_poly* c, CPolyArc3D* objet, int options, _UENT* record);
// Copies back by the options and releases what the context made; the
// vertex count copied into the record when it was (else 0).
int e_poly_ferme(e_contexte_poly* c);
int e_poly_garde(e_contexte_poly* c, int libere);

// --- Attributes and texts through the drawing.
// The surface, length and value attributes of an entity (a record handle,
// the drawing entity linked to a vector, or an entity name) updated.
int e_majslv(const void* entite, double surface, double longueur, double valeur, double surface_3d);
int e_majalti(const void* entite, int decimales, char separateur);
// A text object replaced by an MText (its place and identity taken when
// it is in a database; deleted otherwise); drapeaux bit 0 writes the width
// factor and oblique angle into the contents. The MText open for write
// (the caller closes it, or adds it when the text was in no database);
// null for a null text.
cad::MText* acad_texte_mtexte(cad::Text* texte, int drapeaux);
// The same with an option string (upper case, no blanks): 'M' m, m odd the
// codes above, bit 2 the background fill on, 0 or no 'M' off; 'C' n the
// fill on in colour n; 'S' x the fill's margin factor when x > 0.5.
cad::MText* acad_texte_mtexte(cad::Text* texte, const char* options);

// --- Display sizes, refreshed by ed_init_taille at every LISP call from
// VIEWSIZE, PDSIZE and SCREENSIZE.
struct ed_tailles {
    double pixel = 0;          // drawing units per screen pixel (PIX)
    int style = 2;             // marker style
    double facteur = 1.0;      // marker factor
    double demi = 0;           // marker half size
    double demi_diagonale = 0; // half size x sqrt(2) / 2
    double vue = 0;            // view height (VIEWSIZE)
};
const ed_tailles& ed_taille();
void ed_init_taille();
// The screen point display (S_PTMODE): the marker style (as PDMODE) and
// factor of the sizes, the sizes refreshed.
void ecran_point_mode(int style, double facteur);
// The colour that vc_emake gives the entities it makes on request, 230 at
// start.
extern int ed_couleur_gardee;
