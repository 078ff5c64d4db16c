// Thematic plans: the plan from the drawing's centroid blocks with the
// grouping of contiguous parcels into islands, and the plans from the
// database list.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include "fundal/strings/STR.h"
#include "platform/cad/SysVars.h"
#include "platform/db/Error.h"
#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"
#include "widgal/db/Database.h"
#include "wyn/cadastre/Centroides.h"
#include "wyn/cadastre/Interne.h"
#include "wyn/cadastre/RemembThema.h"
#include "wyn/channels/Attributs.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/channels/Objets.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Cresbuf.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Gardes.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/SourceInteg.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Unites.h"

using namespace cadastre;

namespace {

// Attribute code of the side values on the vectors of the grouping layer. It must stay equal to
// the 830 in the layer descriptions given to vc_init in OnCreerThematique, or reduit and Groupe no
// longer find their data.
constexpr int kCode = 830;

int boite(const char* texte, unsigned type = sys::MB_OK) { return sys::messageBox(0, texte, "Wyn", type); }

std::string texte_de(const db::Field& f)
{
    std::string t;
    db::toText(f.value(), f.type(), t);
    return t;
}

// A column by name; "" when missing.
std::string col(const _RecordsetPtr& q, const char* nom)
{
    const int i = q->fieldIndex(nom);
    return i < 0 ? std::string() : texte_de(q->field(i));
}

// A column read as a number; false when missing or not a number.
bool col_entier(const _RecordsetPtr& q, const char* nom, long& n)
{
    const int i = q->fieldIndex(nom);
    return i >= 0 && db::toInt32(q->field(i).value(), n);
}

// The first row of a query, or null (error printed by the wrapper, or no
// row).
_RecordsetPtr ligne(CRemembrement& r, const std::string& sql, const std::vector<db::Value>& v)
{
    // The wrapper may give back a null recordset, and reading its end state may itself throw, so
    // both cases end as null. Callers have a single test for "no row".
    _RecordsetPtr q = r.Execute(sql.c_str(), nullptr, db::adCmdText, v);
    try {
        if (q && !q->eof()) return q;
    } catch (const db::Error& e) {
        Database::Erreur(e, "");
    }
    return nullptr;
}

// Pads to five digits, so 42 gives "00042". Text order then follows number order for values from 0
// to 99999, and ThemeListe reads the number back with atoi.
std::string cinq(long n)
{
    char b[16];
    std::snprintf(b, sizeof b, "%05d", static_cast<int>(n));
    return b;
}

// A layer name of "$_" and a folio: what a layer name cannot hold becomes
// '_'.
std::string calque_folio(const char* folio)
{
    std::string c = std::string("$_") + folio;
    // The scan starts after the "$_" prefix, so "A/12" gives "$_A_12". The cast to unsigned keeps
    // accented letters, which may be negative as plain char, from being taken for control
    // characters.
    for (size_t i = 2; i < c.size(); ++i)
        if (std::strchr("<>/\\\":;?*|,=`", c[i]) || static_cast<unsigned char>(c[i]) < 32) c[i] = '_';
    return c;
}

// The parcel's key (commune, section, number) as bound values.
std::vector<db::Value> cle_parcelle(const CCentroRememb& c)
{
    // The order must follow the placeholders of the two WHERE clauses below, because the values
    // are bound by position. Callers that also set columns insert those values in front.
    return {db::Value(static_cast<int>(c.commune)), db::Value(std::string(c.section)),
            db::Value(std::string(c.numero))};
}

const char* const kWherePApport = " WHERE ACommune = ? AND ASect = ? AND ANParc = ?";
const char* const kWherePNouvelles = " WHERE NCommune = ? AND NSect = ? AND NNParc = ?";

// The reduction between the passes of the grouping layer.
struct Reduction {
    bool comptes = false;
};

// Called for the vectors of the grouping layer between the two passes. A vector with the same
// owner on both sides lies inside an island and is deleted, so the contours searched in the second
// pass go round whole islands. The other vectors stay as borders, and their slot is cleared for
// group numbers. Vectors of another kind, or without a usable slot, return 1 untouched.
int reduit(Vecteur* v, void* p)
{
    const auto* r = static_cast<const Reduction*>(p);
    const int genre = v->type % 10;
    if (genre != 2 && genre != 3) return 1;
    int longueur = 0;
    auto* a = static_cast<unsigned char*>(vect_attribut(v, kCode, &longueur));
    if (!a || longueur < 8) return 1;
    std::vector<unsigned char> valeur(a, a + longueur);
    bool egaux;
    if (r->comptes) {
        // Account slots hold two folios of 11 bytes, at 0 and 11, hence the minimum of 22.
        // Operator slots hold two 4-byte numbers, at 0 and 4.
        egaux = longueur >= 22 && std::strncmp(reinterpret_cast<const char*>(&valeur[0]),
                                               reinterpret_cast<const char*>(&valeur[11]), 11) == 0;
    } else {
        egaux = std::memcmp(&valeur[0], &valeur[4], 4) == 0;
    }
    if (egaux) {
        vect_supprime(v);
        return 2;
    }
    // The second pass uses the first 8 bytes as two 4-byte group numbers, one for each side, in
    // account mode too. Zero means "no group yet", so owner bytes left there would be read as a
    // group.
    std::memset(valeur.data(), 0, 8);
    std::memcpy(a, valeur.data(), valeur.size());
    return 2;
}

// The vector a contour vertex follows, null when none.
Vecteur* source_de(_UENT* vertex)
{
    ent_handle h = {vertex->source[0], vertex->source[1]};
    if (eh_est_vide(h) || eh_valide(h) <= 0) return nullptr;
    auto* v = static_cast<Vecteur*>(eh_record(h));
    if (!v) return nullptr;
    const int genre = v->type % 10;
    return genre == 2 || genre == 3 ? v : nullptr;
}

// The plain distance in plan, not its square; the height is ignored.
double d2(const double a[3], const double b[3]) { return std::hypot(a[0] - b[0], a[1] - b[1]); }

}  // namespace

