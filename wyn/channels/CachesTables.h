// The four symbol-table caches of the plug-in: the last layer, linetype,
// text style and block name found, each with the database it was found in
// and its object id. Names compare on 40 characters for linetypes and text
// styles, 100 for blocks and layers.
//   Empty caches hold the name "$_$_" and no database.
//   Threads: the host's main thread; process-wide.
#pragma once

#include <cstdint>

#include "platform/cad/Object.h"

namespace cad {
class Database;
}

struct tbl_cache {
    char nom[101];
    cad::Database* base;
    std::uint64_t serie;  // base's serial: a new database at a freed address is not base
    cad::ObjectId id;
};

extern tbl_cache tbl_cache_calque, tbl_cache_ltype, tbl_cache_style, tbl_cache_bloc;

// Names to "$_$_", databases to none.
void tbl_cache_raz();
// The databases forgotten (a side database released): the next lookup
// searches again.
void tbl_cache_bases_oublie();
