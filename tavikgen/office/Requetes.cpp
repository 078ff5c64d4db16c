#include "tavikgen/office/Requetes.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "fundal/strings/STR.h"
#include "platform/db/Dialect.h"
#include "platform/sys/encoding.h"
#include "tavikgen/frame/Textes.h"
#include "tavikgen/office/GesUlme.h"
#include "widgal/db/MyRecordsetPtr.h"

namespace {

bool nombre(const std::string& s)
{
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    bool chiffres = false, point = false;
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9') chiffres = true;
        else if (s[i] == '.' && !point) point = true;
        else return false;
    }
    return chiffres;
}

// The class a typed letter stands for in a LIKE pattern, or null.
const char* classe(unsigned char c)
{
    switch (c) {
    case 0xE0: case 0xE2: case 0xE4: return "[aàâä]";
    case 0xE8: case 0xE9: case 0xEA: case 0xEB: return "[eEéèêë]";
    case 0xEE: case 0xEF: return "[iîï]";
    case 0xF4: case 0xF6: return "[oôö]";
    case 0xF9: case 0xFB: case 0xFC: return "[uùûü]";
    case ',': case '-': case '_': return "[- _:,]";
    default: return nullptr;
    }
}

std::string g_Filtre;

struct Cache {
    std::string code, departement, commune;
} g_Commune;

std::string sansBlancs(const std::string& s) { return std::string(textes::sansBlancs(s, textes::kBlancsEtFins)); }

}  // namespace

const char* GetSqlFiltre(const char* text, const char* field, int kind, int flags)
{
    g_Filtre.clear();
    if (!text || !*text) return g_Filtre.c_str();
    const char* joint = (flags & 4) ? "  OR " : " AND ";
    std::string t = text;
    for (char& c : t)
        if (c == '*') c = '%';
    if (t.find('%') != std::string::npos) {
        flags |= 1;
    } else {
        if (flags & 1) t.insert(t.begin(), '%');
        if (flags & 2) t += '%';
    }
    const bool like = flags != 0;
    std::string valeur;
    if (kind == 1) {
        valeur = "\"";
        for (const char c : t) {
            if (c == '"') {
                valeur += "\"\"";
                continue;
            }
            const char* k = like ? classe(static_cast<unsigned char>(c)) : nullptr;
            if (k) valeur += k;
            else valeur += c;
        }
        valeur += '"';
    } else if (kind == 2 || kind == 3) {
        if (std::strchr(text, '*') == nullptr && std::strpbrk(text, "0123456789") == nullptr) return g_Filtre.c_str();
        const std::string d = STR::StrDate(text, kind == 3, nullptr);
        int jour = 0, mois = 0, an = 0;
        if (d.empty() || std::sscanf(d.c_str(), "%d/%d/%d", &jour, &mois, &an) != 3) return g_Filtre.c_str();
        char lit[32];
        std::snprintf(lit, sizeof lit, "#%02d/%02d/%04d#", mois, jour, an);
        valeur = lit;
    } else {
        if (!nombre(t)) return g_Filtre.c_str();
        valeur = t;
    }
    g_Filtre = std::string(joint) + (field ? field : "") + (like ? " LIKE " : "=") + valeur;
    return g_Filtre.c_str();
}

int RemplirCombo(CComboBox* combo, const char* query, int columns)
{
    return RemplirCombo(combo, query, columns, {});
}

int RemplirCombo(CComboBox* combo, const char* query, int columns, const std::vector<db::Value>& values)
{
    if (!combo) return -1;
    MyRecordsetPtr rs;
    if (rs.Open(query, g_pConnGesUlme, db::adCmdText, db::adOpenStatic, db::adLockReadOnly, values) != 0) return -1;
    combo->ResetContent();
    int n = 0;
    for (; !rs.Eof(); rs.MoveNext(), ++n) {
        std::string ligne = rs.GetStrValue(0);
        for (int k = 1; k < columns; ++k) {
            ligne += " |";
            ligne += rs.GetStrValue(k);
        }
        combo->AddString(ligne.c_str());
    }
    rs.Close();
    return n;
}

int NomCommune(const char* code, CString* commune, CString* departement)
{
    const std::string c = code ? code : "";
    if (c == g_Commune.code) {
        if (commune) *commune = g_Commune.commune;
        if (departement) *departement = g_Commune.departement;
        return 1;
    }
    if (c.size() < 4 || !g_pConnGesUlme || !(g_pConnGesUlme->state() & db::adStateOpen)) return 0;
    const int dep = c.size() >= 2 && c[0] >= '0' && c[0] <= '9' && c[1] >= '0' && c[1] <= '9' ? (c[0] - '0') * 10 + (c[1] - '0') : 0;
    MyRecordsetPtr rs;
    if (rs.Open("SELECT GPARAM.VAL_ALP AS Nom_Depart, GCommunes.VAL_ALP AS Nom_Commune FROM GCommunes, GPARAM "
                "WHERE GCommunes.TCOM_INSEE=? AND GPARAM.FAM_PAR='DE' AND GPARAM.NUM_PAR=?;",
                g_pConnGesUlme, db::adCmdText, db::adOpenStatic, db::adLockReadOnly,
                {db::Value(c.substr(0, 5)), db::Value(dep)}) != 0 ||
        rs.Eof())
        return 0;
    g_Commune.code = c;
    g_Commune.departement = rs.GetStrValue("Nom_Depart");
    g_Commune.commune = rs.GetStrValue("Nom_Commune");
    rs.Close();
    if (commune) *commune = g_Commune.commune;
    if (departement) *departement = g_Commune.departement;
    return 1;
}

int GetNoProjection(int x, int y)
{
    if (x != 0 && x >= 1000000) return 99;
    if (x == 0 && y == 0) return 0;
    if (y >= 6000001 && y < 7000000) return 6;
    if (y >= 1500001 && y <= 2999999) return 5;
    return 99;
}

int TableOuRequete(const _ConnectionPtr& connexion, const char* nom)
{
    if (!connexion || !nom || !*nom) return 0;
    try {
        db::Recordset rs = connexion->openSchema(db::adSchemaTables);
        for (; !rs.eof(); rs.moveNext()) {
            std::string n, type;
            db::toText(rs.field("TABLE_NAME").value(), db::adVarWChar, n);
            db::toText(rs.field("TABLE_TYPE").value(), db::adVarWChar, type);
            if (!sys::equalsNoCase(n, nom)) continue;
            if (type == "TABLE") return 1;
            if (type == "VIEW") return 2;
        }
    } catch (const db::Error&) {
    }
    return 0;
}

bool UneSelection(const char* sql)
{
    if (!sql) return false;
    try {
        const auto instructions = db::dialect::translate(sql);
        if (instructions.size() != 1 || instructions[0].kind != db::dialect::Statement::Plain) return false;
        const std::string& t = instructions[0].sql;
        std::size_t i = t.find_first_not_of(" \t\r\n(");
        return i != std::string::npos && t.size() >= i + 6 && sys::equalsNoCase(t.substr(i, 6), "SELECT") &&
               (t.size() == i + 6 || !std::isalnum(static_cast<unsigned char>(t[i + 6])));
    } catch (const db::Error&) {
        return false;
    }
}

CString& TexteRessource(CString& out, const char* name, const char* type, HINSTANCE module)
{
    out.clear();
    const AFX_MODULE_STATE* m = module ? module : AfxGetResourceHandle();
    std::string octets;
    if (name && type && m->FindRessource(name, type, octets)) out = sansBlancs(octets);
    return out;
}
