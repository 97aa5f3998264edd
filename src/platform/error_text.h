// A file or system error told in the program's language (Chinese), for messages a user reads.
#pragma once

#include <string>
#include <system_error>

namespace bw::platform {

// The common causes by name ("磁盘空间不足", "没有权限", …); any other error by its number.
std::string ErrorText(const std::error_code& code);

}  // namespace bw::platform
