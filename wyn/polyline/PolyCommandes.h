// The commands that draw, continue, convert and rework the plug-in's
// polylines, the pick of one polyline that they and other commands share,
// the LISP function S_REGEN and the two hooks of the edit session.
//   Every handler sets the running mark for its duration, registers its
//   help topic, selects with the DXF-name filter "TAVIKPOLY,QUORZPOLY"
//   unless told, opens each polyline only while it works on it and catches
//   whatever escapes with "\nProbleme avec la COMMANDE <handler>()".
//   Values remembered for the AutoCAD session are process-wide statics.
//   Threads: the host's main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "fundal/geometry/CPoint3d.h"
#include "platform/cad/Object.h"

// One entity picked (acedSSGet "_:n:s-m") with the class filter (null: no
// filter); with crochet the multiple-selection keys are on for the pick.
// Out (each may be null): the id, the GS marker of the picked primitive
// (-1 none), the pick point, the first insertion (7) or else nearest (10)
// snap of the entity at the pick and its mode (0 none), the DXF name (narrow,
// 32 bytes), and for a picked ATTRIB or VERTEX its id, snap point and DXF
// name. RTNORM, or RTCAN, RTREJ, RTERROR as the pick answered.
// 1 while spoly_selection asks with the multiple-selection keys on.
extern int spoly_selection_en_cours;
int spoly_selection(cad::ObjectId* id, const char* filtre, int crochet, long* marqueur, CPoint3d* pick,
                    CPoint3d* snap, char* nomDxf, int* modeSnap, cad::ObjectId* idSous, CPoint3d* snapSous,
                    char* nomDxfSous);

// The hooks of the edit session, set at load and cleared at unload.
// Menu context: 1 when the palettes' menus took the context (USERI5 set
// to the state), 0 otherwise. Zone: 1 when the layer's zone allows a
// continuation on a new polyline.
extern int (*spoly_crochet_menu)(const char* contexte, int etat);
extern int (*spoly_crochet_zone)(const char* calque);
void spoly_crochets_pose();
void spoly_crochets_retire();
int spoly_menu_contexte(const char* contexte, int etat);
int spoly_zone(const char* calque);

// Remembered values.
extern unsigned char spoly_largeur_mode[20];  // byte 0 the mode, then the linetype
extern double spoly_largeur_derniere;
extern int spoly_smods;
extern int spoly_raccord;
extern char16_t spoly_convert_sens, spoly_convert_mode;
extern double spoly_fleche_maxi;
extern char16_t spoly_plh_options[12];
extern double spoly_plh_largeur, spoly_plh_hauteur;
extern double spoly_edelparc_tolerance;
extern int spoly_edelparc_options;
extern int spoly_lisseniv_nombre;

// SLISSENIV's averaging of one run of points (ends kept).
void spoly_moyenne(std::vector<CPoint3d>& points, int n);

// Commands.
void SP();
void SPO();
void SEXTEND();
void SPCOMME();
void SSUIT();
void SRACORD();
void SINV();
void SMOD();
void SMODS();
void SCONVERT();
void SPZ();
void SPLH();
void SEDELPARC();
void SLISSENIV();
// LISP S_REGEN: the draw-order regeneration of SREGEN; T.
int S_REGEN();
