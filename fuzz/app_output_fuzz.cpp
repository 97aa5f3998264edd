// What a device prints about its apps: package listings, the user-list probe, the streamed label records,
// the process table, aapt's badging, the focused window and du's pushed size.
#include <string>

#include "apps/apk_badge.h"
#include "apps/app_lists.h"
#include "apps/install.h"
#include "apps/package_ops.h"
#include "apps/process_list.h"
#include "core/device_quote.h"
#include "fuzz/fuzz_input.h"

namespace {

using namespace bw;

// Package names go into device commands, so every parser hands over only names that pass the grammar.
void CheckPackages(const std::vector<apps::InstalledPackage>& packages) {
  for (const apps::InstalledPackage& package : packages) {
    BW_FUZZ_REQUIRE(core::IsAndroidPackageName(package.package));
  }
}

void CheckLabels(const std::vector<apps::LabelStream::Label>& labels) {
  for (const apps::LabelStream::Label& label : labels) {
    BW_FUZZ_REQUIRE(core::IsAndroidPackageName(label.package.package));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = fuzz::AsText(data, size);

  CheckPackages(apps::ParsePackageList(input));
  const apps::UserListProbe probe = apps::ParseUserListProbe(input);
  CheckPackages(probe.packages);
  for (const std::string& abi : probe.abis) {
    BW_FUZZ_REQUIRE(!abi.empty());
    for (char c : abi)
      BW_FUZZ_REQUIRE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-');
  }

  // The label records stream in reads cut anywhere: here at each NUL of the input.
  apps::LabelStream labels;
  for (std::string_view chunk : fuzz::Pieces(input, 4)) CheckLabels(labels.Feed(chunk));
  CheckLabels(labels.Finish());

  for (const apps::AppProcess& process : apps::ParseAppProcesses(input)) {
    const std::string item = apps::ProcessItemText(process);
    BW_FUZZ_REQUIRE(core::IsAndroidPackageName(apps::PackageOfProcessItem(item)));
  }
  apps::PackageOfProcessItem(input);

  const apps::ApkBadge badge = apps::ParseBadging(input);
  apps::FormatApkInfo(badge);
  apps::SdkLevelFromText(input);
  apps::ParseForegroundApp(input);
  apps::PackageListed(input);
  apps::UninstallRefused(input);
  const std::vector<std::string_view> two = fuzz::Pieces(input, 2);
  apps::FreezeSucceeded(two[0], two[1]);
  const long long kilobytes = apps::ParsePushedKilobytes(input);
  BW_FUZZ_REQUIRE(kilobytes >= 0);
  BW_FUZZ_REQUIRE(apps::ProgressPercent(kilobytes, 0.001) >= 0);
  return 0;
}
