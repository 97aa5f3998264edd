// Package-manager calls of the app page that the shared adb builders do not offer. Same rules as theirs: the
// serial goes as its own argument after -s, an empty serial gives an empty Command (nothing to run, so no
// call can reach "any device"), and every value passes the device-quoting helper.
#pragma once

#include <string>

#include "core/command.h"

namespace bw::apps {

// "pm uninstall --user 0 <package>": removes the package for the first user together with its data (the
// plain uninstall; the keep-data form adds -k).
core::Command AdbPmRemoveForFirstUser(const std::string& tool_dir, const std::string& serial,
                                      const std::string& package);

}  // namespace bw::apps
