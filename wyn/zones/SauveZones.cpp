// Zones written back to their files from the dialog's selected rows: the
// check that no other station wrote the file since it was read here, the
// output route of the file's format, and the entry brought up to date.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fundal/state/FundalSeg.h"
#include "fundal/system/DOS.h"
#include "platform/cad/Database.h"
#include "platform/cad/Objects.h"
#include "platform/cad/Entity.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/process.h"
#include "widgal/titres/TitreNTFS.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Objets.h"
#include "wyn/drafting/Vues.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Reacteurs.h"
#include "wyn/host/Wyn.h"
#include "wyn/styles/CWauLigne.h"
#include "wyn/styles/cartolgn.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/styles/wau_types.h"
#include "wyn/vectorbase/Dictionnaire.h"
#include "wyn/zones/CKltAtl.h"
#include "wyn/zones/GestionZone.h"

namespace {

std::string majuscules(std::string s)
{
    for (char& c : s) c = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(c)));
    return s;
}

// The last of dot, slash and backslash decides, so a dot in a folder name is not taken for an
// extension: "C:\a.b\plan" stays whole.
std::string sansExtension(const std::string& f)
{
    const size_t p = f.find_last_of(".\\/");
    return p != std::string::npos && f[p] == '.' ? f.substr(0, p) : f;
}

std::string extension(const std::string& f)
{
    const size_t p = f.find_last_of(".\\/");
    return p != std::string::npos && f[p] == '.' ? majuscules(f.substr(p)) : std::string();
}

int boite(const std::string& texte, unsigned type) { return sys::messageBox(0, texte, "Wyn", type); }

// The presence of the VEKFLAG key is the mark; its content is not read.
bool marquee(cad::ObjectId id)
{
    cad::ObjectPtr<cad::Object> o(id, cad::OpenMode::Read);
    if (!o || o->extensionDictionary().isNull()) return false;
    cad::ObjectPtr<cad::Dictionary> d(o->extensionDictionary(), cad::OpenMode::Read);
    cad::ObjectId x;
    return d && d->getAt(u"VEKFLAG", x) == cad::eOk;
}

// Seconds of the day of "HH:MM:SS" around the colon at p.
int secondes(const std::string& s, size_t p)
{
    // The text needs two characters before p and six from p on. "09:30:15" with p at 2 gives 32400
    // + 1800 + 15 = 34215.
    return std::atoi(s.substr(p - 2, 2).c_str()) * 3600 + std::atoi(s.substr(p + 1, 2).c_str()) * 60 +
           std::atoi(s.substr(p + 4, 2).c_str());
}

// A station name as the network message may take it.
bool stationValide(const std::string& s)
{
    // Letters, digits, '-' and '_' pass. The loop reads unsigned char because isalnum is undefined
    // for negative values.
    if (s.empty()) return false;
    for (unsigned char c : s)
        if (!(std::isalnum(c) || c == '-' || c == '_')) return false;
    return true;
}

// Atl writes through CKltAtl and DxfCanal through channel 9, entity by entity; Dwg and DxfAcad
// clone the whole zone into a new database that is then saved.
enum class Route { Atl, DxfAcad, Dwg, DxfCanal };

