// Thematic plans of land consolidation: the engine and the legend.
#include "wyn/cadastre/RemembThema.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <strings.h>

#include "fundal/state/fVar.h"
#include "fundal/strings/STR.h"
#include "platform/cad/Application.h"
#include "platform/db/Error.h"
#include "platform/sys/msgbox.h"
#include "widgal/db/Database.h"
#include "widgal/sort/CTri.h"
#include "widgal/tables/CEDynamique.h"
#include "widgal/tables/CTbl.h"
#include "wyn/cadastre/Interne.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/Symboles.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Wyn.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Gardes.h"
#include "wyn/vectorbase/Variables.h"
#include "wyn/zones/GestionZone.h"

using namespace cadastre;

namespace {

constexpr const char* kTableCreees = "$RembrCreer";

bool vide(const char* t) { return !t || !*t; }

std::string texte_de(const db::Field& f)
{
    std::string t;
    db::toText(f.value(), f.type(), t);
    return t;
}

// A column of the row by name; "" when the table has no such column (the
// nature, value and category of a class are optional).
std::string colonne(const _RecordsetPtr& q, const char* nom)
{
    const int i = q->fieldIndex(nom);
    return i < 0 ? std::string() : texte_de(q->field(i));
}

// ZON and the current-zone prefix as they were, put back whatever ends
// the zone output.
struct GardeZon {
    std::string ancien = variables_generales.ZON;
    char prefixe[sizeof vfVar.ZoneCourante];
    GardeZon() { std::memcpy(prefixe, vfVar.ZoneCourante, sizeof prefixe); }
    // A copy would restore the zone a second time, over whatever had been set in between.
    GardeZon(const GardeZon&) = delete;
    GardeZon& operator=(const GardeZon&) = delete;
    ~GardeZon()
    {
        std::memcpy(vfVar.ZoneCourante, prefixe, sizeof prefixe);
        varmod_traite("ZON", cad::RTSTR, ancien.c_str());
    }
};

int boite(const std::string& texte, unsigned type)
{
    return sys::messageBox(0, texte, "Wyn", type);
}

}  // namespace

namespace {

// Owns the dialogs, one per drawing. The map is built on first use, and erasing an entry destroys
// its dialog.
std::map<cad::Document*, std::unique_ptr<CDialRemembThema>>& dialogues()
{
    static std::map<cad::Document*, std::unique_ptr<CDialRemembThema>> d;
    return d;
}

}  // namespace

// The null document is resolved before the lookup, so null and the current drawing share one
// entry. The map keeps ownership: the pointer returned is valid until rememb_thema_supprime is
// called for that drawing.
CDialRemembThema* rememb_thema_de(cad::Document* doc, bool creer)
{
    if (!doc) doc = cad::curDocument();
    auto& d = dialogues();
    const auto it = d.find(doc);
    if (it != d.end()) return it->second.get();
    if (!creer) return nullptr;
    return (d[doc] = std::make_unique<CDialRemembThema>()).get();
}

void rememb_thema_supprime(cad::Document* doc)
{
    if (!doc) doc = cad::curDocument();
    dialogues().erase(doc);
}

// A legend table is still held here when a run was prepared but Legendes did not end it.
CDialRemembThema::~CDialRemembThema()
{
    LibereWau();
    if (m_pTableCreees) CTbl::DeleteCTbl(m_pTableCreees);
    delete m_pCentro;
}

// Forgets the set in every case but frees it only when wau_a_nous_ says that Prepare loaded it. A
// borrowed set still belongs to its holder, and freeing it would leave that holder with a dead
// pointer.
void CDialRemembThema::LibereWau()
{
    // The carto parameters' sets belong to them.
    if (m_pWau && wau_a_nous_) {
        // Detached before it is freed, so that the shared list does not keep a pointer to freed
        // memory.
        wau_detache(m_pWau);
        wau_libere(m_pWau);
    }
    m_pWau = nullptr;
    wau_a_nous_ = false;
}

