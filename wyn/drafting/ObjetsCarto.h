// Object data of other offices' drawings (tables of typed columns attached
// to entities) read as text, copied into the plug-in's extended data
// "RIZEDE" and deleted, through the object-data LISP functions only
// (ade_odgettables, ade_odtabledefn, ade_odgetfield, ade_oddelrecord).
// Only record 0 of each table is read or deleted. A failing call is
// skipped silently.
//   Threads: the host's main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The entity's entries "table/column:type=value" (type 5005 text, 5003
// and 5010 integers, 5001 reals "%f"); their number.
int ut_od_lit(const int64_t entite[2], std::vector<std::string>& entrees);
// The value of "table/column" (a table alone: the default column; a '/'
// first: the whole text is the table) as text; empty when nothing was read.
std::string& ut_od_champ(std::string& sortie, const int64_t entite[2], const char* champ, const char* defaut);

// The commands: selected entities' object data copied into RIZEDE
// extended data "table/column$value" (replacing what was there), or
// deleted (each deletion's status printed).
void SAMTOXDATA();
void SAMDELOD();
