// Entity links: entities that carry the same "WYN" key and number (the
// string NAME$number of group 1000) form one link. SLINK adds entities to a
// link, takes them out, deletes links and selects their members;
// S_LINKCONT and S_LINKPROX give slave entities the number of the master
// that holds them or lies nearest. Numbers come from the counter file
// LINKXDATA.UID of the user's INI folder, so they only grow and two
// processes never share one.
//   Threads: the host's main thread only (the module state below).
#pragma once

#include <string>
#include <vector>

#include "platform/cad/Object.h"
#include "platform/cad/ResBuf.h"
#include "widgal/widgets/CMyPtrArray.h"

// The current link name of SLINK (upper case, "" at start).
extern std::string lien_nom;
// The last link string matched by lien_traite.
extern std::string lien_dernier;
// The set lien_traite fills with flag 2 (zero: none); SLINK frees it.
extern cad::AdsName lien_selection;

// Patterns: "NAME$" every link of that name (a name holding '*' or '?' is
// a wildcard; "*$" any link), or "NAME$number!" that link only. Flags: 1
// each matched string removed from its object, 2 each object holding one
// added to lien_selection. Null ids: every visible entity of the drawing.
// The patterns are used up. The number of strings matched.
int lien_traite(CMyCStringArray& motifs, const std::vector<cad::ObjectId>* ids, int drapeaux);

// Mode 1 containment, 2 proximity; + 8 the four arguments read from the
// running LISP call instead. Slaves without a number take the master's.
void linkxdata(int mode, const char* nom, const char* maitres, const char* esclaves, double distance);

// Command SLINK; LISP S_LINKCONT and S_LINKPROX (no result).
void SLINK();
int S_LINKCONT();
int S_LINKPROX();
