#include "geomesure/formats/lecteurs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/strings/NumText.h"
#include "fundal/system/DOS.h"
#include "geomesure/commun/csv.h"
#include "geomesure/commun/fichiers.h"
#include "geomesure/commun/nombres.h"
#include "geomesure/formats/CDialExportTopo.h"
#include "geomesure/formats/GsiReader.h"
#include "geomesure/formats/Opl.h"
#include "geomesure/formats/TopoTrace.h"
#include "geomesure/params/VAdudCodes.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/tables/CCodeArray.h"
#include "geomesure/tables/CLinesBuf.h"
#include "geomesure/tables/CodeChamp.h"
#include "geomesure/windows/VAdudListCtrl.h"
#include "platform/sys/files.h"
#include "platform/sys/process.h"

namespace geomesure {

namespace {

// Adds a record read from a file; one the table refuses is freed.
CLineBuf* ajoute(CLinesBuf& table, CLineBuf* r, int flags)
{
    if (CLineBuf* garde = table.Add(r, flags)) return garde;
    delete r;
    return nullptr;
}

std::string valeur(CLineBuf* r, const char* code)
{
    CString v;
    r->GetValue(__Code(code), v);
    return v;
}

}  // namespace

bool codeNumerique(int code)
{
    switch (code) {
    case CODE("_X"): case CODE("_Y"): case CODE("_Z"):
    case CODE("mX"): case CODE("mY"): case CODE("mZ"):
    case CODE("10"): case CODE("11"): case CODE("12"):
        return true;
    default: break;
    }
    g_VAdudCodes.Load();
    const int k = g_VAdudCodes.Find(code);
    const char t = k >= 0 ? g_VAdudCodes.GetType(k) : 0;
    return t && std::strchr("RADCI", t);
}

void ChampsRefuses::Note(int ligne, int code, const std::string& texte)
{
    ++m_Nombre;
    mprintf("\nLigne %d, code %s : \"%s\" n'est pas un nombre, valeur non reprise", ligne,
            __CodeStr(code), texte.c_str());
}

void ChampsRefuses::Fin(const std::string& path)
{
    if (m_Nombre)
        mMessageBox(0, "", "%d valeur(s) non numérique(s) non reprise(s) dans '%s' (voir le listing)",
                    m_Nombre, path.c_str());
}

Homonymes::Homonymes(CLinesBuf& table) : m_Actif(table.GetTypeLinesBuf() == 2) {}

void Homonymes::Note(CLineBuf* record, int ligne)
{
    if (!m_Actif || !record) return;
    const std::string nom = valeur(record, "No");
    if (nom.empty()) return;
    auto [it, nouveau] = m_Lus.emplace(nom, ligne);
    if (nouveau) return;
    ++m_Nombre;
    mprintf("\nPoint %s de la ligne %d remplacé par celui de la ligne %d", nom.c_str(), it->second,
            ligne);
    it->second = ligne;
}

void Homonymes::Fin(const std::string& path)
{
    if (m_Nombre)
        mMessageBox(0, "", "%d point(s) de '%s' remplacé(s) par un homonyme lu plus loin (voir le listing)",
                    m_Nombre, path.c_str());
}

void aucunEnregistrement(const std::string& path, const char* pourquoi)
{
    mMessageBox(0, "", "Aucun enregistrement lu dans le fichier '%s' : %s", path.c_str(), pourquoi);
}

// ---------------------------------------------------------------- GSI

namespace {

bool brevaneCoupeLigne(const std::string& d)
{
    for (const char* k : {"10", "30", "40", "50", "51", "52", "53", "60", "20", "61"})
        if (d == k) return true;
    return false;
}

// Every measure word's unit, before the table is touched: false, with a
// message box naming line, word and unit, for the first one refused.
bool unitesGsi(const std::string& texte)
{
    GsiReader g;
    if (!g.Open(texte)) return false;
    while (g.NextLine()) {
        while (g.NextWord()) {
            if (g.m_Index == 41 && g.m_Client && brevaneCoupeLigne(g.m_Data)) break;
            std::string v, motif;
            if (!g.Converted(v, motif)) {
                mMessageBox(0, "", "Fichier GSI refusé : ligne %d, mot %d (index %d), unité '%c' : %s",
                            g.m_NumLigne, g.m_NumMot, g.m_Index, g.m_Mot.size() > 5 ? g.m_Mot[5] : ' ',
                            motif.c_str());
                return false;
            }
        }
    }
    return true;
}

}  // namespace

int lisGsi(CLinesBuf& table, const std::string& path, const std::string& texte, int flags)
{
    if (!unitesGsi(texte)) return 0;
    GsiReader g;
    if (!g.Open(texte)) return 0;
    TopoTrace("\nLis GSI%d :%s", g.m_Largeur - 8, path.c_str());
    table.RemoveAll(1);
    table.m_Separ = ';';
    const int genre = table.GetTypeLinesBuf();
    const bool points = genre == 2, carnet = genre == 3;
    std::string remarque, codes, hauteur;  // carried from line to line
    CLineBuf* derniereVisee = nullptr;
    Homonymes homonymes(table);
    while (g.NextLine()) {
        CLineBuf* r = table.NewLineBuf(0);
        std::string commentaire, nonLus;
        int compte = 0;
        auto stocke = [&](const char* code, const std::string& v) {
            if (r->SetValue(__Code(code), v.c_str())) ++compte;
        };
        auto type = [&](const char* t) { r->SetValue(CODE("TY"), t); };
        while (g.NextWord()) {
            const int i = g.m_Index;
            if (i == 41 && g.m_Client) {
                const std::string& d = g.m_Data;
                static const struct { const char* data; const char* remarque; } kRemarques[] = {
                    {"40", "L3008."}, {"50", "L3004."}, {"51", "L3006."}, {"52", "L3015."},
                    {"53", "L3010."}, {"60", "3251"},   {"20", "704"},    {"61", "21102"}};
                bool connu = true;
                if (d == "10") {
                    type("S");
                    if (g.NextWord()) stocke("02", g.m_Data);
                    if (g.NextWord()) stocke("03", g.m_Data);
                    remarque.clear();
                } else if (d == "30") {
                    if (g.NextWord()) hauteur = g.m_Data;
                } else {
                    connu = false;
                    for (const auto& k : kRemarques)
                        if (d == k.data) {
                            remarque = k.remarque;
                            connu = true;
                        }
                }
                if (!connu) {
                    commentaire += d + "/";
                    continue;
                }
                g.m_Ligne.clear();  // the rest of the line is dropped
                if (!remarque.empty() && derniereVisee) {
                    const std::string r60 = valeur(derniereVisee, "60");
                    if (!r60.empty() && (r60[0] == 'L' || r60[0] == 'C'))
                        derniereVisee->SetValue(CODE("60"), nullptr);
                }
                continue;
            }
            std::string v, motif;
            g.Converted(v, motif);  // every unit checked before
            switch (i) {
            case 1: commentaire += "com:" + g.m_Data + "/"; break;
            case 11:
                stocke("05", g.m_Data);
                if (carnet) type("V");
                break;
            case 13: commentaire += "App:" + g.m_Data + "/"; break;
            case 18:
            case 19: {
                const std::string t = g.m_Mot.substr(g.m_Mot.size() - 6);
                stocke("17", t.substr(0, 2) + ":" + t.substr(2, 2) + ":" + t.substr(4, 2));
                break;
            }
            case 21: stocke("07", v); type("V"); break;
            case 22: stocke("08", v); type("V"); break;
            case 31: stocke("09", v); break;
            case 41: case 42: case 43: case 44: case 45: case 46: case 47:
                codes += g.m_Data + "|";
                break;
            case 51: case 58: case 79: break;
            case 71: case 72: case 73: case 74: case 75: case 76:
                if (!g.m_Data.empty()) remarque += g.m_Data + "|";
                break;
            case 81: case 82: case 83:
                if (points) {
                    stocke(i == 81 ? "_X" : i == 82 ? "_Y" : "_Z", v);
                    type("RR");
                } else {
                    nonLus += g.m_Mot + "/";
                }
                break;
            case 84: case 85: case 86:
                stocke(i == 84 ? "10" : i == 85 ? "11" : "12", v);
                type(points ? "FF" : "S");
                break;
            case 87:
                // -99 says "no height" in the word's own digits, whatever its unit.
                if (fundal::atofC(g.Value().c_str()) > -98) stocke("06", v);
                break;
            case 88:
                stocke("03", v);
                if (carnet && r->m_Type[0] != 'V') type("S");
                break;
            default: nonLus += g.m_Mot + "/";
            }
        }
        if (!commentaire.empty()) stocke("01", commentaire);
        if (!compte) {
            delete r;
            continue;
        }
        const bool visee = r->m_Type[0] == 'V';
        if ((points || carnet) && visee && !hauteur.empty()) {
            stocke("06", hauteur);
            hauteur.clear();
        }
        if (!remarque.empty()) {
            stocke("60", remarque);
            remarque.clear();
        }
        if ((points || carnet) && !codes.empty()) {
            stocke("62", codes);
            codes.clear();
        }
        if (!nonLus.empty()) r->SetValue(CODE("ER"), nonLus.c_str());
        homonymes.Note(r, g.m_NumLigne);
        CLineBuf* garde = ajoute(table, r, flags);
        if (visee && garde) derniereVisee = garde;
    }
    homonymes.Fin(path);
    return table.GetSize();
}

// ---------------------------------------------------------------- OPL

int lisOpl(CLinesBuf& table, const std::string& path, const std::string& octets, int flags)
{
    std::vector<std::string> textes;
    if (!opl::lis(octets, textes)) {
        mMessageBox(0, "", "Fichier WORKABOUT Non Conforme");
        return 0;
    }
    table.RemoveAll(1);
    std::string copie = path;
    for (char& c : copie)
        if (c == '.') c = '_';
    std::string texte;
    for (const std::string& t : textes) texte += t + "\n";
    ecritTexte(copie + ".COD", texte, 0);
    for (const std::string& t : textes) table.Add(t.c_str(), flags);
    return table.GetSize();
}

std::vector<CLineBuf*> lignesAEcrire(CLinesBuf& table, VAdudListCtrl* list)
{
    if (list) return list->Rows();
    std::vector<CLineBuf*> rows;
    for (int i = 0; i < table.GetSize(); ++i) rows.push_back(table[i]);
    return rows;
}

bool ecritOpl(CLinesBuf& table, const std::string& path, std::string& octets, int& lignes,
              VAdudListCtrl* list)
{
    octets = opl::entete();
    std::vector<std::string> textes;
    textes.push_back(std::string("FICHIER=P:") + DOS::GetPName(path.c_str(), "NE"));
    const std::string& titre = g_VAdudParams.m_Titre;
    textes.push_back(titre.compare(0, 6, "titre=") == 0 ? titre : "titre=" + titre);
    lignes = 0;
    for (CLineBuf* r : lignesAEcrire(table, list)) {
        const std::string nom = valeur(r, "No"), x = valeur(r, "_X"), y = valeur(r, "_Y");
        if (valeur(r, "OK") == "0" || nom.empty() || x.empty() || y.empty()) continue;
        std::string t = "n" + nom + "x" + x + "y" + y;
        if (const std::string z = valeur(r, "_Z"); !z.empty()) t += "z" + z;
        if (const std::string c = valeur(r, "04"); !c.empty()) t += "c" + c;
        textes.push_back(t);
        ++lignes;
    }
    for (const std::string& t : textes) {
        if (!opl::ajouteEnregistrement(octets, t)) {
            mMessageBox(0, "Probleme de sauvegarde",
                        "Ligne trop longue pour le fichier WORKABOUT (254 caractères au plus) :\n%s",
                        t.c_str());
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- CSV

int lisCsv(CLinesBuf& table, const std::string& path, const std::string& texte, int flags)
{
    std::size_t pos = 0;
    std::vector<std::string> tete;
    if (!lisEnregistrementCsv(texte, pos, tete) || tete.empty()) {
        mMessageBox(0, "", "1ère ligne du fichier Base '%s' Non conforme", path.c_str());
        return 0;
    }
    std::vector<std::vector<int>> colonnes;
    bool connu = false;
    g_VAdudCodes.Load();
    for (std::string& champ : tete) {
        std::vector<int> codes;
        const std::string liste = champ.substr(0, champ.find(':'));
        for (const std::string& c : decoupe(liste, ','))
            if (!c.empty()) {
                codes.push_back(__Code(c.c_str()));
                connu = connu || g_VAdudCodes.Find(codes.back()) >= 0 || codeNumerique(codes.back());
            }
        colonnes.push_back(codes);
    }
    table.RemoveAll(1);
    table.m_Separ = ';';
    std::vector<std::string> champs;
    ChampsRefuses refuses;
    Homonymes homonymes(table);
    // File line of each record (a quoted field may span lines).
    int suivante = 1 + static_cast<int>(std::count(texte.begin(), texte.begin() + static_cast<long>(std::min(pos, texte.size())), '\n'));
    for (std::size_t debut = pos; lisEnregistrementCsv(texte, pos, champs); debut = pos) {
        const int ligne = suivante;
        suivante += static_cast<int>(std::count(texte.begin() + static_cast<long>(debut),
                                                  texte.begin() + static_cast<long>(std::min(pos, texte.size())), '\n'));
        CLineBuf* r = table.NewLineBuf(0);
        int recus = 0;
        for (std::size_t k = 0; k < champs.size() && k < colonnes.size(); ++k) {
            if (champs[k].empty()) continue;
            for (int code : colonnes[k]) {
                std::string v = champs[k];
                if (codeNumerique(code) && !nombreEntier(champs[k], true, v)) {
                    refuses.Note(ligne, code, champs[k]);
                    continue;
                }
                if (r->SetValue(code, v.c_str())) ++recus;
            }
        }
        if (recus) {
            homonymes.Note(r, ligne);
            ajoute(table, r, flags);
        } else {
            delete r;
        }
    }
    refuses.Fin(path);
    homonymes.Fin(path);
    if (!table.GetSize())
        aucunEnregistrement(path, connu ? "aucune ligne ne donne d'enregistrement"
                                        : "aucun code connu dans la ligne d'en-tête");
    return table.GetSize();
}

std::string ecritCsv(CLinesBuf& table, int& lignes, VAdudListCtrl* list)
{
    // Per column: its codes, its data type.
    std::vector<std::vector<int>> colonnes;
    std::string types, t;
    if (list) {
        for (int c : list->DisplayColumns()) {
            const int* codes = list->ColumnCodes(c);
            if (!codes) continue;
            std::vector<int> v;
            std::string noms;
            for (; *codes; ++codes) {
                v.push_back(*codes);
                noms += (noms.empty() ? "" : ",") + std::string(__CodeStr(*codes));
            }
            colonnes.push_back(v);
            types += list->ColumnType(c) ? list->ColumnType(c) : 'R';
            t += (t.empty() ? "" : ";") + champCsv(noms + ":(" + list->columnTitle(c) + ")", true);
        }
        t += "\n";
    } else {
        CCodeArray codes;
        table.AddListCodes(codes);
        codes.Remove("LI");
        codes.Sort();
        types = codes.GetTypeData();
        t = codes.GetHead(3) + "\n";
        for (int k = 0; k < codes.GetSize(); ++k) colonnes.push_back({__Code(codes.GetStr(k))});
    }
    lignes = 0;
    for (CLineBuf* r : lignesAEcrire(table, list)) {
        if (!r->m_Type[0]) continue;
        std::string ligne;
        for (std::size_t k = 0; k < colonnes.size(); ++k) {
            CString v;
            for (int code : colonnes[k])
                if (r->GetValue(code, v) > 0 && !v.empty()) break;
            if (k) ligne += ';';
            ligne += champCsv(v, types[k] == 'T');
        }
        t += ligne + "\n";
        ++lignes;
    }
    return t;
}

// ---------------------------------------------------------------- ASCII

bool ecritAscii(CLinesBuf& table, CDialExportTopo* definition, std::string& texte, int& lignes,
                VAdudListCtrl* list)
{
    CDialExportTopo* def = definition ? definition : &g_DialExportTopo;
    bool confirme = false;
    lignes = 0;
    for (CLineBuf* r : lignesAEcrire(table, list)) {
        if (valeur(r, "OK") == "0" || valeur(r, "No").empty()) continue;
        if (!confirme) {
            if (!def->ConfirmeExport()) return false;
            confirme = true;
        }
        CString ligne;
        if (r->FormatASCII(ligne, def) > 0) {
            texte += ligne + "\n";
            ++lignes;
        }
    }
    return true;
}

// ---------------------------------------------------------------- .COD

namespace {
constexpr const char* kJournal = "C:\\TEMP\\Pb_Import_Cod.txt";
}

ControleCod::ControleCod(CLinesBuf& table, bool actif) : m_Table(table), m_Actif(actif)
{
    if (!m_Actif) return;
    m_Journal = sys::replaceFile(kJournal, "");
    if (!m_Journal) mMessageBox(0, "", "Probleme ouverture fichier : %s", kJournal);
}

void ControleCod::Enregistrement(CLineBuf* r)
{
    if (!m_Actif || !r) return;
    if (valeur(r, "99").compare(0, 4, "Job:") == 0) {
        const std::string genre = valeur(r, "15");
        m_Table.m_TypeJob = genre.empty() ? 0 : genre[0];
        if (m_Table.m_TypeJob == 'T') {
            const std::string t = valeur(r, "61");
            const std::size_t napp = t.find("NAPP:");
            const std::size_t barre = napp == std::string::npos ? napp : t.find('/', napp + 5);
            m_Table.m_NumAppareil =
                barre == std::string::npos ? "" : t.substr(napp + 5, barre - napp - 5);
        }
    }
    const char type = r->m_Type[0];
    if ((type == 'S' || type == 'V') && valeur(r, "04") == "HC") {
        m_Table.Remove(r, 1);
        return;
    }
    if (type == 'S') {
        if (m_Table.m_TypeJob == 'T') r->SetValue(__Code("APP"), m_Table.m_NumAppareil.c_str());
        m_Station = valeur(r, "02");
        return;
    }
    if (type != 'V') return;
    std::string h = valeur(r, "06");
    double vh = 0;
    const bool lu = litReel(h.c_str(), vh);
    if (lu && vh > -100 && vh <= -99) {
        r->SetValue(CODE("06"), nullptr);
    } else if (h.empty() || (lu && vh == 0)) {
        if (h.empty() && !m_Hauteur.empty()) r->SetValue(CODE("06"), m_Hauteur.c_str());
    } else {
        m_Hauteur = h;
    }
    if (m_Table.m_TypeJob == 'T') {
        if (const std::string prisme = valeur(r, "67"); !prisme.empty())
            r->SetValue(__Code("PRIS"), prisme.c_str());
        double c68 = 0, c19 = 0;
        const std::string t68 = valeur(r, "68");
        if (!t68.empty() && litReel(t68.c_str(), c68)) {
            litReel(valeur(r, "19").c_str(), c19);
            // Compared in millimetres, to a thousandth: 0.03 m is 30 mm.
            if (std::fabs(c68 - c19 * 1000) > 1e-3) {
                m_Lignes += fundal::formatC(
                    "\n%6s -> %6s : Incohérence entre réflecteur (Cte=%f) et codif "
                    "réflecteur(Cte=%f)",
                    m_Station.c_str(), valeur(r, "05").c_str(), c19 * 1000, c68);
            }
        }
    }
}

void ControleCod::Fin()
{
    if (!m_Actif || m_Lignes.empty() || !m_Journal) return;
    if (ecritTexte(kJournal, m_Lignes, 0)) sys::openDocument(kJournal);
}

}  // namespace geomesure