// The model space's entities in drawing order by zone: the upper-cased
// layer name up to its first "$" included, "" for the base drawing; in
// dictionnaires, sorted, those that have an extension dictionary (the
// only ones that can hold a mark).
std::map<std::string, std::vector<cad::ObjectId>> entitesParZone(cad::Database* db,
                                                                  std::vector<cad::ObjectId>& dictionnaires)
{
    std::map<std::string, std::vector<cad::ObjectId>> r;
    // Remembers the list each layer leads to, so a layer record is opened once however many
    // entities use it.
    std::map<cad::ObjectId, std::vector<cad::ObjectId>*> cles;
    std::vector<cad::ObjectId> ids;
    espace_ids(ids, 1, db);
    cad::ObjectId dernier;
    std::vector<cad::ObjectId>* zone = nullptr;
    for (cad::ObjectId id : ids) {
        cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Read);
        if (!e) continue;
        if (!e->extensionDictionary().isNull()) dictionnaires.push_back(id);
        const cad::ObjectId calque = e->layerId();
        // Neighbouring entities are often on the same layer, and the last answer then serves
        // without a search.
        if (!zone || calque != dernier) {
            auto c = cles.find(calque);
            if (c == cles.end()) {
                cad::ObjectPtr<cad::LayerTableRecord> l(calque, cad::OpenMode::Read);
                const std::string nom = l ? majuscules(sys::fromUtf16(l->name())) : std::string();
                const size_t d = nom.find('$');
                // "Plan$Murs" gives "PLAN$"; a layer without "$", or one that cannot be opened,
                // gives "" and so joins the base drawing.
                const std::string cle = d == std::string::npos ? std::string() : nom.substr(0, d + 1);
                // The address of the list can be kept because a std::map does not move its
                // elements when others are added.
                c = cles.emplace(calque, &r[cle]).first;
            }
            dernier = calque;
            zone = c->second;
        }
        zone->push_back(id);
    }
    // Sorted for the binary_search in SauveZones.
    std::sort(dictionnaires.begin(), dictionnaires.end());
    return r;
}

}  // namespace

