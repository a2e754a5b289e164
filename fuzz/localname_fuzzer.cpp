// libFuzzer target for address resolution and the local-name mapping.
//
// The input is three lines: the page address, a link found in it, and the
// form data sent with it. The link is resolved against the page, mapped to a
// path below the site folder "/site/" of the site "http://host/" and made the
// local name a download would be stored under. Each run checks that:
// - a resolved http or https address is already canonical;
// - the local name lies strictly below the site folder, with no empty, "."
//   or ".." component, outside the site's own data subfolder, without control
//   bytes, and within the file system's name and path limits;
// - the local name passed through the gate again comes back unchanged.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "foundation/NetUtils.h"
#include "sitemodel/QlnUtils.h"
#include "sitemodel/SafePaths.h"

namespace {

using namespace quillon;
using quillon::fuzz::Require;
using quillon::fuzz::StartsWith;
using quillon::fuzz::StaysBelow;

constexpr std::string_view kFolder = "/site/";

std::string_view NextLine(std::string_view& rest) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return line;
}

void CheckName(const std::string& name, std::string_view input) {
    Require(StaysBelow(name, kFolder), "a local name is not strictly below the site folder", input,
            name);
    const std::string_view below = std::string_view(name).substr(kFolder.size());
    const std::string_view first = below.substr(0, below.find('/'));
    bool dataFolder = first.size() == 7;
    for (std::size_t k = 0; dataFolder && k < 7; ++k)
        dataFolder = (first[k] | 0x20) == "quillon"[k];
    Require(!dataFolder, "a local name lies in the site's data subfolder", input, name);
    for (const char c : name)
        Require(static_cast<unsigned char>(c) >= ' ', "a local name holds a control byte", input,
                name);
    Require(name.size() <= kMaxPathLength - kNameSuffixRoom, "a local name is too long", input,
            name);
    std::size_t start = 0;
    while (start < name.size()) {
        const std::size_t slash = name.find('/', start);
        const std::size_t end = slash == std::string::npos ? name.size() : slash;
        Require(end - start <= kMaxNameLength, "a local name has a component that is too long",
                input, name);
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const std::string_view base = NextLine(rest);
    const std::string_view link = NextLine(rest);
    const std::string_view formData = rest;
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const std::string address = ResolveURL(link, base);
    if (StartsWith(address, "http://") || StartsWith(address, "https://")) {
        Require(CanonicalAddress(address) == address, "a resolved address is not canonical", input,
                address);
    }

    const std::string path = URLToLocalPath(address, kFolder, "http://host/");
    bool numbered = false;
    const std::string name = LocalNameForPath(kFolder, path, formData, 7, numbered);
    CheckName(name, input);
    Require(SafeLocalName(kFolder, name) == name, "a local name passed in again changed", name,
            SafeLocalName(kFolder, name));
    Require(SafeNameBelow(kFolder, name) == name, "a local name passed in again changed", name,
            SafeNameBelow(kFolder, name));

    // The gate alone, on the raw input as a candidate.
    const std::string gated = SafeNameBelow(kFolder, input);
    CheckName(gated, input);
    return 0;
}
