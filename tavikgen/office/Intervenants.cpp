// The parties of an affair and the address book's record, both ways: an
// address record added as a party of an affair (ADR::SetAdresse), and the
// record filled from the clients page when the office window closes with
// OK (ADR::GetAdresse on "$A$" + affair).
#include <cstdlib>
#include <string>

#include "tavikgen/adresses/ADR.h"
#include "tavikgen/frame/Textes.h"
#include "tavikgen/office/CDialClients.h"
#include "tavikgen/office/CDialGesUlme.h"
#include "tavikgen/office/GesUlme.h"

namespace {

constexpr const char* kNouveau = "$NEW$";

std::string trim(const std::string& s) { return std::string(textes::sansBlancs(s)); }

bool ouverte(const _ConnectionPtr& c)
{
    return c && (c->state() & db::adStateOpen);
}

}  // namespace

int AjouteAdresseAffaire(ADR& adr, const char* reference, const char* texte)
{
    if (!reference || !*reference) return -1;
    const bool ouvre = !ouverte(g_pConnGesUlme);
    if (ouvre && !g_InitGesUlme()) {
        g_CloseGesUlme();
        return -2;
    }
    struct Ferme {
        bool oui;
        ~Ferme()
        {
            if (oui) g_CloseGesUlme();
        }
    } ferme{ouvre};
    const db::Value ref{std::string(reference)};
    {
        MyRecordsetPtr affaire;
        if (affaire.Open("SELECT * FROM GAFFAIRES WHERE REF_ARC=?;", g_pConnGesUlme, db::adCmdText, db::adOpenStatic,
                         db::adLockReadOnly, {ref}) != 0 ||
            affaire.Eof())
            return -10;
    }
    const bool donne = texte && *texte;
    if (donne) adr.m_Adresse = texte;
    adr.m_AdrNo = std::atoi(adr.GetValue("AAdrNo"));
    if (adr.m_AdrNo <= 0) return -3;
    if (donne && adr.m_Personne.empty()) adr.m_Personne = texte;
    adr.m_PersNo = std::atoi(adr.GetValue("PPersNo"));
    const int adrNo = adr.m_AdrNo, persNo = adr.m_PersNo;

    MyRecordsetPtr rs;
    if (rs.Open("SELECT * FROM GINTERVENANTS WHERE REF_ARC=?;", g_pConnGesUlme, db::adCmdText, db::adOpenStatic,
                db::adLockReadOnly, {ref}) != 0)
        return -2;
    int garde = -1;  // the GI_INDEX of a row of that address without a person
    for (; !rs.Eof(); rs.MoveNext()) {
        int a = 0, p = 0, index = 0;
        rs.GetValue("GAdrNo", a);
        if (a != adrNo) continue;
        rs.GetValue("GPersNo", p);
        if (persNo < 1 || persNo == p) return 1;
        // "No person" is stored as 0 or, by the clients page, -1.
        if (p <= 0 && rs.GetValue("GI_INDEX", index)) garde = index;
    }
    rs.Close();
    if (garde > 0) {
        if (rs.Open("SELECT * FROM GINTERVENANTS WHERE GI_INDEX=?;", g_pConnGesUlme, db::adCmdText, db::adOpenDynamic,
                    db::adLockOptimistic, {db::Value(garde)}) != 0 ||
            rs.Eof())
            return -2;
    } else if (NouvelIndex(rs, "GINTERVENANTS", "GI_INDEX") == 0) {
        return -2;
    }
    rs.SetValue("REF_ARC", reference);
    rs.SetValue("GAdrNo", adrNo);
    if (persNo > 0) rs.SetValue("GPersNo", persNo);
    std::string type = adr.GetValue("ITYP_CLIDON");
    if (type.empty()) type = adr.GetValue("ATCLI");
    if (!type.empty()) rs.SetValue("TYP_CLIDON", type.c_str());
    CString v;
    rs.GetValue("NOM", v);
    if (v.empty()) rs.SetValue("NOM", adr.GetValue("ANOM"));
    rs.GetValue("NOM2", v);
    if (v.empty() && persNo > 0) {
        std::string nom2 = adr.GetValue("PTITRE");
        nom2 += " ";
        nom2 += adr.GetValue("PNOM");
        nom2 += " ";
        nom2 += adr.GetValue("PPRENOM");
        rs.SetValue("NOM2", trim(nom2).c_str());
    }
    return rs.Update(1) == 0 ? 0 : -2;
}

int CDialGesUlme::SetAdresseToAffaire(const char* reference, const char* texte)
{
    if (!m_pAdr) return -3;
    return AjouteAdresseAffaire(*m_pAdr, reference, texte);
}

void CDialGesUlme::RemplitAdresse()
{
    if (!m_pAdr) return;
    ADR& a = *m_pAdr;
    try {
        const int adrNo = m_DialClients.m_AdrNo;
        if (adrNo > 0) {
            a.m_AdrNo = adrNo;
            _ConnectionPtr c;
            if (ADR::GetConnection(c, nullptr)) {
                MyRecordsetPtr rs;
                if (rs.Open("SELECT * From [ADRESSES] WHERE AdrNo=? ;", c, db::adCmdText, db::adOpenStatic,
                            db::adLockReadOnly, {db::Value(adrNo)}) == 0 &&
                    !rs.Eof()) {
                    a.m_NbAdresse = rs.GetString(a.m_Adresse, 'A');
                    rs.GetValue("CODE", a.m_Code);
                }
                rs.Close();
                const int persNo = m_DialClients.m_PersNo;
                if (persNo > 0) {
                    a.m_PersNo = persNo;
                    if (rs.Open("SELECT * From [PERSONNES] WHERE PersNo=? ;", c, db::adCmdText, db::adOpenStatic,
                                db::adLockReadOnly, {db::Value(persNo)}) == 0 &&
                        !rs.Eof())
                        a.m_NbPersonne = rs.GetString(a.m_Personne, 'P');
                    rs.Close();
                }
            }
        }
        if (m_DialClients.isWindow()) {
            const struct {
                int id;
                const char* nom;
            } kChamps[] = {{IDC_CLI_TYPE, "ITYP_CLIDON"}, {IDC_CLI_NOM, "INOMSOC"}, {IDC_CLI_NOM2, "INOMPERS"}};
            for (const auto& ch : kChamps) {
                const std::string t = m_DialClients.itemText(ch.id);
                if (t.empty()) continue;
                a.m_Texte4 += std::string(ch.nom) + "|" + t + '\xFF';
                ++a.m_Nb4;
            }
        }
        if (!m_Affaire.empty() && m_Affaire != kNouveau && ouverte(g_pConnGesUlme)) {
            MyRecordsetPtr rs;
            if (rs.Open("SELECT * FROM GAFFAIRES WHERE REF_ARC=?;", g_pConnGesUlme, db::adCmdText, db::adOpenStatic,
                        db::adLockReadOnly, {db::Value(m_Affaire)}) == 0 &&
                !rs.Eof())
                a.m_Nb3 = rs.GetString(a.m_Texte3, 'D');
        }
    } catch (...) {
        // The window ends whatever the databases said.
    }
}
