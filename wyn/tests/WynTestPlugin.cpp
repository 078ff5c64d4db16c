// The plug-in's code with a table of test functions beside its own: the
// tests load it as cadconsole's -l would. Each application message is
// reported with the load stage it leaves; the test functions (codes from
// 1000) show what the argument cursor delivers and what the dispatcher
// makes of their results and faults.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <vector>
#include <cstring>
#include <stdexcept>
#include <locale>
#include <sstream>
#include <string>
#include <strings.h>
#include <thread>
#include <functional>

#include "platform/sys/fault.h"
#include "platform/cad/Reactors.h"
#include "platform/cad/Application.h"
#include "platform/cad/Display.h"
#include "platform/cad/Objects.h"
#include "wyn/drafting/Vues.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Database.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entities.h"
#include "platform/cad/EntityList.h"
#include "platform/cad/ViewInput.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"
#include "fundal/strings/NumText.h"
#include "platform/sys/bus.h"
#include "platform/sys/keystate.h"
#include "widgal/tables/CTbl.h"
#include "wyn/cadastre/DMPC.h"
#include "wyn/cadastre/DialDMPC.h"
#include "wyn/cadastre/calage/CalPlani.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/vectorbase/SourceInteg.h"
#include "wyn/cadastre/ReglagesDMPC.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/EnvoiMenus.h"
#include "wyn/host/Erreurs.h"
#include "wyn/host/Gesulme.h"
#include "wyn/host/Services.h"
#include "fundal/geodesy/CtesProj.h"
#include "fundal/state/fVar.h"
#include "wyn/channels/Symboles.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Lisp.h"
#include "wyn/host/Palettes.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Window.h"
#include "platform/web/Page.h"
#include "wyn/host/Reacteurs.h"
#include "wyn/host/Saisie.h"
#include "wyn/host/SessionBasic.h"
#include "wyn/host/Wyn.h"
#include "fundal/geometry/angles.h"
#include "wyn/polyline/PolyCommandes.h"
#include "wyn/polyline/spoly_edit.h"
#include "wyn/styles/CDialCasesWau.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/styles/gpr_acad_entity.h"
#include "wyn/tests/PolyTavik.h"
#include "platform/cad/Selection.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/Symboles.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Stereo.h"
#include "wyn/vectorbase/Integration.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Surfaces3D.h"
#include "wyn/vectorbase/Variables.h"
#include "wyn/script/LispCanaux.h"
#include "wyn/script/LispEtat.h"
#include "wyn/terrain/Courbes.h"
#include "wyn/drafting/Messages.h"
#include "platform/sys/encoding.h"
#include "wyn/channels/Listes.h"
#include "wyn/channels/Entites.h"
#include "wyn/zones/CKltAtl.h"
#include "wyn/zones/DListFich.h"
#include "wyn/zones/GestionZone.h"
#include "wyn/drafting/AltiAuto.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/geocodif/Codif.h"

// The calibration dialog (CalageTestPlugin.cpp).
int tstCal();
// The DMPC dialog (wyn/cadastre/tests/DialDMPCTestPlugin.cpp).
int tstDialDmpc();
// The DMPC sheets (wyn/cadastre/tests/FeuillesTestPlugin.cpp).
int tstDmpcFeuilles();
// The client-firm dialog (TressalonTestPlugin.cpp).
int tstTres();
// The client-firm dialog's operations (TressalonOpsTestPlugin.cpp).
int tstTresB();

namespace {

std::string handle(const void* nom)
{
    cad::ResBuf* l = cad::entGet(*static_cast<const cad::AdsName*>(nom));
    std::string h = "?";
    for (cad::ResBuf* r = l; r; r = r->rbnext)
        if (r->restype == 5) h = etroit(r->resval.rstring);
    cad::relRb(l);
    return h;
}

// Every argument as "type:value", then the values back as the result.
// (tstrends ...) the same with each argument given back once and read
// again, then the count of arguments read.
int argsLus(bool rendus)
{
    void* v = nullptr;
    int t;
    std::string ligne = rendus ? "\nRENDUS" : "\nARGS";
    for (;;) {
        t = arg_suivant(&v);
        if (rendus && t != cad::RTNIL) {
            arg_rends();
            t = arg_suivant(&v);
        }
        if (t == cad::RTNIL) break;
        char texte[200];
        switch (t) {
        case cad::RTSHORT: snprintf_c(texte, sizeof texte, " short:%d", *static_cast<int16_t*>(v)); break;
        case cad::RTLONG: snprintf_c(texte, sizeof texte, " long:%d", *static_cast<int32_t*>(v)); break;
        case cad::RTREAL: snprintf_c(texte, sizeof texte, " real:%s", fundal::gcvt(*static_cast<double*>(v), 15).c_str()); break;
        case cad::RTSTR: snprintf_c(texte, sizeof texte, " str:%s", static_cast<char*>(v)); break;
        case cad::RTPOINT:
        case cad::RT3DPOINT: {
            const double* p = static_cast<double*>(v);
            snprintf_c(texte, sizeof texte, " point%d:%g,%g,%g", t == cad::RTPOINT ? 2 : 3, p[0], p[1], p[2]);
            break;
        }
        case cad::RTENAME: snprintf_c(texte, sizeof texte, " ename:%s", handle(v).c_str()); break;
        case cad::RTT: snprintf_c(texte, sizeof texte, " T"); break;
        default: snprintf_c(texte, sizeof texte, " code:%d", t);
        }
        ligne += texte;
        if (t != cad::RTENAME) res_ajoute(t, v);
    }
    if (rendus) ligne += " nb:" + std::to_string(arg_nb - 1);
    _print("%s", ligne.c_str());
    return 1;
}
int tstArgs() { return argsLus(false); }
int tstRends() { return argsLus(true); }

// Saved and restored positions: first, second, second again, first again.
int tstSauve()
{
    void* v = nullptr;
    int valeurs[4] = {0, 0, 0, 0};
    arg_suivant(&v);
    valeurs[0] = *static_cast<int16_t*>(v);
    arg_sauve(1);
    arg_suivant(&v);
    valeurs[1] = *static_cast<int16_t*>(v);
    arg_restaure(1);
    arg_suivant(&v);
    valeurs[2] = *static_cast<int16_t*>(v);
    arg_restaure(0);
    arg_suivant(&v);
    valeurs[3] = *static_cast<int16_t*>(v);
    _print("\nSAUVE %d %d %d %d %d %d", valeurs[0], valeurs[1], valeurs[2], valeurs[3], arg_sauve(10), arg_restaure(10));
    return 1;
}

int tstOuvertes()
{
    const int16_t un = 1, deux = 2;
    res_ajoute(cad::RTLB, nullptr);
    res_ajoute(cad::RTSHORT, &un);
    res_ajoute(cad::RTLB, nullptr);
    res_ajoute(cad::RTSHORT, &deux);
    return 1;
}

int tstFermante()
{
    res_ajoute(cad::RTLE, nullptr);
    return 1;
}

int tstPaire()
{
    const int16_t huit = 8;
    res_paire(cad::RTSHORT, &huit, cad::RTSTR, "Z1$BATI");
    return 1;
}

int tstLeve()
{
    const int16_t n = 7;
    res_ajoute(cad::RTSHORT, &n);
    throw std::runtime_error("panne");
}

int tstViolation() { throw ExceptionWyn{0xC0000005, nullptr}; }

// (TSTFORGE a b k): the name of word 0 of a and word 1 of b plus k, as a
// caller could forge one.
// (tstdmpcsel [mode]) the DMPC blocks of the drawing collected by
// dmpc_selectionne (mode A by default), in the order of the table's name
// index: "DMPCSEL n section&number(block) ...".
int tstDmpcSel()
{
    void* v = nullptr;
    std::string mode = "A";
    if (arg_suivant(&v) == cad::RTSTR) mode = static_cast<char*>(v);
    CTbl table(0, tri_no_parc, "");
    const int n = dmpc_selectionne(&table, mode.empty() ? 'A' : mode[0]);
    std::string ligne = "\nDMPCSEL " + std::to_string(n);
    table.tri->Rewind();
    while (auto* e = static_cast<CETriNoParc*>(table.tri->Next(nullptr)))
        ligne += " " + std::string(e->section) + "&" + e->numero + "(" + e->bloc->e.bloc + ")";
    _print("%s", ligne.c_str());
    return 1;
}

// The export of tstdmpc, (tstdmpc "EXPORT" mode [section [projet
// [calque [feuille]]]]), or its computation run, (tstdmpc "CALCUL" mode
// ...), over the drawing's layers PARCS (the application 1PARDMPC) and
// LOTS (1LOTDMPC, with the layer calque as a second layer when given)
// integrated, the symbols BORNE (PTRATTA, 1) and MUR (MITOY, 40), commune 38185, the
// project file (C:\DMPCE\AFF.CHT by default), a fixed clock.
std::time_t tstHorloge() { return 1798372800; }  // 2026-12-27 12:00 UTC
int tstDmpcExport(CDialDMPC& d, bool calcul = false)
{
    void* v = nullptr;
    int mode = 2;
    if (arg_suivant(&v) == cad::RTSHORT) mode = *static_cast<int16_t*>(v);
    if (arg_suivant(&v) == cad::RTSTR) d.section = static_cast<char*>(v);
    chtdef.m_NomCht = arg_suivant(&v) == cad::RTSTR ? static_cast<char*>(v) : "C:\\DMPCE\\AFF.CHT";
    const std::string second = arg_suivant(&v) == cad::RTSTR ? static_cast<char*>(v) : "";
    // A calibrated sheet (X = x + 1000, Y = y + 2000) and the Helmert
    // option when the next argument is 1.
    const bool feuille = arg_suivant(&v) == cad::RTSHORT && *static_cast<int16_t*>(v) == 1;
    if (feuille) {
        g_pCalPlani = new CCalPlani;
        auto f = std::make_unique<CCalPlani::CFeuille>();
        const double c[6] = {1, 0, 1000, 0, 1, 2000};
        std::memcpy(f->m_Coef, c, sizeof c);
        f->m_Chemin = "C:\\DMPCE\\F38.CAL";
        f->m_Commune = "VILLE";
        g_pCalPlani->m_pFeuille = f.get();
        g_pCalPlani->m_Feuilles.push_back(std::move(f));
        d.helmert = 1;
    }
    Projet* p = prj_cherche_nom("PARCELLAIRE_VEK_et_DMPC");
    prj_rend_courant(p);
    va_init("1PARDMPC", -1, "PARCS", nullptr, p);
    va_init("1LOTDMPC", -1, second.empty() ? "LOTS" : ("LOTS," + second).c_str(), nullptr, p);
    Couche* parcs = vc_init("PARCS", "PARCS", "*", nullptr, 0, p);
    Couche* lots = vc_init("LOTS", "LOTS", "*", "6", 0, p);
    Couche* autre = second.empty() ? nullptr : vc_init(second.c_str(), second.c_str(), "*", "6", 0, p);
    CSourceInteg s;
    if (s.Prepare('A', nullptr, nullptr) > 0) {
        s.Rembobine();
        while (s.FichierSuivant()) {
            _UENT* r = nullptr;
            while (s.EntiteSuivante(&r) > 0) {
                if (std::strcmp(r->e.calque, "PARCS") == 0) vc_integre_entite(r, parcs);
                if (std::strcmp(r->e.calque, "LOTS") == 0) vc_integre_entite(r, lots);
                if (autre && second == r->e.calque) vc_integre_entite(r, autre);
                e_libere(&r);
            }
            e_libere(&r);
        }
    }
    g_SymbolesDMPC.symboles = {symbole_dmpc{"BORNE", 1, "PTRATTA", 100, "Borne"}, symbole_dmpc{"MUR", 40, "MITOY", 200, "Mur"},
                               symbole_dmpc{}};
    g_SymbolesDMPC.nombre = 2;
    d.projet_cadastre = "PARCELLAIRE_VEK_et_DMPC";
    d.commune = "38185:VILLE";
    d.geometre = "GEO Expert";
    d.echelle_plan = 1000;
    d.nb_vecteurs = 2;
    dmpc_horloge = tstHorloge;
    const int r = calcul ? d.CalculSurfaces(mode) : d.ExportDMPC(mode);
    dmpc_horloge = nullptr;
    if (feuille) cal_plani_supprime();
    return r;
}

// (tstdmpc "SEMI" [feuille [projet]]) the survey point files of a
// selection into the folder DMPC of the project's, through a sheet calibrated X = x + 1000, Y = y + 2000 when
// feuille is 1, without any sheet otherwise.
int tstDmpcSemi(CDialDMPC& d)
{
    void* v = nullptr;
    const bool feuille = arg_suivant(&v) == cad::RTSHORT && *static_cast<int16_t*>(v) == 1;
    chtdef.m_NomCht = arg_suivant(&v) == cad::RTSTR ? static_cast<char*>(v) : "C:\\DMPCE\\AFF.CHT";
    if (feuille) {
        g_pCalPlani = new CCalPlani;
        auto f = std::make_unique<CCalPlani::CFeuille>();
        const double c[6] = {1, 0, 1000, 0, 1, 2000};
        std::memcpy(f->m_Coef, c, sizeof c);
        g_pCalPlani->m_pFeuille = f.get();
        g_pCalPlani->m_Feuilles.push_back(std::move(f));
    }
    const int r = d.ExportPointsSemi(nullptr, nullptr, nullptr, -1);
    cal_plani_supprime();
    return r;
}

// (tstdmpc "HELMERT" creer zone commune echelle) PrepareHelmert of a DMPC
// dialog without a window (its cadastre zone, commune and scale given):
// "HELMERT <result> <current sheet or -> <its image name> <its six
// drawing coefficients> <the dialog's Helmert option>".
int tstDmpcHelmert(CDialDMPC& d)
{
    void* v = nullptr;
    const int creer = arg_suivant(&v) == cad::RTSHORT ? *static_cast<int16_t*>(v) : 0;
    if (arg_suivant(&v) == cad::RTSTR) d.zone_cadastre = static_cast<char*>(v);
    if (arg_suivant(&v) == cad::RTSTR) d.commune = static_cast<char*>(v);
    if (arg_suivant(&v) == cad::RTSHORT) d.echelle_plan = *static_cast<int16_t*>(v);
    const int r = d.PrepareHelmert(creer);
    const CCalPlani::CFeuille* f = g_pCalPlani ? g_pCalPlani->FeuilleCourante(0) : nullptr;
    std::string ligne = fundal::formatC("\nHELMERT %d %s %s", r, f ? f->NomFichier().c_str() : "-",
                                        f ? f->m_NomImage.c_str() : "-");
    for (int i = 0; i < 6; ++i) ligne += fundal::formatC(" %g", f ? f->m_CoefAcad[i] : 0.0);
    _print("%s %d", ligne.c_str(), d.helmert);
    return r;
}

// (tstdmpc "RAZ"|"CREE") a DMPC dialog's document (over the
// project "PARCELLAIRE_VEK_et_DMPC" made when missing, every centroid of
// the drawing as its source): the reset of surveyed surfaces or the
// creation of DMPC centroids, "DMPC <op> <result>" printed.
int tstDmpc()
{
    void* v = nullptr;
    const std::string op = arg_suivant(&v) == cad::RTSTR ? static_cast<char*>(v) : "";
    if (!prj_cherche_nom("PARCELLAIRE_VEK_et_DMPC")) prj_cree(0, "PARCELLAIRE_VEK_et_DMPC");
    CDialDMPC d;
    d.source_traitement = "A";
    int r = 0;
    if (op == "RAZ") r = d.RazSurfacesArpentees();
    else if (op == "CREE") r = d.CreeCentrosDMPC();
    else if (op == "EXPORT") r = tstDmpcExport(d);
    else if (op == "SEMI") r = tstDmpcSemi(d);
    else if (op == "CALCUL") r = tstDmpcExport(d, true);
    else if (op == "HELMERT") r = tstDmpcHelmert(d);
    _print("\nDMPC %s %d", op.c_str(), r);
    return 1;
}

int tstForge()
{
    cad::AdsName a, b;
    if (arg_suivant_entite(a) != cad::RTENAME || arg_suivant_entite(b) != cad::RTENAME) return cad::retNil();
    void* v = nullptr;
    const int t = arg_suivant(&v);
    const int64_t k = t == cad::RTSHORT ? *static_cast<const int16_t*>(v) : t == cad::RTLONG ? *static_cast<const int32_t*>(v) : 0;
    const cad::AdsName n = {a[0], b[1] + k};
    return cad::retName(n, cad::RTENAME);
}

// A long treatment: the worker thread asks for the abort (-1) while it runs.
int tstLong()
{
    std::thread([] { __atomic_store_n(&isInArxFunction, -1, __ATOMIC_RELAXED); }).join();
    for (long i = 0; i < 100000000; ++i) arret_verifie();
    _print("\nFIN NON ATTEINTE");
    return 1;
}

// The commands of the group and the documents open.
int tstCompte()
{
    int n = 0;
    for (const auto& c : cad::commands())
        if (c.group == u"WYNARX") ++n;
    int mesure = -1;
    cad::getVarInt(u"MEASUREMENT", mesure);
    _print("\nCOMMANDES=%d DOCUMENTS=%d FORMAT=%d MEASUREMENT=%d", n, static_cast<int>(cad::documents().size()),
           cad::defaultSaveFormat(), mesure);
    return 1;
}

// The rubber-band shapes from (10, 10).
int tstRayon()
{
    const double centre[3] = {10, 10, 0};
    double rayon = -1;
    const int s = get_rayon_jig(centre, u"\nRayon : ", rayon);
    _print("\nRAYON %d %s", s, fundal::gcvt(rayon, 15).c_str());
    return 1;
}

int tstRectangle()
{
    const double coin[3] = {10, 10, 0};
    double oppose[3] = {0, 0, 0};
    const int s = get_rectangle_jig(coin, u"\nCoin : ", oppose);
    _print("\nRECTANGLE %d %s %s", s, fundal::gcvt(oppose[0], 15).c_str(), fundal::gcvt(oppose[1], 15).c_str());
    return 1;
}

// (tstsaisie): T when the host holds input not yet read (typed or sent).
int tstSaisie() { return cad::isInputPending() ? cad::retT() : cad::retNil(); }

// (tstfil): what the command feeder does (0 idle, 1 at work, 2 at a pause,
// 3 waiting for the host, 4 a piece typed and not yet read). A script's
// own lines count as pending input, so only this tells that a macro sent
// meanwhile has been typed.
int tstFil() { return cad::retInt(fil_commandes_etat()); }

// A long treatment during which the user presses Alt+Break: the worker
// thread sees the keys and the call ends with -999.
int tstAttend()
{
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sys::keyTap(sys::VK_MENU);
        sys::keyTap(sys::VK_CANCEL);
    }).detach();
    for (int i = 0; i < 2000; ++i) {
        arret_verifie();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    _print("\nFIN NON ATTEINTE");
    return 1;
}

