// Numbers as attribute text of the save's documents, in the forms the XML library itself
// writes, without going through the C library's formatted printing.
#pragma once

#include <pugixml.hpp>

#include <charconv>

namespace QNL {

// The float's text as "%.9g" gives it ("0.5", "-3.25e-07", "nan", "-inf"), ending with a zero.
struct FloatText {
    explicit FloatText(float value) {
        const std::to_chars_result end = std::to_chars(text, text + sizeof text - 1, static_cast<double>(value),
                                                       std::chars_format::general, 9);
        length = static_cast<size_t>(end.ptr - text);
        text[length] = '\0';
    }
    char text[32];
    size_t length;
};

// Sets the attribute to the float's "%.9g" text.
inline void setFloatAttribute(pugi::xml_attribute attribute, float value) {
    const FloatText text(value);
    attribute.set_value(text.text, text.length);
}

} // namespace QNL
