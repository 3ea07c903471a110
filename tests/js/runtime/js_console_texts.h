// The texts of captured app console lines, for tests that compare what a script printed.
#pragma once

#include <string>

// The lines of the raw output without their "source:line:column> " prefix, joined by '|'. Log
// lines keep their level only ("[E]" and the text): their times differ from run to run.
inline std::string ConsoleTexts(const std::string &raw) {
    std::string out;
    for (size_t at = 0; at < raw.size();) {
        size_t end = raw.find("\r\n", at);
        if (end == std::string::npos) end = raw.size();
        std::string line = raw.substr(at, end - at);
        if (line.rfind("[E][", 0) == 0 && line.find("][] ") != std::string::npos)
            line = "[E]" + line.substr(line.find("][] ") + 4);
        size_t mark = line.find("> ");
        if (!out.empty()) out += "|";
        out += mark == std::string::npos ? line : line.substr(mark + 2);
        at = end + 2;
    }
    return out;
}
