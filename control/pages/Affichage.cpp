// The template's pages, browser window and database (CModele.h).
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <random>

#include "control/modele/CModele.h"
#include "control/modele/Outils.h"
#include "control/objets/Confiance.h"
#include "control/pages/CMyDhtml.h"
#include "control/serveur/Ressources.h"
#include "fundal/console/console.h"
#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/system/DOS.h"
#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/sys/window.h"
#include "platform/web/BrowserWindow.h"
#include "platform/web/Page.h"
#include "widgal/db/Database.h"

namespace {

struct Parametres {
    int visible = 0, hauteur = 0, largeur = 0, modal = 0, closdb = 0, tete = 0;
};

// Reads "name=value" pairs separated by semicolons, names in any case and trimmed of spaces.
// "Visible=1; height=300" gives visible 1 and hauteur 300, the rest staying 0. A value that is not
// a number reads as 0, a pair without "=" is skipped, and the last of two equal names wins.
Parametres lisParametres(const char* texte)
{
    Parametres r;
    std::string t = texte ? texte : "";
    std::size_t debut = 0;
    while (debut <= t.size()) {
        std::size_t fin = t.find(';', debut);
        if (fin == std::string::npos) fin = t.size();
        const std::string paire = t.substr(debut, fin - debut);
        const std::size_t egal = paire.find('=');
        if (egal != std::string::npos) {
            std::string nom = paire.substr(0, egal);
            while (!nom.empty() && nom.back() == ' ') nom.pop_back();
            while (!nom.empty() && nom.front() == ' ') nom.erase(0, 1);
            const int v = std::atoi(paire.c_str() + egal + 1);
            if (sys::equalsNoCase(nom, "Visible")) r.visible = v;
            else if (sys::equalsNoCase(nom, "Height")) r.hauteur = v;
            else if (sys::equalsNoCase(nom, "WIDTH")) r.largeur = v;
            else if (sys::equalsNoCase(nom, "MODAL")) r.modal = v;
            else if (sys::equalsNoCase(nom, "CLOSDB")) r.closdb = v;
            else if (sys::equalsNoCase(nom, "TETE")) r.tete = v;
            // OptNav is read and not used.
        }
        debut = fin + 1;
    }
    return r;
}

// "~DialHtm<hex>.html" in C:\temp, made by exclusive create; "" when no
// name could be had.
std::string fichierTemporaire(const std::string& contenu)
{
    const std::string dossier = "C:\\temp";
    sys::createDirectories(dossier);
    std::random_device alea;
    for (int essai = 0; essai < 100; ++essai) {
        char nom[64];
        std::snprintf(nom, sizeof nom, "\\~DialHtm%04X.html", static_cast<unsigned>(alea() & 0xFFFF));
        const std::string chemin = dossier + nom;
        // O_EXCL makes the open fail if the name is taken, so an existing file is never
        // overwritten; only that failure is worth another name.
        const int fd = ::open(sys::hostPath(chemin).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return {};
        }
        std::size_t fait = 0;
        // write may take part of the text only, so it goes on from what is done. A file left
        // incomplete is deleted below rather than shown.
        while (fait < contenu.size()) {
            const ssize_t n = ::write(fd, contenu.data() + fait, contenu.size() - fait);
            if (n <= 0) break;
            fait += static_cast<std::size_t>(n);
        }
        ::close(fd);
        if (fait != contenu.size()) {
            sys::deleteFile(chemin);
            return {};
        }
        return chemin;
    }
    return {};
}

// The folder of CodeCommun.src, ending with a backslash.
std::string dossierCodeCommun()
{
    char buf[1001] = {};
    gets_ini("TAVIK", "GENERAL", "LR", "DIRMODELE", buf, 1000);
    std::string d = buf;
    // Only the first folder of the list is used: "C:\m1;C:\m2" gives "C:\m1\". Too short a value
    // falls back to the ACCESS folder under DirRef, so d is not empty when its last character is
    // read.
    d = d.substr(0, d.find(';'));
    if (d.size() < 2) d = std::string(pvg->DirRef) + "ACCESS\\";
    if (d.back() != '\\') d += '\\';
    return d;
}

// tete is a set of bits: 1 makes the two script objects, 2 adds CodeCommun.src, 4 adds the Cnxn
// variable. Bits 2 and 4 count only with bit 1, since Cnxn calls tavikHtml: 3 gives objects and
// common code, 6 gives nothing.
std::string blocScripts(int tete)
{
    if (!(tete & 1)) return {};
    std::string s = "<script>\r\nvar tavik = new ActiveXObject(\"TAVIK.TavikCtrl.1\");\r\n"
                    "var tavikHtml = new ActiveXObject(\"tavik.Html\");\r\n";
    if (tete & 4) s += "var Cnxn = tavikHtml.GetCon() ;\r\n";
    s += "</script>";
    // A page reaches a file by its address, not by a drive path.
    if (tete & 2) s += "<script src=\"" + web::addressOf(dossierCodeCommun() + "CodeCommun.src") + "\"></script>";
    return s;
}

// Deletes the temporary file on every way out; the page it held is no
// longer one the suite wrote.
struct Temporaire {
    std::string chemin;
    ~Temporaire()
    {
        if (chemin.empty()) return;
        // Withdrawn first: pageEcrite finds its entry by the real path, which can no longer be
        // resolved once the file is deleted.
        pageEcrite(chemin, false);
        sys::deleteFile(chemin);
    }
};

// Counts the page runs in progress on a template. LoadHtml reads the count so as not to delete a
// template that an outer run is still using.
struct Occupe {
    CModele* m;
    explicit Occupe(CModele* modele) : m(modele) { ++m->m_nOccupe; }
    ~Occupe() { --m->m_nOccupe; }
};

}  // namespace

