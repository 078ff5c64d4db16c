// Zones loaded from their files into the drawing, and emptied again.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "fundal/geodesy/CtesProj.h"
#include "fundal/settings/settings.h"
#include "fundal/state/fVar.h"
#include "fundal/system/DOS.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Entity.h"
#include "platform/cad/Objects.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/Commands.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/db/Database.h"
#include "widgal/db/MyRecordsetPtr.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/CanauxInternes.h"
#include "wyn/channels/Symboles.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Reacteurs.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Variables.h"
#include "wyn/zones/CKltAtl.h"
#include "wyn/zones/DListFich.h"
#include "wyn/zones/GestionZone.h"

namespace {

std::string majuscules(std::string s)
{
    // The cast to unsigned char keeps accented letters, which may be negative as char, from
    // reaching the conversion as negative numbers.
    for (char& c : s) c = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(c)));
    return s;
}

bool commencePar(const std::string& texte, const std::string& debut)
{
    return texte.size() >= debut.size() && sys::equalsNoCase(texte.substr(0, debut.size()), debut);
}

int boite(const std::string& texte, unsigned type)
{
    return sys::messageBox(0, texte, "Wyn", type);
}

// While a zone loads or empties: the marking of modified entities off and
// the vector base's "ZON" as they were on every way out; the process's zone
// prefix, which the channels' entities took meanwhile, back to the
// manager's current zone.
class Garde {
public:
    explicit Garde(GestionZone* g) : gestion_(g), marquage_(drapeaux_marquage)
    {
        // The marking has already been saved by the initialiser list, so it can be cleared here;
        // marquage() still gives the value from before.
        drapeaux_marquage = 0;
        std::memcpy(zon_, variables_generales.ZON, sizeof zon_);
        std::memcpy(prefixe_, vfVar.ZoneCourante, sizeof prefixe_);
    }
    ~Garde()
    {
        drapeaux_marquage = marquage_;
        std::memcpy(variables_generales.ZON, zon_, sizeof zon_);
        std::memcpy(vfVar.ZoneCourante, prefixe_, sizeof prefixe_);
        // This comes last, after the raw prefix is back, so that the manager's current zone has
        // the final word. A Garde made without a manager only puts the saved values back.
        if (gestion_) gestion_->FixeZoneCourante(gestion_->m_ZoneCourante);
    }
    Garde(const Garde&) = delete;
    Garde& operator=(const Garde&) = delete;
    int marquage() const { return marquage_; }

private:
    GestionZone* gestion_;
    int marquage_;
    // Both buffers take their size from the globals they copy, so the whole arrays are saved and
    // restored, bytes after the terminator included.
    char zon_[sizeof variables_generales.ZON];
    char prefixe_[sizeof vfVar.ZoneCourante];
};

// "ZON" and the prefix the entity records take, for the entities that the
// channels and the KLT reader make.
void zonePour(const std::string& zone)
{
    const std::string p = zone + "$";
    varmod_traite("ZON", cad::RTSTR, p.c_str());
    std::memset(vfVar.ZoneCourante, 0, sizeof vfVar.ZoneCourante);
    // For the zone "A12" the prefix is "A12$". The buffer was zeroed first and at most its size
    // less one is copied, so a long name is cut and the text stays terminated.
    std::memcpy(vfVar.ZoneCourante, p.data(), std::min(p.size(), sizeof vfVar.ZoneCourante - 1));
}

// Returns the identifiers as a list of their own, so callers can open, change or erase records
// while going through it. A table that cannot be opened gives an empty list.
std::vector<cad::ObjectId> idsTable(cad::Database* db, int genre)
{
    cad::ObjectPtr<cad::SymbolTable> t(db->symbolTableId(genre), cad::OpenMode::Read);
    return t ? t->recordIds() : std::vector<cad::ObjectId>();
}

std::string nomRecord(cad::ObjectId id)
{
    cad::ObjectPtr<cad::SymbolTableRecord> r(id, cad::OpenMode::Read);
    return r ? sys::fromUtf16(r->name()) : std::string();
}

// The folder quoted as one argument of a command line: the platform's rule
// doubles the backslashes before the closing quote.
std::string argument(const std::string& s)
{
    size_t fin = s.size();
    while (fin > 0 && s[fin - 1] == '\\') --fin;
    return "\"" + s + std::string(s.size() - fin, '\\') + "\"";
}

}  // namespace

