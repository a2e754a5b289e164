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

void TDataStreamer::Load() {
    std::error_code error;
    if (!std::filesystem::exists(fileName_, error)) return;
    TParseHTML reader;
    reader.OnTagDone = [this](TParseHTML&, TTag& tag) {
        for (const Client& client : clients_)
            if (client.reader) client.reader(tag);
    };
    reader.ReadFile(fileName_);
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

    const std::string temporary = fileName_ + ".tmp";
    const std::string backup = fileName_ + ".bak";
    WriteFileDurably(temporary, content.str());
    std::error_code error;
    std::filesystem::remove(backup, error);
    std::filesystem::rename(fileName_, backup, error);  // absent on the first save
    if (std::rename(temporary.c_str(), fileName_.c_str()) != 0) {
        const int code = errno;
        throw EOSError("Cannot replace \"" + fileName_ + "\": " + std::strerror(code), code);
    }
}

}  // namespace quillon
