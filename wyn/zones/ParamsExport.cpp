/*
 * Runs an export from the choice of sources to the written result. Exporte loads the WAU tables,
 * then either clones entities of the current drawing or walks through source files, which are
 * merged into one database or treated one by one. Each database goes through Integre, OuvreSortie,
 * TraiteBase and FermeSortie, in that order, and derived exports override these steps. Counters,
 * report, error drawing and stop flag live in the object and are reset at the start of a run, so
 * one object serves one run at a time. The global source database changes along the way and is put
 * back at the end.
 */
#include "wyn/zones/ParamsExport.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fundal/system/DOS.h"
#include "platform/cad/Database.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"
#include "widgal/sort/CTri.h"
#include "widgal/tables/CEDynamique.h"
#include "widgal/tables/CTbl.h"
#include "wyn/cadastre/Parc.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Objets.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/styles/CWauElement.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Epuration.h"
#include "wyn/vectorbase/Gardes.h"
#include "wyn/vectorbase/Integration.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/SourceInteg.h"
#include "wyn/channels/CachesTables.h"
#include "wyn/drafting/Vues.h"
#include "wyn/zones/ExportNombres.h"
#include "wyn/zones/GestionZone.h"
#include "wyn/zones/NomSortie.h"
#include "fundal/console/console.h"
#include "platform/cad/Entity.h"
#include "platform/cad/Objects.h"

// A table set placed in jeu by other code stays with its owner, since libereWau frees just the set
// that ChargeWau loaded and the processing table.
CParamsExport::~CParamsExport()
{
    libereWau();
    delete parc;
}

void CParamsExport::libereWau()
{
    if (charge_) {
        // jeu may have been pointed at another set since the load, so it is cleared only when it
        // would be left dangling.
        if (jeu == charge_) jeu = nullptr;
        wau_detache(charge_);
        wau_libere(charge_);
        charge_ = nullptr;
    }
    delete traitements;
    traitements = nullptr;
}

cad::Database* CParamsExport::cible(int, const char* liste) { return CreeBase(nullptr, liste); }

void CParamsExport::Complete(size_t n)
{
    // Grows the set with empty texts and never shortens it.
    if (params.size() < n) params.resize(n);
}

int CParamsExport::TraiteEntite(_UENT* record, cad::Database*, int option)
{
    if (cible_erreur) {
        // Counted before the write and whatever its status, so the figure is that of entities sent
        // to the error drawing.
        ++marquees;
        EcritEntite(record, cible_erreur, option, nullptr);
    }
    return 1;
}

int CParamsExport::EcritEntite(_UENT* record, cad::Database* db, int, const char*)
{
    return e_make(record, db);
}

// The defaults let a run go through: 0 passes the test on OuvreSortie, while 0 from FermeSortie is
// not the 1 that allows the sources to be erased.
int CParamsExport::OuvreSortie(const char*) { return 0; }
int CParamsExport::FermeSortie(cad::Database*, const char*, int) { return 0; }
int CParamsExport::TraiteBase(cad::Database*, cad::Database*) { return 0; }

std::string CParamsExport::NomSortie(const char* source, const char* motif) const
{
    std::string src = source ? source : "";
    if (src.empty()) {
        std::u16string prefixe, nom;
        cad::getVarString(u"DWGPREFIX", prefixe);
        cad::getVarString(u"DWGNAME", nom);
        src = sys::fromUtf16(prefixe + nom);
    }
    // A set with fewer than six entries gives an empty pattern rather than an access past its end.
    const std::string m = motif ? std::string(motif) : (params.size() > 5 ? params[5] : std::string());
    const std::string resultat = nom_sortie_compose(src, m, version);
    DOS::CreateDir(DOS::GetPName(resultat.c_str(), "UR"), 1);
    return resultat;
}

