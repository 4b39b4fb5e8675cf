#include <engine/core/RefPtr.h>

#include <gtest/gtest.h>

#include <utility>

namespace {

// Counts its destructions through the virtual destructor of the base.
class CountedObject : public QNL::RefCountable {
public:
    explicit CountedObject(int* deletions) : deletions_(deletions) {}
    ~CountedObject() override { ++*deletions_; }

private:
    int* deletions_;
};

TEST(RefPtrTest, CountsStartAtZeroAndTheLastReleaseDeletesOnce) {
    int deletions = 0;
    auto* object = new CountedObject(&deletions);
    EXPECT_EQ(object->refCount(), 0);
    {
        QNL::RefPtr<QNL::RefCountable> first(object);
        QNL::RefPtr<QNL::RefCountable> second(first);
        EXPECT_EQ(object->refCount(), 2);
        first.reset();
        EXPECT_EQ(deletions, 0);
        EXPECT_EQ(object->refCount(), 1);
    }
    EXPECT_EQ(deletions, 1);
}

TEST(RefPtrTest, MoveAssigningFromAHandleOfTheSameObjectDropsOneReference) {
    int deletions = 0;
    QNL::RefPtr<CountedObject> a(new CountedObject(&deletions));
    QNL::RefPtr<CountedObject> b(a);
    CountedObject* object = a.get();
    ASSERT_EQ(object->refCount(), 2);
    a = std::move(b);
    EXPECT_FALSE(b);
    EXPECT_EQ(a.get(), object);
    EXPECT_EQ(object->refCount(), 1);
    EXPECT_EQ(deletions, 0);
}

TEST(RefPtrTest, MoveAssignmentReleasesTheObjectHeldBefore) {
    int deletionsOld = 0, deletionsNew = 0;
    QNL::RefPtr<CountedObject> target(new CountedObject(&deletionsOld));
    QNL::RefPtr<CountedObject> source(new CountedObject(&deletionsNew));
    CountedObject* moved = source.get();
    target = std::move(source);
    EXPECT_EQ(deletionsOld, 1);
    EXPECT_EQ(target.get(), moved);
    EXPECT_EQ(moved->refCount(), 1);
    EXPECT_EQ(deletionsNew, 0);
}

TEST(RefPtrTest, ResetOfAnEmptyHandleDoesNothing) {
    QNL::RefPtr<CountedObject> empty;
    empty.reset();
    EXPECT_FALSE(empty);
    QNL::RefPtr<CountedObject> fromNull(nullptr);
    EXPECT_FALSE(fromNull);
}

} // namespace
