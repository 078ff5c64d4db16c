// The exports of the cadastral web service's record lines: the affair's
// workbook (UpdateExcel) and the land-consolidation database
// (UpdateAccess). See CDudi.h.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/strings/MyPCharArray.h"
#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"
#include "fundal/system/services.h"
#include "platform/db/Value.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/process.h"
#include "platform/sys/window.h"
#include "tavikgen/frame/Temporaires.h"
#include "tavikgen/frame/Textes.h"
#include "tavikgen/office/GesUlme.h"
#include "tavikgen/office/Requetes.h"
#include "tavikgen/parcelles/CDudi.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/db/Database.h"
#include "widgal/db/MyRecordsetPtr.h"
#include "widgal/dbwidgets/CDialEditBox.h"
#include "widgal/dbwidgets/CMyFileDialog.h"
#include "widgal/sort/CTri.h"
#include "widgal/tables/CEDynamique.h"

namespace {

// Text proposed in the input box of UpdateAccess when the database has no ReqDudi: the parcels
// whose AFolio is still empty. AINSEE is joined from the two code columns, so "38" and "185" give
// "38185". The order by commune keeps the parcels of a commune together, and the export then looks
// each commune up once per run of parcels.
constexpr const char* kRequeteProposee =
    "SELECT * , [Ccodep] & [Ccocom] AS AINSEE FROM COMMUNES INNER JOIN PApport ON COMMUNES.CIndex = "
    "PApport.ACommune WHERE AFolio Is Null OR AFolio='' ORDER BY ACommune,ASect,ANParc;";

std::string sansBlancs(const std::string& s) { return std::string(textes::sansBlancs(s, textes::kBlancsEtFins)); }

using textes::derniers;

int boite(const std::string& texte, unsigned type)
{
    return sys::messageBox(0, texte, "", type);
}

// The affair's office folder (ending with '\') followed by sous, or
// "c:\TEMP\" when the services know no folder for it.
std::string dossierAffaire(const char* affaire, const char* sous)
{
    // An empty affair, a result of 0 or less and a folder under 2 characters share the same way
    // out, and there sous is not added: the caller's file then goes straight into the fallback
    // folder.
    char dossier[600] = {};
    if (!affaire || !*affaire || Cchantier::Serv_dir(affaire, dossier) <= 0 || std::strlen(dossier) < 2)
        return "c:\\TEMP\\";
    std::string d = dossier;
    if (d.back() != '\\') d += '\\';
    return d + sous;
}

// The suite's reference folder, ending with '\'.
std::string dossierReference()
{
    char ref[300] = {};
    DOS::Tavik_32(nullptr, ref);
    std::string d = ref;
    // The empty test comes first because back() on an empty string is undefined. An empty answer
    // stays empty, and the caller's path is then relative.
    if (!d.empty() && d.back() != '\\') d += '\\';
    return d;
}

// Cuts the extension only when the last '.' comes after the last separator. "c:\TEMP\DUDI_12.XLS"
// gives "c:\TEMP\DUDI_12", while "c:\a.b\fic" comes back whole, since its '.' belongs to a folder.
std::string sansExtension(const std::string& chemin)
{
    const std::size_t s = chemin.find_last_of("\\/:");
    const std::size_t p = chemin.rfind('.');
    return p == std::string::npos || (s != std::string::npos && p < s) ? chemin : chemin.substr(0, p);
}

// "_Errors.TXT" beside the output file, the editor on it, the box.
void signaleErreurs(int nombre, const std::string& erreurs, const std::string& sortie)
{
    if (nombre <= 0) return;
    std::string texte;
    for (char c : erreurs) {
        // Each '\r' is dropped and each '\n' written as "\r\n", so a text that already holds
        // "\r\n" does not end up with a doubled '\r'.
        if (c == '\r') continue;
        if (c == '\n') texte += "\r\n";
        else texte += c;
    }
    const std::string fichier = sansExtension(sortie) + "_Errors.TXT";
    // The text is added to the end of the file, so the errors of earlier runs stay above these.
    // The editor opens only when the writing succeeded; the box with the count is shown either
    // way.
    if (sys::appendFile(fichier, texte)) EditIniFile(fichier.c_str(), nullptr, 0);
    char m[128];
    std::snprintf(m, sizeof m, "Attention il y a %d ERREURS ", nombre);
    boite(m, sys::MB_OK | sys::MB_ICONERROR);
}

// A failed opening gives a console line and nothing to the caller: the export itself is already
// finished when this runs.
void ouvrePourUtilisateur(const std::string& chemin)
{
    if (!sys::openDocument(chemin)) mprintf("\n***Erreur ouverture de '%s'", chemin.c_str());
}

// A statement on an open connection; false after its report line.
bool execute(const _ConnectionPtr& c, const char* sql, const std::vector<db::Value>& valeurs)
{
    // The values are bound to the '?' marks in their order. A database error stops here as a
    // report line, so one refused statement does not end the loop over the parcels.
    try {
        c->execute(sql, nullptr, db::adCmdText, valeurs);
        return true;
    } catch (const db::Error& e) {
        mprintf("\n ***Erreur %s:%s", sql, e.description().c_str());
        return false;
    }
}

// The rows of sql (updatable) on c; when none, those of libres; when none
// either, a new row is added. The recordset stands on the row to write.
// false when neither query opens.
bool trouveOuAjoute(MyRecordsetPtr& rs, const _ConnectionPtr& c, const std::string& sql,
                    const std::vector<db::Value>& valeurs, const char* libres, bool* nouvelle = nullptr)
{
    // nouvelle becomes true both for a recycled blank row and for an added one: in both cases the
    // caller must give the row its identity, such as PIndex or CIndex.
    if (nouvelle) *nouvelle = false;
    // When this first query does not open, the method gives up at once: neither libres nor AddNew
    // is tried, because nothing tells whether the row already exists.
    if (rs.Open(sql.c_str(), c, db::adCmdText, db::adOpenDynamic, db::adLockOptimistic, valeurs) != 0) return false;
    if (!rs.Eof()) return true;
    // The workbook export passes a query for rows with an empty key, so that blank lines of a
    // sheet are filled before any is added. The land-consolidation export passes null and goes
    // straight to AddNew.
    if (libres) {
        if (rs.Open(libres, c, db::adCmdText, db::adOpenDynamic, db::adLockOptimistic) != 0) return false;
        if (!rs.Eof()) {
            if (nouvelle) *nouvelle = true;
            return true;
        }
    }
    if (nouvelle) *nouvelle = true;
    return rs.AddNew() == 0;
}

// The text of a value, or null for an empty text (a cell left empty).
const char* ouNul(const std::string& s)
{
    // The pointer belongs to s. With a temporary argument it holds until the end of the calling
    // statement, long enough for a SetValue call but not for keeping it in a variable.
    return s.empty() ? nullptr : s.c_str();
}

// The owners' buffer: a file of this user alone, under a name no other
// run holds, in the user's temporary folder.
class Tampon {
public:
    // A false here need not stop the export: ligne and ferme do nothing while no file is open.
    bool ouvre()
    {
        const std::string dossier = temporaires::dossierUtilisateur();
        chemin_ = temporaires::creeFichier(f_, dossier, "~DUDI_BUFFER", ".TXT", sys::File::Private, '_');
        if (!chemin_.empty()) return true;
        mprintf("\n***Erreur Impossible de créer le fichier tampon dans '%s'", dossier.c_str());
        return false;
    }
    void ligne(const std::string& l)
    {
        if (!f_.isOpen()) return;
        const std::string t = l + "\r\n";
        f_.write(t.data(), t.size());
    }
    // Closes it; kept for the user, else removed.
    void ferme(bool garde)
    {
        // This test lets ferme be called twice. After an explicit ferme, the call made by the
        // destructor finds the file closed and does not delete what was kept for the user.
        if (!f_.isOpen()) return;
        // Closed first, so that the program opening the file, or the deletion, does not meet our
        // own handle.
        f_.close();
        if (garde) ouvrePourUtilisateur(chemin_);
        else sys::deleteFile(chemin_);
    }
    // Covers the early returns of the export: a buffer still open at that point is removed.
    ~Tampon() { ferme(false); }
    const std::string& chemin() const { return chemin_; }

private:
    sys::File f_;
    std::string chemin_;
};

// The account index: owner sets to account numbers.
class IndexComptes {
public:
    // The tree holds plain pointers to elements created by ajoute, and this object owns them. That
    // is why copying is forbidden below: two copies would delete the same elements.
    IndexComptes() : tri_(tri_CEDynamique_ASCII) {}
    ~IndexComptes()
    {
        // The pointers are gathered first, then the tree is emptied, then the elements are
        // deleted. In this order the tree at no time holds a pointer to a deleted element.
        tri_.Rewind();
        std::vector<CEDynamique*> elements;
        while (void* e = tri_.Next(nullptr)) elements.push_back(static_cast<CEDynamique*>(e));
        tri_.Clear();
        for (CEDynamique* e : elements) delete e;
    }
    IndexComptes(const IndexComptes&) = delete;
    IndexComptes& operator=(const IndexComptes&) = delete;
    void ajoute(const std::string& proprietaires, const std::string& compte)
    {
        CEDynamique* e = CEDynamique::Create(proprietaires.c_str(), compte.c_str());
        // When Insert answers 0 the tree has not taken the element, which must be deleted here or
        // nobody would free it.
        if (e && !tri_.Insert(e, 1, 1)) delete e;
    }
    // The account of an owner set; empty when none.
    std::string trouve(const std::string& proprietaires)
    {
        // A throwaway element carrying only the owner set, since Find compares elements with
        // elements. It is freed before the result is read, which belongs to the tree and not to
        // this key.
        CEDynamique* cle = CEDynamique::Create(proprietaires.c_str(), nullptr);
        if (!cle) return {};
        auto* e = static_cast<CEDynamique*>(tri_.Find(cle, 0));
        delete cle;
        return e && e->Valeur() ? std::string(e->Valeur()) : std::string();
    }

private:
    CTri tri_;
};

// One owner of the parcel being read: its item and its right.
struct Proprietaire {
    int personne = 0;
    std::string droit;
};

// One owner as a piece of an account key, 10 characters for a number of up to 6 digits: person 42
// with right "PI" gives "000042:PI|". The leading zeros make the text order follow the person
// number. The accounts read from FOLIOS and the owners just fetched both pass through here; the
// two sides must keep the same form, or known accounts would no longer be found.
std::string itemCompte(int personne, char droit, char code)
{
    char b[32];
    // A null character becomes a blank, otherwise the text would end there and lose its closing
    // '|'.
    std::snprintf(b, sizeof b, "%06d:%c%c|", personne, droit ? droit : ' ', code ? code : ' ');
    return b;
}

// The office database, opened for the export when it was not.
class BaseBureau {
public:
    void ouvre()
    {
        // One attempt per object: essaye_ keeps a failed opening from being repeated for each
        // commune. A connection that was open before is used as it is and does not count as ours.
        if (!g_pConnGesUlme && !essaye_) {
            essaye_ = true;
            ouverte_ = g_InitGesUlme() == 1;
            // A failed opening is undone at once, as the destructor closes only after a successful
            // one.
            if (!ouverte_) g_CloseGesUlme();
        }
    }
    ~BaseBureau()
    {
        // Closes only what this object opened; a connection opened elsewhere in the program
        // outlives the export.
        if (ouverte_) g_CloseGesUlme();
    }

private:
    bool essaye_ = false, ouverte_ = false;
};

}  // namespace

