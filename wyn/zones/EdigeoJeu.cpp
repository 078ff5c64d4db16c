// EDIGEO exchange set import: the header, the commune, the projection and
// the department of a set, where its drawing goes, the save, the sheet
// extents and the parcel centroids in the cadastre database, and the two
// commands the mapping table's user texts get.
#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

#include "fundal/geodesy/CtesProj.h"
#include "fundal/state/fVar.h"
#include "fundal/strings/NumText.h"
#include "fundal/system/DOS.h"
#include "platform/cad/Application.h"
#include "platform/db/Error.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "widgal/db/Database.h"
#include "tavikgen/office/GesUlme.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/db/MyRecordsetPtr.h"
#include "wyn/drafting/Messages.h"
#include "wyn/drafting/Vues.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Entites.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Wyn.h"
#include "wyn/styles/UserInterne.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/zones/Edigeo.h"
#include "wyn/zones/EdigeoOutils.h"
#include "wyn/zones/GestionZone.h"

using namespace edigeo;

namespace {

// Code of the SE.GEO field from which LitJeu takes the set's projection.
constexpr int32_t RELS = edi_code("RELS");

// A value from the files used as one path component: no way out of the
// folder the pattern names.
std::string composant(std::string v)
{
    // Each pass shortens the text, so the loop ends; "a..b" becomes "a-b". Separators and colons
    // then become dashes, which keeps the value a single path component.
    for (size_t p; (p = v.find("..")) != std::string::npos;) v.replace(p, 2, "-");
    for (char& c : v)
        if (c == '/' || c == '\\' || c == ':') c = '-';
    return v;
}

// A text matched literally by the desktop LIKE: its wildcards bracketed.
std::string like_litteral(const std::string& t)
{
    // "A_1" becomes "A[_]1", so the underscore matches itself only.
    std::string r;
    for (char c : t) {
        if (c == '*' || c == '?' || c == '#' || c == '[' || c == '%' || c == '_') {
            r += '[';
            r += c;
            r += ']';
        } else
            r += c;
    }
    return r;
}

bool egal_sans_casse(const std::string& a, const std::string& b)
{
    // The cast to unsigned char matters: accented Windows-1252 letters may be negative as char,
    // which toupper does not accept.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper((unsigned char)x) == std::toupper((unsigned char)y);
           });
}

// Declared apart from its definition because GCC does not take the attribute on a definition; it
// has the compiler check arguments against the format.
std::string format(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* f, ...)
{
    va_list a;
    va_start(a, f);
    std::string t = fundal::vformatC(f, a);
    va_end(a);
    return t;
}

// The attribute of an insert by tag (case ignored), or null.
_UENT* attribut(_UENT* insert, const std::string& tag)
{
    if (!wauuser::de_type(insert, T_INSERT)) return nullptr;
    // The attributes follow their insert in the chain, so the walk stops at the first entity of
    // another type. Field 2 is the tag; field 1, read by the callers, is the text.
    for (_UENT* a = insert->suivant; wauuser::entite(a) && a->type == T_ATTRIB; a = a->suivant)
        if (egal_sans_casse(wauuser::chaine(a, 2), tag)) return a;
    return nullptr;
}

}  // namespace

CEdigeo::~CEdigeo()
{
    // An entity still being built belongs to this object and is freed here. The file, the
    // connection and the mapping table follow.
    if (entite) e_libere(&entite);
    entite = nullptr;
    Ferme();
    LibereWau();
    connexion.reset();
}

int CEdigeo::Ferme()
{
    FermeFichier();
    if (connexion) {
        try {
            // A failing close is ignored: the connection is dropped just below either way, and the
            // destructor comes through here too.
            connexion->close();
        } catch (const db::Error&) {
        }
        connexion.reset();
    }
    return 1;
}

int CEdigeo::ChargeWau(const char* nom)
{
    LibereWau();
    if (!nom) nom = "EdigeoToUlme.WAU";
    // A set the process had loaded already is reloaded in place and stays
    // its other users'.
    const char* chemin = wau_chemin(nom);
    // Must be asked before wau_charge: once the table is loaded, the search could no longer tell
    // whether someone else had loaded it first.
    table_partagee_ = chemin && wau_jeu_cherche(chemin);
    table_wau = wau_charge(nom);
    return table_wau ? 1 : 0;
}

