// The application messages: start-up, document load and unload, the LISP
// call, unload; the idle-time initialisation; the module's one-time set-up.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/state/fVar.h"
#include "fundal/strings/NumText.h"
#include "fundal/strings/STR.h"
#include "platform/cad/Application.h"
#include "platform/cad/Database.h"
#include "platform/cad/EntityList.h"
#include "platform/cad/Reactors.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/ipc.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/paths.h"
#include "wyn/cadastre/RemembImprime.h"
#include "wyn/cadastre/DialDMPC.h"
#include "wyn/cadastre/Tressalon.h"
#include "wyn/cadastre/calage/CalPlani.h"
#include "wyn/drafting/Stexte.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Commandes.h"
#include "wyn/host/EnvoiMenus.h"
#include "wyn/host/Lisp.h"
#include "wyn/host/AcadConfig.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/geocodif/Export.h"
#include "wyn/geocodif/Geocodif.h"
#include "wyn/geocodif/Pages.h"
#include "wyn/geocodif/Parametres.h"
#include "wyn/polyline/PolyCommandes.h"
#include "wyn/polyline/tavik_poly.h"
#include "wyn/script/Edition.h"
#include "wyn/script/Fichiers.h"
#include "wyn/zones/GestionZone.h"

// Receives the host's application messages and turns them into the plug-in's start and stop
// sequences. wyn_entree picks the routine for the message; loading the application registers
// classes, commands and reactors, and loading a drawing prepares what belongs to that drawing. The
// last steps are left to idle, which waits a settable delay before it finishes. etape_chargement
// records how far this has gone, rising through 1, 3, 7, 15 and 31 and coming back down on unload.
// A reactor notes which databases have changed, so that loading a drawing can close the others
// after an offer to save them.
print_routine _print = print_stdout;

// 0 before start-up and after unload, 1 start-up begun, 3 start-up done, 7 drawing being loaded or
// unloaded, 15 its data reset, 31 loaded with the idle part still due. idle clears bit 16, which
// brings 31 back to 15.
int etape_chargement = 0;
int mode_acad = 0;
int16_t origine_appel = 0;
int thread_principal = 0;
// Taken during static initialisation, so it is the thread that loads the module. thread_principal
// is set later, at start-up and again at each drawing load.
int thread_chargeur = static_cast<int>(::gettid());
void* wyn_module = nullptr;
char wyn_chemin[260] = "";
std::uintptr_t fenetre_acad = 0;
double version_acad = 0;
int drapeaux_marquage = 0;
int sans_filtre = 0;
char* dossier_travail = nullptr;
cad::ResBuf rb_sc[4] = {};
DOS wyn_trace("WYN");
wprint_routine _wprint = wprint_stdout;
sys::NamedEvent evenement_wyn2000;

namespace {
// When the module loads: the event that the worker thread signals.
struct AuChargement {
    // Objects of one source file are constructed in the order of their definitions, so
    // evenement_wyn2000 has to stay defined above auChargement.
    AuChargement() { evenement_wyn2000.open("hWyn2000", true, false); }
} auChargement;
}  // namespace

