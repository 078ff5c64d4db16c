// Typed variables: the arithmetic and comparison table, ownership per kind
// (run under AddressSanitizer: a double free or a leak fails the test) and
// the sorted list.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "fundal/strings/NumText.h"
#include "widgal/db/CVariable.h"
#include "widgal/db/MyRecordsetPtr.h"

namespace {

CVariable texte(const char* t) { return CVariable("", t); }
CVariable court(const char* t)
{
    CVariable v;
    v.m_Type = CVariable::TexteCourt;
    std::strncpy(v.m_Value.court, t, 7);
    return v;
}

std::string vue(const CVariable& v)
{
    if (v.m_Type == CVariable::Nombre) return "n:" + fundal::formatC("%g", v.m_Value.nombre);
    if (v.lpctstr()) return std::string("t:") + v.lpctstr();
    return "k" + std::to_string(v.m_Type);
}

}  // namespace

TEST(CVariable, ArithmeticTable)
{
    const struct {
        CVariable a;
        char op;
        CVariable b;
        int result;
        const char* after;
    } kCases[] = {
        {CVariable(2.0), '+', texte("3,5"), 1, "n:5"},  // the C conversion stops at the comma
        {CVariable(2.0), '+', texte("abc"), 1, "n:2"},
        {CVariable(2.0), '+', texte(""), 1, "n:2"},
        {CVariable(2.0), '+', court("-1.5"), 1, "n:0.5"},
        {texte("Total: "), '+', CVariable(12.5), 1, "t:Total: 12.5"},
        {texte("Total: "), '+', CVariable(3.0), 1, "t:Total: 3"},
        {court("ab"), '+', texte("cd"), 1, "t:abcd"},
        {CVariable(), '+', texte("x"), 1, "t:x"},
        {CVariable(), '-', CVariable(4.0), 1, "n:-4"},
        {CVariable(), '/', CVariable(4.0), 1, "n:0.25"},
        {CVariable(), '*', texte("3"), 1, "n:3"},
        {texte("abc"), '-', CVariable(1.0), 0, "t:abc"},
        {CVariable(6.0), '*', texte("x2"), 1, "n:0"},
        {CVariable(6.0), '-', CVariable(), 0, "n:6"},
    };
    for (const auto& k : kCases) {
        CVariable a = k.a;
        int r = 0;
        switch (k.op) {
        case '+': r = a.fAjoute(&k.b); break;
        case '-': r = a.fSubstract(&k.b); break;
        case '*': r = a.fMultiplie(&k.b); break;
        default: r = a.fDivise(&k.b);
        }
        EXPECT_EQ(r, k.result) << vue(k.a) << k.op << vue(k.b);
        EXPECT_EQ(vue(a), k.after) << vue(k.a) << k.op << vue(k.b);
    }
    CVariable one(1.0), zero(0.0);
    EXPECT_EQ(one.fDivise(&zero), 1);
    EXPECT_TRUE(std::isinf(one.m_Value.nombre) && one.m_Value.nombre > 0);
}

TEST(CVariable, CompareTable)
{
    const struct {
        CVariable a, b;
        int expected;
    } kCases[] = {
        {CVariable(2.0), CVariable(10.0), -1},
        {texte("2"), texte("10"), 1},
        {CVariable(2.0), texte("2"), -2},
        {court("abc"), texte("abc"), 0},
        {texte("a"), texte("B"), 1},  // bytes, with case
        {texte("\xE9"), texte("z"), 1},  // unsigned
        {CVariable(), CVariable(), -2},
        {CVariable(NAN), CVariable(1.0), 0},
    };
    for (const auto& k : kCases) EXPECT_EQ(k.a.Compare(&k.b), k.expected) << vue(k.a) << " " << vue(k.b);
}

