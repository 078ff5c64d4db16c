#include "wyn/channels/CachesTables.h"

#include <cstring>

tbl_cache tbl_cache_calque = {"$_$_", nullptr, 0, {}};
tbl_cache tbl_cache_ltype = {"$_$_", nullptr, 0, {}};
tbl_cache tbl_cache_style = {"$_$_", nullptr, 0, {}};
tbl_cache tbl_cache_bloc = {"$_$_", nullptr, 0, {}};

namespace {
tbl_cache* const kCaches[] = {&tbl_cache_calque, &tbl_cache_ltype, &tbl_cache_style, &tbl_cache_bloc};
}

void tbl_cache_raz()
{
    for (tbl_cache* c : kCaches) {
        std::strcpy(c->nom, "$_$_");
        c->base = nullptr;
        c->id = {};
    }
}

void tbl_cache_bases_oublie()
{
    for (tbl_cache* c : kCaches) c->base = nullptr;
}
