#pragma once

// Re-processing of a downloaded site without the network: the file list is
// rebuilt from what is on disk (after a crashed download, or for a folder the
// program never downloaded), every page, script and style sheet is rewritten
// again, and the links to files not yet fetched are added to the list.
//
// Main thread only. One TReProcess serves one command; the site must outlive
// the Run call.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/LinkAdmission.h"
#include "html/StripParser.h"

namespace quillon {

class TSite;
class TFileList;
class PFileData;

// The steps of a run, as bits.
enum TReProcessStep : std::uint8_t {
    rsRecover = 1,       // rebuild the list from "Recover.log" or the ".temp" files
    rsReParse = 2,       // rewrite every page, script and style sheet
    rsFindFiles = 4,     // add every file of the site folder to the list
    rsFindNewFiles = 8,  // admit the links to files not yet in the list
};

// The states a run passes through; StateText gives their texts.
enum TReProcessState : int {
    rpDone = 0,
    rpReadingList = 1,
    rpReadingRecovery = 2,
    rpFindingFiles = 3,
    rpReParsing = 4,
    rpFindingNewFiles = 5,
};

// "Done", "Reading file list", ...; "Unknown operation" for any other value.
std::string_view StateText(int state);

// The commands of the main window built from the steps.
enum class TReProcessCommand { ReParse, Repair, FindNewFiles, Import };

struct TReProcessCommandInfo {
    std::string_view Title;  // the progress window's title
    std::uint8_t Steps;      // TReProcessStep bits
};

TReProcessCommandInfo CommandInfo(TReProcessCommand command);
// The information shown when the command has run and found newFiles files.
std::string_view EndMessage(TReProcessCommand command, int newFiles);

// The address a file of an imported or recovered site stands for. A final
// ".temp" is dropped; a numbered duplicate name ("page.2.html") loses
// everything from its first ".", a name with two or more dots
// ("page.php.html") from its second. The path below siteFolder then follows
// "http://" when its first folder is named like a server ("www.host.com"),
// else the folder of firstStartAddress. Empty when path is not below
// siteFolder (compared ignoring case).
std::string AddressOfLocalFile(std::string_view siteFolder, std::string_view firstStartAddress,
                               std::string_view path);

class TReProcess {
public:
    using TNotify = std::function<void(TReProcess& sender)>;
    using TErrorNotify = std::function<void(const std::string& message)>;

    TReProcess();
    ~TReProcess();
    TReProcess(const TReProcess&) = delete;
    TReProcess& operator=(const TReProcess&) = delete;

    // After each file of a step: the progress handler may process pending
    // events and call Cancel.
    TNotify OnProgress;
    // After each change of State.
    TNotify OnState;
    // A page that could not be parsed: "Error parsing file: <name> <message>".
    TErrorNotify OnError;
    // The installed dial-protection page copied into the site's data folder
    // when missing (the parse pass's page by default).
    std::string DialProtectSource;

    // Marks the site Busy, runs steps (TReProcessStep bits) on it and clears
    // Busy again, whatever happens. A list that cannot be read or written
    // ends the run without a message.
    void Run(TSite& site, std::uint8_t steps);
    // The step in progress stops after the current file; so does every later
    // step of the same run. The file list is still written.
    void Cancel() { cancelled_ = true; }
    bool Cancelled() const { return cancelled_; }

    int State() const { return state_; }
    int ProgressMin() const { return progressMin_; }
    int ProgressMax() const { return progressMax_; }
    int ProgressPosition() const { return progressPosition_; }
    // The files the last find-new-files step added to the list.
    int NewFiles() const { return newFiles_; }

private:
    enum class TWalk { TemporaryOnly, AllFiles };

    void SetState(int state);
    void Progress();
    void RunSteps(std::uint8_t steps);
    void ReadRecoverLog(const std::string& logFile);
    void FindFiles(TWalk walk);
    // Makes the entry for a file found on disk, or marks the one there.
    void EnterFile(const std::string& localName, const std::string& address,
                   const std::string& diskFile, bool temporary);
    void ProcessPages(TParseMode mode);
    void ProcessEntry(TParseMode mode, int index);
    void ParseFile(TParseMode mode, PFileData& entry, const std::string& name);
    void PrepareParser(TParseMode mode);
    // proposed: the local name address would get.
    bool LookUp(const std::string& address, const std::string& postData,
                const std::string& proposed, std::string& localName);
    void LinkFound(const std::string& address, const std::string& postData,
                   const std::string& localPath, TLinkType isPage, std::uint8_t kind,
                   const std::string& actionName);
    void StripLog(std::string_view line) const;
    std::string ListFile() const;

    TSite* site_ = nullptr;
    std::unique_ptr<TFileList> files_;
    std::unique_ptr<TFastStripParser> parser_;
    TLinkList links_;
    int state_ = rpDone;
    int progressMin_ = 0, progressMax_ = 0, progressPosition_ = 0;
    int newFiles_ = 0;
    int currentIndex_ = -1;  // the entry being parsed: the parent of the links found
    int primaryDepth_ = 0, serverDepth_ = 0, otherDepth_ = 0;
    bool cancelled_ = false;
};

}  // namespace quillon
