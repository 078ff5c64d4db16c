/*
 * Writes drawing entities as numbered objects into an .ASC file and the relations between them
 * into an .RLT file. SEXPELYX gets the parameters from the dialog and starts the export;
 * OuvreSortie must open the pair before TraiteBase walks the drawing, and FermeSortie ends it. For
 * each entity, TraiteEntite finds the user text of its style and CZuzuExportWUser runs the
 * commands in it. Attribute commands queue lines that the next Ex writes after its object, and Er
 * commands use the object that Ex has just written, so their order in the text counts. Relations
 * are queued until the whole drawing has been read, because their target may come later.
 */
#include "wyn/zones/ExportZuzu.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "fundal/console/console.h"
#include "fundal/geometry/CArc3d.h"
#include "fundal/geometry/angles.h"
#include "fundal/system/DOS.h"
#include "fundal/system/services.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entity.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/ResBuf.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/ui/Controls.h"
#include "tavikgen/chantier/CModifVar.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/channels/Attributs.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/DessinEcran.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/Symboles.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Erreurs.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/styles/CWauElement.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/vectorbase/XData.h"
#include "wyn/zones/ExportDialogue.h"
#include "wyn/zones/ExportNombres.h"

// The set kept between two runs of SEXPELYX while the plug-in stays loaded; the project variable
// is read when it holds fewer than three entries.
std::vector<std::string> sexpelyx_parametres;

namespace {

enum : int {
    IDC_JEU = 1071, IDC_SOURCE = 1064, IDC_MOTIF = 1062, IDC_ERREUR = 1067, IDC_WAU = 1032, IDC_USER = 1033,
    IDC_PROJET = 1179, IDC_FLECHE = 1085, IDC_AIDE = 1036, IDC_ENTETE = 1070, IDC_COEF = 1086, IDC_DATE = 1087,
    IDC_ATTRIBUTS = 1088,
};
// For labels and frames, which the code doesn't address.
constexpr int kSansId = -1;
const char* const kSources[] = {"A", "V", "C", "S", "E", "D", "L"};

ui::DialogTemplate modeleZuzu()
{
    using namespace ui;
    const std::uint32_t saisie = CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP;
    const std::uint32_t liste = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    const std::uint32_t champ = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
    std::vector<ControlSpec> c = {
        groupBox(kSansId, "Sélection/sauvegarde jeu de paramètres", 5, 3, 370, 26),
        pushButton(IDC_JEU, "", 10, 13, 360, 13),
        groupBox(kSansId, "Données de départ", 5, 32, 120, 30),
        comboBox(IDC_SOURCE, 10, 44, 110, 100, liste),
        label(kSansId, "Fichier(s) Résultat:", 130, 34, 80, 9),
        editBox(IDC_MOTIF, 130, 44, 180, 12, champ),
        pushButton(IDC_EXPORT_FICHIER, "....", 315, 44, 25, 12),
        pushButton(IDC_EXPORT_DOSSIER, "\\..\\.", 345, 44, 30, 12),
        editBox(IDC_ENTETE, 5, 66, 10, 12, champ & ~WS_VISIBLE),
        label(kSansId, "Nom Wau:", 5, 86, 35, 9),
        comboBox(IDC_WAU, 45, 84, 120, 100, saisie),
        label(kSansId, "User:", 170, 86, 25, 9),
        comboBox(IDC_USER, 195, 84, 180, 100, saisie),
        label(kSansId, "PROJET Intégration:", 5, 104, 75, 9),
        comboBox(IDC_PROJET, 80, 102, 140, 100, saisie),
        label(kSansId, "Erreurs:", 5, 122, 35, 9),
        editBox(IDC_ERREUR, 40, 120, 300, 12, champ),
        pushButton(IDC_EXPORT_FICHIER_ERREUR, "....", 345, 120, 30, 12),
        label(kSansId, "Flèche Maxi (3DPOLY)", 5, 140, 80, 9),
        editBox(IDC_FLECHE, 85, 138, 40, 12, champ),
        label(kSansId, "Coef XYZ :", 130, 140, 40, 9),
        editBox(IDC_COEF, 170, 138, 50, 12, champ),
        label(kSansId, "Date Création :", 225, 140, 55, 9),
        editBox(IDC_DATE, 285, 138, 90, 12, champ),
        label(kSansId, "Attributs (Ea=ATT,Val!..):", 5, 158, 95, 9),
        editBox(IDC_ATTRIBUTS, 100, 156, 275, 12, champ),
        pushButton(IDC_AIDE, "AIDE", 185, 176, 50, 14),
        defPushButton(IDOK, "OK", 245, 176, 60, 14),
        pushButton(IDCANCEL, "Annuler", 315, 176, 60, 14),
    };
    return dialogTemplate(IDD_ZUZU_EXPORT, "TRAITEMENT d'entités provenant de fichiers DWG ou d'un jeu de selection",
                          380, 196, kModalDialogStyle, std::move(c));
}

std::string format(const char* f, ...) __attribute__((format(printf, 1, 2)));
// A result longer than 2047 characters is cut. Reals that must keep a decimal point are passed in
// as text made by reel, since %f follows the locale.
std::string format(const char* f, ...)
{
    char b[2048];
    va_list a;
    va_start(a, f);
    std::vsnprintf(b, sizeof b, f, a);
    va_end(a);
    return b;
}

std::string maintenant(const char* f)
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char b[80];
    std::strftime(b, sizeof b, f, &tm);
    return b;
}