int CEdigeo::LibereWau()
{
    if (!table_wau) return 0;
    // A shared table is only forgotten; one loaded for this object is detached, then freed.
    // Returns 0 when there was none, so a second call does no harm.
    if (!table_partagee_) {
        wau_detache(table_wau);
        wau_libere(table_wau);
    }
    table_wau = nullptr;
    return 1;
}

void CEdigeo::VideListes()
{
    // LitJeu calls this before and after drawing a set, so no arc, object or link of one set is
    // resolved against another's.
    for (CEdiStringArray* l : {&arcs, &objets, &liens_arc_face, &liens_objet_face, &liens_objet_arc, &liens_z122,
                               &liens_iww, &liens_objet_noeud, &noeuds})
        l->RemoveAll();
    points_sym31.clear();
}

// --- The set's header, commune and projection.

std::string CEdigeo::sortiePour(const char* entete) const
{
    // Without a pattern the drawing goes beside the header, under the same name with .DWG.
    std::string m = modele_sortie.empty() ? sans_extension(entete) + ".DWG" : modele_sortie;
    std::string r;
    struct Valeur {
        const char* cle;
        std::string v;
    };
    std::string d;
    {
        // %D% reuses a folder of the header's path that starts with department, commune and "_".
        // With "05" and "061", "05061_GAP-EDIGEO" gives "05061_GAP-DWG". Only the first such
        // folder counts.
        const std::string cle = departement + commune + "_";
        std::string reste = dossier(entete);
        for (size_t debut = 0; debut < reste.size();) {
            size_t fin = reste.find_first_of("/\\", debut);
            if (fin == std::string::npos) fin = reste.size();
            const std::string part = reste.substr(debut, fin - debut);
            if (part.compare(0, cle.size(), cle) == 0) {
                d = part;
                // The search runs on an upper-case copy and the replacement on the text itself, so
                // "Edigeo" is found too. The loop ends because "DWG" brings no new match.
                for (size_t p; (p = majuscules(d).find("EDIGEO")) != std::string::npos;) d.replace(p, 6, "DWG");
                break;
            }
            debut = fin + 1;
        }
        // No such folder: the name is made up as "05061_" followed by the commune's name.
        if (d.empty()) d = cle + nom_commune;
    }
    std::string n = nom_commune;
    // Only %N% gets dashes for spaces; the commune's name used for %D% above keeps them.
    std::replace(n.begin(), n.end(), ' ', '-');
    // Month and year come from the header file's modification time. If it cannot be read, the
    // zeroed structure gives "01" and "1900".
    sys::FileInfo info;
    std::tm t{};
    if (sys::fileInfo(entete, info)) {
        const std::time_t s = (std::time_t)info.modified;
        localtime_r(&s, &t);
    }
    // Values from the set go through composant, so a separator in a name cannot add a folder
    // level. Only the pattern's own separators do.
    const Valeur valeurs[] = {{"%D%", composant(d)},
                              {"%Dep%", composant(departement)},
                              {"%C%", composant(commune)},
                              {"%N%", composant(n)},
                              {"%S%", composant(section)},
                              {"%M%", format("%02d", t.tm_mon + 1)},
                              {"%Y%", format("%04d", t.tm_year + 1900)}};
    // One pass: a value put in is never read as a placeholder.
    for (size_t i = 0; i < m.size();) {
        bool fait = false;
        for (const Valeur& v : valeurs) {
            const size_t l = std::strlen(v.cle);
            // For commune "061" and section "AB", "%C%%S%$" gives "061AB$"; the '$' matches no key
            // and is copied, and LitJeu reads it as the mark of a zone.
            if (m.compare(i, l, v.cle) == 0) {
                r += v.v;
                i += l;
                fait = true;
                break;
            }
        }
        if (!fait) r += m[i++];
    }
    std::replace(r.begin(), r.end(), '/', '\\');
    return r;
}