// The first readable piece becomes the base and those after a "+" are inserted into it. "A+B,C"
// reads A, inserts B and stops at the comma. An empty piece is skipped, so "+B" makes B the base.
// The caller owns the result and must free it.
cad::Database* CParamsExport::CreeBase(const char*, const char* liste)
{
    if (!liste || !*liste) return db_nouvelle(true, true);
    cad::Database* base = nullptr;
    const std::string texte = liste;
    size_t debut = 0;
    for (;;) {
        const size_t fin = texte.find_first_of(",+", debut);
        std::string piece = texte.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut);
        // Whatever follows the '*' in the piece is ignored: the name comes from the current
        // drawing and entry 5 of the set.
        if (!piece.empty() && piece[0] == '*') piece = NomSortie(nullptr, nullptr);
        if (!piece.empty()) {
            if (!base) {
                base = db_nouvelle(false, true);
                if (!base || db_lit_dwg(base, piece.c_str(), 1, 0) != 0) {
                    sys::messageBox(0, "Impossible d'ouvrir le fichier : '" + piece + "' ", "Wyn",
                                    sys::MB_OK | sys::MB_ICONWARNING);
                    db_libere(&base);
                    // An unreadable first file is reported and replaced by a default database, so
                    // the remaining pieces still have something to be inserted into.
                    base = db_nouvelle(true, true);
                }
            } else {
                cad::Database* cote = db_nouvelle(false, true);
                if (cote && db_lit_dwg(cote, piece.c_str(), 1, 0) == 0) base->insert(cad::Matrix3d(), cote);
                db_libere(&cote);
            }
        }
        if (fin == std::string::npos || texte[fin] != '+') break;
        debut = fin + 1;
    }
    // A list with no usable piece, such as ",", ends up here with a default database.
    return base ? base : db_nouvelle(true, true);
}

int CParamsExport::ChargeWau()
{
    // The former set goes first, which also makes charge_ null; the test below then tells whether
    // this call loaded one.
    libereWau();
    if (traitement_wau && !table_wau.empty()) jeu = charge_ = wau_charge(table_wau.c_str());
    if (!charge_) return 0;
    // The key is the 38 bytes of type and cle, the value the 56 bytes that follow, so the table is
    // told "38,56". Changing the packed structure changes both constants and what is compared.
    traitements = new CTbl(1000, tri_CEDynamique_ASCII,
                           (std::to_string(ENTREE_TRAITEMENT_NOM) + "," + std::to_string(ENTREE_TRAITEMENT_VALEUR)).c_str());
    int numero = 0;
    for (int type : {2, 6, 7}) {
        CTbl* table = wau_table(jeu, type);
        if (!table || !table->tri) continue;
        for (void* r = table->tri->Next(TRI_DEBUT); r; r = table->tri->Next(r)) {
            auto* e = static_cast<CWauElement*>(r);
            if (!e->zones) continue;
            // The item looked up is the one of zone_defaut, so that field must be set before the
            // load.
            const char* user = wau_element_user(wau_cherche_item(e->zones, zone_defaut.c_str()));
            EntreeTraitement entree;
            if (!entree_traitement_lit(user, type, e->index, entree)) continue;
            // The number goes up only for accepted entries, so it also tells at the end whether
            // the table holds anything.
            traitements->Add(++numero, CEDynamique::Create(&entree, ENTREE_TRAITEMENT_NOM, ENTREE_TRAITEMENT_VALEUR));
        }
    }
    // Without an entry there is no processing table: the styles' own texts
    // and the default command apply.
    if (numero == 0) {
        delete traitements;
        traitements = nullptr;
    }
    return 1;
}

namespace {

// The export's databases are the run's own and freed after it: nobody
// undoes in them, and recording every erase and append of a large drawing
// would cost as much memory as the drawing itself.
cad::Database* sansAnnulation(cad::Database* db)
{
    // Null passes through, so the result of a failed creation can be handed over directly.
    if (db) db->disableUndoRecording(true);
    return db;
}

// A drawing file read into a new database (null when it cannot be read).
// A DXF is read with the editor's reactor told to ignore the import.
cad::Database* litFichier(const std::string& fichier)
{
    cad::Database* cote = db_nouvelle(false, true);
    if (!cote) return nullptr;
    const std::string ext = DOS::GetPName(fichier.c_str(), "E");
    bool lu;
    if (sys::equalsNoCase(ext, ".DXF")) {
        const int avant = drapeaux_marquage;
        drapeaux_marquage |= 0x10000;
        lu = cote->readDxf(fichier) == cad::eOk;
        // Only bit 0x10000 goes back to its earlier value; other bits changed while the file was
        // read are kept.
        drapeaux_marquage = (drapeaux_marquage & ~0x10000) | (avant & 0x10000);
    } else {
        lu = db_lit_dwg(cote, fichier.c_str(), 1, 0) == 0;
    }
    // A partly read database is not handed out; on success the caller owns it and must free it.
    if (!lu) db_libere(&cote);
    return cote;
}

void nonLisible(const std::string& fichier)
{
    sys::messageBox(0, "Fichier : '" + fichier + "' NON LISIBLE", "Wyn", sys::MB_OK | sys::MB_ICONWARNING);
}

}  // namespace