// ------------------------------------------------------------- the workbook

long CDudi::MajParamXls(_ConnectionPtr& classeur, const char* cle, const char* valeur, int flags)
{
    // One row of the PARAM sheet per key. Bit 0 of flags protects a value already there: the call
    // then returns 0 without writing. Without that bit the value is replaced.
    MyRecordsetPtr rs;
    // The result must differ from 0 on failure even when the recordset gives no error code, hence
    // the -1.
    if (rs.Open("SELECT * FROM [PARAM$] WHERE CLE=?;", classeur, db::adCmdText, db::adOpenDynamic,
                db::adLockOptimistic, {db::Value(cle ? cle : "")}) != 0)
        return rs.m_Error.m_Code ? static_cast<long>(rs.m_Error.m_Code) : -1;
    if (rs.Eof()) {
        rs.AddNew();
        rs.SetValue("CLE", cle ? cle : "");
    } else if (flags & 1) {
        CString ancienne;
        rs.GetValue("VALEUR", ancienne);
        // Only a non-empty text is protected. A row whose key exists with an empty VALEUR is
        // filled like a new one.
        if (!ancienne.empty()) {
            rs.Close();
            return 0;
        }
    }
    // An empty value is stored as null, which leaves the cell blank.
    rs.SetValue("VALEUR", ouNul(valeur ? valeur : ""));
    rs.Update(1);
    rs.Close();
    return 0;
}

