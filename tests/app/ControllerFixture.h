/*
 * Test support for the site controller. TRecordingUi stores every message it receives in a vector
 * per kind and answers every question with Answer. ControllerFixture starts the globals on a
 * temporary folder tree when it is constructed. MakeController must run before AddSite, which
 * dereferences controller. The clock reads the fixture's now, so a test moves time by assigning
 * it. WaitForOutcomes and WaitUntilRequested spin the event loop until the recorded outcomes or
 * the test server's requests meet a condition.
 */
#pragma once

// A site controller over fresh program folders, a local test site, and a user
// interface that records what it was told.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/SiteController.h"
#include "app/UserInterface.h"
#include "engine/TestSite.h"
#include "foundation/Globals.h"
#include "support/TestSupport.h"

namespace quillon::test {

class TRecordingUi : public TUserInterface {
public:
    bool Answer = true;
    // Each list holds the texts in the order they arrived; tests never clear them, except outcomes
    // in a loop.
    std::vector<std::string> Questions, Errors, Warnings, Information, Status, ErrorList;
    bool Downloading = false;

    bool Ask(const std::string& question) override {
        Questions.push_back(question);
        return Answer;
    }
    TAnswer AskYesNoCancel(const std::string& question) override {
        Questions.push_back(question);
        // Never answers Cancel; Answer chooses only between Yes and No.
        return Answer ? TAnswer::Yes : TAnswer::No;
    }
    void ShowError(const std::string& text) override { Errors.push_back(text); }
    void ShowWarning(const std::string& text) override { Warnings.push_back(text); }
    void ShowInformation(const std::string& text) override { Information.push_back(text); }
    void StatusMessage(const std::string& text) override { Status.push_back(text); }
    void ErrorListMessage(const std::string& text) override { ErrorList.push_back(text); }
    void DownloadingChanged(bool running) override { Downloading = running; }

    // Exact whole-string match; a partial line does not count.
    static bool Holds(const std::vector<std::string>& lines, const std::string& text) {
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }
};

struct TOutcomeRecord {
    // Points into the controller's sites, so it is valid only while that controller lives.
    TSite* Site;
    TEndStatus Status;
    TSiteOutcome Outcome;
};

class ControllerFixture : public ::testing::Test {
protected:
    // A fixed "now": Monday 5 January 2026, 12:00.
    static constexpr TDateTime kNoon = 46027.5;

    ControllerFixture() {
        EnsureApplication();
        StartFolders();
    }

    void StartFolders() {
        // Data, docs, program, and html under data come from the temporary folder; resources are
        // read from the source tree.
        StartGlobals({folders.Path("data/"), folders.Path("docs/"), folders.Path("program/"),
                      folders.Path("data/html/"), std::string(QUILLON_SOURCE_RESOURCES)});
    }

    // A controller started on the data folder, its clock at now.
    TSiteController& MakeController(TDialupService* dialupService = nullptr) {
        // Replaces any earlier controller, ending it first; ui is borrowed by reference and must
        // outlive it.
        controller = std::make_unique<TSiteController>(ui, nullptr, nullptr, dialupService);
        controller->SetClock([this] { return now; });
        controller->Start();
        // Installed after Start, so only what happens afterwards is recorded.
        controller->OnSiteOutcome = [this](TSite& site, TEndStatus status,
                                           const TSiteOutcome& outcome) {
            outcomes.push_back({&site, status, outcome});
        };
        controller->OnIdle = [this] { ++idles; };
        return *controller;
    }

    // A site of the test site's pages below path, placed in the tree.
    TSite& AddSite(const std::string& name, const std::string& path = "/index.html") {
        TSite& site = controller->NewSite();
        site.SetName(name);
        // Each site copies into its own folder named after the site under copies/.
        site.SetFolder(folders.Path("copies/" + name));
        site.SetFirstStartAddress(server.Url(path));
        site.SetSchWhen(1);  // started by the test alone
        controller->PlaceNewSite(site);
        return site;
    }

    // Runs the loop until count site downloads have ended in all.
    bool WaitForOutcomes(std::size_t count, int limitMs = 20000) {
        // Uses >=, so outcomes beyond count still pass; returns false if limitMs runs out first.
        return RunLoopUntil([&] { return outcomes.size() >= count; }, limitMs);
    }

    bool WaitUntilRequested(const std::string& path) {
        return RunLoopUntil([&] {
            // Takes a fresh copy of the server's request list each time the loop checks.
            std::vector<std::string> requested = server.Requested();
            return std::find(requested.begin(), requested.end(), path) != requested.end();
        });
    }

    testing::TempFolder folders;
    TTestSite server;
    TRecordingUi ui;
    TDateTime now = kNoon;
    // Declared after folders, server and ui, so it is destroyed before them.
    std::unique_ptr<TSiteController> controller;
    std::vector<TOutcomeRecord> outcomes;
    int idles = 0;
};

}  // namespace quillon::test
