// What a device or adb prints: the device listings, getprop, the information page's readers (cpuinfo,
// meminfo, df, battery, wm size/density), the track-devices framing, wireless answers and fastboot's output.
#include <string>

#include "core/adb_server_start.h"
#include "core/tool_output.h"
#include "device/device_info_parse.h"
#include "device/device_list.h"
#include "device/track_devices_reader.h"
#include "device/wireless.h"
#include "fastboot/fastboot_commands.h"
#include "fastboot/fastboot_progress.h"
#include "fuzz/fuzz_input.h"
#include "input/screen_fit.h"

namespace {

using namespace bw;

// Space and tab only; CheckListing uses it to require that a serial does not begin with blank
// space left over from its line.
bool Blank(char c) { return c == ' ' || c == '\t'; }

// Every device a listing parser returns must carry a usable serial: not empty, no leading blank,
// and no line break, so one entry never spans two lines of the listing.
void CheckListing(const std::vector<core::ListedDevice>& devices) {
  for (const core::ListedDevice& device : devices) {
    // A command with an empty serial reaches any device.
    BW_FUZZ_REQUIRE(!device.serial.empty());
    BW_FUZZ_REQUIRE(!Blank(device.serial.front()));
    BW_FUZZ_REQUIRE(device.serial.find('\n') == std::string::npos);
  }
}

// Gauges are percentages, so every gauge reader, whatever text it gets, must land inside 0 to 100.
void CheckGauge(const device::Gauge& gauge) { BW_FUZZ_REQUIRE(gauge.percent >= 0 && gauge.percent <= 100); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = fuzz::AsText(data, size);
  // The input is cut at its first NUL into two pieces (the second is empty when there is none) for
  // the readers that take two separate answers at once.
  const std::vector<std::string_view> two = fuzz::Pieces(input, 2);

  const std::vector<core::ListedDevice> adb_devices = core::ParseAdbDevices(input);
  CheckListing(adb_devices);
  // Each parsed device also goes through both text builders, so their formatting meets the same
  // odd serials and states.
  for (const core::ListedDevice& listed : adb_devices) {
    device::StateEntry(listed);
    device::ComboText(listed);
  }
  CheckListing(core::ParseFastbootDevices(input));
  core::ParseAdbVersion(input);
  core::ParseAdbServerStart(input);

  // A finished run with exit status 0 is built around the input, so the model reader gets the
  // fuzzed text as the output of a command that succeeded.
  core::CommandResult getprop;
  getprop.end = core::RunEnd::kExited;
  getprop.exit_status = 0;
  getprop.output = std::string(input);
  const std::string model = device::ModelFromGetprop(getprop);
  // The model must be at most 64 bytes, with no control bytes below 0x20 and no DEL (0x7f); bytes
  // from 0x80 up pass, so UTF-8 text is allowed.
  BW_FUZZ_REQUIRE(model.size() <= 64);
  for (char c : model) BW_FUZZ_REQUIRE(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);

  device::CpuModelFromCpuinfo(input);
  device::MemorySizeFromMeminfo(input);
  device::KernelFromVersion(input);
  // The CPU gauge needs two samples and may give none; the RAM, storage and battery readers always
  // give one.
  if (auto cpu = device::CpuGauge(two[0], two[1])) CheckGauge(*cpu);
  CheckGauge(device::RamGauge(two[0], two[1]));
  CheckGauge(device::StorageGauge(input));
  CheckGauge(device::BatteryGauge(input));
  device::DetectWatchMode(input);
  device::SplitSections(two[1], two[0]);

  const device::ScreenValues screen = device::ReadScreenValues(two[0], two[1]);
  // The slider is built from whatever dpi was read, so its position must sit between its ends even
  // for a zero, negative or huge dpi.
  const device::SliderRange range = device::DensitySliderRange(screen.current_dpi);
  BW_FUZZ_REQUIRE(range.minimum <= range.position && range.position <= range.maximum);
  // The resolution label is the screen page's, read back for the preview.
  const input::Resolution resolution = input::ParseResolution(screen.resolution);
  // The preview is fitted with a default-constructed bound, and its far corner is mapped back; the
  // device point must never be negative, even for a zero or malformed resolution.
  const input::PreviewLayout layout = input::FitPreview(resolution, {});
  const input::DevicePoint point =
      input::ToDevicePoint(layout.width, layout.height, layout.width, layout.height, resolution);
  BW_FUZZ_REQUIRE(point.x >= 0 && point.y >= 0);
  device::ClassifyScreenSize(input);
  device::ClassifyScreen(two[0], two[1]);

  // The pipe may cut the stream anywhere: feed it in two reads, cut where the input says.
  device::TrackDevicesReader reader;
  // Each listing the reader frames goes to the change tracker in arrival order, so the tracker
  // meets listings cut mid-frame across the two reads.
  device::DeviceSetChanges changes;
  for (std::string_view part : two) {
    for (const std::string& listing : reader.Feed(part)) changes.Take(listing);
  }

  device::ClassifyConnectAnswer(input);
  device::ClassifyPairAnswer(input);
  device::JudgeConnect(two[0], adb_devices, std::string(two[1]));
  std::string error;
  if (auto address = device::ParseNetworkAddress(input, &error)) {
    // A parsed address must carry a port from 1 to 65535, so 0 is never accepted.
    BW_FUZZ_REQUIRE(address->port > 0 && address->port <= 65535);
  }

  fastboot::ReadFastbootProgress(input);
  fastboot::FastbootLineReader line_reader;
  // The text is fed in two parts so that a line cut across reads must be joined; CurrentLine is
  // then read with whatever the two feeds left.
  for (std::string_view part : two) line_reader.Feed(part);
  line_reader.CurrentLine();
  fastboot::JudgeFastbootAnswer(input);
  // SizeText only runs on a size the parser accepted.
  if (auto gigabytes = fastboot::ParseUserdataSizeGb(input)) fastboot::SizeText(*gigabytes);
  fastboot::HexToInt64(input);
  return 0;
}