// Reads one DXF, DWG or ATL file into the drawing as a zone and returns the number of entities.
// Only a result of at least 1 enters the zone in the table. The caller's fichier may come back
// changed, with an "A" added after ".DXF".
int GestionZone::ChargeZone(std::string& fichier, std::string& zone, int drapeaux, int rapport)
{
    // It must come before the first change of "ZON", since it restores what it finds at this point
    // on each return below.
    Garde garde(this);
    if (!m_ZoneCourante.empty()) varmod_traite("ZON", cad::RTSTR, (m_ZoneCourante + "$").c_str());
    std::string ext = majuscules(DOS::GetPName(fichier.c_str(), "E"));
    _print("\nCharge :'%s' ", fichier.c_str());
    cad::Database* dessin = db_courante(0);
    int n = 0;
    bool charger = true;
    // The title of a drawing read into a side database, taken there rather
    // than by reading the file a second time.
    std::string titre;
    bool titreLu = false;
    bool parBase = false;
    if (ext == ".DXF") {
        zonePour(zone);
        const int r = d_ropen(9 | 0x10000, fichier.c_str(), nullptr);
        // The value 0x10000 sends the file through a side database instead of the entity channel.
        // Another positive result is read directly by d_make; otherwise n stays 0 and the file is
        // reported as empty.
        if (r == 0x10000) {
            parBase = true;
        } else if (r > 0) {
            n = d_make(9, nullptr, nullptr);
            d_rclose(9);
        }
    } else if (ext == ".DWG") {
        parBase = true;
    } else if (ext != ".ATL") {
        if (rapport) boite("Extension \"" + ext + "\" non traitée", sys::MB_OK | sys::MB_ICONWARNING);
        charger = false;
    }
    if (parBase) {
        cad::Database* cote = db_nouvelle(false, true);
        bool lu = false;
        if (cote && ext == ".DWG") {
            lu = db_lit_dwg(cote, fichier.c_str(), 1, 0) == 0;
        } else if (cote) {
            drapeaux_marquage |= 0x10000;
            std::string pourquoi;
            lu = cote->readDxf(fichier, &pourquoi) == cad::eOk;
            if (!lu) _print("\n%s : %s", fichier.c_str(), pourquoi.c_str());
            // A DXF read through a side database is known from here on as ".DXFA". The tests on
            // ext are not affected, since the extension was taken before.
            fichier += "A";
            drapeaux_marquage &= ~0x10000;
        }
        if (!lu) {
            db_libere(&cote);
        } else {
            const bool xrefs = m_Options.size() > 2 && m_Options[2] == '1';
            double ratio = 1;
            if (xrefs) {
                const double a = cote->headerReal("$LTSCALE", 1), b = dessin ? dessin->headerReal("$LTSCALE", 1) : 1;
                // Ratio of the file's linetype scale to the drawing's: 50 in the file and 100 in
                // the drawing give 0.5. A zero on either side gives 1, which means no correction.
                ratio = a == 0 || b == 0 ? 1 : a / b;
                for (cad::ObjectId id : idsTable(cote, cad::kBlockTable)) {
                    cad::ObjectPtr<cad::BlockTableRecord> b(id, cad::OpenMode::Read);
                    if (!b || !b->isFromExternalReference()) continue;
                    const std::string nom = sys::fromUtf16(b->name()), chemin = sys::fromUtf16(b->pathName());
                    // Name and path are already copied, so the record is closed before the nested
                    // load starts.
                    b->close();
                    cad::ObjectId existant;
                    if (tbl_block_id(nom.c_str(), &existant, 0, dessin) == 0) continue;
                    std::string cherche = std::string(DOS::GetPName(fichier.c_str(), "UR"));
                    char trouve[260] = "";
                    if (DOS::Localise_fichier(trouve, chemin.c_str(), cherche.c_str(), 1)) {
                        DListFich liste(nullptr, nullptr, nullptr, nullptr);
                        liste.AjouteFichier(trouve);
                        // The referenced file becomes a zone of its own through ChargeFichiers,
                        // which calls ChargeZone again; its own external references are followed
                        // in the same way. The nested Garde puts back the state this call was
                        // using.
                        ChargeFichiers(&liste);
                        _print("\nXref :'%s' chargé en tant que Zone", trouve);
                    } else {
                        _print("Fichier XREF :'%s' Non trouvé >> Dessin non Chargé", chemin.c_str());
                    }
                }
            }
            int nettoyes = 0;
            if (m_Options.size() > 1 && m_Options[1] == '1') nettoyes += proxies_efface(cote, -1);
            if (m_FiltreXdata != "*") nettoyes += xdata_epure(cote, m_FiltreXdata.c_str());
            // After a cleaning, or whenever a filter is set, the model space is written to a fresh
            // database that replaces this one. If wblock fails, the load goes on with the database
            // already at hand.
            if (nettoyes || m_FiltreXdata != "*") {
                cad::Database* copie = nullptr;
                std::vector<cad::ObjectId> ids;
                {
                    cad::ObjectPtr<cad::BlockTableRecord> ms(cote->modelSpaceId(), cad::OpenMode::Read);
                    if (ms) ids = ms->entityIds();
                }
                if (cote->wblock(copie, ids, cad::Point3{0, 0, 0}) == cad::eOk && copie) {
                    db_libere(&cote);
                    cote = copie;
                }
            }
            const bool blocs = m_Options.size() > 3 && m_Options[3] == '1';
            const bool wau = m_Options.size() > 4 && m_Options[4] == '1';
            try {
                // This works on the side database before the insertion; the loop after it depends
                // on that order, since it looks for layers that already begin with the zone's
                // prefix.
                zone_prefixe_renomme(zone.c_str(), cote, blocs ? 0 : 2, nullptr, wau ? dessin : nullptr);
                // The zone's layers made in the drawing first, with what the
                // layer lookup gives new layers.
                if (wau && dessin) {
                    const std::string p = zone + "$";
                    for (cad::ObjectId id : idsTable(cote, cad::kLayerTable)) {
                        const std::string nom = nomRecord(id);
                        cad::ObjectId l;
                        if (commencePar(nom, p)) tbl_layer_id(nom.c_str(), &l, 1, dessin);
                    }
                }
            } catch (...) {
                _print("\n***** Erreur de chargement Zone %s \n", zone.c_str());
            }
            if (xrefs && ratio != 0 && ratio != 1) {
                for (cad::ObjectId sp : {cote->modelSpaceId(), cote->paperSpaceId()}) {
                    cad::ObjectPtr<cad::BlockTableRecord> b(sp, cad::OpenMode::Read);
                    const std::vector<cad::ObjectId> ids = b ? b->entityIds() : std::vector<cad::ObjectId>();
                    if (b) b->close();
                    for (cad::ObjectId id : ids) {
                        cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Write);
                        // The displayed scale is the entity's own times the drawing's. A file
                        // scale of 50 brought into a drawing with 100 needs the factor 0.5, as 0.5
                        // times 100 gives 50 again.
                        if (e && e->isKindOf(cad::Curve::desc())) e->setLinetypeScale(e->linetypeScale() * ratio);
                    }
                }
            }
            // The title has to be read before insere_dwg, which may clear the side database
            // pointer. It is limited to 199 characters, and an empty one gets a general text.
            titre = cb_titre(cote);
            if (titre.size() > 199) titre.resize(199);
            if (titre.empty()) titre = "Titre du Fichier ";
            titreLu = true;
            n = insere_dwg(&cote, 3, fichier.c_str(), zone.c_str());
            db_libere(&cote);
        }
    }
    if (ext == ".ATL") {
        zonePour(zone);
        // The converter object is made at the first ATL file and kept by the manager for later
        // ones; Ouvre closes what was still open.
        if (!m_pKltAtl) m_pKltAtl = std::make_unique<CKltAtl>();
        if (m_pKltAtl->Ouvre(fichier.c_str(), 0)) {
            n = m_pKltAtl->LitFichier();
            m_pKltAtl->Ferme(n);
        }
        _print("\nCharge le fichier ATLAS:'%s'", fichier.c_str());
    }
    // An extension that is not handled has had its own message, so it leaves before the one for an
    // empty file.
    if (!charger) return 0;
    if (n < 1) {
        if (rapport) boite("Fichier :" + fichier + " Vide", sys::MB_OK | sys::MB_ICONWARNING);
        return n;
    }
    // The title and the date are those of the file read (a ".DXFA" is the
    // ".DXF" on disk).
    std::string disque = fichier;
    // The added "A" is taken off for access to the disk only; the table entry further down keeps
    // fichier as it is.
    if (disque.size() > 5 && sys::equalsNoCase(disque.substr(disque.size() - 5), ".DXFA")) disque.pop_back();
    if (!titreLu) titre = DListFich::GetTitre(disque.c_str());
    std::string drap = "ALI0000";
    if (drapeaux & 2) drap[2] = 'L';
    std::string date;
    InfoFichier(date, disque);
    // An empty list is filled from the table before the new entry is added, so that the entry
    // joins the zones already recorded there.
    if (m_Zones.empty()) LitTable();
    m_Zones.push_back(zone_entree(fichier, zone, drap, titre, date, true));
    MajEtat(1);
    EcritTable();
    _print(" %d Entités crées", n);
    return n;
}

