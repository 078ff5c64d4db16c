// libFuzzer target: the DXF reader on any bytes must give eOk or a clear
// error, never crash, leak or read out of bounds; what it reads must write,
// in R12 too; the fields of its texts give their codes and evaluate.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/cad/Database.h"
#include "platform/cad/Field.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cad::Database db(false);
    std::string msg;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (db.readDxfBytes(bytes, &msg) == cad::eOk) {
        std::u16string codes;
        db.forEachStub([&codes](cad::ObjectStub* s) { cad::fieldCodes(cad::ObjectId(s), codes); });
        cad::updateAllFields(&db);
        std::string out;
        db.writeDxfBytes(out);
        // R12, where what the version lacks is converted.
        cad::SaveOptions r12;
        r12.version = cad::DxfVersion::R12;
        db.writeDxfBytes(out, r12);
    } else if (msg.empty()) {
        __builtin_trap();  // a failure without its message
    }
    return 0;
}
