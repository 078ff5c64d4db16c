// The named layouts of a drawing: each paper-space layout has its own block
// ("*Paper_Space" for the current one, "*Paper_Space0", "*Paper_Space1" ...
// for the others, as the file formats keep them) and its LAYOUT object in
// the layout dictionary, which names the block (330) and is named by it
// (340). Making a layout current swaps its block's name with the current
// one's, so that the paper space of the database is always the sheet of
// the current layout.
//   Names are compared without case. "Model" is the model space's layout.
//   Errors: eKeyNotFound for a layout that does not exist, eDuplicateKey
//   for a name taken, eInvalidInput for an empty name or "Model" where a
//   sheet is meant.
//   Threads: the host's main thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/cad/Database.h"
#include "platform/cad/api.h"

namespace cad {

// The layout of a name (null id when none).
CAD_API ObjectId findLayout(Database* db, std::u16string_view name);
// The paper-space layouts in tab order.
CAD_API std::vector<ObjectId> paperLayouts(Database* db);
// The name of the layout shown: "Model" when TILEMODE is 1.
CAD_API std::u16string currentLayoutName(Database* db);
// Shows a layout: "Model" sets TILEMODE to 1; a sheet's block becomes
// "*Paper_Space" and TILEMODE 0.
CAD_API ErrorStatus setCurrentLayout(Database* db, std::u16string_view name);
// A new layout to, copy of the layout from: its sheet's entities, its
// plot settings and limits, after the last tab.
CAD_API ErrorStatus copyLayout(Database* db, std::u16string_view from, std::u16string_view to);
// The layout name of the drawing source brought into db under the same
// name: its sheet's entities (with the records they use), viewports and
// plot settings, after the last tab.
CAD_API ErrorStatus importLayout(Database* db, Database* source, std::u16string_view name);

}  // namespace cad