// Runs the requested steps in rising bit order and stops at the first failure. Steps already done
// are not undone: with -1 and no integrated drawing, the output is open and the legend table made
// when the last test returns 0.
int CDialRemembThema::Prepare(int masque)
{
    m_IdsCrees.clear();
    if (masque & 1) {
        m_SortieCourante = m_FichierResultat;
        // A name starting with "$" designates a zone of the drawing, so there is nothing to open;
        // Sortie recognises the same prefix. An empty name is refused with the message, without a
        // call to d_wopen.
        if (m_SortieCourante.empty() || m_SortieCourante[0] != '$') {
            char titre[260] = {};
            if (m_SortieCourante.empty() || d_wopen(1, m_SortieCourante.c_str(), "B", titre, 0) <= 0) {
                char m[1200];
                snprintf_c(m, sizeof m, "impossible d'ouvrir le fichier de sortie:%s", m_SortieCourante.c_str());
                boite(m, sys::MB_OK);
                return 0;
            }
        }
    }
    if ((masque & 2) && m_Rememb.Ouvre(3) != 0) return 0;
    if (masque & 4) {
        // The set is kept from run to run while its file name is unchanged, compared without
        // regard to case.
        if (!m_pWau || strcasecmp(m_NomWau.c_str(), m_NomWauCharge.c_str()) != 0) {
            LibereWau();
            // A set already loaded for that file (the carto parameters' own,
            // or one of the shared list) is used, never taken: others hold it.
            const char* chemin = m_NomWau.empty() ? nullptr : wau_chemin(m_NomWau.c_str());
            const std::string fichier = chemin ? chemin : "";
            if (!fichier.empty()) {
                if (dialcarto_ecran && dialcarto_ecran->jeu && wau_fichier_lu(dialcarto_ecran->jeu, fichier.c_str()))
                    m_pWau = dialcarto_ecran->jeu;
                else
                    m_pWau = wau_jeu_cherche(fichier.c_str());
                // Loaded here: kept in the list while in use (detaching empties
                // a set), detached and freed when released.
                if (!m_pWau && (m_pWau = wau_charge(m_NomWau.c_str())) != nullptr) wau_a_nous_ = true;
            }
            // Falls back on the carto parameters' set, still as a borrowed one since wau_a_nous_
            // stays false. Without that either, m_pWau remains null and the run goes on; the
            // drawing methods test it before applying styles.
            if (!m_pWau && dialcarto_ecran) m_pWau = dialcarto_ecran->jeu;
            // Recorded even after the fallback, so the same name is not looked up again while a
            // set is held.
            m_NomWauCharge = m_NomWau;
        }
    }
    if (masque & 8) {
        // Drops the entries of a run that did not reach Legendes; otherwise they would show up in
        // this run's legend.
        if (m_pTableCreees) CTbl::DeleteCTbl(m_pTableCreees);
        m_pTableCreees = CTbl::NewCTbl(kTableCreees, 1000, tri_CEDynamique_binaire, "20,10");
        m_LegendesUtilisees = 0;
    }
    if ((masque & 16) && m_NbVecteurs == 0) {
        boite("Veuillez INTEGRER votre Projet Thematique AUTOCAD", sys::MB_OK);
        return 0;
    }
    return 1;
}

// Picks the layer to search, finds the contour around the point, lets Groupe decide when islands
// are being built, then styles the record, writes it and notes its legend entry. The
// function-level try turns any exception into 0, so one bad parcel does not stop a run.
int CDialRemembThema::Contour(int cote, const double point[3], const char* style, const char* cle,
                              const char* texte, const char* calque)