// The drawing saved beside the old one, which becomes the .BAK only once
// the new one is complete.
bool CEdigeo::sauve(const std::string& sortie)
{
    // The process number keeps two running programs from writing the same temporary file. It lies
    // in the target's folder, so the final move stays within it.
    const std::string provisoire = sortie + format(".~%d.tmp", (int)getpid());
    sys::deleteFile(provisoire);
    // The return code alone is not enough: the file must also be there before the old drawing is
    // touched.
    bool ok = a_dwg_sauve_version(db_sortie, provisoire.c_str(), 0) == cad::eOk && sys::fileExists(provisoire);
    if (ok) {
        const std::string bak = sans_extension(sortie) + ".BAK";
        if (sys::fileExists(sortie)) {
            sys::deleteFile(bak);
            // A link, or failing that a copy, leaves the old drawing under its own name until the
            // move below replaces it.
            if (!sys::linkFile(sortie, bak)) sys::copyFile(sortie, bak, false);
        }
        ok = sys::moveFile(provisoire, sortie, true);
    }
    if (!ok) {
        // On failure the temporary file is removed and the report told; LitJeu then neither
        // records the extents nor moves the set.
        sys::deleteFile(provisoire);
        rapport += format("'***Probleme de sauvegarde de : %s \r\n", sortie.c_str());
    }
    return ok;
}

void CEdigeo::majMinMax(const std::string& sortie, CtesProj* proj)
{
    // max.x starts at -1e8, so a value still below -100000 means no point widened the extents and
    // there is nothing to record.
    if (!(options & 2) || !(max.x > -100000.0) || !connexion) return;
    double a[3] = {min.x, min.y, 0}, b[3] = {max.x, max.y, 0};
    // The corners are converted in place, from the drawing's projection to the default one that
    // the database uses.
    chtdef.Lambert(a, proj, CtesProj::g_pProjDefGesulme, nullptr);
    chtdef.Lambert(b, proj, CtesProj::g_pProjDefGesulme, nullptr);
    std::string fich = sortie;
    // A drawing under the cadastre base is stored by its path relative to it: with base "C:\CAD\",
    // "C:\CAD\05\x.DWG" is stored as "05\x.DWG". Case is ignored in the comparison.
    if (!base_cadastre.empty() && fich.size() >= base_cadastre.size() &&
        egal_sans_casse(fich.substr(0, base_cadastre.size()), base_cadastre))
        fich.erase(0, base_cadastre.size());
    const std::string com = departement + commune;
    // Adding 0.5 before the cast rounds positive coordinates to the nearest whole number.
    const db::Value xmin((long)(a[0] + 0.5)), ymin((long)(a[1] + 0.5)), xmax((long)(b[0] + 0.5)),
        ymax((long)(b[1] + 0.5));
    try {
        // Looked up first so that a new import of the same commune and section updates its row
        // instead of adding another.
        db::Recordset rs = connexion->execute("SELECT Commune FROM MinMaxSections WHERE Commune = ? AND Sect = ?",
                                              nullptr, db::adCmdText, {db::Value(com), db::Value(section)});
        const bool existe = !rs.eof();
        rs.close();
        if (existe)
            connexion->execute(
                "UPDATE MinMaxSections SET XMin = ?, YMin = ?, XMax = ?, YMax = ?, NomFich = ? WHERE Commune = ? AND Sect = ?",
                nullptr, db::adCmdText, {xmin, ymin, xmax, ymax, db::Value(fich), db::Value(com), db::Value(section)});
        else
            connexion->execute(
                "INSERT INTO MinMaxSections (Commune, Sect, XMin, YMin, XMax, YMax, NomFich) VALUES (?, ?, ?, ?, ?, ?, ?)",
                nullptr, db::adCmdText, {db::Value(com), db::Value(section), xmin, ymin, xmax, ymax, db::Value(fich)});
    } catch (const db::Error& e) {
        Database::Erreur(e, "MinMaxSections");
    }
}

