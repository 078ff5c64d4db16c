// A server library for the tests: the class "Tavik.TestObjet" made by its
// class-object entry, registered by its registration entry.
#include <atomic>

#include "platform/com/ServerModule.h"

namespace {

constexpr const char* kClsid = "{6B1C2D3E-4F50-4A61-8B72-9C83D4E5F601}";
std::atomic<long> g_objects{0};

class TestObjet : public com::Object {
public:
    TestObjet() : Object(u"TestObjet", "{6B1C2D3E-4F50-4A61-8B72-9C83D4E5F602}")
    {
        ++g_objects;
        method(u"Add", 1, 2, 1, [](Call& c) { return com::Variant(c.int32(0) + c.int32(1, 10)); });
        method(u"Fail", 2, 1, 0, [](Call& c) -> com::Variant {
            throw com::Error(c.int32(0), "Echec voulu");
        });
        property(u"Name", 3, [this](Call&) { return com::Variant(name_); },
                 [this](Call& c, const com::Variant& v) { (void)c; name_ = v.deref().str(); });
        method(u"Echo", 4, 1, 0, [](Call& c) { return c.arg(0); });
    }
    ~TestObjet() override { --g_objects; }

private:
    std::u16string name_ = u"objet";
};

}  // namespace

TAVIK_COM_SERVER_MODULE(TestObjet, g_objects, kClsid, "Tavik.TestObjet.1", "Tavik.TestObjet", "TestObjet Class")