try {
    void* ou = cote == 0 ? static_cast<void*>(m_pAppClasses)
               : cote == 2 ? static_cast<void*>(m_pAppNouvelles)
                           : static_cast<void*>(m_pAppAnciennes);
    // While parcels are being grouped, this layer replaces the application of the side, whatever
    // cote says.
    if (m_pCoucheTempo) ou = m_pCoucheTempo;
    if (!ou || !point) return 0;
    Couche* couche = CoucheContours(ou);
    if (!couche) return 0;
    RecordGarde r(vc_contour_pt(couche, point, 1));
    if (!r) return 0;
    if (m_pCoucheTempo && m_Passe) {
        const int g = Groupe(r.r, point);
        // A negative answer means that this parcel has nothing to draw now; it goes back to the
        // caller before any style, output or legend work.
        if (g < 0) return g;
    }
    const std::string nom_style = thema_style_nom(style);
    if (!vide(calque)) pose_nom(r.r, 8, calque);
    if (!vide(style)) {
        pose_nom(r.r, 6, nom_style);
        // The style table is applied only when the caller names no layer. With a layer given, the
        // record gets that layer and the bare line-style name.
        if (vide(calque) && m_pWau) e_wau_applique(r.r, m_pWau, 6);
    }
    const int ecrit = Sortie(r.r, 1);
    if (m_pTableCreees && !nom_style.empty()) {
        // Without a key the line style itself becomes a kind 8 entry: "2;LPARC" gives byte 8
        // followed by "LPARC". With the text "Prairie" the value is "LPARC!Prairie", which
        // thema_legende_valeur later splits at the "!".
        std::string k = vide(cle) ? std::string(1, '\x08') + nom_style : std::string(cle);
        std::string valeur = nom_style;
        if (!vide(texte)) valeur += std::string("!") + texte;
        CEDynamique* e = CEDynamique::Create(k.c_str(), valeur.c_str());
        if (e) {
            // The first entry recorded for a key wins. A duplicate is not handed to the table, so
            // it must be deleted here.
            if (m_pTableCreees->Find(e, 0)) delete e;
            else m_pTableCreees->Add(-1, e);
        }
        // The kind bytes 1, 2, 4 and 8 are separate bits, so OR-ing them tells Legendes which
        // sources to go through.
        m_LegendesUtilisees |= static_cast<uint8_t>(k[0]);
    }
    if (!ecrit) return 0;
    return m_pCoucheTempo && m_Passe ? -1 : 1;
} catch (...) {
    return 0;
}

// Accepts either a layer (type 'Q') or an application (type 'R'), told apart by the type field of
// ItemBase, which is why the pointer arrives untyped. Any other type gives null.
Couche* CDialRemembThema::CoucheContours(void* ou)
{
    auto* item = static_cast<ItemBase*>(ou);
    if (item->type == 'Q') return static_cast<Couche*>(ou);
    if (item->type != 'R') return nullptr;
    // The search follows one layer: an application of several gets one
    // copy of them for the run.
    Couche* couches[VA_COUCHES_MAX];
    const int n = vc_couches_de(ou, couches);
    if (n <= 0) return nullptr;
    if (n == 1) return couches[0];
    // A reference into the map: the slot exists from here on, so the first copy is named
    // "$ThemaCont1". A copy that could not be made stays null and is tried again at the next call.
    Couche*& copie = copies_[ou];
    if (!copie) {
        char nom[40];
        std::snprintf(nom, sizeof nom, "$ThemaCont%zu", copies_.size());
        copie = vc_init(nom, "*", "*", nullptr, 0, item->projet);
        if (copie) vc_copie(copie, ou, 0, 0);
    }
    return copie;
}

// Called at the end of Legendes, so that the next run copies the layers afresh instead of
// searching old contours.
void CDialRemembThema::LibereCopies()
{
    for (auto& [ou, c] : copies_)
        if (c) vc_libere(c, 2);
    copies_.clear();
}

int CDialRemembThema::ContourXY(int cote, const char* xy, const char* style, const char* cle, const char* texte,
                                const char* calque)
{
    double p[3];
    thema_lit_xy(xy, p);
    return Contour(cote, p, style, cle, texte, calque);
}

// Reads the centroid texts of the matching rows, then draws the contour around each. Side 2 with
// "Folio" runs "SELECT NXyCentro FROM PNouvelles WHERE NFolio = ?"; any other side uses the "A"
// columns of PApport.
int CDialRemembThema::parcelles(int cote, const char* colonne, const db::Value& valeur, const std::string& cle,
                                const char* style, const char* texte)
{
    // Column and table names are ours; the value is bound.
    const char p = cote == 2 ? 'N' : 'A';
    const std::string sql = std::string("SELECT ") + p + "XyCentro FROM " + (cote == 2 ? "PNouvelles" : "PApport") +
                            " WHERE " + p + colonne + " = ?";
    _RecordsetPtr q = m_Rememb.Execute(sql.c_str(), nullptr, db::adCmdText, {valeur});
    if (!q) return 0;
    // The points are gathered first and drawn once the reading is over. A database error halfway
    // is reported, and the parcels read before it are still drawn.
    std::vector<std::string> centres;
    try {
        for (; !q->eof(); q->moveNext()) {
            const std::string xy = texte_de(q->field(0));
            if (!xy.empty()) centres.push_back(xy);
        }
    } catch (const db::Error& e) {
        Database::Erreur(e, "");
    }
    // Counts only answers above 0, so the negative codes of grouping are left out.
    int n = 0;
    for (const std::string& xy : centres)
        if (ContourXY(cote, xy.c_str(), style, cle.c_str(), texte, nullptr) > 0) ++n;
    return n;
}

