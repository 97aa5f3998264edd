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

// Which listings of the watcher call for a refresh. adb repeats the same listing while a network device is
// away (about four times a second), so only a listing whose devices differ from the last one's (order
// aside) is a change. The first listing ever is the state at start, which the start-up refresh reads.
class DeviceSetChanges {
 public:
  // Takes the next listing ("serial<TAB>state\n" lines); true when it is a change.
  bool Take(std::string_view listing);
  // The stream broke (adb's server ended and a new watcher starts): the next listing comes from a new
  // server and is a change whatever it holds, unless none was taken yet.
  void Break() { broken_ = true; }

 private:
  std::vector<std::string> last_;  // the device lines of the last listing, sorted
  bool seen_ = false;
  bool broken_ = false;
};

}  // namespace bw::device