// A real with a decimal point whatever the locale.
std::string reel(double v, int decimales) { return nombre_reel(v, decimales); }

// The text found is a C allocation owned by the caller, so it is copied and freed here. No element
// and no such user both give an empty string.
std::string texteUser(const CWauElement* el, const std::string& user)
{
    char* t = el ? wau_zone_valeur(el->zones, user.c_str()) : nullptr;
    std::string texte = t ? t : "";
    std::free(t);
    return texte;
}

// Puts the entity's name into the Lisp symbol SVAENT before its user text is run. The name is the
// handle cut into two 32-bit halves: 0x100000002 gives 1 and 2.
void publieEntite(const cad::ObjectId& id)
{
    const std::uint64_t h = id.handle().value();
    cad::AdsName n = {static_cast<std::int64_t>(h >> 32), static_cast<std::int64_t>(h & 0xFFFFFFFFu)};
    cad::ResBuf* rb = cad::rbName(cad::RTENAME, n);
    cad::putSym(u"SVAENT", rb);
    cad::relRb(rb);
}

const double* point(_UENT* r, int code) { return static_cast<const double*>(e_read(r, code)); }
// The default replaces a missing value only. A field present but holding _RVIDE comes back as it
// is, and callers to whom it matters test for it.
double reelDe(_UENT* r, int code, double defaut = 0)
{
    const void* v = e_read(r, code);
    return v ? *static_cast<const double*>(v) : defaut;
}
// Hundredths of clockwise grads.
int angle(double radians) { return static_cast<int>(radians * radian_en_grade * 100); }

std::string texteCrlf(const std::string& t)
{
    std::string o;
    o.reserve(t.size() + 8);
    for (char c : t) {
        // Expects bare line feeds: a text that already had "\r\n" would get a second carriage
        // return.
        if (c == '\n') o += '\r';
        o += c;
    }
    return o;
}

}  // namespace

int poly_compte_sommets(_UENT* record, int* trois, double tolerance)
{
    if (!record) return 0;
    for (;;) {
        int n = 0;
        bool retire = false;
        _UENT* avant = nullptr;
        for (_UENT* v = record->suivant; v && v->type == T_VERTEX; v = v->suivant) {
            if (avant && std::fabs(v->v.pt[0] - avant->v.pt[0]) < tolerance &&
                std::fabs(v->v.pt[1] - avant->v.pt[1]) < tolerance &&
                std::fabs(v->v.pt[2] - avant->v.pt[2]) < tolerance) {
                e_libere(&avant);
                retire = true;
                // The chain has just changed, so the count starts again from the record rather
                // than going on with old pointers.
                break;
            }
            ++n;
            if (trois && v->v.pt[2] != 0) *trois = 1;
            avant = v;
        }
        if (!retire) return n;
    }
}

// --- The dialog.

CDialZuzuExport::CDialZuzuExport(sys::Hwnd parent) : commun_(*this, *this, 12)
{
    setParentWindow(parent);
    mode_source = 'V';
    // The set must have its 12 entries before the defaults below are stored by index.
    Complete(12);
    params[0] = "$SEXPELYX";
    params[2] = "Paramètres Par défaut";
    params[5] = export_dossier_projet() + "CLIENT\\*.*";
    params[6] = "C:\\TEMP\\CErrTraitement.DWG";
    params[10] = maintenant("%d-%m-%Y");
}

CDialZuzuExport::~CDialZuzuExport() = default;

std::string CDialZuzuExport::EcritNombres() const
{
    // The source letter is written as its character code: 'V' with reserve 0, fleche 0 and facteur
    // 200 gives "0,86,0.0000,200.00000". LitNombres reads the fields in this same order.
    return std::to_string(reserve) + "," + std::to_string(static_cast<unsigned char>(mode_source)) + "," +
           nombre_reel(fleche, 4) + "," + nombre_reel(facteur, 5);
}

int CDialZuzuExport::LitNombres(const char* texte)
{
    if (!texte) return 0;
    // The arrays are preloaded with the present values, so a short or damaged record changes just
    // the fields it does hold. Integers use places 0 and 1, reals places 2 and 3, by field
    // position.
    int entiers[4] = {reserve, static_cast<unsigned char>(mode_source), 0, 0};
    double reels[4] = {0, 0, fleche, facteur};
    const bool genres[4] = {false, false, true, true};
    const int n = nombres_lit(texte, 4, genres, entiers, reels);
    reserve = entiers[0];
    if (entiers[1] > 0 && entiers[1] < 256) mode_source = static_cast<char>(entiers[1]);
    fleche = reels[2];
    // A zero factor would send all coordinates to 0, so 200 stands in for it.
    facteur = reels[3] == 0 ? 200 : reels[3];
    return n;
}

std::intptr_t CDialZuzuExport::doModal()
{
    setTemplate(modeleZuzu());
    return ui::Dialog::doModal();
}

bool CDialZuzuExport::onInitDialog()
{
    // The list has to hold its letters before an exchange tries to select one of them.
    ui::ComboBox c(item(IDC_SOURCE));
    c.resetContent();
    for (const char* s : kSources) c.addString(s);
    commun_.Installe();
    handleCommand(IDC_AIDE, ui::BN_CLICKED, [] { aide_vek("dialexpZuzu", nullptr); });
    handleMessage(ui::WM_HELP, [](ui::WParam, ui::LParam) -> ui::LResult {
        aide_vek("dialexpZuzu", nullptr);
        return 1;
    });
    return ui::Dialog::onInitDialog();
}