// The BASIC session as the BASIC library's S_B2C drives it: started when
// needed, then the runtime's turn; RETACAD's status is the result.
int tstB2c()
{
    if (b2c_lance(1) == 0) return 0;
    b2c_attend_retour(1);
    return 1;
}

// (tstmots name): the two words of an entity name, "w0 w1" in hexadecimal.
int tstMots()
{
    void* v = nullptr;
    if (arg_suivant(&v) != cad::RTENAME || !v) return cad::retNil();
    int64_t n[2];
    std::memcpy(n, v, sizeof n);
    char t[64];
    std::snprintf(t, sizeof t, "%llx %llx", static_cast<unsigned long long>(n[0]),
                  static_cast<unsigned long long>(n[1]));
    return cad::retStr(sys::toUtf16(t));
}

// (tstb2cliste [n]): the BASIC result list of the call under way gets a
// layer name "Z" (group 8), a free text "abc" (group 1), an angle of pi/2
// (5004), orientations of 0 and pi/2 (5008), then n texts "0123456789"
// (group 1); the number of elements the list took.
int tstB2cListe()
{
    void* v = nullptr;
    int n = 0;
    if (arg_suivant(&v) == cad::RTSHORT && v) n = *static_cast<int16_t*>(v);
    const double quart = std::acos(-1.0) / 2, zero = 0;
    int pris = 0;
    pris += liste_ajoute(LISTE_BASIC, 8, "Z", 0, 0) != 0;
    pris += liste_ajoute(LISTE_BASIC, 1, "abc", 0, 0) != 0;
    pris += liste_ajoute(LISTE_BASIC, cad::RTANG, &quart, 0, 0) != 0;
    pris += liste_ajoute(LISTE_BASIC, cad::RTORINT, &zero, 0, 0) != 0;
    pris += liste_ajoute(LISTE_BASIC, cad::RTORINT, &quart, 0, 0) != 0;
    for (int i = 0; i < n; ++i) pris += liste_ajoute(LISTE_BASIC, 1, "0123456789", 0, 0) != 0;
    return cad::retInt(pris);
}

// (tstcalcul x1 y1 x2 y2 b): a calculation record with the points (x1, y1)
// and (x2, y2) as its groups 10 and 11 and b as its group 42: its handle.
int tstCalcul()
{
    double v[5] = {};
    for (double& x : v) {
        void* p = nullptr;
        const int t = arg_suivant(&p);
        if (t == cad::RTREAL && p) x = *static_cast<double*>(p);
        else if (t == cad::RTSHORT && p) x = *static_cast<int16_t*>(p);
    }
    _UENT* r = e_alloc(4, nullptr);
    const double a[3] = {v[0], v[1], 0}, b[3] = {v[2], v[3], 0};
    e_write(r, 10, a);
    e_write(r, 11, b);
    e_write(r, 42, &v[4]);
    ent_handle h;
    eh_pose(h, r);
    return ret_name(h, cad::RTENAME);
}

// (tsteteste entity expression [flag]): the entity (a drawing entity read
// into a record, or a records handle; anything else none) tested against
// the expression; with a flag the filter list (nil when empty) instead.
int tstEteste()
{
    void* v = nullptr;
    _UENT* r = nullptr;
    _UENT* lu = nullptr;
    if (arg_suivant(&v) == cad::RTENAME && v) {
        int64_t h[2];
        std::memcpy(h, v, sizeof h);
        if (cad::isEntityName(h)) r = lu = AutoCAD_lit_e_s(nullptr, h, 0);
        else r = static_cast<_UENT*>(eh_record(h));
    }
    std::string expression;
    if (arg_suivant(&v) == cad::RTSTR && v) expression = static_cast<const char*>(v);
    const bool filtre = arg_suivant(&v) == cad::RTSHORT && v && *static_cast<int16_t*>(v);
    liste_codee* l = filtre ? liste_new(1000) : nullptr;
    const int code = ut_entite_teste(r, expression.c_str(), l);
    if (lu) e_libere(&lu);
    if (!filtre) return cad::retInt(code);
    if (liste_compte(l) > 0) ret_liste(liste_tete(l));
    else cad::retNil();
    liste_free(l);
    return 1;
}

// (tstemem): the number of records kept in memory.
int tstEmem()
{
    liste_codee* l = emem_liste(0, 0);
    const int n = liste_compte(l);
    liste_free(l);
    return cad::retInt(n);
}

// (tstdwrite channel entity...): S_DWRITE without its meter, then
// "\nLUS n": the arguments it fetched.
int tstDwrite()
{
    option_progression = 0;
    a_dwrite();
    option_progression = 1;
    _print("\nLUS %d", arg_nb);
    return 1;
}

// A coded-value list of every kind of value, nested lists and a dotted
// pair, returned as it is through ret_liste; also a list's records as
// e_vers_liste copies them.
int tstListe()
{
    liste_codee* l = liste_new(60);
    const int16_t court = 7;
    const int32_t entier = 70000;
    const double reel = 2.5, point[3] = {1, 2, 3};
    liste_ajoute(l, cad::RTSHORT, &court, 0, 0);
    liste_ajoute(l, cad::RTSTR, "\xE9t\xE9 et un texte plus long que le premier tampon", 0, 0);
    liste_ajoute(l, cad::RTLB, nullptr, 0, 0);
    liste_ajoute(l, cad::RTREAL, &reel, 0, 0);
    liste_ajoute(l, cad::RTLONG, &entier, 0, 0);
    liste_ajoute(l, cad::RT3DPOINT, point, 0, 0);
    liste_ajoute(l, cad::RTLE, nullptr, 0, 0);
    liste_paire(l, cad::RTSTR, "Z1", cad::RTSTR, "BATI");
    ret_liste(liste_tete(l));
    liste_free(l);
    return 1;
}

int tstEntite()
{
    _UENT* r = e_alloc(1, nullptr);
    char type[] = "LINE", calque[] = "Bati";
    e_write(r, 0, type);
    e_write(r, 8, calque);
    const double p[3] = {1, 2, 3};
    e_write(r, 10, p);
    res_ajoute_entite(r);
    e_libere(&r);
    return 1;
}

