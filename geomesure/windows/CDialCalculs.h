// CDialCalculs: the computations page of the survey main window (template
// 138). Its buttons and lists come with the computations; the page is
// empty for now.
//   Threads: the user-interface thread.
#pragma once

#include "geomesure/api.h"
#include "widgal/widgets/uitypes.h"

class CDialGeomesure;

class GEOMESURE_API CDialCalculs : public ui::Dialog {
public:
    explicit CDialCalculs(CWnd* parent = nullptr);
    // Refresh (flags as the main window's); 0.
    int UpdateDialog(int flags);
    // Back to its first state.
    void Initialise() {}
    void onOK() override {}
    void onCancel() override {}
    std::string_view typeName() const override { return "CDialCalculs"; }

    CDialGeomesure* m_pDialGeomesure = nullptr;
};
