#include "widgal/recent/Cfichder.h"

#include <string>

#include "fundal/settings/settings.h"

namespace {

constexpr const char* kNom = "fichder";
constexpr const char* kStore = "l";

std::string cle(int i) { return "FILE" + std::to_string(i); }

}  // namespace

Cfichder::Cfichder(const char* section, CComboBox* combo, int max)
    : m_pCombo(combo), m_nMax(max), m_Section(section ? section : "")
{
}

void Cfichder::ReadList()
{
    if (!m_pCombo) return;
    std::string valeur(5000, '\0');
    for (int i = m_nMax - 1; i >= 0; --i) {
        const int n = gets_ini(kNom, m_Section.c_str(), kStore, cle(i).c_str(), valeur.data(), 5000);
        if (n <= 0 || !valeur[0]) continue;
        if (m_pCombo->FindStringExact(-1, valeur.c_str()) == CComboBox::CB_ERR)
            m_pCombo->InsertString(0, valeur.c_str());
    }
    std::string texte;
    m_pCombo->GetWindowText(texte);
    if (m_pCombo->GetCount() > 0 && texte.empty()) {
        m_pCombo->GetLBText(0, texte);
        m_pCombo->SetWindowText(texte.c_str());
    }
}

void Cfichder::WriteList()
{
    if (!m_pCombo) return;
    int ecrits = 0;
    std::string avant, item;
    for (int i = 0; i < m_pCombo->GetCount() && ecrits < m_nMax; ++i) {
        m_pCombo->GetLBText(i, item);
        if (item.empty() || item == avant || item.find('*') != std::string::npos) continue;
        sets_ini(kNom, m_Section.c_str(), kStore, cle(ecrits).c_str(), item.substr(0, 999).c_str());
        avant = item;
        ++ecrits;
    }
}

void Cfichder::Add(const char* file, int keep)
{
    if (!m_pCombo || !file) return;
    if (m_pCombo->GetCount() == 0) {
        m_pCombo->InsertString(0, file);
        return;
    }
    std::string item;
    for (int i = m_pCombo->GetCount() - 1; i >= 0; --i) {
        m_pCombo->GetLBText(i, item);
        if (!item.empty() && m_pCombo->FindStringExact(i - 1, file) != i) continue;
        if (keep) return;
        m_pCombo->DeleteString(i);
    }
    m_pCombo->InsertString(0, file);
}
