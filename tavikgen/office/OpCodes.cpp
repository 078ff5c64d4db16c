#include "tavikgen/office/OpCodes.h"

#include <string>
#include <vector>

#include "platform/sys/encoding.h"
#include "tavikgen/office/GesUlme.h"
#include "widgal/db/MyRecordsetPtr.h"

namespace {

ui::Menu& menu()
{
    static ui::Menu m;
    return m;
}

CStringArray& entrees()
{
    static CStringArray e;
    return e;
}

bool avantA(const std::string& s)
{
    return s.compare("A") < 0;
}

}  // namespace

int ConstruitMenuOpCodes()
{
    CStringArray& liste = entrees();
    if (liste.size() >= 2) return static_cast<int>(liste.size());
    liste.clear();
    menu() = ui::Menu();
    // The top menu's items in order: a command (index -1) or a sub-menu.
    struct Place {
        int sousMenu = -1;
        int id = 0;
        std::string texte;
    };
    std::vector<Place> haut;
    std::vector<std::pair<std::string, ui::Menu>> sousMenus;
    int courant = -1;  // the current menu: -1 the top one
    MyRecordsetPtr rs;
    if (g_pConnGesUlme &&
        rs.Open("SELECT * FROM OPCODES ORDER BY OCle;", g_pConnGesUlme, db::adCmdText, db::adOpenDynamic,
                db::adLockOptimistic) == 0) {
        std::string rubriqueAvant;
        bool premiere = true;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
            CString cle, rubrique, titre;
            rs.GetValue("OCle", cle);
            rs.GetValue("ORubrique", rubrique);
            rs.GetValue("OTitre", titre);
            std::string deux = cle.substr(0, 2);
            while (deux.size() < 2) deux += ' ';
            if (!avantA(cle) && (premiere || rubrique != rubriqueAvant)) {
                const std::string t = cle.substr(0, 1) + " " + rubrique;
                liste.push_back(t);
                sousMenus.emplace_back(t, ui::Menu());
                courant = static_cast<int>(sousMenus.size()) - 1;
                haut.push_back(Place{courant, 0, t});
            }
            const std::string texte = deux + ": " + titre;
            liste.push_back(texte);
            const int id = static_cast<int>(liste.size());
            if (courant < 0) haut.push_back(Place{-1, id, texte});
            else sousMenus[static_cast<std::size_t>(courant)].second.appendItem(ui::MF_STRING, id, texte);
            rubriqueAvant = rubrique;
            premiere = false;
        }
        rs.Close();
    }
    ui::Menu m;
    for (const Place& p : haut) {
        if (p.sousMenu < 0) m.appendItem(ui::MF_STRING, p.id, p.texte);
        else m.appendPopup(p.texte, sousMenus[static_cast<std::size_t>(p.sousMenu)].second);
    }
    menu() = m;
    if (liste.empty()) liste.emplace_back();
    return static_cast<int>(liste.size());
}

const ui::Menu& MenuOpCodes()
{
    return menu();
}

const CStringArray& EntreesOpCodes()
{
    return entrees();
}

CString GetOpCodeLabel(const char* code)
{
    ConstruitMenuOpCodes();
    const CStringArray& liste = entrees();
    const std::string c = code ? code : "";
    if (c.empty() || static_cast<signed char>(c[0]) < 'A') return liste.front();
    for (const CString& e : liste) {
        bool egal = true;
        for (std::size_t i = 0; i < 2 && egal; ++i) {
            const char a = i < e.size() ? e[i] : '\0', b = i < c.size() ? c[i] : '\0';
            egal = sys::upperCp1252(static_cast<unsigned char>(a)) == sys::upperCp1252(static_cast<unsigned char>(b));
            if (!a || !b) break;
        }
        if (egal) return e;
    }
    return liste.front();
}

CString CodeOpCodeChoisi(int command)
{
    const CStringArray& liste = entrees();
    if (command < 1 || command > static_cast<int>(liste.size())) return {};
    const std::string deux = liste[static_cast<std::size_t>(command - 1)].substr(0, 2);
    return avantA(deux) ? CString("00") : deux;
}
