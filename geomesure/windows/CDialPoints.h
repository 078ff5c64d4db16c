// CDialPoints: a page of the survey main window showing one points table
// (the "Points" page and the "Points Théoriques" page): it opens, adds,
// converts and saves point files, shows the table filtered by its display
// configuration ("VIEWS_POINTS") and pairs each point with its namesake on
// the other points page (comparison coordinates).
//   OpenPoints flags: 0 open; 1 add by overwriting (with 256: by
//   completing, a present name is skipped); 2 synchronise by index. A file
//   that is not ".Points" is converted into a ".Points" file beside it (in
//   "VAdud\" for a file of the chantier's folder) and written at once.
//   Answers: the records read; a ".TXT" import its count too; -1 when the
//   ASCII settings were cancelled.
//   Threads: the user-interface thread.
#pragma once

#include "geomesure/tables/CLinesPoints.h"
#include "geomesure/windows/CDialTable.h"
#include "geomesure/windows/VAdudListCtrl.h"
#include "platform/ui/metrics.h"

class CDialExportTopo;

// The points list. Its selection menu (MenuPoints.cpp) adds to the table
// list's: type changes of the selected points (commands 256 + 16k + i, k 0
// XYZ, 1 XY, 2 Z), point computations (0x200-0x204), block computation
// (0x318, the contribution counts cleared first), data checks (0x320, on
// the selected valid points only, every validity left as it was),
// comparison of measured and theoretical coordinates (0x317, an HTML
// report), geometric fits (0x311-0x316, 0x319) and clearing of the
// coordinates (0x400). It answers the command chosen.
class GEOMESURE_API CPointsListCtrl : public VAdudListCtrl {
public:
    int OnRClickMenu(CMenu& menu, int flags, NMITEMACTIVATE* item, const char* text, int command) override;
    std::string_view typeName() const override { return "CPointsListCtrl"; }

private:
    void changeType(int command);
    void calculPoints(int command);
    void compare();
    void blocOuControle(int command);
    void ajuste(int command);
    void efface();
};

class GEOMESURE_API CDialPoints : public CDialTable, public PageDePoints {
public:
    explicit CDialPoints(CWnd* parent = nullptr);
    CDialPoints(int templateId, CWnd* parent);
    ~CDialPoints() override;

    void Initialise();
    int OpenPoints(const char* path, int flags);
    int SavePoints(const char* path, int flags, CDialExportTopo* exportDefinition = nullptr);
    int OnAddOpenPoints(int mode);
    void OnOpenPoints() { OnAddOpenPoints(0); }
    void OnAddOtherPoints() { OnAddOpenPoints(1); }
    void OnSynchroPoints() { OnAddOpenPoints(257); }
    void OnSavePoints() { SavePoints(nullptr, 0); }
    void OnSaveAsPoints();
    void OnSaveTableAs();
    void OnEditPoints();
    void OnClosePoints();
    void OnBnClickedSauverTout();
    int UpdateDialog(int flags) override;
    static int _mListPointsUpdate(VAdudListCtrl& list, CDialDefAffichage& config, CLinesPoints* table);

    CLinesBuf* Table() const override;
    VAdudListCtrl& Liste() override { return m_ListPoints; }
    int ListId() const override { return IDC_LIST; }
    int Recharge() override { return OpenPoints(nullptr, 0); }
    CString Aide(int id) const override;
    // The theoretical points page of its main window.
    bool Theorique() const;
    bool EditionCellules() const override { return (m_ListPoints.m_nEditFlags & 1) != 0; }
    void RenommagePropre(const CLineBuf* remplace) override;

    void doDataExchange(ui::DataExchange& dx) override;
    std::string_view typeName() const override { return "CDialPoints"; }
    // The fixed-pitch font of the points lists' rows (made once).
    static ui::Font PoliceListe();

    CLinesPoints* m_pLinesPoints = nullptr;
    CPointsListCtrl m_ListPoints;

protected:
    // The list's rows drawn in the fixed-pitch font.
    LRESULT windowProc(unsigned message, WPARAM wParam, LPARAM lParam) override;

private:
    static constexpr int IDC_LIST = 1003;
    void construit();
    int ajoute(const char* path, int flags);
    void apresEcriture(const CString& path);
};
