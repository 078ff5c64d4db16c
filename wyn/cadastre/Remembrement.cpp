// CRemembrement and CCentroRememb, the transaction of the commands' rows,
// SREM and its link templates.
#include "wyn/cadastre/Remembrement.h"

#include <cstdio>

#include "fundal/console/console.h"
#include "platform/cad/Automation.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Lisp.h"
#include "platform/com/Classes.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Variant.h"
#include "platform/db/Connection.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/db/Database.h"
#include "wyn/cadastre/Interne.h"
#include "wyn/host/Wyn.h"

using namespace cadastre;

// ------------------------------------------------------------- rows written

RemembEcritures::RemembEcritures(CParc& base, const char* table) : connexion_(base.Connexion())
{
    // With no connection the guard is still built: ouverte_ stays false, which callers can read
    // through ouverte() and which makes the destructor return at once.
    if (!connexion_) return;
    try {
        connexion_->beginTrans();
        // Set between the two calls on purpose: if beginTrans throws there is nothing to end, but
        // if the statement after it throws the transaction is already open and the destructor must
        // still end it.
        ouverte_ = true;
        // A first write takes the file's write lock now rather than at the
        // first row.
        connexion_->execute(std::string("DELETE FROM [") + table + "] WHERE 1 = 0");
    } catch (const db::Error& e) {
        // The error stops here, so a caller learns of a failed start only from ouverte().
        Database::Erreur(e, "");
    }
}

RemembEcritures::~RemembEcritures()
{
    if (!ouverte_) return;
    try {
        connexion_->commitTrans();
    } catch (const db::Error& e) {
        // lignes_ holds what the command declared through ecrite(), not a count asked of the
        // database, so the figure is right only if each written row was declared.
        _print("\n*** Erreur d'enregistrement dans la base : %s ; %d ligne(s) perdue(s)", e.description().c_str(),
               lignes_);
        try {
            // A second failure is swallowed because an exception leaving a destructor would end
            // the program.
            connexion_->rollbackTrans();
        } catch (const db::Error&) {
        }
    }
}

// ------------------------------------------------------------- SREM

namespace {

// The same name serves for Connect and for the templates made in rememb_lien_modele, and matches
// the base name of the .udl file srem writes; change them together.
constexpr const char* kSource = "remembrement";

com::Variant wide(const std::string& t) { return com::Variant(sys::toUtf16(t)); }

// The text held by a LISP symbol; empty when it holds none.
std::string texte_symbole(const char16_t* nom)
{
    cad::ResBuf* v = nullptr;
    std::string t;
    if (cad::getSym(nom, &v) == cad::RTNORM && v && v->restype == cad::RTSTR && v->resval.rstring)
        t = sys::fromUtf16(v->resval.rstring);
    // Released whatever its type, and only after the text has been copied into t.
    if (v) cad::relRb(v);
    return t;
}

void srem()
{
    const std::string base = chtdef.m_Fichiers;
    if (base.size() < 2) {
        sys::messageBox(0, "Vous devez avoir un FICHIER de REMEMBREMENT en ligne pour que cette fonction soit VALIDE",
                        "Wyn", sys::MB_OK);
        return;
    }
    try {
        com::Ptr<com::Dispatch> app = cad::applicationObject();
        if (!app) throw com::Error(com::E_FAIL, "application CAO absente");
        const com::Variant dbc = com::call(app.get(), u"GetInterfaceObject", {com::Variant(u"CAO.DBConnect.16")});
        if (dbc.vt() != com::VT_DISPATCH || !dbc.object()) throw com::Error(com::E_NOINTERFACE, "CAO.DBConnect.16");
        std::string dossier;
        com::toText(com::get(dbc.object(), u"DataLinkFolder"), dossier);
        const std::string udl = dossier + "\\remembrement.udl";
        // The link file must be on disk before Connect below asks for the source of that name.
        if (!sys::replaceFile(udl, rememb_udl(base))) throw com::Error(com::E_FAIL, "écriture impossible : " + udl);
        cad::ResBuf* commande = cad::newRbString(cad::RTSTR, u"_dbconnect");
        cad::commandS(commande);
        cad::relRb(commande);
        com::call(dbc.object(), u"Connect", {wide(kSource), wide(""), wide(""), com::Variant(0)});
        const com::Variant modeles = com::call(dbc.object(), u"GetLinkTemplates", {com::Variant()});
        if (modeles.vt() != com::VT_DISPATCH || !modeles.object()) throw com::Error(com::E_NOINTERFACE, "LinkTemplates");
        // The symbols change only the table aimed at; the template names stay PAPP and PNOUV. With
        // PAPP set to "P2", template PAPP is tied to table P2.
        std::string papp = texte_symbole(u"PAPP"), pnouv = texte_symbole(u"PNOUV");
        if (papp.empty()) papp = "PAPP";
        if (pnouv.empty()) pnouv = "PNOUV";
        // The results are not tested: a template that gives -1 or 0 does not keep the next ones
        // from being tried.
        rememb_lien_modele("PAPP", modeles.object(), papp.c_str(), "Aindex", 3, 0);
        rememb_lien_modele("PNOUV", modeles.object(), pnouv.c_str(), "Nindex", 3, 0);
        rememb_lien_modele("COMPTES", modeles.object(), "COMPTES", "CFolio", 1, 8);
        rememb_lien_modele("EXPLOITANTS", modeles.object(), "EXPLOITANTS", "Eindex", 3, 0);
    } catch (const com::Error& e) {
        _print("\nErreur %s", e.text().c_str());
    }
}

}  // namespace