int CDialRemembThema::ThemeFolio(int cote, const char* folio, const char* style, const char* texte,
                                 const char* theme)
{
    if (vide(folio)) return 0;
    std::string cle = std::string(1, '\x02') + folio;
    if (!vide(theme)) {
        // Folios given the same theme share this key and so get a single legend entry, of kind 8
        // instead of 2.
        cle = std::string(1, '\x08') + theme;
        if (vide(texte)) texte = theme;
    }
    return parcelles(cote, "Folio", db::Value(std::string(folio)), cle, style, texte);
}

int CDialRemembThema::ThemeExploitant(int cote, int32_t numero, const char* style, const char* texte,
                                      const char* theme)
{
    if (numero < 1) return 0;
    char no[16];
    // Must stay the format Legendes uses for EIndex: 42 gives "00042" on both sides, and another
    // width would make the lookup of used entries fail. The query itself binds the number, not
    // this text.
    snprintf_c(no, sizeof no, "%05d", static_cast<int>(numero));
    std::string cle = std::string(1, '\x04') + no;
    if (!vide(theme)) {
        cle = std::string(1, '\x08') + theme;
        if (vide(texte)) texte = theme;
    }
    return parcelles(cote, "Exploitant", db::Value(numero), cle, style, texte);
}

// Sends the record either into a zone of the drawing, when the current output starts with "$", or
// to the write channel. canal matters only in the second case.
int CDialRemembThema::Sortie(_UENT* record, int canal)
{
    if (!record) return 0;
    if (!m_SortieCourante.empty() && m_SortieCourante[0] == '$') {
        // Declared before ZON is touched, so that each return below, and an exception too, puts
        // the user's zone back.
        GardeZon garde;
        if (gestionZone) {
            std::string active;
            gestionZone->NomCalque(active);
            if (!active.empty()) varmod_traite("ZON", cad::RTSTR, active.c_str());
        }
        // Keeps the name up to and including its second "$": "$PLAN$X" gives "PLAN$". Without a
        // second "$", up to 30 characters after the first are kept.
        std::string zone = m_SortieCourante.substr(1, 30);
        const size_t d = zone.find('$');
        if (d != std::string::npos) zone.erase(d + 1);
        varmod_traite("ZON", cad::RTSTR, zone.c_str());
        // The records' routines put the current-zone prefix in front of the
        // layers they make: the output zone's, for this entity.
        std::memset(vfVar.ZoneCourante, 0, sizeof vfVar.ZoneCourante);
        // The copy stops one byte short of the buffer, and the memset before it leaves the
        // terminating zero in place.
        std::memcpy(vfVar.ZoneCourante, zone.data(), std::min(zone.size(), sizeof vfVar.ZoneCourante - 1));
        // Cleared first, so that the id of an earlier entity cannot pass for the result of this
        // e_make.
        e_dernier_id = cad::ObjectId();
        if (e_make(record) == 0 || e_dernier_id.isNull()) return 0;
        m_IdsCrees.push_back(e_dernier_id);
        return 1;
    }
    return d_putes(record, canal) > 0 ? 1 : 0;
}

