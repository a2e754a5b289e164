#pragma once

// Checks on the pages the program writes: every element it opens is closed in
// order, and every local link leads to a file or folder that exists.

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

namespace quillon::testing {

inline std::string LowerName(const std::string& text) {
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The first fault in the nesting of the page's elements ("" when none):
// an end tag that closes another element, or elements left open.
inline std::string NestingFault(const std::string& page) {
    static const std::array<std::string, 6> kVoid = {"meta", "br", "hr", "img", "link", "input"};
    std::vector<std::string> open;
    for (std::size_t pos = page.find('<'); pos != std::string::npos; pos = page.find('<', pos)) {
        if (page.compare(pos, 4, "<!--") == 0) {
            pos = page.find("-->", pos);
            if (pos == std::string::npos) return "a comment is not closed";
            continue;
        }
        const std::size_t end = page.find('>', pos);
        if (end == std::string::npos) return "a tag is not closed";
        const std::string tag = page.substr(pos + 1, end - pos - 1);
        pos = end;
        if (tag.empty() || tag[0] == '!') continue;
        const bool closing = tag[0] == '/';
        const std::size_t nameStart = closing ? 1 : 0;
        const std::size_t nameEnd = tag.find_first_of(" \t\r\n/", nameStart);
        const std::string name = LowerName(tag.substr(
            nameStart, nameEnd == std::string::npos ? std::string::npos : nameEnd - nameStart));
        if (std::find(kVoid.begin(), kVoid.end(), name) != kVoid.end()) continue;
        if (!closing) {
            open.push_back(name);
        } else if (open.empty() || open.back() != name) {
            return "</" + name + "> closes " + (open.empty() ? "nothing" : "<" + open.back() + ">");
        } else {
            open.pop_back();
        }
    }
    return open.empty() ? "" : "<" + open.back() + "> is left open";
}

// The href values of the page that name no scheme, decoded from the page's
// escapes (&amp; and percent-encoding), as paths from the page's folder.
inline std::vector<std::string> BrokenLocalLinks(const std::string& pageFile,
                                                 const std::string& page) {
    std::vector<std::string> broken;
    const std::filesystem::path folder = std::filesystem::path(pageFile).parent_path();
    for (std::size_t pos = page.find("href=\""); pos != std::string::npos;
         pos = page.find("href=\"", pos)) {
        pos += 6;
        const std::string value = page.substr(pos, page.find('"', pos) - pos);
        if (value.empty() || value.find(':') != std::string::npos) continue;
        std::string path;
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (value.compare(i, 5, "&amp;") == 0) {
                path += '&';
                i += 4;
            } else if (value[i] == '%' && i + 2 < value.size()) {
                path += static_cast<char>(std::stoi(value.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                path += value[i];
            }
        }
        if (!std::filesystem::exists(folder / path)) broken.push_back(value);
    }
    return broken;
}

}  // namespace quillon::testing
