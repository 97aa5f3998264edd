/*
 * Checks that ErrorText gives fixed Chinese wording for common codes whatever their category,
 * falls back to a prefix plus the number otherwise, and never lets an English word through.
 */
#include "platform/error_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "fixtures/own_language.h"

namespace bw::platform {
namespace {

TEST(ErrorText, NamesTheCommonCausesInChineseAndOthersByNumber) {
  EXPECT_EQ(ErrorText(std::make_error_code(std::errc::no_space_on_device)), "磁盘空间不足");
  EXPECT_EQ(ErrorText(std::error_code(EACCES, std::system_category())), "没有权限");
  EXPECT_EQ(ErrorText(std::error_code(ENOENT, std::generic_category())), "文件或文件夹不存在");
  EXPECT_EQ(ErrorText(std::error_code(EPROTO, std::generic_category())),
            "系统错误 " + std::to_string(EPROTO));
  // Every error number from 1 to 139 is checked, not only the named ones.
  for (int number = 1; number < 140; ++number) {
    const std::string text = ErrorText(std::error_code(number, std::generic_category()));
    EXPECT_EQ(bw::testing::EnglishWordIn(text), "") << number << ": " << text;
  }
}

}  // namespace
}  // namespace bw::platform
