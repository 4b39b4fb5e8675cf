// The bits of one trivially copyable value read as a value of another type of the same size.
#pragma once

#include <cstring>
#include <type_traits>

namespace QNL {

template <typename To, typename From>
To bitCast(const From& from) {
    static_assert(sizeof(To) == sizeof(From), "bitCast reads a value of the same size");
    static_assert(std::is_trivially_copyable<To>::value && std::is_trivially_copyable<From>::value,
                  "bitCast copies bytes");
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

} // namespace QNL