// Moves the values both ways. When filling the dialog, the parameter set is unpacked into members
// first and the controls are filled from them. When saving, the controls fill the members, and
// these are packed back into the set at the end.
void CDialZuzuExport::doDataExchange(ui::DataExchange& dx)
{
    Complete(12);
    if (!dx.saving()) {
        // A record of two characters or less counts as no record: the numbers keep their present
        // values and the button its caption.
        if (params[3].size() > 2) {
            char t[400];
            std::snprintf(t, sizeof t, "%s  :  %s", params[1].c_str(), params[2].c_str());
            setItemText(IDC_JEU, t);
            LitNombres(params[3].c_str());
        }
        nom_projet = params[7];
        table_wau = params[8];
        zone_defaut = params[9];
    }
    std::string source(1, mode_source);
    ui::ddxCBString(dx, IDC_SOURCE, source);
    ui::ddxText(dx, IDC_FLECHE, fleche);
    ui::ddvMinMaxDouble(dx, fleche, 0, 10);
    ui::ddxText(dx, IDC_COEF, facteur);
    ui::ddxText(dx, IDC_ENTETE, params[4]);
    ui::ddxText(dx, IDC_MOTIF, params[5]);
    ui::ddvMaxChars(dx, params[5], 500);
    ui::ddxText(dx, IDC_ERREUR, params[6]);
    ui::ddxCBString(dx, IDC_WAU, table_wau);
    ui::ddxCBString(dx, IDC_USER, zone_defaut);
    ui::ddxCBString(dx, IDC_PROJET, nom_projet);
    ui::ddxText(dx, IDC_DATE, params[10]);
    ui::ddxText(dx, IDC_ATTRIBUTS, params[11]);
    // After a failed check the members aren't packed into the set. The entries bound directly to a
    // control (4, 5, 6, 10 and 11) may already have changed by then.
    if (dx.failed() || !dx.saving()) return;
    // With nothing selected the former letter stays.
    if (!source.empty()) mode_source = source[0];
    params[3] = EcritNombres();
    params[7] = nom_projet;
    params[8] = table_wau;
    params[9] = zone_defaut;
}

void CDialZuzuExport::onOK()
{
    // A field that fails its check keeps the dialog open.
    if (!updateData(true)) return;
    option_defaut.clear();
    endDialog(ui::IDOK);
}

// --- The files.

void CDialZuzuExport::EcritObjet(const std::string& texte)
{
    // Without an open file this does nothing. A failed write is only remembered, and FermeSortie
    // then refuses the whole pair, so callers needn't test each line.
    if (asc_ && asc_->isOpen() && !asc_->write(texteCrlf(texte))) echec_ = true;
}

void CDialZuzuExport::EcritRelation(const std::string& texte)
{
    if (rlt_ && rlt_->isOpen() && !rlt_->write(texteCrlf(texte))) echec_ = true;
}

std::string CDialZuzuExport::Position(const double p[3], bool trois) const
{
    // Coordinates become whole numbers, scaled and then cut toward zero: with a factor of 200,
    // 12.5 gives 2500 and 1.2575 gives 251. The point (12.5, 3.25, 0) is written "2500,650", or
    // "2500,650,0" with altitudes.
    auto c = [this](double v) { return static_cast<long long>(v * facteur); };
    return trois ? format("%lld,%lld,%lld", c(p[0]), c(p[1]), c(p[2])) : format("%lld,%lld", c(p[0]), c(p[1]));
}

int CDialZuzuExport::OuvreSortie(const char* source)
{
    // Object numbers and relation counts start again for each output pair.
    std::fill(std::begin(compte_relations), std::end(compte_relations), 0);
    objets = 0;
    echec_ = false;
    const std::string chemin = NomSortie(source, params.size() > 5 ? params[5].c_str() : nullptr);
    // The extension of the output name is dropped, so that both files share one base name and
    // differ by .ASC and .RLT.
    base_sortie = DOS::GetPName(chemin.c_str(), "URN");
    chemin_asc_ = base_sortie + ".ASC";
    chemin_rlt_ = base_sortie + ".RLT";
    asc_ = std::make_unique<sys::AtomicWriter>();
    rlt_ = std::make_unique<sys::AtomicWriter>();
    if (!asc_->open(chemin_asc_) || !rlt_->open(chemin_rlt_)) {
        // The pair is opened whole or not at all: with both writers released, the write methods
        // and FermeSortie find nothing to do.
        asc_.reset();
        rlt_.reset();
        return -1;
    }
    EcritObjet(format("* Fichier issu de Vek : %s\n", source ? source : ""));
    EcritObjet("*   " + maintenant("%d-%m-%Y,%H:%M:%S,%a") + "\n");
    EcritObjet("**   Le nom de la bibliothèque est : DAVOVUD\n");
    EcritObjet("*****\n");
    EcritObjet(";4 etat1, 1;\n");
    // LitNombres replaces a zero only when it reads a record; one typed in the dialog gets here
    // and would flatten all positions to 0.
    if (facteur == 0) facteur = 100;
    return 1;
}

