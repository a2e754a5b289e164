// The two file forms of a file list: "FileList.dat" (tags, read and written)
// and the older "FileList.cfg" (key=value lines, read only).
//
// Values in "FileList.dat" are written without escaping, between double
// quotes. A value holding a double quote is written between single quotes
// instead, which the tag reader reads back unchanged. A value holding both
// kinds cannot be written as it is: its double quotes are written as "%22" in
// the fields that hold addresses and local names (URL, Destination, PostData),
// where that is the same character escaped, and as single quotes in the text
// fields (ReasonPhrase, FileType, DLActionName). Line breaks, "<" and ">"
// need nothing: the reader takes a quoted value up to its closing quote.
//
// Post data is part of an entry's identity, so a record that has any is saved
// with a PostData attribute after the others; without it two form entries of
// one address would become one after a reload.

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/BkParseHTML.h"
#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/HttpDate.h"
#include "foundation/Logging.h"
#include "foundation/StoredValues.h"
#include "foundation/SysUtil2.h"
#include "sitemodel/FileLists.h"

namespace quillon {
namespace {

// ---- reading values ----

template <class Int>
Int ParseInteger(std::string_view text) {
    // Whatever ParseWholeNumber rejects for this Int becomes an EConvertError. EVTagDone catches
    // it per attribute, while ReadCfgFile lets it end the whole read.
    Int value{};
    if (!ParseWholeNumber(text, value))
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return value;
}

TDateTime ParseFloat(std::string_view text) {
    TDateTime value = 0;
    if (!ParseDayCount(text, value))
        throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
    return value;
}

// Only stored bytes 0 to 20 are accepted. For example, "21" (equal to kFileStatusCount) and "-1"
// both raise.
FileStatus ParseStatus(std::string_view text) {
    const int value = ParseInteger<int>(text);
    if (value < 0 || value >= kFileStatusCount)
        throw EConvertError("'" + std::string(text) + "' is not a valid file status");
    return static_cast<FileStatus>(value);
}

std::uint8_t ParseFlags(std::string_view text) {
    const int value = ParseInteger<int>(text);
    if (value < 0 || value > 255)
        throw EConvertError("'" + std::string(text) + "' is not a valid flag byte");
    // ffTemporaryOnly is dropped on load, just as AppendRecord drops it on save. For example, "7"
    // loads as 5.
    return static_cast<std::uint8_t>(value & ~ffTemporaryOnly);
}

// ---- "FileList.dat" attributes ----

enum class TDatAttr {
    URL,
    Destination,
    Status,
    HumanStatus,
    Retries,
    Level,
    ServerHops,
    SubServerLevel,
    FileSize,
    StatusCode,
    Referer,
    RedirectsTo,
    RedirectsTo2,
    SocketError,
    FileDate,
    FileDate2,
    FileType,
    ReasonPhrase,
    NewExtension,
    FileFlags,
    ContinueThisGo,
    NoFile,
    NewFile,
    DLActionName,
    PostData,
};

// By the lower-case names the tag reader gives.
const std::unordered_map<std::string_view, TDatAttr>& DatAttrs() {
    // Built once, on first use. The keys view string literals, so they outlive every lookup.
    static const std::unordered_map<std::string_view, TDatAttr> attrs = {
        {"url", TDatAttr::URL},
        {"destination", TDatAttr::Destination},
        {"status", TDatAttr::Status},
        {"humanstatus", TDatAttr::HumanStatus},
        {"retries", TDatAttr::Retries},
        {"level", TDatAttr::Level},
        {"serverhops", TDatAttr::ServerHops},
        {"subserverlevel", TDatAttr::SubServerLevel},
        {"filesize", TDatAttr::FileSize},
        {"statuscode", TDatAttr::StatusCode},
        {"referer", TDatAttr::Referer},
        {"redirectsto", TDatAttr::RedirectsTo},
        {"redirectsto2", TDatAttr::RedirectsTo2},
        {"socketerror", TDatAttr::SocketError},
        {"filedate", TDatAttr::FileDate},
        {"filedate2", TDatAttr::FileDate2},
        {"filetype", TDatAttr::FileType},
        {"reasonphrase", TDatAttr::ReasonPhrase},
        {"newextension", TDatAttr::NewExtension},
        {"fileflags", TDatAttr::FileFlags},
        {"continuethisgo", TDatAttr::ContinueThisGo},
        {"nofile", TDatAttr::NoFile},
        {"newfile", TDatAttr::NewFile},
        {"dlactionname", TDatAttr::DLActionName},
        {"postdata", TDatAttr::PostData},
    };
    return attrs;
}

// ---- writing ----

enum class TValueKind { Address, Text };

// Picks the quoting described at the top. For example, a"b becomes 'a"b'. The value a"b'c becomes
// "a%22b'c" as an Address and "a'b'c" as Text, so only the Text form changes what is read back.
void AppendQuoted(std::string& out, std::string_view value, TValueKind kind) {
    if (value.find('"') == std::string_view::npos) {
        out.append(1, '"').append(value).append(1, '"');
    } else if (value.find('\'') == std::string_view::npos) {
        out.append(1, '\'').append(value).append(1, '\'');
    } else {
        const std::string_view quote = kind == TValueKind::Address ? "%22" : "'";
        out += '"';
        for (const char c : value) {
            if (c == '"')
                out += quote;
            else
                out += c;
        }
        out += '"';
    }
}

// ` name=value` with value quoted as above.
void AppendText(std::string& out, std::string_view name, std::string_view value,
                TValueKind kind = TValueKind::Text) {
    out.append(1, ' ').append(name).append(1, '=');
    AppendQuoted(out, value, kind);
}

template <class Number>
void AppendDigits(std::string& out, Number value) {
    // 24 bytes hold any 64-bit integer in decimal: at most 20 characters with the sign.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// ` name="value"`.
template <class Number>
void AppendNumber(std::string& out, std::string_view name, Number value) {
    // Digits never contain a quote, so double quotes are always safe here.
    out.append(1, ' ').append(name).append("=\"");
    AppendDigits(out, value);
    out += '"';
}

void AppendDate(std::string& out, TDateTime value) {
    out.append(" FileDate=\"").append(DayCountText(value)).append(1, '"');
}

// Attributes are written in a fixed order with CR LF breaks after the first two. HumanStatus is
// there only for people reading the file; EVTagDone ignores it and takes the numeric Status.
// Destination arrives already shortened by the caller.
void AppendRecord(std::string& out, const TFileData& r, std::string_view destination) {
    out += "<file URL=";
    AppendQuoted(out, r.URL, TValueKind::Address);
    out += "\r\n HumanStatus=\"";
    out += FileStatusName(r.Status);
    out += "\"\r\n";
    AppendNumber(out, "StatusCode", r.StatusCode);
    out += "\r\n";
    AppendText(out, "ReasonPhrase", r.ReasonPhrase);
    AppendText(out, "Destination", destination, TValueKind::Address);
    AppendNumber(out, "Status", static_cast<int>(r.Status));
    AppendNumber(out, "Retries", r.Retries);
    AppendNumber(out, "Level", r.Level);
    AppendNumber(out, "ServerHops", r.ServerHops);
    AppendNumber(out, "SubServerLevel", r.SubServerLevel);
    AppendDate(out, r.FileDate);
    AppendNumber(out, "FileSize", r.FileSize);
    AppendText(out, "FileType", r.FileType);
    AppendNumber(out, "Referer", r.Referer);
    // NewExtension repeats a bit that FileFlags also carries. EVTagDone ORs it in and then lets
    // FileFlags, written later, replace the whole byte, so both give the same result.
    if (r.Flags & ffNewExtension) out += " NewExtension=\"true\"";
    // Written only when a bit other than ffTemporaryOnly is set. For example, Flags 2 writes
    // nothing and Flags 6 writes 4.
    if (const int flags = r.Flags & ~ffTemporaryOnly; flags != 0) {
        out += " FileFlags=";
        AppendDigits(out, flags);
    }
    if (r.ContinueThisGo) out += " ContinueThisGo=\"true\"";
    AppendNumber(out, "RedirectsTo", r.RedirectsTo);
    AppendNumber(out, "RedirectsTo2", r.RedirectsTo2);
    // Only an absent file is marked, because EVTagDone starts each record with FilePresent true.
    if (!r.FilePresent) out += " NoFile=\"true\"";
    // The optional attributes below are left out at their default value. EVTagDone's starting
    // record supplies those defaults back.
    if (r.SocketError != 0) AppendNumber(out, "SocketError", r.SocketError);
    if (r.NewFile) out += " NewFile=\"true\"";
    if (!r.DLActionName.empty()) AppendText(out, "DLActionName", r.DLActionName);
    if (!r.PostData.empty()) AppendText(out, "PostData", r.PostData, TValueKind::Address);
    out += "></file>\r\n";
}

}  // namespace

// ---- "FileList.dat" ----

void TDiskFileList::EVTagDone(const TTag& tag) {
    // Any other tag in the file is ignored.
    if (tag.Name() != "file") return;
    // FilePresent starts true because the writer marks only absent files, with NoFile. The other
    // three assignments restate the struct's defaults.
    TFileData record;
    record.ContinueThisGo = false;
    record.RedirectsTo = -1;
    record.RedirectsTo2 = -1;
    record.FilePresent = true;
    // Stays empty when the tag has no Destination, so AddLoaded then leaves absolutePaths_ alone.
    std::optional<bool> destinationAbsolute;
    const auto& known = DatAttrs();
    for (const TAttr& attr : tag.Attrs()) {
        // The try is per attribute. A bad value is logged and skips only that attribute, and the
        // record is still added. For example, Status="x" leaves Status at Success.
        try {
            const auto found = known.find(attr.name);
            if (found == known.end()) {
                TLog::EventLog().Write("ReadFile: Unknown attr: " + attr.name);
                continue;
            }
            std::string value = attr.value.AsString();
            switch (found->second) {
                case TDatAttr::URL:
                    record.URL = std::move(value);
                    break;
                case TDatAttr::Destination:
                    destinationAbsolute =
                        StartsText(PreviousFolder().empty() ? Folder() : PreviousFolder(), value);
                    record.LocalName = std::move(value);
                    break;
                case TDatAttr::Status:
                    record.Status = ParseStatus(value);
                    break;
                case TDatAttr::HumanStatus:
                    break;
                case TDatAttr::Retries:
                    record.Retries = ParseInteger<std::int32_t>(value);
                    break;
                case TDatAttr::Level:
                    record.Level = ParseInteger<std::int32_t>(value);
                    break;
                case TDatAttr::ServerHops:
                    record.ServerHops = ParseInteger<std::int32_t>(value);
                    break;
                case TDatAttr::SubServerLevel:
                    record.SubServerLevel = ParseInteger<std::int32_t>(value);
                    break;
                case TDatAttr::FileSize:
                    record.FileSize = ParseInteger<std::int64_t>(value);
                    break;
                case TDatAttr::StatusCode:
                    record.StatusCode = ParseInteger<std::int32_t>(value);
                    break;
                case TDatAttr::Referer:
                    record.Referer = ParseInteger<std::int32_t>(value);
                    break;
                case TDatAttr::RedirectsTo:
                    record.RedirectsTo = ParseInteger<std::int32_t>(value);
                    break;
                case TDatAttr::RedirectsTo2:
                    record.RedirectsTo2 = ParseInteger<std::int32_t>(value);
                    break;
                case TDatAttr::SocketError:
                    record.SocketError = ParseInteger<std::int32_t>(value);
                    break;
                case TDatAttr::FileDate:
                    record.FileDate = ParseFloat(value);
                    break;
                // FileDate and FileDate2 both set FileDate, so whichever comes later in the tag
                // wins.
                case TDatAttr::FileDate2:
                    record.FileDate = CompactDateToDateTime(value);
                    break;
                case TDatAttr::FileType:
                    record.FileType = std::move(value);
                    break;
                case TDatAttr::ReasonPhrase:
                    record.ReasonPhrase = std::move(value);
                    break;
                case TDatAttr::NewExtension:
                    if (StoredTextIsTrue(value)) record.Flags |= ffNewExtension;
                    break;
                case TDatAttr::FileFlags:
                    record.Flags = ParseFlags(value);
                    break;
                case TDatAttr::ContinueThisGo:
                    if (StoredTextIsTrue(value)) record.ContinueThisGo = true;
                    break;
                case TDatAttr::NoFile:
                    if (StoredTextIsTrue(value)) record.FilePresent = false;
                    break;
                // Presence alone sets it, whatever the value says.
                case TDatAttr::NewFile:
                    record.NewFile = true;
                    break;
                case TDatAttr::DLActionName:
                    record.DLActionName = std::move(value);
                    break;
                case TDatAttr::PostData:
                    record.PostData = std::move(value);
                    break;
            }
        } catch (const std::exception& e) {
            TLog::EventLog().Write(std::string("FileList.EVTagDone: ") + e.what());
        }
    }
    // Called once per file tag, including a tag whose attributes all failed.
    AddLoaded(std::move(record), destinationAbsolute);
}

void TDiskFileList::AddLoaded(TFileData&& record, std::optional<bool> destinationAbsolute) {
    // The lock is needed because handles may read the list while a load is still adding to it.
    std::lock_guard guard(lock_);
    // Only the first record with a Destination can decide absolutePaths_. Records added later
    // never change it.
    if (records_.empty() && destinationAbsolute) absolutePaths_ = *destinationAbsolute;
    records_.push_back(std::move(record));
    // The new record's index is its position, the last one.
    IndexRecord(static_cast<int>(records_.size() - 1));
}

// A record that cannot be written is left out and its error added to errors.
std::string TDiskFileList::RecordsText(const std::vector<TFileData>& records,
                                       std::size_t savedPrefix, std::vector<std::string>& errors) {
    // The reserve is only an estimate to limit reallocations. A record with short values but long
    // numbers still fits, because the string grows as needed.
    std::string text;
    // The values plus the attribute names and numbers of a typical record.
    std::size_t estimate = 0;
    for (const TFileData& r : records) {
        estimate += 288 + r.URL.size() + r.LocalName.size() + r.ReasonPhrase.size() +
                    r.FileType.size() + r.DLActionName.size() + r.PostData.size();
    }
    text.reserve(estimate);
    for (const TFileData& record : records) {
        // Remembered so that a record that fails halfway can be cut back out of the text.
        const std::size_t start = text.size();
        const std::string_view stored = record.LocalName;
        try {
            // The first savedPrefix characters of the local name are dropped. std::min keeps
            // substr from throwing on a shorter name: with a prefix of 12 and a name of 8
            // characters, the Destination written is empty.
            AppendRecord(text, record, stored.substr(std::min(savedPrefix, stored.size())));
        } catch (const std::exception& e) {
            // Removes the partial record, so the text holds only whole file tags.
            text.resize(start);
            errors.emplace_back(e.what());
        }
    }
    return text;
}

namespace {

// Logged once the list's lock is released: the log has a lock of its own.
void LogRecordErrors(const std::vector<std::string>& errors) {
    for (const std::string& error : errors) TLog::EventLog().Write("WriteFileListHTML: " + error);
}

}  // namespace

// Builds the text under the list's lock, then logs errors only after the guard's scope has closed.
// This way the list lock and the log's lock are never held together.
std::string TDiskFileList::SaveText() const {
    std::string text;
    std::vector<std::string> errors;
    {
        std::lock_guard guard(lock_);
        text = RecordsText(records_, SavedPrefix(), errors);
    }
    LogRecordErrors(errors);
    return text;
}

// Works only on the snapshot's own records and prefix and takes no list lock.
std::string TDiskFileList::SaveText(const TFileListSnapshot& snapshot) {
    std::vector<std::string> errors;
    std::string text = RecordsText(snapshot.Records, snapshot.SavedPrefix, errors);
    LogRecordErrors(errors);
    return text;
}

// ---- "FileList.cfg" ----

void TDiskFileList::ReadCfgFile(const std::string& fileName) {
    // The whole file is read at once. Any bad line throws through fail, and the records added
    // before that line remain in the list.
    const std::string text = ReadWholeFile(fileName);
    const auto fail = [&fileName] { throw Exception("Error in file: " + fileName); };
    TFileData record;
    bool inRecord = false;
    std::size_t position = 0;
    while (position < text.size()) {
        // A line ends at CR, LF, CR LF or LF CR.
        std::size_t end = text.find_first_of("\r\n", position);
        if (end == std::string::npos) end = text.size();
        const std::string_view line = std::string_view(text).substr(position, end - position);
        position = end;
        if (position < text.size()) {
            const char first = text[position++];
            if (position < text.size() && text[position] != first &&
                (text[position] == '\r' || text[position] == '\n'))
                ++position;
        }

        const std::size_t equals = line.find('=');
        // An empty line has no '=' and therefore also ends the read with an error.
        if (equals == std::string_view::npos) fail();
        const std::string key = UpperCase(line.substr(0, equals));
        const std::string_view value = line.substr(equals + 1);
        if (key == "URL") {
            // A URL line starts a new record. The previous one is added, and std::exchange resets
            // the record to TFileData defaults, so FilePresent is false here, unlike in EVTagDone.
            if (inRecord) AddLoaded(std::exchange(record, TFileData()), std::nullopt);
            record.URL = value;
            inRecord = true;
        } else if (!inRecord) {
            // Any key before the first URL line is an error.
            fail();
        } else if (key == "DESTINATION") {
            // StoredName is called with the list's lock held.
            std::lock_guard guard(lock_);
            record.LocalName = StoredName(value);
        } else if (key == "STATUS") {
            record.Status = ParseStatus(value);
        } else if (key == "RETRIES") {
            record.Retries = ParseInteger<std::int32_t>(value);
        } else if (key == "LEVEL") {
            record.Level = ParseInteger<std::int32_t>(value);
        } else if (key == "SERVERHOPS") {
            record.ServerHops = ParseInteger<std::int32_t>(value);
        } else if (key == "SUBSERVERLEVEL") {
            record.SubServerLevel = ParseInteger<std::int32_t>(value);
        } else if (key == "FILEDATE") {
            record.FileDate = ParseFloat(value);
        } else if (key == "FILEDATE2") {
            record.FileDate = CompactDateToDateTime(value);
        } else if (key == "FILESIZE") {
            record.FileSize = ParseInteger<std::int64_t>(value);
        } else if (key == "FILETYPE") {
            record.FileType = value;
        } else if (key == "STATUSCODE") {
            record.StatusCode = ParseInteger<std::int32_t>(value);
        } else if (key == "REASONPHRASE") {
            record.ReasonPhrase = value;
        } else if (key == "REFERER") {
            record.Referer = ParseInteger<std::int32_t>(value);
        } else {
            // An unknown key ends the read. The .dat reader instead logs such an attribute and
            // goes on.
            fail();
        }
    }
    // The last record has no following URL line to add it, so it is added here.
    if (inRecord) AddLoaded(std::move(record), std::nullopt);
}

}  // namespace quillon
