#include <QCoreApplication>
#include <iostream>
#include <string>
#include <vector>

#include "cli/CliSession.h"
#include "cli/CommandLine.h"
#include "cli/RunCommand.h"
#include "cli/Usage.h"

int main(int argc, char** argv) {
    using namespace quillon;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    TCommandLine line;
    try {
        line = ParseCommandLine(arguments);
    } catch (const ECommandLineError& error) {
        std::cerr << "quillon: " << error.what() << "\nTry 'quillon --help'.\n";
        return ecCommandLine;
    }
    if (line.Command == TCliCommand::Version) {
        std::cout << "Marlowe Pro " << QUILLON_VERSION << "\n";
        return ecDone;
    }
    if (line.Command == TCliCommand::Help || line.HelpAsked) {
        std::cout << CommandUsage(line.Command);
        return ecDone;
    }
    QCoreApplication application(argc, argv);
    try {
        return RunProgram(line);
    } catch (const std::exception& error) {
        std::cerr << "quillon: " << error.what() << "\n";
        return ecFailed;
    }
}
