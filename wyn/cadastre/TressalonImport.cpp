// The import of the DMPC entered in the land-consolidation database: new
// parcels in PApport and ZEVPapport, labels in the drawing, old labels
// struck out, DANUM attributes, and the DMPC export files.
//   Each centroid's database work (its new PApport rows, their ZEVPapport
//   rows, the mark of its ADmpcNo) is one write transaction whose first
//   statement takes the write lock: another user of the database cannot
//   take the same AIndex, and a failing statement leaves none of that
//   centroid's rows (the failure printed, the run going on).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/strings/NumText.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Object.h"
#include "platform/db/Error.h"
#include "platform/db/Field.h"
#include "platform/db/Recordset.h"
#include "platform/sys/msgbox.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/db/MyRecordsetPtr.h"
#include "widgal/tables/CTbl.h"
#include "wyn/cadastre/Interne.h"
#include "wyn/cadastre/LiensAdmin.h"
#include "wyn/cadastre/ReglagesDMPC.h"
#include "wyn/cadastre/Tressalon.h"
#include "wyn/cadastre/TressalonAccess.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/SymbolesDemande.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/SourceInteg.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/vectorbase/Base.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Unites.h"

using namespace cadastre;
using fundal::formatC;

namespace {

constexpr auto kTexte = db::adCmdText;

// Accepts null and stops a walk along suivant at the first record that is not a live vertex.
bool est_vertex(const _UENT* r) { return r && r->marque == MARQUE_VIVANT && r->genre == 2 && r->type == T_VERTEX; }

// Returns the first attribute of this insert with the given tag, compared without regard to case,
// or null. The pointer leads into the insert's own chain, so changes made through it go out with
// the e_smod of the insert.
_UENT* attribut_tag(_UENT* insert, const char* t)
{
    for (_UENT* a = insert ? insert->suivant : nullptr; est_attrib(a); a = a->suivant)
        if (strcasecmp(tag(a), t) == 0) return a;
    return nullptr;
}

long long entier(const db::Value& v)
{
    switch (v.kind()) {
    case db::Value::Kind::Integer: return v.integer();
    case db::Value::Kind::Double: return static_cast<long long>(v.real());
    default: return std::atoll(v.text().c_str());
    }
}
// Reads a number from an integer, real or text column. A text that doesn't begin with a number
// gives 0.
double reel(const db::Value& v)
{
    switch (v.kind()) {
    case db::Value::Kind::Integer: return static_cast<double>(v.integer());
    case db::Value::Kind::Double: return v.real();
    default: return std::atof(v.text().c_str());
    }
}
std::string texte(const db::Value& v)
{
    switch (v.kind()) {
    case db::Value::Kind::Integer: return std::to_string(v.integer());
    case db::Value::Kind::Double: return formatC("%.15g", v.real());
    default: return v.text();
    }
}
// Covers both a database null, such as MAX over an empty table returns, and a value that was never
// set, such as champ returns for a missing column.
bool vide(const db::Value& v) { return v.isNull() || v.isEmpty(); }

// The right-of-way vector of the application a contour segment runs on.
Vecteur* vecteur_source(void* appli, const double a[3], const double b[3])
{
    // The middle of the segment is tested and not its ends, because several vectors can meet at an
    // end while the middle belongs to one. A middle that can't be converted to base coordinates,
    // or with no vector within 0.01, gives null.
    const double m[3] = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
    Projet* prj = static_cast<ItemBase*>(appli)->projet;
    int32_t ib[3];
    if (!prj_pt_vers_base(ib, m, prj)) return nullptr;
    int trouve = 0;
    double distance = 0;
    int32_t proche[3];
    Vecteur* v = vc_proche(appli, ib, "52,53", 2, 0.01, 0, &trouve, &distance, proche);
    return v && distance <= 0.01 ? v : nullptr;
}

// One new parcel to add in the database.
struct NouvelleParcelle {
    // The new parcel's number, from the NDEFI column of the state table. It is always above 0,
    // since the rows with 0 or less are skipped.
    int numero = 0;
    double surface = 0;
    std::string xy;  // AXyCentro, empty: copied from the mother
};

}  // namespace