// Builds, without writing it to the drawing, the block that marks an island: the insert, its
// attributes, then the closing record. Types 1 to 4 are the theme numbers, and any other value
// falls back to row 0, the PARCERR layer, which has no number attribute. The caller owns the
// returned chain and must release it. Null comes back without a point or when the allocation
// fails.
_UENT* CDialRemembThema::BlocIlot(int type, const double point[3], int numero)
{
    struct Genre {
        const char *calque, *bloc, *attribut;
    };
    static const Genre kGenres[] = {{"PARCERR", "1PARCINC", nullptr},  {"PARCAEXP", "1EXPLOA", "ILOTAEXP"},
                                    {"PARCNEXP", "1EXPLON", "ILOTNEXP"}, {"PARCAPRO", "1PROLOA", "ILOTAPRO"},
                                    {"PARCNPRO", "1PROLON", "ILOTNPRO"}};
    const Genre& g = type >= 1 && type <= 4 ? kGenres[type] : kGenres[0];
    if (!point) return nullptr;
    _UENT* b = e_alloc(1, nullptr);
    if (!b) return nullptr;
    b->type = T_INSERT;
    pose_nom(b, 2, g.bloc);
    pose_nom(b, 8, g.calque);
    e_write(b, 10, point);
    const double x = point[0], y = point[1], z = point[2];
    char texte[300];
    if (g.attribut) {
        std::snprintf(texte, sizeof texte, "%d", numero);
        // The attributes are stacked around the centre: the number 4 above, the owner text on it,
        // then SUR 4 below and VAL 8 below. At y = 100 they sit at 104, 100, 96 and 92.
        const double p[3] = {x, y + 4, z};
        e_ajoute_attrib(b, g.attribut, texte, p, 4.0, 0.0, 4, nullptr);
    }
    std::string valeur;
    const char* tag;
    if (type <= 2) {
        tag = "EXPL";
        const long no = m_pCentro ? m_pCentro->exploitant : 0;
        // The number is written even when no row matches. When one does, a colon and the non-empty
        // name parts follow, giving for example "12:M DURAND PAUL". Accounts below use the folio
        // and the short name in the same way.
        valeur = std::to_string(no);
        if (_RecordsetPtr q = ligne(m_Rememb, "SELECT * FROM EXPLOITANTS WHERE EIndex = ?", {db::Value(static_cast<int>(no))})) {
            valeur += ":";
            for (const char* c : {"ETitre", "Enom", "Eprenom"}) {
                const std::string t = col(q, c);
                if (!t.empty()) valeur += t + (std::strcmp(c, "Eprenom") == 0 ? "" : " ");
            }
        }
    } else {
        tag = "FOLIO";
        valeur = m_pCentro ? m_pCentro->folio : "";
        if (_RecordsetPtr q = ligne(m_Rememb, "SELECT * FROM COMPTES WHERE CFOLIO = ?", {db::Value(valeur)})) {
            valeur += ":";
            const std::string t = col(q, "NomCourt");
            if (!t.empty()) valeur += t + " ";
        }
    }
    const double centre[3] = {x, y, z};
    e_ajoute_attrib(b, tag, valeur.c_str(), centre, 3.0, 0.0, 4, nullptr);
    const double sur[3] = {x, y - 4, z}, val[3] = {x, y - 8, z};
    e_ajoute_attrib(b, "SUR", "S = 00 00 00", sur, 2.0, 0.0, 4, nullptr);
    e_ajoute_attrib(b, "VAL", "V = 00 000", val, 2.0, 0.0, 4, nullptr);
    // The attribute chain of an insert must end with a SEQEND record, so this has to stay after
    // the last attribute.
    if (_UENT* fin = e_ajoute(1, b)) fin->type = T_SEQEND;
    return b;
}