int CDialZuzuExport::FermeSortie(cad::Database*, const char*, int)
{
    // Returns 0 when no pair is open.
    if (!asc_ || !rlt_) return 0;
    // The closing lines are written before the failure flag is looked at, so that a failure on
    // them counts too.
    EcritObjet("FIN\n");
    EcritObjet(format("* Le nombre d'objets codés est : %d\n", objets));
    EcritRelation("FIN\n");
    for (int t = 0; t < 10; ++t)
        if (compte_relations[t] > 0) EcritRelation(format("* Il y a  %d Rel. Type %d\n", compte_relations[t], t));
    // Both files replace the old pair only when both are whole.
    bool ok = !echec_ && asc_->isOpen() && rlt_->isOpen();
    if (ok) ok = asc_->commit();
    if (ok) ok = rlt_->commit();
    else {
        asc_->abandon();
        rlt_->abandon();
    }
    asc_.reset();
    rlt_.reset();
    if (!ok) return 0;
    EditIniFile(chemin_asc_.c_str(), "", 0);
    EditIniFile(chemin_rlt_.c_str(), "", 0);
    return 1;
}

// Works in two passes. The first runs the user text of each entity, which writes objects and fills
// liens (objects that can be reached) and relations (requests). The second looks up each request
// among the sorted links and writes one line per match.
int CDialZuzuExport::TraiteBase(cad::Database* db, cad::Database*)
{
    liens.clear();
    relations.clear();
    if (!abandon && db) {
        std::vector<cad::ObjectId> ids;
        espace_ids(ids, 1, db);
        for (const cad::ObjectId& id : ids) {
            // Set by TraiteEntite when a user text returns a negative result. It stops the walk,
            // but requests gathered before that are still resolved below.
            if (abandon) break;
            cad::Entity* e = nullptr;
            if (cad::openObject(e, id, cad::OpenMode::Write) != cad::eOk || !e) continue;
            publieEntite(id);
            _UENT* r = nullptr;
            if (c_entget(e, &r, 1) == 5100 && r) TraiteEntite(r, db, 1);
            // The record is freed even when c_entget gave another result than 5100.
            if (r) e_libere(&r);
            e->close();
        }
    }
    // lower_bound below needs sorted links; sorting also puts those with the same key side by
    // side.
    std::sort(liens.begin(), liens.end());
    for (const std::string& demande : relations) {
        // A request reads "KEY$VALUE|;number;name;target;" followed by the type character and the
        // text. The text comes last and isn't split, so it may contain semicolons itself.
        size_t c[4];
        size_t p = 0;
        bool ok = true;
        for (size_t& x : c) {
            x = demande.find(';', p);
            if (x == std::string::npos) {
                ok = false;
                break;
            }
            p = x + 1;
        }
        if (!ok) continue;
        const std::string cle = demande.substr(0, c[0]);
        const int proprio = std::atoi(demande.c_str() + c[0] + 1);
        const std::string cible = demande.substr(c[2] + 1, c[3] - c[2] - 1);
        const std::string queue = demande.substr(c[3] + 1);
        const char type = queue.empty() ? '2' : queue[0];
        const std::string texte = queue.empty() ? std::string() : queue.substr(1);
        // The link "LINK$A7|9;LAKE" answers the request "LINK$A7|;4;ROAD;LAKE;3GEO_ROAD__LAKE",
        // and the line is ";GRAPHDBS , 3, 4, 9, GEO_ROAD__LAKE ;". The bar that ends the key keeps
        // A7 from matching A70.
        for (auto it = std::lower_bound(liens.begin(), liens.end(), cle);
             it != liens.end() && it->compare(0, cle.size(), cle) == 0; ++it) {
            const int lie = std::atoi(it->c_str() + cle.size());
            // An object carries the same key as its own request, so it would otherwise be related
            // to itself.
            if (lie == proprio) continue;
            const size_t pv = it->find(';', cle.size());
            if (pv == std::string::npos || it->substr(pv + 1) != cible) continue;
            const char* tete = type == '3' ? ";GRAPHDBS , 3" : type == '4' ? ";GRAPHDEP , 4"
                               : type == '5' ? ";GRAPHARR , 5" : ";SPLRELAT , 2";
            EcritRelation(format("%s, %d, %d, %s ;\n", tete, proprio, lie, texte.c_str()));
            // Types other than 3, 4 and 5, such as the 'r' of a plain Er, are written and counted
            // as type 2.
            const int k = type >= '3' && type <= '5' ? type - '0' : 2;
            ++compte_relations[k];
        }
    }
    liens.clear();
    relations.clear();
    return 1;
}

// Chooses the user text by the entity's style, looked up in the WAU table. An entity whose style
// isn't in the table, or has no text for this user, goes to the error drawing when there is one.
// The result is 1 in all cases; a negative one from the worker stops the export through abandon.
int CDialZuzuExport::TraiteEntite(_UENT* record, cad::Database* db, int option)
{
    if (!jeu || !record) return 1;
    int genre = 0;
    const char* s = e_nom_style(record, &genre);
    CWauElement* el = s && *s ? wau_cherche(jeu, genre, s, 0) : nullptr;
    const std::string texte = texteUser(el, zone_defaut);
    if (texte.empty()) {
        if (cible_erreur) EcritEntite(record, cible_erreur, option, nullptr);
        return 1;
    }
    CZuzuExportWUser w(record, texte.c_str(), db, option, 1, this);
    if (w.Traite() < 0) abandon = 1;
    return 1;
}

