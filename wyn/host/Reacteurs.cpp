/*
 * Reacts to what the CAD host reports about drawings, saves, commands and LISP, and keeps the
 * plug-in's shared state in step with it. An opening takes two steps, dessinOuvert then
 * finOuverture, and the second does nothing unless the first has set db_dessin_courant to the same
 * database. A save is bracketed: beginSave suspends the marking of entities, and saveComplete or
 * abortSave puts it back. Between saves, objectModified marks changed entities through marque_lit
 * and marque_ecrit. The free functions near the end attach the reactors and detach them before
 * deleting them.
 */
#include "wyn/host/Reacteurs.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>

#include "fundal/console/console.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/state/fVar.h"
#include "fundal/strings/NumText.h"
#include "fundal/system/DOS.h"
#include "platform/cad/Application.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/Objects.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/channels/CachesTables.h"
#include "wyn/drafting/Curseur.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/EnvoiMenus.h"
#include "wyn/host/Saisie.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"

myeditreact* editeur_reacteur = nullptr;
cad::Database* db_dessin_courant = nullptr;
int niveau_lisp = 0;
int profondeur_commandes = 0;
int commande_en_cours = 0;
int mode_extend = 0;

namespace {

// The SRETOK command's keyboard hook removed.
void sretok_libere()
{
    hook_clavier* h = hook_sretok;
    if (!h) return;
    hook_clavier_libere(h);
    delete h;
}

// One reactor object serves every database in g_dbSurveillees, so it must be detached from all of
// them before it is deleted.
MyAcDbReactor* g_dbReacteur = nullptr;
// The databases it watches: each document's, from its load to its end.
std::vector<cad::Database*> g_dbSurveillees;
// Names of the drawings opened before they were the working database.
std::map<const cad::Database*, std::string> g_nomsOuverture;

// The three parts joined again in this order give the path back unchanged.
struct Morceaux {
    std::string dossier;  // drive and folder, with the last '\'
    std::string nom;
    std::string extension;  // with its dot
};

// Cuts after the last separator, or after the colon when there is a drive but no folder, then at
// the last dot of what remains. "C:\TRAV\A.B.DWG" gives "C:\TRAV\", "A.B" and ".DWG"; "C:PLAN"
// gives "C:", "PLAN" and an empty extension. A dot in a folder name is not taken for an extension,
// since the dot is sought after the folder is cut off.
Morceaux decoupe(const std::string& chemin)
{
    Morceaux m;
    const size_t barre = chemin.find_last_of("\\/");
    const size_t debutNom = barre == std::string::npos ? (chemin.size() > 1 && chemin[1] == ':' ? 2 : 0) : barre + 1;
    m.dossier = chemin.substr(0, debutNom);
    const std::string reste = chemin.substr(debutNom);
    const size_t point = reste.rfind('.');
    m.nom = reste.substr(0, point);
    if (point != std::string::npos) m.extension = reste.substr(point);
    return m;
}

// Compares the start of the path with the folder, without regard to case, so deeper folders match
// too. The comparison is by characters: the folder needs its last separator to stand for a whole
// folder name. A null or empty folder matches nothing.
bool sousDossier(const std::string& chemin, const char* dossier)
{
    if (!dossier || !*dossier) return false;
    const size_t n = std::strlen(dossier);
    return chemin.size() >= n && sys::equalsNoCase(std::string_view(chemin).substr(0, n), dossier);
}

// Both texts are put in capitals by the code page 1252 rules before the search, so accented
// letters match as well. The word must not be null.
bool contientSansCasse(const std::string& texte, const char* mot)
{
    std::string t = texte, m = mot;
    for (char& c : t) c = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(c)));
    for (char& c : m) c = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(c)));
    return t.find(m) != std::string::npos;
}

std::string nomEtroit(const char16_t* nom)
{
    return nom ? sys::fromUtf16(nom) : std::string();
}

