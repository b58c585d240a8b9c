// libFuzzer target: the text table read from a data tree in memory, every record looked
// up again, checked against the tagged tree of the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "resources/tagged_text.h"
#include "resources/text_table.h"
#include "resources/vfs.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/memory_tree.h"

// Loads the same bytes twice, as a text table through the file system and directly as a tagged
// tree, and traps when the two disagree. The tree is served and added as a provider before the
// table is loaded from it. Teardown runs backwards: table, file system, then the served tree.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zep::fuzz::QuietReports();
    zep::fuzz::RequireEmptyDataFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zep::fuzz::MemoryTree tree;
    tree.Add("data/texts/text_eng.txt", data, size);
    if (tree.Serve("data.dat") != 0) return 0;
    zep::VfsInit();
    if (zep::AddProvider(zep::kProviderZip, "data.dat") != 0) __builtin_trap();
    zep::SetTextSuffix("_ENG.txt");
    const int loaded = zep::LoadTextTable("data/texts/text.txt");

    zep::TaggedDocument document;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool parsed = zep::ParseTagged(document, text.c_str()) == 0;
    // The check runs one way: a loaded table needs a parsable tree, but a refused table passes
    // whatever the tree gave.
    if (loaded == 0) {
        if (!parsed) __builtin_trap();
        int records = 0;
        for (const auto& child : document.root->children) records += zep::IsElement(child.get(), "TEXT");
        if (records != zep::TextTable().Count()) __builtin_trap();
        const auto& table = zep::TextTable();
        for (zep::Handle h = table.First(); h != zep::kNoHandle; h = table.Next(h)) {
            const zep::TextRecord* record = *table.Get(h);
            const zep::TextRecord* found = zep::FindText(record->id.c_str());
            // Ids are compared, not pointers, so with duplicate ids the lookup may return either
            // record.
            if (!found || found->id != record->id) __builtin_trap();
            for (const zep::TextItem& item : record->content) {
                if (item.itemKind < zep::kTextString || item.itemKind > zep::kTextColor) __builtin_trap();
                // Colours must fit in 24 bits: 0xFFFFFF passes, 0x1000000 traps.
                if (item.color > 0xFFFFFFu) __builtin_trap();
            }
        }
    }
    zep::FreeTextTable();
    zep::VfsShutdown();
    tree.Unserve();
    return 0;
}
