// Internal: the stable identity of an object of a database.
#pragma once

#include <cstdint>

namespace cad {

class Object;
class Database;

struct ObjectStub {
    Object* object = nullptr;
    Database* db = nullptr;
    uint64_t handle = 0;
    uint32_t serial = 0;  // entity-name serial, 0 until a name is asked
    uint32_t flags = 0;   // kErased
    enum : uint32_t { kErased = 1 };
};

}  // namespace cad