void CEdigeo::deplace(const char* entete, const std::string& sortie)
{
    const std::string cible = dossier(sortie);
    if (cible.empty()) return;
    // The header is listed apart because its name need not start with the set's prefix.
    std::vector<std::string> fichiers{entete};
    // The set's name taken literally, whatever wildcard it may hold.
    const std::string nom = majuscules(nom_fichier(prefixe_jeu));
    // The search pattern can match more than the set, so each name is checked again against the
    // prefix, ignoring case.
    for (const sys::DirEntry& f : sys::findFiles(prefixe_jeu + "*"))
        if (!f.isDirectory && majuscules(f.name).compare(0, nom.size(), nom) == 0)
            fichiers.push_back(dossier(prefixe_jeu) + f.name);
    for (const std::string& source : fichiers) {
        const std::string vers = cible + nom_fichier(source);
        // Skips a file already in place, and one listed twice: a header that also matches the
        // prefix is gone after its first move.
        if (sys::hostPath(source) == sys::hostPath(vers) || !sys::fileExists(source)) continue;
        // A file that cannot be moved is reported and the others still go.
        if (!sys::moveFile(source, vers, true))
            rapport += format("'***Probleme de MOVE de : %s >> %s \r\n", source.c_str(), vers.c_str());
    }
}

