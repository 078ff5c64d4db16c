/*
 * Keeps parcel centroids and the parcel database in step, and names the table of parcel states.
 * SynchroAdmin finds the parcel by commune, section and number, stores its index in the centroid,
 * then copies surface, folio, owner and terrier as its mode bits ask. AffectationReliquat relies
 * on that index and calls SynchroAdmin itself when it is still 0. TableEtat checks a suffix and
 * can create or extend the table. Without a connection the first returns 0 and the second an empty
 * text.
 */
#include "wyn/cadastre/LiensAdmin.h"

#include <cmath>
#include <cstring>
#include <string>

#include "fundal/console/console.h"
#include "fundal/strings/NumText.h"
#include "platform/db/Error.h"
#include "platform/sys/msgbox.h"
#include "widgal/db/MyRecordsetPtr.h"
#include "wyn/cadastre/DMPC.h"
#include "wyn/cadastre/Interne.h"
#include "wyn/host/Wyn.h"

using namespace cadastre;

namespace {

constexpr auto kTexte = db::adCmdText;

// Runs of blanks made one.
std::string blancs_reduits(std::string s)
{
    // One blank of each pair is erased until no pair is left: three blanks become two, then one.
    for (size_t p; (p = s.find("  ")) != std::string::npos;) s.erase(p, 1);
    return s;
}

}  // namespace

std::string etat_crochets(const std::string& nom)
{
    std::string r = "[";
    for (char c : nom) {
        // A "]" inside the name would end the identifier early; doubled, it is read as a character
        // of the name. "a]b" gives "[a]]b]".
        r += c;
        if (c == ']') r += ']';
    }
    return r + "]";
}

int CDMPC::SynchroAdmin(CCentroDMPC* c, MyRecordsetPtr& q, int m)
{
    // Mode bits: 1 surface, 2 folio and owner, 4 terrier and printed report; 0 only finds the
    // index. The result is 0 when the parcel is not found and 1 when it is, with 2 added for a
    // changed folio or name, 4 for a changed terrier and 256 for a terrier not found.
    if (!c) return 0;
    _ConnectionPtr cn = Connexion();
    if (!cn) return 0;
    int r = 0;
    const int commune = c->commune < 1 ? 1 : c->commune;
    std::string rapport = fundal::formatC("Parcelle: %d %s&%s XY=%.0f,%.0f ", commune, c->section, c->numero,
                                          c->point.x, c->point.y);
    bool folio_change = false;
    // A centroid without section or number is not searched. index_admin is written only when a row
    // is found, so an unknown parcel keeps the value it had.
    if (c->section[0] && c->numero[0] &&
        q.Open("select * from PApport where ACommune=? and ASect=? and ANParc=?", cn, kTexte, db::adOpenDynamic,
               db::adLockOptimistic, {db::Value(commune), db::Value(c->section), db::Value(c->numero)}) == 0 &&
        !q.Eof()) {
        rapport += "Trouvée ";
        r = 1;
        int index = 0;
        q.GetValue("AIndex", index);
        c->index_admin = index;
        if (m & 2) {
            // A folio starting with ">" is a request to write to the database; any other folio is
            // overwritten from it.
            if (c->folio[0] != '>') {
                const std::string ancien = c->folio;
                copie(c->folio, q.GetStrValue("AFolio"));
                // Compared after the copy, which may shorten the value to the field, so text lost
                // by that cut alone does not count as a change.
                if (ancien != c->folio) {
                    rapport += fundal::formatC("Folio:%s>%s", ancien.c_str(), c->folio);
                    r = 3;
                    folio_change = true;
                }
            } else {
                const std::string folio = c->folio + 1;
                q.SetValue("AFOLIO", folio.c_str());
                q.Update(0);
                // The value is read back, and the ">" is dropped from the centroid only if the
                // database kept the new folio. Otherwise the request stays in place and nothing is
                // reported as changed.
                if (folio == q.GetStrValue("AFOLIO")) {
                    copie(c->folio, folio);
                    rapport += fundal::formatC("Folio:%s Mis a jour en ACCESS", c->folio);
                    r = 3;
                    folio_change = true;
                }
            }
        }
        if (m & 1) {
            double s = 0;
            q.GetValue("ASurfCad", s);
            // Rounded to a whole number, so 1234.5 becomes 1235. The attribute then reads "S=1235
            // m2", or "S=1235" for a centroid of type CENTRO_TER.
            c->surf_cadastre = std::floor(s + 0.5);
            if (c->attr_sca)
                pose_texte(c->attr_sca, fundal::formatC(c->type == CENTRO_TER ? "S=%0.0f" : "S=%0.0f m2", c->surf_cadastre));
        }
    }
    // A label starting with "_" is kept, unless the folio has just changed and the old name no
    // longer belongs to it.
    if ((m & 2) && c->folio[0] && (folio_change || c->libelle.compare(0, 1, "_") != 0)) {
        MyRecordsetPtr comptes;
        std::string nom;
        if (comptes.Open("select NomCourt from COMPTES where CFOLIO=?", cn, kTexte, db::adOpenDynamic,
                         db::adLockOptimistic, {db::Value(c->folio)}) == 0 &&
            !comptes.Eof())
            nom = blancs_reduits(comptes.GetStrValue("NomCourt"));
        if (folio_change || nom != c->libelle) {
            const std::string t = std::string(c->folio) + ":" + nom;
            if (c->attr_fol) pose_texte(c->attr_fol, t);
            r |= 2;
            rapport += " Nom Changé>" + t + " ";
            c->libelle = nom;
        }
    }
    if (m & 4) {
        MyRecordsetPtr cc;
        std::string terrier;
        if (cc.Open("select CTERRIER from COMPTECOMMUNE where CCINDEX=? and CFOLIO=?", cn, kTexte, db::adOpenDynamic,
                    db::adLockOptimistic, {db::Value(c->commune), db::Value(c->folio)}) == 0 &&
            !cc.Eof()) {
            terrier = cc.GetStrValue("CTERRIER");
        } else {
            rapport += " **** Terrier Introuvable ***";
            r |= 256;
        }
        // An empty terrier from the database does not erase the one in the centroid.
        if (!terrier.empty() && terrier != c->nter) {
            const std::string ancien = c->nter;
            copie(c->nter, terrier);
            if (c->attr_nter) pose_texte(c->attr_nter, c->nter);
            r |= 4;
            rapport += " Terrier:" + ancien + ">" + c->nter;
        }
        rapport += "\n";
        // The report is printed only in this mode, and only when something changed or the terrier
        // was not found; a parcel merely found gives 1 and stays silent.
        if (r > 1) mprint(rapport.c_str());
    }
    return r;
}