// Fetches the parcels of cles and writes them into the affair's workbook. Everything is fetched
// first into one list of lines, then the lines are unpacked one by one into the members of this
// object and written to the sheet of their kind. Rows are found again by key, so a second run
// updates them. Bit 0 of flags closes the service after the fetch, bit 1 opens the workbook at the
// end. Returns the number of parcel, person and unit rows written, 0 also when the user gives up
// or a file is missing.
int CDudi::UpdateExcel(CStringArray& cles, const char* affaire, int flags, int requete)
{
    // The error count and text live in the object, so they are cleared here and reported at the
    // end of this same run.
    m_nErreurs = 0;
    m_Erreurs.clear();
    const std::string aff = affaire ? affaire : "";
    // 1. the folder
    const std::string dossier = dossierAffaire(affaire, "BUREAUTIQUE\\");
    if (DOS::CreateDir(dossier.c_str(), 1) <= 0) {
        // The second button is the default, so a hasty Enter answers No and creates nothing.
        if (boite("L'affaire n'est pas encore crée ;\nIl est conseillé de la créer avant de lancer cette "
                  "Fonction;\nContinuer en la créant ?",
                  sys::MB_YESNO | sys::MB_ICONQUESTION | sys::MB_DEFBUTTON2) != sys::IDYES)
            return 0;
        if (DOS::CreateDir(dossier.c_str(), 7) <= 0) {
            boite("Impossible de créer le répertoire :'" + dossier + "'", sys::MB_OK | sys::MB_ICONERROR);
            return 0;
        }
    }
    // 2. the workbook
    const std::string nomFichier = "DUDI_" + aff + ".XLS";
    const std::string classeurChemin = dossier + nomFichier;
    // An existing workbook is kept and completed; the template is read only for the first export
    // of an affair.
    if (!sys::fileExists(classeurChemin)) {
        std::string modele = dossierReference() + "ACCESS\\DUDI\\DUDI.XLS";
        char v[1024] = {};
        const int n = DOS::Gets_ini("GESULME", "DUDI", "LR", "PATH_SPDCXLS", v, sizeof v);
        // A configured path replaces the default one when it has more than 10 characters. The
        // length is limited to what the buffer really holds, so a returned count larger than the
        // text cannot read past it.
        if (n > 10) modele.assign(v, std::min<std::size_t>(static_cast<std::size_t>(n), std::strlen(v)));
        // Written afresh, so the copy takes none of the template's attributes.
        std::string octets;
        if (!sys::readFile(modele, octets) || !sys::replaceFile(classeurChemin, octets)) {
            boite("Impossible de copier le modèle :'" + modele + "'\nen :'" + classeurChemin + "'",
                  sys::MB_OK | sys::MB_ICONERROR);
            return 0;
        }
    } else {
        // Tries to open the file for reading and writing before the database layer does, so that a
        // workbook held by another program is met here, where the user can close it and retry,
        // rather than in the middle of the writing.
        for (;;) {
            sys::File essai;
            if (essai.open(classeurChemin, sys::File::Read | sys::File::Write, sys::Share::DenyNone)) break;
            if (boite("Le fichier :'" + classeurChemin +
                          "' est vérouillé par un Programme;\nVeuillez fermer ce Programme avant de continuer",
                      sys::MB_RETRYCANCEL | sys::MB_ICONWARNING) != sys::IDRETRY)
                return 0;
        }
    }
    // 3.
    Database base;
    _ConnectionPtr xl = base.OpenDB(classeurChemin.c_str(), 0, db::adUseClient);
    if (!xl || !(xl->state() & db::adStateOpen)) return 0;
    BaseBureau bureau;
    bureau.ouvre();
    // 4. the affair
    MajParamXls(xl, "NO_AFFAIRE", aff.c_str(), 1);
    // The title is optional: without the office database or without the affair in it, OBJET stays
    // as it is. Bit 0 also preserves a text typed by the user.
    if (g_pConnGesUlme) {
        MyRecordsetPtr a;
        if (a.Open("SELECT * FROM GAFFAIRES WHERE REF_ARC=?;", g_pConnGesUlme, db::adCmdText, db::adOpenStatic,
                   db::adLockReadOnly, {db::Value(aff)}) == 0 &&
            !a.Eof()) {
            CString titre;
            a.GetValue("ATITRE", titre);
            MajParamXls(xl, "OBJET", titre.c_str(), 1);
        }
    }
    // 5. the person counter
    int compteur = 1;
    {
        MyRecordsetPtr m;
        if (m.Open("SELECT MAX(PINDEX) as PIMAX FROM [PERSONNES$];", xl, db::adCmdText, db::adOpenStatic,
                   db::adLockReadOnly) == 0)
            m.GetValue("PIMAX", compteur);
        // With 57 as the highest PINDEX, the next new person gets 58. A value under 1 is brought
        // to 0, so that the numbering then starts at 1.
        if (compteur < 1) compteur = 0;
    }
    // 6. fetch
    CStringArray lignes;
    for (const CString& cle : cles) {
        // The marker goes before the parcel's own lines: the writing loop reads from it the
        // selection mark that applies to the lines that follow.
        lignes.push_back("REFARR:" + cle);
        // A key is 5 + 5 + 4 characters: "38185000AB0123" is commune 38185, prefix and section
        // 000AB, number 0123. A shorter key leaves its marker and fetches nothing.
        if (cle.size() < 14) continue;
        GetParcelle(lignes, cle.substr(0, 5).c_str(), cle.substr(5, 5).c_str(), cle.substr(10, 4).c_str(), requete);
    }
    // 7.
    if (flags & 1) CloseDudi();
    // 8. write
    int ecrites = 0, aSelect = 3, aGeof = 0;
    // "$$" differs from an INSEE code, so the first parcel counts as a change of commune.
    // lienParcelle and lienLot hold the last key whose owner links were reset, one for each link
    // sheet.
    std::string inseePrec = "$$", lienParcelle, lienLot;
    bool communeEcrite = false;
    for (const CString& l : lignes) {
        if (l.rfind("REFARR:", 0) == 0) {
            // The mark starts at 21, after the 7 characters of "REFARR:" and the 14 of the key. No
            // mark gives ASELECT 3 and AGEOF 0. Otherwise AGEOF is 1, and ASELECT is 1 when the
            // mark has bit 1 (2 or 3), else 2 (1, for example).
            const int marque = l.size() > 21 ? std::atoi(l.c_str() + 21) : 0;
            aSelect = marque == 0 ? 3 : (marque & 2) ? 1 : 2;
            aGeof = marque == 0 ? 0 : 1;
            continue;
        }
        // Fills the members used by the branches below. Kind 0 matches none of them and the line
        // is passed over.
        const int sorte = Depack(l.c_str());
        MyRecordsetPtr rs;
        if (sorte == 1) {
            if (!trouveOuAjoute(rs, xl, "SELECT * FROM [PARCELLES$] WHERE ACleParc=?;", {db::Value(m_CleParc)},
                                "SELECT * FROM [PARCELLES$] WHERE ACleParc Is Null OR ACleParc='';"))
                continue;
            rs.SetValue("AGEOF", aGeof);
            rs.SetValue("ACleParc", m_CleParc.c_str());
            rs.SetValue("AINSEE", m_Insee.c_str());
            rs.SetValue("ASect", m_Section.c_str());
            rs.SetValue("ANParc", m_NoParc.c_str());
            rs.SetValue("ASurfCad", m_SurfCad);
            rs.SetValue("ANat", ouNul(m_Nature));
            rs.SetValue("Alieudit", ouNul(m_LieuDit));
            rs.SetValue("ASELECT", aSelect);
            // Counted only when Update accepts the row; the total also decides whether the
            // workbook is shown.
            if (rs.Update(1) == 0) ++ecrites;
            rs.Close();
            if (m_Insee != inseePrec) {
                inseePrec = m_Insee;
                CString commune, departement;
                // A commune that is not found empties both names, and the row written under its
                // INSEE code then holds just ":".
                if (!NomCommune(m_Insee.c_str(), &commune, &departement)) commune.clear(), departement.clear();
                MajParamXls(xl, m_Insee.c_str(), (commune + ":" + departement).c_str(), 0);
                // COMMUNE and DEPARTEMENT describe the affair as a whole, so the first commune met
                // supplies them, and only where the sheet has no value yet. communeEcrite also
                // becomes true when a value was already there, since MajParamXls returns 0 in that
                // case.
                if (!communeEcrite) {
                    communeEcrite = MajParamXls(xl, "COMMUNE", commune.c_str(), 1) == 0;
                    MajParamXls(xl, "DEPARTEMENT", departement.c_str(), 1);
                }
            }
        } else if (sorte == 2 || sorte == 4) {
            const DudiPersonne p = DudiFaitPersonne(*this, false);
            std::string sql = "SELECT * FROM [PERSONNES$] WHERE PTitre=? AND PNom=?";
            std::vector<db::Value> v{db::Value(p.titre), db::Value(p.nom)};
            // The first name and the birth date narrow the search only when long enough to tell
            // people apart. The comma keeps both actions under the if: each added '?' needs its
            // value at the same rank in v.
            if (p.prenom.size() > 2) sql += " AND Pprenom=?", v.emplace_back(p.prenom);
            if (p.dateNais.size() > 6) sql += " AND PDnais=?", v.emplace_back(p.dateNais);
            bool libre = false;
            if (!trouveOuAjoute(rs, xl, sql + ";", v,
                                "SELECT * FROM [PERSONNES$] WHERE PNom Is Null OR PNom='';", &libre))
                continue;
            // A person found again keeps the PIndex that the link sheets refer to; a recycled or
            // added row takes the next number. The other columns are rewritten in both cases.
            if (libre) rs.SetValue("PIndex", ++compteur);
            rs.SetValue("PTitre", ouNul(p.titre));
            rs.SetValue("PNom", ouNul(p.nom));
            rs.SetValue("Pprenom", ouNul(p.prenom));
            rs.SetValue("PAutrePrenom", ouNul(p.autresPrenoms));
            rs.SetValue("PDnais", ouNul(p.dateNais));
            rs.SetValue("PDepNais", ouNul(p.depNais));
            rs.SetValue("Plnais", ouNul(p.lieuNais));
            rs.SetValue("PCNom", ouNul(p.nomConjoint));
            rs.SetValue("PCprenom", ouNul(p.prenomsConjoint));
            rs.SetValue("PMmeMr", p.civilite.c_str());
            rs.SetValue("PNomUsage", ouNul(p.nomUsage));
            rs.SetValue("PPrenomUsage", ouNul(p.prenomUsage));
            rs.SetValue("PADres1", ouNul(p.adresse1));
            rs.SetValue("PADres2", ouNul(p.adresse2));
            rs.SetValue("PADresCp", ouNul(p.adresseCp));
            // Records the kind of line the person came from: 2 for a parcel owner, 4 for the owner
            // of a unit.
            rs.SetValue("PSELECT", sorte);
            int personne = 0;
            // Read while the recordset still stands on the row: the old number for a known person,
            // the one just set for a new one. The link below needs it.
            rs.GetValue("PIndex", personne);
            if (rs.Update(1) == 0) ++ecrites;
            rs.Close();
            // the link
            const bool parcelle = sorte == 2;
            // Parcel owners and unit owners follow the same path with other sheets and columns.
            // The unit key joins two parts with '_', the same form as LCleLot in the LOTS sheet.
            const std::string cle = parcelle ? m_CleParc : m_CleParc + "_" + m_CleProp;
            const char* feuille = parcelle ? "[REL_PERS$]" : "[ILOT_PERS$]";
            const char* cCle = parcelle ? "RCleParc" : "ICleLot";
            const char* cPers = parcelle ? "RPIndex" : "IPIndex";
            const char* cSel = parcelle ? "RSelect" : "ISelect";
            // A reference, so that the assignment below updates the memory of the right link
            // sheet.
            std::string& precedente = parcelle ? lienParcelle : lienLot;
            // At the first owner of a key, all its existing links are set to 0; the owners met
            // next are set back to 2 or 4. Former owners thus stay in the sheet, unselected. This
            // needs the owners of one key to follow each other: coming back to a key later would
            // clear the links just written.
            if (cle != precedente) {
                precedente = cle;
                execute(xl, (std::string("UPDATE ") + feuille + " SET " + cSel + "=0 WHERE " + cCle + "=?;").c_str(),
                        {db::Value(cle)});
            }
            MyRecordsetPtr lien;
            if (!trouveOuAjoute(lien, xl,
                                std::string("SELECT * FROM ") + feuille + " WHERE " + cPers + "=? AND " + cCle + "=?;",
                                {db::Value(personne), db::Value(cle)},
                                (std::string("SELECT * FROM ") + feuille + " WHERE " + cCle + " Is Null OR " + cCle +
                                 "='';")
                                    .c_str()))
                continue;
            lien.SetValue(cCle, cle.c_str());
            lien.SetValue(cPers, personne);
            // The same values as PSELECT, in contrast to the 0 written by the reset above.
            lien.SetValue(cSel, parcelle ? 2 : 4);
            lien.SetValue(parcelle ? "RDroit" : "IDroit", ouNul(m_Droit));
            lien.Update(1);
            lien.Close();
        } else if (sorte == 3) {
            // The unit number alone repeats from one parcel to another, so the parcel key is put
            // in front of it.
            const std::string cle = m_CleParc + "_" + m_CleLot;
            if (!trouveOuAjoute(rs, xl, "SELECT * FROM [LOTS$] WHERE LCleLot=?;", {db::Value(cle)},
                                "SELECT * FROM [LOTS$] WHERE LCleParc Is Null OR LCleParc='';"))
                continue;
            rs.SetValue("LCleParc", m_CleParc.c_str());
            rs.SetValue("LCleLot", cle.c_str());
            rs.SetValue("LNoLot", std::atoi(m_NoLot.c_str()));
            rs.SetValue("LInfosLot", ouNul(m_InfosLot));
            const std::size_t barre = m_Tantiemes.find('/');
            // "150/10000" gives LNTantieme "10000" and LTantieme 150, as atoi stops at the '/'.
            // Without a '/', or with one at the very start, LNTantieme is not touched.
            if (barre != std::string::npos && barre > 0)
                rs.SetValue("LNTantieme", ouNul(sansBlancs(m_Tantiemes.substr(barre + 1))));
            rs.SetValue("LTantieme", std::atoi(m_Tantiemes.c_str()));
            rs.SetValue("LNomProp", ouNul(m_NomPropLot));
            rs.SetValue("LSELECT", 3);
            if (rs.Update(1) == 0) ++ecrites;
            rs.Close();
        }
    }
    // 9.
    try {
        // Closed before the workbook is shown, so that our connection no longer holds the file. An
        // error at this point is reported and the remaining steps still run.
        xl->close();
    } catch (const db::Error& e) {
        mprintf("\n***Erreur Impossible d'écrire le Fichier :'%s':%s", classeurChemin.c_str(), e.description().c_str());
    }
    // Opened only if asked for, if something was written, and if no window is found under the
    // file's name, which avoids opening the workbook a second time.
    if ((flags & 2) && ecrites > 0 && !sys::findWindow("", nomFichier)) ouvrePourUtilisateur(classeurChemin);
    // 10.
    signaleErreurs(m_nErreurs, m_Erreurs, classeurChemin);
    return ecrites;
}

