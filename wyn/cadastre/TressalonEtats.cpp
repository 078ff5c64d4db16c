// The parcel-state documents of the client-firm dialog: the whole commune
// through the plot and terrier selection page, and the selected centroids
// through the scripting functions of a chosen template. Two report
// objects, one per button, and the template name live until the plug-in
// unloads (tressalon_etats_libere).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/cad/Editor.h"
#include "platform/com/Dispatch.h"
#include "platform/db/Error.h"
#include "platform/db/Recordset.h"
#include "platform/sys/msgbox.h"
#include "tavikgen/frame/CTavikgenApp.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/tables/CTbl.h"
#include "wyn/cadastre/Tressalon.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/CTavikHtml.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/SourceInteg.h"

namespace {

// Longest template name kept. With its surrounding words it also fits in the 400-character message
// that reports a missing template.
constexpr size_t kModeleMax = 249;

std::unique_ptr<CTavikHtml> g_etat, g_etat_sel;
std::string g_modele = "CC_EtatParcellaireDeProprietes.htm";

void boite(const std::string& texte) { sys::messageBox(0, texte.c_str(), "Wyn", sys::MB_OK); }

// Looks only at the length of the configured file name, so a true result means that a database is
// named, not that it opens. Both state buttons call it before they touch the dialog or the report
// object.
bool base_en_ligne()
{
    if (chtdef.m_Fichiers.size() >= 3) return true;
    boite("Vous devez avoir une base de donnée remembrement en ligne");
    return false;
}

// The report object of a button, made when needed (the control library
// registered first when the registry lacks it).
CTavikHtml& objet(std::unique_ptr<CTavikHtml>& o)
{
    // An object that exists but has no control behind it is replaced as well. Registration comes
    // first because the constructor needs the control to be known.
    if (!o || !o->m_pIHtml) {
        RegTavikOcx(1);
        o = std::make_unique<CTavikHtml>();
    }
    return *o;
}

long long entier(const db::Value& v)
{
    switch (v.kind()) {
    case db::Value::Kind::Integer: return v.integer();
    case db::Value::Kind::Double: return static_cast<long long>(v.real());
    default: return std::atoll(v.text().c_str());
    }
}

}  // namespace

// An error while closing a page is swallowed, because the object has to be released in any case. A
// second call finds both pointers null and does nothing.
void tressalon_etats_libere()
{
    // Their pages and browser windows closed first, as a print job's are.
    for (std::unique_ptr<CTavikHtml>* o : {&g_etat, &g_etat_sel}) {
        if (*o && (*o)->m_pIHtml) try {
                (*o)->CloseModele("22");
            } catch (const com::Error&) {
            }
        o->reset();
    }
}

// Opens the database in the report object, sets the variables that the selection page reads and
// then shows that page. Errors of the control end up in the drawing's command line, so they don't
// leave the dialog.
void CDialTressalon::EtatParcellaire()
{
    if (!base_en_ligne()) return;
    const std::string base = chtdef.m_Fichiers;
    try {
        CTavikHtml& h = objet(g_etat);
        h.OpenDB(base.c_str());
        // A failed opening is recognised by the $DATABASE variable being empty after OpenDB.
        if (h.GetStr("$DATABASE").empty()) {
            boite("Probleme d'ouverture de la base de donnée :\n" + base);
            return;
        }
        // The object outlives the call, so a template it already holds is kept and the default is
        // given only when there is none.
        if (h.GetStr("$MODELE").empty()) h.SetStr("$MODELE", "CF_Etat_Propriétaire.htm");
        h.SetStr("$Unique", "0");
        h.SetStr("$TriC", "N");
        h.SetStr("$ZevEPARC", TableEtat(0).value_or("").c_str());
        h.LoadHtml("_SelectionLotsTerriers.htm", "HEIGHT=650;WIDTH=900;VISIBLE=1;MODAL=1;CLOSDB=1;");
        h.CloseDB();
    } catch (const com::Error& e) {
        _print("\nEtat Parcellaire : Erreur %s", e.text().c_str());
    }
}

