// Message boxes go to the journal without blocking; string resources load and cut.
#include <plat/testing/window.h>
#include <plat/win.h>

#include <gtest/gtest.h>

namespace tw = plat::testing::win;

namespace {

TEST(MessageBox, BoxesAreJournalledAndAnsweredAtOnce) {
    tw::clearMessageBoxes();
    EXPECT_EQ(MessageBoxA(nullptr, "The system cannot find the path specified.\r\n", "ERROR",
                          MB_ICONINFORMATION | MB_OK),
              IDOK);
    EXPECT_EQ(MessageBoxW(nullptr, L"Caf\u00e9?", L"Question", MB_YESNO), IDYES);
    auto boxes = tw::messageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "ERROR");
    EXPECT_EQ(boxes[0].text, "The system cannot find the path specified.\r\n");
    EXPECT_EQ(boxes[0].type, MB_ICONINFORMATION | MB_OK);
    EXPECT_EQ(boxes[1].caption, "Question");
    EXPECT_EQ(boxes[1].text, "Caf\xC3\xA9?");
    tw::clearMessageBoxes();
    EXPECT_TRUE(tw::messageBoxes().empty());
}

TEST(MessageBox, StringResourcesAreCutToTheBuffer) {
    plat::win::registerStringResource(103, L"Brackenmoor");
    wchar_t buffer[100];
    EXPECT_EQ(LoadStringW(nullptr, 103, buffer, 100), 11);
    EXPECT_STREQ(buffer, L"Brackenmoor");
    wchar_t small[5];
    EXPECT_EQ(LoadStringW(nullptr, 103, small, 5), 4);
    EXPECT_STREQ(small, L"Brac");
    const wchar_t* direct = nullptr;
    EXPECT_EQ(LoadStringW(nullptr, 103, reinterpret_cast<LPWSTR>(&direct), 0), 11);
    EXPECT_STREQ(direct, L"Brackenmoor");
    EXPECT_EQ(LoadStringW(nullptr, 4711, buffer, 100), 0);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(107)), nullptr);
    plat::win::registerIconResource(107, "icon.png");
    EXPECT_NE(LoadIconW(nullptr, MAKEINTRESOURCEW(107)), nullptr);
}

} // namespace
