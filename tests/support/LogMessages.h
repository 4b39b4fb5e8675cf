// Reading back what a test wrote into ./log.log.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testsupport {

// The messages of the records in log.log, in order, with the time stamp and the source
// location cut off. A record ends with "] \n"; a message may span lines.
inline std::vector<std::string> logMessages() {
    std::ifstream in("log.log", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> messages;
    size_t start = 0;
    for (size_t end; (end = text.find("] \n", start)) != std::string::npos; start = end + 3) {
        std::string line = text.substr(start, end - start);
        size_t first = line.find('\t');
        size_t last = line.rfind("\t[");
        messages.push_back(first == std::string::npos || last == std::string::npos || last < first
                               ? line
                               : line.substr(first + 1, last - first - 1));
    }
    return messages;
}

// Whether one message is exactly the text.
inline bool logHas(const std::string& exact) {
    for (const std::string& message : logMessages())
        if (message == exact)
            return true;
    return false;
}

// Whether one message is exactly the text and its record names that source ("[source | line]").
inline bool logHasFrom(const std::string& exact, const std::string& source) {
    std::ifstream in("log.log", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string record = "\t" + exact + "\t[" + source + " | ";
    return text.find(record) != std::string::npos;
}

// Whether one message holds the text.
inline bool logContains(const std::string& part) {
    for (const std::string& message : logMessages())
        if (message.find(part) != std::string::npos)
            return true;
    return false;
}

// Whether messages starting with these texts were logged in this order.
inline bool loggedInOrder(const std::vector<std::string>& starts) {
    size_t next = 0;
    for (const std::string& message : logMessages())
        if (next < starts.size() && message.rfind(starts[next], 0) == 0)
            ++next;
    return next == starts.size();
}

} // namespace testsupport
