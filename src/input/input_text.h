// Text for the device's `input text`, which types ASCII only and reads "%s" as a space: the escaping it
// needs, and the refusal of what it cannot type.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/command_runner.h"

namespace bw::input {

// The argument `input text` needs to type text: every space becomes "%s"; everything else is kept as is
// (the device-shell quoting is the command builder's). nullopt when `input text` cannot type the text: bytes
// outside printable ASCII (Chinese, emoji, control characters) or a literal "%s", which it would turn into a
// space. Empty text gives an empty result.
std::optional<std::string> EscapeForInputText(std::string_view text);

// The device's or adb's sign that a typing run failed (it could not start, or its answer names an error).
bool TypingFailed(const core::CommandResult& result);

}  // namespace bw::input
