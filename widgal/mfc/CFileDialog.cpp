#include "widgal/mfc/CFileDialog.h"

#include <algorithm>

#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/paths.h"
#include "platform/ui/Controls.h"
#include "widgal/widgets/Ressources.h"

namespace {

bool nomRefuse(const std::string& name, int max)
{
    if (static_cast<int>(name.size()) >= max) return true;
    for (const unsigned char c : name)
        if (c < 32 || c == '<' || c == '>' || c == '|' || c == '"') return true;
    return false;
}

bool absolu(const std::string& p)
{
    return (p.size() > 1 && p[1] == ':') || (!p.empty() && p[0] == '\\');
}

std::string sansFin(std::string p)
{
    while (p.size() > 3 && p.back() == '\\') p.pop_back();
    return p;
}

std::string joint(const std::string& folder, const std::string& name)
{
    return folder.empty() || folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

}  // namespace

// The child dialog of an Explorer template: its controls belong to the file
// dialog, which handles their commands, notifications and keys.
class __attribute__((visibility("hidden"))) CFileDialog::Modele : public ui::Dialog {
public:
    Modele(ui::DialogTemplate t, CFileDialog& owner) : Dialog(std::move(t)), m_Owner(owner) {}
    bool onInitDialog() override { return false; }
    void onOK() override { m_Owner.onOK(); }
    void onCancel() override { m_Owner.onCancel(); }
    bool onCommand(int id, unsigned code, ui::Hwnd control) override { return m_Owner.onCommand(id, code, control); }
    bool onNotify(const ui::NmHdr& header, LRESULT* result) override { return m_Owner.onNotify(header, result); }
    bool preTranslateMessage(sys::Msg&) override { return false; }
    std::string_view typeName() const override { return "CFileDialogModele"; }

private:
    CFileDialog& m_Owner;
};

CFileDialog::CFileDialog(int openFileDialog, const char* defaultExtension, const char* fileName, std::uint32_t flags,
                         const char* filter, CWnd* parent, std::uint32_t)
    : Dialog(widgalTemplate(IDD_FICHIER), parent ? parent->hwnd() : 0), m_bOpenFileDialog(openFileDialog)
{
    m_ofn.Flags = flags;
    m_szFileName = fileName ? fileName : "";
    m_strDefExt = defaultExtension ? defaultExtension : "";
    std::string f = filter ? filter : "";
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (from < f.size()) {
        const std::size_t bar = f.find('|', from);
        parts.push_back(f.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
        if (bar == std::string::npos) break;
        from = bar + 1;
    }
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
        if (!parts[i].empty()) m_Filtres.emplace_back(parts[i], parts[i + 1]);
    if (!openFileDialog) dialogTemplate().title = "Enregistrer sous";
}

CFileDialog::~CFileDialog() = default;

std::intptr_t CFileDialog::DoModal()
{
    m_nError = 0;
    m_Reponses.clear();
    if (nomRefuse(m_szFileName, m_ofn.nMaxFile)) {
        m_nError = FNERR_INVALIDFILENAME;
        return 0;
    }
    // The standard template, grown by the child template below it.
    ui::DialogTemplate base = widgalTemplate(IDD_FICHIER);
    if (!m_ofn.lpstrTitle.empty()) base.title = m_ofn.lpstrTitle;
    else base.title = dialogTemplate().title;
    m_Modele = ui::DialogTemplate{};
    m_nModeleY = base.cy;
    const HINSTANCE module = m_ofn.hInstance ? m_ofn.hInstance : AfxGetResourceHandle();
    if ((m_ofn.Flags & OFN_ENABLETEMPLATE) && m_ofn.lpTemplateName && module->FindTemplate(m_ofn.lpTemplateName, m_Modele)) {
        m_Modele.style = (m_Modele.style & ~(ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU | ui::WS_THICKFRAME |
                                             ui::DS_MODALFRAME)) |
                         ui::WS_CHILD | ui::WS_VISIBLE;
        m_Modele.x = 0;
        m_Modele.y = base.cy;
        base.cx = std::max(base.cx, m_Modele.cx);
        base.cy += m_Modele.cy;
    }
    setTemplate(base);
    m_bInitDone = false;
    const std::intptr_t r = Dialog::doModal();
    m_bInitDone = false;
    return r == ui::IDOK ? ui::IDOK : r < 0 ? -1 : ui::IDCANCEL;
}

std::vector<std::string> CFileDialog::Motifs() const
{
    std::string all = m_strMotif;
    if (all.empty() && !m_Filtres.empty()) {
        const int i = std::clamp(m_ofn.nFilterIndex, 1, static_cast<int>(m_Filtres.size())) - 1;
        all = m_Filtres[static_cast<std::size_t>(i)].second;
    }
    if (all.empty()) all = "*.*";
    std::vector<std::string> out;
    std::size_t from = 0;
    while (from <= all.size()) {
        const std::size_t semi = all.find(';', from);
        const std::string p = all.substr(from, semi == std::string::npos ? std::string::npos : semi - from);
        if (!p.empty()) out.push_back(p);
        if (semi == std::string::npos) break;
        from = semi + 1;
    }
    return out;
}

void CFileDialog::Remplir()
{
    ui::ListBox list(item(IDC_FICHIERS));
    list.resetContent();
    setItemText(IDC_DOSSIER, m_strDossier);
    if (m_strDossier.size() > 3) list.addString("[..]");
    const std::vector<sys::DirEntry> entries = sys::findFiles(joint(m_strDossier, "*"));
    for (const sys::DirEntry& e : entries)
        if (e.isDirectory) list.addString("[" + e.name + "]");
    const std::vector<std::string> motifs = Motifs();
    for (const sys::DirEntry& e : entries) {
        if (e.isDirectory) continue;
        if (std::any_of(motifs.begin(), motifs.end(), [&](const std::string& m) { return sys::matchesWildcard(e.name, m); }))
            list.addString(e.name);
    }
}

void CFileDialog::Ouvre(const std::string& folder)
{
    m_strDossier = sansFin(folder);
    Remplir();
    if (m_bInitDone) OnFileNameChange();
}

bool CFileDialog::onInitDialog()
{
    m_pModele.reset();
    if (!m_Modele.controls.empty() || m_Modele.cx > 0) {
        m_pModele = std::make_unique<Modele>(m_Modele, *this);
        if (!m_pModele->createModeless(hwnd_, true)) m_pModele.reset();
    }
    Dialog::onInitDialog();
    OnInitDialog();
    if (!m_ofn.lpstrTitle.empty()) setText(m_ofn.lpstrTitle);
    ui::ComboBox types(item(IDC_TYPES));
    for (const auto& [description, patterns] : m_Filtres) types.addString(description);
    if (!m_Filtres.empty()) types.setCurSel(std::clamp(m_ofn.nFilterIndex, 1, static_cast<int>(m_Filtres.size())) - 1);
    std::string folder = m_ofn.lpstrInitialDir;
    std::string name = m_szFileName;
    const std::size_t slash = name.find_last_of('\\');
    if (slash != std::string::npos) {
        folder = name.substr(0, slash + 1);
        name = name.substr(slash + 1);
    }
    if (folder.empty() || !sys::isDirectory(folder)) folder = sys::currentDirectory();
    setItemText(IDC_NOM_FICHIER, name);
    handleCommand(IDC_TYPES, ui::CBN_SELCHANGE, [this] {
        m_ofn.nFilterIndex = ui::ComboBox(item(IDC_TYPES)).curSel() + 1;
        m_strMotif.clear();
        Remplir();
        OnTypeChange();
    });
    handleCommand(IDC_FICHIERS, ui::LBN_SELCHANGE, [this] {
        const ui::ListBox list(item(IDC_FICHIERS));
        const std::vector<int> sel = list.selItems();
        const std::string t = sel.size() == 1 ? list.text(sel[0]) : std::string();
        setItemText(IDC_NOM_FICHIER, !t.empty() && t.front() != '[' ? t : std::string());
        OnFileNameChange();
    });
    handleCommand(IDC_FICHIERS, ui::LBN_DBLCLK, [this] {
        const ui::ListBox list(item(IDC_FICHIERS));
        const int i = list.curSel();
        if (i < 0) return;
        const std::string t = list.text(i);
        if (t.empty() || t.front() != '[') {
            setItemText(IDC_NOM_FICHIER, t);
            onOK();
            return;
        }
        setItemText(IDC_NOM_FICHIER, "");
        if (t == "[..]") {
            const std::size_t up = m_strDossier.find_last_of('\\');
            if (up != std::string::npos) Ouvre(m_strDossier.substr(0, up + 1));
        } else {
            Ouvre(joint(m_strDossier, t.substr(1, t.size() - 2)));
        }
    });
    Ouvre(folder);
    gotoControl(item(IDC_NOM_FICHIER));
    m_bInitDone = true;
    OnInitDone();
    return false;
}

void CFileDialog::onOK()
{
    const std::string name = itemText(IDC_NOM_FICHIER);
    m_Reponses.clear();
    if (name.empty()) {
        const ui::ListBox list(item(IDC_FICHIERS));
        for (const int i : list.selItems()) {
            const std::string t = list.text(i);
            if (!t.empty() && t.front() != '[') m_Reponses.push_back(joint(m_strDossier, t));
        }
        if (!(m_ofn.Flags & OFN_ALLOWMULTISELECT) && m_Reponses.size() > 1) m_Reponses.resize(1);
        if (m_Reponses.empty()) {
            send(WM_CANCELMODE);
            return;
        }
    } else if (name.find_first_of("*?") != std::string::npos) {
        if (send(WM_CANCELMODE) == 0 && ended()) return;
        const std::size_t slash = name.find_last_of('\\');
        if (slash != std::string::npos) {
            const std::string folder = absolu(name) ? name.substr(0, slash + 1) : joint(m_strDossier, name.substr(0, slash + 1));
            if (!sys::isDirectory(folder)) return;
            m_strMotif = name.substr(slash + 1);
            setItemText(IDC_NOM_FICHIER, m_strMotif);
            Ouvre(folder);
            return;
        }
        m_strMotif = name;
        Remplir();
        return;
    } else {
        std::string path = absolu(name) ? name : joint(m_strDossier, name);
        if (sys::isDirectory(path)) {
            setItemText(IDC_NOM_FICHIER, "");
            Ouvre(path);
            return;
        }
        const std::size_t slash = path.find_last_of('\\');
        if (!m_strDefExt.empty() && path.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos)
            path += "." + m_strDefExt;
        if (slash != std::string::npos) {
            // A file of another folder: that folder is shown, the name kept.
            const std::string folder = path.substr(0, slash + 1);
            if (!sys::equalsNoCase(sansFin(folder), m_strDossier) && sys::isDirectory(folder)) {
                setItemText(IDC_NOM_FICHIER, path.substr(slash + 1));
                Ouvre(folder);
            }
        }
        if (nomRefuse(path, m_ofn.nMaxFile)) {
            sys::messageBox(hwnd_, path + "\nLe nom de fichier n'est pas valide.", text(), sys::MB_OK);
            return;
        }
        m_Reponses.push_back(path);
    }
    for (const CString& p : m_Reponses) {
        if (m_bOpenFileDialog && (m_ofn.Flags & OFN_FILEMUSTEXIST) && !sys::fileExists(p)) {
            sys::messageBox(hwnd_, p + "\nFichier introuvable.\nVérifiez le nom du fichier.", text(), sys::MB_OK);
            m_Reponses.clear();
            return;
        }
        if (!m_bOpenFileDialog && (m_ofn.Flags & OFN_OVERWRITEPROMPT) && sys::fileExists(p) &&
            sys::messageBox(hwnd_, p + " existe déjà.\nVoulez-vous le remplacer ?", text(), sys::MB_YESNO) != sys::IDYES) {
            m_Reponses.clear();
            return;
        }
    }
    const CString avant = m_szFileName;
    m_szFileName = m_Reponses.front();
    if (OnFileNameOK() != 0) {
        m_szFileName = avant;
        m_Reponses.clear();
        return;
    }
    endDialog(ui::IDOK);
}

LRESULT CFileDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return Dialog::windowProc(message, wParam, lParam);
}

CString CFileDialog::GetPathName() const
{
    if (!hwnd_ || ended()) return m_szFileName;
    const std::string name = itemText(IDC_NOM_FICHIER);
    if (name.empty()) return m_strDossier.empty() || m_strDossier.back() == '\\' ? m_strDossier : m_strDossier + "\\";
    return absolu(name) ? name : joint(m_strDossier, name);
}

std::vector<CString> CFileDialog::GetPathNames() const
{
    return m_Reponses.empty() && !m_szFileName.empty() ? std::vector<CString>{m_szFileName} : m_Reponses;
}

CString CFileDialog::GetFileName() const
{
    const std::size_t slash = m_szFileName.find_last_of('\\');
    return slash == std::string::npos ? m_szFileName : m_szFileName.substr(slash + 1);
}

CString CFileDialog::GetFileExt() const
{
    const CString name = GetFileName();
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? CString() : name.substr(dot + 1);
}

CString CFileDialog::GetFileTitle() const
{
    const CString name = GetFileName();
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

CString CFileDialog::GetFolderPath() const
{
    return m_strDossier;
}
