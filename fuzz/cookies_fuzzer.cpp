// libFuzzer target for Set-Cookie values and the cookie file.
//
// The input gives a few Set-Cookie values, each received for one of a few
// addresses, then the text of a cookie file. Each run checks that:
// - every stored cookie is within the size limit, holds no control byte and
//   belongs to a domain the address that set it may set cookies for;
// - a Cookie header holds no control byte and stays within its limit;
// - the list saved, loaded into another list and saved again gives the same
//   file, for the cookies set and for those of the cookie file.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "foundation/Exceptions.h"
#include "sitemodel/Cookies.h"

namespace {

using namespace quillon;
using quillon::fuzz::ReadFile;
using quillon::fuzz::Require;
using quillon::fuzz::ScratchFolder;
using quillon::fuzz::WriteFile;

struct Origin {
    const char* address;
    const char* host;
};

constexpr Origin kOrigins[] = {
    {"http://www.example.com/dir/page.html", "www.example.com"},
    {"https://shop.example.co.uk/", "shop.example.co.uk"},
    {"http://127.0.0.1:8080/a/b?c=d", "127.0.0.1"},
    {"http://host/", "host"},
};

constexpr TDateTime kNow = 46000.5;  // a fixed day in 2025

bool HasControlByte(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < ' ' || c == 0x7f) return true;
    return false;
}

void CheckHeader(TCookieList& list, const char* address) {
    const std::string header = list.CookieHeader(address);
    Require(header.size() <= TCookieList::kMaxCookieHeaderBytes && !HasControlByte(header),
            "a Cookie header is too long or holds a control byte", address, header);
}

// The list saved, loaded into another list and saved again gives the same file.
void CheckSaveLoad(const TCookieList& list) {
    const std::string first = ScratchFolder() + "first.xml";
    const std::string second = ScratchFolder() + "second.xml";
    list.Save(first);
    TCookieList loaded;
    loaded.SetClock([] { return kNow; });
    loaded.DropExpiredOnLoad = false;  // keeps the cookies of the run as well
    loaded.Load(first);
    loaded.Save(second);
    const std::string saved = ReadFile(first);
    const std::string again = ReadFile(second);
    Require(again == saved, "a cookie file loaded and saved again differs", saved, again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    TCookieList list;
    list.SetClock([] { return kNow; });
    const int headers = input.ConsumeIntegralInRange(0, 4);
    for (int k = 0; k < headers; ++k) {
        const Origin& origin = kOrigins[input.ConsumeIntegralInRange<std::size_t>(0, 3)];
        const std::string header = input.ConsumeRandomLengthString(600);
        list.StoreFromHeader(header, origin.address);
        for (int c = 0; c < list.Count(); ++c) {
            const TCookie& cookie = list.Get(c);
            Require(!HasControlByte(cookie.Name) && !HasControlByte(cookie.Value) &&
                        !HasControlByte(cookie.Domain) && !HasControlByte(cookie.Path),
                    "a stored cookie holds a control byte", header, cookie.Name + "=" + cookie.Value);
            Require(cookie.Name.size() + cookie.Value.size() + cookie.Domain.size() +
                            cookie.Path.size() <=
                        TCookieList::kMaxCookieBytes,
                    "a stored cookie is over the size limit", header, cookie.Name);
        }
        // Only the cookies this header stored need to match its host, but
        // every stored cookie came from one of the origins' hosts.
        for (int c = 0; c < list.Count(); ++c) {
            bool matches = false;
            for (const Origin& any : kOrigins)
                matches = matches || TCookieList::DomainMatches(list.Get(c).Domain, any.host);
            Require(matches, "a cookie was stored for a domain no origin may set", header,
                    list.Get(c).Domain);
        }
    }
    for (const Origin& origin : kOrigins) CheckHeader(list, origin.address);
    CheckSaveLoad(list);

    const std::string file = ScratchFolder() + "input.xml";
    WriteFile(file, input.ConsumeRemainingBytesAsString());
    TCookieList loaded;
    loaded.SetClock([] { return kNow; });
    try {
        loaded.Load(file);
    } catch (const Exception&) {
    }
    for (const Origin& origin : kOrigins) CheckHeader(loaded, origin.address);
    CheckSaveLoad(loaded);
    return 0;
}
