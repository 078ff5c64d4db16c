// SCREPANC: parcel rows of the land-consolidation database made from the
// drawing's centroid blocks and EDIGEO contours.
#include "wyn/cadastre/RemembParcelles.h"

#include <cstdlib>
#include <vector>

#include "platform/cad/Editor.h"
#include "platform/cad/Selection.h"
#include "platform/db/Error.h"
#include "widgal/db/Database.h"
#include "wyn/cadastre/Interne.h"
#include "wyn/cadastre/Remembrement.h"
#include "wyn/channels/Objets.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Cresbuf.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Gardes.h"
#include "wyn/vectorbase/XData.h"

using namespace cadastre;

namespace {

// The statements of one parcel table (prefix A: PApport, N: PNouvelles).
struct TableParcelles {
    const char* nom;
    std::string cherche, ajoute, ecrit;
    explicit TableParcelles(char p, const char* table) : nom(table)
    {
        // The prefix makes the column names: 'A' gives ACommune, ASect, ANParc and so on. Only
        // these fixed names are joined into the SQL; the values from the drawing are bound to the
        // '?' marks.
        const std::string c = std::string(1, p) + "Commune", s = std::string(1, p) + "Sect",
                          n = std::string(1, p) + "NParc", f = std::string(1, p) + "Folio",
                          e = std::string(1, p) + "Exploitant", x = std::string(1, p) + "XyCentro";
        const std::string ou = " WHERE " + c + " = ? AND " + s + " = ? AND " + n + " = ?";
        cherche = "SELECT " + c + " FROM " + table + ou;
        ajoute = "INSERT INTO " + std::string(table) + " (" + c + ", " + s + ", " + n + ", " + f + ", " + e + ", " + x +
                 ") VALUES (?, ?, ?, ?, ?, ?)";
        // A value the drawing does not give leaves the row's own.
        ecrit = "UPDATE " + std::string(table) + " SET " + c + " = ?, " + s + " = ?, " + n + " = ?, " + f +
                " = COALESCE(?, " + f + "), " + e + " = COALESCE(?, " + e + "), " + x + " = COALESCE(?, " + x + ")" +
                ou;
    }
};

// The commune index of an INSEE code, the last one kept for the run.
struct Communes {
    // A reference: the database object must outlive this cache.
    CParc& base;
    std::string code;
    int index = 0;
    int indice(const std::string& insee)
    {
        if (!code.empty() && insee == code) return index;
        // Stored before the queries, so a code whose lookup gave 0 is not tried again while the
        // same code repeats.
        code = insee;
        index = 0;
        // "38185" splits into department "38" and commune "185".
        const std::string dep = insee.substr(0, 2), com = insee.size() >= 3 ? insee.substr(insee.size() - 3) : insee;
        _RecordsetPtr q = base.Execute("SELECT CIndex FROM COMMUNES WHERE Ccodep = ? AND Ccocom = ?", nullptr,
                                       db::adCmdText, {db::Value(dep), db::Value(com)});
        if (!q) return index;
        try {
            long v = 0;
            if (!q->eof()) {
                index = db::toInt32(q->field(0).value(), v) ? static_cast<int>(v) : 0;
                return index;
            }
            // An unknown commune gets the highest index plus one, or 1 when the table is empty and
            // MAX returns null.
            int suivant = 1;
            if (_RecordsetPtr m = base.Execute("SELECT MAX(CIndex) FROM COMMUNES")) {
                if (!m->eof() && db::toInt32(m->field(0).value(), v)) suivant = static_cast<int>(v) + 1;
            }
            // The new index counts only if exactly one row went in; otherwise the result stays 0.
            long faites = 0;
            if (base.Execute("INSERT INTO COMMUNES (CIndex, Ccodep, Ccocom, CCommune, [CDépartement]) VALUES (?, ?, ?, '', '')",
                             &faites, db::adCmdText, {db::Value(suivant), db::Value(dep), db::Value(com)}) &&
                faites == 1)
                index = suivant;
        } catch (const db::Error& e) {
            // The error is reported and the run goes on with index 0 instead of stopping at this
            // parcel.
            Database::Erreur(e, "");
            index = 0;
        }
        return index;
    }
};

// The selection of the parcels: asked, else every one of the drawing.
// false when cancelled or when there is none.
bool selectionne(cad::AdsName ss)
{
    Cresbuf f;
    f.AddStr(-4, "<OR");
    f.AddStr(0, "POLYLINE,LWPOLYLINE,TAVIKPOLY");
    f.AddStr(-4, "<AND");
    f.AddStr(0, "INSERT");
    f.AddStr(2, "1PARC*,1S21*");
    f.AddStr(-4, "AND>");
    f.AddStr(-4, "OR>");
    const int r = cad::ssGet(u"", nullptr, nullptr, nullptr, f.head, ss);
    // A cancel must be told apart from an empty selection, because the latter leads to the "X"
    // call, which takes the matching entities of the whole drawing without asking.
    if (r == cad::RTCAN) return false;
    if (r == cad::RTNORM) return true;
    return cad::ssGet(u"X", nullptr, nullptr, nullptr, f.head, ss) == cad::RTNORM;
}

}  // namespace