// Works centroid by centroid. It reads the mother parcel and its state rows, updates the labels of
// the drawing for each new number, and gathers the new parcels and export lines in memory. One
// transaction then writes the database rows, and the export lines are kept only if it succeeded.
// The DANUM attribute is set last. The journal and the export files come out once, after the last
// centroid.
void CDialTressalon::ImportDMPCAccess()
{
    Projet* prj = ProjetDMPC(1, 0);
    if (!prj) return;
    EffaceErreurs();
    Masque();
    CTbl table(0, tri_no_parc, "");
    CSourceInteg source;
    // The database is opened only when centroids were collected, and either failure shows the
    // dialog again and stops.
    if (CollecteCentros(1, &source, &table) < 1 || Ouvre(1) != 0) {
        Montre();
        return;
    }
    _ConnectionPtr cn = Connexion();
    if (!cn) {
        Montre();
        return;
    }
    progression(table.iCount(), "Import DMPC ACCESS:");
    try {
        // Comes before the mother rows are read: a new row receives the columns that SELECT *
        // returned for its mother, so AParcMere has to exist by then.
        cn->execute("ALTER TABLE PApport ADD COLUMN AParcMere TEXT(5)", nullptr, kTexte);
    } catch (const db::Error&) {
        // The column is there already.
    }
    // Done once before the loop, because the dg marks of these vectors serve further down to draw
    // a shared segment a single time.
    if (app_lotdmpc) {
        vc_dg0(app_lotdmpc);
        vc_raz(app_lotdmpc);
    }
    // Put into the SQL text as an identifier, since a table name can't be bound as a parameter.
    // ZevEtatParc is the name used when none is configured.
    const std::string table_etat = etat_crochets(TableEtat(0).value_or("ZevEtatParc"));
    CString emetteur1, emetteur2, emetteur_no;
    dmpc_parametre(nullptr, emetteur1, "EMETTEUR1");
    dmpc_parametre(nullptr, emetteur2, "EMETTEUR2");
    dmpc_parametre(nullptr, emetteur_no, "EMETTEURNO");
    std::string journal;
    // Commune texts, the newest first: header, ";", lines.
    std::vector<std::pair<std::string, std::string>> textes;
    // No commune has this number, so the first exported parcel opens a new text.
    int derniere_commune = -1;
    CCentroTRES c;
    int i = 0;
    table.tri->Rewind();
    while (auto* e = static_cast<CETriNoParc*>(table.tri->Next(nullptr))) {
        progression(++i, nullptr);
        c.Init();
        if (!e->bloc || !LitCentroTRES(e->bloc, &c, section.c_str()) || c.nb_divisions < 1) continue;
        const std::string calque = e->bloc->e.calque;
        const size_t dollar = calque.find('$');
        // The part of the layer name up to and including the first '$'. "Z1$PARC" gives "Z1$", and
        // the new entities then go on "Z1$PARCNOV" and "Z1$PARCANC2". A layer without '$' gives an
        // empty prefix.
        const std::string zone = dollar == std::string::npos ? std::string() : calque.substr(0, dollar + 1);
        const int commune = c.commune < 1 ? 1 : c.commune;
        journal += formatC("\n***** Parcelle: %d %s&%s XY=%.0f,%.0f ", commune, c.section, c.numero, c.point.x,
                           c.point.y);
        MyRecordsetPtr q;
        // The mother must be known in the database, since everything below is read or copied from
        // her row. Otherwise the centroid is noted in the journal and skipped.
        if (SynchroAdmin(&c, q, 0) <= 0 || c.index_admin <= 0) {
            journal += " Pas de Parcelle Administrative";
            continue;
        }
        // The mother's row M, every field.
        std::vector<std::pair<std::string, db::Value>> mere;
        std::vector<std::tuple<int, double, std::string>> etats;  // NDEFI, SURF, ERELIQ
        try {
            db::Recordset m = cn->execute("SELECT * FROM PApport WHERE AIndex = ?", nullptr, kTexte,
                                          {db::Value(static_cast<int>(c.index_admin))});
            if (!m.eof())
                for (int k = 0; k < m.fieldCount(); ++k) mere.emplace_back(m.field(k).name(), m.field(k).value());
            db::Recordset s = cn->execute("SELECT NDEFI, SURF, ERELIQ FROM " + table_etat + " WHERE OIndex = ?",
                                          nullptr, kTexte, {db::Value(static_cast<int>(c.index_admin))});
            for (; !s.eof(); s.moveNext())
                etats.emplace_back(static_cast<int>(entier(s.field(0).value())), reel(s.field(1).value()),
                                   texte(s.field(2).value()));
        } catch (const db::Error& er) {
            Database::Erreur(er, "");
            // Empties the state rows so that a reading cut short is caught by the test below and
            // this centroid is skipped, even if the mother's row had been read.
            etats.clear();
        }
        // Finds a column of the mother's row without regard to case. A column that is not there
        // gives an empty value, which texte turns into an empty text.
        auto champ = [&mere](const char* nom) -> db::Value {
            for (const auto& [n, v] : mere)
                if (strcasecmp(n.c_str(), nom) == 0) return v;
            return {};
        };
        if (mere.empty() || etats.empty()) {
            journal += " Pas d'emprises/Reliquats en ACCESS\n";
            continue;
        }
        const std::string dmpc_no = texte(champ("ADmpcNo"));
        const std::string dmpc_date = texte(champ("ADmpcDate"));
        const std::string numero_mere = texte(champ("ANParc"));
        // -1 means no export for this centroid; from 0 on it counts the lines made. A number "45"
        // gives 0. After the export it is stored as ".45", which atoi reads as 0, so the next
        // import gives -1 and the parcel is not exported twice.
        int s_export = std::atoi(dmpc_no.c_str()) > 0 ? 0 : -1;
        journal += "à Traiter :\n";
        std::string danum;
        std::vector<NouvelleParcelle> nouvelles;
        std::vector<std::string> lignes;
        for (const auto& [n, surf, releve] : etats) {
            // No definitive number has been given to this part yet, so it creates nothing.
            if (n <= 0) continue;
            // A mark of one character gets a "0" to match the texts of the divisions: "E" becomes
            // "E0", while "E1" stays.
            const std::string lettre = releve.size() == 1 ? releve + "0" : releve;
            const std::string ref = formatC("%d%s&%d", static_cast<int>(c.commune), c.section, n);
            // Builds the DANUM text one part at a time. Mark "E1" with commune 3, section AB and
            // number 125 adds "E1=3AB&125;".
            danum += lettre + "=" + ref + ";";
            // The labels of the new number; the mother's struck out.
            const noeud_etiquette* trouve = nullptr;
            // Padded to four digits, 125 giving "0125", because the label numbers and ANParc are
            // compared as text.
            const std::string n4 = formatC("%04d", n);
            // The loop does two jobs and so has no early exit: it looks for a label that already
            // bears the new number, and it strikes out the labels that bear the mother's. Only
            // labels of the same commune and section are considered.
            for (auto it = etiquettes.rbegin(); it != etiquettes.rend(); ++it) {
                CCentroParc p;
                centro_lit_numero(&p, it->texte);
                if (p.commune != c.commune || std::strcmp(p.section, c.section) != 0) continue;
                if (n4 == p.numero) trouve = &*it;
                // Past this test the label is one of the mother's own.
                if (std::strcmp(p.numero, c.numero) != 0) continue;
                _UENT* b = AutoCAD_lit_e_s(nullptr, it->objet, 1);
                if (!b) continue;
                // A mother that came from an earlier import is labelled PARCDA and not PARC, so
                // both tags are tried.
                _UENT* parc = attribut_tag(b, "PARC");
                if (!parc) parc = attribut_tag(b, "PARCDA");
                _UENT* raye = attribut_tag(b, "RAYE");
                // A filled RAYE means that the label is already struck out. The mother's labels
                // are met again for each of her new parcels, and this test keeps them from being
                // struck more than once.
                if (parc && !(raye && texte_de(raye) && texte_de(raye)[0])) {
                    // The tag and text are copied first, because the lines below change the tag
                    // and the journal has to show the old one.
                    const std::string ancien_tag = tag(parc);
                    const std::string t = texte_de(parc) ? texte_de(parc) : "";
                    pose_tag(parc, "PARC");
                    pose_nom(b, 2, "1PARCANC");
                    if (!raye) {
                        // An insert without a RAYE attribute gets one as a copy of the number,
                        // which gives it the same place and style. Text, tag and colour are then
                        // changed on the copy.
                        raye = e_ajoute(1, b);
                        if (raye) e_copie(raye, parc, 0);
                    }
                    if (raye) {
                        pose_texte(raye, dmpc_texte_raye(t));
                        pose_tag(raye, "RAYE");
                        const int16_t vert = 3;
                        e_write(raye, 62, &vert);
                    }
                    journal += formatC(" Centroide %s : %s  >> 1PARCANC et Rayée\n", ancien_tag.c_str(), t.c_str());
                    e_smod(b);
                }
                e_libere(&b);
            }
            // Finds the division of the centroid whose number text equals the mark, without regard
            // to case. d stays null when the drawing has no such division, and the steps below
            // then do without its position and contour.
            division_dmpc* d = nullptr;
            for (int k = 0; k < c.nb_divisions && !d; ++k)
                if (strcasecmp(parc_numero_texte(c.divisions[k]->attr_r, 0).c_str(), lettre.c_str()) == 0)
                    d = c.divisions[k];
            if (!trouve) {
                if (d && d->attr_r) {
                    // The second point of the attribute when it is filled, otherwise its insertion
                    // point. The label of the new parcel takes the place of the division's text.
                    const CPoint3d pa = point_de(d->attr_r, point_vide(d->attr_r, 1) ? 0 : 1);
                    const double pt[3] = {pa.x, pa.y, pa.z};
                    const std::string calque_nouv = zone + "PARCNOV";
                    const cad::ObjectId id =
                        acad_insert_bloc("1PARCDA", pt, rotation(d->attr_r), 1, 1, 1, 256, calque_nouv.c_str());
                    if (id) {
                        // The insert is opened again for writing because the block is placed first
                        // and its PARCDA attribute filled afterwards.
                        cad::ObjectPtr<cad::BlockReference> ref_bloc(id, cad::OpenMode::Write);
                        if (ref_bloc)
                            if (cad::Attribute* a = acad_attrib_cherche(ref_bloc.get(), "PARCDA")) {
                                a->setTextString(large(ref.c_str()));
                                a->close();
                            }
                    }
                    journal += formatC(" Centroide 1PARCDA : %s  Ajouté\n", ref.c_str());
                    // A division without a stored contour has it traced around the label's point.
                    if (!d->contour && app_lotdmpc) {
                        CoucheRecherche r(app_lotdmpc);
                        if (r.couche) d->contour = vc_contour_pt(r.couche, pt, 7);
                    }
                    if (d->contour && app_lotdmpc) {
                        std::vector<_UENT*> sommets;
                        for (_UENT* v = ent_poly_premier_vertex(d->contour); est_vertex(v); v = v->suivant)
                            sommets.push_back(v);
                        std::vector<_UENT*> run;
                        // Draws the current run as a polyline. It takes the header from the
                        // contour and copies the vertices, so bulges come along, then changes
                        // linetype and layer. Fewer than two vertices make no segment, so nothing
                        // is drawn, and calling it on an empty run is harmless.
                        auto cree = [&] {
                            if (run.size() < 2) return;
                            _UENT* p = e_alloc(1, nullptr);
                            if (!p) return;
                            e_copie(p, d->contour, 0);
                            for (_UENT* v : run) {
                                _UENT* nv = e_ajoute(2, p);
                                if (nv) e_copie(nv, v, 0);
                            }
                            e_complete(p);
                            pose_nom(p, 6, "LPARCDA");
                            pose_nom(p, 8, zone + "PARCANC2");
                            e_make(p);
                            e_libere(&p);
                        };
                        // Joins consecutive segments that lie on a vector of a LEMP layer not
                        // drawn yet. In a contour A, B, C, D where AB and BC qualify and CD
                        // doesn't, the run grows to A, B, C and is drawn when CD is reached.
                        for (size_t k = 0; k + 1 < sommets.size(); ++k) {
                            Vecteur* src = vecteur_source(app_lotdmpc, sommets[k]->v.pt, sommets[k + 1]->v.pt);
                            Couche* lc = src ? vect_couche(src) : nullptr;
                            if (src && lc && std::strncmp(lc->nom, "LEMP", 4) == 0 && !((src->dg[0] | src->dg[1]) & 4)) {
                                if (run.empty()) run.push_back(sommets[k]);
                                run.push_back(sommets[k + 1]);
                                // Marks the vector as drawn. Two neighbouring divisions share it,
                                // and the test above then passes over it when the second contour
                                // comes by.
                                src->dg[0] |= 4;
                                continue;
                            }
                            cree();
                            run.clear();
                        }
                        // Draws a run that lasts up to the end of the contour, which no failing
                        // segment has closed.
                        cree();
                    }
                } else {
                    journal += formatC("EmpRel '%s' Non trouve en E1/E2... du Graphique\n", lettre.c_str());
                }
            } else {
                std::string l = formatC("EmpRel '%s'='%s' : Existe déja en Autocad(XY=%.2f,%.2f)", lettre.c_str(),
                                        ref.c_str(), trouve->point[0], trouve->point[1]);
                if (d && d->attr_r) {
                    const CPoint3d pi = point_de(d->attr_r, 0);
                    // An existing label more than 150 units from the division may belong to
                    // another parcel. The user is warned, but the import goes on with that number.
                    if (std::hypot(trouve->point[0] - pi.x, trouve->point[1] - pi.y) > 150.0) {
                        l += " ***** A PLUS de 150 Metres";
                        sys::messageBox(0, l.c_str(), "Wyn", sys::MB_OK);
                    }
                }
                journal += l + "\n";
            }
            // Filled whether or not the label was already there, since the database makes its own
            // check for an existing row.
            NouvelleParcelle np;
            np.numero = n;
            np.surface = surf;
            if (d && d->attr_r) {
                const CPoint3d pa = point_de(d->attr_r, point_vide(d->attr_r, 1) ? 0 : 1);
                // Whole units only. If the division is not in the drawing, xy stays empty and the
                // new row takes over the mother's AXyCentro.
                np.xy = formatC("%.0f,%.0f", pa.x, pa.y);
            }
            nouvelles.push_back(np);
            if (s_export >= 0) {
                if (commune != derniere_commune || textes.empty()) {
                    const std::string entete_c = dmpc_entete_commune(commune, CommuneInsee(commune));
                    // Inserted at the front, so textes.front() is the text of the commune being
                    // treated. The commit step below relies on that when it adds the lines.
                    textes.insert(textes.begin(), {entete_c, entete_c + ";"});
                    derniere_commune = commune;
                }
                // No assignment for this part means no export line, and s_export does not grow. If
                // none of the parts has one, the mother is not marked as exported.
                const std::string affectation = AffectationReliquat(&c, releve.c_str());
                if (!affectation.empty()) {
                    ligne_export_dmpc le;
                    le.insee = CommuneInsee(commune);
                    le.section = c.section;
                    le.mere = numero_mere;
                    le.releve = releve;
                    le.nouveau = n;
                    le.affectation = affectation[0];
                    le.surface = surf;
                    le.dmpc_no = dmpc_no;
                    le.dmpc_date = dmpc_date;
                    le.emetteur1 = emetteur1;
                    le.emetteur2 = emetteur2;
                    le.emetteur_no = emetteur_no;
                    // The lines wait here until the transaction is committed; only then do they
                    // join the commune's text.
                    lignes.push_back(dmpc_ligne_export(le));
                    ++s_export;
                }
            }
        }
        // The database work of the centroid, all or nothing.
        std::string ajoutees;
        // Becomes true only after commitTrans has returned, so a commit that fails counts as
        // nothing written.
        bool ecrite = false;
        try {
            cn->beginTrans();
            try {
                // The write lock first, so that MAX(AIndex) stays ours.
                cn->execute("UPDATE PApport SET AIndex = AIndex WHERE AIndex = ?", nullptr, kTexte,
                            {db::Value(static_cast<int>(c.index_admin))});
                // Each new parcel is checked, inserted and given its land-use rows in turn, all
                // inside the same transaction.
                for (const NouvelleParcelle& np : nouvelles) {
                    const std::string n4 = formatC("%04d", np.numero);
                    db::Recordset existe = cn->execute(
                        "SELECT AIndex FROM PApport WHERE ACommune = ? AND ASect = ? AND ANParc = ?", nullptr, kTexte,
                        {db::Value(commune), db::Value(c.section), db::Value(n4)});
                    // The parcel was added by an earlier import or by hand. Skipping it allows the
                    // import to be run again without duplicating rows.
                    if (!existe.eof()) continue;
                    // The next index is one above the highest, so 812 gives 813, and an empty
                    // table starts at 1. It is read again for each parcel because the row inserted
                    // just before has raised the maximum.
                    long long index = 1;
                    {
                        db::Recordset mx = cn->execute("SELECT MAX(AIndex) FROM PApport", nullptr, kTexte);
                        if (!mx.eof() && !vide(mx.field(0).value())) index = entier(mx.field(0).value()) + 1;
                    }
                    std::string colonnes, places;
                    std::vector<db::Value> valeurs;
                    // Adds one column. Names, question marks and values grow together, so the nth
                    // mark always belongs to the nth column and value.
                    auto ajoute = [&](const std::string& nom, const db::Value& v) {
                        colonnes += (colonnes.empty() ? "" : ", ") + etat_crochets(nom);
                        places += places.empty() ? "?" : ", ?";
                        valeurs.push_back(v);
                    };
                    // The new row is a copy of the mother's except for the fields that must
                    // differ: index, area, number, mother and centroid point, with contour
                    // reference, flag and order set to 0. Columns that are null in the mother are
                    // left out of the INSERT, so they take the table's default.
                    for (const auto& [nom, v] : mere) {
                        const char* k = nom.c_str();
                        if (!strcasecmp(k, "AIndex")) ajoute(nom, db::Value(index));
                        else if (!strcasecmp(k, "ASurfCad")) ajoute(nom, db::Value(np.surface));
                        else if (!strcasecmp(k, "ANParc")) ajoute(nom, db::Value(n4));
                        else if (!strcasecmp(k, "ARefContour") || !strcasecmp(k, "ADrapeau") || !strcasecmp(k, "ANORDRE"))
                            ajoute(nom, db::Value(0));
                        else if (!strcasecmp(k, "AParcMere")) ajoute(nom, db::Value(numero_mere));
                        else if (!strcasecmp(k, "AXyCentro") && !np.xy.empty()) {
                            ajoute(nom, db::Value(np.xy));
                        } else if (!vide(v)) {
                            ajoute(nom, v);
                        }
                    }
                    cn->execute("INSERT INTO PApport (" + colonnes + ") VALUES (" + places + ")", nullptr, kTexte,
                                valeurs);
                    std::vector<std::pair<std::string, double>> natures;
                    {
                        // The land uses of the mother, largest first, read in a block of their own
                        // so that the recordset is released before the writes that follow.
                        db::Recordset z = cn->execute(
                            "SELECT ZANat, ZASurf FROM ZEVPapport WHERE ZANo = ? ORDER BY ZASurf DESC", nullptr, kTexte,
                            {db::Value(static_cast<int>(c.index_admin))});
                        for (; !z.eof(); z.moveNext()) natures.emplace_back(texte(z.field(0).value()), reel(z.field(1).value()));
                    }
                    // Clears rows that may remain under this index from a deleted parcel, which
                    // would otherwise be added to the new one's land uses.
                    cn->execute("DELETE FROM ZEVPapport WHERE ZANo = ?", nullptr, kTexte, {db::Value(index)});
                    for (const auto& [nature, zs] : natures) {
                        (void)zs;
                        // A nature beginning with "DP" is written as "S"; the others are copied
                        // unchanged.
                        const std::string nat = nature.compare(0, 2, "DP") == 0 ? "S" : nature;
                        // With a single nature the whole new area goes to it, cut to whole units,
                        // so 1234.87 gives 1234. With several, the division among them is not
                        // known, and each gets 0.
                        const double surface = natures.size() == 1 ? std::trunc(np.surface) : 0.0;
                        cn->execute("INSERT INTO ZEVPapport (ZANo, ZANat, ZASurf) VALUES (?, ?, ?)", nullptr, kTexte,
                                    {db::Value(index), db::Value(nat), db::Value(surface)});
                    }
                    ajoutees += formatC(" Parcelle %d %s %04d Ajoutée à ACCESS\n", commune, c.section, np.numero);
                }
                // Marks the mother as exported by the leading period, in the same transaction as
                // the rows, so that mark and rows are kept or lost together.
                if (s_export > 0)
                    cn->execute("UPDATE PApport SET ADmpcNo = ? WHERE AIndex = ?", nullptr, kTexte,
                                {db::Value("." + dmpc_no), db::Value(static_cast<int>(c.index_admin))});
                cn->commitTrans();
                ecrite = true;
            } catch (const db::Error& er) {
                Database::Erreur(er, "");
                // A rollback that fails in its turn is ignored, because the first error has
                // already been reported and there is nothing else to undo.
                try {
                    cn->rollbackTrans();
                } catch (const db::Error&) {
                }
            }
        } catch (const db::Error& er) {
            Database::Erreur(er, "");
        }
        if (ecrite) {
            journal += ajoutees;
            // When there are lines, the commune's text was created above, so front() exists and is
            // the right one.
            for (const std::string& l : lignes) textes.front().second += l;
        } else {
            // Nothing of this centroid reached the database: it is not
            // exported either (the next import takes it again).
            journal += formatC(" Parcelle %d %s&%s : rien écrit en ACCESS\n", commune, c.section, c.numero);
        }
        // DANUM.
        _UENT* attr_danum = attribut_tag(e->bloc, "DANUM");
        if (danum.empty()) {
            if (attr_danum && texte_de(attr_danum) && texte_de(attr_danum)[0]) {
                e_libere(&attr_danum);
                journal += " DANUM Mis à est Vide\n";
                e_smod(e->bloc);
            }
        } else {
            // A period at the end of the division's text locks its surface. The search for an
            // existing one keeps a second import from turning "E1." into "E1..".
            for (int k = 0; k < c.nb_divisions; ++k) {
                _UENT* a = c.divisions[k]->attr_r;
                if (a && texte_de(a) && !std::strchr(texte_de(a), '.')) pose_texte(a, std::string(texte_de(a)) + ".");
            }
            // The new DANUM attribute copies the place and style of the parcel attribute, so it
            // can be created only when the centroid has one.
            if (!attr_danum && c.attr_par) {
                attr_danum = e_ajoute(1, e->bloc);
                if (attr_danum) {
                    e_copie(attr_danum, c.attr_par, 0);
                    pose_tag(attr_danum, "DANUM");
                    // Flag bits of an attribute: 1 for invisible plus 8 for preset, so DANUM is
                    // stored in the block without showing in the drawing.
                    int16_t drapeaux = 9;
                    e_write(attr_danum, 70, &drapeaux);
                }
            }
            const size_t a = danum.find_first_not_of(' '), b = danum.find_last_not_of(' ');
            const std::string net = a == std::string::npos ? std::string() : danum.substr(a, b - a + 1);
            if (attr_danum) pose_texte(attr_danum, net);
            EffaceIRReliquats(&c, net.c_str());
            journal += " DANUM : " + danum + "\n";
            e_smod(e->bloc);
        }
    }
    c.Init();
    mprint("$L$");
    mprint(journal.c_str());
    const std::string dossier = dmpc_dossier_export(chtdef.m_Fichiers);
    // Each text starts with its header and ";", which are cut off because the header is passed
    // separately. The length test leaves out a commune for which hardly more than the header was
    // gathered.
    for (const auto& [entete_c, t] : textes)
        if (t.size() > 10) dmpc_ecrit_export(dossier, entete_c, std::string_view(t).substr(entete_c.size() + 1));
    progression(-1, nullptr);
    cad::prompt(u"\n");
    Montre();
}