// Numbers the islands of contiguous parcels with one owner. The first pass only marks, on the
// vectors around each parcel, who owns the side facing it, and returns -3. After reduit has
// removed the inner vectors, the second pass gives each island one number, draws its block once
// and stores the number on each parcel's row. It then returns -2 for a parcel joining a known
// island and 0 for the first one.
int CDialRemembThema::Groupe(_UENT* contour, const double point[3])
{
    if (!contour || !m_pCentro || !m_pCoucheTempo) return 0;
    const bool comptes = m_TypeTheme == 3 || m_TypeTheme == 4;
    Projet* projet = m_pCoucheTempo->projet;
    // The vertices followed by another, with the vector each follows and
    // the side of that vector facing the parcel.
    struct Pas {
        Vecteur* v;
        int cote;
    };
    std::vector<Pas> pas;
    for (_UENT* s = contour->suivant; s && s->type == T_VERTEX && s->suivant && s->suivant->type == T_VERTEX;
         s = s->suivant) {
        // A vertex with no vector behind it is skipped, so pas may hold fewer entries than the
        // contour has sides, or none.
        Vecteur* v = source_de(s);
        if (!v) continue;
        double a[3], b[3];
        const auto* l = reinterpret_cast<const VecteurLigne*>(v);
        int32_t ia[3], ib[3];
        std::memcpy(ia, l->pts[0], sizeof ia);
        std::memcpy(ib, l->pts[1], sizeof ib);
        prj_base_vers_pt(a, ia, projet);
        prj_base_vers_pt(b, ib, projet);
        // The side comes from the direction in which the contour runs along the vector. For a
        // vector from (0,0) to (10,0), a vertex at (0,0) gives side 0 and one at (10,0) gives side
        // 1. Two neighbouring parcels running it in opposite directions therefore write to
        // different halves of the slot.
        pas.push_back({v, d2(s->v.pt, b) < d2(s->v.pt, a) ? 1 : 0});
    }
    // Copies the slot out, refusing one under 8 bytes, since both group numbers must fit. Changes
    // are made on the copy and only reach the vector through ecrit.
    const auto lit = [](Vecteur* v, std::vector<unsigned char>& o) {
        int n = 0;
        auto* a = static_cast<unsigned char*>(vect_attribut(v, kCode, &n));
        if (!a || n < 8) return false;
        o.assign(a, a + n);
        return true;
    };
    // The side values are raw bytes of the slot (not a counted chunk).
    const auto ecrit = [](Vecteur* v, const std::vector<unsigned char>& o) {
        int n = 0;
        // The copy is limited to the slot's present length, so a longer buffer cannot run past it.
        if (auto* a = static_cast<unsigned char*>(vect_attribut(v, kCode, &n)))
            std::memcpy(a, o.data(), std::min(o.size(), static_cast<size_t>(n)));
    };
    std::vector<unsigned char> valeur;
    if (m_Passe == 1) {
        for (const Pas& p : pas) {
            if (!lit(p.v, valeur)) continue;
            if (comptes) {
                if (valeur.size() < 22) continue;
                // The folio is written as a full 11 bytes, padded with zeros, so that reduit can
                // compare both halves.
                char folio[11] = {};
                std::strncpy(folio, m_pCentro->folio, sizeof folio);
                std::memcpy(&valeur[p.cote * 11], folio, 11);
            } else {
                const int32_t e = m_pCentro->exploitant;
                std::memcpy(&valeur[p.cote * 4], &e, 4);
            }
            ecrit(p.v, valeur);
        }
        return -3;
    }
    // One vector is enough to know the island, because the first parcel that reaches it writes the
    // number on its whole contour at the end of this method.
    if (pas.empty() || !lit(pas[0].v, valeur)) return 0;
    int32_t groupe = 0;
    std::memcpy(&groupe, &valeur[pas[0].cote * 4], 4);
    const bool existe = groupe != 0;
    if (!existe) {
        groupe = ++m_NbGroupes;
        if (comptes) {
            // Groups are numbered from 1, so group n is held at index n - 1. The owner is
            // remembered to check the parcels that join the island later.
            m_FoliosGroupes.resize(static_cast<size_t>(groupe));
            m_FoliosGroupes[static_cast<size_t>(groupe - 1)] = m_pCentro->folio;
        } else {
            m_ExploitantsGroupes.resize(static_cast<size_t>(groupe));
            m_ExploitantsGroupes[static_cast<size_t>(groupe - 1)] = static_cast<uint32_t>(m_pCentro->exploitant);
        }
        if (_UENT* b = BlocIlot(m_TypeTheme, point, groupe)) {
            // The absolute value keeps the direction in which the contour was drawn from giving a
            // negative area.
            e_slv_attributs(b, std::fabs(ent_poly_surface(contour, nullptr, 0, 0)), 0, 0, 0);
            e_make(b);
            e_libere(&b);
        }
    } else if (static_cast<size_t>(groupe) <= (comptes ? m_FoliosGroupes.size() : m_ExploitantsGroupes.size())) {
        const size_t i = static_cast<size_t>(groupe - 1);
        if (comptes && m_FoliosGroupes[i] != m_pCentro->folio)
            _print("\nErreur Folio %s <> %s en %.4f,%.4f", m_FoliosGroupes[i].c_str(), m_pCentro->folio, point[0],
                   point[1]);
        else if (!comptes && m_ExploitantsGroupes[i] != static_cast<uint32_t>(m_pCentro->exploitant))
            _print("\nErreur NoEXp %d <> %d en %.4f,%.4f", static_cast<int>(m_ExploitantsGroupes[i]),
                   static_cast<int>(m_pCentro->exploitant), point[0], point[1]);
    }
    // Indexed by theme number, so entry 0 is unused. These names must match the columns that
    // OnCreerThematique builds and adds to the tables.
    static const char* const kColonnes[] = {"", "ANParcExp", "NNParcExp", "ANParcPro", "NNParcPro"};
    if (m_TypeTheme >= 1 && m_TypeTheme <= 4) {
        const bool anciennes = m_TypeTheme % 2 == 1;
        std::vector<db::Value> v = cle_parcelle(*m_pCentro);
        // The group goes in front because its placeholder, in SET, comes before the three of the
        // WHERE clause.
        v.insert(v.begin(), db::Value(static_cast<int>(groupe)));
        const std::string sql = std::string("UPDATE ") + (anciennes ? "PApport" : "PNouvelles") + " SET " +
                                kColonnes[m_TypeTheme] + " = ?" + (anciennes ? kWherePApport : kWherePNouvelles);
        m_Rememb.Execute(sql.c_str(), nullptr, db::adCmdText, v);
    }
    // A joined island already carries its number on its vectors, so the marking below is done only
    // for a new one.
    if (existe) return -2;
    for (const Pas& p : pas) {
        if (!lit(p.v, valeur)) continue;
        std::memcpy(&valeur[p.cote * 4], &groupe, 4);
        ecrit(p.v, valeur);
    }
    return 0;
}