void SupprimePage::operator()(CMyDhtml* page) const { delete page; }

// The window is told to quit before its object goes, so that letting go of the object also closes
// the browser.
void SupprimeNavigateur::operator()(web::BrowserWindow* navigateur) const
{
    if (!navigateur) return;
    navigateur->quit();
    delete navigateur;
}

// Makes the template's own page window if there is no live one. It answers 1 even when the window
// could not be made, so callers must test m_pHtml.
int CModele::InitFichHtml()
{
    if (m_pHtml && m_pHtml->hwnd()) return 1;
    m_pHtml.reset();
    AFX_MANAGE_STATE(TavikModuleState());
    std::unique_ptr<CMyDhtml, SupprimePage> page(new CMyDhtml(this));
    if (!page->createModeless(0, false)) return 1;
    // Stored only once the window exists, and before the wait, so m_pHtml already names the page
    // while Attend runs.
    m_pHtml = std::move(page);
    m_pHtml->Attend();
    return 1;
}

// Runs a script in the template's own page, made on demand. 0 means another language or no live
// page; a script that fails is only reported on the console and still answers 1.
int CModele::ExeScript(const char* script, const char* langage)
{
    const std::string l = langage ? langage : "";
    if (!sys::equalsNoCase(l, "javascript") && !sys::equalsNoCase(l, "jscript")) {
        mprint("****Probleme TavikOcx::CModele::ExeScript\n");
        return 0;
    }
    InitFichHtml();
    web::Page* page = m_pHtml ? m_pHtml->GetPage() : nullptr;
    if (!page || !page->alive()) return 0;
    if (com::failed(page->runScript(script ? script : ""))) mprint("****Probleme TavikOcx::CModele::ExeScript\n");
    return 1;
}

int CModele::LoadHtml(const char* fichier, const char* parametres)
{
    // chargeHtml has returned by the time the count is read, so its own Occupe is gone. In a
    // nested call the outer one still counts, and the deletion is left to it. The result is kept
    // in a local because the object may not be there afterwards; the caller must not touch it
    // either.
    const int r = chargeHtml(fichier, parametres);
    // Dropped from the table while its page ran: it goes now.
    if (m_bOrphelin && m_nOccupe == 0) delete this;
    return r;
}