// ------------------------------------------------------------- the land-consolidation file

int CDudi::UpdateAccess(CStringArray& cles, const char* affaire, int flags, int requete, _ConnectionPtr* connexion)
{
    // From here the parcels are handled one at a time, unlike in UpdateExcel: each is fetched,
    // written and given its account before the next. An empty cles means that the list comes from
    // a query of the database itself.
    m_nErreurs = 0;
    m_Erreurs.clear();
    const std::string aff = affaire ? affaire : "";
    // 1. the file
    _ConnectionPtr acces;
    std::string fichier;
    bool ouvertIci = false;
    // An open connection passed by the caller is used without any dialog and stays open
    // afterwards: ouvertIci remains false. dataSource supplies the path for the reports.
    if (connexion && *connexion && ((*connexion)->state() & db::adStateOpen)) {
        acces = *connexion;
        fichier = acces->dataSource();
    } else {
        // An affair holding a '/' or '\' is taken as the complete path; otherwise the file is the
        // affair's name with ".MDB" in its ACCESS folder. This is only the proposal of the dialog.
        fichier = aff.find_first_of("/\\") == std::string::npos ? dossierAffaire(affaire, "ACCESS\\") + aff + ".MDB"
                                                                : aff;
        for (;;) {
            CMyFileDialog d(1, "MDB", fichier.c_str(), OFN_HIDEREADONLY, "Fichiers Access |*.MDB;*.MDB|Tous|*.*||");
            d.m_ofn.lpstrTitle = "Fichier Access à Complèter";
            if (d.DoModal() != ui::IDOK) return 0;
            fichier = d.GetPathName();
            if (!sys::fileExists(fichier)) {
                char q[700];
                std::snprintf(q, sizeof q, "Creer ce Fichier '%s' ?", fichier.c_str());
                const int r = boite(q, sys::MB_YESNOCANCEL | sys::MB_ICONQUESTION);
                // No returns to the dialog, which now proposes the name just chosen; Cancel leaves
                // the export.
                if (r == sys::IDNO) continue;
                if (r != sys::IDYES) return 0;
                const std::string reference = dossierReference() + "ACCESS\\Remembrement.mdb";
                CMyFileDialog r2(1, "mdb", reference.c_str(), OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                                 "Fichiers ACCESS(*.mdb)|*.mdb|Tous|*.*||");
                r2.m_ofn.lpstrTitle = "Fichier Remembrement de référence Pour Crèer ce fichier";
                if (r2.DoModal() != ui::IDOK) return 0;
                // The destination comes first, then the reference file: the order is the reverse
                // of the one in the message below.
                if (!DOS::Copy(fichier.c_str(), r2.GetPathName().c_str(), 1)) {
                    mprintf("\n***Erreur copie de '%s' en '%s'", r2.GetPathName().c_str(), fichier.c_str());
                    return 0;
                }
            }
            break;
        }
        Database base;
        acces = base.OpenDB(fichier.c_str(), 0, db::adUseClient);
        if (!acces || !(acces->state() & db::adStateOpen)) return 0;
        ouvertIci = true;
    }
    // Closes the connection on each early return below, when it was opened here. It is declared
    // before the recordsets, so they are destroyed first and do not outlive their connection.
    struct Fermeture {
        _ConnectionPtr c;
        bool active;
        ~Fermeture()
        {
            if (active && c) c->close();
        }
    } fermeture{acces, ouvertIci};

    // 2. the parcels to complete, when no list is given
    CStringArray aFaire;
    // Bound to aFaire before that list is filled; as a reference it sees the parcels added below.
    // The caller's array is not changed.
    CStringArray& liste = cles.empty() ? aFaire : cles;
    if (cles.empty()) {
        MyRecordsetPtr q;
        // Stays -1 when the typed text is refused by UneSelection, so a refused text and a query
        // that fails to open end in the same message.
        int r = -1;
        if (TableOuRequete(acces, "ReqDudi")) {
            r = q.Open("ReqDudi", acces, db::adCmdTable, db::adOpenStatic, db::adLockReadOnly);
        } else {
            CString sql = kRequeteProposee;
            if (EditStringBox(sql, 0,
                              "Requète des Parcelles à Compléter (car ReqDudi n'existe pas) Champs:AINSEE,ASECT,ANPARC",
                              128, "(Demande car ReqDudi n'existe pas) Champs:AINSEE,ASECT,ANPARC", nullptr,
                              nullptr) < 0)
                return 0;
            // What is typed only reads: one SELECT, on a read-only recordset.
            if (UneSelection(sql.c_str()))
                r = q.Open(sql.c_str(), acces, db::adCmdText, db::adOpenStatic, db::adLockReadOnly);
        }
        if (r != 0) {
            boite("Requète invalide ; on Quitte", sys::MB_OK | sys::MB_ICONERROR);
            return 0;
        }
        std::string manque;
        for (const char* champ : {"AINSEE", "ASECT", "ANPARC"})
            if (q.GetIndexFromName(champ) < 0) manque += std::string("Manque le Champ :'") + champ + "'\n";
        // Looked at only when the three fields exist, so the message names one cause at a time.
        // manque is both the text shown and the signal to stop.
        if (manque.empty() && q.Eof()) manque = "Pas de Parcelles à Traiter";
        if (!manque.empty()) {
            boite(manque, sys::MB_OK | sys::MB_ICONWARNING);
            return 0;
        }
        for (; !q.Eof(); q.MoveNext()) {
            CString insee, section, numero;
            q.GetValue("AINSEE", insee);
            q.GetValue("ASECT", section);
            q.GetValue("ANPARC", numero);
            // Builds the same 14 characters as a key given by the caller: section "AB" becomes
            // "000AB" and number "12" becomes "0012". The result passes the length test of the
            // main loop and carries no mark.
            aFaire.push_back(derniers("00000" + insee, 5) + derniers("00000" + section, 5) +
                             derniers("00000" + numero, 4));
        }
    }

    // 3. the owners' buffer
    Tampon tampon;
    // The answer is not tested: without a buffer the export goes on and the lines are simply not
    // kept.
    tampon.ouvre();

    // 4. the account index
    IndexComptes index;
    int dernierCompte = 0;
    {
        MyRecordsetPtr f;
        // The order is needed twice: the rows of one account must follow each other to be joined,
        // and its persons must come in ascending order, like the sorted items of a new parcel.
        if (f.Open("SELECT * FROM FOLIOS ORDER BY FOLIO,FPersonne;", acces, db::adCmdText, db::adOpenStatic,
                   db::adLockReadOnly) == 0) {
            std::string compte, ensemble;
            for (; !f.Eof(); f.MoveNext()) {
                CString folio, droit, code;
                int personne = 0;
                f.GetValue("FOLIO", folio);
                // A change of FOLIO closes the account being built and starts the next one. The
                // highest number is followed on the way, to number new accounts after it.
                if (folio != compte) {
                    if (!compte.empty()) index.ajoute(ensemble, compte);
                    compte = folio;
                    ensemble.clear();
                    dernierCompte = std::max(dernierCompte, std::atoi(folio.c_str()));
                }
                f.GetValue("FPersonne", personne);
                f.GetValue("FDroitReel", droit);
                f.GetValue("FCodeDem", code);
                // Persons 12 and 45, each with right "P" and no code, give "000012:P |000045:P |",
                // the text under which the account is found again.
                ensemble += itemCompte(personne, droit.empty() ? ' ' : droit[0], code.empty() ? ' ' : code[0]);
            }
            // No change of FOLIO follows the last account, so it is added here.
            if (!compte.empty()) index.ajoute(ensemble, compte);
        }
    }

    // 5. the commune counter
    int communes = 0;
    {
        // Highest commune number in use; a commune added by this run takes the next one.
        MyRecordsetPtr m;
        if (m.Open("SELECT MAX(CIndex) as CIMAX FROM COMMUNES;", acces, db::adCmdText, db::adOpenStatic,
                   db::adLockReadOnly) == 0)
            m.GetValue("CIMAX", communes);
    }

    // 6. each parcel
    BaseBureau bureau;
    // commune keeps the CIndex of the last commune looked up, and serves the next parcels for as
    // long as their INSEE code stays the same.
    int ecrites = 0, commune = 0;
    std::string inseePrec = "$$";
    for (const CString& cle : liste) {
        CStringArray lignes{"REFARR:" + cle};
        if (cle.size() >= 14)
            GetParcelle(lignes, cle.substr(0, 5).c_str(), cle.substr(5, 5).c_str(), cle.substr(10, 4).c_str(), requete);
        // The lines go to the buffer as received, before unpacking, so that the user can compare
        // them with what was written.
        for (const CString& l : lignes) tampon.ligne(l);
        int aIndex = 0;
        std::vector<std::string> tries;
        std::vector<Proprietaire> proprietaires;
        std::string nomCourt;
        for (std::size_t i = 0; i < lignes.size(); ++i) {
            const int sorte = Depack(lignes[i].c_str());
            if (sorte == 1) {
                if (m_Insee != inseePrec) {
                    inseePrec = m_Insee;
                    MyRecordsetPtr c;
                    bool nouvelle = false;
                    // "38185" is searched as "38" and "185". No query for blank rows is given: a
                    // missing commune is added, then numbered just below.
                    if (trouveOuAjoute(c, acces, "SELECT * FROM COMMUNES WHERE Ccodep=? AND Ccocom=?;",
                                       {db::Value(m_Insee.substr(0, 2)), db::Value(derniers(m_Insee, 3))}, nullptr,
                                       &nouvelle)) {
                        if (nouvelle) c.SetValue("CIndex", ++communes);
                        c.SetValue("Ccodep", m_Insee.substr(0, 2).c_str());
                        c.SetValue("Ccocom", derniers(m_Insee, 3).c_str());
                        CString nom;
                        c.GetValue("CCommune", nom);
                        // A name already in the table is left alone. The office database is opened
                        // only at the first commune without a name, just before the search for it.
                        if (nom.empty()) {
                            bureau.ouvre();
                            CString nomCommune, departement;
                            if (NomCommune(m_Insee.c_str(), &nomCommune, &departement)) {
                                c.SetValue("CCommune", ouNul(nomCommune));
                                c.SetValue("CDépartement", ouNul(departement));
                            }
                        }
                        c.Update(1);
                        c.GetValue("CIndex", commune);
                        c.Close();
                    }
                }
                MyRecordsetPtr a;
                if (!trouveOuAjoute(a, acces, "SELECT * FROM PApport WHERE ACommune=? AND ASect=? AND ANParc=?;",
                                    {db::Value(commune), db::Value(m_Section), db::Value(m_NoParc)}, nullptr))
                    continue;
                a.SetValue("ACommune", commune);
                a.SetValue("ASect", m_Section.c_str());
                a.SetValue("ANParc", m_NoParc.c_str());
                a.SetValue("ASurfCad", m_SurfCad);
                std::string lieu = m_LieuDit;
                const int n = STR::Num(lieu.c_str(), 0);
                // A street number at the head of the place goes to its own column. The cut is
                // moved to the first blank, to keep a suffix with the number: when STR::Num
                // answers 2 for "12BIS RUE HAUTE", ANoVoie gets "12BIS" and the place becomes "RUE
                // HAUTE".
                if (n >= 2) {
                    std::size_t fin = static_cast<std::size_t>(n);
                    const std::size_t blanc = lieu.find(' ');
                    if (blanc != std::string::npos && blanc >= fin) fin = blanc;
                    a.SetValue("ANoVoie", sansBlancs(lieu.substr(0, fin)).c_str());
                    lieu = sansBlancs(lieu.substr(fin));
                }
                {
                    MyRecordsetPtr ld;
                    if (trouveOuAjoute(ld, acces, "SELECT * FROM LIEUDITS WHERE LCommune=? AND LNom=?;",
                                       {db::Value(commune), db::Value(lieu)}, nullptr)) {
                        ld.SetValue("LCommune", commune);
                        ld.SetValue("LNom", lieu.c_str());
                        // The row must be saved before LIndex is read: this code does not set that
                        // number, it takes the one the database holds.
                        ld.Update(1);
                        int lIndex = 0;
                        ld.GetValue("LIndex", lIndex);
                        if (lIndex > 0) a.SetValue("ALieudit", lIndex);
                        ld.Close();
                    }
                }
                if (a.Update(1) == 0) ++ecrites;
                // Same order as for the place: Update first, then the number. If aIndex stays 0,
                // neither the natures nor the account of the parcel are written.
                a.GetValue("AIndex", aIndex);
                a.Close();
                if (!m_Nature.empty() && aIndex > 0) {
                    MyRecordsetPtr z;
                    if (z.Open("SELECT * FROM ZEVPapport WHERE ZANo=?;", acces, db::adCmdText, db::adOpenStatic,
                               db::adLockReadOnly, {db::Value(aIndex)}) == 0 &&
                        z.Eof()) {
                        // A copy, because the splitting works on the text it is given and the
                        // pieces in mots are read from it; m_Nature stays whole.
                        std::string natures = m_Nature;
                        MyPCharArray mots;
                        const int k = STR::Separe(natures.data(), ' ', mots, 50);
                        for (int w = 0; w < k; ++w) {
                            const char* mot = mots[static_cast<unsigned>(w)];
                            if (!mot || !*mot) continue;
                            // The service gives one area for the whole parcel, so the first nature
                            // takes it all: "T P" with 1250 gives T 1250 and P 0. The total stays
                            // right.
                            execute(acces, "INSERT INTO ZEVPapport (ZANo, ZANat, ZASurf) VALUES (?, ?, ?);",
                                    {db::Value(aIndex), db::Value(mot), db::Value(w == 0 ? m_SurfCad : 0.0)});
                        }
                    }
                }
                // The owners that follow belong to this parcel; those of the one before must not
                // enter its account.
                tries.clear();
                proprietaires.clear();
                nomCourt.clear();
            } else if (sorte == 2) {
                const DudiPersonne p = DudiFaitPersonne(*this, true);
                // The first owner gives the short name of the account, should a new one be needed.
                if (nomCourt.empty()) nomCourt = p.titre + " " + p.nom;
                std::string sql = "SELECT * FROM Personnes WHERE PTitre=? AND PNom=?";
                std::vector<db::Value> v{db::Value(p.titre), db::Value(p.nom)};
                if (p.prenom.size() > 2) sql += " AND Pprenom=?", v.emplace_back(p.prenom);
                double date = 0;
                // Only a text with '/' at 2 and 5 that parses as a date takes part in the search.
                // Any other non-empty text is still written as it is for a new person.
                const bool aDate = p.dateNais.size() >= 10 && p.dateNais[2] == '/' && p.dateNais[5] == '/' &&
                                   db::parseDate(p.dateNais, date);
                if (aDate) sql += " AND PDnais=?", v.emplace_back(date);
                if (p.siren.size() > 6) sql += " AND PSIREN=?", v.emplace_back(p.siren);
                MyRecordsetPtr pr;
                bool nouvelle = false;
                int personne = 0;
                if (trouveOuAjoute(pr, acces, sql + ";", v, nullptr, &nouvelle)) {
                    // Unlike in the workbook, a person already known is not rewritten: what the
                    // user corrected in the database stays.
                    if (nouvelle) {
                        pr.SetValue("PTitre", ouNul(p.titre));
                        pr.SetValue("PNom", ouNul(p.nom));
                        pr.SetValue("Pprenom", ouNul(p.prenom));
                        pr.SetValue("PAutrePr", ouNul(p.autresPrenoms));
                        if (aDate) pr.SetValue("PDnais", COleDateTime(date));
                        else if (!p.dateNais.empty()) pr.SetValue("PDnais", p.dateNais.c_str());
                        pr.SetValue("PSIREN", ouNul(p.siren));
                        pr.SetValue("PDepNais", ouNul(p.depNais));
                        pr.SetValue("Plnais", ouNul(p.lieuNais));
                        pr.SetValue("PCNom", ouNul(p.nomConjoint));
                        pr.SetValue("PCprenoms", ouNul(p.prenomsConjoint));
                        pr.SetValue("PNomUsage", ouNul(p.nomUsage));
                        pr.SetValue("PPrenomUsage", ouNul(p.prenomUsage));
                        pr.SetValue("PADres1", ouNul(p.adresse1));
                        pr.SetValue("PADres2", ouNul(p.adresse2));
                        pr.SetValue("PADresv", ouNul(p.ville));
                        pr.SetValue("PADresCp", ouNul(p.adresseCp));
                        if (pr.Update(1) == 0) ++ecrites;
                    }
                    if (!pr.GetValue("PIndex", personne)) personne = 0;
                    pr.Close();
                }
                // Two blanks are added before the cut, so d[0] and d[1] exist for an empty right
                // too: "P" gives 'P' and ' ', the same blanks as for empty columns of FOLIOS.
                const std::string d = (m_Droit + "  ").substr(0, 2);
                const std::string item = itemCompte(personne, d[0], d[1]);
                // tries is kept sorted so that the same owners listed in another order give the
                // same key. proprietaires keeps the order of arrival, which becomes FNoOrdre.
                tries.insert(std::upper_bound(tries.begin(), tries.end(), item), item);
                proprietaires.push_back({personne, m_Droit});
                // After the parcel's last owner: its account.
                const bool dernier = i + 1 >= lignes.size() || lignes[i + 1].rfind("PROP:", 0) != 0;
                if (!dernier || aIndex <= 0) continue;
                std::string ensemble;
                for (const std::string& t : tries) ensemble += t;
                std::string compte = index.trouve(ensemble);
                const bool nouveau = compte.empty();
                if (nouveau) {
                    char b[16];
                    std::snprintf(b, sizeof b, "%06d", ++dernierCompte);
                    compte = b;
                    // Indexed at once, so that a later parcel of this run with the same owners
                    // receives this account and not another new one.
                    index.ajoute(ensemble, compte);
                    int rang = 0;
                    // One row per owner, numbered from 1. The first two characters of the right
                    // fill two columns, null when absent; read back, they give the same item as
                    // above.
                    for (const Proprietaire& o : proprietaires)
                        execute(acces,
                                "INSERT INTO FOLIOS (FOLIO, FPersonne, FNoOrdre, FDroitReel, FCodeDem) VALUES (?, ?, ?, "
                                "?, ?);",
                                {db::Value(compte), db::Value(o.personne), db::Value(++rang),
                                 o.droit.empty() ? db::Value::null() : db::Value(o.droit.substr(0, 1)),
                                 o.droit.size() > 1 ? db::Value(o.droit.substr(1, 1)) : db::Value::null()});
                }
                execute(acces, "UPDATE PApport SET AFolio=? WHERE AIndex=?;", {db::Value(compte), db::Value(aIndex)});
                // A known account already has its short name, so a row is added only for a new
                // one.
                if (nouveau)
                    execute(acces, "INSERT INTO COMPTES (CFOLIO, NomCourt) VALUES (?, ?);",
                            {db::Value(compte), db::Value(sansBlancs(nomCourt))});
            }
        }
    }
    // 7.
    if (flags & 1) CloseDudi();
    // Read before the connection is closed, since the path serves for the opening and for the
    // error file.
    const std::string chemin = acces->dataSource().empty() ? fichier : acces->dataSource();
    if (ouvertIci) {
        // Closed by hand so that the file is released before it is shown; active is cleared first,
        // or the destructor would close the connection a second time.
        fermeture.active = false;
        acces->close();
    }
    // 8.
    const bool montre = (flags & 2) && ecrites > 0;
    if (montre) ouvrePourUtilisateur(chemin);
    // The buffer follows the same choice as the database: shown and kept with it, otherwise
    // deleted.
    tampon.ferme(montre);
    // 9.
    signaleErreurs(m_nErreurs, m_Erreurs, chemin);
    // Returns 0 after a complete run as well as after a refusal, so the caller cannot tell them
    // apart; ecrites only decides whether the files are shown.
    return 0;
}