// A record kept in memory, of a type and with its block (INSERT), text
// style (TEXT, MTEXT) or linetype: its handle.

// ---- The view and drawing-file services, called by name:
// (tstvues "ZOOM" x y z vue facteur), ("FACTEUR" f), ("VERSION" chemin
// format), ("DWG" chemin dxf), ("STYLE" nom), ("IMAGE" chemin refus),
// ("NOMIMAGE" chemin), ("ENTDEL" e). Their results as integers (the image:
// its definition name, nil when none).
int tstVues()
{
    void* v = nullptr;
    std::string quoi;
    if (arg_suivant(&v) == cad::RTSTR) quoi = static_cast<const char*>(v);
    auto texte = [&v]() -> std::string { return arg_suivant(&v) == cad::RTSTR && v ? static_cast<const char*>(v) : ""; };
    auto reel = [&v]() -> double {
        const int t = arg_suivant(&v);
        if (t == cad::RTREAL) return *static_cast<const double*>(v);
        if (t == cad::RTSHORT) return *static_cast<const int16_t*>(v);
        return 0;
    };
    if (quoi == "ZOOM") {
        const double p[3] = {reel(), reel(), reel()};
        const std::string vue = texte();
        const double f = reel();
        return cad::retInt(ut_zoom_point(p, vue.empty() ? nullptr : vue.c_str(), f));
    }
    if (quoi == "FACTEUR") return cad::retInt(ut_zoom_facteur(reel()));
    if (quoi == "DWGVERSION") {
        vfVar.DwgVersion = reel();
        return cad::retInt(1);
    }
    if (quoi == "VERSION" || quoi == "DWG") {
        const std::string chemin = texte();
        const int f = static_cast<int>(reel());
        cad::Database* db = cad::workingDatabase();
        return cad::retInt(quoi == "VERSION" ? a_dwg_sauve_version(db, chemin.c_str(), f)
                                             : a_dwg_sauve(db, chemin.c_str(), f));
    }
    if (quoi == "STYLE") {
        cad::TextStyle style;
        const std::string nom = texte();
        const int r = ut_style_texte_lit(&style, nom.c_str());
        _print("\nSTYLE %s %g %g", sys::fromUtf16(style.fileName).c_str(), style.textSize, style.xScale);
        return cad::retInt(r);
    }
    if (quoi == "NOMIMAGE") {
        char nom[260];
        const std::string chemin = texte();
        ut_image_nom(chemin.c_str(), nom);
        return cad::retStr(sys::toUtf16(nom));
    }
    if (quoi == "IMAGE") {
        const std::string chemin = texte();
        cad::RasterImage* image = ut_image_attache(chemin.c_str(), nullptr, static_cast<int>(reel()));
        if (!image) return cad::retNil();
        cad::ObjectPtr<cad::RasterImageDef> def(image->imageDefId(), cad::OpenMode::Read);
        const cad::Point3 taille = def ? def->size() : cad::Point3{};
        image->close();
        return cad::retInt(static_cast<int>(taille.x));
    }
    if (quoi == "ENTDEL") {
        if (arg_suivant(&v) != cad::RTENAME || !v) return cad::retNil();
        int64_t nom[2];
        std::memcpy(nom, v, sizeof nom);
        return cad::retInt(ut_entdel(nom));
    }
    return cad::retNil();
}

// An entity of one stretch point that refuses every transform (a
// WSTRETCH case): (tstpivot x y) appends one and answers its name.
class TstPivot : public cad::Entity {
public:
    static const cad::ClassInfo* desc() { return cad::findClass("tst_pivot"); }
    const cad::ClassInfo* isA() const override { return desc() ? desc() : cad::Entity::desc(); }
    cad::ErrorStatus getGripPoints(std::vector<cad::Point3>& pts) const override
    {
        pts.push_back(point);
        return cad::eOk;
    }
    cad::Point3 point;
};

int tstPivot()
{
    static const cad::ClassInfo* classe = cad::findClass("tst_pivot");
    if (!classe)
        classe = cad::registerClass("tst_pivot", "AcDbEntity", "TSTPIVOT", "WynTest", 0,
                                    [] { return static_cast<cad::Object*>(new TstPivot()); });
    auto* e = new TstPivot();
    void* v = nullptr;
    double xy[2] = {0, 0};
    for (double& c : xy)
        if (arg_suivant(&v) == cad::RTREAL) c = *static_cast<const double*>(v);
    e->point = {xy[0], xy[1], 0};
    cad::Database* db = cad::workingDatabase();
    cad::ObjectPtr<cad::BlockTableRecord> ms(db->modelSpaceId(), cad::OpenMode::Write);
    cad::ObjectId id;
    if (!ms || ms->appendEntity(id, e) != cad::eOk) {
        delete e;
        return cad::retNil();
    }
    cad::AdsName nom;
    cad::getAdsName(nom, id);
    return ret_name(nom, cad::RTENAME);
}

int tstRecord()
{
    void* v = nullptr;
    std::string type = "LINE", nom;
    int sommets = -1;
    if (arg_suivant(&v) == cad::RTSTR) type = static_cast<const char*>(v);
    if (arg_suivant(&v) == cad::RTSTR) nom = static_cast<const char*>(v);
    if (arg_suivant(&v) == cad::RTSHORT) sommets = *static_cast<int16_t*>(v);
    _UENT* r = e_alloc(1, nullptr);
    e_write(r, 0, type.data());
    const int code = type == "INSERT" ? 2 : type == "TEXT" || type == "MTEXT" ? 7 : 6;
    e_write(r, code, nom.data());
    // With a vertex count: a sequence of that many vertices of their own
    // linetype "AXE", and its end.
    if (sommets >= 0) {
        const int16_t un = 1;
        e_write(r, 66, &un);
        for (int i = 0; i <= sommets; ++i) {
            _UENT* s = e_ajoute(2, r);
            std::string t = i < sommets ? "VERTEX" : "SEQEND", axe = "AXE";
            e_write(s, 0, t.data());
            if (i < sommets) e_write(s, 6, axe.data());
        }
    }
    ent_handle h;
    eh_pose(h, r);
    return ret_name(h, cad::RTENAME);
}

// (tstcodes record code): the code's value as the records' enumeration
// gives it, for the record and every record after it in its chain (nil
// where it is not given).
struct ValeurCode {
    int code = 0, type = cad::RTNIL;
    std::string texte;
    unsigned char octets[24] = {};
};
int retientCode(int code, const void* valeur, int type, void* contexte)
{
    auto* v = static_cast<ValeurCode*>(contexte);
    if (code != v->code || !valeur || v->type != cad::RTNIL) return 1;
    v->type = type;
    if (type == cad::RTSTR) v->texte = static_cast<const char*>(valeur);
    else std::memcpy(v->octets, valeur, type == cad::RT3DPOINT || type == cad::RTPOINT ? 24 : type == cad::RTREAL ? 8 : type == cad::RTLONG ? 4 : 2);
    return 1;
}
int tstCodes()
{
    void* v = nullptr;
    _UENT* r = nullptr;
    if (arg_suivant(&v) == cad::RTENAME && v) {
        ent_handle h;
        std::memcpy(h, v, sizeof h);
        r = static_cast<_UENT*>(eh_record(h));
    }
    int code = 0;
    if (arg_suivant(&v) == cad::RTSHORT) code = *static_cast<int16_t*>(v);
    if (!r) return cad::retNil();
    for (_UENT* x = r; x && x->marque == MARQUE_VIVANT && (x == r || x->genre == 2); x = x->suivant) {
        ValeurCode c;
        c.code = code;
        e_parcourt(x, retientCode, 1, 0, 0, &c);
        if (c.type == cad::RTNIL) res_ajoute(cad::RTNIL, nullptr);
        else if (c.type == cad::RTSTR) res_ajoute(cad::RTSTR, c.texte.c_str());
        else res_ajoute(c.type == cad::RTPOINT ? cad::RT3DPOINT : c.type, c.octets);
    }
    return 1;
}

// (tstcanal "R" n path) opens the read channel n, "W" the write channel n
// (ASCII); "C" closes the read channel n, "F" the write channel n, "T"
// every channel. The channel function's result.
int tstCanal()
{
    void* v = nullptr;
    std::string quoi, chemin;
    int n = 0;
    if (arg_suivant(&v) == cad::RTSTR) quoi = static_cast<const char*>(v);
    if (arg_suivant(&v) == cad::RTSHORT) n = *static_cast<int16_t*>(v);
    if (arg_suivant(&v) == cad::RTSTR) chemin = static_cast<const char*>(v);
    int r = 0;
    if (quoi == "R") r = d_ropen(n, chemin.c_str(), nullptr);
    else if (quoi == "W") r = d_wopen(n, chemin.c_str(), "A", nullptr, 0);
    else if (quoi == "C") r = d_rclose(n);
    else if (quoi == "F") r = d_wclose(n, 0);
    else if (quoi == "T") r = d_ferme_tout(0, 1);
    return cad::retInt(r);
}

