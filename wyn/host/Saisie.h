// Between the user's input and the CAD host: the input-context reactor and
// the multiple-selection keys (SelectAcAdInputEnCours: bit 1 a selection
// runs, 2 an entity is picked, 4 the keys are held, 8 a pick-box point
// came while they were held), the input point filter of the current
// document (insertion snap on texts and attributes, the current elevation
// put into picked points) and the list chooser.
//   Threads: the host's thread.
#pragma once

#include <string>
#include <vector>

#include "platform/cad/Reactors.h"
#include "platform/ui/Dialog.h"

namespace cad {
class Document;
}

class MyAcEdInputContextReactor : public cad::InputContextReactor {
public:
    MyAcEdInputContextReactor();
    ~MyAcEdInputContextReactor() override;
    void beginEntsel(const char16_t* prompt) override;
    void endEntsel(int status, cad::ObjectId picked, const cad::Point3& point) override;
    void beginSSGet(const char16_t* prompt) override;
    void endSSGet(int status, const std::vector<cad::ObjectId>& selected) override;

private:
    cad::Document* document_;
};

// Starts the multiple-selection keys (Shift and space held down until the
// selection ends or the user's first key press 100 ms or more later) when
// the SELECT_MULTI mode allows them.
void HookDebut();
// Bit 1: the held keys released (when hooked); bit 2: the hook removed.
void HookFin(int drapeaux);
// The SELECT_MULTI mode (3 absent or "O...", else 1); read once (again
// with relire).
int select_multi_mode(bool relire = false);
// Whether the keyboard hook is in place (tests).
bool hook_selection_pose();

class MyAcEdInputPointFilter : public cad::InputPointFilter {
public:
    MyAcEdInputPointFilter();
    ~MyAcEdInputPointFilter() override;
    cad::ErrorStatus processInputPoint(const cad::InputPoint& in, cad::InputPointResult& out) override;
    cad::InputPointFilter* revokeInputFilter(cad::InputPointFilter* revoked) override;

    cad::InputPointFilter* chaine = nullptr;  // the filter it replaced
    double dernier[3] = {0, 0, 0};           // the last raw point computed
    int mode_elevation = 0;
    cad::Document* document = nullptr;
};
// The filter of the current document (null: none).
extern MyAcEdInputPointFilter* filtre_points;
// Made for the current document when there is none or it belongs to
// another document (not while the no-filter setting holds).
void filtre_points_cree();
// Its last point forgotten.
void filtre_points_efface();

// The list chooser's items and width (its dialog is still to come).
class CDialCombo : public ui::Dialog {
public:
    // Template 116: the combo box 1005 and the button "OK" (1).
    explicit CDialCombo(sys::Hwnd parent = 0);
    const char* const* m_pItems = nullptr;  // up to the first null
    std::vector<std::string> m_Items;        // used when m_pItems is null
    std::string m_Choix;
    std::string m_Titre;
    // The window width for the items (60 + 8 per character of the longest,
    // at least 20 characters, at most 900).
    int largeur() const;
    std::vector<std::string> elements() const;

    bool onInitDialog() override;
    void doDataExchange(ui::DataExchange& dx) override;
    std::string_view typeName() const override { return "CDialCombo"; }

private:
    void place(int largeur_client);
};