// The drawing link's two parts.
std::vector<std::string> lien(cad::Database* db)
{
    // "PLAN.DWG;C:\P\X.CHT" gives two parts, the drawing then the project. A missing link gives
    // none, and "A;" gives "A" and an empty part, so callers test both the count and the length
    // before they use a part.
    const std::string texte = Dicrvar("autocad", "sauveg", db);
    std::vector<std::string> parts;
    if (texte.empty()) return parts;
    size_t debut = 0;
    for (;;) {
        const size_t pv = texte.find(';', debut);
        parts.push_back(texte.substr(debut, pv - debut));
        if (pv == std::string::npos) break;
        debut = pv + 1;
    }
    return parts;
}

// Saves the working drawing as NAME.DWG of the working folder, NAME being
// the name given cut at its "$"; asks first when that drawing exists.
void restaure(cad::Database* db, std::string nom)
{
    // The name is cut at its first "$": "PLAN$3" becomes "PLAN". A name that starts with "$"
    // becomes empty and nothing is saved.
    nom = nom.substr(0, nom.find('$'));
    if (nom.empty() || !dossier_travail) return;
    const std::string cible = std::string(dossier_travail) + nom + ".DWG";
    if (sys::fileExists(cible)) {
        const std::string question = "Le dessin " + cible +
                                     " existe : le remplacer par la copie de sauvegarde ouverte ?";
        if (sys::messageBox(0, question, "Restauration",
                            sys::MB_YESNO | sys::MB_ICONQUESTION | sys::MB_DEFBUTTON2) != sys::IDYES)
            return;
    }
    // Bit 1 is up for the length of this save, so that saveComplete neither archives the restored
    // drawing nor copies it beside the project.
    editeur_reacteur->drapeaux |= 1;
    a_dwg_sauve_version(db, cible.c_str(), 0);
    editeur_reacteur->drapeaux &= ~1;
}

void traceCommande(const char16_t* format, const char16_t* nom)
{
    wyn_trace.trace(format, nom ? nom : u"");
}

}  // namespace

myeditreact::~myeditreact()
{
    if (trace_console()) _print("\nmyeditreact::~myeditreact");
    // The keyboard hook must not outlive the reactor, whose command handlers are what normally
    // frees it.
    sretok_libere();
    if (trace_console()) _print("\nmyeditreact::~myeditreact FIN");
}

void myeditreact::dwgFileOpened(cad::Database* db, const char16_t* fileName)
{
    const std::string nom = nomEtroit(fileName);
    // Bit 4 stops the handler just for a named drawing; a call without a name goes on to
    // dessinOuvert even then.
    if (!nom.empty() && (drapeaux & 4)) return;
    if (!nom.empty() && db != cad::workingDatabase()) {
        g_nomsOuverture[db] = nom;  // run at the document's load
        return;
    }
    dessinOuvert(db, nom);
}

// First step of an opening. It makes db the current drawing's database, which finOuverture checks,
// and loads the project and then the carto data.
void myeditreact::dessinOuvert(cad::Database* db, const std::string&)
{
    db_courante_fixe(cad::workingDatabase());
    sd_ini(0, 0);
    db_dessin_courant = db;
    // traite describes a single database, traite_db. Its bits start again from 0 when another
    // database comes in, or the steps done for the previous one would count for this one.
    if (traite_db != db) traite = 0;
    traite_db = db;
    // Set before the loading, so the step counts as done even if the loading throws. The exception
    // stops here and does not reach the host; if the project load throws, carto_charge is skipped.
    traite |= 1;
    try {
        if (!(drapeaux & 8)) dessin_projet_recharge(db);
        carto_charge();
    } catch (...) {
    }
}

void myeditreact::endDwgOpen(const char16_t* fileName, cad::Database* db)
{
    const std::string nom = nomEtroit(fileName);
    if (!nom.empty() && db && db != cad::workingDatabase()) {
        g_nomsOuverture[db] = nom;
        return;
    }
    // From here on the working database is used and not db, which may be null.
    finOuverture(cad::workingDatabase(), nom);
}

