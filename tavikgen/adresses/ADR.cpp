#include "tavikgen/adresses/ADR.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "fundal/console/console.h"
#include "fundal/settings/settings.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "tavikgen/adresses/CDadresses.h"
#include "tavikgen/office/CDialGesUlme.h"
#include "tavikgen/adresses/CPassword.h"
#include "tavikgen/frame/CTavikgenApp.h"
#include "tavikgen/frame/Textes.h"
#include "widgal/db/Database.h"
#include "widgal/mfc/ModuleState.h"

namespace {

constexpr const char* kSystemMdw = "f:\\tavik_32\\ini\\system.mdw";
constexpr std::int32_t kHautParDefaut = 999000000;

void ouvreParDefaut(db::Connection& c, const std::string& chaine, const std::string&)
{
    c.open(chaine);
}

std::string reglage(const char* section, const std::string& cle, const char* lettres = "LR")
{
    char buf[1001] = {};
    if (gets_ini("VB", section, lettres, cle.c_str(), buf, sizeof buf) < 0) return {};
    return buf;
}

// A value appended as db::quoteConnectionValue writes it, without a
// temporary copy (the value is a password).
void ajouteValeur(std::string& chaine, const std::string& v)
{
    const auto blanc = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    const bool tel = v.find_first_of(";\"'") == std::string::npos && (v.empty() || (!blanc(v.front()) && !blanc(v.back())));
    if (tel) {
        chaine += v;
        return;
    }
    const char q = v.find('"') == std::string::npos || v.find('\'') != std::string::npos ? '"' : '\'';
    chaine += q;
    for (char c : v) {
        chaine += c;
        if (c == q) chaine += c;
    }
    chaine += q;
}

std::string trim(const std::string& s) { return std::string(textes::sansBlancs(s)); }

}  // namespace

int (*ADR::s_GetAdresseAffaire)(ADR&, const char*) = GetAdresseAffaire;
int (*ADR::s_SetAdresseToAffaire)(ADR&, const char*, const char*) = AjouteAdresseAffaire;
void (*ADR::s_Ouvre)(db::Connection&, const std::string&, const std::string&) = ouvreParDefaut;

CString CodeSociete(const char* societe)
{
    return societe && *societe ? societe : "ULME";
}

int ADR::GetAdresse(const char* titre, const char* valeur1, const char* valeur2, const char* societe)
{
    AFX_MANAGE_STATE(TavikgenModuleState());
    if (valeur2 && std::strncmp(valeur2, "$A$", 3) == 0) {
        const std::string reference = trim(valeur2 + 3);
        return s_GetAdresseAffaire ? s_GetAdresseAffaire(*this, reference.c_str()) : 0;
    }
    CDadresses dialogue(nullptr);
    dialogue.m_pAdr = this;
    dialogue.m_Societe = CodeSociete(societe);
    dialogue.m_Titre = titre ? titre : "";
    dialogue.m_Valeur1 = valeur1 ? valeur1 : "";
    dialogue.m_Valeur2 = valeur2 ? valeur2 : "";
    return static_cast<int>(dialogue.doModal());
}

int ADR::SetAdresse(const char* reference, const char* texte, const char*)
{
    if (!reference || std::strncmp(reference, "A$", 2) != 0) return 0;
    const std::string ref = trim(reference + 2);
    if (ref.empty()) return 0;
    const std::size_t tiret = ref.find('-', 1);
    const std::string numero = tiret == std::string::npos ? ref : ref.substr(0, tiret);
    if (numero.size() >= 3 && numero.compare(numero.size() - 3, 3, "000") == 0) return 0;
    return s_SetAdresseToAffaire ? s_SetAdresseToAffaire(*this, ref.c_str(), texte ? texte : "") : 0;
}

