// SPA, SRMARQUE and SMAJACCESS: parcels sent to the database side, flags
// and columns of the parcel rows written from the drawing.
#include "wyn/cadastre/RemembSynchro.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/state/FundalSeg.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Selection.h"
#include "platform/db/Error.h"
#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/window.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/db/Database.h"
#include "wyn/cadastre/Interne.h"
#include "wyn/cadastre/Remembrement.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/Operations.h"
#include "wyn/channels/Contours.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Cresbuf.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/PolyCommandes.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Gardes.h"
#include "wyn/vectorbase/Integration.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/XData.h"

using namespace cadastre;

namespace {

// The block picked, read with its attributes; null when nothing is.
_UENT* bloc_pique()
{
    cad::prompt(large("\nBlock Parcelle à envoyer à access ? (Escape): "));
    cad::ObjectId id;
    // Any result but a normal pick, Escape included, gives null, and this is what ends the loop in
    // spa.
    if (spoly_selection(&id, "INSERT", 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) !=
        cad::RTNORM)
        return nullptr;
    _UENT* r = record_de_id(id, 1);
    // The return below relies on e_libere leaving r null after it frees a record that is not a
    // block.
    if (r && r->type != T_INSERT) e_libere(&r);
    return r;
}

void spa()
{
    // In Win32, -1 lets any process take the foreground, so the database side can bring its own
    // window forward.
    sys::allowSetForegroundWindow(-1);
    for (;;) {
        // The guard frees the record at each turn, including those that end with continue.
        RecordGarde r(bloc_pique());
        if (!r) return;
        const std::string texte = rememb_texte_spa(r.r);
        // A text of 4 characters or fewer is not sent, and another block is asked for.
        if (texte.size() <= 4) continue;
        const std::string base = chtdef.m_Fichiers;
        // Lengths equal to the field size are refused too, which leaves room for the ending zero:
        // a field of 1000 bytes takes at most 999 characters.
        if (base.size() >= sizeof pvg->AccesFichier || texte.size() >= sizeof pvg->AccesTexte) {
            const size_t trop = texte.size() >= sizeof pvg->AccesTexte ? texte.size() : base.size();
            _print("\nRequête trop longue pour ACCESS (%d car.)", static_cast<int>(trop));
            continue;
        }
        // Each field is zeroed before the copy, so nothing of a longer earlier request remains and
        // the text is always ended.
        std::memset(pvg->AccesFichier, 0, sizeof pvg->AccesFichier);
        std::memcpy(pvg->AccesFichier, base.data(), base.size());
        std::memset(pvg->AccesTexte, 0, sizeof pvg->AccesTexte);
        std::memcpy(pvg->AccesTexte, texte.data(), texte.size());
        // This must stay last. The release store makes both fields visible to a reader that sees
        // the 1 through an acquire load; set earlier, it could announce a half-written request.
        __atomic_store_n(&pvg->AccesRetour, 1, __ATOMIC_RELEASE);
        mprintf("\nACAD >> Fich=%s Cmd=%s", base.c_str(), texte.c_str());
    }
}

// ------------------------------------------------------------- rows

const char* kFiltreCentros = "0=INSERT;2=1PARC*,1S21*";

// A selection with a filter text: asked ("X;..." every one of the
// drawing); RTNORM, RTERROR (nothing), RTCAN.
int selection(const char* filtre, cad::AdsName ss, bool tous = false)
{
    // The filter list belongs to f, which must live until ssGet returns.
    Cresbuf f;
    filtre_depuis_texte(f, filtre, nullptr);
    return cad::ssGet(tous ? u"X" : u"", nullptr, nullptr, nullptr, f.head, ss);
}

void non_traitee(const CCentroRememb& c)
{
    _print("\n*** Com:%d %s %s Non Traitée", static_cast<int>(c.commune), c.section, c.numero);
}

void srmarque()
{
    int drapeau = 1;
    if (cad::getInt(large("\nNombre a mettre Comme Drapeau (0 >> Démarque ; 1 ou + >> Marquage) : "), drapeau) !=
        cad::RTNORM)
        drapeau = 1;
    _print("\n(A)Parcellaire Ancien ; (N)Pnouvelles ; (S)Centros à sélectionner :");
    cad::initGet(0, large("Apports Nouvelles Sélection"));
    std::u16string mot;
    // Only Escape ends here. Enter leaves mot empty and leads to the selection of blocks, like the
    // third keyword.
    if (cad::getKword(u"", mot) == cad::RTCAN) return;
    CRemembrement rem;
    if (rem.Ouvre(1) != 0) return;
    if (mot == u"Apports" || mot == u"Nouvelles") {
        const bool a = mot == u"Apports";
        RemembEcritures ecritures(rem, a ? "PApport" : "PNouvelles");
        long n = 0;
        // There is no WHERE clause: every row of the chosen table receives the number entered, 1
        // included, without any counting up.
        if (rem.Execute(a ? "UPDATE PApport SET ADrapeau = ?" : "UPDATE PNouvelles SET NDrapeau = ?", &n,
                        db::adCmdText, {db::Value(drapeau)}))
            ecritures.ecrite(static_cast<int>(n));
        return;
    }
    _print("\nBlocks Parcelles à Traiter : ");
    SelectionGarde choisis;
    if (selection(kFiltreCentros, choisis.ss) != cad::RTNORM) return;
    int32_t n = 0;
    cad::ssLength(choisis.ss, n);
    // For selected blocks, 1 means add one: an empty flag becomes 1 and a flag of 3 becomes 4. Any
    // other number is stored as it is by the "fixe" texts, so 0 clears the flag.
    const char* plus_a = "UPDATE PApport SET ADrapeau = COALESCE(ADrapeau, 0) + 1 WHERE ACommune = ? AND ASect = ? AND ANParc = ?";
    const char* fixe_a = "UPDATE PApport SET ADrapeau = ? WHERE ACommune = ? AND ASect = ? AND ANParc = ?";
    const char* plus_n = "UPDATE PNouvelles SET NDrapeau = COALESCE(NDrapeau, 0) + 1 WHERE NCommune = ? AND NSect = ? AND NNParc = ?";
    const char* fixe_n = "UPDATE PNouvelles SET NDrapeau = ? WHERE NCommune = ? AND NSect = ? AND NNParc = ?";
    ResultatSelection erreurs;
    {
        // The enclosing block ends this object's life before the selection command and the message
        // box below, so it does not last while the box waits for the user.
        RemembEcritures ecritures(rem, "PApport");
        RecordGarde r;
        CCentroRememb c;
        for (int32_t i = 0; i < n; ++i) {
            cad::AdsName nom = {0, 0};
            if (cad::ssName(choisis.ss, i, nom) != cad::RTNORM) continue;
            _UENT* lu = AutoCAD_lit_e_s(r.r, nom, 1);
            if (!lu) continue;
            // The guard takes the new record only after a successful read; after a failed one it
            // still holds the earlier record.
            r.r = lu;
            if (!rem.LitCentroRememb(r.r, &c) || (c.type != CENTRO_PARC && c.type != CENTRO_PARCN)) continue;
            const bool a = c.type == CENTRO_PARC;
            std::vector<db::Value> v = {db::Value(static_cast<int>(c.commune)), db::Value(c.section), db::Value(c.numero)};
            // Parameters are bound by position. The "fixe" texts have the flag as their first "?",
            // ahead of the three keys, while the "plus" texts have no such mark and would be
            // shifted by it.
            if (drapeau != 1) v.insert(v.begin(), db::Value(drapeau));
            long faites = 0;
            if (!rem.Execute(drapeau == 1 ? (a ? plus_a : plus_n) : (a ? fixe_a : fixe_n), &faites, db::adCmdText, v))
                faites = 0;
            if (faites > 0) {
                ecritures.ecrite(static_cast<int>(faites));
                continue;
            }
            non_traitee(c);
            erreurs.ajoute(nom);
        }
    }
    if (erreurs.nombre > 0) {
        Cresbuf l;
        // Running _SELECT on the failed blocks makes them the previous selection set, ready for
        // the user's next command. The empty string answers its repeated prompt and ends it.
        l.AddStr(cad::RTSTR, "_SELECT");
        l.AddName(cad::RTPICKS, erreurs.ss);
        l.AddStr(cad::RTSTR, "");
        cad::commandS(l.head);
        char texte[200];
        std::snprintf(texte, sizeof texte, "Il Y à %d Erreurs \nCes Erreurs sont dans le Jeu de sélection Précédent",
                      erreurs.nombre);
        sys::messageBox(0, texte, "Wyn", sys::MB_OK);
    }
}

// A column of a table by its name without regard to case, bracketed; ""
// when the table has none.
std::string colonne(const _ConnectionPtr& connexion, const char* table, const std::string& nom)
{
    // A column name cannot be bound as a parameter and has to be part of the SQL text. So the name
    // typed is only compared with the schema, and the schema's own spelling is what is returned.
    try {
        db::Recordset s = connexion->openSchema(db::adSchemaColumns);
        for (; !s.eof(); s.moveNext()) {
            if (!sys::equalsNoCase(s.field("TABLE_NAME").value().text(), table)) continue;
            const std::string c = s.field("COLUMN_NAME").value().text();
            if (!sys::equalsNoCase(c, nom)) continue;
            std::string r = "[";
            for (char ch : c) {
                r += ch;
                // A closing bracket inside a name is doubled, as the bracket syntax requires: a]b
                // becomes [a]]b].
                if (ch == ']') r += ']';
            }
            return r + "]";
        }
    } catch (const db::Error& e) {
        // After the error is reported the result is empty, so the caller treats the column as
        // absent.
        Database::Erreur(e, "");
    }
    return {};
}

// A centroid read once for every contour.
struct Centro {
    // Position in the integer coordinates of the temporary project, the ones in which contours are
    // tested.
    int32_t point[3];
    CPoint3d reel;
    int type;
    int commune;
    std::string section, numero;
};

// Reads all the centroids once into memory, then takes the contours one by one, derives a value
// from each and writes it to the rows of the centroids lying inside. All questions come before the
// write transaction is opened, so leaving at a prompt changes no row.
void smajaccess()
{
    _print("\nMise à jour de champ ACCESS des par croisement Centroides/Contours :");
    _print("\nPour chaque Contour sélectionné");
    _print("\nValeur du champ: /Zone ; /Layer ; /Xdata :");
    CRemembrement rem;
    if (rem.Ouvre(1) != 0) return;
    cad::initGet(0, u"Zone Layer Xdata");
    std::u16string mot;
    const int rm = cad::getKword(u"\nValeur du champ: /Zone ; /Layer ; /XdataWyn <L>: ", mot);
    if (rm == cad::RTCAN || (rm != cad::RTNORM && rm != cad::RTNONE)) return;
    // Enter leaves the keyword empty and selects L, the default shown in the prompt.
    const char mode = mot.empty() ? 'L' : static_cast<char>(mot[0]);
    std::string cle;
    if (mode == 'X') {
        std::u16string t;
        if (cad::getString(false, large("\nNom du XDATA à Prendre"), t) != cad::RTNORM || t.empty()) return;
        cle = etroit(t.c_str());
    }
    std::string champ;
    {
        std::u16string t;
        if (cad::getString(false, large("\nNom du Champ ACCESS à Mettre à Jour :"), t) != cad::RTNORM || t.empty())
            return;
        champ = etroit(t.c_str());
    }
    const _ConnectionPtr connexion = rem.Connexion();
    const std::string colonnes[2] = {colonne(connexion, "PApport", champ), colonne(connexion, "PNouvelles", champ)};
    // One table having the column is enough; the other then keeps an empty name and gets no query.
    if (colonnes[0].empty() && colonnes[1].empty()) {
        _print("\nChamp '%s' inconnu de PApport et PNouvelles", champ.c_str());
        return;
    }
    _print("\nSelectionnez les Contours à Traiter:");
    SelectionGarde contours;
    if (selection("0=POLYLINE,LWPOLYLINE,TAVIKPOLY", contours.ss) != cad::RTNORM) return;
    _print("\nSelectionnez les Centroides 1PAR* à Traiter (Return si Tous):");
    SelectionGarde blocs;
    const int rb = selection(kFiltreCentros, blocs.ss);
    if (rb == cad::RTCAN) return;
    // Enter at the selection falls back to every matching block of the drawing, and the command
    // stops if there are none.
    if (rb != cad::RTNORM && selection(kFiltreCentros, blocs.ss, true) != cad::RTNORM) return;

    // Centroids and contours are both converted with this project, so their integer coordinates
    // can be compared. It must outlive the loops below.
    ProjetTemporaire projet("$SMAJACCESS");
    if (!projet.p) return;
    std::vector<Centro> centros;
    {
        int32_t n = 0;
        cad::ssLength(blocs.ss, n);
        RecordGarde r;
        CCentroRememb c;
        for (int32_t i = 0; i < n; ++i) {
            cad::AdsName nom = {0, 0};
            if (cad::ssName(blocs.ss, i, nom) != cad::RTNORM) continue;
            _UENT* lu = AutoCAD_lit_e_s(r.r, nom, 1);
            if (!lu) continue;
            r.r = lu;
            if (!rem.LitCentroRememb(r.r, &c) || (c.type != CENTRO_PARC && c.type != CENTRO_PARCN)) continue;
            Centro k;
            k.reel = point_de(r.r, 0);
            const double p[3] = {k.reel.x, k.reel.y, k.reel.z};
            prj_pt_vers_base(k.point, p, projet.p);
            k.type = c.type;
            k.commune = c.commune;
            // Section and number are copied into strings because c is filled again by the next
            // read.
            k.section = c.section;
            k.numero = c.numero;
            centros.push_back(std::move(k));
        }
    }
    if (centros.empty()) return;

    int32_t n = 0;
    cad::ssLength(contours.ss, n);
    int traites = 0;
    RemembEcritures ecritures(rem, "PApport");
    std::string requetes[2];
    // Built once for all contours. Only the column name goes into the text; the value and the
    // three keys are bound at each run.
    for (int k = 0; k < 2; ++k)
        if (!colonnes[k].empty())
            requetes[k] = k == 0 ? "UPDATE PApport SET " + colonnes[0] + " = ? WHERE ACommune = ? AND ASect = ? AND ANParc = ?"
                                 : "UPDATE PNouvelles SET " + colonnes[1] + " = ? WHERE NCommune = ? AND NSect = ? AND NNParc = ?";
    progression(n, "SMAJACCESS:");
    RecordGarde r;
    for (int32_t i = 0; i < n; ++i) {
        progression(i, nullptr);
        cad::AdsName nom = {0, 0};
        if (cad::ssName(contours.ss, i, nom) != cad::RTNORM) continue;
        _UENT* lu = AutoCAD_lit_e_s(r.r, nom, 1);
        if (!lu) continue;
        r.r = lu;
        // A contour with a negative area is reversed before vc_contour_cree receives it.
        if (ent_poly_surface(r.r, nullptr, 0.0, 0) < 0) e_invsens(r.r);
        const std::string calque = r->e.calque;
        const size_t dollar = calque.find('$');
        std::string valeur;
        if (mode == 'X') {
            XdCle* x = xd_lit(r.r, cle.c_str());
            // A contour without the key is passed over, whereas a key without a value goes on and
            // writes an empty string.
            if (!x) continue;
            valeur = x->valeur ? x->valeur : "";
        } else if (mode == 'Z') {
            // The first "$" splits the layer name: "A$B$C" gives "A" as zone and "B$C" as layer.
            // Without a "$" both modes give the whole name.
            valeur = dollar == std::string::npos ? calque : calque.substr(0, dollar);
        } else {
            valeur = dollar == std::string::npos ? calque : calque.substr(dollar + 1);
        }
        Couche* contour = vc_contour_cree(r.r, 1, projet.p);
        if (!contour) continue;
        int32_t bas[3], haut[3];
        const bool etendue = vc_etendue(contour, bas, haut, 0, 0) != 0;
        for (const Centro& c : centros) {
            // A cheap test on the bounding box spares most inclusion tests on distant centroids.
            // Points on the edge of the box are kept for vc_pinclus, and without a known extent
            // every centroid goes to it.
            if (etendue && (c.point[0] < bas[0] || c.point[0] > haut[0] || c.point[1] < bas[1] || c.point[1] > haut[1]))
                continue;
            if (!vc_pinclus(contour, c.point)) continue;
            const int t = c.type == CENTRO_PARC ? 0 : 1;
            long faites = 0;
            // An empty query means this centroid's table lacks the column; nothing is run and the
            // parcel is reported as not treated.
            if (!requetes[t].empty() &&
                !rem.Execute(requetes[t].c_str(), &faites, db::adCmdText,
                             {db::Value(valeur), db::Value(c.commune), db::Value(c.section), db::Value(c.numero)}))
                faites = 0;
            if (faites > 0) {
                // Counts updates, not distinct parcels: a centroid inside two contours counts
                // twice, and its row keeps the value of the later one.
                ++traites;
                ecritures.ecrite(static_cast<int>(faites));
            } else {
                _print("\n*** Com:%d %s %s Non Traitée", c.commune, c.section.c_str(), c.numero.c_str());
            }
        }
        // Reached on every path once the contour exists, since the inner loop's continue only
        // moves to the next centroid.
        vc_libere(contour, 2);
    }
    _print("\n%d Contours ; %d Centroides Traités", static_cast<int>(n), traites);
    progression(-1, nullptr);
    cad::prompt(u"\n");
}

}  // namespace

void SPA()
{
    try {
        spa();
    } catch (...) {
        _print("\nProbleme avec SPA");
    }
}

void SRMARQUE()
{
    try {
        srmarque();
    } catch (...) {
        _print("\nProbleme avec SRMARQUE");
    }
}

void SMAJACCESS()
{
    try {
        smajaccess();
    } catch (...) {
        // An exception skips the closing call at the end of smajaccess, so the progress display is
        // ended here.
        progression(-1, nullptr);
        _print("\nProbleme avec SMAJACCESS");
    }
}