// Second step of an opening: looks at the file name to see whether the drawing is a backup, one
// with "$" in its name, and if so offers to restore it. Without a name it just records that the
// step was done.
void myeditreact::finOuverture(cad::Database* db, const std::string& nom)
{
    if (trace_console()) _print("\nmyeditreact::endDwgOpen");
    // dessinOuvert must have run for this same database, as it is what sets db_dessin_courant.
    if ((drapeaux & 4) || !db || db != db_dessin_courant) return;
    try {
        if (traite_db != db) traite = 0;
        traite_db = db;
        traite |= 2;
        std::vector<std::string> l = lien(db);
        if (!nom.empty()) {
            const Morceaux m = decoupe(nom);
            if (m.nom.find('$') != std::string::npos) {
                // A backup lying in the working folder itself is restored under its own name:
                // PLAN$2.DWG there becomes PLAN.DWG. The word "autosauve" anywhere in the path
                // sends it to the other branch, where the link recorded in the drawing decides.
                if (!contientSansCasse(nom, "autosauve") && sousDossier(m.dossier, dossier_travail)) {
                    restaure(db, m.nom);
                } else {
                    dessin_projet_recharge(db);
                    l = lien(db);
                    // l[0] is the drawing recorded in the link. If it lay in the working folder,
                    // the opened file's name is used; if the opened file is in an "autosauve"
                    // folder, the recorded name is used instead.
                    if (!l.empty() && l[0].size() > 2) {
                        if (sousDossier(decoupe(l[0]).dossier, dossier_travail)) restaure(db, m.nom);
                        if (contientSansCasse(m.dossier, "autosauve") && decoupe(l[0]).nom.size() > 1)
                            restaure(db, decoupe(l[0]).nom + "$");
                    }
                }
            }
        }
    } catch (...) {
    }
    if (trace_console()) _print("\nmyeditreact::endDwgOpen FIN");
}

void myeditreact::beginSave(cad::Database* db, const char16_t*)
{
    // The flags are kept and bit 1 lowered before any early return, for every database and also
    // when the reactor is inactive, since saveComplete and abortSave put them back just as
    // unconditionally. There is one place to keep them: a second beginSave before the end of the
    // first would store the lowered value.
    marquage_sauve = drapeaux_marquage;
    drapeaux_marquage &= ~1;
    if ((drapeaux & 4) || db != cad::workingDatabase()) return;
    if (!(drapeaux & 16)) dessin_projet_note(db, nullptr);
    palettes_sauve_etat();
}

void myeditreact::saveComplete(cad::Database* db, const char16_t* actualName)
{
    const std::string nom = nomEtroit(actualName);
    wyn_trace.trace("\nsaveComplete:%s ", nom.c_str());
    // Bit 1 of mode_ouverture exempts one save from the checks and the archive; it is lowered
    // here, so the next save is handled in full.
    if (variables_generales.mode_ouverture & 1) {
        variables_generales.mode_ouverture &= ~1;
    } else if (!(drapeaux & 4) && db == cad::workingDatabase() && !(drapeaux & 1)) {
        const Morceaux m = decoupe(nom);
        if (m.nom.empty() || !sys::fileExists(nom)) {
            sys::messageBox(0, "Problème de Sauvegarde du fichier : " + nom, "Wyn", sys::MB_OK | sys::MB_ICONERROR);
        } else if (sousDossier(m.dossier, dossier_travail)) {
            // The archive works on the .DWG name even when the file just written has another
            // extension.
            const std::string chemin = m.dossier + m.nom + ".DWG";
            std::string archive;
            // An extension holding "$", such as .SV$, has its own, larger rotation: half as many
            // copies again, with the fraction dropped, so 5 becomes 7.
            if (m.extension.find('$') != std::string::npos) {
                archive = DOS::Archive(chemin.c_str(), 'a', static_cast<int>(DOS::Nbresauve * 1.5), 22, 0);
            } else {
                std::string dessin;
                getvar_str(u"DWGNAME", dessin);
                // Archives when the file written is the current drawing itself. A copy saved under
                // another name has a name different from DWGNAME and is left alone.
                if (dessin == m.nom + m.extension) {
                    archive = DOS::Archive(chemin.c_str(), 'a', DOS::Nbresauve, 7, 0);
                    if (fichier_sauve_info(nom.c_str()) && (drapeaux & 2) && !chtdef.m_NomCht.empty()) {
                        const Morceaux p = decoupe(chtdef.m_NomCht);
                        // The copy takes the project's folder and name plus the station number:
                        // project C:\P\X.CHT on station 3 gives C:\P\X$3.DWG.
                        const std::string copie =
                            p.dossier + p.nom + fundal::formatC("$%d.DWG", DOS::Poste);
                        if (sys::copyFile(nom, copie, false)) fichier_sauve_info(copie.c_str());
                    }
                }
            }
            if (!archive.empty()) _print("\nArchive :'%s' ", archive.c_str());
        }
    }
    // Reached on each path above, whether or not an archive was made. The whole word is put back,
    // so a change made to the marking flags during the save does not last.
    drapeaux_marquage = marquage_sauve;
}

