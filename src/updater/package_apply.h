// Applies update.7z to the run directory as one step: every file is replaced, or none is.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace bw::updater {

struct ApplyOptions {
  // Called (on the applying thread) when a main program still runs and the update waits for it to end.
  std::function<void()> on_waiting;
  // Called once the lock is held; returning false gives up before anything is touched.
  std::function<bool()> may_proceed;
  // Called after each step recorded in the journal has been carried out (tests end the process here).
  std::function<void(int step)> after_step;
};

struct ApplyResult {
  bool applied = false;
  // For the user when nothing was applied: why, and whether the folder is as it was.
  std::string message;
};

// Waits for the main program to end, finishes or undoes an interrupted update, then unpacks the package with
// the tool folder's 7z into a staging folder beside run_dir, checks what was unpacked (safe names and links,
// an executable main program), saves each entry it replaces in a backup and moves the new files into place,
// and removes the package, staging and backup. Any failure before the last step restores every replaced file,
// or names those it could not restore.
ApplyResult ApplyUpdate(const std::filesystem::path& run_dir, const ApplyOptions& options = {});

// Waits for the main program to end like ApplyUpdate, then only finishes or undoes an interrupted update;
// applied tells that the folder is consistent again.
ApplyResult FinishInterrupted(const std::filesystem::path& run_dir, const ApplyOptions& options = {});

// Finishes (after the commit mark) or undoes (before it) an update whose journal is still there. True when
// there was nothing to do or the folder is consistent again; on false, message tells why. after_change is
// called after each file or folder the undo has moved or removed (tests end the process there).
bool RecoverInterrupted(const std::filesystem::path& run_dir, std::string* message,
                        const std::function<void(int change)>& after_change = {});

}  // namespace bw::updater