// Handles one centroid block: reads the parcel, finds its line style and key for the current
// theme, applies the group filter, then asks Contour to draw. Returns 0 when the parcel is left
// out, for instance with no database row, no style or the wrong group, and otherwise what Contour
// returned. contours grows only for results 1 and -1.
int CDialRemembThema::Centroide(_UENT* record, int& contours)
{
    std::unique_ptr<CCentroRememb> c(m_Rememb.LitCentroRememb(record));
    if (!c) return 0;
    // The member lends the current parcel to the methods called from here, such as Groupe and
    // BlocIlot, while c keeps ownership. Oubli sets it back to null on every way out, so it does
    // not point at a freed object.
    m_pCentro = c.get();
    struct Oubli {
        CCentroRememb*& p;
        ~Oubli() { p = nullptr; }
    } oubli{m_pCentro};
    const int t = m_TypeTheme;
    std::string style, cle;
    long reference = -1;
    const std::vector<db::Value> parcelle = cle_parcelle(*c);
    if (t == 0) {
        if (!*c->classe) return 0;
        _RecordsetPtr q = ligne(m_Rememb, "SELECT * FROM CLASSES WHERE SCle = ?", {db::Value(std::string(c->classe))});
        if (!q) return 0;
        style = col(q, "STypeLigne");
        // The first byte of the key tells its kind: 1 for a class, 4 for an operator number, 2 for
        // a folio. ThemeListe builds its keys with the same marks, plus 8 for a free theme, so a
        // change must be made in both.
        cle = std::string(1, '\x01') + c->classe;
    } else if (t == 1 || t == 2) {
        if (c->type != (t == 1 ? CENTRO_PARC : CENTRO_PARCN)) return 0;
        if (t == 1) {
            _RecordsetPtr q = ligne(m_Rememb, std::string("SELECT * FROM PApport") + kWherePApport, parcelle);
            if (!q) return 0;
            long n = 0;
            // For old parcels the database decides the operator, and an empty or unreadable column
            // counts as 0. New parcels keep the value read from the block. Operator 0 gets no
            // style, so such a parcel is dropped further down.
            c->exploitant = col_entier(q, "AExploitant", n) ? static_cast<int32_t>(n) : 0;
        }
        cle = std::string(1, '\x04') + cinq(c->exploitant);
        if (c->exploitant != 0)
            if (_RecordsetPtr q = ligne(m_Rememb, "SELECT * FROM EXPLOITANTS WHERE EIndex = ?",
                                        {db::Value(static_cast<int>(c->exploitant))}))
                style = col(q, "ETypeLigne");
    } else {
        // Taken before the contour is written, so that it gives the output position where that
        // contour begins. It stays at -1 when the output is a drawing zone, and the database
        // reference is then not updated.
        if (m_SortieCourante.empty() || m_SortieCourante[0] != '$') reference = d_wgetpos(1);
        if (c->type != CENTRO_PARC && c->type != CENTRO_PARCN) return 0;
        if (t == 3 || t == 5) {
            _RecordsetPtr q = ligne(m_Rememb, std::string("SELECT * FROM PApport") + kWherePApport, parcelle);
            if (!q) return 0;
            // Themes 3 and 5 replace the folio with the one in the database, while 4 and 6 use the
            // block's own.
            std::snprintf(c->folio, sizeof c->folio, "%s", col(q, "AFolio").c_str());
        }
        if ((t == 3 || t == 4) && *c->folio)
            if (_RecordsetPtr q = ligne(m_Rememb, "SELECT * FROM COMPTES WHERE CFOLIO = ?",
                                        {db::Value(std::string(c->folio))}))
                style = col(q, "CTypeLigne");
        cle = std::string(1, '\x02') + c->folio;
    }
    // The ACCESS contour themes have no style at this point and receive a fixed one below, so they
    // are exempt from this test.
    if (style.empty() && t < 5) return 0;
    const int groupe = std::atoi(m_Groupe.c_str());
    // A style may start with a group number and a semicolon. With group 3 chosen, "3;ROUTE" passes
    // while "4;ROUTE" and "ROUTE" are left out. With no group chosen, all three pass.
    if (groupe != 0 && (style.find(';') == std::string::npos || std::atoi(style.c_str()) != groupe)) return 0;
    const size_t pv = style.find(';');
    // Removes the group prefix, so "3;ROUTE" becomes "ROUTE". This must follow the group test,
    // which needs the prefix.
    if (pv != std::string::npos && pv > 0) style.erase(0, pv + 1);
    std::string calque;
    if (t >= 5) {
        // Each folio gets its own layer here. The name is set on the record as well as passed to
        // Contour, so the block and its outline share it.
        calque = calque_folio(c->folio);
        pose_nom(record, 8, calque);
        style = t == 5 ? "SPANC" : "SPNOV";
    }
    // 0 stands for classes, 1 for old parcels and 2 for new ones, the same side numbers that
    // ThemeListe receives from its two buttons.
    const int cote = t == 0 ? 0 : (t % 2 == 1 ? 1 : 2);
    const double p[3] = {c->point.x, c->point.y, c->point.z};
    const int r = Contour(cote, p, style.c_str(), cle.c_str(), nullptr, calque.empty() ? nullptr : calque.c_str());
    if (r == 1 || r == -1) ++contours;
    // The centroid itself is output for zero and positive results and skipped for negative ones.
    if (r >= 0) Sortie(record, 1);
    if (r != 0 && t >= 5 && reference >= 0) {
        const size_t n = m_FichierResultat.find("$N");
        // The reference is stored only when the result name has "$N" after at least three
        // characters, as the default names of themes 5 and 6 do when they follow a full path. A
        // name that begins with "$N" does not qualify.
        if (n != std::string::npos && n >= 3) {
            char xy[100];
            snprintf_c(xy, sizeof xy, "%.2f,%.2f", p[0], p[1]);
            std::vector<db::Value> v = parcelle;
            // Reference and coordinates come first, in the order of the SET clause, followed by
            // the parcel key.
            v.insert(v.begin(), {db::Value(static_cast<int>(reference)), db::Value(std::string(xy))});
            m_Rememb.Execute(t == 5 ? (std::string("UPDATE PApport SET ARefContour = ?, AXyCentro = ?") + kWherePApport).c_str()
                                    : (std::string("UPDATE PNouvelles SET NRefContour = ?, NXyCentro = ?") + kWherePNouvelles).c_str(),
                             nullptr, db::adCmdText, v);
        }
    }
    return r;
}

