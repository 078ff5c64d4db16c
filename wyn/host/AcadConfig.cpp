/*
 * Sets up the host for the product: system variables, registry keys of the profile, folders and
 * menus. The commands VEK and VEKLITE pass a bit mask to acad_config, which narrows it by a stored
 * setting and by the kind of profile in use, then runs the registry, variable, folder and menu
 * steps in that order. The steps share the next free place on the menu bar, reset at the start of
 * each run. File dialogs are turned off around them, so that menu commands take their file names
 * from the command list. SMENU stands apart and just opens a popup menu.
 */
#include "wyn/host/AcadConfig.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/system/DOS.h"
#include "platform/cad/Application.h"
#include "platform/cad/Automation.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Menus.h"
#include "platform/cad/Profiles.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/SysVars.h"
#include "platform/com/Dispatch.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/registry.h"
#include "platform/cad/Editor.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/host/EnvoiMenus.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"

// 1000 means "not read yet": acad_config then replaces it with the FlagMajVek setting, or with all
// bits set when that is absent.
int masque_reglages = 1000;

namespace {

// The cast to unsigned char matters: toupper is undefined for the negative values that accented
// bytes give where char is signed.
std::string majuscules(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
// Lowers by code page 1252, so accented letters in folder names also compare equal whatever their
// case.
std::string minuscules(std::string s)
{
    for (char& c : s) c = static_cast<char>(sys::lowerCp1252(static_cast<unsigned char>(c)));
    return s;
}

std::string profil_courant()
{
    std::u16string p;
    if (!cad::getVarString(u"CPROFILE", p)) p = cad::currentProfile();
    return sys::fromUtf16(p);
}

// A command run with its values; the host's status.
int commande(const char16_t* nom, const std::string* texte = nullptr, const int* entier = nullptr)
{
    // The chain's order is the order in which the command reads its input: its name, then the
    // text, then the integer.
    cad::ResBuf* liste = cad::newRbString(cad::RTSTR, nom);
    if (texte) cad::rbAppend(liste, cad::newRbString(cad::RTSTR, sys::toUtf16(*texte)));
    if (entier) cad::rbAppend(liste, cad::rbShort(cad::RTSHORT, static_cast<int16_t>(*entier)));
    const int r = cad::commandList(liste);
    // One call frees the whole chain, since the values were appended to its head.
    cad::relRb(liste);
    return r;
}

bool groupe_charge(const char16_t* nom) { return cad::menuGroup(nom) != nullptr; }

// A file as written, else along the support path; "" when none.
std::string trouve(const std::string& nom, bool chemin_support)
{
    if (sys::fileExists(nom) && !sys::isDirectory(nom)) return nom;
    return chemin_support ? cad::findSupportFile(nom) : std::string();
}

// The text setting of "TAVIK" section "ACAD" (stores L then R); "" when absent.
std::string reglage(const char* cle, const char* nom = "TAVIK", const char* section = "ACAD",
                    const char* lettres = "LR")
{
    char texte[5001] = "";
    // An empty setting and an absent one both come back as "", and callers treat either as "leave
    // alone".
    return gets_ini(nom, section, lettres, cle, texte, sizeof texte) > 0 ? std::string(texte) : std::string();
}

// Returns true when it wrote, which passe_registre adds up as one change. sans_casse suits values
// whose case does not matter, so that a mere difference of case triggers no new pass.
bool ecrit_si_different(sys::RegKey& cle, const char* nom, const std::string& valeur, bool sans_casse)
{
    std::string actuel;
    cle.getString(nom, actuel);
    if (sans_casse ? sys::equalsNoCase(actuel, valeur) : actuel == valeur) return false;
    cle.setString(nom, valeur);
    return true;
}

// One pass over the profile's keys: the number of changes; -1 without a key.
int passe_registre(const std::string& profil, std::string& support)
{
    std::u16string complet;
    if (cad::profileRegistryKey(sys::toUtf16(profil), complet) != cad::eOk) return -1;
    std::string sous = sys::fromUtf16(complet);
    const size_t barre = sous.find('\\');
    // Keeps what follows the first backslash, as the root is passed separately to RegKey: "A\B\C"
    // gives "B\C".
    sous = barre == std::string::npos ? std::string() : sous.substr(barre + 1);
    int changements = 0;
    sys::RegKey cle;
    if (sys::RegKey::create(sys::RegRoot::CurrentUser, sous + "\\General Configuration", cle) == 0) {
        // Written on each pass without being counted, so it cannot by itself cause another pass.
        cle.setDword("AlarmOnError", 0);
        const std::string temp = reglage("DIRTEMP");
        if (!temp.empty())
            for (const char* nom : {"PlotSpoolerDirectory", "TempDirectory"})
                changements += ecrit_si_different(cle, nom, temp, false);
    }
    const std::string local = pvg ? std::string(pvg->DirLocal) : std::string();
    if (sys::RegKey::create(sys::RegRoot::CurrentUser, sous + "\\General", cle) == 0) {
        // Read together with the value and used again when writing it back, so an expandable
        // string stays expandable.
        std::uint32_t type = sys::kRegSz;
        std::string lu;
        if (cle.queryValue("ACAD", type, lu) == 0) {
            // Registry strings may carry their terminating zero; left in, it would sit in the
            // middle of the path once folders are appended.
            const size_t zero = lu.find('\0');
            if (zero != std::string::npos) lu.resize(zero);
            if (lu.size() < 5000) support = lu;
        }
        // The path ends with ";" from here on, so a folder can be appended without testing for a
        // separator.
        if (support.empty() || support.back() != ';') support += ';';
        std::string bas = minuscules(support);
        const std::string dll = minuscules(local + "dll");
        DOS::VerifyPath(dll.c_str(), 1);
        if (bas.find(dll) == std::string::npos) {
            // Placed in front, because the host searches the support path in order and should look
            // in this folder first. The search for it uses the lowered copy, as Windows paths
            // ignore case; that copy is then rebuilt for the help folder test below.
            support = dll + ";" + support;
            bas = minuscules(support);
            ++changements;
        }
        const std::string txt8 = cad::findSupportFile("TXT8.SHX");
        const std::string complexe = cad::findSupportFile("COMPLEX.SHX");
        if (txt8.empty() && !complexe.empty()) {
            // The substitute font goes into the folder where COMPLEX.SHX was found, which is
            // already on the support path.
            const size_t fin = complexe.find_last_of("\\/");
            sys::copyFile(complexe, complexe.substr(0, fin + 1) + "TXT8.SHX", true);
        }
        const std::string aide = minuscules(reglage("DIRHLP", "tavik", "general", "lr"));
        if (!aide.empty() && bas.find(aide) == std::string::npos && sys::isDirectory(aide)) {
            support += aide + ";";
            ++changements;
        }
        cle.setValue("ACAD", type, support);
        changements += ecrit_si_different(cle, "DatabaseWorkSpacePath", local + "Dll", false);
    }
    if (sys::RegKey::create(sys::RegRoot::CurrentUser, sous + "\\Editor Configuration", cle) == 0)
        changements += ecrit_si_different(cle, "LogFilePath", "C:\\TEMP", true);
    return changements;
}

// Repeats passe_registre, at most three times, until a pass changes nothing. If the first pass
// makes 2 changes, the second copies the profile to a temporary one, makes that current and writes
// the keys of the original while it is not in use. The third pass is reached just when the
// temporary profile could not be set up and the second pass still changed something.
void etape_registre()
{
    for (const char16_t* v : {u"INSUNITS", u"INSUNITSDEFSOURCE", u"INSUNITSDEFTARGET"}) cad::setVarInt(v, 6);
    cad::setVarInt(u"MENUBAR", 1);
    std::string support;
    for (int passe = 0; passe < 3; ++passe) {
        // Read before the switch to the temporary profile, so the pass below still works on the
        // user's own.
        const std::string profil = profil_courant();
        bool provisoire = false;
        if (passe > 0) {
            try {
                provisoire = cad::copyProfile(sys::toUtf16(profil), u"ctavikProfile", u"Copie provisoire") == cad::eOk &&
                             cad::setCurrentProfile(u"ctavikProfile") == cad::eOk;
            } catch (...) {
                provisoire = false;
            }
        }
        const int changements = passe_registre(profil, support);
        if (changements < 0) return;
        if (provisoire) {
            // The host does not delete the current profile, so the original must be current again
            // first.
            cad::setCurrentProfile(sys::toUtf16(profil));
            cad::deleteProfile(u"ctavikProfile");
            return;
        }
        if (changements == 0) return;
    }
}

void etape_variables()
{
    cad::setVarInt(u"ISAVEBAK", 1);
    int sauve = 0;
    // Replaces just two values of the autosave interval, 0 (off) and 120; a user's own choice,
    // such as 15, is kept.
    if (cad::getVarInt(u"SAVETIME", sauve) && (sauve == 0 || sauve == 120)) cad::setVarInt(u"SAVETIME", 10);
    const std::pair<const char16_t*, int> valeurs[] = {
        {u"LISPINIT", 1},    {u"ACADLSPASDOC", 1}, {u"DEMANDLOAD", 3}, {u"HIGHLIGHT", 1},   {u"SDI", 1},
        {u"SHORTCUTMENU", 15}, {u"PLINEGEN", 1},   {u"TOOLTIPS", 1},   {u"WHIPARC", 1},     {u"ZOOMFACTOR", 40},
        {u"SORTENTS", 127},  {u"VTENABLE", 0},     {u"DTEXTED", 1},    {u"DRAWORDERCTL", 0}, {u"HPDRAWORDER", 0},
        {u"QPMODE", 0},      {u"DYNMODE", 0},      {u"PROXYNOTICE", 0},
    };
    // Unlike SAVETIME above, these are imposed on each run whatever the user had set.
    for (const auto& [nom, v] : valeurs) cad::setVarInt(nom, v);
    // The host reads .mns menus only, as before the secure-load setting.
}

// Absent settings are skipped. The host variable SAVEFILEPATH is set last, after its folder has
// gone through DOS::Directory, and keeps its value when the setting is missing.
void etape_dossiers()
{
    for (const char* cle : {"DIRSAV", "DirTravail", "SAVEFILEPATH"}) {
        std::string d = reglage(cle);
        if (d.empty()) continue;
        DOS::Directory(d.data(), 0);
    }
    const std::string s = reglage("SAVEFILEPATH");
    if (!s.empty()) cad::setVarString(u"SAVEFILEPATH", sys::toUtf16(s));
}

// Goes up by one for each popup placed, so menus from different files do not ask for the same
// place.
int position_popup = 20;

// Uses the menu command syntax that inserts a popup at a place on the bar: the first call of a run
// for ACMAP and MapMapClassic sends "P20=+ACMAP.MapMapClassic" and leaves 21 for the next.
void place_popup(const std::string& groupe, const std::string& popup)
{
    char texte[300];
    std::snprintf(texte, sizeof texte, "P%d=+%s.%s", position_popup++, groupe.c_str(), popup.c_str());
    cad::menuCommand(sys::toUtf16(texte));
}

// Loads the main menu first, then adds the partial menus, the co-product's menu, the toolbars and
// the menus found in folders. The two try blocks are separate, so an exception in the first set
// still lets the second run.
void etape_menus_complets(const char* menu)
{
    // Read for the "not found" message alone, to show the user which folders are configured.
    std::string support;
    {
        std::u16string complet;
        sys::RegKey cle;
        if (cad::profileRegistryKey(sys::toUtf16(profil_courant()), complet) == cad::eOk) {
            std::string sous = sys::fromUtf16(complet);
            // Without a backslash, npos + 1 wraps to 0 and the whole text is kept.
            sous = sous.substr(sous.find('\\') + 1);
            if (sys::RegKey::open(sys::RegRoot::CurrentUser, sous + "\\General", cle) == 0) cle.getString("ACAD", support);
        }
    }
    std::string nom;
    // A menu given by the caller wins; otherwise menu_filtre_charge supplies the name, and if it
    // returns no positive result the main menu is left as it is.
    if (menu && *menu) {
        nom = menu;
    } else {
        char sortie[261] = "";
        if (menu_filtre_charge(sortie, "VEK.MNS", "", nullptr) > 0) nom = sortie;
    }
    if (!nom.empty()) {
        const std::string chemin = trouve(nom, true);
        if (chemin.empty()) {
            char texte[5300];
            std::snprintf(texte, sizeof texte, "Impossible de trouver VEK.MNS dans le path:%s ", support.c_str());
            sys::messageBox(0, texte, "Wyn", sys::MB_OK);
        } else {
            const std::string base = chemin.substr(0, chemin.find_last_of('.'));
            // The .mnc and .mnr files are the compiled forms of the menu. Removing them makes the
            // host compile the .mns again, so edits to it are taken in.
            sys::deleteFile(base + ".mnc");
            sys::deleteFile(base + ".mnr");
            commande(u"_menu", &chemin);
        }
    }
    try {
        // Loading is skipped when the group is present under either name, which lets the step run
        // again in one session.
        if (!groupe_charge(u"VEKBAR") && !groupe_charge(u"VEKBAR2015")) {
            const std::string f = trouve("VEKBAR2015.MNS", true);
            if (!f.empty()) commande(u"_menuload", &f);
        }
        if (!groupe_charge(u"ACADCUI") && version_acad >= 16.2) {
            // Only a .cui names it: the host, which reads .mns menus, says
            // it cannot load one.
            const std::string f = trouve("ACAD2015.cui", false);
            if (!f.empty()) commande(u"_menuload", &f);
        }
        if (!groupe_charge(u"ACMAP")) {
            const std::string f = trouve("ACMAP2015.MNS", true);
            // The popup is placed after a successful load, since the bar can take a popup just
            // from a group the host knows.
            if (!f.empty() && commande(u"_menuload", &f) == cad::RTNORM) place_popup("ACMAP", "MapMapClassic");
        }
    } catch (...) {
        _print("\n Probleme de chargement de Menu VEKBAR/ACMAP");
    }
    try {
        // The co-product's module and its menu.
        std::string modules;
        for (const cad::ModuleInfo& m : cad::loadedModules()) modules += m.path + ";";
        // Module paths come in any case, so they are upper-cased before the search; a module found
        // there is not loaded a second time.
        for (char& c : modules) c = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(c)));
        bool charge = modules.find("QUORZ2015") != std::string::npos;
        if (!charge) charge = cad::loadModule(std::string(GetLocalQuorz()) + "DLL/QUORZ2015x64") == cad::RTNORM;
        if (charge && !groupe_charge(u"QUORZ")) commande(u"_QRZ_MENU");
        // Toolbars of the first menu group shown, "T" ones docked at the top.
        if (com::Ptr<com::Dispatch> app = cad::applicationObject()) {
            const com::Variant groupes = com::get(app.get(), u"MenuGroups");
            if (com::get(groupes.object(), u"Count").whole() > 0) {
                const com::Variant premier = com::call(groupes.object(), u"Item", {com::Variant(0)});
                const com::Variant barres = com::get(premier.object(), u"Toolbars");
                const std::string liste = "TStandard;TCalques; ";
                // An entry counts when a ";" follows it, so the final blank is not taken. In
                // "TStandard" the first letter asks for docking and the rest, "Standard", is the
                // toolbar's name.
                for (size_t debut = 0, fin; (fin = liste.find(';', debut)) != std::string::npos; debut = fin + 1) {
                    const std::string entree = liste.substr(debut, fin - debut);
                    if (entree.size() < 2) continue;
                    // Caught for each toolbar, so one missing from the group does not stop the
                    // next.
                    try {
                        const com::Variant barre =
                            com::call(barres.object(), u"Item", {com::Variant(sys::toUtf16(entree.substr(1)))});
                        // A toolbar already on screen is passed over and stays where the user put
                        // it.
                        if (com::get(barre.object(), u"Visible").whole()) continue;
                        com::put(barre.object(), u"Visible", com::Variant(true));
                        if (entree[0] == 'T') com::call(barre.object(), u"Dock", {com::Variant(0)});
                    } catch (...) {
                    }
                }
            }
        }
        // Menus of folders: the "$" menus of the local dll folder, then the
        // default chantier's folder and its parent.
        std::vector<std::string> motifs;
        if (pvg) motifs.push_back(std::string(pvg->DirLocal) + "dll\\$*.mns");
        const std::string cht = chtdef.m_NomCht;
        const size_t fin = cht.find_last_of('\\');
        // Leaves out names without a folder and files at a drive's root: "D:\job" has its
        // backslash at 2. "D:\TOPO\A\job" gives the patterns "D:\TOPO\A\*.mns" and
        // "D:\TOPO\*.mns".
        if (fin != std::string::npos && fin >= 5) {
            const std::string dossier = cht.substr(0, fin);
            motifs.push_back(dossier + "\\*.mns");
            const size_t haut = dossier.find_last_of('\\');
            if (haut != std::string::npos) motifs.push_back(dossier.substr(0, haut) + "\\*.mns");
        }
        for (const std::string& motif : motifs) {
            const std::string dossier = motif.substr(0, motif.find_last_of('\\') + 1);
            for (const sys::DirEntry& e : sys::findFiles(motif)) {
                if (e.isDirectory) continue;
                const std::string chemin = dossier + e.name;
                commande(u"_menuload", &chemin);
                // The file's base name is used as the group name, so a menu appears on the bar
                // when its file is named after its group and its popups are pop1 to pop3.
                const std::string groupe = e.name.substr(0, e.name.find_last_of('.'));
                // Three places are used up for each file, even when it defines fewer popups: from
                // 21, the next file starts at 24.
                for (int i = 1; i <= 3; ++i) place_popup(groupe, "pop" + std::to_string(i));
            }
        }
    } catch (...) {
        _print("\n Probleme de chargement des Menus QUORZ");
    }
    commande(u"_RibbonClose");
    const int un = 1;
    commande(u"_MENUBAR", nullptr, &un);
}

