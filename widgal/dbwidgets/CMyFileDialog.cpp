#include "widgal/dbwidgets/CMyFileDialog.h"

#include "widgal/db/Database.h"
#include "widgal/widgets/Ressources.h"

namespace {

// The file dialog of Database::GetConnectString: an open dialog, explorer
// style, with overwrite prompt; 1 and the path chosen when confirmed.
int choixFichier(CString& path, const char* defaultExtension, const char* filter)
{
    CMyFileDialog dlg(1, defaultExtension, path.c_str(), OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, filter);
    if (dlg.DoModal() != ui::IDOK) return 0;
    path = dlg.GetPathName();
    return 1;
}

const bool g_Installe = (Database::s_ChoixFichier = &choixFichier, true);

}  // namespace

CMyFileDialog::CMyFileDialog(int openFileDialog, const char* defaultExtension, const char* fileName,
                             std::uint32_t flags, const char* filter, CWnd* parent, std::uint32_t structSize)
    : CFileDialog(openFileDialog, defaultExtension, fileName, flags, filter, parent, structSize)
{
}

std::intptr_t CMyFileDialog::DoModal()
{
    (void)g_Installe;
    std::intptr_t r = CFileDialog::DoModal();
    if (r != ui::IDOK && (r == -1 || CommDlgExtendedError() != 0)) {
        m_szFileName.clear();
        r = CFileDialog::DoModal();
    }
    if (m_nFolderMode == 2) {
        m_szFileName = m_strFolder.substr(0, 260);
        m_Reponses.assign(1, m_szFileName);
        return ui::IDOK;
    }
    return r;
}

LRESULT CMyFileDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == ui::WM_SHOWWINDOW) {
        sys::setForegroundWindow(hwnd_);
    } else if (message == WM_CANCELMODE && m_nFolderMode != 0) {
        const CString name = itemText(IDC_NOM_FICHIER);
        if (name.empty() || name.find('*') != std::string::npos) {
            m_strFolder = GetFolderPath();
            if (m_strFolder.empty() || m_strFolder.back() != '\\') m_strFolder += '\\';
            m_nFolderMode = 2;
            post(ui::WM_COMMAND, ui::IDCANCEL, 0);
            return 0;
        }
    }
    return CFileDialog::WindowProc(message, wParam, lParam);
}
