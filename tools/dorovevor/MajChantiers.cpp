// The batch update of the chantiers into the office database
// (MajChantiers.h).
#include "tools/dorovevor/MajChantiers.h"

#include <cstring>

#include "fundal/console/Tavipad.h"
#include "fundal/console/console.h"
#include "fundal/geodesy/CtesProj.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "tavikgen/frame/CTavikgenApp.h"
#include "tavikgen/office/GesUlme.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/db/MyRecordsetPtr.h"
#include "widgal/dbwidgets/CDialEditBox.h"

namespace dorovevor {

namespace {

// A database error of the steps on the office database.
struct ErreurBase {
    // Held by value, so the text survives the recordset, which is destroyed while the exception
    // unwinds.
    std::string description;
};

void verifie(int resultat, MyRecordsetPtr& rs)
{
    // Turns a non-zero result code into an exception, so one failed step abandons all the later
    // ones for this chantier.
    if (resultat != 0) throw ErreurBase{rs.m_Error.m_Description};
}

bool finitPar(const std::string& s, const char* fin)
{
    const std::size_t n = std::strlen(fin);
    // The length test must come first: the subtraction is unsigned and would wrap for a string
    // shorter than the ending.
    return s.size() >= n && s.compare(s.size() - n, n, fin) == 0;
}

// The projection chosen from the extent of a chantier that has none.
std::string projectionDeLEtendue(const long b[4])
{
    // The small local extent is tested first, because it would also satisfy the wider test at the
    // end.
    if (b[0] > -10000 && b[1] > -10000 && b[2] < 20000 && b[3] < 20000) return Cchantier::GetNomProj(7);
    // The middle y in millions is the zone: 2,300,000 and 2,301,000 give 2,300,500, hence 2. A
    // middle of 300,000 gives 0 and falls through to the default projection, which needs x and y
    // below 1,000,000.
    const long zone = (b[1] + b[3]) / 2 / 1000000;
    if (zone >= 1 && zone <= 4) return Cchantier::GetNomProj(static_cast<int>(zone));
    if (b[0] > -10000 && b[1] > -10000 && b[2] < 1000000 && b[3] < 1000000 && pvg) return pvg->ProjDefaut;
    return {};
}

// Steps 5 to 8 on the office database; throws ErreurBase.
void majBase(Cchantier& cht, const std::string& fichier, const std::string& reference)
{
    MyRecordsetPtr affaire;
    verifie(affaire.Open("SELECT * FROM GAFFAIRES WHERE REF_ARC=?;", g_pConnGesUlme, db::adCmdText, db::adOpenDynamic,
                         db::adLockOptimistic, {db::Value(reference)}),
            affaire);
    if (affaire.Eof()) {
        mprintf(" Add Affaires:%s;", reference.c_str());
        verifie(affaire.AddNew(), affaire);
        affaire.SetValue("REF_ARC", reference.c_str());
        affaire.SetValue("ATITRE", cht.m_Titre.c_str());
        affaire.SetValue("DAT_DERMOU", COleDateTime::GetCurrentTime());
        verifie(affaire.Update(0), affaire);
    } else {
        if (cht.m_Titre.empty()) return;
        CString titre;
        affaire.GetValue("ATITRE", titre);
        const auto n = static_cast<long>(titre.size());
        // The signed casts keep the subtraction meaningful for titles under 5 characters. With 6
        // characters stored, a title of 11 changes nothing (6 < 6 fails) and one of 12 replaces it
        // (6 < 7).
        if (n < 20 && n < static_cast<long>(cht.m_Titre.size()) - 5) {
            affaire.SetValue("ATITRE", cht.m_Titre.c_str());
            verifie(affaire.Update(0), affaire);
        }
    }
    affaire.Close();

    CString dossier = reference, court = fichier;
    // court goes in as the full path; what the call leaves there serves as the NOM_CHT key and as
    // the second part of the link written at the end.
    Cchantier::GetNomCourtCht(dossier, court);
    MyRecordsetPtr rs;
    verifie(rs.Open("SELECT * FROM GCHTMinMax WHERE REF_ARC=? AND NOM_CHT=?;", g_pConnGesUlme, db::adCmdText,
                    db::adOpenDynamic, db::adLockOptimistic, {db::Value(reference), db::Value(court)}),
            rs);
    bool etendue = true;
    if (rs.Eof()) {
        mprintf(" Add MajCht:%s;", court.c_str());
        verifie(rs.AddNew(), rs);
        rs.SetValue("REF_ARC", reference.c_str());
        rs.SetValue("NOM_CHT", court.c_str());
        rs.SetValue("TITRE_CHT", cht.m_Titre.c_str());
        // The flag is stored as 0 while etendue stays true, so this run still fills in the limits
        // and later runs leave them alone.
        rs.SetValue("MAJ_AUTO", 0);
    } else {
        // Starting from -1 means that a value that can't be read counts as "not 0", and the extent
        // is then updated.
        int majAuto = -1;
        etendue = !(rs.GetValue("MAJ_AUTO", majAuto) && majAuto == 0);
    }
    long b[4] = {0, 0, 0, 0};
    // When etendue is false the layout sheets aren't even read, and no projection is chosen
    // either. A lower corner with a zero x or y is taken as no extent.
    if (etendue && Cchantier::GetMinMaxMepCht(fichier.c_str(), b) && b[0] != 0 && b[1] != 0) {
        if (cht.m_Projection.empty()) {
            cht.m_Projection = projectionDeLEtendue(b);
            cht.Setvar("$GESULME", "PROJECTION", cht.m_Projection.c_str());
            mprintf(" MajProj=%s;", cht.m_Projection.c_str());
        }
        // Each side must stay strictly below 2000: a width of 1999 passes, 2000 doesn't.
        if (!cht.m_Projection.empty() && cht.m_Projection[0] != '_' && b[2] - b[0] < 2000 && b[3] - b[1] < 2000) {
            CtesProj* bureau = CtesProj::GetProjection(CtesProj::g_PROJDefGesulme);
            // Works on copies of the corners. Both conversions must succeed before the first
            // SetValue, so a row never mixes converted and older limits.
            long bas[2] = {b[0], b[1]}, haut[2] = {b[2], b[3]};
            // Corners that do not convert leave the row's limits as they were.
            if (bureau && cht.Lambert(bas, nullptr, bureau, nullptr) && cht.Lambert(haut, nullptr, bureau, nullptr)) {
                rs.SetValue("ZON_LAM", 5);
                rs.SetValue("X_MIN", static_cast<int>(bas[0]));
                rs.SetValue("Y_MIN", static_cast<int>(bas[1]));
                rs.SetValue("X_MAX", static_cast<int>(haut[0]));
                rs.SetValue("Y_MAX", static_cast<int>(haut[1]));
                mprintf(" MajLimites;");
            }
        }
    }
    // Runs even when no extent was written, since a row begun with AddNew is only stored by
    // Update.
    verifie(rs.Update(0), rs);
    rs.Close();
    // The link comes last, after the row is stored. A database error throws before this point, so
    // the file stays unlinked and a later run takes it up again.
    cht.Setvar("$GESULME", "INFOS", (reference + ";" + court).c_str());
}

}  // namespace

int MajChantier(const std::string& fichier)
{
    Cchantier cht;
    if (!cht.Set(fichier.c_str(), 0)) return 0;
    const std::string service = cht.m_Service;
    // A non-empty m_NomGestion means the file is already linked, which makes repeated runs skip
    // it.
    if (service.size() < 3 || service.size() > 10 || !cht.m_NomGestion.empty()) return 0;
    const std::string nom = DOS::GetPName(fichier.c_str(), "N");
    if (STR::Num(nom.c_str(), 1) < 5) return 0;
    const std::size_t tiret = nom.find('-');
    // "12345-B" gives "12345". A name without '-', or starting with one, is taken whole and then
    // has to meet the length test itself.
    const std::string numero = tiret == std::string::npos || tiret == 0 ? nom : nom.substr(0, tiret);
    if (numero.size() < 5 || numero.size() > 6 || finitPar(numero, "000") || finitPar(service, "000") ||
        nom.size() < service.size() || !sys::equalsNoCase(nom.substr(0, service.size()), service))
        return 0;
    mprintf("\nMaj '%s' ", fichier.c_str());
    // With service "1234" and file "12345-B" the number has 5 characters, so the reference is
    // "a1234"; with service "123456" and file "123456-B" it stays "123456".
    const std::string reference = (numero.size() == 5 || service.size() == 5 ? "a" : "") + service;
    try {
        majBase(cht, fichier, reference);
    } catch (const ErreurBase& e) {
        mprintf("\n ***Erreur CDialCentros::UpdateDialog %s", e.description.c_str());
        return -1;
    }
    return 1;
}

int MajDossier(const std::string& dossier, const std::string& motif)
{
    std::string d = dossier;
    // File and folder names are appended directly to d, so it must end with a backslash.
    if (!d.empty() && d.back() != '\\') d += '\\';
    int total = 0;
    // Errors count as -1, so the total isn't a number of files: three handled and one failed give
    // 2.
    for (const sys::DirEntry& e : sys::findFiles(d + motif))
        if (!e.isDirectory) total += MajChantier(d + e.name);
    // Lists with "*.*" because sub-folder names needn't match motif. Names ending in '.' are left
    // out: entering "." or ".." would make the recursion endless.
    for (const sys::DirEntry& e : sys::findFiles(d + "*.*"))
        if (e.isDirectory && !finitPar(d + e.name, ".")) total += MajDossier(d + e.name, motif);
    return total;
}

void MajTousChantiers(ui::Hwnd parent)
{
    CString chemin = "H:\\*.CHT";
    ui::Window fenetre(parent);
    if (CDialEditBox::EditStringBox(chemin, 0,
                                    "Disques/Affaire sur lesquels il faut traiter les Mises à jour de Affaires", 0,
                                    nullptr, nullptr, parent ? &fenetre : nullptr) < 0)
        return;
    // The answer is split into the pattern and the folder: "H:\*.CHT" gives "*.CHT" and "H:\".
    const std::string motif = DOS::GetPName(chemin.c_str(), "NE");
    const std::string dossier = DOS::GetPName(chemin.c_str(), "UR");
    // The second button, No, is the default, so pressing Enter by reflex doesn't start the update.
    if (sys::messageBox(parent,
                        "Vous êtes sur vouloir lancer une mise à jour de toutes les Limites de DOSSIERS à partir des "
                        "--.CHT",
                        "dorovevor", sys::MB_YESNOCANCEL | sys::MB_DEFBUTTON2) != sys::IDYES)
        return;
    // The connection must be open before the walk, as majBase queries g_pConnGesUlme for every
    // file that passes the checks.
    if (g_InitGesUlme()) {
        if (g_pSpadG) g_pSpadG->Text(1);
        MajDossier(dossier, motif);
    }
    g_CloseGesUlme();
    sys::messageBox(parent, "Fin de Traitement MAJ Files", "dorovevor", sys::MB_OK);
}

}  // namespace dorovevor
