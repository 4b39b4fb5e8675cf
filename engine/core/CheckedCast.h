// Checked conversion of table and setting texts to values. The whole text must be the value
// (no blanks around it); text that does not convert is logged and stops the program.
//
//   int count = CheckedCast<int>(cell);
//   float scale = CheckedCastW<float>(wideCell);
#pragma once

#include "engine/core/Log.h"
#include "engine/core/WideToNarrow.h"

#include <boost/core/demangle.hpp>
#include <boost/lexical_cast.hpp>

#include <string>
#include <type_traits>
#include <typeinfo>

namespace QNL {

// The CSV reader's line of the failed conversion in the log.
inline constexpr int checkedCastLogLine = 19;

// The type's name as run-time type information gives it ("int", "unsigned int", "float").
template <class T> std::string typeName() {
    return boost::core::demangle(typeid(T).name());
}

// A minus sign never converts to an unsigned number (the plain conversion would wrap it).
template <class T, class Char> bool convertsTo(const std::basic_string<Char>& text, T& value) {
    if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool>) {
        if (!text.empty() && text[0] == Char('-'))
            return false;
    }
    return boost::conversion::try_lexical_convert(text, value);
}

// Narrow text to T; a narrow string target gets a copy of the text.
template <class T> T CheckedCast(const std::string& text) {
    if constexpr (std::is_same_v<T, std::string>) {
        return text;
    } else {
        T value{};
        if (!convertsTo(text, value)) {
            LogLine("CSVReader", checkedCastLogLine, true).stream()
                << "Error! CheckedCast to " << typeName<T>() << " data: [" << text << "]";
            stopProgram();
        }
        return value;
    }
}

// Wide text to T; a wide string target gets a copy of the text.
template <class T> T CheckedCastW(const std::wstring& text) {
    if constexpr (std::is_same_v<T, std::wstring>) {
        return text;
    } else {
        T value{};
        if (!convertsTo(text, value)) {
            QLOG_STOP << "Error! CheckedCastW to " << typeName<T>() << " data: [" << wideToNarrow(text)
                      << "]";
            stopProgram();
        }
        return value;
    }
}

} // namespace QNL
