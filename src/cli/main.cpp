#include <cstring>
#include <iostream>

namespace {

void PrintUsage(std::ostream& out) {
    out << "Marlowe Pro " << QUILLON_VERSION << " - copies web sites to the local disk\n"
        << "\n"
        << "Usage: quillon [--version] [--help]\n"
        << "\n"
        << "  --version   print the version and exit\n"
        << "  --help      print this text and exit\n";
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << "Marlowe Pro " << QUILLON_VERSION << "\n";
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            PrintUsage(std::cout);
            return 0;
        }
        std::cerr << "quillon: unknown option '" << argv[i] << "'\n\n";
        PrintUsage(std::cerr);
        return 2;
    }
    PrintUsage(std::cout);
    return 0;
}