TEST(CVariable, ConversionsAndNames)
{
    CVariable n(0.1);
    EXPECT_EQ(n.ToCstring(), 1);
    EXPECT_STREQ(n.lpctstr(), "0.1");
    CVariable big(1e20);
    big.ToCstring();
    EXPECT_STREQ(big.lpctstr(), "1e+20");
    CVariable f("f", static_cast<CVariable::Evaluateur>(nullptr));
    EXPECT_EQ(f.ToCstring(), 0);
    EXPECT_STREQ(f.lpctstr(), "");
    CVariable longName("abcdefghijklmnopqrstuvwxy");
    EXPECT_STREQ(longName.m_Name, "abcdefghijklmnopqrs");
    CVariable copy;
    EXPECT_EQ(copy.fSetValFrom(&n), 1);
    EXPECT_STREQ(copy.lpctstr(), "0.1");
    EXPECT_NE(copy.lpctstr(), n.lpctstr());
    CVariable block(std::malloc(16));
    EXPECT_EQ(copy.fSetValFrom(&block), 0);
    EXPECT_EQ(copy.m_Type, CVariable::Vide);
}

TEST(CVariable, OwnershipWithoutDoubleFrees)
{
    auto* module = new CSubModule;
    module->m_Nom = "HEAD";
    CVariable m("m", CVariable::Module, module);
    CVariable t("t", "texte");
    CVariable b(std::malloc(32));
    CVariable r(new MyRecordsetPtr);
    CVariable ext("e", CVariable::RecordsetExterne, new MyRecordsetPtr);
    {
        // Copies own their own values: each is freed once.
        CVariable cm = m, ct = t, cb = b, cr = r, ce = ext;
        EXPECT_NE(cm.m_Value.pointeur, m.m_Value.pointeur);
        EXPECT_EQ(static_cast<CSubModule*>(cm.m_Value.pointeur)->m_Nom, "HEAD");
        EXPECT_STREQ(ct.lpctstr(), "texte");
        EXPECT_EQ(cb.m_Type, CVariable::Vide);  // a block is not copied
        EXPECT_TRUE(cr.prs());
        cm = t;  // the copied module is freed first
        EXPECT_STREQ(cm.lpctstr(), "texte");
        ct = ct;
        EXPECT_STREQ(ct.lpctstr(), "texte");
    }
    CVariable engine("x", static_cast<CVariable::VType>(9), &m);
    engine.Free();  // the engine's kinds are only reset
    EXPECT_EQ(engine.m_Type, CVariable::Vide);
    t.fAjoute(&t);
    EXPECT_STREQ(t.lpctstr(), "textetexte");
}

TEST(CVariable, SortedList)
{
    CVariables list;
    EXPECT_EQ(list.find("x"), nullptr);
    EXPECT_EQ(list.m_LastPos, 0);
    for (const char* name : {"c", "$a", "b", "f"}) {
        if (std::strcmp(name, "f") == 0) list.add(new CVariable("f", static_cast<CVariable::Evaluateur>(nullptr)));
        else list.add(new CVariable(name, "v"));
    }
    auto* x1 = list.add(new CVariable("x", "1"));
    auto* x2 = new CVariable("x", "2");
    EXPECT_EQ(list.add(x2), x2);
    EXPECT_EQ(list.find("x"), x2);
    (void)x1;
    EXPECT_EQ(list.find("d"), nullptr);
    EXPECT_EQ(list.m_LastPos, 3);  // $a b c | d | f x
    std::string order;
    for (int i = 0; i < list.GetSize(); ++i) order += std::string(list.GetAt(i)->m_Name) + " ";
    EXPECT_EQ(order, "$a b c f x ");
    EXPECT_EQ(list.DelVarLoc(), 3);  // b, c, x
    order.clear();
    for (int i = 0; i < list.GetSize(); ++i) order += std::string(list.GetAt(i)->m_Name) + " ";
    EXPECT_EQ(order, "$a f ");
    EXPECT_TRUE(list.del("$a"));
    EXPECT_FALSE(list.del("$a"));
}