// Finds or builds the page, then shows it according to MODAL: 0 with Visible in a window of its
// own, 0 without it in the hidden template page, 2 and other values as a modal dialog. Returns 0
// when there is no page to show, the dialog's result for the last kind, otherwise 1.
int CModele::chargeHtml(const char* fichier, const char* parametres)
{
    const Parametres prm = lisParametres(parametres);
    const std::string f = fichier ? fichier : "";
    Temporaire temporaire;
    std::string chemin;
    if (!f.empty() && (f[0] == '<' || f[0] == '*')) {
        std::string contenu;
        // After the leading "<" or "*", a second "<" means the argument is the page text itself;
        // otherwise the rest is a submodule's name. An unknown submodule gives an empty page.
        if (f.size() > 1 && f[1] == '<') {
            contenu = f;
        } else if (CSubModule* m = GetModule(f.c_str() + 1)) {
            // A submodule without a body tag of its own is a fragment and gets one around it,
            // scripts included.
            const bool corps = m->m_Format.find("<BODY") == std::string::npos &&
                               m->m_Format.find("<body") == std::string::npos;
            if (corps) contenu = "<BODY style=\"overflow:auto;\">";
            contenu += blocScripts(prm.tete);
            contenu += m->m_Format;
            if (corps) contenu += "</BODY>";
        }
        chemin = fichierTemporaire(contenu);
        if (chemin.empty()) return 0;
        // Handed over before the page is entered as written, so that the file is deleted on every
        // return from here on.
        temporaire.chemin = chemin;
        pageEcrite(chemin, true);
    } else {
        chemin = FindModele(f.c_str());
        if (chemin.empty()) return 0;
    }

    Occupe occupe(this);
    int resultat = 1;
    if (prm.modal == 0 && prm.visible) {
        AFX_MANAGE_STATE(TavikModuleState());
        CMyDhtml page(chemin.c_str(), DOS::GetMainThreadWindow(sys::getCurrentThreadId()), this);
        page.m_Hauteur = prm.hauteur;
        page.m_Largeur = prm.largeur;
        page.m_Visible = prm.visible;
        // Bit 2 makes the dialog's OnCancel close the database.
        if (prm.closdb) page.m_Mode |= 2;
        if (page.createModeless(page.parentWindow(), false)) page.Attend();
    } else if (prm.modal == 0) {
        InitFichHtml();
        if (m_pHtml) {
            m_pHtml->Navigate(chemin);
            m_pHtml->Attend();
            web::Page* p = m_pHtml->GetPage();
            // The wait matters for a temporary page: its file is deleted when this method returns,
            // so the page should have finished loading. The number of turns is bounded, and a dead
            // page ends the wait at once.
            for (int cycle = 0; p && cycle < 50000 && p->alive() && p->readyState() != web::Complete; ++cycle) {
                sys::waitMessage(5);
                sys::Msg m;
                while (sys::peekMessage(m)) sys::dispatchMessage(m);
            }
        }
    } else if (prm.modal == 2) {
        // The browser's own modal page dialog, only when it already runs.
        if (web::browserProcess() != 0) {
            AFX_MANAGE_STATE(TavikModuleState());
            CMyDhtml page(chemin.c_str(), sys::getActiveWindow(), this);
            page.m_Hauteur = prm.hauteur > 0 ? prm.hauteur : 0;
            page.m_Largeur = prm.largeur > 0 ? prm.largeur : 0;
            page.m_Visible = sys::SW_SHOW;
            page.DoModal();
        }
        // Done even when no browser was running and no dialog was shown.
        if (prm.closdb) CloseDB();
    } else {
        // Over the desktop: a window without owner.
        ui::Hwnd parent = m_pModal ? m_pModal->hwnd() : m_pHtml ? m_pHtml->hwnd() : 0;
        AFX_MANAGE_STATE(TavikModuleState());
        CMyDhtml page(chemin.c_str(), parent, this);
        page.m_Hauteur = prm.hauteur;
        page.m_Largeur = prm.largeur;
        // A modal dialog left hidden could not be answered, so 0 or less becomes 1.
        page.m_Visible = prm.visible < 1 ? 1 : prm.visible;
        // Modal pages may nest: the inner one takes m_pModal, and the outer one must be back
        // before the inner page, a local, goes out of scope.
        CMyDhtml* const precedente = m_pModal;
        if (prm.closdb) {
            // Bit 4 makes OnCancel set bit 1 of m_Etat, which is cleared here so that it tells of
            // this dialog alone.
            page.m_Mode = 4;
            m_Etat = 0;
            m_pModal = &page;
        }
        resultat = static_cast<int>(page.DoModal());
        m_pModal = precedente;
        if (page.m_Mode & 4) {
            // Cancelled stays cancelled: ModeleCourant then replaces it.
            const std::uint32_t annule = m_Etat & 1;
            CloseModele(7);
            m_Etat |= annule;
        }
        if (prm.closdb) CloseDB();
    }
    return resultat;
}

