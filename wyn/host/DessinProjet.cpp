/*
 * Opens a project's drawing for the SOPENDWG command, either emptied and reused or started again
 * from a header drawing. sopendwg picks the project, then dessin_vide_cree clears the drawing; if
 * that worked it is kept, unless the user accepts a changed header, and otherwise depuis_entete
 * rebuilds it. dessin_ouvre does the actual switch of drawing. The steps share chtdef, the current
 * project, and the bits of editeur_reacteur->drapeaux, raised around the work and put back at its
 * end. The header's path and date are stored as one entry at a rebuild and compared at a later
 * opening.
 */
#include "wyn/host/DessinProjet.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/cad/Application.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entity.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/system/DOS.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/ResBuf.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "tavikgen/chantier/CDchantier.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/mfc/CFileDialog.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Commandes.h"
#include "wyn/host/Reacteurs.h"
#include "wyn/host/Saisie.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Variables.h"

namespace {

// A path in one form for comparing: backslashes, lower case.
std::string forme(std::string chemin)
{
    for (char& c : chemin) c = c == '/' ? '\\' : static_cast<char>(sys::lowerCp1252(static_cast<unsigned char>(c)));
    return chemin;
}

int nombre_entites(cad::Database* db)
{
    int n = 0;
    for (cad::ObjectId espace : {db->modelSpaceId(), db->paperSpaceId()}) {
        cad::ObjectPtr<cad::BlockTableRecord> b(espace, cad::OpenMode::Read);
        if (b) n += static_cast<int>(b->entityIds().size());
    }
    return n;
}

}  // namespace

// Returns 0 when the path is empty or the file is missing or cannot be read, 1 when the file was
// emptied through a database of its own, 2 when the current drawing was emptied in place. Layers
// with a $ in their name go too, unless zones_couches_gardees is true.
int dessin_vide_cree(const char* chemin)
{
    if (!chemin || !*chemin) return 0;
    const int avant = editeur_reacteur ? editeur_reacteur->drapeaux : 0;
    if (editeur_reacteur) editeur_reacteur->drapeaux |= 4;
    // The destructor puts the bits back on each way out, the early returns of 0 included.
    struct Retablit {
        int valeur;
        ~Retablit()
        {
            if (editeur_reacteur) editeur_reacteur->drapeaux = valeur;
        }
    } retablit{avant};

    std::u16string prefixe, nom;
    cad::getVarString(u"DWGPREFIX", prefixe);
    cad::getVarString(u"DWGNAME", nom);
    const std::string courant = sys::fromUtf16(prefixe + nom);
    cad::Database* db = nullptr;
    std::unique_ptr<cad::Database> lu;
    int resultat = 1;
    cad::Document* doc = cad::curDocument();
    if (doc && !nom.empty() && forme(courant) == forme(chemin)) {
        db = doc->database();
        // Written before the erasing below; with 4 entities or fewer this save is skipped.
        if (nombre_entites(db) > 4) a_dwg_sauve_version(db, chemin, 0);
        resultat = 2;
    } else {
        // No such file yet: nothing to say.
        if (!sys::fileExists(chemin)) return 0;
        // lu frees this database at the return, while the one of the current document is only
        // borrowed through db.
        lu = std::make_unique<cad::Database>(false, true);
        if (db_lit_dwg(lu.get(), chemin, 3, 0) != 0) return 0;
        db = lu.get();
    }
    db->disableUndoRecording(true);
    // Stays false when nothing was erased, and then the file is not written again at the end.
    bool efface = false;
    for (cad::ObjectId espace : {db->paperSpaceId(), db->modelSpaceId()}) {
        cad::ObjectPtr<cad::BlockTableRecord> b(espace, cad::OpenMode::Read);
        if (!b) continue;
        for (const cad::ObjectId& id : b->entityIds()) {
            cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Write);
            if (e && e->erase() == cad::eOk) efface = true;
        }
    }
    // The entities are erased first because a layer still used by one cannot be purged.
    if (!zones_couches_gardees(db)) {
        std::vector<cad::ObjectId> couches;
        {
            cad::ObjectPtr<cad::LayerTable> t(db->layerTableId(), cad::OpenMode::Read);
            if (t)
                for (const cad::ObjectId& id : t->recordIds()) {
                    cad::ObjectPtr<cad::LayerTableRecord> c(id, cad::OpenMode::Read);
                    // The search starts at the second character: MUR$1 is chosen, $MUR is not.
                    if (c && sys::fromUtf16(c->name()).find('$', 1) != std::string::npos) couches.push_back(id);
                }
        }
        db->purge(couches);
        for (const cad::ObjectId& id : couches) {
            cad::ObjectPtr<cad::LayerTableRecord> c(id, cad::OpenMode::Write);
            if (c && c->erase() == cad::eOk) efface = true;
        }
    }
    zones_liste_vide(db);
    db->disableUndoRecording(false);
    if (efface) {
        if (doc) cad::lockDocument(doc);
        a_dwg_sauve_version(db, chemin, 0);
        if (doc) cad::unlockDocument(doc);
    }
    return resultat;
}

