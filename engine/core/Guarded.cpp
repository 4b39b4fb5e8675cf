#include "engine/core/Guarded.h"

#include <plat/win.h>

#include <boost/exception/diagnostic_information.hpp>
#include <boost/exception/exception.hpp>

#include <functional>
#include <ios>
#include <memory>
#include <new>
#include <stdexcept>
#include <system_error>
#include <typeinfo>

namespace QNL {

namespace {

template <class T>
bool is(const std::exception& e) {
    return dynamic_cast<const T*>(&e) != nullptr;
}

// The most derived of the listed standard classes that the exception is.
const char* standardTypeName(const std::exception& e) {
    if (is<std::ios_base::failure>(e)) return "ios_base::failure";
    if (is<std::range_error>(e)) return "range_error";
    if (is<std::overflow_error>(e)) return "overflow_error";
    if (is<std::underflow_error>(e)) return "underflow_error";
    if (is<std::system_error>(e)) return "system_error";
    if (is<std::runtime_error>(e)) return "runtime_error";
    if (is<std::invalid_argument>(e)) return "invalid_argument";
    if (is<std::domain_error>(e)) return "domain_error";
    if (is<std::length_error>(e)) return "length_error";
    if (is<std::out_of_range>(e)) return "out_of_range";
    if (is<std::logic_error>(e)) return "logic_error";
    if (is<std::bad_array_new_length>(e)) return "bad_array_new_length";
    if (is<std::bad_alloc>(e)) return "bad_alloc";
    if (is<std::bad_typeid>(e)) return "bad_typeid";
    if (is<std::bad_cast>(e)) return "bad_cast";
    if (is<std::bad_weak_ptr>(e)) return "bad_weak_ptr";
    if (is<std::bad_function_call>(e)) return "bad_function_call";
    if (is<std::bad_exception>(e)) return "bad_exception";
    return "exception";
}

std::string narrow(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text)
        out.push_back(static_cast<char>(c & 0xFF));
    return out;
}

} // namespace

std::string makeExceptionText(const std::string& context, const std::exception& e) {
    std::string text = "Exception at [";
    if (!context.empty())
        text += context + "=>";
    text += standardTypeName(e);
    text += "] reason:[";
    text += e.what();
    text += "]";
    return text;
}

std::string describeCurrentException(const std::string& context) {
    try {
        throw;
    } catch (const std::exception& e) {
        return makeExceptionText(context, e);
    } catch (const boost::exception& e) {
        std::string head = context.empty() ? "Exception [boost::exception] reason:["
                                           : "Exception at [" + context + "=>boost::exception] reason:[";
        return head + boost::diagnostic_information(e, true) + "]";
    } catch (const plat::win::ComError& e) {
        std::string head = context.empty() ? "Exception [_com_error] reason:["
                                           : "Exception at [" + context + "=>_com_error] reason:[";
        return head + narrow(e.ErrorMessage()) + "]";
    } catch (...) {
        return context.empty() ? "Unknown exception" : "Unknown exception at [" + context + "]";
    }
}

void reportCurrentException(const SourceLocation& at, const std::string& context) {
    std::string message = describeCurrentException(context);
    if (getLogLevel() <= 3)
        LogLine(at.file, at.line).stream() << message;
}

void failCurrentStep(const SourceLocation& at, const std::string& context) {
    reportCurrentException(at, context);
    if (getLogLevel() <= 3)
        LogLine(at.file, at.line).stream() << "STOP";
    stopProgram();
}

} // namespace QNL