// Makes the plan from the centroid blocks of the chosen source, in one pass, or in two when the
// user accepts the grouping of contiguous parcels. The database must open and the project be valid
// before the dialog is ended; from then on every exit leads SRTHEMA to open it again.
void CDialRemembThema::OnCreerThematique()
{
    updateData(true);
    if (m_Rememb.Ouvre(3) != 0) return;
    Projet* projet = ProjetChoisi(1);
    if (!projet) return;
    endDialog(THEMA_REOUVRE);
    CSourceInteg source;
    Cresbuf filtre;
    // Only block inserts are asked for, since the centroids are blocks. The loop tests the type
    // again before it calls Centroide.
    filtre_depuis_texte(filtre, "0=INSERT", nullptr);
    const char mode = m_ModeDonnees.empty() ? 0 : m_ModeDonnees[0];
    if (source.Prepare(mode, "\nEntités à traiter ? :", filtre.head) <= 0) {
        boite("Problème de données");
        return;
    }
    int contours = 0;
    if (Prepare(-1)) {
        delete m_pCentro;
        m_pCentro = nullptr;
        const int n = source.Compte();
        if (n > 0) {
            m_Passe = 0;
            m_pCoucheTempo = nullptr;
            m_NbGroupes = 0;
            m_ExploitantsGroupes.clear();
            m_FoliosGroupes.clear();
            const int t = m_TypeTheme;
            if (t >= 1 && t <= 4) {
                const bool exp = t <= 2, anciennes = t % 2 == 1;
                // Answering no leaves the pass at 0 and no grouping layer, so the parcels are
                // drawn one by one in a single pass over the project's own layers.
                if (boite(exp ? "Grouper les EXPLOITATIONS Contigues et mettre à jour les Nos 'ParcExp' dans ACCESS"
                              : "Grouper les PROPRIETES Contigues et mettre à jour les Nos 'ParcPro' dans ACCESS",
                          sys::MB_YESNO) == sys::IDYES) {
                    m_Passe = 1;
                    // The slot size follows the owner's form: 8 bytes for two 4-byte operator
                    // numbers, or 23 for two 11-byte folios, which take 22.
                    m_pCoucheTempo = vc_init(exp ? "$TempoPexp" : "$TempoPpro", "*", "*", exp ? "830,8" : "830,23", 0,
                                             projet);
                    const std::string table = anciennes ? "PApport" : "PNouvelles";
                    const std::string colonne = std::string(anciennes ? "A" : "N") + (exp ? "NParcExp" : "NParcPro");
                    // The column may already exist from an earlier run, in which case adding it
                    // fails. That result is therefore ignored and the stored error cleared, and
                    // the UPDATE below shows whether the column can be written.
                    m_Rememb.Execute(("ALTER TABLE " + table + " ADD COLUMN " + colonne + " LONG").c_str());
                    Database::m_LastError = {};
                    if (!m_Rememb.Execute(("UPDATE " + table + " SET " + colonne + " = 0").c_str()))
                        boite("ERREUR***:Votre base ACCESS est peut être Vérouillée par une autre personne \n Elle ne sera "
                              "pas mise à JOUR??");
                    // The grouping works on a copy because reduit deletes vectors, which would
                    // otherwise be lost from the project.
                    if (m_pCoucheTempo) vc_copie(m_pCoucheTempo, anciennes ? m_pAppAnciennes : m_pAppNouvelles, 0, 0);
                }
            } else if (t == 5) {
                m_Rememb.Execute("UPDATE PApport SET ARefContour = 0");
            } else if (t == 6) {
                m_Rememb.Execute("UPDATE PNouvelles SET NRefContour = 0");
            }
            // Grouping reads the source twice and pas is not reset between passes, so 100 blocks
            // make 200 steps instead of 100.
            cad::setStatusBarProgressMeter(u"Création Thématique:", 0, (m_Passe + 1) * n);
            // The contour searches of each pass through indexes of the layers
            // they search (the same contours as the walks; an index the pass
            // makes stale, as the first pass's side values do, lets the walks
            // answer): the grouping layer, or the applications' own single
            // layers (an application of several is searched on a copy made
            // when first needed).
            std::vector<std::unique_ptr<NoeudsIndexes>> index;
            // Accepts null, a single layer or an application, and adds an index only when it comes
            // down to exactly one layer.
            auto indexe = [&index](void* ou) {
                auto* item = static_cast<ItemBase*>(ou);
                Couche* couches[VA_COUCHES_MAX];
                Couche* c = !ou ? nullptr
                            : item->type == 'Q' ? static_cast<Couche*>(ou)
                            : item->type == 'R' && vc_couches_de(ou, couches) == 1 ? couches[0]
                                                                                     : nullptr;
                if (c) index.push_back(std::make_unique<NoeudsIndexes>(c, true));
            };
            int pas = 0;
            _UENT* e = nullptr;
            for (;;) {
                // The indexes are dropped and built again for each pass, because reduit has
                // deleted vectors from the layer in between.
                index.clear();
                if (m_pCoucheTempo) {
                    indexe(m_pCoucheTempo);
                } else {
                    indexe(m_pAppAnciennes);
                    // The same application can serve several roles, so each one is compared with
                    // those already handled and indexed once.
                    if (m_pAppNouvelles != m_pAppAnciennes) indexe(m_pAppNouvelles);
                    if (m_pAppClasses != m_pAppAnciennes && m_pAppClasses != m_pAppNouvelles) indexe(m_pAppClasses);
                }
                source.Rembobine();
                while (source.FichierSuivant()) {
                    int lu;
                    while ((lu = source.EntiteSuivante(&e)) != 0) {
                        const bool fichier = source.mode == 'D' || source.mode == 'L';
                        cad::setStatusBarProgressMeterPos(fichier ? static_cast<int>(source.Position()) : ++pas);
                        if (lu > 0 && e && e->type == T_INSERT) Centroide(e, contours);
                    }
                }
                // The loop runs again only after the marking pass of a grouping. The second time
                // m_Passe is 2 and it ends here.
                if (!m_pCoucheTempo || m_Passe != 1) break;
                Reduction r{t == 3 || t == 4};
                vc_boite_parametre(m_pCoucheTempo, nullptr, -2, 0, reduit, &r, 1);
                m_Passe = 2;
            }
            e_libere(&e);
            cad::restoreStatusBar();
        }
    }
    // The indexes were declared in the inner block, so they are already destroyed when the layer
    // they refer to is released.
    if (m_pCoucheTempo) vc_libere(m_pCoucheTempo, 2);
    m_pCoucheTempo = nullptr;
    m_Passe = 0;
    const int legendes = Legendes();
    m_Rememb.Ferme();
    char bilan[200];
    std::snprintf(bilan, sizeof bilan, "%d Contours Créés ; %d Légende ", contours, legendes);
    // The summary is kept in the member as well as shown, because the dialog is about to be opened
    // again and fills the label from m_Bilan.
    m_Bilan = bilan;
    setItemText(IDC_THEMA_BILAN, bilan);
    m_NbContours = contours;
    source.Ferme();
}