int ADR::GetConnection(_ConnectionPtr& connection, const char* societe)
{
    const std::string code = CodeSociete(societe);
    if (connection) {
        try {
            connection->close();
        } catch (const db::Error&) {
        }
    }
    std::string chemin = reglage("ADRESSES", code + "_MDB");
    if (chemin.size() <= 2) chemin = reglage("GESTION", "DISQUE") + code + "\\adresses.mdb";
    std::string base;
    {
        Database d;
        base = d.GetConnectString(chemin.c_str(), 0);
    }
    std::string motDePasse;
    motDePasse.reserve(256);  // no reallocation leaves a copy behind
    bool avecMotDePasse = false;
    std::string mdw = reglage("ADRESSES", "SYSTEM_MDW");
    if (mdw.empty()) mdw = kSystemMdw;
    mdw = db::quoteConnectionValue(mdw);
    for (;;) {
        auto c = std::make_shared<db::Connection>();
        c->setCursorLocation(db::adUseClient);
        std::string chaine;
        // Room for the quoted password: the text is never moved, so no copy is left behind.
        chaine.reserve(base.size() + mdw.size() + 2 * motDePasse.size() + 64);
        chaine = base;
        if (avecMotDePasse) {
            chaine += "jet oledb:system database=" + mdw + ";Password=";
            ajouteValeur(chaine, motDePasse);
            chaine += ";";
        }
        std::string description;
        try {
            s_Ouvre(*c, chaine, motDePasse);
            EffaceTexte(chaine);
            EffaceTexte(motDePasse);
            connection = c;
            return 1;
        } catch (const db::Error& e) {
            description = e.description();
        }
        EffaceTexte(chaine);
        EffaceTexte(motDePasse);
        const std::size_t p = description.find("de passe non");
        if (p != std::string::npos && p > 0) {
            CPassword dialogue(nullptr);
            if (dialogue.doModal() == ui::IDOK) {
                motDePasse.assign(dialogue.m_MotDePasse);
                dialogue.Efface();
                avecMotDePasse = true;
                continue;
            }
        }
        sys::messageBox(0, description, "", sys::MB_OK);
        return 0;
    }
}

std::int32_t NouveauNumero(_ConnectionPtr connection, const char* societe, int personne)
{
    const std::string cle = CodeSociete(societe) + (personne ? "_NOS_PERS" : "_NOS_ADR");
    char reference[261] = {};
    tavik_32(nullptr, reference);
    // The ini writer takes its own lock on the file for each write: this one,
    // held across the read, the query and the write, has a name of its own.
    sys::WriteLock verrou(std::string(reference) + "INI\\VB.def.numeros");
    if (!verrou.locked()) {
        mprintf("\n***Erreur NouveauNumero: verrou de %sINI\\VB.def impossible", reference);
        return 0;
    }
    int bas = 1, haut = kHautParDefaut;
    std::sscanf(reglage("ADRESSES", cle, "R").c_str(), "%d,%d", &bas, &haut);
    const char* sql = personne ? "SELECT Max(PersNo) AS M FROM PERSONNES WHERE PersNo >= ? AND PersNo < ?;"
                               : "SELECT Max(AdrNo) AS M FROM ADRESSES WHERE AdrNo >= ? AND AdrNo < ?;";
    MyRecordsetPtr rs;
    // Another station's commit may hold the file past the engine's wait.
    int essais = 0;
    while (rs.Open(sql, connection, db::adCmdText, db::adOpenStatic, db::adLockReadOnly,
                   {db::Value(bas), db::Value(haut)}) != 0)
        if (++essais == 10) return 0;
    int plusGrand = 0;
    if (rs.Eof() || !rs.GetValue("M", plusGrand) || plusGrand < bas) plusGrand = bas;
    rs.Close();
    const std::int32_t numero = plusGrand + 1;
    if (numero >= haut) {
        mprintf("\n***Erreur NouveauNumero: plus de numéro libre dans %s (%d,%d)", cle.c_str(), bas, haut);
        return 0;
    }
    char fenetre[32];
    std::snprintf(fenetre, sizeof fenetre, "%d,%d", numero, haut);
    sets_ini("VB", "ADRESSES", "R", cle.c_str(), fenetre);
    return numero;
}