std::string CDMPC::AffectationReliquat(CCentroDMPC* c, const char* lettre, MyRecordsetPtr* q)
{
    const std::string l = lettre ? lettre : "";
    // Accepts an empty letter or one starting with E, R, P or X; anything else gives an empty
    // text. The emptiness test comes first because strchr also finds the terminating zero.
    if (!c || (!l.empty() && !std::strchr("ERPX", l[0])) || !Connexion()) return {};
    // Default assignment when the database has none: A for E, G for X, B for R, P and the empty
    // letter.
    std::string r = l.empty() ? "B" : l[0] == 'E' ? "A" : l[0] == 'X' ? "G" : "B";
    MyRecordsetPtr locale;
    // A recordset passed by the caller is reopened here, so the rows it held are lost to the
    // caller.
    MyRecordsetPtr& rs = q ? *q : locale;
    // Mode 0 fills in the index and changes neither texts nor tables.
    if (c->index_admin == 0) SynchroAdmin(c, rs, 0);
    if (c->index_admin != 0 &&
        rs.Open("select XAffect from ZEVExcedantsBrams where XPIndex=? and ERELIQ=?", Connexion(), kTexte,
                db::adOpenDynamic, db::adLockOptimistic, {db::Value(c->index_admin), db::Value(l)}) == 0 &&
        !rs.Eof())
        r = std::string(rs.GetStrValue("XAffect")).substr(0, 5);
    return r;
}

std::optional<std::string> CDMPC::TableEtat(int m)
{
    // A document text that starts with "*" means the table without suffix.
    std::string suffixe = texte_b.compare(0, 1, "*") == 0 ? std::string() : texte_b;
    bool controle = false;
    for (unsigned char ch : suffixe)
        if (ch < ' ' || ch == 127) controle = true;
    // Checked before any SQL is built. size() counts bytes, so the limit is 20 bytes.
    if (suffixe.size() > ETAT_SUFFIXE_MAX || controle) {
        _print("\nSuffixe de table d'état refusé : '%s' (20 caractères au plus)", suffixe.c_str());
        return std::nullopt;
    }
    const std::string nom = "ZevEtatParc" + suffixe;
    const std::string table = etat_crochets(nom);
    _ConnectionPtr cn = Connexion();
    if ((m & 2) && !texte_b.empty() && cn) {
        bool existe = true;
        try {
            // The condition is false for all rows, so this only tests that the table can be
            // queried. Any database error counts as a missing table.
            cn->execute("select * from " + table + " where 1=0");
        } catch (const db::Error&) {
            existe = false;
        }
        if (!existe) {
            const std::string question = "Creation de la table ACCESS : " + nom + " ";
            // Any answer but yes gives up with no name, so the caller must test the optional.
            if (sys::messageBox(0, question, "Wyn", sys::MB_YESNOCANCEL) != sys::IDYES) return std::nullopt;
            // An empty copy of the model: its rows of an index no row has.
            Execute(("select * into " + table + " from ZEVETATPARC where OIndex=?").c_str(), nullptr, kTexte,
                    {db::Value(-123)});
            // Copying a table with "select into" does not bring its indexes, so the one on OIndex
            // is created here.
            Execute(("create index IX_OINDEX on " + table + " (OIndex)").c_str());
        }
    }
    // Comes after the creation, so that a new table receives the column too.
    if ((m & 1) && cn) Execute(("alter table " + table + " add ZTerrier TEXT(5)").c_str());
    // The plain name is returned; a caller that puts it into SQL has to pass it through
    // etat_crochets.
    return nom;
}
