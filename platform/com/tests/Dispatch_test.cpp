// Objects: members by name and number, optional and by-reference
// arguments, statuses, counts and threads.
#include <thread>

#include <gtest/gtest.h>

#include "platform/com/Dispatch.h"
#include "platform/sys/encoding.h"

using namespace com;

namespace {

class Compte : public Object {
public:
    explicit Compte(int* freed) : Object(u"Compte"), freed_(freed)
    {
        method(u"Ajoute", 1, 2, 1, [this](Call& c) { total_ += c.int32(0) * c.int32(1, 1); return Variant(total_); });
        property(u"Total", 2, [this](Call&) { return Variant(total_); },
                 [this](Call&, const Variant& v) { total_ = static_cast<int>(v.deref().whole()); });
        method(u"Echange", 3, 2, 0, [](Call& c) {
            const Variant a = c.arg(0), b = c.arg(1);
            c.setOut(0, b);
            c.setOut(1, a);
            return Variant();
        });
        method(u"Rien", 4, 0, 0, [this](Call&) { falseStatus(); return Variant(); });
        method(u"Casse", 5, 0, 0, [](Call&) -> Variant { throw Error(E_INVALIDARG, "Mauvais argument été"); });
    }
    ~Compte() override { ++*freed_; }

private:
    int* freed_;
    int total_ = 0;
};

}  // namespace

TEST(Dispatch, MembersByNameAndNumber)
{
    int freed = 0;
    Ptr<Dispatch> o = Ptr<Dispatch>::adopt(new Compte(&freed));
    DispId id = 0;
    EXPECT_EQ(o->getIdOfName(u"AJOUTE", id), S_OK);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(o->getIdOfName(u"Absent", id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(call(o.get(), u"ajoute", {Variant(3)}).whole(), 3);          // optional left out
    EXPECT_EQ(call(o.get(), u"Ajoute", {Variant(3), Variant(2)}).whole(), 9);
    std::vector<Variant> args{Variant(1), Variant::missing()};
    Variant r;
    EXPECT_EQ(o->invoke(1, DISPATCH_METHOD, args, &r), S_OK);
    EXPECT_EQ(r.whole(), 10);
    put(o.get(), u"Total", Variant(40));
    EXPECT_EQ(get(o.get(), u"total").whole(), 40);

    const struct {
        DispId id;
        unsigned kind;
        std::vector<Variant> args;
        HResult status;
    } kCases[] = {
        {1, DISPATCH_METHOD, {}, DISP_E_PARAMNOTOPTIONAL},
        {1, DISPATCH_METHOD, {Variant(1), Variant(2), Variant(3)}, DISP_E_BADPARAMCOUNT},
        {1, DISPATCH_METHOD, {Variant::text("x")}, DISP_E_TYPEMISMATCH},
        {1, DISPATCH_METHOD, {Variant(3e9)}, DISP_E_OVERFLOW},
        {9, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND},
        {4, DISPATCH_METHOD, {}, S_FALSE},
        {5, DISPATCH_METHOD, {}, E_INVALIDARG},
        {1, DISPATCH_PROPERTYPUT, {Variant(1)}, DISP_E_MEMBERNOTFOUND},
    };
    for (auto c : kCases) {
        SCOPED_TRACE(testing::Message() << c.id << " " << c.kind);
        ExcepInfo info;
        EXPECT_EQ(o->invoke(c.id, c.kind, c.args, nullptr, &info), c.status);
    }
    try {
        call(o.get(), u"Casse");
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), E_INVALIDARG);
        EXPECT_EQ(e.text(), "Mauvais argument été");
    }
    EXPECT_EQ(freed, 0);
}

TEST(Dispatch, ByReferenceArguments)
{
    int freed = 0;
    Ptr<Dispatch> o = Ptr<Dispatch>::adopt(new Compte(&freed));
    Variant a(1), b = Variant::text("deux");
    call(o.get(), u"Echange", {Variant::byRef(&a), Variant::byRef(&b)});
    EXPECT_EQ(a.narrow(), "deux");
    EXPECT_EQ(b.whole(), 1);
}

TEST(Dispatch, FreedAtCountZeroAndOnlyCalledOnItsThread)
{
    int freed = 0;
    const long before = liveObjects();
    auto* raw = new Compte(&freed);
    {
        Ptr<Dispatch> p = Ptr<Dispatch>::adopt(raw);
        Ptr<Dispatch> q = p;
        Variant held(p.get());
        EXPECT_EQ(raw->refCount(), 3u);
        EXPECT_EQ(liveObjects(), before + 1);
        HResult other = S_OK;
        std::thread t([&] {
            std::vector<Variant> args{Variant(1)};
            other = p->invoke(1, DISPATCH_METHOD, args, nullptr);
        });
        t.join();
        EXPECT_EQ(other, RPC_E_WRONG_THREAD);
        EXPECT_EQ(get(p.get(), u"Total").whole(), 0);
    }
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(liveObjects(), before);
}
