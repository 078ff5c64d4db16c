// Fuzz target of the .BEN label converter: any bytes convert, the same
// each time, and what is written keeps a text file's line ends.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fundal/console/console.h"
#include "tools/dorovevor/ConversionBen.h"

// The number helpers' only use of the console, which this target has not.
int mprintf(const char*, ...)
{
    return 0;
}

namespace {

void verifie(bool condition)
{
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view ben(reinterpret_cast<const char*>(data), size);
    const std::string plt = dorovevor::ConvertitBen(ben);
    // Every line feed written follows a carriage return.
    for (std::size_t i = 0; i < plt.size(); ++i)
        if (plt[i] == '\n') verifie(i > 0 && plt[i - 1] == '\r');
    verifie(dorovevor::ConvertitBen(ben) == plt);
    return 0;
}