void myeditreact::abortSave(cad::Database*)
{
    drapeaux_marquage = marquage_sauve;
}

void myeditreact::dxfInComplete(cad::Database*)
{
    if ((drapeaux & 4) || (drapeaux_marquage & 0x10000)) return;
    carto_charge();
}

void myeditreact::commandWillStart(const char16_t* name)
{
    ++profondeur_commandes;
    // Cleared at the start of a command because the handlers that end one leave it as it is.
    mode_extend = 0;
    traceCommande(u"\ndc:%s ", name);
    const std::string n = nomEtroit(name);
    if (trace_console()) _print("\n commandWillStart:%s", n.c_str());
    // Four letters are enough to cover variants of a command: "REDR" takes REDRAW and REDRAWALL,
    // "REGE" takes REGEN and REGENALL.
    const std::string debut = n.substr(0, 4);
    if (debut == "REDR" || debut == "REGE") {
        sd_ini(0, 0);
    } else if (debut == "3DOR") {
        sd_ini(0, 0);
        vfVar.EtatVue = 1;
    } else if (debut == "PLOT" || debut == "PRIN") {
        vfVar.EtatVue |= 4;
    } else if (debut == "EXTE") {
        mode_extend = 2;
    }
    commande_en_cours = 1;
    tbl_calques_crees = 1;
    // An elevation mode asked for outside a command (1) becomes active (2) with the next command.
    // The end handlers can then tell a mode still waiting from one that has served.
    if (filtre_points && filtre_points->mode_elevation == 1) filtre_points->mode_elevation = 2;
}

void myeditreact::commandEnded(const char16_t* name)
{
    const std::string n = nomEtroit(name);
    if (trace_console()) _print("\n commandEnded:%s", n.c_str());
    vfVar.EtatVue &= ~4;
    if (vfVar.EtatVue && n.compare(0, 4, "3DOR") == 0) vfVar.EtatVue = 0;
    traceCommande(u" >ec:%s ", name);
    // SRETOK's own end leaves its hook in place; the end of any other command removes it.
    if (hook_sretok && n != "SRETOK") sretok_libere();
    commande_en_cours = 0;
    if (filtre_points && filtre_points->mode_elevation >= 2) {
        std::u16string noms;
        cad::getVarString(u"CMDNAMES", noms);
        // CMDNAMES still names the outer command when a transparent one ends, so the elevation
        // mode lasts until no command is left.
        if (noms.empty()) filtre_points->mode_elevation = 0;
    }
    // An end whose start was not seen, as for a command already running when the reactor was
    // added, leaves the count at 0 and not below.
    profondeur_commandes = std::max(0, profondeur_commandes - 1);
}

void myeditreact::commandCancelled(const char16_t* name)
{
    if (trace_console()) _print("\n commandCancelled:%s", nomEtroit(name).c_str());
    nb_annulations().fetch_add(1);
    vfVar.EtatVue = 0;
    traceCommande(u" >cc:%s ", name);
    int actif = 0;
    cad::getVarInt(u"CMDACTIVE", actif);
    // CMDACTIVE is a sum of bits: 1 an ordinary command, 2 a transparent one, 4 a script, 8 a
    // dialog box. Below 4 neither script nor dialog is active. The elevation mode further down
    // asks for less than 2, so a cancel inside a transparent command (3) keeps it.
    if (actif < 4) menu_contexte(boutons_wyn, nullptr, "1", 3);
    sretok_libere();
    commande_en_cours = 0;
    if (filtre_points && filtre_points->mode_elevation >= 2 && actif < 2) filtre_points->mode_elevation = 0;
    profondeur_commandes = std::max(0, profondeur_commandes - 1);
}

