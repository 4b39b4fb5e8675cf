#include <engine/lua/FuncPtrClass.h>

#include <gtest/gtest.h>

#include <map>

using namespace QNL;

namespace {

struct Listener {
    int total = 0;
    void add(int v) { total += v; }
    void sub(int v) { total -= v; }
    void changed(std::map<std::string, unsigned>& amounts) { total = static_cast<int>(amounts.size()); }
};

struct Other {
    void add(int) {}
};

} // namespace

TEST(FuncPtrClass, InvokesTheMemberFunctionOfItsObject) {
    Listener listener;
    auto handler = makeFuncPtr(&listener, &Listener::add);
    handler->invoke(5);
    handler->invoke(2);
    EXPECT_EQ(listener.total, 7);
    std::map<std::string, unsigned> amounts{{"wood", 1}, {"stone", 2}};
    makeFuncPtr(&listener, &Listener::changed)->invoke(amounts);
    EXPECT_EQ(listener.total, 2);
}

TEST(FuncPtrClass, ComparesByObjectAndMemberFunction) {
    Listener a, b;
    Other other;
    auto h = makeFuncPtr(&a, &Listener::add);
    EXPECT_TRUE(h->equals(*makeFuncPtr(&a, &Listener::add)));
    EXPECT_FALSE(h->equals(*makeFuncPtr(&b, &Listener::add)));
    EXPECT_FALSE(h->equals(*makeFuncPtr(&a, &Listener::sub)));
    EXPECT_FALSE(h->equals(*makeFuncPtr(&other, &Other::add)));
    FuncPtrClass<void, Listener, int> nullA(&a, nullptr), nullA2(&a, nullptr);
    EXPECT_TRUE(nullA.equals(nullA2));
    EXPECT_EQ(nullA.describe().substr(0, 20), "FuncPtrClass(f=0, o=");
    EXPECT_EQ(h->describe().substr(0, 20), "FuncPtrClass(f=1, o=");
}
