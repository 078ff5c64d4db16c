// The client chooser: the parties (GINTERVENANTS) of the office database,
// filtered by part of their names, with the address-book records of the
// current one; and the two texts that describe an address and a person of
// the address book.
//
//   CSelPersonne (template 151, "Selection d'un Client / Donneur d'ordre"):
//   the list is read on g_pConnGesUlme (read only), limited, when the
//   filter is not empty, to the parties whose NOM or NOM2 holds it (a bound
//   LIKE pattern of the text as typed); its layout comes from
//   "DialGesUlmeListClients" the first time. A positive preselected party
//   number is found and made current. OK in the filter field filters and
//   stays; elsewhere it closes. The current row's names and numbers go into
//   the dialog; the details (1123) are "NOM:", "NOM2:", and the address and
//   person texts when the party has their numbers.
//   TexteAdresse, TextePersonne: the record of the address book (office
//   "ULME") whose number is the text given (a whole number, else 0): "
//   CODE:" and the code always, then each field that is not empty with its
//   label. 1 when appended; 0, nothing appended, when the number does not
//   read, the book cannot be opened or no record has it.
// Threads: the user-interface thread.
#pragma once

#include <cstdint>

#include "tavikgen/api.h"
#include "widgal/dbwidgets/CAdoListCtrl.h"
#include "widgal/widgets/uitypes.h"

class CSelPersonne;

class TAVIKGEN_API CSelPersonneAdoListCtrl : public CAdoListCtrl {
public:
    CSelPersonne* m_pDial = nullptr;
    void onSubItemChanged(int prevItem, int prevColumn) override;
    std::string_view typeName() const override { return "CSelPersonneAdoListCtrl"; }
};

class TAVIKGEN_API CSelPersonne : public ui::Dialog {
public:
    explicit CSelPersonne(CWnd* parent = nullptr);
    ~CSelPersonne() override;

    void doDataExchange(ui::DataExchange& dx) override;
    bool onInitDialog() override;
    void onOK() override;
    std::string_view typeName() const override { return "CSelPersonne"; }

    CSelPersonneAdoListCtrl m_Liste;
    CString m_NOM, m_NOM2, m_GAdrNo, m_GPersNo;
    std::int32_t m_GI_INDEX = 0;
    CString m_Filtre;

    void Rafraichit();
    void LigneCourante();

private:
    MyRecordsetPtr m_Parties;
    bool m_bDisposition = false;
};

TAVIKGEN_API int SelPersonne(CString& nom, CString& nom2, int* numero, CString* adrNo, CString* persNo);
TAVIKGEN_API int TexteAdresse(CString& texte, const char* adrNo);
TAVIKGEN_API int TextePersonne(CString& texte, const char* persNo);
