// libFuzzer target: the DXF reader on any bytes must give eOk or a clear
// error, never crash, leak or read out of bounds; what it reads must write,
// ASCII and binary, and what it writes must read again, in R12 too; the
// fields of its texts give their codes and evaluate.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/cad/Database.h"
#include "platform/cad/Field.h"

namespace {

// A saved drawing reads again, as it is.
void reopen(const std::string& bytes)
{
    cad::Database again(false);
    std::string msg;
    if (again.readDxfBytes(bytes, &msg) != cad::eOk) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cad::Database db(false);
    std::string msg;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (db.readDxfBytes(bytes, &msg) == cad::eOk) {
        std::u16string codes;
        db.forEachStub([&codes](cad::ObjectStub* s) { cad::fieldCodes(cad::ObjectId(s), codes); });
        cad::updateAllFields(&db);
        for (bool binary : {false, true}) {
            cad::SaveOptions o;
            o.binary = binary;
            std::string out;
            if (db.writeDxfBytes(out, o) != cad::eOk) __builtin_trap();
            reopen(out);
        }
        // R12, where what the version lacks is converted.
        cad::SaveOptions r12;
        r12.version = cad::DxfVersion::R12;
        std::string out;
        if (db.writeDxfBytes(out, r12) != cad::eOk) __builtin_trap();
        reopen(out);
    } else if (msg.empty()) {
        __builtin_trap();  // a failure without its message
    }
    return 0;
}
