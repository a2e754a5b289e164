// A program start as the desktop program makes it, for the single-instance
// tests: one_instance_peer SOCKET WAIT_MS [ARGUMENT...]. Prints "handed over"
// and ends when a running instance took the arguments; otherwise prints
// "first" (and "listening" when it took the socket) and then, for every
// later start, "received N" and the N arguments, one a line, until killed.

#include <QCoreApplication>
#include <chrono>
#include <iostream>
#include <string>

#include "app/OneInstance.h"

int main(int argc, char** argv) {
    using namespace quillon;
    QCoreApplication application(argc, argv);
    if (argc < 3) return 2;
    const TInstanceArguments arguments(argv + 3, argv + argc);
    TOneInstance instance(argv[1], std::chrono::milliseconds(std::stoi(argv[2])));
    instance.OnInstanceStarted = [](const TInstanceArguments& received) {
        std::cout << "received " << received.size() << "\n";
        for (const std::string& argument : received) std::cout << argument << "\n";
        std::cout.flush();
    };
    if (instance.Start(arguments) == TOneInstance::TStart::HandedOver) {
        std::cout << "handed over" << std::endl;
        return 0;
    }
    std::cout << "first\n" << (instance.Listening() ? "listening\n" : "") << std::flush;
    return QCoreApplication::exec();
}