int CParamsExport::Exporte(const char* prototypes, const char* motif, const char* erreur)
{
    cad::Database* const sourceAvant = db_source();
    modele = prototypes ? prototypes : "";
    const std::string motifSortie = motif ? motif : "";
    const std::string cheminErreur = erreur ? erreur : "";
    ChargeWau();
    // The error drawing exists only when a path was given; without it TraiteEntite does nothing
    // and still returns 1.
    if (!cheminErreur.empty()) cible_erreur = sansAnnulation(db_nouvelle(true, true));
    erreurs = 0;
    marquees = 0;
    rapport.clear();
    abandon = 0;

    CSourceInteg source;
    cad::Database* base = nullptr;
    // Without usable data the run skips to the common end, which still saves the error drawing,
    // restores the source and returns 1.
    if (source.Prepare(mode_source, "\nEntités à Exporter ? :", nullptr) <= 0) {
        sys::messageBox(0, "Problème de données", "Wyn", sys::MB_OK | sys::MB_ICONWARNING);
    } else {
        std::string dernier;
        std::vector<cad::ObjectId> aEffacer;
        // These modes take entities of the current drawing in one go; the others go through a list
        // of files.
        if (std::strchr("AVCSE", mode_source)) {
            cad::Database* courante = db_courante();
            db_source_fixe(courante);
            if (!base) base = CreeBase(nullptr, modele.c_str());
            sansAnnulation(base);
            cad::IdMapping map;
            const bool clone = !source.ids.empty() &&
                               courante->wblockCloneObjects(source.ids, espace_id(1, base), map) == cad::eOk;
            // In mode 'E' the originals are noted for erasing only when the clone succeeded, and
            // they are erased further down once the output is closed.
            if (mode_source == 'E' && clone) aEffacer = source.ids;
        } else {
            // Decides between one output per source file and a single output holding them all.
            const bool parFichier = (DOS::TestJocker(motifSortie.c_str()) & 2) != 0;
            for (const char* f = source.FichierSuivant(); f && !abandon; f = source.FichierSuivant()) {
                const std::string fichier = f;
                dernier = fichier;
                // When files are merged the base is made once and kept from one file to the next.
                if (!base) base = CreeBase(nullptr, modele.c_str());
                if (!base) continue;
                // Here the file is read through channel 9 and its content made in the base,
                // instead of being opened as a drawing.
                if (mode_source == 'L') {
                    db_source_fixe(db_courante());
                    if (d_ropen(9, fichier.c_str(), nullptr) <= 0) {
                        nonLisible(fichier);
                        db_libere(&base);
                        continue;
                    }
                    tbl_cache_raz();
                    d_make(9, nullptr, base);
                    d_rclose(9);
                } else if (!parFichier) {
                    if (cad::Database* cote = litFichier(fichier)) {
                        base->insert(cad::Matrix3d(), cote);
                        db_libere(&cote);
                    }
                } else {
                    // With one output per file the base made above is not used. A prototype list
                    // of two characters or more gives a fresh base that the file is inserted into;
                    // otherwise the file itself becomes the base.
                    db_libere(&base);
                    if (modele.size() >= 2) {
                        base = CreeBase(nullptr, modele.c_str());
                        if (cad::Database* cote = litFichier(fichier)) {
                            base->insert(cad::Matrix3d(), cote);
                            db_libere(&cote);
                        }
                    } else {
                        base = litFichier(fichier);
                        if (!base) {
                            nonLisible(fichier);
                            continue;
                        }
                    }
                }
                // Repeated for each file because the base may just have been replaced by a new
                // database.
                sansAnnulation(base);
                if (parFichier) {
                    Integre(base);
                    if (OuvreSortie(fichier.c_str()) >= 0) {
                        TraiteBase(base, base);
                        FermeSortie(base, fichier.c_str(), -1);
                    }
                    // Leaves base null, so the block after the loop does not treat the last file a
                    // second time.
                    db_libere(&base);
                }
            }
        }
        if (base) {
            Integre(base);
            // For entities of the current drawing dernier is empty, which NomSortie takes as the
            // current drawing.
            if (OuvreSortie(dernier.c_str()) >= 0) {
                TraiteBase(base, base);
                // The sources go only once their copy is safely written.
                if (FermeSortie(base, dernier.c_str(), -1) == 1) {
                    for (const cad::ObjectId& id : aEffacer) {
                        cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Write);
                        if (e) e->erase();
                    }
                }
            }
            db_libere(&base);
        }
    }
    // Saved even when no entity was marked, so the path holds the result of the latest run.
    if (cible_erreur && !cheminErreur.empty()) a_dwg_sauve(cible_erreur, cheminErreur.c_str(), 0);
    db_libere(&cible_erreur);
    db_source_fixe(sourceAvant);

    if ((erreurs > 0 || marquees > 0) && !cheminErreur.empty()) {
        char texte[600];
        std::snprintf(texte, sizeof texte, "\n Attention il y a %d Erreurs ; Fichier : %s ", marquees,
                      cheminErreur.c_str());
        // Printed through "%s" because a path may contain a percent sign.
        _print("%s", texte);
        GestionZone* zones = gestionZone;
        if (!zones) {
            sys::messageBox(0, texte, "Wyn", sys::MB_OK);
        } else if (sys::messageBox(0, std::string(texte) + "\nCharger ce fichier en tant que Zone ?", "Wyn",
                                   sys::MB_YESNO | sys::MB_DEFBUTTON2) == sys::IDYES) {
            // The EXPERR zone of an earlier run is dropped before the new file is loaded, and
            // VideZone runs only if RetireZone found an entry.
            if (zones->RetireZone("EXPERR")) zones->VideZone("EXPERR");
            std::string fichier = cheminErreur, zone = "EXPERR";
            zones->ChargeZone(fichier, zone, 1, 1);
        }
    }
    if (!rapport.empty()) {
        mprint("$G$");
        mprint(rapport.c_str());
        _print("%s", rapport.c_str());
    }
    return 1;
}

