// DOS::popmenu: pop-up menus written in settings files.
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "fundal/settings/settings.h"
#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"
#include "fundal/system/PopMenu.h"
#include "fundal/system/services.h"
#include "platform/sys/window.h"

int (*g_PopMenuMontre)(const PopMenu&) = nullptr;

namespace {

constexpr int kPlusDEntrees = 1000;
constexpr int kPlusDeSousMenus = 1000;

struct Compteurs {
    int index = 0;      // the last index given
    int sousMenus = 0;  // sub-menus met
};

// Appends the menu of [section] and its sub-menus; its place in menus, or
// -1 when it is empty (then nothing of it stays).
int construit(PopMenu& pm, const std::string& nom, const std::string& section, Compteurs& n)
{
    std::vector<char> liste(3000);
    if (gets_ini(nom.c_str(), section.c_str(), "LR", nullptr, liste.data(), 3000) < 1) return -1;
    MyPCharArray cles;
    const int nbCles = STR::Separe(liste.data(), ';', cles, 0);
    const int moi = static_cast<int>(pm.menus.size());
    pm.menus.push_back({nom, section, {}});
    for (int k = 0; k < nbCles && n.index < kPlusDEntrees; ++k) {
        const std::string cle = cles[static_cast<unsigned>(k)];
        if (cle.empty()) continue;
        PopMenu::Item item;
        item.label = cle;
        item.command = 5000 + ++n.index;
        if (cle[0] == '*') {
            if (n.sousMenus >= kPlusDeSousMenus) continue;
            std::vector<char> valeur(500);
            if (gets_ini(nom.c_str(), section.c_str(), "LR", cle.c_str(), valeur.data(), 500) < 3)
                continue;
            STR::Majuscules(valeur.data());
            std::string sousNom = nom;
            std::string sousSection = valeur.data();
            if (const size_t pv = sousSection.find(';'); pv != std::string::npos) {
                sousNom = sousSection.substr(0, pv);
                sousSection = sousSection.substr(pv + 1);
            }
            ++n.sousMenus;
            const int sous = construit(pm, sousNom, sousSection, n);
            if (sous < 0) continue;
            item.label = cle.substr(1);
            item.isSubmenu = true;
            item.submenu = sous;
        }
        pm.menus[static_cast<size_t>(moi)].items.push_back(std::move(item));
    }
    if (!pm.menus[static_cast<size_t>(moi)].items.empty()) return moi;
    pm.menus.pop_back();  // its own empty sub-menus went before it
    return -1;
}

std::atomic<bool> g_menuMontre{false};

}  // namespace

PopMenu PopMenu::build(const char* nom, const char* section)
{
    PopMenu pm;
    if (!nom || !*nom || !section || !*section) return pm;
    Compteurs n;
    construit(pm, nom, section, n);
    return pm;
}

const PopMenu::Item* PopMenu::find(int command, const Menu** menu) const
{
    for (const Menu& m : menus) {
        for (const Item& i : m.items) {
            if (i.isSubmenu || i.command != command) continue;
            if (menu) *menu = &m;
            return &i;
        }
    }
    return nullptr;
}

int DOS::popmenu(const char* nom, const char* section, char* result)
{
    if (!nom || !*nom || !section || !*section) return -1;
    const sys::Hwnd devant = sys::getForegroundWindow();
    const PopMenu pm = PopMenu::build(nom, section);
    if (pm.empty()) return 0;
    if (g_menuMontre.exchange(true)) return 0;  // one menu at a time
    const int commande = g_PopMenuMontre ? g_PopMenuMontre(pm) : 0;
    g_menuMontre = false;
    const PopMenu::Menu* menu = nullptr;
    const PopMenu::Item* item = pm.find(commande, &menu);
    if (!item) return 0;
    char valeur[500] = "";
    if (gets_ini(menu->nom.c_str(), menu->section.c_str(), "LR", item->label.c_str(), valeur,
                 sizeof valeur) < 1)
        valeur[0] = 0;
    if (*valeur) {
        if (result) std::memcpy(result, valeur, std::strlen(valeur) + 1);
        else if (std::strncmp(valeur, "/k", 2) == 0) clav_write(valeur + 2, devant);
        else mshell(valeur, 0, 1);
    }
    return commande - 5000;
}