int CDialZuzuExport::EcritEntite(_UENT* record, cad::Database* db, int, const char*)
{
    if (!record) return 0;
    e_make(record, db);
    return 1;
}

// --- The worker.

CZuzuExportWUser::CZuzuExportWUser(_UENT* record, const char* texte, cad::Database* cible_, int option_,
                                   int prefixe_, CDialZuzuExport* d)
    : CWauUserTraite(record, texte, cible_, option_, prefixe_), dialogue(d)
{
    contexte = d;
    // Takes over the dialog's WAU table, in which cmdEa looks up translations of values.
    if (d) jeu = d->jeu;
}

int CZuzuExportWUser::Commande()
{
    // The commands below use the dialog without testing it, so a worker without one must stay with
    // the base class.
    if (!dialogue) return CWauUserTraite::Commande();
    switch (cle) {
    case wau_cle("Ex"): return cmdEx();
    case wau_cle("Ea"): return cmdEa();
    case wau_cle("Eatt"): return cmdEatt();
    case wau_cle("Er"): return cmdEr('r');
    case wau_cle("Er2"): return cmdEr('2');
    case wau_cle("Er3"): return cmdEr('3');
    case wau_cle("Er4"): return cmdEr('4');
    case wau_cle("Er5"): return cmdEr('5');
    default: return CWauUserTraite::Commande();
    }
}

namespace {

// Each call takes the command's next argument, so the order of the calls is the command's syntax;
// a missing argument gives an empty string.
std::string arg(CWauUser& u)
{
    const char* v = u.LitValeur();
    return v ? v : "";
}

// A run of points of one kind: genre 0 for straight segments, 2 for arcs, where a middle point
// follows each arc's start.
struct Section {
    int genre = 0;
    std::vector<std::string> points;
};

}  // namespace

// Cuts the polyline into sections of one kind. A(arc) B C D gives a section of kind 2 with A, the
// arc's middle and B, then one of kind 0 with B, C and D: two sections and 6 points in total.
// section and total run on over the rings of one object, so the caller sets them to 0 once.
void CZuzuExportWUser::ecritPolyligne(_UENT* poly, int code, int& section, int& total)
{
    int trois = 0;
    // Besides setting trois, this removes doubled vertices before the pointers are collected; the
    // other way round, the list could hold freed vertices.
    poly_compte_sommets(poly, &trois, 0.002);
    std::vector<_UENT*> sommets;
    for (_UENT* v = poly->suivant; v && v->type == T_VERTEX; v = v->suivant) sommets.push_back(v);
    CDialZuzuExport& d = *dialogue;
    Section ouverte;
    bool enCours = false;
    auto ferme = [&](Section& s) {
        ++section;
        total += static_cast<int>(s.points.size());
        std::string t = format("%s   %d, %d,", trois ? "1SEC3D" : "1SEC", section, static_cast<int>(s.points.size()));
        for (size_t i = 0; i + 1 < s.points.size(); ++i) t += "\n " + s.points[i] + ",";
        t += format("\n %s, %d, %d ;\n", s.points.back().c_str(), code, s.genre);
        d.EcritObjet(t);
    };
    for (size_t i = 0; i < sommets.size(); ++i) {
        _UENT* v = sommets[i];
        int genre = 0;
        std::string milieu;
        // The last vertex has no following point to make an arc with, so its bulge isn't used and
        // it counts as straight.
        if (v->v.renflement != 0 && i + 1 < sommets.size()) {
            const double* q = sommets[i + 1]->v.pt;
            CArc3d a(CPoint3d(v->v.pt[0], v->v.pt[1], v->v.pt[2]), CPoint3d(q[0], q[1], q[2]), v->v.renflement);
            // A flatter arc is written as a straight segment.
            if (a.fleche() > 0.01) {
                genre = 2;
                const CPoint3d m = a.ptmilieu();
                const double pm[3] = {m.x, m.y, m.z};
                milieu = d.Position(pm, trois != 0);
            }
        }
        const std::string p = d.Position(v->v.pt, trois != 0);
        if (!enCours) {
            ouverte = Section{genre, {p}};
            enCours = true;
        } else if (genre == ouverte.genre) {
            ouverte.points.push_back(p);
        } else {
            // The point where the kind changes belongs to both sections: it ends the old one and
            // starts the new one.
            ouverte.points.push_back(p);
            ferme(ouverte);
            ouverte = Section{genre, {p}};
        }
        // Comes after the vertex was added in whichever branch, so that the middle lies between
        // the arc's two ends.
        if (genre == 2) ouverte.points.push_back(milieu);
    }
    // A polyline ending with an arc leaves a new section holding just its last point, which was
    // already written as the arc's end.
    if (enCours && ouverte.points.size() >= 2) {
        ++section;
        total += static_cast<int>(ouverte.points.size());
        std::string t = format("%s   %d, %d,", trois ? "1SEC3D" : "1SEC", section,
                               static_cast<int>(ouverte.points.size()));
        for (const std::string& q : ouverte.points) t += "\n " + q + ",";
        t += format(" %d, %d ;\n", code, ouverte.genre);
        d.EcritObjet(t);
    }
}

