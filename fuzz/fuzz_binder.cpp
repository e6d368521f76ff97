// The binder information file applied to a small tree, twice (a second application first takes the
// binders of the first away).

#include "FuzzSupport.h"
#include "reading/BinderReader.h"

#include <cstddef>
#include <cstdint>

using namespace veritan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::ScratchFile file("BINDER.XML");
    const auto& path = file.write(data, size);
    TXMLBinderReader reader;
    try {
        reader.LoadFromFile(path.string());
    } catch (const VeritanError&) {
        return 0;
    }
    fuzz::SmallTree tree;
    reader.Apply(tree.root);
    reader.Apply(tree.root);
    RemoveBinders(tree.root);
    return 0;
}