void myeditreact::commandFailed(const char16_t* name)
{
    if (trace_console()) _print("\n commandFailed:%s", nomEtroit(name).c_str());
    vfVar.EtatVue = 0;
    traceCommande(u" >fc:%s ", name);
    sretok_libere();
    commande_en_cours = 0;
    // A failure drops the elevation mode whatever its value, even one still waiting for a command.
    if (filtre_points) filtre_points->mode_elevation = 0;
    profondeur_commandes = std::max(0, profondeur_commandes - 1);
}

void myeditreact::lispWillStart(const char16_t* firstLine)
{
    ++niveau_lisp;
    if (trace_console()) _print("\n Entre Autolisp = %d :%s ", niveau_lisp, nomEtroit(firstLine).c_str());
}

void myeditreact::lispEnded()
{
    if (trace_console()) _print("\n lispEnded = %d ", niveau_lisp);
    niveau_lisp = std::max(0, niveau_lisp - 1);
}

void myeditreact::lispCancelled()
{
    if (trace_console()) _print("\n lispCancelled = %d ", niveau_lisp);
}

void myeditreact::beginClose(cad::Database*)
{
    _print("\nBegin beginClose\n");
    palettes_ferme();
}

void myeditreact::beginQuit()
{
    _print("\n myeditreact::beginQuit");
    palettes_ferme();
    _print("\n myeditreact::beginQuit FINI");
}

void MyAcDbReactor::objectModified(const cad::Database* db, const cad::Object* obj)
{
    // Writing a mark or an attribute modifies objects and can bring the host back here; reentree_
    // cuts that recursion. Each way out after it is raised must lower it, or no later change would
    // be marked.
    if (reentree_ || !obj || obj->isErased() || db != cad::workingDatabase()) return;
    reentree_ = true;
    const cad::ObjectId id = obj->objectId();
    const auto* entite = cad::objectCast<cad::Entity>(obj);
    // Attributes are not marked themselves. The mark is written just when bit 1 is missing, which
    // spares a write at each change, and its other bits are kept.
    if (entite && (drapeaux_marquage & 1) && !cad::objectCast<cad::Attribute>(obj)) {
        const int marque = marque_lit(id);
        if (!(marque & 1)) marque_ecrit(id, marque | 1);
    }
    if (obj->isA() == cad::BlockReference::desc()) {
        const auto* ref = static_cast<const cad::BlockReference*>(obj);
        cad::ObjectPtr<cad::BlockTableRecord> bloc(ref->blockTableRecord(), cad::OpenMode::Read);
        // Attributes of blocks whose name begins with "2DIST" get a fixed slant and width again at
        // each change of the reference.
        if (bloc && bloc->name().compare(0, 5, u"2DIST") == 0) {
            for (cad::ObjectId a : ref->attributeIds()) {
                cad::ObjectPtr<cad::Attribute> att(a, cad::OpenMode::Write);
                if (!att) continue;
                att->setOblique(0.2);
                att->setWidthFactor(0.8);
            }
        }
    }
    reentree_ = false;
}

// Follows entity, extension dictionary, record. A missing link in that chain, or a record that is
// not exactly one group of 4 bytes, reads as 0, the same as no mark.
int marque_lit(cad::ObjectId id)
{
    cad::ObjectPtr<cad::Object> o(id, cad::OpenMode::Read);
    if (!o || o->extensionDictionary().isNull()) return 0;
    cad::ObjectPtr<cad::Dictionary> d(o->extensionDictionary(), cad::OpenMode::Read);
    cad::ObjectId x;
    if (!d || d->getAt(u"VEKFLAG", x) != cad::eOk) return 0;
    cad::ObjectPtr<cad::Xrecord> r(x, cad::OpenMode::Read);
    if (!r || r->data().size() != 1 || r->data()[0].b.size() != 4) return 0;
    int marque;
    std::memcpy(&marque, r->data()[0].b.data(), 4);
    return marque;
}