// Writes the current entity as one object: a polyline as sections, a block reference as a point, a
// text or attribute as a point with its text. The queued attribute lines follow it. The arguments
// differ by type: name, code and options for a polyline, name and dimension for a block; for a
// text the name is the second one.
int CZuzuExportWUser::cmdEx()
{
    CDialZuzuExport& d = *dialogue;
    // The attribute text typed in the dialog is run first for each Ex, so that its lines are
    // queued in time for this object. The flag keeps an Ex inside that text from starting it
    // again.
    if (d.params.size() > 11 && d.params[11].size() > 2 && !imbrique_) {
        imbrique_ = true;
        const char* pos = position();
        const int etat_avant = etat();
        const char* texte_avant = texte();
        std::string extra = d.params[11];
        Init(extra.c_str());
        CWauUserTraite::Traite();
        // Init has replaced the text being read; without going back to the saved text and
        // position, the arguments of this Ex couldn't be read below.
        Init(texte_avant);
        repositionne(pos, etat_avant);
        imbrique_ = false;
    }
    // Cleared first, so that an Er following an Ex that wrote nothing makes no relation.
    d.nom_courant.clear();
    d.numero_courant = 0;
    _UENT* r = EntitePrincipale(courant ? courant : tete);
    std::string nom;
    bool ecrit = false;
    if (r && r->type == T_POLYLINE) {
        nom = arg(*this);
        int code = std::atoi(arg(*this).c_str());
        // A missing or non-numeric code reads as 0 and also becomes 510.
        if (code < 1) code = 510;
        const int options = trou_options(arg(*this).c_str());
        if (options & trou_options("E")) ent_poly_nettoie_fermeture(r, 0, 0);
        int trois = 0;
        if (!nom.empty() && poly_compte_sommets(r, &trois, 0.002) >= 2) {
            std::vector<_UENT*> anneaux;
            _UENT* copie = nullptr;
            const bool trous = (options & (trou_options("X") | trou_options("T"))) != 0;
            if (trous) {
                // The holes are worked out on a copy, which leaves the entity's own record as it
                // was.
                copie = e_scopie(nullptr, r, 3);
                if (copie) ent_link_trou(copie, anneaux, options | trou_options("S"));
            } else {
                anneaux.push_back(r);
            }
            ++d.objets;
            const int n = d.objets;
            d.EcritObjet(format(";9 %d,%s,PO_%d ; %s, 12:00:00, %s, 14:00:00 ; ; %s \n", n, nom.c_str(), n,
                                d.params[10].c_str(), d.params[10].c_str(), ""));
            int sections = 0, points = 0;
            // With holes asked for, a ring needs three distinct vertices; a plain line is content
            // with two.
            for (_UENT* a : anneaux)
                if (a && poly_compte_sommets(a, nullptr, 0.002) >= (trous ? 3 : 2)) ecritPolyligne(a, code, sections, points);
            // The object has already been written in full; past these limits it is also reported
            // and counted as an error. The colour is set before the entity goes to the error
            // drawing, so that its copy there shows it.
            if (points > 7500 || sections > 900) {
                const _UENT* v = r->suivant;
                const double* p = v ? v->v.pt : nullptr;
                const std::string m =
                    format("***XY=%.3f,%.3f,%.3f : nPoints=%d nSeg=%d  Trop de Sommets sur Entite No %d ; TL=%s\n",
                           p ? p[0] : 0, p ? p[1] : 0, p ? p[2] : 0, points, sections, n, r->e.ltype);
                mprint("$G$");
                mprint(m.c_str());
                d.rapport += m;
                ++d.erreurs;
                r->e.c62 = 230;
                if (d.cible_erreur) {
                    d.EcritEntite(r, d.cible_erreur, option, nullptr);
                    ++d.marquees;
                }
            }
            // Rings made for the holes are freed here. The entity's record isn't ours to free, and
            // the copy may itself be in the list, so it is freed once, after the loop.
            for (_UENT*& a : anneaux)
                if (a != r && a != copie) e_libere(&a);
            if (copie) e_libere(&copie);
            ecrit = true;
        }
    } else if (r && r->type == T_INSERT) {
        nom = arg(*this);
        const std::string dim = arg(*this);
        const double* p = point(r, 10);
        // A block at exactly 0,0,0 or without a usable point isn't written.
        if (!nom.empty() && p && p[0] != _RVIDE && !(p[0] == 0 && p[1] == 0 && p[2] == 0)) {
            // A 3 in the argument forces altitudes, a 2 leaves them out, and otherwise a non-zero
            // altitude decides.
            const bool trois = dim.find('3') != std::string::npos ? true
                               : dim.find('2') != std::string::npos ? false
                                                                    : p[2] != 0;
            ++d.objets;
            const int n = d.objets;
            const double rot = reelDe(r, 50);
            std::string t = format(";3 %d,%s,SY_%d, $XYZ$, %d ; %s, 12:00:00, %s, 14:00:00 ; ; %s \n", n, nom.c_str(),
                                   n, angle(rot == _RVIDE ? 0 : rot), d.params[10].c_str(), d.params[10].c_str(), "");
            t.replace(t.find("$XYZ$"), 5, d.Position(p, trois));
            // The character after the semicolon turns the ";3" record into ";6" when altitudes are
            // written.
            if (trois) t[1] = '6';
            d.EcritObjet(t);
            ecrit = true;
        }
    } else if (r && (r->type == T_TEXT || r->type == T_ATTRIB)) {
        // Read and dropped, to reach the name in second place.
        arg(*this);
        nom = arg(*this);
        const double* p = point(r, 10);
        if (!nom.empty() && p) {
            ++d.objets;
            const int n = d.objets;
            const double rot = reelDe(r, 50);
            const std::string placement = " " + d.Position(p, false) + format(", %d", angle(rot == _RVIDE ? 0 : rot));
            d.EcritObjet(format(";3 %d,%s,TX_%d, %s ; %s, 12:00:00, %s, 14:00:00 ; ; %s\n", n, nom.c_str(), n,
                                placement.c_str(), d.params[10].c_str(), d.params[10].c_str(), ""));
            const char* texte_lu = static_cast<const char*>(e_read(r, 1));
            const std::string t = texte_lu ? texte_lu : "";
            // Queued rather than written, so that the text comes after its object line along with
            // the other attributes.
            d.attente.push_back(format("2%s, TL%d, %s, RC%d, TC8, %s;\n", nom.c_str(), static_cast<int>(t.size()),
                                       placement.c_str(), static_cast<int>(d.facteur * reelDe(r, 41, 1)), t.c_str()));
            ecrit = true;
        }
    }
    if (ecrit) {
        d.nom_courant = nom;
        d.numero_courant = d.objets;
        for (const std::string& l : d.attente) {
            // An attribute named #NOM takes the object's name, which isn't known until now: for
            // ROUTE, "2#NOM,NG3,ABC;" becomes "2ROUTE,NG3,ABC;".
            if (l.compare(1, 4, "#NOM") == 0) d.EcritObjet("2" + nom + l.substr(5));
            else d.EcritObjet(l);
        }
        if (XdAppli* a = xd_appli_cherche(r, "WYN"))
            for (XdCle* k = a->premiere; k; k = k->suivant)
                if (k->cle && std::strstr(k->cle, "LINK"))
                    d.liens.push_back(format("%s$%s|%d;%s", k->cle, k->valeur ? k->valeur : "", d.numero_courant,
                                             nom.c_str()));
    }
    // Done even when no object was written, otherwise the lines would go to the next entity's
    // object.
    d.attente.clear();
    return 1;
}

