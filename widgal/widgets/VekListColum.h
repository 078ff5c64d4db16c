// VekListColum: the description of one list column, owned by the list and
// kept in its header item's application value (values from 1000 up are
// taken as descriptions; below that, none yet).
#pragma once

#include <cstdlib>

#include "widgal/api.h"
#include "widgal/widgets/uitypes.h"

struct WIDGAL_API VekListColum {
    CWnd* pEditWnd = nullptr;  // the column's own editor, owned; none: the list's built-in edits
    int ColStyle = 0;          // 0 or 1 plain edit, 2 combo box, 3 check box
    int ReadOnly = 0;          // bit 0: not editable
    int FtypeData = 0;         // 'T', 'N' texts (nMaxLen), 'I' integer, 'B' boolean, 'R' real
    int nMaxLen = 0;
    void* pExtra = nullptr;    // a block of the column, freed (std::free) with it
    int Width = 0;             // > 0 shown at this width; < 0 hidden, -Width to show it again

    VekListColum() = default;
    VekListColum(const VekListColum&) = delete;
    VekListColum& operator=(const VekListColum&) = delete;
    ~VekListColum()
    {
        delete pEditWnd;
        std::free(pExtra);
    }
};

// The lowest application value taken as a description's address.
constexpr LPARAM kVekListColumMin = 1000;
