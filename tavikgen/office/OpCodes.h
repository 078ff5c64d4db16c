// The operation-code menu: every row of OPCODES (OCle, ORubrique, OTitre,
// read in OCle order) as a pop-up menu grouped by rubric, with the list of
// its entries beside it.
//   Entries: a code gives its key's first two characters (a one-character
//   key padded with a blank), ": " and its title ("A1: Bornage amiable");
//   a rubric opens a sub-menu titled with the key's first character, a
//   blank and the rubric ("A Bornage"), which takes a place in the list but
//   no command. A key from "A" up whose rubric differs from the previous
//   row's opens the sub-menu; keys below "A" go into the menu current at
//   that point. A code's command is its place in the list plus 1.
//   Building: only while the list holds fewer than 2 entries (first use,
//   or a table that gave at most one): changes to OPCODES are seen at the
//   next load of the library. A table that cannot be read leaves an empty
//   menu and one empty entry, and is tried again at the next use.
//   Lookup (GetOpCodeLabel): a code whose first character, as a signed
//   byte, is below 'A' (empty, digits, accented letters) gives the first
//   entry; otherwise the first entry whose first two characters equal the
//   code's, case ignored; else the first entry.
// Threads: the office window's thread (module-wide, unlocked).
#pragma once

#include "platform/ui/Menu.h"
#include "tavikgen/api.h"
#include "widgal/mfc/afxtypes.h"

// Builds the menu when the list holds fewer than 2 entries; the count.
TAVIKGEN_API int ConstruitMenuOpCodes();
TAVIKGEN_API const ui::Menu& MenuOpCodes();
TAVIKGEN_API const CStringArray& EntreesOpCodes();
TAVIKGEN_API CString GetOpCodeLabel(const char* code);
// The code of a chosen command: its entry's first two characters, "00"
// when they sort before "A"; empty for a command outside the list.
TAVIKGEN_API CString CodeOpCodeChoisi(int command);
