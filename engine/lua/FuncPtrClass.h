// Handlers that call one member function of one object with one notification argument,
// held through shared pointers to their interface in the handler lists of notifiers.
#pragma once

#include <memory>
#include <sstream>
#include <string>

namespace QNL {

template <class R, class Arg>
class BaseFunctionPointer {
public:
    virtual ~BaseFunctionPointer() = default;
    virtual R invoke(Arg argument) = 0;
    // Whether other denotes the same member function on the same object.
    virtual bool equals(const BaseFunctionPointer& other) const = 0;
    virtual std::string describe() const = 0;
};

template <class R, class C, class Arg>
class FuncPtrClass : public BaseFunctionPointer<R, Arg> {
public:
    using Method = R (C::*)(Arg);

    FuncPtrClass(C* object, Method method) : o(object), f(method) {}

    R invoke(Arg argument) override { return (o->*f)(std::forward<Arg>(argument)); }

    bool equals(const BaseFunctionPointer<R, Arg>& other) const override {
        const auto* same = dynamic_cast<const FuncPtrClass*>(&other);
        return same && same->f == f && same->o == o;
    }

    std::string describe() const override {
        std::ostringstream text;
        text << "FuncPtrClass(f=" << (f ? "1" : "0") << ", o=" << static_cast<const void*>(o) << ")";
        return text.str();
    }

    C* o;
    Method f;
};

// A handler of object's member function under shared ownership.
template <class R, class C, class Arg>
std::shared_ptr<BaseFunctionPointer<R, Arg>> makeFuncPtr(C* object, R (C::*method)(Arg)) {
    return std::shared_ptr<BaseFunctionPointer<R, Arg>>(new FuncPtrClass<R, C, Arg>(object, method));
}

} // namespace QNL
