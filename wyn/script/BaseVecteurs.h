// The BASIC functions of the vector base's projects, applications and
// layers: reset, create, choose, describe, change and delete projects;
// create, describe, change, empty and free applications and layers; find
// them by name; fill them from DXF channels, the drawing and entity
// records; copy layers, thin out duplicates, recompute boxes and counts.
//   Conventions (Cadre.h, Designation.h): each handler reads its status
//   and input, designates the records by their 8-byte keys (a layer is
//   kind 81 'Q', an application 82 'R'; the shortcuts 1-4 name the current
//   project's layer application, current application, integration
//   application and layer "_FACES"), calls one operation of the vector
//   base and writes keys, values and a status.
//   Status codes: as each comment says; in general -1 a missing or
//   out-of-range option, -2 a key missing (input too short) or refused,
//   -3 a key of the wrong kind, 0 nothing done or found. "help" opens the
//   function's page (b2c_erreur_aide) and answers 0. A failed check
//   changes nothing in the base.
//   Reals are drawing units; the base keeps 1/10000 units from its
//   project's origin, converted through the project of the record.
//   Threads: the host's main thread only.
#pragma once

// prj_reinit_base: every project freed, the default project 1 current;
// the status unchanged.
int BASEINIT(int statut);
// Project of the status's number made with the title of the input (at
// most 80; under 2 characters none): its number; help of "PRJ" when it
// cannot be made.
int PRJINIT(int statut);
// The project of the title in the input (2 characters or more, case
// ignored), else of the status's number (0 or less the current one), made
// current: its 80 title bytes as stored, its number; 0 when none (the
// current project unchanged).
int PRJ(int statut);
// The project found as PRJ freed with its applications and layers: the
// number it had; help when none.
int PRJDEL(int statut);
// The project of the layer or application keyed at 0 made current: its
// number; 0 for a short or refused key; "\nCE N'EST PAS UNE COUCHE ou
// APPLICATION\n" and a beep, 0, for another record.
int PRJPLACE(int statut);
// The project of the number (0 or less the current): the result list
// PA1, PAI, PAC keys (8 zero bytes when unset), PEXT, AIRE, TOL, NBC,
// TITRE; 1, 0 without a project.
int PRJINFO(int statut);
// Fields of the project of the number changed (text of at most 500: items
// "KEY=value" separated by ';', or a list of key/value pairs; under 2
// characters or "? " the fields listed): the sum of prj_modifie's counts,
// the status when listing; 0 without a project.
int PRJMOD(int statut);
// The layers emptied: the project of an application keyed (its
// integration application: every layer emptied and "$"/"#" layers
// deleted; another: its own layers), else the current project's full
// reset; prj_vc_reinit's count. -2 short key, -1 no project.
int VAZERO(int statut);
// The description list of the layer or application keyed (key, next key,
// name, mask, project; for an application TOL, NBC, TIT, TLI, PLN, ITG,
// ECF, ZON key, TC3 and TC4 digits): the kind (81, 82). -2 short, -3
// another record or an unresolved shortcut.
int VAINFO(int statut);
// Application "name|types|layer pattern" (at most 800) found or made in
// the current project: its key; the status, negated when it existed. Help
// of "vainit" for a malformed text; "MANQUE DE MEMOIRE\n" and 0 when it
// cannot be made.
int VAINIT(int statut);
// The application's fields changed: the key at 0 and a text as PRJMOD's
// (at most 500 bytes in all), or a list whose first element is the key:
// the sum of vamod_traite's counts (the status when listing); -1 under 8
// bytes, -2 a refused key, -3 not an application.
int VAMOD(int statut);
// va_libere of the application keyed with the status as mode: its result;
// -2 short, -3 neither layer nor application, a layer "\nCE N'EST PAS
// UNE APPLICATION\n", a beep and 0.
int VADEL(int statut);
// Layer "name|AutoCAD layers|attribute codes" (at most 800; "=" keeps a
// field) made or re-initialised in the current project with every vector
// type, vc_init's mode the status (2: an existing one kept): its key, the
// status. Help of "vcinit" for a malformed text; "MANQUE DE MEMOIRE\n", 0.
int VCINIT(int statut);
// vc_libere of the layer keyed with the status as flags (2 deletes it):
// the bytes freed. Help of "vcdel" for a short or refused key; "\nCE N'EST
// PAS UNE COUCHE\n", a beep and 0 for another record.
int VCDEL(int statut);
// vc_epure of the layer or application keyed. Status s: negative, -s with
// the plan and height tolerances (base units) as 32-bit integers at 8 and
// 12, else both 1; above 10, s / 10 is the mode and s % 10 stays; units 3
// compare heights. Its result; -2 short; "\nCE N'EST PAS UNE COUCHE\n", a
// beep and -1 for another record.
int VCEPURE(int statut);
// The entities of the read channel status % 1000 (1 to 49) put into the
// layer or application keyed; an odd thousands digit first clears its
// project's origin. The count put; -1 bad channel, -2 short or refused
// key, 0 another record.
int DVCOPY(int statut);
// The entities read from the drawing (the LISP arguments of the turn) put
// into the layer or application keyed (odd thousands: origin cleared as
// DVCOPY): the count; -2 short, "tv =%d aplication mauvaise" and -3 for
// another record.
int AVCOPY(int statut);
// The entity record keyed at 0 put into the layer or application keyed at
// 8: the count; -2 under 16 bytes, -1 not a record of kind 1 to 10, -3
// neither layer nor application.
int EVCOPY(int statut);
// Every vector of the layer keyed at 8 copied into the layer keyed at 0:
// the count; 0 for a short input or a key that is not a layer.
int VCCOPY(int statut);
// The extent of the layer or application keyed: 48 bytes, the lowest then
// the highest corner (x, y, z); the status; 0 for another record.
int VCCADRE(int statut);
// The item named by the text (at most 10) in the current project, layers
// only with 81, applications only with 82: its key and kind; 0 none.
int VALOC(int statut);
// The first layer of the application keyed at 0 whose AutoCAD layer
// matches the pattern from byte 8 (at most 50 in all): its key, the
// status; -1 under 10 characters, -2 not an application, 0 no match.
int VPLOC(int statut);
// Boxes and counts of the layer (or each layer of the application)
// recomputed: vc_boite_recalcule's result; -2 short, -1 another record.
int VMAJB(int statut);
// The vectors counted (status 2 also prints the count by vector code):
// the count; -2 short, -1 another record.
int VCOMPTE(int statut);
// The projects (0 every one, else that number) with their applications
// and layers printed: prj_liste's result.
int DIAGBASE(int statut);