// Loads each file of the list as a zone with a name of its own and returns how many gave at least
// one entity. A null list opens the file dialog; a given list stays the caller's. Files already in
// the zone table are refused with a message.
int GestionZone::ChargeFichiers(DListFich* liste)
{
    std::unique_ptr<DListFich> propre;
    if (!liste) {
        std::string filtre = "AutoCad Dxf et Dwg et ..|*.dxf;*.dwg;*.ATL|";
        filtre += chtdef.m_bDwg ? "Fichiers DWG|*.DWG|Fich DXF|*.DXF|" : "Fich DXF|*.DXF|Fichiers DWG|*.DWG|";
        filtre += "Fich KLT|*.ATL|tous|*.*|||";
        const std::string dossier =
            m_DernierRep.size() >= 2 ? m_DernierRep : std::string(DOS::GetPName(chtdef.m_NomCht.c_str(), "UR"));
        propre = std::make_unique<DListFich>(nullptr, filtre.c_str(), dossier.c_str(), nullptr);
        propre->m_TypeCharge = 1;
        std::intptr_t r = propre->DoModal();
        // While m_Mode is set the dialog has closed only to be prepared again by SelectionMep and
        // shown once more; r keeps the result of the last showing.
        while (propre->m_Mode) {
            propre->SelectionMep();
            r = propre->DoModal();
        }
        if (r != 1) return 0;
        liste = propre.get();
    }
    const std::string projet = majuscules(DOS::GetPName(chtdef.m_NomCht.c_str(), "N"));
    const int avant = NombreZones();
    int charges = 0;
    liste->Rembobine();
    std::string chemin;
    for (int r; (r = liste->FichierSuivant(chemin)) != 0;) {
        if (r == 'f') continue;
        std::string fichier = majuscules(chemin);
        std::string e;
        if (!ChercheZone(e, fichier, 0).empty()) {
            boite("Fichier '" + fichier + "' déja chargé", sys::MB_OK | sys::MB_ICONWARNING);
            continue;
        }
        std::string nom = majuscules(DOS::GetPName(fichier.c_str(), "N"));
        // The name loses a leading project name, then all but A to Z, 0 to 9 and '$', and keeps
        // its last ten characters. With the project "LOT", "LOT-RUE_12" gives "RUE12";
        // "RUEDELAGARE12" gives "DELAGARE12".
        if (!projet.empty() && nom.compare(0, projet.size(), projet) == 0) nom = nom.substr(projet.size());
        nom.erase(std::remove_if(nom.begin(), nom.end(),
                                 [](char c) { return !((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$'); }),
                  nom.end());
        if (nom.size() > 10) nom = nom.substr(nom.size() - 10);
        auto utilise = [&](const std::string& z) {
            std::string x;
            return !ChercheZone(x, z, 1).empty();
        };
        // An empty name is kept while no zone has it. Once taken it becomes "A", so the loop
        // below, which writes to the last character, always has one.
        if (nom.empty() && utilise(nom)) nom = "A";
        for (char lettre = 'A'; utilise(nom);) {
            if (lettre > 'Z') {
                // The last character runs from 'A' to 'Z' first: "RUE12" gives "RUE1A", "RUE1B"
                // and so on. After "RUE1Z" the name is extended to "RUE1ZA" and the letters go on
                // from 'B'. Taking nine characters keeps the result within ten.
                nom = nom.substr(0, 9) + "A";
                lettre = 'B';
                continue;
            }
            nom.back() = lettre++;
        }
        if (ChargeZone(fichier, nom, liste->m_TypeCharge, 1) >= 1) {
            // The folder of the first file that loads is remembered and offered by the next
            // dialog.
            if (charges == 0) m_DernierRep = DOS::GetPName(fichier.c_str(), "UR");
            ++charges;
        }
    }
    // The view is fitted only when the drawing had no zone before, so that adding zones later does
    // not move the user's view.
    if (avant == 0 && charges >= 1) {
        cad::ResBuf* l = cad::rbAppend(cad::newRbString(cad::RTSTR, u"_ZOOM"), cad::newRbString(cad::RTSTR, u"_ex"));
        cad::commandList(l);
        cad::relRb(l);
    }
    _print("\nFin de chargement de Zone\n");
    return charges;
}

// Mode 1 opens the cadastre folder in the explorer; mode 2 loads the sheets around the centre of
// the view. Returns 0 when there is nothing to do, -1 without a connection, -2 when the query
// fails, else the number of sheets found, which may exceed the number loaded.
int GestionZone::ChargeCadastre(int mode)
{
    char dossier[5000] = "";
    if (DOS::Gets_ini("TAVIK", "GESULME", "LR", "DIRCADASTRE", dossier, sizeof dossier) < 2 ||
        std::strlen(dossier) < 2) {
        boite("Vous devez avoir initialiser les Champs [GESULME]:DIRCADASTRE dans TAVIK.INI",
              sys::MB_OK | sys::MB_ICONWARNING);
        return 0;
    }
    if (mode == 1) {
        std::string d = dossier;
        if (!d.empty() && (d.back() == '/' || d.back() == '\\')) d.pop_back();
        // One argument for the explorer: a quote in the folder could make
        // more of it.
        if (d.find('"') != std::string::npos) {
            boite("Vous devez avoir initialiser les Champs [GESULME]:DIRCADASTRE dans TAVIK.INI",
                  sys::MB_OK | sys::MB_ICONWARNING);
            return 0;
        }
        DOS::Shell(("explorer " + argument(d)).c_str(), 0);
        return 1;
    }
    char donnees[5000] = "";
    if (mode != 2 || DOS::Gets_ini("TAVIK", "GESULME", "LR", "DataCadastre", donnees, sizeof donnees) < 1 ||
        !donnees[0])
        return 0;
    // The projections must be ready before the view centre is converted by Lambert below.
    CtesProj::InitProjections(0);
    Database base;
    _ConnectionPtr c = base.OpenDB(donnees, 0, db::adUseClient);
    if (!c) return -1;
    double centre[3] = {0, 0, 0};
    getvar_point(u"VIEWCTR", centre);
    chtdef.Lambert(centre, nullptr, CtesProj::g_pProjDefGesulme, nullptr);
    // Rounds to two decimals: 1234.5678 becomes 1234.57. The comparisons in the query are strict,
    // so a centre exactly on the edge of a section does not select it.
    const double x = std::round(centre[0] * 100) / 100, y = std::round(centre[1] * 100) / 100;
    MyRecordsetPtr rs;
    if (rs.Open("SELECT * FROM MinMaxSections WHERE XMin < ? AND YMin < ? AND XMax > ? AND YMax > ?;", c,
                db::adCmdText, db::adOpenStatic, db::adLockReadOnly, {db::Value(x), db::Value(y), db::Value(x), db::Value(y)}) !=
        0)
        return -2;
    DListFich liste(nullptr, nullptr, nullptr, nullptr);
    int n = 0;
    for (; !rs.Eof(); rs.MoveNext()) {
        CString nom;
        rs.GetValue("NomFich", nom);
        // The two parts are joined as they are, with no separator added, so the setting has to end
        // with one unless the recorded name begins with it.
        const std::string f = std::string(dossier) + nom;
        if (nom.empty() || !sys::fileExists(f)) continue;
        liste.AjouteFichier(f.c_str());
        ++n;
    }
    rs.Close();
    if (n < 1) {
        boite("Pas de Feuilles Cadastre dans cette ZONE", sys::MB_OK | sys::MB_ICONINFORMATION);
        return 0;
    }
    const bool ouvert = isWindow();
    if (ouvert) MajListe(1);
    ChargeFichiers(&liste);
    if (ouvert) MajListe(0);
    return n;
}

// Erases the entities of a zone, then the image definitions, layers and blocks left over from it.
// "$" alone means the base drawing, that is the layers without '$'. Returns 0 when there is no
// prefix or no drawing, or when the user declines; else 1.
int GestionZone::VideZone(const std::string& p)
{
    if (p.empty()) return 0;
    std::string prefixe = p;
    if (prefixe.size() > 1 && prefixe.back() != '$') prefixe += '$';
    const bool base = prefixe.size() == 1;
    // No manager is given, so the end of this method restores the saved values without setting the
    // current zone again.
    Garde garde(nullptr);
    cad::Database* d = db_courante(0);
    if (!d) return 0;
    auto deLaZone = [&](const std::string& calque) {
        return base ? calque.find('$') == std::string::npos : commencePar(calque, prefixe);
    };
    // The zone's layers, unlocked; its entities are those on them (a sorted
    // vector: it is searched once per entity of the drawing).
    std::vector<cad::ObjectId> calques;
    for (cad::ObjectId id : idsTable(d, cad::kLayerTable)) {
        cad::ObjectPtr<cad::LayerTableRecord> l(id, cad::OpenMode::Read);
        if (!l || !deLaZone(sys::fromUtf16(l->name()))) continue;
        calques.push_back(id);
        if (l->isLocked()) {
            // The record is closed before it is opened for writing, since it cannot be opened that
            // way while a reader holds it. The unlocking is needed because entities on a locked
            // layer cannot be erased.
            l->close();
            cad::ObjectPtr<cad::LayerTableRecord> w(id, cad::OpenMode::Write);
            if (w) w->setIsLocked(false);
        }
    }
    // The binary search over the entities' layers requires this order.
    std::sort(calques.begin(), calques.end());
    std::vector<cad::ObjectId> notes;
    std::set<cad::ObjectId> imagesDedans, imagesDehors;
    int modifiees = 0;
    // The marks are counted only when the marking is on: only then is the
    // question asked.
    const bool marques = garde.marquage() & 1;
    {
        // The drawing walked from its end, the order of the erasures, which
        // go in one batch (one undo record for them all).
        std::vector<cad::ObjectId> ids;
        espace_ids(ids, 1, d);
        notes.reserve(ids.size());
        for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
            const cad::ObjectId id = *it;
            cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Read);
            if (!e) continue;
            const bool dedans = std::binary_search(calques.begin(), calques.end(), e->layerId());
            // Images are noted on both sides, so this has to stand before the test that skips
            // entities outside the zone.
            if (auto* img = cad::objectCast<cad::RasterImage>(e.get()))
                (dedans ? imagesDedans : imagesDehors).insert(img->imageDefId());
            if (!dedans) continue;
            e->close();
            notes.push_back(id);
            if (marques && (marque_lit(id) & 1)) ++modifiees;
        }
    }
    if (modifiees) {
        char q[300];
        std::snprintf(q, sizeof q, "Attention , Vous videz une Zone avec %d Entités modifiées\nContinuer quand Même ?",
                      modifiees);
        // "No" is the default button, and nothing has been erased yet when the question is put.
        if (boite(q, sys::MB_YESNO | sys::MB_ICONERROR | sys::MB_DEFBUTTON2) != sys::IDYES) return 0;
    }
    d->eraseObjects(notes);
    for (cad::ObjectId def : imagesDedans) {
        // A definition that an image outside the zone also uses must stay, or that image would
        // lose its source.
        if (def.isNull() || imagesDehors.count(def)) continue;
        cad::ObjectPtr<cad::Object> o(def, cad::OpenMode::Write);
        if (!o) continue;
        const cad::ObjectId dico = o->ownerId();
        o->close();
        cad::ObjectPtr<cad::Dictionary> di(dico, cad::OpenMode::Write);
        // The dictionary entry goes before the definition itself, so that no entry is left
        // pointing to an erased object.
        if (di) di->remove(def);
        cad::ObjectPtr<cad::Object> o2(def, cad::OpenMode::Write);
        if (o2) o2->erase();
    }
    if (!base) {
        auto purge = [&](int genre, const std::string& debut, bool xrefs) {
            std::vector<cad::ObjectId> ids;
            for (cad::ObjectId id : idsTable(d, genre)) {
                if (!commencePar(nomRecord(id), debut)) continue;
                if (!xrefs) {
                    cad::ObjectPtr<cad::BlockTableRecord> b(id, cad::OpenMode::Read);
                    if (!b || b->isFromExternalReference() || b->isFromOverlayReference()) continue;
                }
                ids.push_back(id);
            }
            // The loop after this erases what ids holds once purge has been through it, so the two
            // steps cannot change places.
            d->purge(ids);
            for (cad::ObjectId id : ids) {
                cad::ObjectPtr<cad::Object> o(id, cad::OpenMode::Write);
                if (o) o->erase();
            }
        };
        // Removing the layers depends on the first option character; the blocks are purged either
        // way. Passing true skips the test for external references, which applies to block records
        // only.
        if (!m_Options.empty() && m_Options[0] == '1') purge(cad::kLayerTable, prefixe, true);
        std::string bloc = prefixe;
        // Blocks carry the zone name with '|' instead of '$', so "A12$" is looked for as "A12|".
        // Blocks that are external references are left out.
        std::replace(bloc.begin(), bloc.end(), '$', '|');
        purge(cad::kBlockTable, bloc, false);
    }
    return 1;
}

void GestionZone::VideZones()
{
    if (!m_Liste.isWindow()) return;
    for (int i = m_Liste.nextItem(-1, ui::LVNI_SELECTED); i >= 0;) {
        const std::string fichier = m_Liste.itemText(i, 0), prefixe = m_Liste.itemText(i, 1) + "$";
        bool vide = false;
        // A state column beginning with 'C' asks for confirmation first. A refusal takes the empty
        // branch, leaves vide false and the row stays in the list.
        if (m_Liste.itemText(i, 5).rfind('C', 0) == 0 &&
            boite("Zone :'" + prefixe + "' Fichier :'" + fichier + "' Non SAUVEGARDéE \r\nLa VIDER quand même",
                  sys::MB_YESNO | sys::MB_ICONQUESTION | sys::MB_DEFBUTTON2) != sys::IDYES) {
        } else {
            _print("\nVide la Zone %s ; Fichier %s ", prefixe.c_str(), fichier.c_str());
            if (VideZone(prefixe) < 1) _print(" *** Zone Non Vidée ***");
            else vide = true;
        }
        if (vide) {
            m_Liste.deleteItem(i);
            // After a deletion the following rows move up by one, so the search resumes from the
            // row before: with row 3 deleted, the old row 4 is now 3 and is found from 2. For row
            // 0 it restarts at -1.
            i = m_Liste.nextItem(i - 1, ui::LVNI_SELECTED);
        } else {
            i = m_Liste.nextItem(i, ui::LVNI_SELECTED);
        }
    }
    _print("\n");
    MajListe(1);
}

// Empties the selected zones and loads them again from their files, after a warning whose default
// button is the second one, Cancel. Zone names and the read flag are carried over from the list.
void GestionZone::RechargeZones()
{
    if (boite("Les MODIFICATIONS que vous avez faite sur ces ZONES\r\ndepuis la derniere sauvegarde de zone seront "
              "PERDUES",
              sys::MB_OKCANCEL | sys::MB_ICONERROR | sys::MB_DEFBUTTON2) != sys::IDOK)
        return;
    struct Note {
        std::string fichier, zone;
        bool lecture;
    };
    // The rows are copied now because VideZones deletes them from the list. The copies are also
    // what ChargeZone needs, as it takes both strings by reference and may change the file name.
    std::vector<Note> notes;
    if (m_Liste.isWindow())
        for (int i = m_Liste.nextItem(-1, ui::LVNI_SELECTED); i >= 0; i = m_Liste.nextItem(i, ui::LVNI_SELECTED))
            notes.push_back({m_Liste.itemText(i, 0), m_Liste.itemText(i, 1), m_Liste.itemText(i, 5).rfind('L', 0) == 0});
    VideZones();
    // A row whose state began with 'L' is loaded with flag 2, so ChargeZone writes the 'L' into
    // its table entry again.
    for (Note& n : notes) ChargeZone(n.fichier, n.zone, n.lecture ? 2 : 0, 1);
    MajListe(0);
}
