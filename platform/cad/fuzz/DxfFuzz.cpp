// libFuzzer target: the DXF reader on any bytes must give eOk or a clear
// error, never crash, leak or read out of bounds; what it reads must write,
// in R12 too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/cad/Database.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cad::Database db(false);
    std::string msg;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (db.readDxfBytes(bytes, &msg) == cad::eOk) {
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
