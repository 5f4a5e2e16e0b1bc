/*
 * Checks when RefPtr destroys its object, using a type whose destructor increments a counter owned
 * by the test.
 */
#include "base/ref_counted.h"

#include <gtest/gtest.h>

namespace {

struct Tracked : CReferenced {
    explicit Tracked(int* destroyed) : destroyed(destroyed) {}
    ~Tracked() override { ++*destroyed; }
    int* destroyed;
};

TEST(RefPtr, FreesExactlyOnceWhenTheLastHolderGoes) {
    int destroyed = 0;
    {
        RefPtr<Tracked> first(new Tracked(&destroyed));
        RefPtr<Tracked> second = first;
        // Moving hands over the reference without counting: the count stays 2, and first.reset()
        // leaves 1.
        RefPtr<Tracked> moved = std::move(second);
        first.reset();
        EXPECT_EQ(destroyed, 0);
        EXPECT_FALSE(second);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(RefPtr, AssigningTheHeldPointerChangesNoCount) {
    int destroyed = 0;
    auto* object = new Tracked(&destroyed);
    RefPtr<Tracked> holder(object);
    holder = object;
    RefPtr<Tracked>& same = holder;
    holder = same;
    EXPECT_EQ(object->retain(), 2);  // only our own extra reference on top of the holder's
    // Back to the holder's single reference, so the reset below destroys the object.
    object->release();
    holder.reset();
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
