// Cfichder: a list of recently used files shown in a combo box (most
// recent first) and kept in the settings "fichder", section m_Section,
// local store, keys FILE0 (the most recent) to FILE<m_nMax - 1>. Values
// are read up to 4,999 characters and written up to 999.
#pragma once

#include "widgal/api.h"
#include "widgal/mfc/CComboBox.h"
#include "widgal/mfc/afxtypes.h"

class WIDGAL_API Cfichder {
public:
    // The combo is not owned; a null combo makes every call do nothing.
    Cfichder(const char* section, CComboBox* combo, int max);
    Cfichder(const Cfichder&) = default;
    Cfichder& operator=(const Cfichder&) = default;
    ~Cfichder() = default;

    // Adds the stored files missing from the combo (case ignored) at its
    // head, FILE0 first; an empty edit field then shows the first item.
    void ReadList();
    // Stores the combo's items from the first: non-empty, without '*', not
    // equal to the one written just before; at most m_nMax. Keys above the
    // last one written keep their values.
    void WriteList();
    // Puts file at the head, removing its other copies (case ignored) and
    // the empty items; with keep, an existing copy or empty item leaves the
    // combo unchanged.
    void Add(const char* file, int keep);

    CComboBox* m_pCombo;
    int m_nMax;
    CString m_Section;
};
