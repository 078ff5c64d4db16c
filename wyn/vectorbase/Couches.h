// Layers and applications of a project: creation and re-initialisation,
// search and release, the attribute table, the temporary layers numbered
// by prefix, the layers of an application and its keyed settings.
//   Names are upper-cased and kept to 32 characters (a longer name is cut,
//   so that it finds the layer it made); an AutoCAD-layer pattern to 49.
//   A null project means the current one.
//   Unlinking an item (kind 0): the project's integration item moves to
//   its first item, its current item to the integration item, its mesh
//   item to none; an application's zoning contour that was a deleted layer
//   is cleared.
//   Threads: the host's main thread only.
#pragma once

#include <cstdint>

#include "wyn/vectorbase/Base.h"

struct _UENT;

// The most layers an application gathers.
constexpr int VA_COUCHES_MAX = 500;

// Creates or re-initialises (empties) a layer: mode 2 returns an existing
// layer unchanged. "=" keeps the AutoCAD layers or the attribute table; the
// types are a code list ("*" all). Null without a project.
Couche* vc_init(const char* nom, const char* calques, const char* types, const char* codes, int mode,
                Projet* projet = nullptr);
// The attribute table from a code list ("8,1,5,40": code 1 a text of 5
// characters); the number of codes kept (at most 29).
int vc_attributs(Couche* couche, const char* codes);
// Finds (*trouve 1) or creates an application; null without a name, a
// pattern or a project.
Application* va_init(const char* nom, int32_t masque, const char* motif, int* trouve = nullptr,
                     Projet* projet = nullptr);
// Modes 0 and 1 empty the application's layers, 2 deletes them; 2 and 3
// delete the application. The layers' results, + 1 when it was deleted.
long va_libere(Application* appli, int mode);
// The project's layers whose names match the pattern, in chain order; at
// most 500 (a message and a beep at the 501st).
int va_couches(const char* motif, Projet* projet, Couche** tableau);
Couche* va_couche_cherche(Application* appli, const char* calque);
// The layers of a layer (itself) or of an application (those of its
// pattern), the application in *appli (null for a layer); 0 for anything
// else.
int vc_couches_de(void* couche_ou_appli, Couche** tableau, Application** appli = nullptr);
// With boite: the stored box's corners (1). Otherwise the corners of the
// points of the vectors passing the filter; the vectors seen (negative
// when the walk was stopped).
int vc_etendue(void* couche_ou_appli, int32_t min[3], int32_t max[3], int boite, int filtre);
// The name of a temporary layer of the prefix: 'D' the last serial, 'P' the
// first, any other letter the next; the serial (0 and "" when none).
int vc_nom_temp(char* nom, const char* prefixe, int lettre, Projet* projet = nullptr);
Couche* vc_init_temp(const char* prefixe, const char* calques, const char* codes, int mode,
                     Projet* projet = nullptr);
// 'D' the last, 'P' the first, '*' every layer of the prefix; the bytes
// released.
long vc_del_temp(const char* prefixe, int lettre, Projet* projet = nullptr);
// One setting by key, "?" lists them; 1, or 0 for an unknown key or a
// value that does not fit.
int vamod_traite(Application* appli, const char* cle, int genre, const void* valeur);
// The application's linetype (flags 1) and AutoCAD layer (flags 2) given
// to an entity record; 0 when appli is not an application.
int va_entite_style(_UENT* entite, Application* appli, int flags);