// Draws a box twice as wide as high with its text on the right, then moves m_PosLegende down for
// the next entry. With no carto parameters s is 10: from (0,100) the box spans 20 by 10, the text
// stands at (22,90) with height 3.33, and the next entry starts at y 85, or at 90 without text.
int CDialRemembThema::DessineLegende(const char* style, const char* texte)
{
    const double s = 100.0 * (dialcarto_ecran ? dialcarto_ecran->facteur : 0.1);
    const double x = m_PosLegende[0], y = m_PosLegende[1], z = m_PosLegende[2];
    RecordGarde b(e_alloc(1, nullptr));
    if (!b) return 0;
    b->type = T_POLYLINE;
    pose_nom(b.r, 6, style ? style : "");
    if (m_pWau) e_wau_applique(b.r, m_pWau, 6);
    const double coins[4][2] = {{x, y}, {x + 2 * s, y}, {x + 2 * s, y - s}, {x, y - s}};
    for (const auto& c : coins) {
        _UENT* v = e_ajoute(2, b.r);
        if (!v) return 0;
        v->type = T_VERTEX;
        v->v.pt[0] = c[0];
        v->v.pt[1] = c[1];
        v->v.pt[2] = z;
    }
    if (_UENT* fin = e_ajoute(2, b.r)) fin->type = T_SEQEND;
    // DXF group 66 set to 1 announces that vertices follow the polyline header.
    b->e.c66 = 1;
    // Closed by its flag on four vertices (completing would repeat the
    // first one and clear the flag).
    b->e.c70[0] = static_cast<int16_t>(b->e.c70[0] | 1);
    const int ecrit = Sortie(b.r, 1);
    // Moves down even when the box was not written, so the spacing of later entries does not
    // depend on it.
    m_PosLegende[1] -= s;
    if (!vide(texte)) {
        RecordGarde t(e_alloc(1, nullptr));
        if (t) {
            t->type = T_TEXT;
            pose_nom(t.r, 7, "E3");
            pose_texte(t.r, texte);
            const double p[3] = {x + 2.2 * s, y - s, z};
            const double h = s / 3;
            e_write(t.r, 10, p);
            e_write(t.r, 40, &h);
            if (m_pWau) e_wau_applique(t.r, m_pWau, 6);
            Sortie(t.r, 1);
        }
        m_PosLegende[1] -= s / 2;
    }
    // Reports the box alone; a text that could not be written does not change the answer.
    return ecrit;
}

// Decides whether a database row belongs in the legend. For the used themes only, its key must
// have been recorded by Contour; for the complete legend, the group number filters the rows.
// Returns 1 once the entry is passed on for drawing, whatever the write gave.
int CDialRemembThema::ecrit_legende(const std::string& cle, const std::string& style, const std::string& texte,
                                    int reponse)
{
    if (reponse == sys::IDYES) {
        // A temporary element made only to search by key; the table does not take it, so it is
        // deleted at once.
        CEDynamique* k = CEDynamique::Create(cle.c_str(), nullptr, 0);
        const bool utilisee = k && m_pTableCreees->Find(k, 0);
        delete k;
        if (!utilisee) return 0;
    } else {
        const int groupe = std::atoi(m_Groupe.c_str());
        // With m_Groupe "2", the style "2;LPARC" passes, while "3;LPARC" and a plain "LPARC" are
        // dropped. An empty group, or one that is not a number, reads as 0 and lets every style
        // through.
        if (groupe != 0 && (style.find(';') == std::string::npos || std::atoi(style.c_str()) != groupe)) return 0;
    }
    DessineLegende(thema_style_legende(style).c_str(), texte.c_str());
    return 1;
}