int rememb_cree_parcelles()
{
    _print("\nCréation des Parcelles Anciennes dans ACCESS selon Centroide 1PARC* ou Contour :");
    _print("\nChamp récupéré de a)XDATA Edigeo;b)Attribut NPAR(1ZA&25) + Nom Zone=ddcccsssss si nécessaire");
    CRemembrement rem;
    // The database is opened before the selection, so the user is not asked to pick entities when
    // there is nowhere to write them.
    if (rem.Ouvre(1) != 0) return -1;
    _print("\nSelectionnez les Entités à Traiter (Contours ou Centro 1PARC*):");
    SelectionGarde selection;
    if (!selectionne(selection.ss)) return 0;
    int32_t n = 0;
    cad::ssLength(selection.ss, n);
    if (n <= 0) return 0;

    // Static, so the statements are built on the first run and reused by later ones.
    static const TableParcelles apports('A', "PApport"), nouvelles('N', "PNouvelles");
    Communes communes{rem, {}, 0};
    RemembEcritures ecritures(rem, "PApport");
    RecordGarde r;
    CCentroRememb c;
    int ajoutees = 0;
    progression(n, "SMAJACCESS:");
    for (int32_t i = 0; i < n; ++i) {
        progression(i, nullptr);
        // The user's break is tested after each 256 entities, first at i = 255.
        if ((i & 255) == 255 && cad::userBreak()) break;
        cad::AdsName nom = {0, 0};
        if (cad::ssName(selection.ss, i, nom) != cad::RTNORM) continue;
        _UENT* lu = AutoCAD_lit_e_s(r.r, nom, 1);
        // r.r is replaced only after a successful read, so the guard keeps its record when an
        // entity cannot be read.
        if (!lu) continue;
        r.r = lu;
        const bool bloc = r->type == T_INSERT;
        const std::string calque = r->e.calque;
        const size_t dollar = calque.find('$');
        // The zone is the layer name before its first '$': "38185AB$PARC" gives "38185AB". Without
        // '$' it is empty.
        const std::string zone = dollar == std::string::npos ? std::string() : calque.substr(0, dollar);
        const TableParcelles* table = &apports;
        std::string section, numero, insee;
        int commune = 0;
        bool a_chercher = false;
        const CCentroRememb* centro = nullptr;
        // EDIGEO data takes precedence over block attributes. An entity that carries some but
        // whose identity cannot be read is skipped, not tried as a centroid, and these parcels go
        // to PApport.
        if (XdCle* edigeo = xd_lit(r.r, "EDIGEO")) {
            if (!rememb_edigeo_idu(edigeo->valeur, insee, section, numero)) continue;
            a_chercher = true;
        } else {
            if (!rem.LitCentroRememb(r.r, &c) || !c.numero[0] || (c.type != CENTRO_PARC && c.type != CENTRO_PARCN))
                continue;
            centro = &c;
            // The centroid kind chooses the table: CENTRO_PARCN goes to PNouvelles, CENTRO_PARC to
            // PApport.
            if (c.type == CENTRO_PARCN) table = &nouvelles;
            numero = c.numero;
            if (c.section[0]) {
                section = c.section;
                // A centroid with its own section also gives the commune index directly, so
                // COMMUNES is not queried.
                commune = c.commune;
            } else {
                if (zone.empty()) continue;
                // The last two characters of the zone are the section and the rest is the commune.
                // "38185AB" gives section "AB" and code "38185", to be looked up; "12AB" leaves
                // "12", too short for a code and taken as the index itself.
                section = zone.size() > 2 ? zone.substr(zone.size() - 2) : zone;
                const std::string reste = zone.substr(0, zone.size() - section.size());
                if (reste.size() >= 3) {
                    insee = rememb_insee(reste);
                    a_chercher = true;
                } else {
                    commune = std::atoi(reste.c_str());
                }
            }
        }
        // The lookup waits until the identity is parsed, as it may add a row to COMMUNES. Below, a
        // negative index drops the entity, while 0 passes.
        if (a_chercher) commune = communes.indice(insee);
        if (section.empty() || numero.empty() || commune < 0) continue;

        // Missing values are sent as null, not as empty text or 0, because the COALESCE of the
        // update keeps the stored value only for null. A contour identified by EDIGEO has no
        // centroid, so both are null.
        const db::Value folio = centro && centro->folio[0] ? db::Value(centro->folio) : db::Value::null();
        const db::Value exploitant = centro && centro->exploitant > 0 ? db::Value(centro->exploitant) : db::Value::null();
        db::Value position = db::Value::null();
        // Only a block has an insertion point to store; it is rounded to whole units, 912345.4 and
        // 2045678.7 giving "912345,2045679". A contour leaves the stored position alone.
        if (bloc) {
            char xy[80];
            snprintf_c(xy, sizeof xy, "%.0f,%.0f", r->e.pts[0][0], r->e.pts[0][1]);
            position = db::Value(xy);
        }
        const db::Value cle[3] = {db::Value(commune), db::Value(section), db::Value(numero)};
        _RecordsetPtr q = rem.Execute(table->cherche.c_str(), nullptr, db::adCmdText, {cle[0], cle[1], cle[2]});
        if (!q) continue;
        long faites = 0;
        // Commune, section and number identify the row: none found means an insert, otherwise an
        // update. Running the command again on the same parcels therefore refreshes their rows
        // rather than adding them twice.
        if (q->eof()) {
            if (rem.Execute(table->ajoute.c_str(), &faites, db::adCmdText,
                            {cle[0], cle[1], cle[2], folio, exploitant, position}) &&
                faites > 0) {
                // Counts inserts alone; updated rows are reported to ecritures but not in the
                // final message or the result.
                ++ajoutees;
                ecritures.ecrite();
            }
        } else if (rem.Execute(table->ecrit.c_str(), &faites, db::adCmdText,
                               {cle[0], cle[1], cle[2], folio, exploitant, position, cle[0], cle[1], cle[2]})) {
            ecritures.ecrite(static_cast<int>(faites));
        }
    }
    _print("\n%d Contours ; %d Centroides Ajoutés", static_cast<int>(n), ajoutees);
    _print("\nVous pouvez mettre à Jour ces parcelle avec le Programme 'Dorovevor.exe' Menu Recupération des "
           "propriétaires vers ACCESS");
    // Ends the progress display that the call with n started.
    progression(-1, nullptr);
    cad::prompt(u"\n");
    return ajoutees;
}

void SCREPANC()
{
    try {
        rememb_cree_parcelles();
    } catch (...) {
        // An exception skips the closing call of rememb_cree_parcelles, so the progress display is
        // ended here as well.
        progression(-1, nullptr);
        _print("\nProbleme avec SCREPANC");
    }
}