// Polylines of every kind of content in model space: framed, closed, arcs,
// widths, forms and free integers, thickness, default width, mode.
int tstPolys()
{
    cad::Database* db = cad::workingDatabase();
    cad::ObjectPtr<cad::BlockTableRecord> ms(db->modelSpaceId(), cad::OpenMode::Write);
    const auto ajoute = [&](CPolyArc3D* p) {
        cad::ObjectId id;
        ms->appendEntity(id, p);
        p->close();
    };
    const auto sommet = [](CPolyArc3D* p, double x, double y, double z, double b, double larg, uint16_t fl,
                           uint8_t forme, uint8_t qualif, int32_t extra, double ep) {
        CPolyVertex v;
        v.set({x, y, z}, b, larg, fl, forme, qualif, extra, ep);
        p->ajouteVertex(&v);
    };
    auto* ouverte = new wyntest::PolyTavik();
    sommet(ouverte, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    sommet(ouverte, 10.123456789, 20.987654321, 5, 0, 0, 0, 0, 0, 0, 0);
    ajoute(ouverte);
    auto* fermee = new wyntest::PolyTavik();
    sommet(fermee, 100, 100, 12.5, 0.41421356237, 0.123456789, 1, 2, 1, 7, 1.5);
    sommet(fermee, 150, 100, 12.5, -0.25, 0, 0, 6, 4, -1, 0);
    sommet(fermee, 150, 140, 0, 0, 2.5, 8, 1, 0, 2147483647, -0.75);
    sommet(fermee, 100, 140, 3, 0, 0, 0, 0, 0, 0, 0);
    fermee->setFlags(1 | 8 | 64);
    fermee->setMode(8 | 3);
    fermee->setEpaisseur(0.25);
    fermee->setLargeurDefaut(0.35);
    fermee->setAngleLissage(12.5);
    ajoute(fermee);
    auto* cadree = new wyntest::PolyTavik();
    const double n[3] = {0.48, 0.6, 0.64};
    cadree->setNormale(n, 0);
    sommet(cadree, 1, 2, 0, 0.2, 0, 0, 3, 7, 0, 0);
    sommet(cadree, 5, 2, 0, 0, 0, 0, 0, 0, 0, 0);
    sommet(cadree, 5, 8, 0, 0, 0, 0, 0, 0, 0, 0);
    cadree->setColorIndex(5);
    ajoute(cadree);
    _print("\nPOLYS %d", static_cast<int>(poly_instances));
    return 1;
}

// The variables by pairs name, value, as the LISP library's S_VARMOD
// calls the engine (a name holding "?" lists); each result printed.
int tstVarmod()
{
    for (;;) {
        void* v = nullptr;
        const int t = arg_suivant(&v);
        if (t == cad::RTNIL && !v) break;
        if (t != cad::RTSTR) continue;
        const std::string nom = static_cast<const char*>(v);
        int r;
        if (nom.find('?') != std::string::npos) {
            r = varmod_traite(nom.c_str(), cad::RTNIL, nullptr);
        } else {
            void* valeur = nullptr;
            const int tv = arg_suivant(&valeur);
            r = varmod_traite(nom.c_str(), tv, valeur);
        }
        _print("\nVARMOD %s %d", nom.c_str(), r);
    }
    return 1;
}

// Two projects with a layer of points each, and error beeps.
int tstBase()
{
    for (int n : {1, 2}) {
        Projet* p = prj_cree(n, n == 1 ? "A" : "B");
        const double o[3] = {n * 1000.0, 0, 0};
        prj_origine_fixe(p, o);
        Couche* c = vc_init("L", "*", "*", nullptr, 0, p);
        va_init("APP", -1, "*", nullptr, p);
        for (int i = 0; i < 10; ++i) {
            Vecteur* v = vect_alloue(c, VC_POINT);
            const int32_t pt[3] = {i, i, i};
            std::memcpy(reinterpret_cast<char*>(v) + offsetof(Vecteur, pts), pt, sizeof pt);
        }
    }
    for (int i = 0; i < 6; ++i) beep_erreur();
    return 1;
}

// The drawing's LINE entities integrated into the layer "BASE" of the
// current project, its application "APPBASE" made the integration one:
// the vectors stored. (tstposebase "APP" "CALQUE"): the LINEs of the
// drawing layer CALQUE into the base layer of that name, in the
// application APP, which becomes the integration one when the project has
// none yet.
int tstPoseBase()
{
    std::string appli = "APPBASE", calque, couche = "BASE";
    void* arg = nullptr;
    if (arg_suivant(&arg) == cad::RTSTR) {
        appli = static_cast<const char*>(arg);
        if (arg_suivant(&arg) == cad::RTSTR) calque = couche = static_cast<const char*>(arg);
    }
    Projet* p = etat_base.courant;
    Couche* c = vc_init(couche.c_str(), "*", "*", nullptr, 0, p);
    Application* a = va_init(appli.c_str(), -1, couche.c_str(), nullptr, p);
    if (!c || !a) return 0;
    if (!p->integration || calque.empty()) p->integration = a;
    cad::AdsName ss = {0, 0};
    int n = 0;
    if (cad::ssGet(u"X", nullptr, nullptr, nullptr, nullptr, ss) == cad::RTNORM) {
        std::vector<cad::ObjectId> ids;
        cad::ssIds(ss, ids);
        for (const cad::ObjectId& id : ids) {
            cad::AdsName nom;
            cad::getAdsName(nom, id);
            _UENT* r = AutoCAD_lit_e_s(nullptr, nom, 1);
            if (r && r->type == T_LINE && (calque.empty() || strcasecmp(r->e.calque, calque.c_str()) == 0))
                n += vc_integre_entite(r, a);
            e_libere(&r);
        }
        cad::ssFree(ss);
    }
    _print("\nBASE %d", n);
    return 1;
}

// Each project's origin, mode, layers and vectors; the error beeps.
int tstBaseInfo()
{
    for (Projet* p = etat_base.projets; p; p = p->suivant) {
        CPoint3d o;
        std::memcpy(&o, &p->origine, sizeof o);
        int couches = 0, vecteurs = 0;
        for (auto* i = static_cast<ItemBase*>(p->premier); i; i = i->suivant) {
            if (i->type != 'Q') continue;
            ++couches;
            vecteurs += vc_compte(i, 0, 0);
        }
        _print("\nPRJ %d mode %u origine %.2f,%.2f,%.2f couches %d vecteurs %d", p->numero, p->mode_origine, o.x, o.y,
               o.z, couches, vecteurs);
    }
    _print("\nBEEPS %d", beep_compte());
    return 1;
}

// The macro sender: (tstenvoi "macro" flag) prints its result.
int tstEnvoi()
{
    void* v = nullptr;
    std::string macro;
    if (arg_suivant(&v) == cad::RTSTR) macro = static_cast<char*>(v);
    int drapeau = 0;
    if (arg_suivant(&v) == cad::RTSHORT) drapeau = *static_cast<int16_t*>(v);
    _print("\nENVOI %d", SendMenuCommand(macro.c_str(), drapeau));
    return 1;
}

// (tstentier "keywords"), (tstreel "keywords"), (tstouinon default).
int tstEntier()
{
    void* v = nullptr;
    std::u16string mots;
    if (arg_suivant(&v) == cad::RTSTR) mots = large(static_cast<char*>(v));
    _print("\nENTIER %d", get_int_mot(5, u"\nNombre", mots.c_str()));
    return 1;
}

int tstReel()
{
    void* v = nullptr;
    std::u16string mots;
    if (arg_suivant(&v) == cad::RTSTR) mots = large(static_cast<char*>(v));
    double x = 2.5;
    const int r = get_real_mot(x, u"\nValeur", mots.c_str());
    _print("\nREEL %d %s", r, fundal::gcvt(x, 15).c_str());
    return 1;
}

int tstOuiNon()
{
    void* v = nullptr;
    int defaut = 0;
    if (arg_suivant(&v) == cad::RTSHORT) defaut = *static_cast<int16_t*>(v);
    _print("\nOUINON %d", demande_oui_non("\nOn continue", defaut));
    return 1;
}

// (tstechap 1): the Escape key held down; (tstechap 0) released.
int tstEchap()
{
    void* v = nullptr;
    const bool bas = arg_suivant(&v) == cad::RTSHORT && *static_cast<int16_t*>(v) != 0;
    sys::keyEvent(sys::VK_ESCAPE, bas);
    if (!bas) sys::getAsyncKeyState(sys::VK_ESCAPE);
    return cad::retT();
}

// (tstcrbbasic texte): the BASIC rows' contour definition made by the
// contour engine itself, whatever the recorder; its count of classes.
int tstCrbBasic()
{
    void* v = nullptr;
    if (arg_suivant(&v) != cad::RTSTR || !v) return cad::retNil();
    return cad::retInt(terrain::crb_definit(crb_definition_basic, static_cast<const char*>(v), nullptr, 0));
}

// (tstclavier 1) starts a log of the key messages that the thread of the
// CAD host's main window takes from its queue; (tstclavier) gives it as
// "window:message:key;" (window M the main window, A any other), then "E="
// and the escape counter, and stops it.
std::string journal_clavier;
sys::Hhook crochet_clavier = 0;

sys::LResult noteClavier(int code, sys::WParam wp, sys::LParam lp)
{
    const auto* m = reinterpret_cast<const sys::Msg*>(lp);
    if (code >= 0 && m && m->message >= sys::WM_KEYDOWN && m->message <= sys::WM_SYSKEYUP) {
        char b[48];
        std::snprintf(b, sizeof b, "%s:%X:%X;", m->hwnd == static_cast<sys::Hwnd>(cad::mainWindow()) ? "M" : "A",
                      m->message, static_cast<unsigned>(m->wParam));
        journal_clavier += b;
    }
    return sys::callNextHookEx(crochet_clavier, code, wp, lp);
}

int tstClavier()
{
    void* v = nullptr;
    const bool debut = arg_suivant(&v) == cad::RTSHORT && *static_cast<int16_t*>(v) != 0;
    if (crochet_clavier) sys::unhookWindowsHookEx(crochet_clavier);
    crochet_clavier = 0;
    if (debut) {
        journal_clavier.clear();
        const int fil = sys::getWindowThreadProcessId(static_cast<sys::Hwnd>(cad::mainWindow()));
        crochet_clavier = sys::setWindowsHookEx(sys::WH_GETMESSAGE, noteClavier, fil);
        return crochet_clavier ? cad::retT() : cad::retNil();
    }
    const std::string t = journal_clavier + "E=" + std::to_string(lisp_compteur_echap);
    journal_clavier.clear();
    return cad::retStr(sys::toUtf16(t));
}

// (tstcasewau nom plan titre): the tablet's current cell made a line of
// that name, plan and title, as a click on it gives.
int tstCaseWau()
{
    static wau_case c;
    c = wau_case{};
    c.genre = 6;
    char* champs[3] = {c.nom, c.nom_plan, c.titre};
    const size_t tailles[3] = {sizeof c.nom, sizeof c.nom_plan, sizeof c.titre};
    for (int i = 0; i < 3; ++i) {
        void* v = nullptr;
        if (arg_suivant(&v) == cad::RTSTR && v) std::snprintf(champs[i], tailles[i], "%s", static_cast<char*>(v));
    }
    wau_case_courante = &c;
    return cad::retT();
}

// (tstfiltre): the plug-in's input point filter made, as the host's timer
// makes it while its window is active.
int tstFiltre()
{
    filtre_points_cree();
    return cad::retT();
}

// (tstespace space): a line appended; where it went.
int tstEspace()
{
    void* v = nullptr;
    int espace = -1;
    if (arg_suivant(&v) == cad::RTSHORT) espace = *static_cast<int16_t*>(v);
    auto* l = new cad::Line({0, 0, 0}, {1, 1, 0});
    cad::ObjectId id;
    const int r = espace_ajoute(id, l, espace, nullptr);
    std::string ou = "aucun";
    if (!id.isNull()) {
        ou = l->isPaperSpace() ? "papier" : "objet";
        l->close();
    } else {
        delete l;
    }
    _print("\nESPACE %d %s", r, ou.c_str());
    return 1;
}


// Every output family of the entity renderer in model space: a wide
// polyline with an arc, a 3D polyline, a band as a polygon mesh, a circle,
// a ring, a block reference, a text and a multiline text.
int tstGpr()
{
    cad::Database* db = cad::workingDatabase();
    {
        cad::ObjectPtr<cad::BlockTable> t(db->blockTableId(), cad::OpenMode::Write);
        if (!t->has(u"ARBRE")) {
            auto* b = new cad::BlockTableRecord;
            b->setName(u"ARBRE");
            cad::ObjectId id;
            t->add(id, b);
            b->appendEntity(new cad::Circle({0, 0, 0}, {0, 0, 1}, 1));
            b->close();
        }
    }
    std::vector<cad::Entity*> entites;
    {
        gpr_acad_entity r(db);
        r.entites = &entites;
        r.set_calque("CARTO", 0);
        r.set_couleur(3, 0);
        const auto point = [&](int plume, double x, double y, double z, double arc = 0) {
            const cad::Point3 p{x, y, z};
            r.ajoute_point(plume, &p, arc);
        };
        r.mode_rendu = 4;
        r.options = 1;
        r.largeur(0.5);
        point(0, 0, 0, 0);
        point(1, 10, 0, 0, 3.14159265358979323846 / 2);
        point(1, 10, 10, 0);
        r.trace_chemin();
        r.mode_rendu = 1;
        r.options = 0;
        r.largeur(0);
        point(0, 0, 20, 1);
        point(1, 5, 20, 2);
        point(1, 10, 25, 3);
        r.trace_chemin();
        r.options = 1;
        r.largeur(1);
        point(0, 0, 40, 0);
        point(1, 10, 40, 0);
        point(1, 20, 40, 0);
        r.trace_chemin();
        r.options = 0;
        const cad::Point3 c1{50, 50, 0}, c2{60, 50, 0};
        r.cercle(&c1, 2);
        r.options = 1;
        r.largeur(0.4);
        r.cercle(&c2, 3);
        r.symbole("ARBRE", {70, 50, 0}, 0.5, 2, 2, _RVIDE);
        r.texte({80, 50, 0}, "BORNE", "STANDARD", nullptr, 2.5, 0, 0.8, 0, 0, 0);
        r.texte({90, 50, 0}, "MULTI", "STANDARD", "M", 2, 0, 1, 0, 0, 0);
    }
    cad::ObjectPtr<cad::BlockTableRecord> ms(db->modelSpaceId(), cad::OpenMode::Write);
    for (cad::Entity* e : entites) {
        cad::ObjectId id;
        ms->appendEntity(id, e);
        e->close();
    }
    _print("\nGPR %d", static_cast<int>(entites.size()));
    return 1;
}

// The office callbacks: (tstacad "OBJ"), (tstacad "DRAWOBJ" text suffix
// projection), (tstacad "LIEN" verb text), (tstacad "IMAGE" address flags),
// (tstacad "LINKENTITY" text), (tstacad "POINT"|"CERCLE"|"COIN" ["x,y"]),
// (tstacad "ZOOMC" "x,y" projection size), (tstacad "CARTES"); each prints
// its result.
int tstAcad()
{
    void* v = nullptr;
    std::vector<std::string> a;
    int entier = 0;
    for (int t; (t = arg_suivant(&v)) != cad::RTNIL && t != 0;) {
        if (t == cad::RTSTR) a.emplace_back(static_cast<char*>(v));
        else if (t == cad::RTSHORT) entier = *static_cast<int16_t*>(v);
    }
    gesulme_rappel_cree();
    CAcadFunctions* f = vfVar.pAcadFunctions;
    if (a.empty() || !f) return 0;
    auto arg = [&](size_t i) { return i < a.size() ? a[i].c_str() : nullptr; };
    if (a[0] == "OBJ") {
        CStringArray r;
        const int n = f->GAcadObj("\nObjets : ", r);
        _print("\nOBJ %d", n);
        for (const std::string& s : r) _print("\nOBJ=%s", s.c_str());
    } else if (a[0] == "DRAWOBJ") {
        _print("\nDRAWOBJ %d", f->GAcadDrawObj(arg(1), arg(2) && *arg(2) ? arg(2) : nullptr, nullptr, arg(3), nullptr));
    } else if (a[0] == "LIEN") {
        gesulme_requete() = arg(1) ? arg(1) : "";
        gesulme_lien() = arg(2) ? arg(2) : "";
    } else if (a[0] == "LINKENTITY") {
        f->GAcadLinkEntity(arg(1));
        _print("\nREQUETE %s %s", gesulme_requete().c_str(), gesulme_lien().c_str());
    } else if (a[0] == "IMAGE") {
        _print("\nIMAGE %d", f->GAcadInsertImage(arg(1), entier));
    } else if (a[0] == "CARTES") {
        // The map dialog objects held: geoportal, surveyors' portal.
        _print("\nCARTES %d %d", vfVar.pGeoportail ? 1 : 0, vfVar.pGeofoncier ? 1 : 0);
    } else {
        // Points as "x,y" texts (C rules whatever the host's locale).
        auto lit = [](const char* t, double* p) {
            p[0] = p[1] = p[2] = 0;
            if (!t || !*t) return false;
            const char* fin = t + std::strlen(t);
            auto r = std::from_chars(t, fin, p[0]);
            if (r.ec != std::errc() || r.ptr == fin || *r.ptr != ',') return false;
            return std::from_chars(r.ptr + 1, fin, p[1]).ec == std::errc();
        };
        auto texte = [](const double* p) {
            char t[100];
            snprintf_c(t, sizeof t, "%.4f,%.4f", p[0], p[1]);
            return std::string(t);
        };
        double b[3], q[3] = {0, 0, 0};
        const bool donne = lit(arg(1), b);
        if (a[0] == "POINT") {
            const int r = f->GAcadGetPoint(donne ? b : nullptr, "\nPoint : ", q);
            _print("\nPOINT %d %s", r, texte(q).c_str());
        } else if (a[0] == "CERCLE") {
            double rayon = 0;
            const int r = f->GAcadGetCircle(donne ? b : nullptr, "\nCentre : ", q, rayon);
            char t[40];
            snprintf_c(t, sizeof t, "%.4f", rayon);
            _print("\nCERCLE %d %s %s", r, texte(q).c_str(), t);
        } else if (a[0] == "COIN") {
            const int r = f->GAcadGetCorner(b, "\nCoin : ", q);
            _print("\nCOIN %d %s %s", r, texte(b).c_str(), texte(q).c_str());
        } else if (a[0] == "ZOOMC") {
            // arg 2: the projection ("BUREAU" the office's), arg 3: the size.
            const char* projection = arg(2) && std::strcmp(arg(2), "BUREAU") == 0 ? CtesProj::g_PROJDefGesulme : arg(2);
            double taille = 0;
            if (arg(3)) std::from_chars(arg(3), arg(3) + std::strlen(arg(3)), taille);
            f->GAcadZoomC(donne ? b : nullptr, projection, taille);
            cad::Point3 c;
            double vue = 0;
            cad::getVarPoint(u"VIEWCTR", c);
            cad::getVarReal(u"VIEWSIZE", vue);
            const double centre[2] = {c.x, c.y};
            char t[40];
            snprintf_c(t, sizeof t, "%.4f", vue);
            _print("\nZOOMC %s %s", texte(centre).c_str(), t);
        }
    }
    return 1;
}

// The transient drawing: (tstdraw "SCENE") lines (the first without a
// colour), a circle, a text and crosses of sizes 0, -14 and 4; "FOND" the
// backdrop; "TOUT" every tavik_draw removed; "ETAT" prints the drawing
// entity's state. As the host's invocation does: the drawing entity taken
// when there is no target, refreshed after.
int tstDraw()
{
    void* v = nullptr;
    std::string mode;
    for (int t; (t = arg_suivant(&v)) != cad::RTNIL && t != 0;)
        if (t == cad::RTSTR) mode = static_cast<char*>(v);
    if (!sd_cible_courante()) sd_ini(0, 0);
    auto* t = static_cast<tavik_draw*>(sd_cible_courante());
    if (mode == "SCENE" && t) {
        t->plume = CPoint3d(10, 10, 0);
        sd_ligne(t, CPoint3d(20, 10, 0));
        sd_couleur(t, 1);
        t->plume = CPoint3d(10, 20, 0);
        sd_ligne(t, CPoint3d(20, 25, 0));
        sd_couleur(t, 3);
        sd_cercle(t, CPoint3d(50, 50, 0), 5);
        sd_couleur(t, 2);
        sd_texte(t, CPoint3d(30, 40, 0), "BORNE", 2.5, 0, 1, 0, 0, 0);
        sd_couleur(t, 4);
        sd_croix(t, CPoint3d(60, 10, 0), 0, 0, 0);
        sd_croix(t, CPoint3d(80, 10, 0), 0, -14, 0);
        sd_croix(t, CPoint3d(70, 30, 0), 0, 4, 0);
    } else if (mode == "FOND") {
        sd_ini(1, 0);
        t = sd_dessin();
        if (t) {
            t->plume = CPoint3d(10, 10, 0);
            sd_ligne(t, CPoint3d(20, 10, 0));
        }
    } else if (mode == "TOUT") {
        sd_ini(0, 1);
    }
    sd_maj();
    tavik_draw* d = sd_dessin();
    _print("\nDRAW dessin %d cible %d blocs %d ids %d efface %d", d ? 1 : 0, sd_cible_courante() ? 1 : 0,
           d ? d->nombreBlocs() : -1, static_cast<int>(sd_liste_taille()), d && d->isErased() ? 1 : 0);
    return 1;
}

// The terrain engines' recording fake: each call printed as "TERRAIN",
// the engine, its layers' names, its numbers and texts; it answers the
// value given to (tstterrain value), and a record engine its first layer
// when that value is not 0.
double g_terrain = 0;
// (tstzfaces n z ...): the height maille_z_point answers on the faces of
// project n (-9999: no face there).
std::vector<std::pair<int, double>> g_z_projets;
double enregistreTerrain(AppelTerrain& a)
{
    std::string l = std::string("\nTERRAIN ") + a.nom;
    for (void* c : a.couches) {
        const auto* m = static_cast<const rec_marque*>(c);
        if (!m) l += " -";
        else if (m->type == 'Q' || m->type == 'R') l += std::string(" ") + static_cast<const ItemBase*>(c)->nom;
        else l += " #" + std::to_string(m->type);
    }
    for (double d : a.nombres) {
        char n[40];
        snprintf_c(n, sizeof n, " %.15g", d);
        l += n;
    }
    for (const std::string& t : a.textes) l += " '" + t + "'";
    _print("%s", l.c_str());
    if (g_terrain != 0 && !a.couches.empty() && std::string(a.nom) != "maille_couche_temp") a.resultat = a.couches[0];
    if (std::string(a.nom) == "maille_z_point" && !a.couches.empty() && a.couches[0]) {
        const Projet* p = static_cast<const ItemBase*>(a.couches[0])->projet;
        for (const auto& [numero, z] : g_z_projets)
            if (p && p->numero == numero) return z == -9999 ? _RVIDE : z;
    }
    return g_terrain;
}
int tstTerrain()
{
    void* v = nullptr;
    const int t = arg_suivant(&v);
    g_terrain = t == cad::RTREAL ? *static_cast<double*>(v) : t == cad::RTSHORT ? *static_cast<int16_t*>(v) : 0;
    terrain_enregistreur = enregistreTerrain;
    return cad::retT();
}

int tstZFaces()
{
    void* v = nullptr;
    g_z_projets.clear();
    for (;;) {
        const int t = arg_suivant(&v);
        if (t != cad::RTSHORT) break;
        const int n = *static_cast<int16_t*>(v);
        const int tz = arg_suivant(&v);
        const double z = tz == cad::RTREAL ? *static_cast<double*>(v) : tz == cad::RTSHORT ? *static_cast<int16_t*>(v) : 0;
        g_z_projets.emplace_back(n, z);
    }
    terrain_enregistreur = enregistreTerrain;
    return cad::retT();
}

// (tstpoints layer n): n point vectors appended to the layer.
int tstPoints()
{
    void* v = nullptr;
    Couche* c = nullptr;
    if (arg_suivant(&v) == cad::RTENAME) c = static_cast<Couche*>(eh_record(static_cast<int64_t*>(v)));
    int n = 0;
    const int t = arg_suivant(&v);
    if (t == cad::RTLONG) n = *static_cast<int32_t*>(v);
    else if (t == cad::RTSHORT) n = *static_cast<int16_t*>(v);
    if (!c || c->type != 'Q') return cad::retNil();
    for (int i = 0; i < n; ++i) {
        Vecteur* p = vect_alloue(c, VC_POINT);
        if (!p) break;
        const int32_t pt[3] = {i, i % 100, 0};
        std::memcpy(reinterpret_cast<char*>(p) + offsetof(Vecteur, pts), pt, sizeof pt);
    }
    vc_boite_recalcule(c, 1);
    return cad::retInt(n);
}

// (tstpoly linetype closed "x y [z bulge flags form qualif width thickness]" ...):
// a tavik_poly of those vertices (one text each) appended to the current
// space; its name. The linetype ("" none) is made when missing.
int tstPolyTextes(const std::string& lt, int ferme)
{
    void* v = nullptr;
    auto* p = new wyntest::PolyTavik();
    while (arg_suivant(&v) == cad::RTSTR) {
        std::istringstream in(static_cast<const char*>(v));
        in.imbue(std::locale::classic());
        std::vector<double> n;
        for (double d; in >> d;) n.push_back(d);
        if (n.size() < 2) continue;
        n.resize(9, 0);
        CPolyVertex s;
        s.set({n[0], n[1], n[2]}, n[3], n[7], static_cast<uint16_t>(n[4]), static_cast<uint8_t>(n[5]),
              static_cast<uint8_t>(n[6]), 0, n[8]);
        p->ajouteVertex(&s);
    }
    if (ferme) p->setFlags(1);
    if (!lt.empty()) {
        cad::ObjectId id;
        if (tbl_ltype_id(lt.c_str(), &id, 1) == 0 && id) p->setLinetype(id);
    }
    cad::ObjectId id;
    if (!espace_ajoute(id, p, -1, nullptr)) {
        delete p;
        return cad::retNil();
    }
    p->close();
    cad::AdsName nom;
    cad::getAdsName(nom, id);
    return cad::retName(nom, cad::RTENAME);
}

// (tstspolysel): the shared pick of one polyline (any entity), printed as
// "SEL status dxf marker mode sub-dxf".
int tstSpolySel()
{
    cad::ObjectId id, sous;
    long marqueur = -99;
    CPoint3d pick, snap, snapSous;
    char dxf[32] = "", dxfSous[32] = "";
    int mode = -1;
    const int r = spoly_selection(&id, nullptr, 0, &marqueur, &pick, &snap, dxf, &mode, &sous, &snapSous, dxfSous);
    char t[300];
    snprintf_c(t, sizeof t, "\nSEL %d %s %ld %d %s", r, dxf[0] ? dxf : "-", marqueur, mode, dxfSous[0] ? dxfSous : "-");
    _print("%s", t);
    return cad::retInt(r);
}

// (tstcasse): the next integrity check of an edit session meets a chain
// whose second vertex points back at nothing (mended after the report).
int tstCasse()
{
    spoly_partage.casseChaine = [](CPolyArc3D* p, bool casse) {
        static void* garde = nullptr;
        CPolyVertex* v = p->head() ? p->head()->next() : nullptr;
        if (!v) return;
        if (casse) {
            garde = v->m_pLien1;
            v->m_pLien1 = nullptr;
        } else {
            v->m_pLien1 = garde;
        }
    };
    return cad::retT();
}

// (tstzone prefix ["NAME FLAGS" ...]): the current zone prefix; the
// drawing's zone list made of those entries (file C:\NAME.DWG, no title),
// read again by the manager.
int tstZone()
{
    void* v = nullptr;
    if (arg_suivant(&v) != cad::RTSTR) return cad::retNil();
    std::snprintf(vfVar.ZoneCourante, sizeof vfVar.ZoneCourante, "%s", static_cast<const char*>(v));
    std::vector<std::string> zones;
    while (arg_suivant(&v) == cad::RTSTR) {
        const std::string e = static_cast<const char*>(v);
        const size_t b = e.find(' ');
        const std::string nom = e.substr(0, b);
        zones.push_back(zone_entree("C:\\" + nom + ".DWG", nom, b == std::string::npos ? "" : e.substr(b + 1), ""));
    }
    Dicwvar("ACADZONES", zones);
    if (gestionZone) gestionZone->m_Zones.clear();
    return cad::retT();
}

// (tstgz operation arguments...): the current zones manager driven from
// LISP, for the zone tests. Strings are texts, numbers integers; entries
// come back with their 0x01 separators shown as "|".
namespace gz {

// The fault of the next save (0: none) and whether the last one fired.
int panne = 0;
bool panne_vue = false, panne_depuis = false;

// The commands started since the recording began, for (tstgz "commandes").
struct Commandes : cad::EditorReactor {
    std::vector<std::string> noms;
    bool pose = false;
    void commandWillStart(const char16_t* nom) override { noms.push_back(sys::fromUtf16(nom)); }
} commandes;

int textes(const std::vector<std::string>& t)
{
    if (t.empty()) return cad::retNil();
    liste_codee* l = liste_new(2000);
    for (const std::string& x : t) liste_ajoute(l, cad::RTSTR, x.c_str(), cad::RTSTR, 0);
    ret_liste(liste_tete(l));
    liste_free(l);
    return 1;
}

std::string lisible(std::string e)
{
    for (char& c : e)
        if (c == '\x01') c = '|';
    return e;
}

// An entity appended to the drawing throws: a fault in the merge.
struct Faute : cad::DatabaseReactor {
    void objectAppended(const cad::Database*, const cad::Object*) override { throw std::runtime_error("faute"); }
} faute;
cad::Database* fautive = nullptr;

}  // namespace gz

int tstGz()
{
    std::vector<std::string> a;
    void* v = nullptr;
    for (int t; (t = arg_suivant(&v)) != cad::RTNIL;) {
        if (t == cad::RTSTR) a.emplace_back(static_cast<const char*>(v));
        else if (t == cad::RTSHORT) a.push_back(std::to_string(*static_cast<int16_t*>(v)));
        else if (t == cad::RTLONG) a.push_back(std::to_string(*static_cast<int32_t*>(v)));
        else break;
    }
    if (a.empty()) return cad::retNil();
    const std::string op = a[0];
    auto arg = [&](size_t i) { return i < a.size() ? a[i] : std::string(); };
    auto num = [&](size_t i) { return std::atoi(arg(i).c_str()); };
    auto str = [](const std::string& x) { return cad::retStr(large(x.c_str())); };
    if (op == "panne") {
        // (tstgz "panne" n): the next save's n-th file call fails;
        // (tstgz "panne" n 1): that call and every one after it;
        // (tstgz "panne"): whether the armed fault fired.
        if (a.size() > 1) {
            gz::panne = num(1);
            gz::panne_depuis = a.size() > 2 && num(2) == 1;
            return cad::retT();
        }
        return cad::retInt(gz::panne_vue ? 1 : 0);
    }
    if (op == "marquage") {
        if (a.size() > 1) drapeaux_marquage = num(1);
        return cad::retInt(drapeaux_marquage);
    }
    if (op == "commandes") {
        // (tstgz "commandes" 1): the recording started afresh; (tstgz
        // "commandes"): the commands started since, the recording stopped.
        if (a.size() > 1) {
            gz::commandes.noms.clear();
            if (!gz::commandes.pose) cad::addEditorReactor(&gz::commandes);
            gz::commandes.pose = true;
            return cad::retT();
        }
        if (gz::commandes.pose) cad::removeEditorReactor(&gz::commandes);
        gz::commandes.pose = false;
        std::vector<std::string> n = gz::commandes.noms;
        n.insert(n.begin(), "-");
        return gz::textes(n);
    }
    if (op == "marques") {
        // (tstgz "marques" [mark]): every model-space entity marked when a
        // mark is given; their marks, in order.
        std::vector<cad::ObjectId> ids;
        espace_ids(ids, 1, db_courante(0));
        std::vector<std::string> m;
        for (cad::ObjectId id : ids) {
            if (a.size() > 1) marque_ecrit(id, num(1));
            m.push_back(std::to_string(marque_lit(id)));
        }
        return gz::textes(m);
    }
    if (op == "zon") {
        if (a.size() > 1) varmod_traite("ZON", cad::RTSTR, arg(1).c_str());
        return str(variables_generales.ZON);
    }
    if (op == "ucs") {
        cad::setUcs({std::atof(arg(1).c_str()), std::atof(arg(2).c_str()), 0}, {0, 1, 0}, {-1, 0, 0});
        return cad::retT();
    }
    if (op == "annulation") return cad::retInt(db_courante(0)->undoRecording() ? 1 : 0);
    if (op == "insere") {
        // The drawing file read into a side database and merged.
        cad::Database* cote = db_nouvelle(false, true);
        if (db_lit_dwg(cote, arg(1).c_str(), 1, 0) != 0) {
            db_libere(&cote);
            return cad::retNil();
        }
        const int n = insere_dwg(&cote, num(2), arg(1).c_str(), arg(3).c_str());
        const bool gardee = cote != nullptr;
        db_libere(&cote);
        return gz::textes({std::to_string(n), gardee ? "gardee" : "liberee"});
    }
    if (op == "prefixe") return str(zone_prefixe_courant());
    if (op == "var") {
        std::vector<std::string> t;
        DicrvarTab(arg(1).c_str(), t);
        for (std::string& x : t) x = gz::lisible(x);
        return gz::textes(t);
    }
    if (op == "ecritvar") {
        Dicwvar(arg(1).c_str(), std::vector<std::string>(a.begin() + std::min<size_t>(2, a.size()), a.end()));
        return cad::retT();
    }
    if (op == "faute") {
        gz::fautive = db_courante(0);
        if (num(1)) gz::fautive->addReactor(&gz::faute);
        else gz::fautive->removeReactor(&gz::faute);
        return cad::retT();
    }
    if (!gestionZone) return cad::retNil();
    GestionZone& g = *gestionZone;
    std::string f, z, d, t, dt;
    if (op == "lit") return g.LitZone(arg(1), f, z, d, t, dt) ? gz::textes({f, z, d, t, dt}) : cad::retNil();
    if (op == "cherche") return str(gz::lisible(g.ChercheZone(f, arg(1), num(2))));
    if (op == "ajoute") return cad::retInt(g.AjouteZone(arg(1), arg(2), arg(3)));
    if (op == "entree") {
        // (tstgz "entree" file zone flags title [date]): an entry appended as
        // given.
        g.LitTable();
        g.m_Zones.push_back(zone_entree(arg(1), arg(2), arg(3), arg(4), a.size() > 5 ? arg(5) : "", a.size() > 5));
        g.EcritTable();
        return cad::retT();
    }
    if (op == "retire") return cad::retInt(g.RetireZone(arg(1)));
    if (op == "etat") {
        g.MajEtat(num(1));
        return gz::textes({std::to_string(g.m_ModeDuplication), g.m_TitreDefaut, g.m_ZoneCourante, g.m_RepBase,
                           g.m_Options, g.m_FiltreXdata});
    }
    if (op == "active") return str(g.ActiveZone(f, arg(1)));
    if (op == "nomcalque") return str(g.NomCalque(f));
    if (op == "fixe") {
        g.FixeZoneCourante(arg(1));
        return str(zone_prefixe_courant());
    }
    if (op == "info") {
        g.InfoFichier(f, arg(1), &z);
        return gz::textes({f, z});
    }
    if (op == "combo") {
        CComboBox c;
        c.SetWindowText("garde");
        const int n = GestionZone::RemplitCombo(c, arg(1).c_str());
        std::vector<std::string> lignes;
        std::string texte;
        c.GetWindowText(texte);
        lignes.push_back(texte);
        for (int i = 0; i < n; ++i) {
            std::string l;
            c.GetLBText(i, l);
            lignes.push_back(l);
        }
        return gz::textes(lignes);
    }
    if (op == "zones") {
        std::vector<std::string> e;
        for (const std::string& x : g.m_Zones) e.push_back(gz::lisible(x));
        return gz::textes(e);
    }
    if (op == "couleur") return cad::retInt(zone_couleur(arg(1).c_str()));
    if (op == "noms") {
        std::vector<std::string> noms;
        for (const std::string& x : g.m_Zones)
            if (g.LitZone(x, f, z, d, t, dt)) noms.push_back(z);
        return gz::textes(noms);
    }
    if (op == "oublie") {
        g.m_Zones.clear();
        return cad::retT();
    }
    if (op == "options") {
        g.m_Options = arg(1);
        if (a.size() > 2) g.m_FiltreXdata = arg(2);
        return cad::retT();
    }
    if (op == "charge") {
        f = arg(1), z = arg(2);
        const int n = g.ChargeZone(f, z, num(3), num(4));
        return gz::textes({std::to_string(n), f});
    }
    if (op == "fichiers") {
        DListFich l(nullptr, nullptr, nullptr, nullptr);
        l.m_TypeCharge = num(1);
        for (size_t i = 2; i < a.size(); ++i) l.AjouteFichier(a[i].c_str());
        return cad::retInt(g.ChargeFichiers(&l));
    }
    if (op == "vide") return cad::retInt(g.VideZone(arg(1)));
    if (op == "cadastre") return cad::retInt(g.ChargeCadastre(num(1)));
    if (op == "action") {
        // (tstgz "action" code target): the target zone set, the action run.
        if (a.size() > 2) g.m_ZoneCible = arg(2);
        return cad::retInt(g.ActionZone(num(1)));
    }
    if (op == "reaffecte") {
        // (tstgz "reaffecte" target zone...): the dialog's list made, the
        // zones named selected, their entities moved into the target.
        if (!g.m_Liste.isWindow())
            g.m_Liste.create(ui::kListViewClass, "", ui::WS_CHILD | ui::LVS_REPORT, ui::Rect{0, 0, 600, 300},
                             static_cast<ui::Hwnd>(cad::mainWindow()), GestionZone::IDC_LISTE);
        g.MajListe(0);
        for (int i = 0; i < g.m_Liste.itemCount(); ++i) {
            const bool choisie = std::find(a.begin() + 2, a.end(), g.m_Liste.itemText(i, 1)) != a.end();
            g.m_Liste.setItemState(i, choisie ? ui::LVIS_SELECTED : 0, ui::LVIS_SELECTED);
        }
        const int n = g.ReaffecteLignes(arg(1));
        return gz::textes({std::to_string(n), std::to_string(g.m_Liste.itemCount())});
    }
    if (op == "sauve") {
        // (tstgz "sauve" zone...): the zones named selected and saved; the
        // rows after as "file|zone|type|selected|date set".
        if (!g.m_Liste.isWindow())
            g.m_Liste.create(ui::kListViewClass, "", ui::WS_CHILD | ui::LVS_REPORT, ui::Rect{0, 0, 600, 300},
                             static_cast<ui::Hwnd>(cad::mainWindow()), GestionZone::IDC_LISTE);
        g.MajListe(0);
        for (int i = 0; i < g.m_Liste.itemCount(); ++i) {
            const bool choisie = std::find(a.begin() + 1, a.end(), g.m_Liste.itemText(i, 1)) != a.end();
            g.m_Liste.setItemState(i, choisie ? ui::LVIS_SELECTED : 0, ui::LVIS_SELECTED);
        }
        // A fault armed by (tstgz "panne" n): the n-th file call of the save fails.
        if (gz::panne > 0) gz::panne_depuis ? sys::fault::failFrom(gz::panne, ENOSPC) : sys::fault::failCall(gz::panne, ENOSPC);
        g.SauveZones();
        if (gz::panne > 0) gz::panne_vue = sys::fault::clear();
        gz::panne = 0;
        std::vector<std::string> lignes;
        for (int i = 0; i < g.m_Liste.itemCount(); ++i)
            lignes.push_back(g.m_Liste.itemText(i, 0) + "|" + g.m_Liste.itemText(i, 1) + "|" +
                             g.m_Liste.itemText(i, 5) + "|" +
                             (g.m_Liste.itemState(i, ui::LVIS_SELECTED) ? "1" : "0") + "|" +
                             (g.m_Liste.itemText(i, 7).size() == 19 ? "d" : "-"));
        return gz::textes(lignes);
    }
    if (op == "recharge") {
        // The dialog's list made (no dialog shown), the zones named selected.
        if (!g.m_Liste.isWindow())
            g.m_Liste.create(ui::kListViewClass, "", ui::WS_CHILD | ui::LVS_REPORT, ui::Rect{0, 0, 600, 300},
                             static_cast<ui::Hwnd>(cad::mainWindow()), GestionZone::IDC_LISTE);
        g.MajListe(0);
        for (int i = 0; i < g.m_Liste.itemCount(); ++i) {
            const bool choisie = std::find(a.begin() + 1, a.end(), g.m_Liste.itemText(i, 1)) != a.end();
            g.m_Liste.setItemState(i, choisie ? ui::LVIS_SELECTED : 0, ui::LVIS_SELECTED);
        }
        g.RechargeZones();
        return cad::retInt(g.m_Liste.itemCount());
    }
    return cad::retNil();
}

// (tstptbas pattern): the screen carto parameters' low-point pattern.
int tstPtBas()
{
    void* v = nullptr;
    if (arg_suivant(&v) != cad::RTSTR || !dialcarto_ecran) return cad::retNil();
    std::free(dialcarto_ecran->ptbas);
    dialcarto_ecran->ptbas = strdup(static_cast<const char*>(v));
    return cad::retT();
}


// (tstpoly "LTYPE" '((x y z form) ...)): a plug-in polyline in model space
// with those vertices (form 2 ends a ring), its entity name. With an
// integer second, the vertices as texts (tstPolyTextes).
int tstPoly()
{
    void* v = nullptr;
    std::string ltype;
    if (arg_suivant(&v) == cad::RTSTR) ltype = static_cast<const char*>(v);
    int t = arg_suivant(&v);
    if (t == cad::RTSHORT) return tstPolyTextes(ltype, *static_cast<int16_t*>(v));
    if (t == cad::RTLONG) return tstPolyTextes(ltype, *static_cast<int32_t*>(v));
    auto* p = new wyntest::PolyTavik();
    double valeurs[4];
    int n = 0;
    for (; !(t == cad::RTNIL && !v); t = arg_suivant(&v)) {
        if (t == cad::RTREAL) valeurs[n++] = *static_cast<double*>(v);
        else if (t == cad::RTSHORT) valeurs[n++] = *static_cast<int16_t*>(v);
        else if (t == cad::RT3DPOINT || t == cad::RTPOINT) {
            std::memcpy(valeurs, v, 3 * sizeof(double));
            n = 3;
        }
        if (n == 4) {
            CPolyVertex s;
            s.set({valeurs[0], valeurs[1], valeurs[2]}, 0, 0, 0, static_cast<uint8_t>(valeurs[3]), 0, 0, 0);
            p->ajouteVertex(&s);
            n = 0;
        }
    }
    cad::ObjectId lt;
    if (!ltype.empty()) tbl_ltype_id(ltype.c_str(), &lt, 1);
    if (!lt.isNull()) p->setLinetype(lt);
    cad::ObjectId id;
    cad::Database* db = cad::workingDatabase();
    cad::ObjectPtr<cad::BlockTableRecord> ms(db->modelSpaceId(), cad::OpenMode::Write);
    ms->appendEntity(id, p);
    p->close();
    cad::AdsName nom;
    cad::getAdsName(nom, id);
    return ret_name(nom, cad::RTENAME);
}

// (tstanneaux entity): the rings of the polyline, a line "ANNEAU x y z
// ..." each, a vertex of form 2 or 3 (whatever its qualifier) ending one.
int tstAnneaux()
{
    cad::AdsName nom = {0, 0};
    if (arg_suivant_entite(nom) != cad::RTENAME) return cad::retNil();
    _UENT* r = AutoCAD_lit_e_s(nullptr, nom, 1);
    if (!r) return cad::retNil();
    std::string l = "\nANNEAU";
    for (_UENT* x = ent_poly_premier_vertex(r); x && x->genre == 2 && x->type == T_VERTEX; x = x->suivant) {
        char t[100];
        snprintf_c(t, sizeof t, " %.4f %.4f %.4f", x->v.pt[0], x->v.pt[1], x->v.pt[2]);
        l += t;
        if ((x->v.forme == 2 || x->v.forme == 3) && x->suivant && x->suivant->type == T_VERTEX) l += "\nANNEAU";
    }
    _print("%s", l.c_str());
    e_libere(&r);
    return cad::retT();
}

// (tstcarto mode ["table"]): the screen carto parameters' entity order
// mode and the WAU table they load (their tables loaded again).
int tstCarto()
{
    void* v = nullptr;
    int mode = 0;
    const int t = arg_suivant(&v);
    if (t == cad::RTSHORT) mode = *static_cast<int16_t*>(v);
    if (!dialcarto_ecran) return cad::retNil();
    dialcarto_ecran->ordre_entites = mode;
    if (arg_suivant(&v) == cad::RTSTR) {
        std::snprintf(dialcarto_ecran->wau, sizeof dialcarto_ecran->wau, "%s", static_cast<const char*>(v));
        dialcarto_ecran->ChargeTables();
    }
    _print("\nCARTO %d %d", mode, dialcarto_ecran->jeu ? 1 : 0);
    return cad::retT();
}

// The stereo co-product's stand-in: (tstqrz [cx cy width height])
// registers a recorder of the calls with that view and answers the entity
// name carrying its number; (tstqrz name) ends that registration;
// (tstqrz "FORGE" name) answers a name whose number is 7 further on.
qrz_echange g_qrz{};
int rappelQrz(int point, qrz_echange* x)
{
    std::string l = "\nQRZ " + std::to_string(point) + " " + std::to_string(x->nombre);
    for (uint32_t i = 0; i < x->nombre; ++i) {
        char t[100];
        snprintf_c(t, sizeof t, " %.4f,%.4f,%.4f", x->points[3 * i], x->points[3 * i + 1], x->points[3 * i + 2]);
        l += t;
    }
    _print("%s", l.c_str());
    return 1;
}
int tstQrz()
{
    void* v = nullptr;
    double d[4] = {0, 0, 0, 0};
    int n = 0;
    bool forge = false;
    for (int t = arg_suivant(&v); !(t == cad::RTNIL && !v); t = arg_suivant(&v)) {
        if (t == cad::RTSTR) forge = std::string(static_cast<const char*>(v)) == "FORGE";
        if (t == cad::RTENAME && forge) {
            cad::AdsName autre = {static_cast<const int64_t*>(v)[0] + 7, 1};
            return ret_name(autre, cad::RTENAME);
        }
        if (t == cad::RTENAME) return cad::retInt(qrz_retire(static_cast<const int64_t*>(v)[0]));
        if (t == cad::RTREAL && n < 4) d[n++] = *static_cast<double*>(v);
        else if (t == cad::RTSHORT && n < 4) d[n++] = *static_cast<int16_t*>(v);
    }
    g_qrz.centre[0] = d[0];
    g_qrz.centre[1] = d[1];
    g_qrz.largeur = d[2];
    g_qrz.hauteur = d[3];
    const cad::AdsName nom = {qrz_enregistre(rappelQrz, &g_qrz), 1};
    return ret_name(const_cast<int64_t*>(nom), cad::RTENAME);
}

// The restored Vek palette's page as its user sees it, once loaded:
// (tstpalette "ECHELLE") double-clicks the first project of its list and
// prints the scale field the lists' refresh filled; (tstpalette "WUser" file)
// sends the page event through the page's own element and prints the
// title the palette gave that element. Each waits at most 30 s.
int tstPalette()
{
    void* v = nullptr;
    const std::string quoi = arg_suivant(&v) == cad::RTSTR ? static_cast<const char*>(v) : "";
    const std::string valeur = arg_suivant(&v) == cad::RTSTR ? static_cast<const char*>(v) : "";
    auto attend = [](const std::function<bool()>& fait) {
        for (int i = 0; i < 3000; ++i) {
            ui::pump();
            if (fait()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    CMenuPaletVek* p = nullptr;
    attend([&] {
        for (CMenuPalet* q : palettes_ouvertes())
            if (auto* k = dynamic_cast<CMenuPaletVek*>(q); k && k->GetPage() && !k->titre.empty() &&
                                                          k->titre.find('=') == std::string::npos)
                p = k;
        return p != nullptr;
    });
    if (!p) {
        _print("\nPALETTE ABSENTE");
        return cad::retNil();
    }
    web::Page* page = p->GetPage();
    if (quoi == "ECHELLE") {
        std::string e;
        page->select("Projets", 0);
        page->fire("Projets", "dblclick");
        attend([&] { return page->value("ECHELLE", e) == com::S_OK && !e.empty() && e != "0"; });
        _print("\nECHELLE %s", e.c_str());
    } else if (quoi == "WUser") {
        std::string avant, titre;
        page->attribute("_CMDE_", "title", avant);
        std::string js = "cmde('WUser=";
        for (char c : valeur) js += c == '\\' ? std::string("\\\\") : std::string(1, c);
        p->ExecScript(js + "')");
        attend([&] { return page->attribute("_CMDE_", "title", titre) == com::S_OK && titre != avant; });
        _print("\nWUSER %s", titre.c_str());
    }
    return cad::retT();
}


// (tstalti modes [settings]): the automatic altitudes' settings
// ("ALTI_TSEMI=0;ECHELLE=500", as the palette's elements would give them)
// set and the modes stored as the geocodification buttons store them;
// (tstalti "SYMBOLES") prints the symbol table after a mode.
int tstAlti()
{
    void* v = nullptr;
    const std::string modes = arg_suivant(&v) == cad::RTSTR ? static_cast<const char*>(v) : "";
    const std::string reglages = arg_suivant(&v) == cad::RTSTR ? static_cast<const char*>(v) : "";
    if (modes == "SYMBOLES") {
        for (size_t i = 0; i < alti_auto.symboles.taille(); ++i) {
            const CEAlti* e = alti_auto.symboles[i];
            char t[300];
            snprintf_c(t, sizeof t, "\nSYMBOLE %d %.6g %.6g %.6g %.6g [%c%c]", e->priorite, e->largeur_texte,
                       e->hauteur_texte, e->angle * 200 / M_PI, e->rotation * 200 / M_PI,
                       e->decalages[0] ? e->decalages[0] : '-', e->decalages[1] ? e->decalages[1] : '-');
            _print("%s", t);
        }
        for (const LigneAlti& l : alti_auto.lignes) {
            char t[200];
            snprintf_c(t, sizeof t, "\nLIGNE [%s] %d %.6g,%.6g", l.texte.c_str(), static_cast<int>(l.points.size()),
                       l.points[0].x, l.points[0].y);
            _print("%s", t);
        }
        _print("\nSEMI %d COTES %d WAU %s", static_cast<int>(alti_auto.points_semi.size()),
               static_cast<int>(alti_auto.cotes.taille()), alti_auto.wau ? alti_auto.wau->chemin : "-");
        return cad::retT();
    }
    size_t debut = 0;
    const std::string r = reglages + ";";
    for (size_t fin = r.find(';'); fin != std::string::npos; debut = fin + 1, fin = r.find(';', debut)) {
        const std::string e = r.substr(debut, fin - debut);
        const size_t eg = e.find('=');
        if (eg == std::string::npos) continue;
        const std::string n = e.substr(0, eg), val = e.substr(eg + 1);
        const double x = alti_reel(val.c_str());
        CAltiAuto& a = alti_auto;
        if (n == "ALTI_TSEMI") a.tsemi = static_cast<int>(x);
        else if (n == "ALTI_COTEN_OK") a.coten_ok = static_cast<int>(x);
        else if (n == "ALTI_DIST") a.dist = x;
        else if (n == "ALTI_DCONFUS") a.dconfus = x;
        else if (n == "ALTI_DZCONFUS") a.dzconfus = x;
        else if (n == "ALTI_DZMAX") a.dzmax = x;
        else if (n == "ALTI_LDMAX") a.ldmax = x;
        else if (n == "ALTI_LDZMAX") a.ldzmax = x;
        else if (n == "ECHELLE") a.echelle = x / 1000;
        else if (n == "ALTI_DFINDMAX") a.dfindmax = x;
        else if (n == "ALTI_WAU") a.nom_wau = val;
        else if (n == "ALTI_SYOK") a.motif_symbole = val;
        else if (n == "ALTI_TYPELI") a.motif_ligne = val;
    }
    // Stored as the buttons store them; the script types SALTIAUTO itself
    // (the command feeder's thread would type it after the script's end).
    palette_altitude = nullptr;
    valeur_altitude = modes;
    return cad::retT();
}

const lisp_fonc tests[] = {
    {u"TSTPTBAS", tstPtBas, nullptr, ""},       {u"TSTZONE", tstZone, nullptr, ""},
    {u"TSTGZ", tstGz, nullptr, ""},
    {u"TSTPOLY", tstPoly, nullptr, ""},         {u"TSTSPOLYSEL", tstSpolySel, nullptr, ""},
    {u"TSTCASSE", tstCasse, nullptr, ""},
    {u"TSTACAD", tstAcad, nullptr, ""},
    {u"TSTRAYON", tstRayon, nullptr, ""},       {u"TSTRECTANGLE", tstRectangle, nullptr, ""},
    {u"TSTARGS", tstArgs, nullptr, ""},         {u"TSTSAUVE", tstSauve, nullptr, ""},
    {u"TSTOUVERTES", tstOuvertes, nullptr, ""}, {u"TSTFERMANTE", tstFermante, nullptr, ""},
    {u"TSTPAIRE", tstPaire, nullptr, ""},       {u"TSTLEVE", tstLeve, nullptr, ""},
    {u"TSTVIOLATION", tstViolation, nullptr, ""}, {u"TSTLONG", tstLong, nullptr, ""},
    {u"TSTCOMPTE", tstCompte, nullptr, ""},     {u"TSTATTEND", tstAttend, nullptr, ""},
    {u"TSTSAISIE", tstSaisie, nullptr, ""},
    {u"TSTFIL", tstFil, nullptr, ""},
    {u"TSTB2C", tstB2c, nullptr, ""},           {u"TSTLISTE", tstListe, nullptr, ""},
    {u"TSTENTITE", tstEntite, nullptr, ""},     {u"TSTVARMOD", tstVarmod, nullptr, ""},
    {u"TSTBASE", tstBase, nullptr, ""},         {u"TSTBASEINFO", tstBaseInfo, nullptr, ""},
    {u"TSTENTITE", tstEntite, nullptr, ""},     {u"TSTENVOI", tstEnvoi, nullptr, ""},
    {u"TSTPOLYS", tstPolys, nullptr, ""},       {u"TSTGPR", tstGpr, nullptr, ""},
    {u"TSTENTIER", tstEntier, nullptr, ""},     {u"TSTREEL", tstReel, nullptr, ""},
    {u"TSTOUINON", tstOuiNon, nullptr, ""},     {u"TSTESPACE", tstEspace, nullptr, ""},
    {u"TSTRECORD", tstRecord, nullptr, ""},     {u"TSTDRAW", tstDraw, nullptr, ""},
    {u"TSTFORGE", tstForge, nullptr, ""},
    {u"TSTVUES", tstVues, nullptr, ""},         {u"TSTPIVOT", tstPivot, nullptr, ""},
    {u"TSTDMPCSEL", tstDmpcSel, nullptr, ""},
    {u"TSTDMPC", tstDmpc, nullptr, ""},
    {u"TSTPOSEBASE", tstPoseBase, nullptr, ""},
    {u"TSTTERRAIN", tstTerrain, nullptr, ""},   {u"TSTPOINTS", tstPoints, nullptr, ""},
    {u"TSTCODES", tstCodes, nullptr, ""},       {u"TSTCANAL", tstCanal, nullptr, ""},
    {u"TSTRENDS", tstRends, nullptr, ""},
    {u"TSTANNEAUX", tstAnneaux, nullptr, ""},
    {u"TSTCARTO", tstCarto, nullptr, ""},       {u"TSTQRZ", tstQrz, nullptr, ""},
    {u"TSTZFACES", tstZFaces, nullptr, ""},     {u"TSTPALETTE", tstPalette, nullptr, ""},
    {u"TSTMOTS", tstMots, nullptr, ""},         {u"TSTB2CLISTE", tstB2cListe, nullptr, ""},
    {u"TSTCALCUL", tstCalcul, nullptr, ""},     {u"TSTEMEM", tstEmem, nullptr, ""},
    {u"TSTDWRITE", tstDwrite, nullptr, ""},     {u"TSTETESTE", tstEteste, nullptr, ""},
    {u"TSTECHAP", tstEchap, nullptr, ""},       {u"TSTCLAVIER", tstClavier, nullptr, ""},
    {u"TSTCRBBASIC", tstCrbBasic, nullptr, ""},
    {u"TSTALTI", tstAlti, nullptr, ""},
    {u"TSTCASEWAU", tstCaseWau, nullptr, ""},   {u"TSTFILTRE", tstFiltre, nullptr, ""},
    {u"TSTCAL", tstCal, nullptr, ""},
    {u"TSTDIALDMPC", tstDialDmpc, nullptr, ""},
    {u"TSTDMPCFEUILLES", tstDmpcFeuilles, nullptr, ""},
    {u"TSTTRES", tstTres, nullptr, ""},
    {u"TSTTRESB", tstTresB, nullptr, ""},
    {u"", nullptr, nullptr, ""},
};

// A command that asks a point; another whose user right-clicks in the
// view first. Both have the plug-in's UI context.
void tstPoint()
{
    cad::Point3 p;
    const int r = cad::getPoint(nullptr, u"\nPoint : ", p);
    char texte[100];
    snprintf_c(texte, sizeof texte, "%.10g,%.10g", p.x, p.y);
    _print("\nPOINT %d %s", r, texte);
}

void tstContexte()
{
    const auto vue = static_cast<sys::Hwnd>(cad::documentWindow());
    sys::postMessage(vue, sys::WM_RBUTTONDOWN, 0, (40 << 16) | 30);
    sys::postMessage(vue, sys::WM_RBUTTONUP, 0, (40 << 16) | 30);
    tstPoint();
}
// A line added to the drawing entity and the entity refreshed inside a
// command; prints how often the entity was marked modified.
struct CompteModifs : cad::ObjectReactor {
    int n = 0;
    void openedForModify(const cad::Object*) override { ++n; }
};
void dessinDansCommande(const char* nom)
{
    if (!sd_cible_courante()) sd_ini(0, 0);
    tavik_draw* t = sd_dessin();
    if (!t) return;
    CompteModifs c;
    t->addReactor(&c);
    t->plume = CPoint3d(0, 0, 0);
    sd_ligne(t, CPoint3d(5, 5, 0));
    sd_maj();
    t->removeReactor(&c);
    _print("\nMARQUE %s %d", nom, c.n);
}
void gripDessin() { dessinDansCommande("GRIP"); }

// TSTDIALOGUE: a modal dialog whose multiline edit (focused) takes Return
// as a line feed, with OK (1, not the default button) and Cancel. Shown,
// it brings the window whose handle the LISP symbol tstdevant holds (if
// any) to the front, types Return into its edit as the keyboard would,
// and cancels itself once every message is handled; prints "DIALOGUE
// <result> [<the edit's text, line feeds as |>]".
void tstDialogue()
{
    class Dialogue : public ui::Dialog {
    public:
        Dialogue()
            : ui::Dialog(ui::dialogTemplate(0, "Test", 160, 80, ui::kModalDialogStyle,
                                            {ui::editBox(100, 5, 5, 150, 40, ui::ES_MULTILINE | ui::ES_WANTRETURN),
                                             ui::pushButton(1, "OK", 5, 55, 50, 14),
                                             ui::pushButton(2, "Annuler", 60, 55, 50, 14)}))
        {
            // Timers come only when no posted message waits.
            handleTimer(1, [this] {
                sys::killTimer(hwnd(), 1);
                onCancel();
            });
            handleMessage(0x8000 + 1, [this](ui::WParam, ui::LParam) -> ui::LResult {
                tape();
                return 0;
            });
        }
        bool onInitDialog() override
        {
            ui::Dialog::onInitDialog();
            sys::setFocus(item(100));
            // Once shown and active.
            sys::postMessage(hwnd(), 0x8000 + 1, 0, 0);
            return false;
        }
        void tape()
        {
            cad::ResBuf* v = nullptr;
            if (cad::getSym(u"TSTDEVANT", &v) == cad::RTNORM && v) {
                long h = v->restype == cad::RTSHORT ? v->resval.rint
                         : v->restype == cad::RTLONG ? v->resval.rlong
                         : v->restype == cad::RTREAL ? static_cast<long>(v->resval.rreal) : 0;
                if (h) sys::setForegroundWindow(static_cast<sys::Hwnd>(h));
            }
            if (v) cad::relRb(v);
            const sys::Hwnd edit = item(100);
            const auto scan = static_cast<unsigned char>(sys::scanCodeOf('\r'));
            sys::keybdEvent(edit, ui::VK_RETURN, scan, 0);
            sys::keybdEvent(edit, ui::VK_RETURN, scan, sys::KEYEVENTF_KEYUP);
            sys::setTimer(hwnd(), 1, 0);
        }
        void onOK() override
        {
            texte = itemText(100);
            ui::Dialog::onOK();
        }
        void onCancel() override
        {
            texte = itemText(100);
            ui::Dialog::onCancel();
        }
        std::string texte;
    } d;
    const auto r = d.doModal();
    std::string t;
    for (char c : d.texte)
        if (c != '\r') t += c == '\n' ? '|' : c;
    _print("\nDIALOGUE %d [%s]", static_cast<int>(r), t.c_str());
}
void autreDessin() { dessinDansCommande("AUTRE"); }
constexpr int kPremier = 1000;

}  // namespace

// What the tests read of the plug-in's own copy of the feeder.
#define TST_C extern "C" __attribute__((visibility("default")))
TST_C int tst_fil_etat() { return fil_commandes_etat(); }
TST_C int tst_etat_pause() { return etat_pause; }
TST_C int tst_serie() { return serie_commande().load(); }
TST_C void tst_serie_fixe(int v) { serie_commande().store(v); }
// The decimals of the 3D areas are asked once in the host's life: a test
// that counts the question starts a new life.
TST_C void tst_surf3d_oublie() { surf3d_decimales = -1; }
TST_C int tst_annulations() { return nb_annulations().load(); }
TST_C int tst_envoi(const char* macro, int pause) { return SendMenuCommand(macro, pause); }
// The automatic altitudes' pending modes.
TST_C const char* tst_alti_modes() { return valeur_altitude.c_str(); }
// The final geocodification's snapping walk: every end (1) or by boxes (0).
TST_C void tst_codif_parcours(int complet) { codif_parcours_complet = complet; }
TST_C void tst_observe(void (*f)(int, const char*))
{
    if (f) fil_commandes_observe([f](int genre, const std::string& t) { f(genre, t.c_str()); });
    else fil_commandes_observe(nullptr);
}

extern "C" __attribute__((visibility("default"))) int acrxEntryPoint(int message, void* packet)
{
    if (message == cad::kInvkSubrMsg && cad::getFunCode() >= kPremier) {
        origine_appel = 1;
        lisp_dispatch_table(tests, sizeof tests / sizeof tests[0] - 1, kPremier);
        return 0;
    }
    if (wyn_entree(message, packet) == 3) return 3;
    if (message == cad::kInitAppMsg) {
        wyntest::enregistrePolys();
        cad::addCommand(u"WYNTEST", u"TSTPOINT", u"TSTPOINT", cad::kCmdModal, tstPoint, &contexte_ui());
        cad::addCommand(u"WYNTEST", u"TSTCONTEXTE", u"TSTCONTEXTE", cad::kCmdModal, tstContexte, &contexte_ui());
        cad::addCommand(u"WYNTEST", u"GRIPTSTDRAW", u"GRIPTSTDRAW", cad::kCmdModal, gripDessin);
        cad::addCommand(u"WYNTEST", u"TSTDRAWCMD", u"TSTDRAWCMD", cad::kCmdModal, autreDessin);
        cad::addCommand(u"WYNTEST", u"TSTDIALOGUE", u"TSTDIALOGUE", cad::kCmdModal, tstDialogue, &contexte_ui());
    }
    if (message == cad::kLoadDwgMsg) lisp_definit_table(tests, kPremier);
    if (message == cad::kUnloadAppMsg) {
        lisp_undefinit_table(tests, kPremier);
        // The base outlives the plug-in in the test process; its items are
        // chained through packed (unaligned) links that the leak checker
        // cannot follow, so what the tests built is released here.
        prj_reinit_base();
        // The records the LISP calls kept in memory (contours ...) too, and
        // the contour and line walks, whose positions were in that base.
        emem_vide(0, 32767);
        vc_conts(VC_REPRISE, 0);
        vc_polys(VC_REPRISE, 0, 0, 0);
        // The module stays loaded: what a session chose is given back as a
        // new host process would start (XDT comes back only so).
        variables_generales.XDT = 1;
        gesulme_options() = 0;
    }
    cad::printOut("\nMSG %d ETAPE %d", message, etape_chargement);
    return 0;
}