// Asks for a template, collects the centroids and has the template's script print one state per
// parcel. The steps depend on each other: database, template, selection, page loaded, variables
// set, INITGEN, one IMPPAPPORT per parcel, then CLOSGEN before the page and the database are
// closed and the result is shown.
void CDialTressalon::EtatParcellaireSel()
{
    if (!base_en_ligne()) return;
    const std::string base = chtdef.m_Fichiers;
    Masque();
    _print("\nNom du Document <%s> : ", g_modele.c_str());
    std::u16string reponse;
    if (cad::getString(true, u"", reponse) != cad::RTNORM) {
        Montre();
        return;
    }
    // An empty answer keeps the name shown in the prompt, and a new name becomes the default of
    // the next call.
    if (!reponse.empty()) {
        g_modele = etroit(reponse.c_str());
        if (g_modele.size() > kModeleMax) g_modele.resize(kModeleMax);
    }
    _print("%s", g_modele.c_str());
    // montre and compteur record whether the dialog is already shown again and whether the
    // progress bar was started, so that the lines after the catch undo just what is still open,
    // whichever way the block was left.
    bool montre = false;
    bool compteur = false;
    CTavikHtml* h = nullptr;
    try {
        h = &objet(g_etat_sel);
        h->OpenDB(base.c_str());
        if (h->GetStr("$DATABASE").empty()) {
            boite("Probleme d'ouverture de la base de donnée :\n" + base);
        } else {
            h->OuvreModele(g_modele.c_str());
            // Same convention as for the database: an empty $MODELE after OuvreModele means that
            // the template was not found.
            if (h->GetStr("$MODELE").empty()) {
                char texte[400];
                std::snprintf(texte, sizeof texte, "Le Modele d'impression '%s' est introuvable", g_modele.c_str());
                boite(texte);
            } else {
                CTbl table(0, tri_no_parc, "");
                CSourceInteg source;
                const int n = CollecteCentros(0, &source, &table);
                // The dialog comes back as soon as the selection is done, before the long
                // generation.
                Montre();
                montre = true;
                if (n > 0) {
                    progression(n, "Etat.Parc:");
                    compteur = true;
                    // The page comes before the variables and before INITGEN, since the script
                    // functions called below belong to the loaded template.
                    h->LoadHtml(h->GetStr("$MODELE").c_str(), "");
                    h->SetStr("$ZevEPARC", TableEtat(0).value_or("").c_str());
                    h->SetDouble("$Page1", 1.0);
                    h->SetStr("$DETAILPNOV", "True");
                    h->SetStr("$DETAILPANC", "True");
                    h->SetStr("$CCATEGORIE", "True");
                    h->ExeScript("INITGEN();");
                    db::Connection cn;
                    const bool connexion = h->GetCon(cn);
                    CCentroTRES c;
                    int i = 0;
                    table.tri->Rewind();
                    while (auto* e = static_cast<CETriNoParc*>(table.tri->Next(nullptr))) {
                        progression(++i, nullptr);
                        // Without a connection each parcel is skipped, but the loop still runs to
                        // the end and the document is closed normally.
                        if (!LitCentroTRES(e->bloc, &c, section.c_str()) || c.nb_divisions < 1 || !connexion) continue;
                        // A database error costs only the parcel at hand and the loop goes on. An
                        // error of the control is not caught here and ends the generation in the
                        // outer handler.
                        try {
                            db::Recordset r = cn.execute(
                                "SELECT AIndex FROM PApport WHERE ACommune = ? AND ASect = ? AND ANParc = ?", nullptr,
                                db::adCmdText,
                                {db::Value(c.commune < 1 ? 1 : static_cast<int>(c.commune)), db::Value(c.section),
                                 db::Value(c.numero)});
                            // A parcel that is not in PApport is left out of the document without
                            // a message. When several rows match, the first one is used.
                            if (r.eof()) continue;
                            const long long index = entier(r.field("AIndex").value());
                            // For index 57 the script receives "IMPPAPPORT(57);".
                            h->ExeScript(("IMPPAPPORT(" + std::to_string(index) + ");").c_str());
                        } catch (const db::Error& e) {
                            _print("\n***Erreur :%s", e.what());
                        }
                    }
                    h->ExeScript("CLOSGEN();");
                    h->CloseW();
                    h->CloseDB();
                    h->IExplore("");
                }
            }
        }
        h->CloseDB();
    } catch (const com::Error& e) {
        _print("\nEtat Parcellaire SEL : Erreur %s", e.text().c_str());
    }
    if (!montre) Montre();
    if (compteur) progression(-1, nullptr);
    cad::prompt(u"\n");
}