// Shows a file in the template's browser window. An empty name or one starting with "=" takes the
// master's file; "=name" opens it in the window of that name. The answer is true even when no
// browser could be started.
bool CModele::IExplore(const char* fichier)
{
    m_pMaitre->CloseW();
    const std::string f = fichier ? fichier : "";
    std::string adresse = !f.empty() && f[0] != '=' ? f : m_pMaitre->m_strFichier;
    // A bare name is taken from the root of C: "a.html" becomes "C:\a.html".
    if (adresse.find_first_of("\\/") == std::string::npos) adresse = "C:\\" + adresse;
    // A window the user closed or that is hidden is dropped, and a new one is made below.
    if (m_pIE && (!m_pIE->alive() || !m_pIE->visible())) m_pIE.reset();
    if (!m_pIE) {
        m_pIE.reset(new web::BrowserWindow());
        if (!m_pIE->alive()) {
            m_pIE.reset();
            return true;
        }
        m_pIE->setVisible(true);
    }
    if (f.empty() || f[0] != '=') {
        m_pIE->navigate(adresse);
        m_pIE->setVisible(true);
        MyForegroundWindow(m_pIE->handle());
    } else {
        std::string cible = f.substr(1);
        // A lone "=" names the window after the file.
        if (cible.empty()) cible = DOS::GetPName(adresse.c_str(), "N");
        web::Page* p = m_pIE->page();
        if (p && web::isLocalAddress(p->address())) {
            m_pIE->navigate(adresse, cible);
        } else if (p) {
            // A window that shows no page of the suite may not open one: it
            // becomes the target itself.
            m_pIE->navigate(adresse);
            m_pIE->waitReady(30000);
            std::string nom;
            // Each byte is written as an escape, "ab" giving "\x61\x62", so a quote or backslash
            // in the name cannot end the script's string. The unsigned type keeps bytes above 127
            // to two digits.
            for (unsigned char c : cible) {
                char h[8];
                std::snprintf(h, sizeof h, "\\x%02x", c);
                nom += h;
            }
            p->runScript("window.name = \"" + nom + "\"");
        }
    }
    return true;
}

bool CModele::CloseIExplore()
{
    m_pIE.reset();
    return true;
}

// Replaces the current connection. An empty name or one starting with "*" passes an empty name
// with option 6. True is returned whatever the outcome, and $DATABASE is updated either way.
bool CModele::OpenDB(const char* nomDonne)
{
    if (m_pCon) {
        try {
            m_pCon->close();
        } catch (...) {
        }
        m_pCon.reset();
    }
    const std::string nom = nomDonne ? nomDonne : "";
    Database base;
    const bool choix = nom.empty() || nom[0] == '*';
    m_pCon = base.OpenDB(choix ? "" : nom.c_str(), choix ? 6 : 0, db::adUseClient);
    NomDatabase();
    return true;
}

bool CModele::CloseDB()
{
    if (m_pCon) {
        // An error on closing is swallowed so that $DATABASE is still refreshed.
        try {
            m_pCon->close();
        } catch (...) {
        }
    }
    NomDatabase();
    return true;
}

CString CModele::NomDatabase()
{
    std::string nom;
    if (m_pCon) {
        const std::string c = m_pCon->connectionString();
        // Searching without the first letter matches both "Source=" and "source=". In "Data
        // Source=C:\b.mdb;Mode=1" it is found at 6, the value starts at 12 and the semicolon is at
        // 20, so 20 - 6 - 6 = 8 characters are taken. Without the key the whole string serves as
        // the name.
        const std::size_t k = c.find("ource=");
        if (k == std::string::npos) {
            nom = c;
        } else {
            const std::size_t fin = c.find(';', k + 6);
            nom = c.substr(k + 6, fin == std::string::npos ? std::string::npos : fin - k - 6);
        }
    }
    SetStr("$DATABASE", nom.c_str());
    return nom;
}
