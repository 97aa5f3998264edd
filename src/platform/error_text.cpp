/*
 * Maps a std::error_code to a short Chinese message: a fixed table of common portable conditions,
 * tried in order, and otherwise the raw error number.
 */
#include "platform/error_text.h"

#include <utility>

namespace bw::platform {

std::string ErrorText(const std::error_code& code) {
  static const std::pair<std::errc, const char*> kKnown[] = {
      {std::errc::no_space_on_device, "磁盘空间不足"},
      {std::errc::permission_denied, "没有权限"},
      {std::errc::operation_not_permitted, "操作不被允许"},
      {std::errc::no_such_file_or_directory, "文件或文件夹不存在"},
      {std::errc::file_exists, "文件已存在"},
      {std::errc::read_only_file_system, "文件系统只读"},
      {std::errc::is_a_directory, "目标是一个文件夹"},
      {std::errc::not_a_directory, "路径中有一项不是文件夹"},
      {std::errc::directory_not_empty, "文件夹不为空"},
      {std::errc::filename_too_long, "文件名太长"},
      {std::errc::too_many_files_open, "打开的文件太多"},
      {std::errc::device_or_resource_busy, "文件正被占用"},
      {std::errc::text_file_busy, "程序文件正在运行"},
      {std::errc::io_error, "读写错误"},
      {std::errc::cross_device_link, "不能跨磁盘移动"},
      {std::errc::file_too_large, "文件太大"},
  };
  // A zero (success) code gets its own message before the table is searched.
  if (!code) return "没有错误";
  for (const auto& [condition, text] : kKnown) {
    // error_code == errc compares through the category's equivalence, so platform-specific codes
    // that mean the same portable condition match too.
    if (code == condition) return text;
  }
  // For example, a code with value 5 that matches no entry gives "系统错误 5".
  return "系统错误 " + std::to_string(code.value());
}

}  // namespace bw::platform
