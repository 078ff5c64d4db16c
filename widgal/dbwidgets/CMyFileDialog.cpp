#include "widgal/dbwidgets/CMyFileDialog.h"

#include <cstring>

#include "fundal/system/DOS.h"
#include "platform/sys/files.h"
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

// The folder chooser of DOS::GetFolder: the file dialog in folder mode,
// listing folders only; the folder shown when OK is pressed with no name,
// or the folder of a name typed. 1 and the folder (without a trailing
// backslash, but for a drive's root) when one was chosen and fits.
int choixDossier(sys::Hwnd owner, const char* initial, const char* title, char* result, int size)
{
    CMyFileDialog dlg(1, nullptr, nullptr, OFN_EXPLORER | OFN_HIDEREADONLY, "Dossiers|.||");
    dlg.setParentWindow(owner);
    dlg.m_nFolderMode = 1;
    if (initial) dlg.m_ofn.lpstrInitialDir = initial;
    if (title) dlg.m_ofn.lpstrTitle = title;
    if (dlg.DoModal() != ui::IDOK) return 0;
    std::string dossier = dlg.m_nFolderMode == 2 ? dlg.m_strFolder : dlg.GetPathName();
    if (!sys::isDirectory(dossier)) dossier = DOS::GetPName(dossier.c_str(), "UR");
    while (dossier.size() > 3 && dossier.back() == '\\') dossier.pop_back();
    if (dossier.empty() || static_cast<int>(dossier.size()) >= size || !sys::isDirectory(dossier)) return 0;
    std::memcpy(result, dossier.c_str(), dossier.size() + 1);
    return 1;
}

const bool g_Installe = (Database::s_ChoixFichier = &choixFichier, true);

// Installed when this library is loaded, as the pop-up menus are.
struct Installe {
    Installe()
    {
        if (!g_ChoixDossier) g_ChoixDossier = choixDossier;
    }
} g_installeDossier;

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