// The light variant: swaps the base menu if the full VEK group is loaded, then adds veklite to it.
// Without Veklite.mns it stops before touching the menus in place.
void etape_menus_legers()
{
    // false limits the search to the name as written, a relative one that depends on the current
    // folder; the support path is not tried.
    const std::string leger = trouve("Veklite.mns", false);
    if (leger.empty()) {
        sys::messageBox(0, "Le Fichier 'VEKLITE.MNS' est introuvable ", "Wyn", sys::MB_OK);
        return;
    }
    // Holds the status of the last menu command. It stays -1 when none ran, so a repeated call
    // does not insert the popup again.
    int dernier = -1;
    if (groupe_charge(u"VEK")) {
        // The first of the four files that exists becomes the base menu, which is why the loop
        // breaks after one command.
        for (const char* f : {"ACMAP.CUI", "ACAD.CUI", "ACMAP.MNS", "ACAD.MNS"}) {
            const std::string c = trouve(f, false);
            if (c.empty()) continue;
            dernier = commande(u"._menu", &c);
            break;
        }
    }
    if (!groupe_charge(u"veklite")) dernier = commande(u"._menuload", &leger);
    if (dernier == cad::RTNORM) {
        // P15 is a place on the menu bar, A1 and A3 are auxiliary menus; all three name sections
        // of the veklite group, which must be loaded by now.
        cad::menuCommand(u"P15=+VEKLITE.POP1");
        cad::menuCommand(u"A1=veklite.aux1");
        cad::menuCommand(u"A3=veklite.aux3");
    }
}

}  // namespace