int CEdigeo::LitJeu(const char* entete, int mode)
{
    // Order matters from here: the header gives the prefix and section, the commune a sample
    // point, and these the projection and department. The output path needs all the names, so
    // nothing is created before they are settled.
    if (!entete || !LitEntete(entete)) return 0;
    CPoint3d exemple{0, 0, 0};
    LitCommune(exemple);
    // The set's own projection.
    CtesProj* du_jeu = nullptr;
    if (Ouvre(prefixe_jeu + "SE.GEO")) {
        if (LitChamp(RELS) == RELS) {
            const std::string r = rogne(champ);
            std::string nom;
            // "RGF93CC44" becomes "LZ93-CC44:", the four characters from position 5 being "CC44".
            if (r.compare(0, 7, "RGF93CC") == 0 && r.size() > 7)
                nom = "LZ93-" + r.substr(5, 4) + ":";
            else if (r == "LAMB93")
                nom = "L-93";
            else if (r.size() >= 5 && r.compare(0, 4, "LAMB") == 0 && r[4] >= '1' && r[4] <= '4')
                nom = Cchantier::GetNomProj(r[4] - '0');
            if (!nom.empty()) du_jeu = CtesProj::GetProjection(nom.c_str());
        }
        FermeFichier();
    }
    // With no usable name in SE.GEO, the projection is looked for from the sample point LitCommune
    // found.
    if (!du_jeu) du_jeu = CtesProj::GetProjection((long)exemple.x, (long)exemple.y);
    CtesProj* demandee = CtesProj::GetProjection(projection.c_str());
    std::string probleme;
    CtesProj* proj = du_jeu;
    // Unless mode has bit 1, a known projection asked for must be the set's own; a difference
    // refuses the set instead of converting it. The test compares pointers. A name that is not
    // known falls back on the set's projection.
    if (!(mode & 1) && demandee) {
        if (demandee != du_jeu)
            probleme = format("Projection '%s' <> d'édigeo:'%s'", demandee->m_Nom, du_jeu ? du_jeu->m_Nom : "");
        proj = demandee;
    } else if (!du_jeu)
        probleme = "'Pas de Projection ";
    if (!probleme.empty()) {
        rapport += "\r\nCommune : '" + nom_commune + "' Non Traitée:\r\n" + entete + "\r\n" + probleme + "\r\n";
        return -1;
    }
    // Keeps the name actually used, since commandeAC looks the projection up again by it.
    projection = proj->m_Nom;

    // Mode bit 2 forces the search for each set, because departement still holds the one found for
    // the previous set.
    if (departement.empty() || departement[0] == '*' || (mode & 2)) {
        std::string trouve;
        if (commune != "000" && g_InitGesUlme() && g_pConnGesUlme) {
            const std::string nom = rogne(nom_commune);
            // The set gives only the commune's code, so the INSEE code is matched by its end:
            // "*061" finds "05061".
            const db::Value insee("*" + like_litteral(commune));
            int lignes = 0;
            try {
                MyRecordsetPtr rs;
                if (rs.Open("SELECT TCOM_INSEE, VAL_ALP FROM GCommunes WHERE TCOM_INSEE LIKE ? AND VAL_ALP = ?",
                            g_pConnGesUlme, db::adCmdText, db::adOpenStatic, db::adLockReadOnly,
                            {insee, db::Value(nom)}) == 0)
                    for (; !rs.Eof(); rs.MoveNext()) {
                        // The first row is kept but all are counted: only a single match is
                        // accepted, as the same ending exists in several departments.
                        if (++lignes == 1) trouve = rs.GetStrValue("TCOM_INSEE");
                    }
                // Second try when the exact name is unknown: the rows must contain each word of
                // more than three letters. "SAINT JEAN DE LUZ" is searched by "SAINT" and "JEAN".
                if (lignes == 0) {
                    std::string sql = "SELECT TCOM_INSEE, VAL_ALP FROM GCommunes WHERE TCOM_INSEE LIKE ?";
                    std::vector<db::Value> valeurs{insee};
                    for (size_t d = 0; d < nom.size();) {
                        size_t f = nom.find(' ', d);
                        if (f == std::string::npos) f = nom.size();
                        if (f - d > 3) {
                            sql += " AND VAL_ALP LIKE ?";
                            valeurs.emplace_back("*" + like_litteral(nom.substr(d, f - d)) + "*");
                        }
                        d = f + 1;
                    }
                    std::string ancien;
                    if (rs.Open(sql.c_str(), g_pConnGesUlme, db::adCmdText, db::adOpenStatic, db::adLockReadOnly,
                                valeurs) == 0)
                        for (; !rs.Eof(); rs.MoveNext())
                            if (++lignes == 1) {
                                trouve = rs.GetStrValue("TCOM_INSEE");
                                ancien = rs.GetStrValue("VAL_ALP");
                            }
                    rs.Close();
                    // A single match has its stored name replaced by the set's, so the exact query
                    // finds it next time. The old name in the WHERE clause limits the change to
                    // the matching rows.
                    if (lignes == 1) {
                        g_pConnGesUlme->execute("UPDATE GCommunes SET VAL_ALP = ? WHERE TCOM_INSEE = ? AND VAL_ALP = ?",
                                                nullptr, db::adCmdText,
                                                {db::Value(nom), db::Value(trouve), db::Value(ancien)});
                        dpri("\n GCommunes %s : VAL_ALP '%s' >> '%s'", trouve.c_str(), ancien.c_str(), nom.c_str());
                    }
                }
            } catch (const db::Error& e) {
                Database::Erreur(e, "GCommunes");
                // After an error a code read earlier must not pass for a match; zero rows makes
                // the test below clear it.
                lignes = 0;
            }
            if (lignes != 1) trouve.clear();
        }
        if (commune != "000") g_CloseGesUlme();
        if (trouve.size() < 2) {
            rapport += "'Err No Département sur " + nom_commune + ":\r\n" + entete + "\r\n";
            return -2;
        }
        // The department is the first two characters of the INSEE code: "05061" gives "05".
        departement = trouve.substr(0, 2);
    }

    types_inconnus.clear();
    symboles_inconnus.clear();
    const std::string sortie = sortiePour(entete);
    // A trailing '$' means the set is drawn as a zone of the current document rather than in a
    // drawing of its own.
    const bool zone = !sortie.empty() && sortie.back() == '$';
    // nb_entites runs on over the sets, so this set's count is the difference taken at the end.
    const int avant = nb_entites;
    char prefixe_avant[sizeof vfVar.ZoneCourante];
    // The current zone is changed only for the import; the copy is put back after the lists are
    // emptied.
    std::memcpy(prefixe_avant, vfVar.ZoneCourante, sizeof prefixe_avant);
    if (zone) {
        db_sortie = nullptr;
        const std::string nom = sortie.substr(0, sortie.size() - 1);
        const std::string fichier_zone = dossier(entete) + nom + ".DWG";
        // The zone manager is created when the document has none yet; the zone is registered
        // without the '$', with a .DWG path beside the header.
        GestionZone* g = gestionZone ? gestionZone : gestion_zone_cree(cad::curDocument());
        if (g)
            g->AjouteZone(nom, fichier_zone,
                          "EDIGEO " + departement + commune + ":" + nom_commune + " Sect:" + section);
        std::memset(vfVar.ZoneCourante, 0, sizeof vfVar.ZoneCourante);
        // The name keeps its '$' here and is cut at 30 bytes; the field is zeroed first so nothing
        // of the old name remains after it.
        std::memcpy(vfVar.ZoneCourante, sortie.data(), std::min<size_t>(sortie.size(), 30));
    } else {
        // The folder must exist before sauve writes its temporary file there.
        DOS::CreateDir(dossier(sortie).c_str(), 4);
        db_sortie = db_nouvelle(true, true);
    }

    VideListes();
    // The centroids of a set recorded in one transaction: a commit for each
    // would make a sheet's import wait on the database.
    bool transaction = false;
    // Only centroids, bit 1, are written while the entities are drawn; the extents come later in a
    // single step. If the transaction cannot start, the import goes on without one.
    if ((options & 1) && connexion) {
        try {
            connexion->beginTrans();
            transaction = true;
        } catch (const db::Error& e) {
            Database::Erreur(e, "Centroides");
        }
    }
    LitVec("S1");
    // Extent tracking is on for the T files only, so the points of S1 do not widen the sheet's
    // extents.
    if (options & 2) options |= 4;
    LitVec("T1");
    LitVec("T2");
    LitVec("T3");
    options &= ~4;
    // Committed only if it was begun; a failure is reported but does not stop the drawing from
    // being saved.
    if (transaction) {
        try {
            connexion->commitTrans();
        } catch (const db::Error& e) {
            Database::Erreur(e, "Centroides");
        }
    }
    FermeFichier();
    VideListes();
    std::memcpy(vfVar.ZoneCourante, prefixe_avant, sizeof prefixe_avant);

    bool sauve_ok = true;
    if (!zone) {
        if (db_sortie) {
            // The drawing's limits are brought up to date before it is written, then the database
            // is freed whether or not the save worked.
            db_limites_maj(db_sortie);
            sauve_ok = sauve(sortie);
            db_libere(&db_sortie);
        } else
            sauve_ok = false;
        // The extents row names the drawing's file, so it is written only once that file exists.
        if (sauve_ok) majMinMax(sortie, proj);
    }
    // A set whose drawing could not be saved stays where it is.
    if ((mode & 4) && sauve_ok) deplace(entete, sortie);
    return nb_entites - avant;
}