// Creates what is missing on the way, the extension dictionary then the record, and stores the
// mark as the single 4-byte group that marque_lit accepts. The bytes are in the machine's own
// order on both sides.
bool marque_ecrit(cad::ObjectId id, int marque)
{
    cad::ObjectId dico;
    {
        // Opened for writing because the extension dictionary may have to be created. The inner
        // block closes the entity before its dictionary is opened.
        cad::ObjectPtr<cad::Object> o(id, cad::OpenMode::Write);
        if (!o) return false;
        if (o->extensionDictionary().isNull() && o->createExtensionDictionary() != cad::eOk) return false;
        dico = o->extensionDictionary();
    }
    cad::ObjectPtr<cad::Dictionary> d(dico, cad::OpenMode::Write);
    if (!d) return false;
    cad::ObjectId x;
    // setAt runs just when the key is absent; either way x then names the record to fill.
    if (d->getAt(u"VEKFLAG", x) != cad::eOk && d->setAt(u"VEKFLAG", new cad::Xrecord, x) != cad::eOk)
        return false;
    cad::ObjectPtr<cad::Xrecord> r(x, cad::OpenMode::Write);
    if (!r) return false;
    char octets[4];
    std::memcpy(octets, &marque, 4);
    return r->setData({cad::Group::binary(310, std::string_view(octets, 4))}) == cad::eOk;
}

bool marque_efface(cad::ObjectId id)
{
    cad::ObjectId dico;
    {
        cad::ObjectPtr<cad::Object> o(id, cad::OpenMode::Read);
        if (!o) return false;
        dico = o->extensionDictionary();
    }
    if (dico.isNull()) return true;
    cad::ObjectPtr<cad::Dictionary> d(dico, cad::OpenMode::Write);
    if (!d) return false;
    cad::ObjectId x;
    if (d->getAt(u"VEKFLAG", x) != cad::eOk) return true;
    // The key goes before the record is erased, so the dictionary never names an erased record.
    // The extension dictionary itself stays, even if now empty.
    if (d->remove(u"VEKFLAG") != cad::eOk) return false;
    cad::ObjectPtr<cad::Object> r(x, cad::OpenMode::Write);
    if (r) r->erase();
    return true;
}

int S_LISPLEVEL()
{
    cad::retInt(niveau_lisp);
    if (niveau_lisp >= 2) {
        int type;
        cad::ResBuf r{};
        while (cad::isInputPending()) cad::grRead(0, type, &r);
    }
    return 1;
}

int dessin_projet_recharge(cad::Database* db)
{
    const std::vector<std::string> l = lien(db);
    // Without a usable second part chtdef keeps the project it has, and PrjLoad loads that one.
    if (l.size() > 1 && l[1].size() > 2) chtdef.Set(l[1].c_str(), 0);
    chtdef.PrjLoad();
    return static_cast<int>(l.size());
}

// Writes the link in the order lien reads it: drawing, ";", project. With DWGNAME "PLAN.DWG" and
// project C:\P\Plan.CHT the names agree without regard to case, and the link is
// "PLAN.DWG;C:\P\Plan.CHT". If no name is found the drawing part stays empty and the project is
// still recorded.
void dessin_projet_note(cad::Database* db, const char* nom)
{
    std::string dessin = nom ? nom : "";
    if (dessin.empty()) getvar_str(u"SAVENAME", dessin);
    if (dessin.empty()) {
        std::string d;
        getvar_str(u"DWGNAME", d);
        if (!d.empty() && sys::equalsNoCase(decoupe(d).nom, decoupe(chtdef.m_NomCht).nom)) dessin = d;
    }
    Dicwvar("autocad", "sauveg", (dessin + ";" + chtdef.m_NomCht).c_str(), db);
}

int fichier_sauve_info(const char* chemin)
{
    sys::FileInfo info;
    if (!chemin || !sys::fileInfo(chemin, info)) return 0;
    const std::time_t t = static_cast<std::time_t>(info.modified);
    std::tm local{};
    localtime_r(&t, &local);
    char quand[64];
    std::strftime(quand, sizeof quand, "le %d/%m à %H:%M:%S", &local);
    _print("\n>>%s Sauvegardé %ld Octets,%s", chemin, static_cast<long>(info.size), quand);
    return 1;
}

