// Reads what "adb track-devices" writes: frames of 4 hex digits giving the length, then that many bytes of
// device listing ("serial<TAB>state\n" lines; "0000" for none). The pipe may cut or join frames anywhere,
// so bytes are carried across reads. adb's own text on the same pipe (standard error: "* daemon not
// running; starting now at tcp:5037\n", "* daemon started successfully\n") is skipped line by line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace bw::device {

class TrackDevicesReader {
 public:
  // Takes the next bytes as they came from the pipe; returns the listings of the frames they completed,
  // in order. Text where a length is expected is skipped up to its line end and counted in skipped().
  std::vector<std::string> Feed(std::string_view bytes);

  // Frames completed so far.
  std::size_t frames() const { return frames_; }
  // Lines of text skipped where a frame was expected: all of them (adb's chatter comes before the first
  // frame), and those after the first frame, which mean the stream is out of step.
  std::size_t skipped() const { return skipped_; }
  std::size_t skipped_after_first_frame() const { return skipped_after_first_; }

 private:
  std::string pending_;  // bytes not yet part of a whole frame or line
  std::size_t frames_ = 0;
  std::size_t skipped_ = 0;
  std::size_t skipped_after_first_ = 0;
};

}  // namespace bw::device
