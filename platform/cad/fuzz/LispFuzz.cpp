// libFuzzer target: the LISP reader on any text must give values or a
// clear error, never crash, leak or recurse past the stack; what it prints
// of a value reads back to the same print.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/cad/LispCore.h"
#include "platform/sys/encoding.h"

using namespace cad::lisp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::u16string text = sys::toUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
    Reader reader{text};
    try {
        while (!reader.atEnd()) {
            const V value = reader.read();
            const std::u16string shown = show(value);
            Reader again{shown};
            if (show(again.read()) != shown || !again.atEnd()) __builtin_trap();
        }
    } catch (const LispError& e) {
        if (e.message.empty()) __builtin_trap();  // a failure without its message
    }
    symbols().clear();
    return 0;
}