// The hook-up of the entry point.

void editeur_reacteur_ajoute()
{
    if (editeur_reacteur) return;
    editeur_reacteur = new myeditreact;
    cad::addEditorReactor(editeur_reacteur);
}

void editeur_reacteur_retire()
{
    if (!editeur_reacteur) return;
    // Detached first, so the host cannot call a deleted object.
    cad::removeEditorReactor(editeur_reacteur);
    delete editeur_reacteur;
    editeur_reacteur = nullptr;
    g_nomsOuverture.clear();
}

bool editeur_ouverture_faite()
{
    return editeur_reacteur && editeur_reacteur->traite_db == cad::workingDatabase() &&
           (editeur_reacteur->traite & 1);
}

bool editeur_fin_ouverture_faite()
{
    return editeur_reacteur && editeur_reacteur->traite_db == cad::workingDatabase() &&
           (editeur_reacteur->traite & 2);
}

void editeur_dessin_ouvert()
{
    if (!editeur_reacteur) return;
    cad::Database* db = cad::workingDatabase();
    const auto it = g_nomsOuverture.find(db);
    // The name stays in the map, because editeur_fin_ouverture needs it afterwards.
    const std::string nom = it == g_nomsOuverture.end() ? std::string() : it->second;
    editeur_reacteur->dessinOuvert(db, nom);
}

void editeur_fin_ouverture()
{
    if (!editeur_reacteur) return;
    cad::Database* db = cad::workingDatabase();
    const auto it = g_nomsOuverture.find(db);
    std::string nom;
    if (it != g_nomsOuverture.end()) {
        // Copied before the erase that destroys it. The name serves once: a second run finds none
        // and offers no restore.
        nom = it->second;
        g_nomsOuverture.erase(it);
    }
    editeur_reacteur->finOuverture(db, nom);
}

void MyAcDbReactor::goodbye(const cad::Database* db)
{
    // A database that is going away leaves the list, or db_reacteur_supprime would call
    // removeReactor on an object that no longer exists.
    std::erase(g_dbSurveillees, db);
    // The table caches name databases by address: a drawing opened later at
    // the same address must not meet this one's ids.
    tbl_cache_bases_oublie();
}

// Exists for the working database: a document loaded later gets it too.
bool db_reacteur_existe()
{
    return g_dbReacteur && std::find(g_dbSurveillees.begin(), g_dbSurveillees.end(),
                                     cad::workingDatabase()) != g_dbSurveillees.end();
}

void db_reacteur_cree()
{
    if (!g_dbReacteur) g_dbReacteur = new MyAcDbReactor;
    cad::Database* db = cad::workingDatabase();
    // The test keeps a database from getting the reactor, and its place in the list, twice.
    if (db && !db_reacteur_existe()) {
        db->addReactor(g_dbReacteur);
        g_dbSurveillees.push_back(db);
    }
}

void db_reacteur_supprime()
{
    if (!g_dbReacteur) return;
    for (cad::Database* db : g_dbSurveillees) db->removeReactor(g_dbReacteur);
    g_dbSurveillees.clear();
    delete g_dbReacteur;
    g_dbReacteur = nullptr;
}

const ui::Menu* MyAcEdUIContext::getMenuContext()
{
    if (menu_.empty()) {
        CTemporaryResourceOverride ressources(wyn_module);
        sousMenu_ = ui::Menu();
        sousMenu_.appendItem(ui::MF_STRING, 1, "C'est le Bon Menu");
        sousMenu_.appendItem(ui::MF_STRING, 1, "C'est le Bon Menu FIN");
        menu_.appendPopup("Menu PPALE Pluvon", sousMenu_);
    }
    // The pointer leads into this object, so the context must live as long as the host may show
    // the menu; contexte_ui gives one that does.
    return &menu_;
}

void MyAcEdUIContext::onCommand(unsigned commande)
{
    char texte[40];
    snprintf_c(texte, sizeof texte, "Conmmand %u ", commande);
    sys::messageBox(0, texte, "Wyn", sys::MB_OK);
}

MyAcEdUIContext& contexte_ui()
{
    static MyAcEdUIContext contexte;
    return contexte;
}
