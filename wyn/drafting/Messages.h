// The small services the whole plug-in calls (the plural ending, the
// one-line text entry, the clearing of the text screen, the drawing of a
// coloured list row), beside ut_alerte and ut_saut_ligne of Utilitaires.h;
// and two text services of the drafting commands: the test of an entity
// record against a test expression (with the selection filter it stands
// for) and the search of the first number in a text.
//   Test expressions: items joined by "|" (or), "&" (and), "^" (exclusive
//   or), read left to right without precedence; an item is a term K=value
//   or a parenthesised expression. Keys: B block name (group 2), C colour
//   (62, in decimal), E entity types (0, letters translated: 3/F 3DFACE,
//   A ARC, B/I INSERT, C CIRCLE, L LINE, O POINT, P POLYLINE, S SEQEND,
//   T TEXT, V VERTEX, "~" excludes up to the next ",", "*" any), P layer
//   (8), S text style (7), T linetype (6). The text is upper-cased and its
//   blanks and tabs removed first; values are compared case-sensitively
//   with STR::Teste_ASCII (",", "*", "~", "?"). The evaluation stops as
//   soon as the accumulated result decides: after an item joined by "|"
//   with the result 1 or by "&" with 0, and before an "&" with 0 or an "|"
//   with 1.
//   Results: 1 holds, 0 does not; -1 unbalanced parentheses, -2 an item
//   without key and "=" (an empty expression, a missing item, an
//   expression over 5,000 characters, a pattern over 10,000, a character
//   other than an operator after ")"), -3 a character of an E value
//   outside the table, -4 a key outside B C E P S T, -5 not an entity
//   record of kind 1, 2 or 4. The first fault ends the evaluation.
//   Selection filter: the terms the evaluation reached for this record,
//   each as (-4 . "<AND") its pairs (-4 . "AND>"), in the host's
//   selection-filter form: the alternatives of a pattern as the test takes
//   them (the first that matches decides; several that are not excluded
//   under (-4 . "<OR")), colours as integers, items joined by "|" or "^"
//   under (-4 . "<OR") or (-4 . "<XOR"), a parenthesised item under
//   (-4 . "<OR"). An empty pattern adds nothing.
//   Threads: the host's main thread only.
#pragma once

#include "wyn/drafting/Utilitaires.h"

struct _UENT;
struct liste_codee;
namespace ui {
class ListView;
struct DrawItemStruct;
}  // namespace ui

// The singular text for a count from -1 to 1, else the plural one.
const char* ut_pluriel(int n, const char* un, const char* plusieurs);
// The text entry box (the plug-in's resources current, the edition's help
// file, the host's main window as parent) on texte (in: the value shown;
// out: the value entered, at most maxi characters, 0 the box's own limit).
// The length entered after OK, -1 after Cancel (texte unchanged).
int ut_edit_chaine(char* texte, int maxi, const char* titre, const char* sujet, int style);
// Clears the output windows (mcls); 1.
int ut_cls();

// The record tested against the expression (see above); pairs appended to
// filtre when it is not null.
int ut_entite_teste(_UENT* record, const char* expression, liste_codee* filtre);
// The evaluator behind it, on a text already upper-cased and without
// blanks (at most 5,000 characters); depth counts the parentheses.
int teste_expression(_UENT* record, const char* expression, int profondeur, liste_codee* filtre);
// One term's pairs appended to filtre (code, each alternative of the
// pattern), under (-4 . "<AND"); nothing for an empty pattern. 1, or 0
// for a pattern over 10,000 characters.
int filtre_ajoute_terme(liste_codee* filtre, int code, const char* motif);

// Where a number starts in the text: the first run of ".-+0123456789" that
// holds a "." and has 4 characters, else the run that ends the text, else
// null (null text too).
const char* ut_cherche_nombre(const char* texte);

// Draws one row of a report-style list: white on black when selected, else
// black on white, cells whose text ends with "*" on RGB(250, 150, 150);
// each cell " " and its text on one line, vertically centred, aligned as
// its column; with check boxes, the first cell a box as high as the row.
void liste_couleur_item(const ui::ListView& liste, const ui::DrawItemStruct& item);