// Takes the selected rows in turn. Each one is refused if locked or read-only, compared with the
// file on disk, given an output route, written, then brought up to date. The entity marks and the
// row's state, date and path change only after a write that ended without an error message, so a
// failed zone can be saved again. One row's failure does not stop the others.
void GestionZone::SauveZones()
{
    MajListe(1);
    const std::string extDefaut = majuscules(d_ext_defaut() ? d_ext_defaut() : "");
    const int marquage = drapeaux_marquage;
    // The marking flags stay at zero during the whole save and get their value back on the last
    // line, so a return added in between would leave them off.
    drapeaux_marquage = 0;
    int sauvees = 0, refusees = 0;
    const std::string poste = DOS::ComputerName() ? DOS::ComputerName() : "";
    std::vector<int> lignes;
    // The rows are listed beforehand because the loop itself changes the selection when a save
    // fails.
    for (int i = m_Liste.nextItem(-1, ui::LVNI_SELECTED); i >= 0; i = m_Liste.nextItem(i, ui::LVNI_SELECTED))
        lignes.push_back(i);
    // Filled when the first row reaches the writing stage, then shared by the following ones, so
    // the model space is walked once however many zones are saved.
    std::optional<std::map<std::string, std::vector<cad::ObjectId>>> parZone;
    std::vector<cad::ObjectId> dictionnaires;
    for (int i : lignes) {
        std::string fichier = m_Liste.itemText(i, 0);
        const std::string zone = m_Liste.itemText(i, 1), prefixe = zone + "$";
        const std::string titre = m_Liste.itemText(i, 9);
        if (m_Liste.itemText(i, 4).rfind('0', 0) == 0 || m_Liste.itemText(i, 5).rfind('L', 0) == 0) {
            beep_erreur();
            // The literals are cut after \xE9 because the hex escape would otherwise take the "e"
            // that follows as one more digit.
            _print(m_Liste.itemText(i, 4).rfind('0', 0) == 0
                       ? "\nZone:'%s' Fichier :'%s' NON SAUVEGARDE (V\xE9rouill\xE9" "e)"
                       : "\nZone:'%s' Fichier :'%s' NON SAUVEGARDE (Lecture)",
                   prefixe.c_str(), fichier.c_str());
            ++refusees;
            continue;
        }
        // Another station may have written the file since it was read here.
        const std::string ext = extension(fichier);
        // "C:\P\A.DWG" is looked up as "C:\P\A.D*", so that a more recent DXF beside the DWG is
        // noticed too: InfoFichier keeps the newest match.
        const std::string motif = ext == ".DWG" || ext == ".DXF" ? sansExtension(fichier) + ".D*" : fichier;
        std::string disque, cheminDisque;
        InfoFichier(disque, motif, &cheminDisque);
        // The full text is kept for the question below, since the comparison may cut the time out
        // of the other.
        const std::string disqueLu = disque;
        std::string lu = m_Liste.itemText(i, 7) + m_Liste.itemText(i, 8);
        const size_t p = lu.find(':');
        // The test is on the disk time being less than 60 seconds after the one read: for
        // 09:30:15, 09:31:14 passes and 09:31:15 does not. An earlier disk time passes as well.
        if (p != std::string::npos && p > 1 && p + 6 <= lu.size() && disque.size() >= p + 6 && disque[p] == ':' &&
            secondes(disque, p) < secondes(lu, p) + 60) {
            // Within a minute: the date and the size decide.
            lu.erase(p - 3, 9);
            disque.erase(p - 3, 9);
        }
        // A row with no recorded date, or a file no longer on disk, gives a short text and skips
        // the question.
        if (lu.size() > 10 && disque.size() > 10 && lu != disque) {
            std::string auteur;
            char* textes[4] = {};
            if (GetTitreNTFS(cheminDisque.c_str(), textes) == 0 && textes[3]) auteur = textes[3];
            // The texts are released with free whether or not the call succeeded; those not filled
            // are null, which free accepts.
            for (char* t : textes) std::free(t);
            std::string ecrivain = auteur.empty() ? "INCONNU" : auteur;
            const bool ici = !auteur.empty() && sys::equalsNoCase(auteur, poste);
            char q[2000];
            std::snprintf(q, sizeof q,
                          "Fichier %s Lu \xE0 %s \r\nModifi\xE9/Sauvegard\xE9 par :'%s' \xE0 '%s'\r\n\r\nLE "
                          "SAUVEGARDER QUAND MEME ?",
                          fichier.c_str(), (m_Liste.itemText(i, 7) + m_Liste.itemText(i, 8)).c_str(),
                          ici ? "votre poste" : ecrivain.c_str(), disqueLu.c_str());
            // The default button is No, and a refusal here leaves the file and the row as they are
            // without counting in refusees.
            if (boite(q, sys::MB_YESNO | sys::MB_ICONERROR | sys::MB_DEFBUTTON2) != sys::IDYES) continue;
            if (!ici) {
                const std::string dossier = std::string(pvg ? pvg->DirRef : "") + "Zones_Ecrasee\\";
                const std::string nom = DOS::GetPName(fichier.c_str(), "N");
                // The file about to be overwritten is copied under a name that tells who wrote it
                // and who replaces it: PLAN written by PC1 and saved by PC2 gives
                // "PLAN__PC1__PC2__.DWG". An unknown writer appears as INCONNU.
                const std::string copie = dossier + nom + "__" + ecrivain + "__" + poste + "__" + extension(cheminDisque);
                if (sys::createDirectories(dossier)) sys::copyFile(cheminDisque, copie, true);
                char texte[1000];
                std::snprintf(texte, sizeof texte,
                              "Attention La Zone '%s' que vous avez Sauvegard\xE9" "e Vient d'\xEAtre \xE9" "cars\xE9" "e "
                              "par un autre poste",
                              fichier.c_str());
                // One argument each, no interpreter: neither can change
                // what runs.
                if (stationValide(ecrivain))
                    sys::startProcess({"net", "send", ecrivain, texte}, {}, sys::START_DETACHED);
                else
                    _print("\nPoste '%s' : nom refus\xE9 pour le message r\xE9seau", ecrivain.c_str());
            }
        }

        // DWG is the fallback: "A.DXF" is written as "A.DWG" unless the default extension is
        // ".DXF". An ".ATL" file keeps its path, and ".DXFA" is written to a file ending in
        // ".DXF".
        Route route = Route::Dwg;
        std::string ecrit = sansExtension(fichier) + ".DWG";
        if (ext == ".ATL") route = Route::Atl, ecrit = fichier;
        else if (ext == ".DXFA") route = Route::DxfAcad, ecrit = sansExtension(fichier) + ".DXF";
        else if (extDefaut == ".DXF" && ext != ".DWG") route = Route::DxfCanal, ecrit = fichier;
        _print("\nsauve Fichier :'%s' ", fichier.c_str());

        // The zone's entities, from the one walk of the model space.
        if (!parZone) parZone = entitesParZone(Dessin(), dictionnaires);
        // The base drawing has an empty zone name, so its prefix is the lone "$" and its key "". A
        // zone without entities gets an empty list here and ends in the failure branch with n at
        // 0.
        const std::vector<cad::ObjectId>& ids = (*parZone)[prefixe.size() < 2 ? std::string() : majuscules(prefixe)];
        std::vector<cad::ObjectId> aNettoyer;
        std::vector<cad::ObjectId> notes;
        int n = 0;
        std::string message;
        bool canalOuvert = false, atlOuvert = false;
        try {
            for (cad::ObjectId id : ids) {
                // The marks go only once the file is written and checked.
                if (std::binary_search(dictionnaires.begin(), dictionnaires.end(), id) && marquee(id))
                    aNettoyer.push_back(id);
                if (route == Route::Dwg || route == Route::DxfAcad) {
                    // These two routes only collect here; the clone after the loop takes all the
                    // entities in one call.
                    notes.push_back(id);
                    ++n;
                    continue;
                }
                // The file is opened at the first entity, so an empty zone never touches the
                // existing one.
                if (route == Route::DxfCanal && !canalOuvert) {
                    char t[4] = "";
                    if (d_wopen(9, fichier.c_str(), "B  B   ", t, 0) < 1) {
                        char m[800];
                        std::snprintf(m, sizeof m,
                                      "**** Impossible d'ouvrir le fichier \"%s\" en ecriture ;Zone non "
                                      "sauvegard\xE9" "e****",
                                      fichier.c_str());
                        message = m;
                        break;
                    }
                    canalOuvert = true;
                }
                if (route == Route::Atl && !atlOuvert) {
                    // Made at the first ATL zone and kept by the manager for the next ones.
                    if (!m_pKltAtl) m_pKltAtl = std::make_unique<CKltAtl>();
                    atlOuvert = m_pKltAtl->Ouvre(fichier.c_str(), 1) == 1;
                    if (!atlOuvert) {
                        message = "Zone Vide ou fichier " + fichier + " Non sauvegard\xE9(e) corectement";
                        break;
                    }
                }
                cad::AdsName nom;
                if (cad::getAdsName(nom, id) != cad::eOk) continue;
                _UENT* r = AutoCAD_lit_e_s(nullptr, nom, 1);
                if (!r) continue;
                const char* d = std::strchr(r->e.calque, '$');
                // The zone prefix comes off the layer name in the record: "PLAN$MURS" is written
                // as "MURS". The two areas overlap, hence memmove, and the extra byte carries the
                // terminator.
                if (d) std::memmove(r->e.calque, d + 1, std::strlen(d + 1) + 1);
                if (route == Route::DxfCanal) {
                    // A failed write throws the count far below zero, so the tests on n > 0 below
                    // treat the whole file as failed.
                    if (d_putes(r, 9) < 1) n = -1000000;
                    else ++n;
                } else {
                    n += m_pKltAtl->EcritEntite(r);
                }
                e_libere(&r);
            }
            bool verifie = true;
            if (atlOuvert) verifie = m_pKltAtl->Ferme(1) == 1;
            // With nothing written or a failed write the channel is closed with 1, as in the
            // exception handler, and the zone counts as not verified.
            if (canalOuvert) verifie = d_wclose(9, n > 0 ? 0 : 1) == 1 && n > 0;
            if (!verifie && message.empty() && n > 0)
                message = "Zone Vide ou fichier " + fichier + " Non sauvegard\xE9(e) corectement";
            if ((route == Route::Dwg || route == Route::DxfAcad) && n > 0 && message.empty()) {
                // Written then dropped: nothing can undo in it.
                auto db = std::make_unique<cad::Database>(true, true);
                db->disableUndoRecording(true);
                cad::IdMapping map;
                // The clone keeps the entities of the open drawing as they are; the renaming and
                // layer changes below act on the new database.
                if (Dessin()->wblockCloneObjects(notes, db->modelSpaceId(), map) != cad::eOk) {
                    message = "***** Probleme avec wblockCloneObjects ; fichier :" + ecrit + " *******";
                    dpri(":%s!", ecrit.c_str());
                } else {
                    Dicwvar("RURAZOVAR", "TITRE", titre.c_str(), db.get());
                    zone_prefixe_renomme(nullptr, db.get(), m_Options.size() > 3 && m_Options[3] == '1' ? 0 : 2,
                                         nullptr, nullptr);
                    // The fifth option turns on and thaws the layers of the copy and gives them
                    // the colours of the carto table, leaving the layers on screen alone.
                    if (m_Options.size() > 4 && m_Options[4] == '1') {
                        cad::ObjectPtr<cad::LayerTable> t(db->layerTableId(), cad::OpenMode::Read);
                        for (cad::ObjectId lid : t ? t->recordIds() : std::vector<cad::ObjectId>()) {
                            cad::ObjectPtr<cad::LayerTableRecord> l(lid, cad::OpenMode::Write);
                            if (!l) continue;
                            l->setIsOff(false);
                            l->setIsFrozen(false);
                            if (dialcarto_ecran && dialcarto_ecran->jeu) {
                                cartolgn c(dialcarto_ecran);
                                const std::string nomCalque = sys::fromUtf16(l->name());
                                if (CWauElement* e = c.trouve_ligne(nomCalque.c_str(), nullptr, WAU_LIGNE)) {
                                    const auto* w = static_cast<const CWauLigne*>(static_cast<const CElement*>(e));
                                    // A colour is written only when the table defines one and it
                                    // differs from the layer's own.
                                    if (w->couleur >= 0 && w->couleur != INDICE_VIDE && w->couleur != l->colorIndex())
                                        l->setColorIndex(w->couleur);
                                }
                            }
                        }
                    }
                    db_limites_maj(db.get());
                    const int es = a_dwg_sauve_version(db.get(), ecrit.c_str(), route == Route::DxfAcad ? 2 : 0);
                    if (es != cad::eOk) {
                        char m[800];
                        std::snprintf(m, sizeof m,
                                      "Probleme de sauvegarde du fichier :%s ; errStatus=%d (Noter l'erreur pour "
                                      "VORMANEL) ",
                                      ecrit.c_str(), es);
                        message = m;
                    } else if (route == Route::Dwg) {
                        // Once the DWG is written, a DXF of the same name would be an outdated
                        // double that the ".D*" search could still find, so it is deleted.
                        const std::string dxf = sansExtension(fichier) + ".DXF";
                        if (sys::fileExists(dxf)) sys::deleteFile(dxf);
                        fichier = ecrit;
                    }
                }
            }
        } catch (...) {
            dpri("\ncerr");
            message = "******* Probleme erreure Traped ; fichier :" + ecrit + " ******** ";
            // Frees channel 9 for the rows that follow, since the loop goes on after an exception.
            if (canalOuvert) d_wclose(9, 1);
        }
        // Both conditions are needed: an empty zone has no message, and a failed clone or save
        // leaves n above zero.
        if (n > 0 && message.empty()) {
            for (cad::ObjectId id : aNettoyer) marque_efface(id);
            if (m_Liste.itemText(i, 5).rfind('C', 0) == 0) m_Liste.setItemText(i, 5, "I");
            _print(";%d Entit\xE9s SAUVEGARDE", n);
            // The title is stored before the date is read back, so the row holds the date the file
            // ends up with.
            SetTitreNTFS(fichier.c_str(), titre.c_str(), nullptr, nullptr);
            std::string info;
            // Asked for the exact file this time; the result becomes the reference for the next
            // check against other stations.
            InfoFichier(info, fichier);
            if (!info.empty()) {
                m_Liste.setItemText(i, 7, info.substr(0, 19));
                m_Liste.setItemText(i, 8, info.size() > 19 ? info.substr(19) : std::string());
            }
            m_Liste.setItemText(i, 0, fichier);
            ++sauvees;
        } else {
            boite(message.empty() ? "Zone Vide ou fichier " + fichier + " Non sauvegard\xE9(e) corectement" : message,
                  sys::MB_OK | sys::MB_ICONWARNING);
            _print(" Zone Vide ou Non sauvegard\xE9(e) corectement ");
            beep_erreur();
            // Selects the failed row again so that the user can see it and start another save.
            m_Liste.setItemState(i, 0, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
        }
    }
    _print("\n%d Zones SAUVEGARDEES\n", sauvees);
    if (refusees) {
        char m[200];
        std::snprintf(m, sizeof m, "%d Zones en Lecture seulle non Sauvegard\xE9" "es", refusees);
        boite(m, sys::MB_OK | sys::MB_ICONERROR);
    }
    MajListe(1);
    drapeaux_marquage = marquage;
}
