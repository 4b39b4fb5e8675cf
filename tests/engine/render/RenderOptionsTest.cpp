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
    EXPECT_EQ(QNL::getShaderOption("normals"), "default");
    QNL::setShaderOption("normals", "world");
    EXPECT_EQ(QNL::getShaderOption("normals"), "world");
    QNL::setShaderOption("normals", "view");
    EXPECT_EQ(QNL::getShaderOption("normals"), "view");
    EXPECT_EQ(QNL::getShaderOption("Normals"), "default");
}

TEST(RenderOptionsTest, NarrowingWritesAQuestionMarkForCharactersWithoutANarrowForm) {
    // A CJK character has no one-byte form in any locale.
    EXPECT_EQ(QNL::narrowString(L"abc \x4E2D!"), "abc ?!");
}

TEST(ResourceIdTest, IdsStartAtTwoAndStopAtTheLimit) {
    QNL::testcontrols::setResourceIdCounter(1);
    EXPECT_EQ(QNL::nextResourceId(), 2u);
    EXPECT_EQ(QNL::nextResourceId(), 3u);
    QNL::testcontrols::setResourceIdCounter(65533);
    EXPECT_EQ(QNL::nextResourceId(), 65534u);
    // Later tests register resources in this process.
    QNL::testcontrols::setResourceIdCounter(1);
    EXPECT_EXIT(
        {
            QNL::openLogFile();
            QNL::testcontrols::setResourceIdCounter(65534);
            QNL::nextResourceId();
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_TRUE(logHas("Resource limit reached"));
}

} // namespace
