// CMyFileDialog: the suite's file dialog: CFileDialog brought to the
// foreground when shown, run again with an empty name when the initial
// name is refused, and able to choose a folder (m_nFolderMode 1: OK with
// an empty or wildcard name answers the folder shown, with a trailing
// backslash, as the path).
#pragma once

#include "widgal/api.h"
#include "widgal/mfc/CFileDialog.h"

class WIDGAL_API CMyFileDialog : public CFileDialog {
public:
    CMyFileDialog(int openFileDialog, const char* defaultExtension = nullptr, const char* fileName = nullptr,
                  std::uint32_t flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
                  CWnd* parent = nullptr, std::uint32_t structSize = 0);

    std::intptr_t DoModal() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    std::string_view typeName() const override { return "CMyFileDialog"; }

    int m_nFolderMode = 0;  // 0 files; 1 a folder may be chosen; 2 a folder was chosen
    CString m_strFolder;    // the folder chosen, ending with '\'
};
