#include "foundation/DataStreamer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "foundation/BkParseHTML.h"
#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/Logging.h"

namespace quillon {

void TDataStreamer::Register(const void* owner, TagReader reader, TextWriter writer) {
    clients_.push_back(Client{owner, std::move(reader), std::move(writer), {}});
}

void TDataStreamer::Register(const void* owner, TagReader reader, StreamWriter writer) {
    clients_.push_back(Client{owner, std::move(reader), {}, std::move(writer)});
}

void TDataStreamer::Unregister(const void* owner) {
    std::erase_if(clients_, [owner](const Client& c) { return c.owner == owner; });
}

std::string TDataStreamer::WithExtension(std::string_view extension) const {
    return std::filesystem::path(fileName_).replace_extension(extension).string();
}

// Earlier versions kept the copies as "<name>.dat.tmp" and "<name>.dat.bak".
// Such a copy takes the current name when that is free, so the previous
// version a user has stays the backup; the old name is then gone.
void TDataStreamer::AdoptOldCopies() const {
    for (const std::string_view extension : {".tmp", ".bak"}) {
        const std::string oldName = fileName_ + std::string(extension);
        const std::string newName = WithExtension(extension);
        std::error_code error;
        if (std::filesystem::exists(oldName, error) && !std::filesystem::exists(newName, error))
            std::filesystem::rename(oldName, newName, error);
    }
}

void TDataStreamer::Load() {
    AdoptOldCopies();
    std::error_code error;
    std::string source = fileName_;
    // A save that stopped between its two renames leaves only the backup.
    if (!std::filesystem::exists(source, error)) source = WithExtension(".bak");
    if (!std::filesystem::exists(source, error)) return;
    TParseHTML reader;
    reader.OnTagDone = [this](TParseHTML&, TTag& tag) {
        for (const Client& client : clients_)
            if (client.reader) client.reader(tag);
    };
    reader.ReadFile(source);
}

void TDataStreamer::Save() {
    std::ostringstream content;
    for (const Client& client : clients_) {
        try {
            if (client.textWriter)
                content << client.textWriter();
            else if (client.streamWriter)
                client.streamWriter(content);
        } catch (const std::exception& e) {
            TLog::EventLog().Write("Error saving " + fileName_ + ": " + e.what());
        }
    }

    AdoptOldCopies();
    const std::string temporary = WithExtension(".tmp");
    const std::string backup = WithExtension(".bak");
    WriteFileDurably(temporary, content.str());
    // Without a current file (the first save, or one after a save that
    // stopped between its renames) the backup is the newest copy and stays.
    std::error_code error;
    if (std::filesystem::exists(fileName_, error)) {
        std::filesystem::remove(backup, error);
        std::filesystem::rename(fileName_, backup, error);
    }
    if (std::rename(temporary.c_str(), fileName_.c_str()) != 0) {
        const int code = errno;
        throw EOSError("Cannot replace \"" + fileName_ + "\": " + std::strerror(code), code);
    }
}

}  // namespace quillon