int MyAcedSyncFileOpen(const char* chemin)
{
    try {
        return cad::syncFileOpen(chemin ? chemin : "");
    } catch (...) {
        _print("\n $*$*$*$*$*$* Problème en MyAcedSyncFileOpen");
        return 0;
    }
}

// A null chemin asks for a new drawing. A missing file returns before any variable or flag is
// changed, and the result is 0 in every case.
int dessin_ouvre(const char* chemin)
{
    if (chemin && !sys::fileExists(chemin)) return 0;
    int sdi = 1;
    if (!cad::getVarInt(u"SDI", sdi)) sdi = 1;
    cad::setVarInt(u"CMDDIA", 0);
    // Bit 1 is up while the drawing changes. It is cleared afterwards even if the caller had
    // raised it, as sopendwg does.
    if (editeur_reacteur) editeur_reacteur->drapeaux |= 1;
    if (sdi) {
        if (chemin) MyAcedSyncFileOpen(chemin);
        else cad::replaceWithNewDocument();
    } else if (chemin) {
        cad::openDocument(chemin);
    } else {
        cad::newDocument();
    }
    if (editeur_reacteur) editeur_reacteur->drapeaux &= ~1;
    return 0;
}

std::string dessin_projet_chemin()
{
    std::string dossier = dossier_travail ? dossier_travail : "";
    if (!dossier.empty() && dossier.back() != '\\') dossier += '\\';
    return dossier + DOS::GetPName(chtdef.m_NomCht.c_str(), "N") + ".dwg";
}

