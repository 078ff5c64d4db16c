// What a page may do through the control library's objects.
//   Object safety: the classes may be scripted and given data by local
//   pages of the suite only (web::isLocalAddress).
//   Trusted pages, the only ones served by the methods that start
//   programs, register libraries or write the registry: local pages whose
//   real path (links resolved) lies under DirLocal, DirRef or a DIRMODELE
//   folder, and the pages the suite wrote (a template's temporary pages,
//   text pages of the dialogs).
//   Paths a page names (files opened, saved or made, databases): only on
//   the suite's drives, never Z:, never through a link that leads out of
//   $TAVIK_ROOT. C++ callers have no page and keep any path.
// Threads: any; the set of written pages is locked.
#pragma once

#include <string>
#include <string_view>

#include "control/api.h"

CONTROL_API bool pageLocale(std::string_view adresse);
CONTROL_API bool pageDeConfiance(std::string_view adresse);
CONTROL_API bool cheminPermis(std::string_view chemin);
// A page the suite wrote (Windows path), entered or withdrawn.
CONTROL_API void pageEcrite(const std::string& chemin, bool ecrite);
// The host path of a "file:" address ("" for another kind).
CONTROL_API std::string cheminDeAdresse(std::string_view adresse);