std::string rememb_udl(const std::string& base)
{
    // The leading '?' only holds a place: it becomes one UTF-16 unit, which the byte order mark
    // overwrites below. Without it the mark would replace the '['.
    const std::string texte = "?[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"
                              "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" +
                              db::quoteConnectionValue(base) + ";Persist Security Info=False\r\n";
    std::u16string w = sys::toUtf16(texte);
    w[0] = u'\xFEFF';
    std::string octets;
    octets.reserve(w.size() * 2);
    for (char16_t c : w) {
        // Low byte first, whatever the machine's own order: U+FEFF gives FF FE, and '[' gives 5B
        // 00.
        octets.push_back(static_cast<char>(c & 0xFF));
        octets.push_back(static_cast<char>(c >> 8));
    }
    return octets;
}

int rememb_lien_modele(const char* nom, com::Dispatch* modeles, const char* table, const char* cle, int type,
                       int taille)
{
    if (!nom || !modeles || !table || !cle) return 0;
    // Runs until the name is free or already on the right table. For PAPP tied to "OLD" and wanted
    // on "P2", the first pass removes it, the second finds Item throwing and leaves the loop to
    // make the new one.
    for (;;) {
        com::Variant modele;
        try {
            modele = com::call(modeles, u"Item", {wide(nom)});
        } catch (const com::Error&) {
            break;  // none of that name
        }
        std::string existante;
        // When no object comes back, existante stays empty, so it differs from any real table name
        // and removal is tried.
        if (modele.vt() == com::VT_DISPATCH && modele.object())
            com::toText(com::get(modele.object(), u"Table"), existante);
        if (sys::equalsNoCase(existante, table)) return 1;
        try {
            com::call(modeles, u"Remove", {wide(nom)});
        } catch (const com::Error&) {
            char texte[1200];
            std::snprintf(texte, sizeof texte,
                          "Impossible de créer un lien '%s' sur la Table '%s'\t\t\t\t\t\t\t\t\t \r\nLien Déja attaché à la "
                          "table '%s'\t\t\t\t\t\t\t\t\t \r\nVeuillez Vider les Zones attachées à ce Lien ",
                          nom, table, existante.c_str());
            sys::messageBox(0, texte, "Wyn", sys::MB_OK | sys::MB_ICONINFORMATION);
            return -1;
        }
    }
    // Reached only once Item has failed for this name, so Add does not meet an older template. The
    // key description is filled first because Add takes it as its last argument.
    try {
        com::Ptr<com::Dispatch> app = cad::applicationObject();
        if (!app) return 0;
        const com::Variant cles = com::call(app.get(), u"GetInterfaceObject", {com::Variant(u"CAO.KeyDescriptions.16")});
        if (cles.vt() != com::VT_DISPATCH || !cles.object()) return 0;
        com::call(cles.object(), u"Add", {wide(cle), com::Variant(type), com::Variant(taille), com::Variant(0)});
        com::call(modeles, u"Add", {wide(kSource), wide(""), wide(""), wide(table), wide(nom), cles});
        return 2;
    } catch (const com::Error&) {
        return 0;
    }
}

void SREM()
{
    try {
        // srem prints com::Error itself; this catches the other exceptions so that none crosses
        // into the host.
        srem();
    } catch (...) {
        _print("\nErreur CAO Connection");
    }
}
