#include <engine/core/Log.h>
#include <engine/render/RenderOptions.h>
#include <engine/render/ResourceId.h>

#include "tests/support/LogMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace {

using testsupport::logHas;

TEST(RenderOptionsTest, UnsetNamesReadDefaultAndALaterSetReplaces) {
    EXPECT_EQ(QNL::getRenderOption("normals"), "default");
    QNL::setRenderOption("normals", "world");
    EXPECT_EQ(QNL::getRenderOption("normals"), "world");
    QNL::setRenderOption("normals", "view");
    EXPECT_EQ(QNL::getRenderOption("normals"), "view");
    EXPECT_EQ(QNL::getRenderOption("Normals"), "default");
}

TEST(RenderOptionsTest, NarrowingWritesAQuestionMarkForCharactersWithoutANarrowForm) {
    // A CJK character has no one-byte form in any locale.
    EXPECT_EQ(QNL::narrowWithUserLocale(L"abc \x4E2D!"), "abc ?!");
}

TEST(ResourceIdTest, IdsStartAtTwoAndStopAtTheLimit) {
    QNL::testing::setResourceIdCounter(1);
    EXPECT_EQ(QNL::nextResourceId(), 2u);
    EXPECT_EQ(QNL::nextResourceId(), 3u);
    QNL::testing::setResourceIdCounter(65533);
    EXPECT_EQ(QNL::nextResourceId(), 65534u);
    EXPECT_EXIT(
        {
            QNL::openLogFile();
            QNL::testing::setResourceIdCounter(65534);
            QNL::nextResourceId();
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_TRUE(logHas("Resource limit reached"));
}

} // namespace
