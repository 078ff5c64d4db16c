/*
 * Turns the bytes of one request into a reply text. TraiteRequete takes off the reply flag, cuts
 * the text at its first '=' and hands the argument to the function of the command word; that
 * function splits the argument and asks the Commandes object for whatever touches counters or
 * databases. The reply starts as "$ERROR$" and is replaced once a command has a result, so a
 * command refuses by simply returning. Nothing is remembered from one request to the next.
 */
#include "tools/taviksrv/Requete.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "fundal/strings/MyPCharArray.h"
#include "fundal/strings/STR.h"
#include "platform/sys/encoding.h"
#include "tavikgen/adresses/ADR.h"

namespace taviksrv {

namespace {

constexpr char kErreur[] = "$ERROR$";
constexpr char kChamp = '\xFE';

// A field the split did not give reads as empty, so the callers need not check how many there
// were.
std::string champ(const MyPCharArray& champs, int i)
{
    const char* c = champs[static_cast<unsigned>(i)];
    return c ? c : "";
}

void getFacture(char* argument, Commandes& commandes, std::string& reponse)
{
    MyPCharArray champs;
    STR::Separe(argument, kChamp, champs, 4);
    const std::string f[4] = {champ(champs, 0), champ(champs, 1), champ(champs, 2), champ(champs, 3)};
    // Allocated here, from this machine's counters, never by another server.
    const unsigned flags = static_cast<unsigned>(std::strtol(f[0].c_str(), nullptr, 10)) | 2u;
    reponse = commandes.facture(flags, f[1], f[2], f[3]);
    if (commandes.traces()) {
        std::string t = "\nGETFACTURE (";
        for (const std::string& x : f) t += x + ",";
        commandes.trace(t + ") >> " + reponse);
    }
}

// The value of the key entry, as the address record reads its fields.
std::string valeurCle(const char* entrees, const char* nom)
{
    // ADR::GetValue gives its value in one text of the library.
    static std::mutex verrou;
    std::lock_guard<std::mutex> g(verrou);
    ADR a;
    a.m_Adresse = entrees;
    a.m_Personne = entrees;
    // The std::string is built before the lock is released, so another thread cannot change the
    // library's text while it is copied.
    return a.GetValue(nom);
}

void majAdresse(const char* argument, Commandes& commandes, std::string& reponse)
{
    if (!argument[0] || argument[1] != ';') return;
    const char* entrees = argument + 2;
    struct Genre {
        char lettre;
        const char *table, *cleEntree, *cle;
    };
    // cleEntree is the key as it stands in an entry, kind letter first; cle is the same field as
    // the table names it. The row is chosen by the first letter of the entries.
    static constexpr Genre kGenres[] = {{'A', "ADRESSES", "AAdrNo", "AdrNo"}, {'P', "Personnes", "PPersNo", "PersNo"}};
    const Genre* genre = nullptr;
    for (const Genre& g : kGenres)
        if (g.lettre == entrees[0]) genre = &g;
    if (!genre) return;
    const char* table = genre->table;
    const char* cleEntree = genre->cleEntree;
    const char* cle = genre->cle;
    const std::string valeur = valeurCle(entrees, cleEntree);
    // Without a key value there is no row to look for, so no record is opened.
    if (valeur.empty()) return;
    std::unique_ptr<Fiche> fiche = commandes.fiche(table, cle, valeur);
    if (!fiche) return;
    int poses = 0;
    // With "AAdrNo|12" and "ANom|Durand", each ended by 0xFF, p + 1 skips the kind letter: AdrNo
    // is set to 12, Nom to Durand, and the reply is "2 Champs OK" if both are accepted and the row
    // is saved. A last entry without its 0xFF is ignored.
    for (const char* p = entrees;;) {
        const char* barre = std::strchr(p, '|');
        const char* fin = std::strchr(p, '\xFF');
        if (!barre || !fin) break;
        // An entry without '|', or without a field name, sets nothing.
        if (barre < fin && barre > p + 1 && fiche->pose(std::string(p + 1, barre), std::string(barre + 1, fin))) ++poses;
        p = fin + 1;
    }
    // Only a row that was written is reported as such.
    if (poses > 0 && fiche->enregistre()) reponse = std::to_string(poses) + " Champs OK";
}

void sqlCmd(char* argument, const Regles& regles, Commandes& commandes, std::string& reponse)
{
    MyPCharArray champs;
    const int n = STR::Separe(argument, kChamp, champs, 10000);
    if (n < 2 || !regles.sqlcmd) return;
    std::string base = champ(champs, 0);
    const std::size_t deux = base.find(':');
    // "$FACTURE:Nord" has its ':' at 8, so the folder is "Nord" and, without a setting, the base
    // is "G:\gestion\Nord\Factures.mdb". This form is not looked up in regles.bases; nomSimple
    // keeps the folder to a single name instead.
    if (base[0] == '$' && deux != std::string::npos &&
        sys::equalsNoCase(std::string_view(base).substr(0, deux), "$FACTURE")) {
        const std::string dossier = base.substr(deux + 1);
        if (!nomSimple(dossier)) return;
        std::string disque = commandes.disque();
        if (disque.size() <= 2) disque = "G:\\gestion\\";
        // Nothing is put between the two, so the setting must end with its own backslash.
        base = disque + dossier + "\\Factures.mdb";
    } else {
        bool listee = false;
        for (const std::string& b : regles.bases) listee = listee || sys::equalsNoCase(b, base);
        if (!listee) return;
    }
    std::vector<std::string> instructions;
    for (int i = 1; i < n; ++i) instructions.push_back(champ(champs, i));
    long code = 0;
    std::string description;
    const int faites = commandes.sql(base, instructions, code, description);
    if (faites < 0) {
        char texte[32];
        std::snprintf(texte, sizeof texte, "$ERROR:%d;", static_cast<int>(code));
        reponse = texte + description;
    } else {
        reponse = std::to_string(faites);
    }
}

}  // namespace

bool nomSimple(const std::string& nom)
{
    return !nom.empty() && nom != "." && nom != ".." && nom.find_first_of("\\/:") == std::string::npos;
}

bool TraiteRequete(char* requete, int n, const Regles& regles, Commandes& commandes, std::string& reponse)
{
    reponse = kErreur;
    if (!requete || n <= 0) return true;
    const bool envoie = requete[0] != '0';
    char* mot = requete[0] == '0' || requete[0] == '1' ? requete + 1 : requete;
    char* egal = std::strchr(mot, '=');
    if (!egal) return envoie;
    *egal = 0;
    // The '=' is already a zero here, so the trace shows the flag and the word without the
    // argument.
    if (commandes.traces()) commandes.trace(std::string(" Commande=") + requete);
    char* argument = egal + 1;
    if (sys::equalsNoCase(mot, "TEST")) {
        reponse = std::string("TavikServer a bien recu:") + argument;
    } else if (sys::equalsNoCase(mot, "GETFACTURE")) {
        getFacture(argument, commandes, reponse);
    } else if (sys::equalsNoCase(mot, "MAJADRESSE")) {
        majAdresse(argument, commandes, reponse);
    } else if (sys::equalsNoCase(mot, "SQLCMD")) {
        sqlCmd(argument, regles, commandes, reponse);
    }
    return envoie;
}

}  // namespace taviksrv