// Rebuilds the database list for the chosen type, sort and filter. It clears the rows, columns and
// remembered source names first, so stopping early leaves an empty list instead of an old one.
// ThemeListe reads the cells back by position, so the column order set here is shared with it.
void CDialRemembThema::RemplitListe()
{
    updateData(true);
    // The filter is compared with names also put in upper case, which makes the search ignore
    // case.
    STR::Majuscules(m_Filtre.data());
    const bool fenetre = m_Liste.hwnd() != 0;
    m_SourcesListees.clear();
    if (fenetre) {
        m_Liste.deleteAllItems();
        m_Liste.setExtendedStyle(ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_GRIDLINES | ui::LVS_EX_LABELTIP);
        while (m_Liste.columnCount() > 0) m_Liste.DeleteColumn(0);
    }
    const auto active = [&](bool on) {
        if (!fenetre) return;
        m_Liste.enable(on);
        m_BtnAnciennes.enable(on);
        m_BtnNouvelles.enable(on);
    };
    if (m_TypeListe == 0) {
        active(false);
        return;
    }
    if (m_Rememb.Ouvre(3) != 0) return;
    active(true);
    int n = 0;
    const auto ajoute = [&](const std::string& a, const std::string& b, const std::string& c, int colonnes) {
        if (!fenetre) return;
        m_Liste.InsertItem(n, a.c_str());
        if (colonnes > 1) m_Liste.setItemText(n, 1, b);
        if (colonnes > 2) m_Liste.setItemText(n, 2, c);
        ++n;
    };
    const auto majuscules = [](std::string t) {
        STR::Majuscules(t.data());
        return t;
    };
    try {
        if (m_TypeListe == 1 || m_TypeListe == 2) {
            const bool exp = m_TypeListe == 1;
            if (fenetre) {
                m_Liste.InsertColumn(0, exp ? "No EXP" : "Compte", 1, 50, 0, 0, 32768);
                m_Liste.InsertColumn(1, exp ? "Nom et Prenom Exploitant" : "Nom Court du Compte", 0, 350, 0, 0, 32768);
                m_Liste.InsertColumn(2, "Type Ligne", 0, 100, 0, 0, 32768);
            }
            const char* sql = exp ? (m_bTriNoms ? "SELECT * FROM EXPLOITANTS ORDER BY Enom" : "SELECT * FROM EXPLOITANTS ORDER BY EINDEX")
                                  : (m_bTriNoms ? "SELECT * FROM COMPTES ORDER BY NomCourt" : "SELECT * FROM COMPTES ORDER BY CFOLIO");
            _RecordsetPtr q = m_Rememb.Execute(sql);
            long filtre_no = -1;
            {
                char* fin = nullptr;
                const long v = std::strtol(m_Filtre.c_str(), &fin, 10);
                // The filter counts as a number only if all of it was read, so "12" can select
                // operator 12 while "12B" is searched as text only.
                if (!m_Filtre.empty() && fin && *fin == 0) filtre_no = v;
            }
            for (; q && !q->eof(); q->moveNext()) {
                if (exp) {
                    long no = 0;
                    const std::string type = col(q, "ETypeLigne"), nom = col(q, "Enom"), prenom = col(q, "Eprenom");
                    // Operators without a number, a line type or a name are left out. ThemeListe
                    // takes the number and the line type from the row, so it could not draw them.
                    if (!col_entier(q, "EIndex", no) || type.empty() || nom.empty()) continue;
                    const std::string complet = prenom.empty() ? nom : nom + " " + prenom;
                    // A row passes if the filter occurs in the full name or equals the number.
                    // "12" keeps operator 12 but not 112, unless that one's name contains "12".
                    if (!m_Filtre.empty() && majuscules(complet).find(m_Filtre) == std::string::npos && filtre_no != no)
                        continue;
                    ajoute(cinq(no), complet, type, 3);
                } else {
                    const std::string folio = col(q, "CFOLIO"), type = col(q, "CTypeLigne"), nom = col(q, "NomCourt");
                    if (folio.empty() || type.empty()) continue;
                    // Folio and name are joined without a space, and the filter may match in
                    // either one.
                    if (!m_Filtre.empty() && majuscules(folio + nom).find(m_Filtre) == std::string::npos) continue;
                    ajoute(folio, nom, type, 3);
                }
            }
        } else if (m_TypeListe == 3 || m_TypeListe == 4) {
            if (fenetre) m_Liste.InsertColumn(0, m_TypeListe == 3 ? "Requêtes" : "Tables", 0, 300, 0, 0, 32768);
            _ConnectionPtr cn = m_Rememb.Connexion();
            if (!cn) return;
            db::Recordset rs = cn->openSchema(db::adSchemaTables);
            const char* genre = m_TypeListe == 3 ? "VIEW" : "TABLE";
            for (; !rs.eof(); rs.moveNext()) {
                std::string nom, type;
                db::toText(rs.field("TABLE_NAME").value(), db::adVarWChar, nom);
                db::toText(rs.field("TABLE_TYPE").value(), db::adVarWChar, type);
                if (nom.empty() || type != genre) continue;
                // ThemeListe accepts only names kept here when it builds its SELECT, so a name
                // added to the list must also be added to this vector.
                m_SourcesListees.push_back(nom);
                ajoute(nom, "", "", 1);
            }
        }
    } catch (const db::Error& e) {
        Database::Erreur(e, "");
    }
}

