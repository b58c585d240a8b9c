// libFuzzer target: the tagged text reader and tree over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "resources/tagged_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    zep::TaggedDocument document;
    if (zep::ParseTagged(document, text.c_str()) == 0) {
        zep::FindChild(document.root.get(), "TEXT");
        for (const auto& child : document.root->children) zep::IsElement(child.get(), "ID");
    }
    zep::FreeTagged(document);
    return 0;
}
