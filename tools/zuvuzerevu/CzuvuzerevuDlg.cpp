/*
 * Turns button clicks, dropped files and batch lines into work on dictionary files. A drop reads
 * the controls through Valeurs, reloads the word and exclusion lists into m_Trad, collects new
 * pieces and rewrites the word list if it grew. A batch file works on the same m_Trad but takes
 * its folders and kind from its own lines, so SETDIR comes before LOADDICO, and LOADDICO before
 * MAJDICO and TRANSLATE. The sorts work on the file alone, not on the lists in memory. Progress
 * goes to the log box through Log, which m_Trad also calls.
 */
#include "tools/zuvuzerevu/CzuvuzerevuDlg.h"

#include <cstdio>
#include <cstring>

#include "fundal/console/console.h"
#include "fundal/settings/settings.h"
#include "fundal/strings/MyPCharArray.h"
#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"
#include "fundal/system/services.h"
#include "platform/sys/encoding.h"
#include "platform/sys/env.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DropFiles.h"
#include "tools/zuvuzerevu/Aide.h"
#include "widgal/dbwidgets/CMyFileDialog.h"
#include "widgal/sort/CTri.h"

namespace zuvuzerevu {

namespace {

std::string dossierReference()
{
    char local[261] = {}, ref[261] = {};
    tavik_32(local, ref);
    std::string r = ref;
    // The callers append names such as "DICO\" directly, so the '\' has to be there; an empty
    // reference stays empty and gives relative paths.
    if (!r.empty() && r.back() != '\\') r += '\\';
    return r;
}

std::string avecBarre(std::string d)
{
    // Two characters or fewer stay as they are, so an empty folder does not turn into the root "\"
    // and "C:" still means the drive's current folder. "C:\dico" becomes "C:\dico\".
    if (d.size() > 2 && d.back() != '\\') d += '\\';
    return d;
}

ui::DialogTemplate modeleAbout()
{
    return ui::dialogTemplate(IDD_ABOUTBOX, "À propos de zuvuzerevu", 170, 62, ui::kModalDialogStyle,
                              {ui::label(-1, "zuvuzerevu version 1.0", 40, 10, 119, 8),
                               ui::defPushButton(ui::IDOK, "OK", 113, 41, 50, 14)});
}

ui::DialogTemplate modele()
{
    using namespace ui;
    DialogTemplate t = dialogTemplate(
        IDD_ZUVUZEREVU_DIALOG, "zuvuzerevu", 420, 250, kModalDialogStyle | WS_MINIMIZEBOX,
        {label(-1, "Dico DIRECTORY :", 7, 9, 60, 8), editBox(IDC_DIR_DICO, 70, 7, 220, 12),
         label(-1, "Dico Filename :", 7, 25, 60, 8), editBox(IDC_NOM_DICO, 70, 23, 120, 12),
         comboBox(IDC_TYPE, 200, 23, 90, 100), comboBox(IDC_MODE, 7, 41, 283, 100),
         pushButton(IDC_BATCH, "Execute Batch File", 300, 7, 113, 14),
         groupBox(-1, "Sort Current Dico", 300, 25, 113, 50),
         pushButton(IDC_TRI_ASC, "ASC", 306, 37, 48, 14), pushButton(IDC_TRI_DSC, "DSC", 358, 37, 48, 14),
         pushButton(IDC_TRI_LASC, "Len ASC", 306, 55, 48, 14), pushButton(IDC_TRI_LDSC, "Len DSC", 358, 55, 48, 14),
         pushButton(IDC_AIDE_TXT, "Compile Fichier --.Txt to HELP FILE", 7, 60, 140, 14),
         pushButton(IDC_AIDE_HTM, "Fichiers *.HTM ou *.LST >> Fichier aide *.chm", 150, 60, 140, 14),
         pushButton(IDC_TEST, "TEST", 300, 80, 50, 14),
         editBox(IDC_LOG, 7, 100, 406, 125, ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL),
         defPushButton(IDOK, "END", 363, 229, 50, 14)});
    // Controls are reached by position: 4 is the first combo box, after two labels and two edit
    // boxes, so a control inserted before it shifts these indexes. The order of the kinds must
    // match the numbers of TypeFichier, since the selected index becomes m_Type: "Rc" is item 2
    // and ".RC" gives 2.
    t.controls[4].items = {"Nul", "Cpp", "Rc", "Mnu", "Lsp", "Dcl", "Wau"};
    t.controls[5].items = {"Complete Dico File (Drop .Cpp,.Mns...)", "Translate with ENG Dico File (Drop .Cpp,.Mns..)",
                           "Translate with FR Dico File (Drop .Cpp,.Mns..)"};
    t.exStyle |= WS_EX_ACCEPTFILES;
    return t;
}

// A line of the sorted dictionary.
struct LigneTri {
    std::size_t longueur;
    std::string texte;
};

// An 'L' in second place compares the lengths first and leaves the bytes to break ties; a leading
// 'D' negates the whole result, ties included. With "AL", "zz" comes before "abc" (4 bytes against
// 5, line end counted), and "DL" gives the reverse.
int compareLignes(const void* record, const void* cle, const void* param)
{
    const auto* a = static_cast<const LigneTri*>(record);
    const auto* b = static_cast<const LigneTri*>(cle);
    const char* mode = static_cast<const char*>(param);
    int r = 0;
    if (mode[0] && mode[1] == 'L' && a->longueur != b->longueur) r = a->longueur < b->longueur ? -1 : 1;
    if (r == 0) {
        const int c = a->texte.compare(b->texte);  // bytes as unsigned
        r = c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    return mode[0] == 'D' ? -r : r;
}

// The files of a pattern (folders left out), with their paths.
std::vector<std::string> fichiersDe(const std::string& motif)
{
    std::vector<std::string> out;
    const std::string plein = sys::fullPath(motif);
    const size_t sep = plein.rfind('\\');
    const std::string dossier = sep == std::string::npos ? std::string() : plein.substr(0, sep + 1);
    for (const sys::DirEntry& e : sys::findFiles(plein))
        if (!e.isDirectory) out.push_back(dossier + e.name);
    return out;
}

// A new file of the user's temporary folder for the size check.
std::string fichierTemporaire(std::string& erreur)
{
    std::string dossier = sys::getEnv("TEMP").value_or(sys::getEnv("TMP").value_or("C:\\TEMP"));
    dossier = avecBarre(dossier);
    sys::createDirectories(dossier);
    for (int n = 0; n < 1000; ++n) {
        // For process 1234 the first name tried is "$Dico-1234-0.txt"; the leading '$' also makes
        // CompleteDico pass over such a file.
        const std::string f = dossier + "$Dico-" + std::to_string(sys::processId()) + "-" + std::to_string(n) + ".txt";
        sys::File file;
        // Exclusive creation tests and creates in one step, so a file already there is not taken
        // over and the next number is tried.
        if (file.open(f, sys::File::Write | sys::File::Create | sys::File::Exclusive)) return f;
        // When no file of that name exists, the failure comes from the folder itself, and other
        // numbers would fail as well.
        if (!sys::fileExists(f)) break;
    }
    erreur = dossier;
    return {};
}

}  // namespace

CAboutDlg::CAboutDlg() : Dialog(modeleAbout()) {}

// The log callback and the handlers capture this; m_Trad is a member, so its callback goes away
// with the dialog it points to. Both folders start out the same, and a batch file separates them
// with SETDIR.
CzuvuzerevuDlg::CzuvuzerevuDlg() : Dialog(modele())
{
    m_DirDico = dossierReference() + "DICO\\";
    m_DirCible = m_DirDico;
    m_DernierTra = m_DirDico + "TRADUCTION.TRA";
    m_Trad.m_Log = [this](const std::string& t) { Log(t); };
    handleCommand(ui::IDOK, ui::BN_CLICKED, [this] { endDialog(ui::IDOK); });
    handleCommand(IDC_BATCH, ui::BN_CLICKED, [this] { ExecuteTra(); });
    handleCommand(IDC_TRI_ASC, ui::BN_CLICKED, [this] { TrieDico("A"); });
    handleCommand(IDC_TRI_DSC, ui::BN_CLICKED, [this] { TrieDico("D"); });
    handleCommand(IDC_TRI_LASC, ui::BN_CLICKED, [this] { TrieDico("AL"); });
    handleCommand(IDC_TRI_LDSC, ui::BN_CLICKED, [this] { TrieDico("DL"); });
    handleCommand(IDC_AIDE_TXT, ui::BN_CLICKED, [this] { CompileTexteAide(hwnd()); });
    handleCommand(IDC_AIDE_HTM, ui::BN_CLICKED, [this] { CompileSignets(hwnd()); });
    handleCommand(IDC_TEST, ui::BN_CLICKED, [this] { OnTest(); });
    handleMessage(ui::WM_DROPFILES, [this](ui::WParam drop, ui::LParam) -> ui::LResult {
        OnDropFiles(drop);
        return 0;
    });
    handleMessage(ui::WM_SYSCOMMAND, [this](ui::WParam cmd, ui::LParam l) -> ui::LResult {
        // Windows uses the low four bits of the command itself, so they are masked before the
        // comparison; 0x0010 has them at zero and can compare equal.
        if ((cmd & 0xfff0) == IDM_ABOUTBOX) {
            OnAbout();
            return 0;
        }
        return defaultProc(ui::WM_SYSCOMMAND, cmd, l);
    });
}

bool CzuvuzerevuDlg::onInitDialog()
{
    ui::Menu& systeme = systemMenu();
    systeme.appendItem(ui::MF_SEPARATOR);
    systeme.appendItem(ui::MF_STRING, IDM_ABOUTBOX, "&À propos de zuvuzerevu...");
    ui::setExStyle(hwnd(), ui::getExStyle(hwnd()) | ui::WS_EX_ACCEPTFILES);
    return Dialog::onInitDialog();
}

void CzuvuzerevuDlg::doDataExchange(ui::DataExchange& dx)
{
    Dialog::doDataExchange(dx);
    ui::ddxText(dx, IDC_DIR_DICO, m_DirDico);
    ui::ddxText(dx, IDC_NOM_DICO, m_NomDico);
    ui::ddxCBIndex(dx, IDC_TYPE, m_Type);
    ui::ddxCBIndex(dx, IDC_MODE, m_Mode);
}

void CzuvuzerevuDlg::Log(const std::string& texte)
{
    if (!isWindow()) return;
    ui::Edit(item(IDC_LOG)).replaceSel(texte);
}

// Must run after a change in the boxes and before the paths are used. "RIEN-CPP" in "C:\dico"
// gives "C:\dico\RIEN-CPP.txt" for the words and "C:\dico\RIEN-CPP-.txt" for the exclusions.
void CzuvuzerevuDlg::Valeurs()
{
    if (isWindow()) updateData(true);
    m_DirDico = avecBarre(m_DirDico);
    m_FicDico = m_DirDico + m_NomDico + ".txt";
    m_FicExclus = m_DirDico + m_NomDico + "-.txt";
}

void CzuvuzerevuDlg::OnDropFiles(ui::WParam drop)
{
    // The names are taken out before dragFinish, which frees the drop handle.
    const std::vector<std::string> fichiers = ui::droppedFiles(drop);
    ui::dragFinish(drop);
    TraiteFichiers(fichiers);
}

void CzuvuzerevuDlg::TraiteFichiers(const std::vector<std::string>& fichiers)
{
    Valeurs();
    char ligne[100];
    std::snprintf(ligne, sizeof ligne, "\r\n Traitement de(s) %d Fichiers sélectionnés \r\n", static_cast<int>(fichiers.size()));
    Log(ligne);
    // A combo box with nothing selected gives -1, which is treated as kind 0.
    m_Trad.m_Type = m_Type < 0 ? 0 : m_Type;
    // Both lists are read again from disk at each drop, so a sort or an edit made since the last
    // one is taken into account.
    ChargeDico(m_FicDico, m_Trad.m_Dico, true);
    ChargeDico(m_FicExclus, m_Trad.m_Exclus, true);
    int total = 0;
    for (const std::string& f : fichiers) {
        if (m_Type > 0 && TypeFichier(DOS::GetPName(f.c_str(), "E")) != m_Type) continue;
        total += m_Trad.CompleteDico(f);
    }
    // Written only when a piece was added, to the path ChargeDico put in entry 0, which is
    // m_FicDico here.
    if (total != 0 && !EcritDico(m_Trad.m_Dico)) Log("\r\nEcriture impossible de '" + m_FicDico + "'");
    Log("\r\nTraitement Terminé");
    if (isWindow()) MyForegroundWindow(hwnd());
}

void CzuvuzerevuDlg::TrieDico(const char* mode)
{
    Valeurs();
    Log(std::string("\r\nSort ") + mode + "  Dico:'" + m_FicDico + "'");
    std::string bytes;
    if (!sys::readFile(m_FicDico, bytes)) {
        Log(" Erreur d'ouverture");
        return;
    }
    std::vector<std::unique_ptr<LigneTri>> lignes;
    CTri tri(compareLignes);
    tri.param = mode;
    size_t i = 0;
    while (i < bytes.size()) {
        size_t j = bytes.find('\n', i);
        std::string l = bytes.substr(i, j == std::string::npos ? std::string::npos : j - i + 1);
        i = j == std::string::npos ? bytes.size() : j + 1;
        // A last line without a line end gets one, or it would run into the following line once
        // the sort moves it up.
        if (j == std::string::npos) l += "\r\n";
        // Members in braces are initialised from left to right, so the size is taken before l is
        // moved from. Each record has its own heap block, so the pointer given to tri stays valid
        // while the vector grows.
        auto r = std::make_unique<LigneTri>(LigneTri{l.size(), std::move(l)});
        tri.Insert(r.get(), 0, 1);
        lignes.push_back(std::move(r));
    }
    std::string sortie;
    tri.Rewind();
    while (const auto* r = static_cast<const LigneTri*>(tri.Next(nullptr))) sortie += r->texte;
    tri.Clear();
    if (!sys::replaceFile(m_FicDico, sortie)) {
        Log(" Erreur d'écriture");
        return;
    }
    Log(" Terminé");
}

void CzuvuzerevuDlg::ExecuteTra()
{
    CMyFileDialog d(1, ".TRA", m_DernierTra.c_str(), OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                    "Fichiers Traduction|*.TRA|Tous|*.*||");
    d.setParentWindow(hwnd());
    if (d.DoModal() != ui::IDOK) return;
    m_DernierTra = d.GetPathName();
    ExecuteTraFichier(m_DernierTra);
}

// The lines share state: the folders of SETDIR serve the next LOADDICO, whose lists and kind serve
// the MAJDICO and TRANSLATE lines after it. m_DirDico changes here without its edit box, and the
// next Valeurs takes the box's text back.
void CzuvuzerevuDlg::ExecuteTraFichier(const std::string& fichier)
{
    std::vector<std::string> lignes;
    if (!LitLignes(fichier, lignes)) return;
    for (const std::string& ligne : lignes) {
        const std::vector<std::string> champs = DecoupeTra(ligne);
        if (champs.empty() || champs[0].empty() || champs[0][0] == '\'') continue;
        const std::string& c = champs[0];
        const auto champ = [&](size_t k) { return k < champs.size() ? champs[k] : std::string(); };
        if (c == "SETDIR") {
            m_DirDico = avecBarre(champ(1));
            m_DirCible = avecBarre(champ(2));
            Log("\r\n" + c + " ; Directory Dico: '" + m_DirDico + "' >> '" + m_DirCible + "' ");
        } else if (c == "LOADDICO") {
            const std::string nom = champ(1);
            m_FicDico = m_DirDico + nom + ".TXT";
            ChargeDico(m_FicDico, m_Trad.m_Dico, true);
            ChargeDico(m_DirDico + nom + "-.TXT", m_Trad.m_Exclus, true);
            ChargeDico(m_DirCible + nom + ".TXT", m_Trad.m_Cible, true);
            // Both sizes count entry 0, the path, so a target file that cannot be read gives 1.
            // Unequal sizes mean that words and translations may be paired wrongly; the batch
            // still goes on after the message.
            if (m_Trad.m_Dico.size() != m_Trad.m_Cible.size()) {
                std::string erreur;
                const std::string f = fichierTemporaire(erreur);
                std::string bytes;
                const size_t n = std::min(m_Trad.m_Dico.size(), m_Trad.m_Cible.size());
                // Starts at 0, so the first line written shows the two paths, and stops with the
                // shorter list.
                for (size_t k = 0; k < n; ++k) {
                    char num[16];
                    std::snprintf(num, sizeof num, "%-5d", static_cast<int>(k));
                    bytes += std::string(num) + "  :" + m_Trad.m_Dico[k] + " >> " + m_Trad.m_Cible[k] + " \r\n";
                }
                if (!f.empty() && sys::replaceFile(f, bytes))
                    mMessageBox(0, "", "Attention Les dicos:%s et %s n'ont pas la meme taille ; Voir '%s'",
                                m_Trad.m_Dico[0].c_str(), m_Trad.m_Cible[0].c_str(), f.c_str());
                else
                    mMessageBox(0, "", "Attention Les dicos:%s et %s n'ont pas la meme taille (pas de fichier écrit dans '%s')",
                                m_Trad.m_Dico[0].c_str(), m_Trad.m_Cible[0].c_str(), erreur.c_str());
            }
            // The field is an extension with its dot: ".RC" gives 2, while "RC" is not recognised
            // and gives 0.
            m_Trad.m_Type = TypeFichier(champ(2));
            Log("\r\n" + c + " ; Charge les Dicos : '" + m_FicDico + "' ");
        } else if (c == "MAJDICO") {
            int n = 0;
            for (const std::string& f : fichiersDe(champ(1))) n += m_Trad.CompleteDico(f);
            if (n != 0 && !EcritDico(m_Trad.m_Dico)) Log("\r\nEcriture impossible de '" + m_Trad.m_Dico[0] + "'");
        } else if (c == "TRANSLATE") {
            for (const std::string& f : fichiersDe(champ(1))) m_Trad.TraduitFichier(f, CibleTraduction(champ(2), f));
        } else if (c == "XCOPY") {
            mshell(("XCOPY.exe " + champ(1)).c_str(), 1, 0);
        }
    }
}

void CzuvuzerevuDlg::OnTest()
{
    DOS::Aide(nullptr, "tavik_poly.htm#id_P3D_poly.htm", 0);
    DOS::Aide(nullptr, "id_P3D_poly.htm", 2);
    DOS::Aide(nullptr, "DIAL_TopoParams", 2);
}

void CzuvuzerevuDlg::OnAbout()
{
    CAboutDlg a;
    a.setParentWindow(hwnd());
    a.doModal();
}

int CzuvuzerevuApp::InitInstance()
{
    CzuvuzerevuDlg dlg;
    dlg.doModal();
    return 0;
}

}  // namespace zuvuzerevu