// Queues one attribute line "2name,NGlength,value;". The second argument is a literal value, or
// one computed from a form starting with # or $; the third is a prefix or a default, depending on
// that form. An empty value queues nothing.
int CZuzuExportWUser::cmdEa()
{
    CDialZuzuExport& d = *dialogue;
    const char* n = LitValeur();
    if (!n || !*n) return 0;
    const std::string nom = n;
    _UENT* r = EntitePrincipale(courant ? courant : tete);
    if (nom[0] == '*') {
        // The name "*x" stands for all the WYN extended data of the entity, each non-empty key
        // giving its own line.
        if (nom.size() < 2 || nom[1] != 'x') return 1;
        XdAppli* a = r ? xd_appli_cherche(r, "WYN") : nullptr;
        if (!a) return 0;
        for (XdCle* k = a->premiere; k; k = k->suivant)
            if (k->cle && k->valeur && *k->valeur)
                d.attente.push_back(format("2%s,NG%d,%s;\n", k->cle, static_cast<int>(std::strlen(k->valeur)), k->valeur));
        return 1;
    }
    const char* s = LitValeur();
    if (!s) return 1;
    const std::string forme = s;
    const char* x = LitValeur();
    const std::string extra = x ? x : "";
    std::string valeur = forme;
    // "#40.2" reads group code 40 and writes it with 2 decimals, so 12.345678 gives "12.35".
    // Without a point there are 4 decimals, and the count is held between 0 and 15.
    if (forme.size() > 1 && forme[0] == '#' && std::isdigit(static_cast<unsigned char>(forme[1]))) {
        const int code = std::atoi(forme.c_str() + 1);
        const void* v = r ? e_read(r, code) : nullptr;
        const size_t point_ = forme.find('.');
        const int dec = std::clamp(point_ == std::string::npos ? 4 : std::atoi(forme.c_str() + point_ + 1), 0, 15);
        // A code the entity doesn't have takes the default branch, as does a type not handled
        // here.
        switch (v ? dxf_code_type(code) : 0) {
        case cad::RTSTR: valeur = static_cast<const char*>(v); break;
        case cad::RTSHORT: valeur = std::to_string(*static_cast<const std::int16_t*>(v)); break;
        case cad::RTREAL: {
            double y = *static_cast<const double*>(v);
            // A polyline whose elevation is empty or zero gives the altitude of its first vertex
            // instead.
            if (code == 38 && r->type == T_POLYLINE && (y == 0 || y == _RVIDE) && r->suivant &&
                r->suivant->type == T_VERTEX)
                y = r->suivant->v.pt[2];
            valeur = reel(y, dec);
            break;
        }
        case cad::RTPOINT: {
            const double* p = static_cast<const double*>(v);
            valeur = reel(p[0], 4) + "," + reel(p[1], 4);
            break;
        }
        case cad::RT3DPOINT: {
            const double* p = static_cast<const double*>(v);
            valeur = reel(p[0], 4) + "," + reel(p[1], 4) + "," + reel(p[2], 4);
            break;
        }
        default: valeur = "Inconnu"; break;
        }
    } else if (forme == "#DATE") {
        valeur = maintenant("%d/%m/%Y %H:%M:%S");
    } else if (forme == "#ID") {
        // The number the next object will get: Ea runs before the Ex that raises the counter.
        valeur = std::to_string(d.objets + 1);
    } else if (forme == "#IDT") {
        valeur = extra + std::to_string(d.objets + 1);
    } else if (!forme.empty() && forme[0] == '$') {
        const XdCle* k = r ? xd_lit(r, forme.c_str() + 1) : nullptr;
        if (!k) {
            valeur = extra;
        } else {
            valeur = k->valeur ? k->valeur : "";
            // The table may translate the stored value: when the item found for it has a user text
            // containing a dollar sign, what follows that sign replaces the value.
            if (CWauElement* el = jeu ? wau_cherche(jeu, -3, forme.c_str() + 1, 0) : nullptr)
                if (const char* u = wau_element_user(wau_cherche_item(el->zones, valeur.c_str())))
                    if (const char* dollar = std::strchr(u, '$')) valeur = dollar + 1;
        }
    }
    if (!valeur.empty())
        d.attente.push_back(format("2%s,NG%d,%s;\n", nom.c_str(), static_cast<int>(valeur.size()), valeur.c_str()));
    return 1;
}