namespace {

// The chantier's being-opened mark, in its state word.
constexpr int kChantierOuverture = 1;

// A file's modification time as the header record writes it.
std::string date_fichier(const std::string& chemin)
{
    sys::FileInfo info;
    if (!sys::fileInfo(chemin, info)) return "";
    const std::time_t t = static_cast<std::time_t>(info.modified);
    std::tm local{};
    localtime_r(&t, &local);
    char texte[64];
    std::strftime(texte, sizeof texte, "%d/%m/%Y %H:%M:%S", &local);
    return texte;
}

// The hour digits (characters 11 and 12) set to "0": a clock change does
// not count as a change of the header.
std::string sans_heure(std::string date)
{
    // In dd/mm/yyyy hh:mm:ss the hour stands at indexes 11 and 12: 14:05:09 becomes 00:05:09. The
    // size test lets an empty date through unchanged.
    for (size_t i : {size_t{11}, size_t{12}})
        if (i < date.size()) date[i] = '0';
    return date;
}

// The header names of the chantier's tables ("" when none).
std::string noms_entete()
{
    char style[260] = "", lignes[260] = "", symboles[260] = "", entete[260] = "";
    chtdef.GetTables(style, lignes, symboles, entete, 0);
    return entete;
}

// A header file along the chantier's header folders; "" when not found.
std::string entete_trouve(const std::string& nom)
{
    if (nom.empty()) return "";
    const std::string dossiers = chtdef.GetPathEntete(1);
    char trouve[260];
    if (DOS::Localise_fichier(trouve, nom.c_str(), dossiers.c_str(), 0)) return trouve;
    if (std::string(DOS::GetPName(nom.c_str(), "E")).empty() &&
        DOS::Localise_fichier(trouve, (nom + ".dwg").c_str(), dossiers.c_str(), 0))
        return trouve;
    return "";
}

// A copy of the header in a file of its own under C:\temp; "" on failure.
std::string copie_temporaire(const std::string& source)
{
    const std::string dossier = "C:\\temp\\";
    sys::createDirectories(dossier);
    for (int i = 0; i < 1000; ++i) {
        char nom[64];
        std::snprintf(nom, sizeof nom, "provi%d_%d.dwg", static_cast<int>(::getpid()), i);
        if (sys::copyFile(source, dossier + nom, true)) return dossier + nom;
        // A copy that failed with the target present means the name is taken, so the next number
        // is tried; without the target another number would not help.
        if (!sys::fileExists(dossier + nom)) break;
    }
    return "";
}

void sauve_courant(const std::string& chemin)
{
    if (cad::Database* db = cad::workingDatabase()) a_dwg_sauve_version(db, chemin.c_str(), 0);
}

// Step 10: the chantier's drawing started again from its header.
void depuis_entete(const std::string& chemin)
{
    std::string noms = noms_entete();
    if (noms.empty()) {
        CDchantier::Dial_tables(&chtdef, nullptr, nullptr);
        noms = noms_entete();
    }
    std::vector<std::string> liste;
    // Splits the list at the commas and drops empty parts: A,,B gives A and B. The last part has
    // no comma after it and ends the loop.
    for (size_t debut = 0;;) {
        const size_t v = noms.find(',', debut);
        const std::string n = noms.substr(debut, v == std::string::npos ? std::string::npos : v - debut);
        if (!n.empty()) liste.push_back(n);
        if (v == std::string::npos) break;
        debut = v + 1;
    }
    std::string nom = liste.empty() ? "" : liste.front();
    if (liste.size() > 1) {
        CDialCombo choix(static_cast<sys::Hwnd>(cad::mainWindow()));
        choix.m_Items = liste;
        choix.m_Titre = "Nom d'entete --.DWG désirée";
        choix.m_Choix = nom;
        if (choix.doModal() == sys::IDOK && !choix.m_Choix.empty()) nom = choix.m_Choix;
    }
    std::string enregistrement, ouvert = chemin;
    const std::string source = entete_trouve(nom);
    if (!source.empty()) {
        // Path, semicolon, date: sopendwg splits the entry at the first semicolon. The date is
        // that of the header itself, not of the copy made from it.
        enregistrement = source + ";" + date_fichier(source);
        // If the header cannot be copied over chemin, a temporary copy is opened instead, and
        // sauve_courant at the end writes it under chemin. If that copy fails too, chemin is
        // opened as it is.
        if (!sys::copyFile(source, chemin, false)) {
            const std::string provisoire = copie_temporaire(source);
            if (!provisoire.empty()) ouvert = provisoire;
        }
    } else {
        sys::messageBox(0, "Le fichier Entete : " + nom + "  n'existe pas ", "Wyn", sys::MB_OK | sys::MB_ICONERROR);
    }
    dessin_ouvre(ouvert.c_str());
    chtdef.Set(chtdef.m_NomCht.c_str(), 0);
    variables_generales.mode_ouverture |= 1;
    // Written once the new drawing is open and before the save. The text is empty when no header
    // was found, and nothing is written then.
    if (enregistrement.size() > 2) Dicwvar("autocad", "entete", enregistrement.c_str());
    sauve_courant(chemin);
}

// Steps 1-11; false when the command stops before step 12.
bool sopendwg()
{
    // 1. Single-document mode.
    int sdi = 0;
    cad::getVarInt(u"SDI", sdi);
    if (sdi == 0) {
        cad::setVarInt(u"SDI", 1);
        // Read again because the host may refuse the change; the test below goes by the value
        // really in force.
        cad::getVarInt(u"SDI", sdi);
    }
    if (sdi == 0) {
        sys::messageBox(0, "Vous devez être en mode SDI pour utiliser cette fonction : option/system/simple desin 'coché'",
                        "Wyn", sys::MB_OK | sys::MB_ICONWARNING);
        return false;
    }
    // 2.-3.
    dessin_projet_note(cad::workingDatabase(), nullptr);
    std::u16string texte;
    if (cad::getString(false, u"(O)uvrir CHT ; (R)estore DWG ; (M)ise à Jour ; Vide si autre ", texte, 200) !=
        cad::RTNORM)
        return false;
    std::string reponse = sys::fromUtf16(texte);
    for (char& c : reponse) c = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(c)));
    // With none of the three letters the command still goes on, using the current project and
    // asking for one only when none is set.
    const bool restaure = reponse == "R", ouvre = reponse == "O", maj = reponse == "M";
    if (restaure) {
        // 4. A drawing chosen in the file dialog.
        CFileDialog fichier(1, "dwg", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, "Dessins (*.dwg)|*.dwg||");
        fichier.m_ofn.lpstrTitle = "Nom du fichier à restorer";
        fichier.m_ofn.lpstrInitialDir = dossier_travail ? dossier_travail : "";
        if (fichier.DoModal() == sys::IDOK && !fichier.GetPathName().empty())
            dessin_ouvre(fichier.GetPathName().c_str());
        // Also reached when the dialog is cancelled, so step 12 runs either way.
        return true;
    }
    isInArxFunction = 0;
    // 5. The chantier.
    if (ouvre || maj) {
        // O and M ask even when a project is already set, and cancelling stops the command.
        if (CDchantier::Dial_cht(&chtdef, 27, "Nouveau Chantier Autocad désiré ", nullptr) != sys::IDOK ||
            chtdef.m_NomCht.empty())
            return false;
    }
    if (chtdef.m_NomCht.empty() &&
        (CDchantier::Dial_cht(&chtdef, 27, nullptr, nullptr) != sys::IDOK || chtdef.m_NomCht.empty()))
        return false;
    if (ouvre) prj_reinit_base();
    // 6.
    const std::string chemin = dessin_projet_chemin();
    // The extension alone takes 4 characters: ab.dwg has 6 and passes, a.dwg has 5 and stops.
    if (!chtdef.m_NomCht.empty() && chemin.size() < 6) return false;
    const int avant = editeur_reacteur ? editeur_reacteur->drapeaux : 0;
    auto drapeaux = [](int d) {
        if (editeur_reacteur) editeur_reacteur->drapeaux |= d;
    };
    // 7. Already in the chantier's drawing.
    std::string dessin;
    getvar_str(u"DWGNAME", dessin);
    // Only M can skip the reopening, and the test compares file names without regard to case.
    const bool dans_le_dessin = maj && sys::equalsNoCase(dessin, DOS::GetPName(chemin.c_str(), "NE"));
    if (!dans_le_dessin) {
        // 8.
        chtdef.m_Etat |= kChantierOuverture;
        drapeaux(1 | 4);
        // A non-zero m_Etat2 leaves vide at 0 and so leads to depuis_entete without emptying the
        // file here.
        const int vide = chtdef.m_Etat2 == 0 ? dessin_vide_cree(chemin.c_str()) : 0;
        drapeaux(8 | 16);
        bool reprendre = true;
        if (vide == 1 || vide == 2) {
            // 9. The emptied drawing: kept unless its header changed.
            dessin_ouvre(chemin.c_str());
            chtdef.Set(chtdef.m_NomCht.c_str(), 0);
            noms_entete();
            reprendre = false;
            const std::string enregistre = Dicrvar("autocad", "entete");
            if (enregistre.size() > 2) {
                const size_t pv = enregistre.find(';');
                const std::string date_notee = pv == std::string::npos ? "" : enregistre.substr(pv + 1);
                std::string noms = noms_entete();
                noms = noms.substr(0, noms.find(','));
                const std::string source = entete_trouve(noms);
                if (!source.empty()) {
                    const std::string date = date_fichier(source);
                    // 10:05:09 against 11:05:09 on the same day both become 00:05:09 and count as
                    // unchanged. When the header file is no longer found, no question is asked and
                    // the drawing is kept.
                    if (date != date_notee && sans_heure(date) != sans_heure(date_notee)) {
                        char question[1200];
                        std::snprintf(question, sizeof question,
                                      "L'entète de départ :\"%s\" est Changée ;\nVoulez vous une Réinitialisation avec "
                                      "l'entète actuelle :\n\"%s du %s\"",
                                      enregistre.c_str(), source.c_str(), sans_heure(date).c_str());
                        reprendre = sys::messageBox(0, question, "Wyn", sys::MB_YESNO | sys::MB_ICONWARNING) ==
                                    sys::IDYES;
                    }
                }
            }
            if (!reprendre) sauve_courant(chemin);
        }
        // 10.
        if (reprendre) depuis_entete(chemin);
    }
    // 11.
    chtdef.Set(chtdef.m_NomCht.c_str(), 0);
    chtdef.m_Etat &= ~kChantierOuverture;
    // Puts back the whole value saved before step 8, so bits 4, 8 and 16 raised above go back to
    // what they were.
    if (editeur_reacteur) editeur_reacteur->drapeaux = avant;
    int (*interprete)(const char*) = cht_interprete;
    Cchantier::cht_charge = interprete;
    // Without M the second test is never evaluated, so the projects are loaded with no question.
    if (!maj || sys::messageBox(0, "Réinitialiser les Couches et les Projets d'intégration", "Wyn",
                                sys::MB_YESNO | sys::MB_ICONQUESTION) == sys::IDYES)
        chtdef.PrjLoad();
    return true;
}

}  // namespace

void SOPENDWG()
{
    isInArxFunction = 1;
    // An exception leaves this false and is treated like a stopped command.
    bool suite = false;
    try {
        suite = sopendwg();
    } catch (...) {
    }
    if (!suite) {
        isInArxFunction = 0;
        return;
    }
    // 12.
    ResBuf* fichiers = cad::newRbString(cad::RTSTR, sys::toUtf16(chtdef.m_Fichiers));
    cad::putSym(u"FICHREM$", fichiers);
    // The node stays with this function after putSym, so it is released here.
    cad::relRb(fichiers);
    thread_esc_relance();
    isInArxFunction = 0;
}
