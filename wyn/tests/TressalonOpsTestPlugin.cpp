// (tsttresb operation [field value ...]): the client-firm dialog's
// recalculation, Access, report and marker operations seen from LISP, for
// their tests (the test process holds its own copy of the plug-in's code,
// so its dialog is reached through here: the one STRESSALON made, as
// (tsttres ...) uses it, made when missing). Before the operation, pairs
// of a
// field name and its value set the dialog's fields: "texte_a",
// "texte_b", "nom_centro", "projet", "mode_centros", "mode_donnees",
// "dwg_controle", "titre", "section" (texts), "type_calcul",
// "listing_complet" (integers), "tol_confusion", "coef_tol" (reals).
//   "INTEGRE"    the integration of every entity of the drawing: its count
//   "RECALCUL", "SYNCHRO", "TERFOL", "IMPORT", "ETAT", "ETATSEL",
//   "BORNES"     the operation; T
//   "ERREURS"    nb_erreurs
#include <memory>
#include <string>

#include "platform/cad/Lisp.h"
#include "wyn/cadastre/Tressalon.h"
#include "wyn/host/Arguments.h"
#include "wyn/vectorbase/SourceInteg.h"

int tstTresB()
{
    void* v = nullptr;
    if (arg_suivant(&v) != cad::RTSTR) return cad::retNil();
    const std::string op = static_cast<const char*>(v);
    if (!tressalon_dialogue()) STRESSALON();
    if (!tressalon_dialogue()) return cad::retNil();
    CDialTressalon& d = *tressalon_dialogue();
    for (;;) {
        if (arg_suivant(&v) != cad::RTSTR) break;
        const std::string champ = static_cast<const char*>(v);
        const int t = arg_suivant(&v);
        if (t == cad::RTSTR) {
            const std::string s = static_cast<const char*>(v);
            if (champ == "texte_a") d.texte_a = s;
            else if (champ == "texte_b") d.texte_b = s;
            else if (champ == "nom_centro") d.nom_centro = s;
            else if (champ == "projet") d.projet_cadastre = s;
            else if (champ == "mode_centros") d.mode_centros = s;
            else if (champ == "mode_donnees") d.mode_donnees = s;
            else if (champ == "dwg_controle") d.dwg_controle = s;
            else if (champ == "titre") d.titre = s;
            else if (champ == "section") d.section = s;
        } else if (t == cad::RTSHORT || t == cad::RTLONG) {
            const int n = t == cad::RTSHORT ? *static_cast<const int16_t*>(v) : *static_cast<const int32_t*>(v);
            if (champ == "type_calcul") d.type_calcul = n;
            else if (champ == "listing_complet") d.listing_complet = n;
        } else if (t == cad::RTREAL) {
            const double x = *static_cast<const double*>(v);
            if (champ == "tol_confusion") d.tol_confusion = x;
            else if (champ == "coef_tol") d.coef_tol = x;
        } else {
            break;
        }
    }
    if (d.hwnd()) d.updateData(false);
    if (op == "INTEGRE") {
        CSourceInteg s;
        if (s.Prepare('A', nullptr, nullptr) <= 0) return cad::retInt(0);
        return cad::retInt(d.Integre(&s));
    }
    if (op == "ERREURS") return cad::retInt(d.nb_erreurs);
    if (op == "RECALCUL") d.RecalculParcellaire();
    else if (op == "SYNCHRO") d.SynchroAccess();
    else if (op == "TERFOL") d.TerrierFolioAccess();
    else if (op == "IMPORT") d.ImportDMPCAccess();
    else if (op == "ETAT") d.EtatParcellaire();
    else if (op == "ETATSEL") d.EtatParcellaireSel();
    else if (op == "BORNES") d.NumeroteBornes();
    else return cad::retNil();
    return cad::retT();
}