// --- The mapping table's commands.

int CEdigeo::commandeAC()
{
    // The argument is read before any test: the user text must move past it even when nothing is
    // recorded.
    const char* v = LitValeur();
    const std::string tag = v ? v : "";
    if (!(options & 1) || !connexion) return 1;
    _UENT* a = attribut(courant, tag);
    const char* texte = a ? wauuser::chaine(a, 1) : "";
    if (!a || !*texte) return 1;
    std::string sect = section;
    // Drops a two-digit ending from the section: "AB01" becomes "AB", while "A1" stays because
    // only one digit ends it.
    if (sect.size() >= 2 && chiffre(sect[sect.size() - 1]) && chiffre(sect[sect.size() - 2])) sect.resize(sect.size() - 2);
    // The insert's first point stands for the parcel; it is converted in place below to the
    // database's projection.
    double p[3] = {courant->e.pts[0][0], courant->e.pts[0][1], 0};
    CtesProj* proj = CtesProj::GetProjection(projection.c_str(), p);
    if (!proj) return 1;
    const long no = std::atol(texte);
    chtdef.Lambert(p, proj, CtesProj::g_pProjDefGesulme, nullptr);
    const std::string com = departement + commune;
    // Commune, section and parcel number identify one row; the same values serve the lookup, the
    // insert and the update.
    const std::vector<db::Value> cle{db::Value(com), db::Value(sect), db::Value(no)};
    try {
        db::Recordset rs = connexion->execute("SELECT X, Y FROM Centroides WHERE Commune = ? AND Sect = ? AND NoParc = ?",
                                              nullptr, db::adCmdText, cle);
        const db::Value x((long)(p[0] + 0.5)), y((long)(p[1] + 0.5));
        if (rs.eof()) {
            rs.close();
            connexion->execute("INSERT INTO Centroides (Commune, Sect, NoParc, X, Y) VALUES (?, ?, ?, ?, ?)", nullptr,
                               db::adCmdText, {cle[0], cle[1], cle[2], x, y});
            return 1;
        }
        long sx = 0, sy = 0;
        db::toInt32(rs.field("X").value(), sx);
        db::toInt32(rs.field("Y").value(), sy);
        rs.close();
        // A gap of one unit is tolerated because stored values are rounded and these are cut:
        // 100.6 is stored as 101 and compared as 100. Without it an unchanged parcel would be
        // rewritten on each import.
        if (std::labs(sx - (long)p[0]) > 1 || std::labs(sy - (long)p[1]) > 1)
            connexion->execute(
                "UPDATE Centroides SET Commune = ?, Sect = ?, NoParc = ?, X = ?, Y = ? WHERE Commune = ? AND Sect = ? AND NoParc = ?",
                nullptr, db::adCmdText, {cle[0], cle[1], cle[2], x, y, cle[0], cle[1], cle[2]});
    } catch (const db::Error& e) {
        Database::Erreur(e, "Centroides");
    }
    return 1;
}

