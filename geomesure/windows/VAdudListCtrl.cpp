#include "geomesure/windows/VAdudListCtrl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "geomesure/commun/nombres.h"
#include "geomesure/params/VAdudCodes.h"
#include "geomesure/tables/CLineCarnet.h"
#include "geomesure/tables/CLinesBuf.h"
#include "geomesure/tables/CLinesPoints.h"
#include "geomesure/tables/CodeChamp.h"
#include "widgal/widgets/VekListColum.h"

namespace {

char typeDeCode(int code)
{
    g_VAdudCodes.Load();
    const int k = g_VAdudCodes.Find(code);
    return k >= 0 ? g_VAdudCodes.GetType(k) : 0;
}

}  // namespace

VAdudListCtrl::VAdudListCtrl() { m_pfnPtrCompare = Compare; }

void VAdudListCtrl::Fill(CLinesBuf* table)
{
    DeleteStoreAllItems(1);
    m_pLinesBuf = table;
    if (table)
        for (int i = 0; i < table->GetSize(); ++i)
            CPtrListCtrl::InsertItem(m_nItems, reinterpret_cast<DWORD_PTR>(table->GetAt(i)));
    m_Compteur = table ? table->m_Compteur : 0;
    fRestaureSelectedItems();
}

void VAdudListCtrl::SetColumnCodes(int col, const std::vector<int>& codes)
{
    VekListColum* c = GetMyListHeader(col);
    if (!c) return;
    std::free(c->pExtra);
    auto* t = static_cast<int*>(std::calloc(codes.size() + 1, sizeof(int)));
    for (std::size_t i = 0; i < codes.size(); ++i) t[i] = codes[i];
    c->pExtra = t;
}

const int* VAdudListCtrl::ColumnCodes(int col)
{
    VekListColum* c = GetMyListHeader(col);
    const int* t = c ? static_cast<const int*>(c->pExtra) : nullptr;
    return t && *t ? t : nullptr;
}

char VAdudListCtrl::ColumnType(int col)
{
    VekListColum* c = GetMyListHeader(col);
    return c ? static_cast<char>(c->FtypeData) : 0;
}

CLineBuf* VAdudListCtrl::Record(int row) const
{
    if (row < 0 || row >= m_Array.GetSize()) return nullptr;
    return static_cast<CLineBuf*>(m_Array.GetAt(row));
}

std::vector<CLineBuf*> VAdudListCtrl::Rows() const
{
    std::vector<CLineBuf*> rows;
    for (int i = 0; i < m_Array.GetSize(); ++i)
        if (CLineBuf* r = Record(i)) rows.push_back(r);
    return rows;
}

int VAdudListCtrl::UpdateItemCount()
{
    const int n = m_pLinesBuf ? std::min(m_pLinesBuf->GetSize(), itemCount()) : 0;
    if (n != m_nItems || n == 0) invalidate();
    m_nItems = n;
    return n;
}

bool VAdudListCtrl::isModifyAddDelete() const
{
    return m_pLinesBuf && m_pLinesBuf->m_Compteur != m_Compteur;
}

int VAdudListCtrl::GetValue(int row, int col, CString& value)
{
    value.clear();
    if (isModifyAddDelete()) return kStale;
    CLineBuf* r = Record(row);
    const int* codes = r ? ColumnCodes(col) : nullptr;
    if (!codes) return 0;
    int reponse = 0;
    for (; *codes; ++codes) {
        reponse = GetValue(r, *codes, value);
        if (reponse > 0 && !value.empty()) return reponse;
    }
    return reponse;
}

int VAdudListCtrl::GetValue(CLineBuf* record, int code, CString& value)
{
    value.clear();
    if (!record) return 0;
    int bits = 0;
    if (record->m_Type[0] == 'S' && !record->m_Type[1]) {
        bits |= 8;
        CString g;
        if (record->GetValue(CODE("mG"), g) > 0 && !g.empty()) bits |= 32;
    } else if (m_pLinesBuf && m_pLinesBuf->GetTypeLinesBuf() == 3 &&
               static_cast<CLineCarnet*>(record)->IsStation()) {
        bits |= 64;
    }
    if (record->m_Flags & 16) bits |= 2;
    const int r = record->GetValue(code, value);
    return r > 0 ? r | bits : r;
}

int VAdudListCtrl::SetValue(int row, int col, CString value)
{
    CLineBuf* r = Record(row);
    const int* codes = r ? ColumnCodes(col) : nullptr;
    if (!codes) return 0;
    if (typeDeCode(codes[0]) == 'Y' && value != "0") value = "1";
    int n = 0;
    for (const int* c = codes; *c; ++c, ++n) {
        CString actuel;
        if (r->GetValue(*c, actuel) > 0 && !actuel.empty()) {
            if (actuel != value) r->SetValue(*c, value.c_str());
            return 1;
        }
    }
    int cible = codes[0];
    if (n >= 3) {
        const int t = codes[2];
        const char type = r->m_Type[0];
        if ((type == 'S' && (t == CODE("03") || t == CODE("13"))) ||
            (type == 'V' && (t == CODE("06") || t == CODE("07"))))
            cible = t;
    }
    r->SetValue(cible, value.c_str());
    return 1;
}

int VAdudListCtrl::SortColum(int code)
{
    return CPtrListCtrl::SortColum(code);
}

int VAdudListCtrl::Compare(void* a, void* b, void* list)
{
    auto* l = static_cast<VAdudListCtrl*>(list);
    auto* x = static_cast<CLineBuf*>(a);
    auto* y = static_cast<CLineBuf*>(b);
    const int col = std::abs(l->m_ColSort) - 1;
    const int* codes = l->ColumnCodes(col);
    int c = 0;
    if (codes) {
        CString vx, vy;
        const bool hx = x->GetValue(codes[0], vx) > 0 && !vx.empty();
        const bool hy = y->GetValue(codes[0], vy) > 0 && !vy.empty();
        if (hx != hy) {
            c = hx ? 1 : -1;
        } else if (hx) {
            const char t = l->ColumnType(col);
            if (t == 'N') {
                c = fCompareNomPoint(vx.c_str(), vy.c_str());
            } else if (t && std::strchr("RADIC", t)) {
                double dx = 0, dy = 0;
                geomesure::litReel(vx.c_str(), dx);
                geomesure::litReel(vy.c_str(), dy);
                if (t != 'C') dx = std::fabs(dx), dy = std::fabs(dy);
                c = (dx > dy) - (dx < dy);
            } else {
                c = std::strcmp(vx.c_str(), vy.c_str());
                c = (c > 0) - (c < 0);
            }
        }
    }
    if (c) return l->m_ColSort < 0 ? -c : c;
    return (x->m_Index > y->m_Index) - (x->m_Index < y->m_Index);
}