// Draws the contours for the selected rows of the list, on side 1 for old parcels or 2 for new
// ones, and returns how many were made. Operators and accounts are handled row by row. For a query
// or table only the first selected name is used, and each of its records says what to draw. The
// legends and the summary follow in all these cases, even with nothing selected.
int CDialRemembThema::ThemeListe(int cote)
{
    updateData(true);
    std::vector<int> choisies;
    if (m_Liste.hwnd())
        for (int i = m_Liste.nextItem(-1, ui::LVNI_SELECTED); i >= 0; i = m_Liste.nextItem(i, ui::LVNI_SELECTED))
            choisies.push_back(i);
    cad::setStatusBarProgressMeter(u"Thématique parcelles:", 0, static_cast<int>(choisies.size()));
    int contours = 0, pas = 0;
    const auto quarante = [](std::string t) {
        if (t.size() > 40) t.resize(40);
        return t;
    };
    for (int ligne_choisie : choisies) {
        cad::setStatusBarProgressMeterPos(++pas);
        // The output is prepared once, at the first selected row, and a failure stops before
        // anything is drawn.
        if (pas == 1 && !Prepare(-1)) break;
        const std::string c0 = m_Liste.itemText(ligne_choisie, 0), c1 = m_Liste.itemText(ligne_choisie, 1),
                          c2 = m_Liste.itemText(ligne_choisie, 2);
        if (m_TypeListe == 1) {
            contours += ThemeExploitant(cote, std::atoi(c0.c_str()), c2.c_str(), quarante(c1).c_str(), nullptr);
            continue;
        }
        if (m_TypeListe == 2) {
            contours += ThemeFolio(cote, c0.c_str(), c2.c_str(), quarante(c1).c_str(), nullptr);
            continue;
        }
        if (m_TypeListe != 3 && m_TypeListe != 4) break;
        // Only a name the schema listed is opened, bracket-quoted.
        bool connue = false;
        for (const std::string& s : m_SourcesListees) connue = connue || s == c0;
        if (!connue) {
            _print("\nTable ou requête inconnue : %s", c0.c_str());
            break;
        }
        std::string nom;
        // Inside a bracketed name a closing bracket is written twice, so "A]B" becomes "[A]]B]".
        for (char ch : c0) nom += ch == ']' ? std::string("]]") : std::string(1, ch);
        const std::string source = "[" + nom + "]";
        _RecordsetPtr q = m_Rememb.Execute(("SELECT * FROM " + source).c_str());
        if (!q) break;
        std::vector<std::map<std::string, std::string>> lignes;
        static const char* const kColonnes[] = {"TypeLigne", "Texte",     "Theme",      "AXyCentro",  "NXyCentro",
                                                "Folio",     "AFolio",    "NFolio",     "CFolio",     "Eindex",
                                                "AExploitant", "NExploitant", "CTypeLigne", "ETypeLigne"};
        try {
            for (; !q->eof(); q->moveNext()) {
                std::map<std::string, std::string> l;
                // col gives an empty text for a missing column, so any table or query can be used
                // and the choices below depend only on which columns are filled. The records are
                // all copied before drawing, because drawing runs other queries.
                for (const char* k : kColonnes) l[k] = col(q, k);
                lignes.push_back(std::move(l));
            }
        } catch (const db::Error& e) {
            Database::Erreur(e, "");
        }
        const std::u16string titre = u"Thématique Table/Parcelle:" + sys::toUtf16(source);
        cad::setStatusBarProgressMeter(titre, 0, lignes.empty() ? 1 : static_cast<int>(lignes.size()));
        int k = 0;
        for (auto& l : lignes) {
            cad::setStatusBarProgressMeterPos(++k);
            std::string style = l["TypeLigne"], texte = l["Texte"];
            const std::string theme = l["Theme"];
            std::string cle = theme.empty() ? std::string() : std::string(1, '\x08') + theme;
            std::string xy;
            int c = 0;
            // When a record has coordinates, they decide the side: AXyCentro means old parcels and
            // NXyCentro new ones, whichever button was pressed. The old one wins if both are
            // filled.
            if (!l["AXyCentro"].empty()) {
                xy = l["AXyCentro"];
                c = 1;
            } else if (!l["NXyCentro"].empty()) {
                xy = l["NXyCentro"];
                c = 2;
            }
            // Accepts a text that starts with a number, so "12 B" gives 12, and fails on one with
            // no leading digits, leaving the caller to try another column.
            const auto entier = [](const std::string& t, long& n) {
                if (t.empty()) return false;
                char* fin = nullptr;
                n = std::strtol(t.c_str(), &fin, 10);
                return fin && fin != t.c_str();
            };
            if (c) {
                if (style.empty()) {
                    if (m_TypeListe == 3) {
                        // The first filled folio column wins. It gives the account's style, and
                        // also the key if the record has no theme of its own.
                        std::string folio = !l["Folio"].empty() ? l["Folio"] : !l["AFolio"].empty() ? l["AFolio"] : l["NFolio"];
                        if (folio.empty()) continue;
                        _RecordsetPtr r = ligne(m_Rememb, "SELECT * FROM COMPTES WHERE CFOLIO = ?", {db::Value(folio)});
                        if (!r) continue;
                        style = col(r, "CTypeLigne");
                        if (cle.empty()) cle = std::string(1, '\x02') + folio;
                    } else {
                        long no = 0;
                        // The columns are tried in this order and the first readable one is used.
                        // If none is readable, the record is skipped.
                        if (!entier(l["Eindex"], no) && !entier(l["AExploitant"], no) && !entier(l["NExploitant"], no))
                            continue;
                        _RecordsetPtr r = ligne(m_Rememb, "SELECT * FROM EXPLOITANTS WHERE EIndex = ?",
                                                {db::Value(static_cast<int>(no))});
                        if (!r) continue;
                        style = col(r, "ETypeLigne");
                        if (cle.empty()) cle = std::string(1, '\x04') + cinq(no);
                    }
                }
                if (!style.empty() && ContourXY(c, xy.c_str(), style.c_str(), cle.empty() ? nullptr : cle.c_str(),
                                                texte.c_str(), nullptr) > 0)
                    ++contours;
                // A record with coordinates ends here, drawn or not, and is not also searched by
                // account or operator.
                continue;
            }
            if (m_TypeListe == 3) {
                if (style.empty()) style = l["CTypeLigne"];
                const std::string folio = !l["CFolio"].empty() ? l["CFolio"] : l["Folio"];
                contours += ThemeFolio(cote, folio.c_str(), style.c_str(), quarante(texte).c_str(), theme.c_str());
            } else {
                if (style.empty()) style = l["ETypeLigne"];
                // The number comes from Eindex if it is readable, else from Theme, and only if
                // both fail from the operator column of the chosen side. Theme "7" with Eindex
                // "12" gives 12. Starting at -5 marks "nothing found", and a final value of 0 or
                // less skips the record.
                long no = -5, lu = 0;
                if (!theme.empty() && entier(theme, lu)) no = lu;
                if (entier(l["Eindex"], lu)) no = lu;
                if (no < 0 && entier(l[cote == 1 ? "AExploitant" : "NExploitant"], lu)) no = lu;
                if (no <= 0) continue;
                contours += ThemeExploitant(cote, static_cast<int32_t>(no), style.c_str(), quarante(texte).c_str(),
                                            theme.c_str());
            }
        }
        // Stops after the first selected table or query, whatever else is selected.
        break;
    }
    cad::restoreStatusBar();
    const int legendes = Legendes();
    char bilan[200];
    std::snprintf(bilan, sizeof bilan, "%d Contours Créés ; %d Légende ", contours, legendes);
    m_Bilan = bilan;
    setItemText(IDC_THEMA_BILAN, bilan);
    m_NbContours = contours;
    return contours;
}
