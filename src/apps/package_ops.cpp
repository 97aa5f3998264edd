#include "apps/package_ops.h"

#include "core/text.h"
#include "core/tool_output.h"

namespace bw::apps {

namespace {

constexpr std::string_view kFailureSigns[] = {
    "error:",  // adb: "error: no devices/emulators found", "adb: error: failed to stat …"
    "Error",  // pm and am: "Error: java.lang…", "Error type 3", "Error: Activity class … does not exist."
    "Exception",        // "Exception occurred while executing 'disable':", "java.lang.SecurityException: …"
    "Failure",          // "Failure [DELETE_FAILED_INTERNAL_ERROR]", "Failure [not installed for 0]"
    "Failed",           // pm clear
    "Unknown package",  // "Unknown package: com.x"
    "not found",        // "/system/bin/sh: pm: not found"
};

constexpr std::string_view kNewStateDisabled = "new state: disabled";

std::string Blank(std::string text, std::string_view value) {
  if (value.empty()) return text;
  size_t pos = 0;
  while ((pos = text.find(value, pos)) != std::string::npos) text.replace(pos, value.size(), " ");
  return text;
}

}  // namespace

bool OutputShowsFailure(std::string_view output, std::initializer_list<std::string_view> own_names) {
  std::string text(output);
  for (std::string_view name : own_names) text = Blank(std::move(text), name);
  for (std::string_view sign : kFailureSigns) {
    if (text.find(sign) != std::string::npos) return true;
  }
  return false;
}

bool UninstallRefused(std::string_view output) {
  return output.find(core::kFailureMarker) != std::string_view::npos;
}

bool FreezeSucceeded(std::string_view disable_output, std::string_view disable_user_output) {
  return disable_output.find(kNewStateDisabled) != std::string_view::npos ||
         disable_user_output.find(kNewStateDisabled) != std::string_view::npos;
}

ForegroundApp ParseForegroundApp(std::string_view window_dump) {
  const std::string focus_lines =
      core::KeepLinesContaining(core::NormaliseLineEnds(window_dump), "mCurrentFocus");
  const std::string focus = core::TextBetween(focus_lines, "u0 ", "}");
  ForegroundApp app;
  const size_t first_slash = focus.find('/');
  if (first_slash == std::string::npos) {
    app.activity = focus;
    return app;
  }
  app.package = focus.substr(0, first_slash);
  app.activity = focus.substr(focus.rfind('/') + 1);
  return app;
}

bool PackageListed(std::string_view pm_path_output) {
  for (const std::string& line : core::SplitText(core::NormaliseLineEnds(pm_path_output), "\n")) {
    if (line.size() > core::kPackageLineMarker.size() && line.starts_with(core::kPackageLineMarker))
      return true;
  }
  return false;
}

}  // namespace bw::apps