int CEdigeo::commandeEA()
{
    std::string t[4];
    // All four arguments are read before any return, so the user text goes on after them even when
    // the attribute is missing.
    for (std::string& s : t) {
        const char* v = LitValeur();
        s = v ? v : "";
    }
    _UENT* a = attribut(courant, t[0]);
    if (!a) return 1;
    // The attribute is found by its old tag, t[0], and takes the new one, t[1]; the pointer is
    // kept, as a second search by the old tag would fail.
    e_write(a, 2, t[1].c_str());
    e_write(a, 7, t[2].c_str());
    // Without an 'R' in the fourth argument the attribute's text stays as it is; the rest builds
    // the new text.
    if (t[3].find('R') == std::string::npos) return 1;
    const std::string cle = departement + commune + "=";
    int no = 0;
    // The added ';' lets the first entry match like the others and anchors the key to an entry's
    // start: "05061=" is not found inside "105061=".
    const std::string liste = ";" + communes_access;
    const size_t p = liste.find(";" + cle);
    if (p != std::string::npos)
        no = std::atoi(liste.c_str() + p + 1 + cle.size());
    else {
        char reponse[64];
        // The number offered is one above the highest known. If the entry is abandoned, the text
        // stays unchanged and nothing is remembered.
        std::snprintf(reponse, sizeof reponse, "%d", dernier_no_commune + 1);
        const std::string titre = format("No de Commune ACCESS pour : %s%s", cle.c_str(), nom_commune.c_str());
        if (ut_edit_chaine(reponse, 10, titre.c_str(), nullptr, 0) < 0) return 1;
        no = std::atoi(reponse);
        // Remembered as "05061=12;", so the user is asked only once for a commune while this
        // object lives.
        communes_access += cle + std::to_string(no) + ";";
        dernier_no_commune = std::max(dernier_no_commune, no);
    }
    const std::string ancien = wauuser::chaine(a, 1);
    // Number 12, section "AB" and old text "34" give "12AB&34". The old text is copied first,
    // before the write replaces it.
    e_write(a, 1, format("%d%s&%s", no, section.c_str(), ancien.c_str()).c_str());
    return 1;
}

int CEdigeo::Commande()
{
    // Called with cle set to the command's key; each of the two commands reads its own arguments,
    // and the base class handles the rest.
    if (cle == wau_cle("AC")) return commandeAC();
    if (cle == wau_cle("EA")) return commandeEA();
    return CWauUserTraite::Commande();
}