// Ends a run: closes the result, hands over the created entities, optionally draws the legend,
// then releases the run's table and layer copies. Prepare has to make a new table before Contour
// can record entries again.
int CDialRemembThema::Legendes()
{
    // The legend file is opened on the same channel 1, so the result has to be closed first.
    d_wclose(1, 0);
    // Done before the legend is drawn: its entities are also added to m_IdsCrees by Sortie, but
    // come too late to join this selection.
    sel_lizoom(m_IdsCrees);
    int dessinees = 0;
    // Stays at cancel when the question is not asked, which skips the legend.
    int reponse = sys::IDCANCEL;
    if (m_pTableCreees && m_bLegende && m_FichierLegende.size() >= 2 && m_pTableCreees->iCount() > 0)
        reponse = boite("Uniquement la légende des Themes Utilisés (Sinon legende complete)", sys::MB_YESNOCANCEL);
    if (reponse == sys::IDYES || reponse == sys::IDNO) {
        // Redirects Sortie, and through it DessineLegende, from the result to the legend's own
        // target.
        m_SortieCourante = m_FichierLegende;
        bool ouverte = true;
        if (m_SortieCourante[0] != '$') {
            char titre[260] = {};
            if (d_wopen(1, m_SortieCourante.c_str(), "B", titre, 0) <= 0) {
                char m[1200];
                snprintf_c(m, sizeof m, "impossible d'ouvrir le fichier Legende:%s", m_SortieCourante.c_str());
                boite(m, sys::MB_OK);
                ouverte = false;
            }
        }
        if (ouverte) {
            // Themes and line styles exist only in the run's table, so they are drawn from it for
            // either answer; yes or no makes a difference only for the three database kinds below.
            if (m_LegendesUtilisees & 8) {
                // In key order from the first kind-8 key, so that runs that
                // also recorded database kinds draw their themes too.
                std::vector<CEDynamique*> huit;
                int i = CTbl::iBOF;
                while (CElement* e = m_pTableCreees->iNext(i)) {
                    auto* d = static_cast<CEDynamique*>(e);
                    if (static_cast<uint8_t>(d->Nom()[0]) == 8) huit.push_back(d);
                }
                std::sort(huit.begin(), huit.end(), [](CEDynamique* a, CEDynamique* b) {
                    return std::strcmp(a->Nom(), b->Nom()) < 0;
                });
                // The elements still belong to the table; the vector only borrows them, and the
                // table must not be deleted before this loop ends.
                for (CEDynamique* d : huit) {
                    std::string style, texte;
                    thema_legende_valeur(d->Valeur(), style, texte);
                    DessineLegende(style.c_str(), texte.c_str());
                    ++dessinees;
                }
            }
            if (m_LegendesUtilisees & 1) {
                if (_RecordsetPtr q = m_Rememb.Execute("SELECT * FROM CLASSES")) {
                    try {
                        for (; !q->eof(); q->moveNext()) {
                            const std::string k = colonne(q, "SCle"), st = colonne(q, "STypeLigne");
                            // A class without a key cannot be matched, and one without a line type
                            // has nothing to show.
                            if (k.empty() || st.empty()) continue;
                            std::string t = k + " " + colonne(q, "SNatPv");
                            const std::string val = colonne(q, "SValeur");
                            double v = 0;
                            // Added only when the column reads as a number: key "T1", nature
                            // "Terre" and value 12.5 give "T1 Terre Val=12.50".
                            if (db::parseNumber(val, v)) {
                                char b[64];
                                snprintf_c(b, sizeof b, " Val=%.2f", v);
                                t += b;
                            }
                            const std::string cat = colonne(q, "SCathegorie");
                            if (!cat.empty()) t += " Cat:=" + cat;
                            dessinees += ecrit_legende(std::string(1, '\x01') + k, st, t, reponse);
                        }
                    } catch (const db::Error& e) {
                        // Ends this table's entries only; those already drawn stay and the next
                        // kinds are still handled.
                        Database::Erreur(e, "");
                    }
                }
            }
            if (m_LegendesUtilisees & 2) {
                if (_RecordsetPtr q = m_Rememb.Execute("SELECT * FROM COMPTES")) {
                    try {
                        for (; !q->eof(); q->moveNext()) {
                            const std::string k = colonne(q, "CFolio"), st = colonne(q, "CTypeLigne"),
                                              n = colonne(q, "NomCourt");
                            // Accounts need a short name as well, since the legend text is the
                            // folio followed by that name.
                            if (k.empty() || st.empty() || n.empty()) continue;
                            dessinees += ecrit_legende(std::string(1, '\x02') + k, st, k + " " + n, reponse);
                        }
                    } catch (const db::Error& e) {
                        Database::Erreur(e, "");
                    }
                }
            }
            if (m_LegendesUtilisees & 4) {
                if (_RecordsetPtr q = m_Rememb.Execute("SELECT * FROM EXPLOITANTS")) {
                    try {
                        for (; !q->eof(); q->moveNext()) {
                            long no = 0;
                            const std::string st = colonne(q, "ETypeLigne"), n = colonne(q, "Enom");
                            const int ie = q->fieldIndex("EIndex");
                            // The farmer's number must convert to an integer, because the key is
                            // built from it; a row where it does not is passed over.
                            if (ie < 0 || !db::toInt32(q->field(ie).value(), no) || st.empty() || n.empty()) continue;
                            char k[16];
                            snprintf_c(k, sizeof k, "%05d", static_cast<int>(no));
                            std::string t = std::string(k) + " " + n;
                            const std::string p = colonne(q, "Eprenom");
                            if (!p.empty()) t += " " + p;
                            dessinees += ecrit_legende(std::string(1, '\x04') + k, st, t, reponse);
                        }
                    } catch (const db::Error& e) {
                        Database::Erreur(e, "");
                    }
                }
            }
            d_wclose(1, 0);
        }
    }
    if (m_pTableCreees) CTbl::DeleteCTbl(m_pTableCreees);
    // Contour tests this pointer, so contours drawn after the run record no legend entry.
    m_pTableCreees = nullptr;
    LibereCopies();
    return dessinees;
}