// Apart from the nameless profile, the test is on the start of the name, in any case: "vek2" and
// "<<VEK>>" pass, "MYVEK" does not. A null name counts as empty and gives false.
bool profil_produit(const char* nom)
{
    const std::string n = nom ? nom : "";
    const std::string m = majuscules(n);
    return sys::equalsNoCase(n, "<<Profil sans Nom>>") || m.compare(0, 5, "QUORZ") == 0 ||
           m.compare(0, 3, "VEK") == 0 || m.compare(0, 5, "<<VEK") == 0;
}

// Returns 0 when the profile name contains CLIENT, before any step has run, and 1 otherwise,
// whether or not each step succeeded.
int acad_config(int demande, const char* menu)
{
    if (masque_reglages == 1000) {
        const std::string m = reglage("FlagMajVek");
        masque_reglages = m.empty() ? ~0 : std::atoi(m.c_str());
    }
    std::string profil = profil_courant();
    const std::string haut = majuscules(profil);
    // A rename leaves the settings of the profile as they are; the new name is made current only
    // if the rename succeeded.
    if (haut == "<<VEK>>") {
        if (cad::renameProfile(sys::toUtf16(profil), u"VEK", u"Profil Standard VEK") == cad::eOk)
            cad::setCurrentProfile(u"VEK");
    }
    if (haut.find("CLIENT") != std::string::npos) {
        sys::messageBox(0,
                        "Pour un CLIENT,le Module WYN2xxx.ARX ne devrait pas être chargé\r\nVérifiez Votre Fichier",
                        "Wyn", sys::MB_OK);
        return 0;
    }
    try {
        // Covers the nameless profile and the temporary one of etape_registre, should it still be
        // current: the settings are copied to VEK and the work goes on there.
        if (sys::equalsNoCase(profil, "<<Profil sans Nom>>") || sys::equalsNoCase(profil, "ctavikProfile")) {
            if (cad::copyProfile(sys::toUtf16(profil), u"VEK", u"Profil Standard VEK") == cad::eOk)
                cad::setCurrentProfile(u"VEK");
        }
    } catch (...) {
    }
    // Read again because the steps above may have changed the current profile, and the mask below
    // depends on its name.
    profil = profil_courant();
    // 63 lets all six bits through, 35 just 1, 2 and 32. With no stored mask, a request of 30
    // stays 30 in a product profile, but becomes 2 in another: the menus are loaded while
    // registry, variables and folders are left alone.
    const int drapeaux = demande & masque_reglages & (profil_produit(profil.c_str()) ? 63 : 35);
    int filedia = 1;
    // The user's value is kept for the end of the function; 1 stands in when it cannot be read.
    cad::getVarInt(u"FILEDIA", filedia);
    cad::setVarInt(u"FILEDIA", 0);
    position_popup = 20;
    try {
        if (drapeaux & 16) etape_registre();
        if (drapeaux & 4) etape_variables();
        if (drapeaux & 8) etape_dossiers();
    } catch (...) {
        _print("\n Probleme de chargement de Menu VEKBAR/ACMAP");
    }
    // The full menus win when both menu bits are set.
    if (drapeaux & 2) etape_menus_complets(menu);
    else if (drapeaux & 1) etape_menus_legers();
    // Skipped when bit 1 alone is left, as for VEKLITE in a profile that is not the product's.
    if (drapeaux & (2 | 4 | 8 | 16 | 32)) commande(u"_COMMANDLINE");
    cad::setVarInt(u"FILEDIA", filedia);
    return 1;
}

void VEK()
{
    // The flag is raised for the length of the command and must be lowered on the way out; VEKLITE
    // and SMENU do the same.
    isInArxFunction = 1;
    // 30 is 2 + 4 + 8 + 16: full menus, variables, folders and registry.
    acad_config(30, nullptr);
    isInArxFunction = 0;
}

void VEKLITE()
{
    isInArxFunction = 1;
    // 17 is 1 + 16: light menus and registry.
    acad_config(17, nullptr);
    isInArxFunction = 0;
}

void SMENU()
{
    isInArxFunction = 1;
    std::u16string fichier, champ;
    // Cancelling either prompt opens nothing, yet still reaches the line that clears the flag. An
    // empty answer is accepted and replaced by the defaults below.
    if (cad::getString(false, u"Fichier Menu :", fichier, 200) == cad::RTNORM &&
        cad::getString(false, u"Champ Popup :", champ, 200) == cad::RTNORM) {
        std::string f = sys::fromUtf16(fichier).substr(0, 200), c = sys::fromUtf16(champ).substr(0, 200);
        if (f.empty()) f = "tablette";
        if (c.empty()) c = "BMENU_1";
        DOS::popmenu(f.c_str(), c.c_str(), nullptr);
    }
    isInArxFunction = 0;
}
