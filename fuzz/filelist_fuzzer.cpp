// libFuzzer target for the file-list reader ("FileList.dat").
//
// The input is the file of a site whose folder is the scratch folder (a list
// writes its files only below its folder). Each run checks that the list
// read from it (what reads before an error, when it has one) saved, read
// into another list and saved again gives the same file with as many
// entries, so nothing a list holds is lost or changed by its own file form.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "foundation/Exceptions.h"
#include "sitemodel/FileLists.h"

namespace {

using namespace quillon;
using quillon::fuzz::ReadFile;
using quillon::fuzz::Require;
using quillon::fuzz::ScratchFolder;
using quillon::fuzz::WriteFile;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string input = ScratchFolder() + "FileList.dat";
    const std::string saved = ScratchFolder() + "Saved.dat";
    const std::string again = ScratchFolder() + "Again.dat";
    WriteFile(input, text);

    TDiskFileList list("", ScratchFolder());
    try {
        list.Load(input, nullptr);
    } catch (const Exception&) {
    }
    list.Save(saved);

    TDiskFileList reread("", ScratchFolder());
    reread.Load(saved, nullptr);
    reread.Save(again);
    const std::string first = ReadFile(saved);
    const std::string second = ReadFile(again);
    Require(reread.Count() == list.Count() && second == first,
            "a file list saved, read and saved again differs", first, second);
    return 0;
}
