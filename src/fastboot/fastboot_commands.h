// fastboot command lines for the fastboot tools, and the readers of fastboot's answers. fastboot writes its
// answers on standard error and, with no device, waits for one for ever: callers run these under a cancel
// token. Every builder names the device by "-s SERIAL" (two arguments right after the program) and returns an
// empty Command (refused by the runner) for an empty serial, so a call never reaches "whichever device".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/command.h"

namespace bw::fastboot {

// Partition names fastboot may be asked to write: letters, digits, "_", "-" and ".", not starting with "-"
// (which fastboot would read as an option).
bool IsPartitionName(std::string_view name);

// "fastboot -s SERIAL flash PARTITION IMAGE". Empty for an empty serial or image, or a bad partition name.
core::Command FastbootFlash(const std::string& tool_dir, const std::string& serial,
                            const std::string& partition, const std::string& image_path);
// "fastboot -s SERIAL boot IMAGE": boots the image once without writing it. Empty for an empty image.
core::Command FastbootBoot(const std::string& tool_dir, const std::string& serial,
                           const std::string& image_path);
// "fastboot -s SERIAL format PARTITION" ("metadata", "data").
core::Command FastbootFormat(const std::string& tool_dir, const std::string& serial,
                             const std::string& partition);
// "fastboot -s SERIAL flashing unlock".
core::Command FastbootFlashingUnlock(const std::string& tool_dir, const std::string& serial);
// "fastboot -s SERIAL oem unlock", and with a code "… oem unlock CODE": the code is one more argument even
// when it is empty (fastboot then sends "oem unlock " with the empty code).
core::Command FastbootOemUnlock(const std::string& tool_dir, const std::string& serial);
core::Command FastbootOemUnlockWithCode(const std::string& tool_dir, const std::string& serial,
                                        const std::string& code);
// "fastboot -s SERIAL getvar partition-size:userdata".
core::Command FastbootUserdataSize(const std::string& tool_dir, const std::string& serial);

// The last 16 hex digits of a text as an unsigned 64-bit value; every other character (spaces, "x", line
// breaks) is skipped, so "0x1F" is 31 and an empty text 0.
uint64_t HexToInt64(std::string_view text);

// What fastboot said about an operation: a failure ("FAILED (…)", "fastboot: error: …") wins over success
// ("OKAY", "Finished"); kNoAnswer when it said neither (cut short, or still waiting for a device).
enum class FastbootVerdict { kOkay, kFailed, kNoAnswer };
FastbootVerdict JudgeFastbootAnswer(std::string_view output);

// The userdata size in gigabytes (10^9 bytes) from the answer to FastbootUserdataSize ("partition-size:
// userdata: 0x1bc2ffb000", any line ends). A value written in decimal without "0x" counts in millions, as
// older readers took it. nullopt when the answer holds no value.
std::optional<double> ParseUserdataSizeGb(std::string_view output);

// A size as the box shows it: the shortest decimal text that reads back as the same value ("119.235653632",
// "0"), without rounding to a fixed number of decimals.
std::string SizeText(double gigabytes);

}  // namespace bw::fastboot
