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
    // Decoded a line at a time, the text reads exactly as in pieces of the usual size.
    const RegFile byLines = ParseRegFile(InputBytes(data, size), 1);
    if (byLines.keys.size() != file.keys.size() || byLines.values.size() != file.values.size())
        std::abort();
    for (auto key = file.keys.cbegin(); key != file.keys.cend(); ++key) {
        const auto other = byLines.keys.constFind(key.key());
        if (other == byLines.keys.cend() || other->first != key->first || other->count != key->count)
            std::abort();
    }
    for (int index = 0; index < file.values.size(); ++index) {
        const RegValue& value = file.values.at(index);
        const RegValue& other = byLines.values.at(index);
        if (other.name != value.name || other.text != value.text)
            std::abort();
    }
    return 0;
}