// Queues the text of one block attribute, found by its tag, as a placed text. The position, angle
// and size are those of the attribute itself, not of the block. Without the tag or its text
// nothing is queued.
int CZuzuExportWUser::cmdEatt()
{
    CDialZuzuExport& d = *dialogue;
    const char* n = LitValeur();
    if (!n || !*n) return 0;
    const std::string nom = n;
    const char* t = LitValeur();
    if (!t || !*t) return 0;
    _UENT* r = EntitePrincipale(courant ? courant : tete);
    _UENT* a = r ? e_attrib_cherche(r, t) : nullptr;
    const char* texte_lu = a ? static_cast<const char*>(e_read(a, 1)) : nullptr;
    if (!texte_lu) return 0;
    const double* p = point(a, 10);
    if (!p) return 0;
    d.attente.push_back(format("2%s,TL%d,%s,%d,RC%d,TC8,%s;\n", nom.c_str(), static_cast<int>(std::strlen(texte_lu)),
                               d.Position(p, false).c_str(), angle(reelDe(a, 50)),
                               static_cast<int>(d.facteur * reelDe(a, 41, 1)), texte_lu));
    return 1;
}

// Asks for relations from the object just written to the objects named by the second argument that
// carry the same value under the given key. This only records the request; TraiteBase finds the
// partners once all objects have their numbers.
int CZuzuExportWUser::cmdEr(char type)
{
    CDialZuzuExport& d = *dialogue;
    const std::string nom_cle = arg(*this), cible_ = arg(*this);
    std::string texte_lu = arg(*this);
    _UENT* r = EntitePrincipale(courant ? courant : tete);
    if (!r || cible_.empty() || d.nom_courant.empty()) return 1;
    const XdCle* k = xd_lit(r, nom_cle.c_str());
    if (!k) return 1;
    texte_lu.erase(0, texte_lu.find_first_not_of(" \t"));
    texte_lu.erase(texte_lu.find_last_not_of(" \t") + 1);
    // A blank text gets a name made from both ends, such as "GEO_ROAD__LAKE", or with "RT_" for a
    // plain Er.
    if (texte_lu.empty()) texte_lu = std::string(type == 'r' ? "RT_" : "GEO_") + d.nom_courant + "__" + cible_;
    d.relations.push_back(format("%s$%s|;%d;%s;%s;%c%s", nom_cle.c_str(), k->valeur ? k->valeur : "", d.numero_courant,
                                 d.nom_courant.c_str(), cible_.c_str(), type, texte_lu.c_str()));
    return 1;
}

// --- The command.

void SEXPELYX()
{
    try {
        sd_ini(0, 0);
        aide_fonction_def(nullptr, "dialexpZuzu", "SEXPELYX");
        CTemporaryResourceOverride ressources(wyn_module);
        CDialZuzuExport d(0);
        if (sexpelyx_parametres.size() < 3) {
            CStringArray lu;
            // "DER" is the name under which the last set used was stored by an earlier run.
            if (chtdef.Getvar("$SEXPELYX", "DER", 100, lu) > 0 && lu.size() > 3) sexpelyx_parametres = lu;
        }
        if (sexpelyx_parametres.size() > 3) d.params = sexpelyx_parametres;
        d.Complete(12);
        if (d.doModal() != ui::IDOK) return;
        // Kept before the two changes below, so that the dialog shows the name and the attribute
        // text as they were entered next time.
        sexpelyx_parametres = d.params;
        d.params[1] = "DER";
        // Items of a user text begin with '!', so "Ea=ATT,5" becomes "!Ea=ATT,5" before cmdEx runs
        // it.
        if (d.params[11].size() > 3 && d.params[11][0] != '!') d.params[11] = "!" + d.params[11];
        chtdef.Setvar(d.params);
        d.Exporte(d.params[4].c_str(), d.params[5].c_str(), d.params[6].c_str());
    } catch (...) {
        // An exception ends here with a message instead of going out into the host.
        _print("%s", "\nProbleme avec la COMMANDE SEXPELYX");
    }
}
