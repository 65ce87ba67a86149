// A registry export file as an administrator or a module's package may have left it.
#include "fuzz/FuzzSupport.h"
#include "platform/RegFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const RegFile file = ParseRegFile(InputBytes(data, size));
    // Every value that was read can be found again under its key and name.
    for (auto key = file.keys.cbegin(); key != file.keys.cend(); ++key) {
        for (auto value = key->cbegin(); value != key->cend(); ++value) {
            if (file.Find(key.key(), value.key()) != value.value())
                std::abort();
        }
    }
    return 0;
}