int CParamsExport::Integre(cad::Database* db)
{
    vc_ptinit("");
    std::string nom = nom_projet;
    // For a title made of blanks alone the first erase removes everything, and the second then
    // works on an empty string.
    nom.erase(0, nom.find_first_not_of(" \t"));
    nom.erase(nom.find_last_not_of(" \t") + 1);
    if (nom.empty()) return 0;
    // These titles designate the project found by prj_cherche(0): its vectors are counted as they
    // stand, with no refill from db.
    if (nom.rfind("**", 0) == 0 || nom.rfind("(*", 0) == 0) {
        projet = prj_cherche(0);
        return projet ? vc_compte(projet, 0, 0) : 0;
    }
    projet = prj_cherche_nom(nom.c_str());
    if (!projet || !projet->integration) {
        sys::messageBox(0, "projet d'intégration invalide ", "Wyn", sys::MB_OK | sys::MB_ICONWARNING);
        projet = nullptr;
        return 0;
    }
    auto* appli = static_cast<Application*>(projet->integration);
    // The vectors of the previous database are released first; without this, each file would add
    // to those of the one before.
    va_libere(appli, 1);
    prj_origine_auto(projet, 0);
    int n = 0;
    if (!abandon && db) {
        std::vector<cad::ObjectId> ids;
        espace_ids(ids, 1, db);
        for (const cad::ObjectId& id : ids) {
            // A stop keeps the vectors integrated so far; they still go through vc_epure and are
            // counted.
            if (abandon) break;
            _UENT* r = record_de_id(id, 1);
            if (!r) continue;
            n += vc_integre_entite(r, appli);
            e_libere(&r);
        }
    }
    vc_epure(appli, 0, 5, 0x7FFFFFFF, 0);
    _print("\n%d Vecteurs Intégrés", n);
    return n;
}