namespace {

// Idle-time initialisation: when it was first scheduled, and the delay.
long debutAttente = -1;
// A negative value means that the setting has not been read yet.
int delaiAttente = -1;

// The monotonic clock keeps the delay right when the system time is changed. For example 12 s and
// 345678901 ns give 12345.
long millisecondes()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

// The module's own file, in Windows form.
void cheminModule()
{
    Dl_info info{};
    // The address of a function of this module is enough for dladdr to name the file that holds
    // it. On failure wyn_chemin stays empty.
    if (dladdr(reinterpret_cast<void*>(&wyn_init_app), &info) && info.dli_fname) {
        const std::string w = sys::windowsPath(info.dli_fname);
        std::snprintf(wyn_chemin, sizeof wyn_chemin, "%s", w.c_str());
    }
}

// Character tables, vector base, folders.
void moduleInit()
{
    std::u16string acadver;
    // version_acad keeps its 0 when the variable cannot be read.
    if (cad::getVarString(u"ACADVER", acadver)) version_acad = fundal::atofC(etroit(acadver.c_str()).c_str());
    STR::Init_tables_car();
    prj_reinit_base();
    DOS::Alloc_ini(&DOS::Dwg_Dxf, "General", "LR", "DWG_DXF", ".DXF");
    // The loop accepts a null pointer. The cast to unsigned char is needed because toupper is
    // undefined for negative values, which accented letters can give.
    for (char* p = DOS::Dwg_Dxf; p && *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    DOS::Alloc_ini(&DOS::chemins_aide, "General", "LR", "DirHlp", nullptr);
    DOS::Alloc_ini(&DOS::chemins_WAU, "General", "LR", "DirWau", nullptr);
    DOS::Alloc_ini(&DOS::chemins_ENTETE, "General", "LR", "DirENTETE", nullptr);
    DOS::Alloc_ini(&dossier_travail, "ACAD", "LR", "DirTravail", nullptr);
    // Without a DirTravail setting the folder is "travail\" below the local folder. The text is a
    // heap block with its final zero, because wyn_decharge_app hands dossier_travail to
    // DOS::Free_ini whichever way it was set.
    if (!dossier_travail) {
        char local[260] = "";
        tavik_32(local, nullptr);
        const std::string d = std::string(local) + "travail\\";
        dossier_travail = static_cast<char*>(std::malloc(d.size() + 1));
        std::memcpy(dossier_travail, d.c_str(), d.size() + 1);
    }
    std::string dossier = dossier_travail;
    if (!dossier.empty() && dossier.back() != '\\') dossier += '\\';
    // The empty entry comes first so that the folder itself is handled before its subfolders: C:\W
    // gives C:\W\, then C:\W\sauve\, then C:\W\autosauve\.
    for (const char* sous : {"", "sauve\\", "autosauve\\"}) {
        char chemin[300];
        std::snprintf(chemin, sizeof chemin, "%s%s", dossier.c_str(), sous);
        DOS::Directory(chemin, 1);
    }
}

// The host calls this again and again until the delay has passed. The start time and the delay are
// kept for the life of the module, so after a later drawing load the wait is normally already over
// and the work is done at the first call.
void idle()
{
    if (delaiAttente < 0) {
        char texte[32];
        delaiAttente = gets_ini("TAVIK", "ACAD", "LR", "WAIT_BEFORE_INIT", texte, sizeof texte) > 0
                           ? std::atoi(texte)
                           : 2000;
    }
    if (debutAttente < 0) debutAttente = millisecondes();
    if (millisecondes() - debutAttente < delaiAttente) return;
    // Unregistered before the work, so the steps below run once for each registration.
    cad::removeOnIdle(idle);
    SLP_restaure();
    etape_chargement &= ~16;
    pages_wau_noms();
    // Bit 2 of FlagsInit marks this part as done, so later drawing loads skip it.
    if (!(vfVar.FlagsInit & 2)) {
        vfVar.FlagsInit |= 2;
        int refresh = 0;
        geti_ini("QUORZ", "ACAD", "PLR", "REFRESHBAR", &refresh);
        (void)refresh;  // the host's main window is never minimised
    }
    MyForegroundWindow(static_cast<sys::Hwnd>(cad::mainWindow()));
}

// Drawings changed since the plug-in loaded them or since their last save
// (the plug-in's own changes at load time do not count).
struct SuiviModifications : cad::DatabaseReactor, cad::EditorReactor {
    // The addresses serve as keys and are not followed. goodbye has to remove a closed database,
    // otherwise a new one allocated at the same address would start out marked as changed.
    std::set<const cad::Database*> modifiees;
    void objectAppended(const cad::Database* db, const cad::Object*) override { modifiees.insert(db); }
    void objectModified(const cad::Database* db, const cad::Object*) override { modifiees.insert(db); }
    void objectErased(const cad::Database* db, const cad::Object*, bool) override { modifiees.insert(db); }
    void goodbye(const cad::Database* db) override { modifiees.erase(db); }
    void saveComplete(cad::Database* db, const char16_t*) override { modifiees.erase(db); }
} suivi;
std::set<cad::Database*> suivies;

// insert tells whether the database was already known, so the reactor is not attached twice. The
// mark is erased in both cases, which makes the present state the unchanged one.
void suiviCommence(cad::Database* db)
{
    if (!db) return;
    if (suivies.insert(db).second) db->addReactor(&suivi);
    suivi.modifiees.erase(db);
}

// Has to run before the module goes, since the host would otherwise call a reactor whose code is
// no longer there. The open documents are walked instead of suivies because a pointer kept there
// may belong to a closed database.
void suiviArrete()
{
    for (cad::Document* d : cad::documents())
        if (suivies.count(d->database())) d->database()->removeReactor(&suivi);
    suivies.clear();
    suivi.modifiees.clear();
    cad::removeEditorReactor(&suivi);
}

// Other drawings: the one being loaded stays the only one open. A
// modified drawing is offered for saving whatever its size: Yes saves and
// closes it, No closes it, Cancel keeps it open.
void autresDessins()
{
    cad::Document* courant = cad::curDocument();
    // A copy of the list, because closing documents in the loop changes the host's own.
    const std::vector<cad::Document*> docs = cad::documents();
    if (docs.size() < 2) return;
    for (cad::Document* d : docs) {
        // Unnamed drawings and those without a database stay open, with no question asked.
        if (d == courant || !d->database() || d->fileName().empty()) continue;
        if (suivi.modifiees.count(d->database())) {
            char texte[400];
            std::snprintf(texte, sizeof texte, "Sauver le modifications Fichier:\"%s\"", d->fileName().c_str());
            const int reponse = sys::messageBox(0, texte, "Wyn", sys::MB_YESNOCANCEL | sys::MB_ICONQUESTION);
            if (reponse == sys::IDCANCEL) continue;
            // A failed save must not reach closeDocument, or the changes would be lost. The answer
            // No passes both tests and goes straight to closing.
            if (reponse == sys::IDYES && cad::saveDocumentAs(d, d->fileName(), cad::k2013Dwg) != cad::RTNORM) {
                _print("\nImpossible de sauver \"%s\" : le dessin reste ouvert", d->fileName().c_str());
                continue;
            }
        }
        cad::closeDocument(d);
    }
    if (courant) {
        cad::setCurDocument(courant);
        cad::activateDocument(courant);
    }
}

// Picks the newest format that the configured version number reaches: 17.2 is not below 17 but is
// below 18, so k2007Dwg. A missing setting, or 19 and above, gives k2013Dwg.
int formatSauvegarde()
{
    double v = 0;
    if (getr_ini("TAVIK", "ACAD", "LR", "DWG_SAVEAS_VERSION", &v) <= 0) return cad::k2013Dwg;
    if (v < 16) return cad::k2000Dwg;
    if (v < 17) return cad::k2004Dwg;
    if (v < 18) return cad::k2007Dwg;
    if (v < 19) return cad::k2010Dwg;
    return cad::k2013Dwg;
}

}  // namespace

bool trace_console() { return pvg && (pvg->DebugFlags & 0x40); }

// Returns 1 when started and 0 when a class was refused, which wyn_entree turns into the host's
// refusal. Both classes are registered before anything else, so a refusal has little to undo.
int wyn_init_app(void* appHandle)
{
    // The polyline class first: a name held by another class stops the start.
    if (!tavik_poly::rxInit()) return 0;
    // The first class is withdrawn again, so that a refused start leaves neither registered.
    if (!tavik_draw::rxInit()) {
        tavik_poly::rxUninit();
        return 0;
    }
    wyn_module = appHandle;
    spoly_crochets_pose();
    cheminModule();
    vfVar.QuorzPub = appHandle;
    vfVar.SynchronizeTavikQuorz();
    vfVar.FlagsCharge |= 1;
    etape_chargement = 1;
    thread_principal = static_cast<int>(::gettid());
    // From here on messages go to the host's console, until wyn_decharge_app sets stdout back.
    _wprint = wprint_acad;
    _print = print_acad;
    for (int i = 0; i < 4; ++i) {
        rb_sc[i].restype = cad::RTSHORT;
        rb_sc[i].resval.rint = static_cast<int16_t>(i);
    }
    wyn_trace.trace("\nAcRx::kInitAppMsg");
    i_mode("1000000");
    // As in ObjectARX, an application stays locked against unloading until it unlocks itself, and
    // has to declare that it supports several documents.
    cad::unlockApplication(appHandle);
    cad::registerAppMDIAware(appHandle);
    commandes_enregistre();
    mode_acad = 1;
    commandes_demande_chargement();
    moduleInit();
    editeur_reacteur_ajoute();
    cad::addEditorReactor(&suivi);
    gestion_zone_suivi(true);
    contexte_saisie_cree();
    codif_param_cree();
    lisp_definit();
    double init = 0;
    // 28 applies when the setting is not found. A value that is found loses its decimals.
    acad_config(getr_ini("TAVIK", "ACAD", "LR", "INITWNYARX", &init) > 0 ? static_cast<int>(init) : 28, nullptr);
    char vekflag[5001];
    if (gets_ini("TAVIK", "ACAD", "LR", "VEKFLAG", vekflag, sizeof vekflag) > 0) drapeaux_marquage = std::atoi(vekflag);
    etape_chargement = 3;
    double filtre = 0;
    if (getr_ini("TAVIK", "ACAD", "LR", "NOFILTER", &filtre) > 0 && filtre != 0) sans_filtre = 1;
    _print("Load \"%s\" Mode Release\n", wyn_chemin);
    return 1;
}

// Prepares the plug-in for a drawing; a null document stands for the current one. The order
// matters at the end: idle work is registered after the stage reaches 31, and change tracking
// starts last.
void wyn_charge_dessin(cad::Document* document)
{
    if (trace_console())
        _print("\nAcRx::kLoadDwgMsg acDocManagerPtr()=%x : %d", 1u, static_cast<int>(cad::documents().size()));
    brosses_couleurs();
    lisp_definit();
    autresDessins();
    // The opening step is done by hand only when it has not been done yet; its closing step
    // further down has the same guard.
    if (!editeur_ouverture_faite()) editeur_dessin_ouvert();
    etape_chargement = 7;
    thread_principal = static_cast<int>(::gettid());
    wyn_trace.trace("\nAcRx::kLoadDwgMsg:");
    cad::regApp(u"WYN");
    cad::regApp(u"RIZEDE");
    sd_ini(0, 0);
    lisp_definit();
    cad::setDefaultSaveFormat(formatSauvegarde());
    int mesure = 1;
    // 1 is metric. An unreadable variable leaves mesure at 1, and nothing is changed.
    if (cad::getVarInt(u"MEASUREMENT", mesure) && mesure != 1) cad::setVarInt(u"MEASUREMENT", 1);
    if (!editeur_fin_ouverture_faite()) editeur_fin_ouverture();
    try {
        b2c_fin();
        tbl_cache_raz();
    } catch (...) {
        _print(" Error en LoadAppMsg ");
    }
    // Numbers above 0xFF000000 can make serie_prise refuse to send, and the unloading of a drawing
    // stores a marker in this counter. Starting again at 1 lets macros through for the new
    // drawing.
    if (static_cast<uint32_t>(serie_commande().load()) > 0xFF000000u) serie_commande().store(1);
    gesulme_rappel_cree();
    etape_chargement = 15;
    if (g_pSQuorzTAVIK) {
        g_pSQuorzTAVIK->hWndAcad = cad::mainWindow();
        g_pSQuorzTAVIK->hWndAcad2 = cad::mainWindow();
        g_pSQuorzTAVIK->hWndDoc = cad::documentWindow();
    }
    gestion_zone_cree(document ? document : cad::curDocument());
    etape_chargement = 31;
    if (!db_reacteur_existe()) db_reacteur_cree();
    cad::registerOnIdle(idle);
    // Kept last, so that what the steps above changed in the drawing does not lead to an offer to
    // save it.
    suiviCommence(cad::curDocument() ? cad::curDocument()->database() : nullptr);
}

void wyn_decharge_dessin(cad::Document* document)
{
    if (trace_console())
        _print("\nAcRx::kUnloadDwgMsg acDocManagerPtr()=%x : %d", 1u, static_cast<int>(cad::documents().size()));
    // The reactor is shared by the open drawings, so it goes with the last one.
    if (db_reacteur_existe() && cad::documents().size() <= 1) db_reacteur_supprime();
    filtre_points_supprime(true);
    etape_chargement = 7;
    // Stored before the palettes and dialogs are taken down: the feeder thread's waits compare
    // this number with their own and give up once it differs.
    serie_commande().store(static_cast<int>(kSerieDechargement));
    palettes_pages_libere();
    palettes_ferme();
    wyn_trace.trace("\nAcRx::kUnloadDwgMsg:");
    sd_remove();
    gesulme_dialogues_supprime();
    topo_decharge();
    codif_decharge();
    dialogues_document_supprime(document ? document : cad::curDocument());
    gestion_zone_supprime(document ? document : cad::curDocument());
    // An exception while files are closed is reported here, so that the stage still falls back to
    // 3.
    try {
        d_ferme_tout(0, 1);
        b2c_fichiers_ferme();
    } catch (...) {
        _print("probleme Grave de 'ARXUNLOAD' ");
    }
    etape_chargement = 3;
    if (trace_console()) _print("\nAcRx::kUnloadDwgMsg FIN");
}

// Undoes wyn_init_app and frees what the drawings left behind. Reactors, threads, commands,
// classes and hooks all have to be gone before the host drops the module, since they point into
// its code.
void wyn_decharge_app()
{
    if (trace_console()) _print("\nAcRx::kUnloadAppMsg");
    vfVar.QuorzPub = nullptr;
    vfVar.SynchronizeTavikQuorz();
    lisp_undefinit();
    b2c_fichiers_ferme();
    editeur_reacteur_retire();
    suiviArrete();
    gestion_zone_suivi(false);
    vfVar.FlagsCharge &= ~1;
    etape_chargement = 1;
    wyn_trace.trace("\nAcRx::kUnloadAppMsg");
    palettes_ferme();
    fil_commandes_arrete();  // never left running in an unloaded module
    rememb_impression_attend();  // nor a print job
    tressalon_etats_libere();
    cal_plani_supprime();
    dial_dmpc_supprime();
    sd_remove();
    b2c_fin();
    b2c_travail_libere();
    carto_decharge();
    stexte_libere();  // the text dialogs and the traceability filter
    codif_param_detruit();
    semi_memoire_libere();
    export_reinitialise();
    codif_jeu_oublie();
    filtre_points_supprime(false);
    contexte_saisie_supprime();
    commandes_retire();
    tavik_poly::rxUninit();
    tavik_draw::rxUninit();
    spoly_crochets_retire();
    // Still registered when the application is unloaded before the start-up delay has passed.
    cad::removeOnIdle(idle);
    for (char** texte : {&DOS::Dwg_Dxf, &DOS::chemins_aide, &DOS::chemins_WAU, &DOS::chemins_ENTETE, &dossier_travail})
        DOS::Free_ini(texte);
    etape_chargement = 0;
    if (trace_console()) _print("\nAcRx::kUnloadAppMsg FIN");
    // Done last, so that the closing trace still reaches the host's console.
    _print = print_stdout;
    _wprint = wprint_stdout;
}

// packet is the application handle at start-up and the document for the drawing messages. The try
// covers the whole body, so an exception does not reach the host; the answer is then 0, as for a
// message that was handled.
int wyn_entree(int message, void* packet)
try {
    // Databases chosen during an earlier message must not carry over into this one.
    db_courante_fixe(nullptr, 0);
    db_source_fixe(nullptr);
    beep_reinit();
    switch (message) {
    case cad::kInitAppMsg:
        if (!wyn_init_app(packet)) return 3;  // the host's refusal answer
        break;
    case cad::kUnloadAppMsg: wyn_decharge_app(); break;
    case cad::kLoadDwgMsg: wyn_charge_dessin(static_cast<cad::Document*>(packet)); break;
    case cad::kUnloadDwgMsg: wyn_decharge_dessin(static_cast<cad::Document*>(packet)); break;
    case cad::kInvkSubrMsg:
        // A LISP call can come when no target is set, so one is prepared before the dispatch.
        if (!sd_cible_courante()) sd_ini(0, 0);
        origine_appel = 1;
        lisp_dispatch();
        sd_maj();
        break;
    case cad::kQuitMsg:
        if (trace_console()) _print("\nAcRx::kQuitMsg ");
        break;
    case cad::kSuspendMsg: _print("\n AcRx::kSuspendMsg:"); break;
    default: break;
    }
    return 0;
} catch (...) {
    return 0;
}
