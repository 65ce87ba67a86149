// A registry export file as an administrator or a module's package may have left it.
#include "fuzz/FuzzSupport.h"
#include "installed/RegFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const RegFile file = ParseRegFile(InputBytes(data, size));
    // Every value that was read belongs to one key and can be found again under its key and name.
    int spanned = 0;
    for (auto key = file.keys.cbegin(); key != file.keys.cend(); ++key) {
        if (key->first < 0 || key->count <= 0 || key->first + key->count > file.values.size())
            std::abort();
        spanned += key->count;
        for (int index = key->first; index < key->first + key->count; ++index) {
            const RegValue& value = file.values.at(index);
            if (file.Find(key.key(), value.name) != value.text)
                std::abort();
        }
    }
    if (spanned != file.values.size())
        std::abort();
    return 0;
}
