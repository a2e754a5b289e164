#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

class TTag;

// Lets several owners share one tag data file ("NewData.dat"). Each owner
// registers a reader, which is offered every tag of the file and picks the
// ones it owns, and a writer, which supplies its part of the file.
//
// Save writes the same name with the extension ".tmp" first ("NewData.tmp"),
// then keeps the previous file as ".bak" ("NewData.bak") and renames the new
// one into place, so a crash leaves either the old or the new version. Used on
// the owner's thread only.
class TDataStreamer {
public:
    using TagReader = std::function<void(TTag& tag)>;
    using TextWriter = std::function<std::string()>;
    using StreamWriter = std::function<void(std::ostream& out)>;

    explicit TDataStreamer(std::string fileName) : fileName_(std::move(fileName)) {}

    const std::string& FileName() const { return fileName_; }

    void Register(const void* owner, TagReader reader, TextWriter writer);
    void Register(const void* owner, TagReader reader, StreamWriter writer);
    void Unregister(const void* owner);

    // Offers every tag of the file to every client. When the file is missing
    // its backup is read; with neither the file reads as empty.
    void Load();

    // A client whose writer fails is logged and skipped; the others are still
    // written. Raises EOSError when the file itself cannot be written, leaving
    // the previous file in place.
    void Save();

private:
    std::string WithExtension(std::string_view extension) const;
    void AdoptOldCopies() const;

    struct Client {
        const void* owner;
        TagReader reader;
        TextWriter textWriter;
        StreamWriter streamWriter;
    };

    std::string fileName_;
    std::vector<Client> clients_;
};

}  // namespace quillon
