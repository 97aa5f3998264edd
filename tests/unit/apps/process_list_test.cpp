/*
 * Tests reading ps output in both the toybox and the toolbox layout into app-process rows of user,
 * state and name. It also tests turning one row into list text with ProcessItemText and back into
 * a package name with PackageOfProcessItem.
 */
#include "apps/process_list.h"

#include <gtest/gtest.h>

namespace bw::apps {
namespace {

// Only rows whose user has the u<N>_a<M> form are kept, in listing order. Root, system and shell
// rows are dropped, as are names containing ; or $( and a repeated row.
TEST(ParseAppProcesses, ReadsColumnsWhateverTheirWidth) {
  const std::string toybox =
      "USER           PID  PPID        VSZ    RSS WCHAN            ADDR S NAME\n"
      "root             1     0   10904740  12948 do_epoll_wait       0 S init\n"
      "u0_a123      12345   678   15240000  98765 do_epoll_wait       0 S com.example.app\n"
      "u0_a123      12400   678   15240000  98765 do_freezer_trap     0 S com.example.app:push\n"
      "u10_a5        2222   678   15240000  98765 SyS_epoll_wait      0 R com.work.app\r\n"
      "system        1500   678   15240000  98765 do_epoll_wait       0 S system_server\n"
      "u0_a7         3333   678          1      2 0                   0 S com.x;reboot\n"
      "u0_a8         3334   678          1      2 0                   0 S $(id)\n"
      "u0_a9         3335   678          1      2 0                   0 S com.y.z:a;b\n"
      "shell         4444  4400    1234567   3000 0                   0 R ps\n"
      // The same process again from the second listing.
      "u0_a123      12345   678   15240000  98765 do_epoll_wait       0 S com.example.app\n";
  const std::vector<AppProcess> want = {{"u0_a123", "S", "com.example.app"},
                                        {"u0_a123", "S", "com.example.app:push"},
                                        {"u10_a5", "R", "com.work.app"}};
  EXPECT_EQ(ParseAppProcesses(toybox), want);

  // The toolbox header has no state column: the state is the word just before the name, and the
  // last row has no line end.
  const std::string toolbox =
      "USER     PID   PPID  VSIZE  RSS     WCHAN    PC        NAME\n"
      "u0_a12    1234  123   123456 12345 ffffffff 00000000 S com.android.phone\r\r\n"
      "u0_a13    1235  123   123456 12345 ffffffff 00000000 S android.process.acore";
  EXPECT_EQ(ParseAppProcesses(toolbox), (std::vector<AppProcess>{{"u0_a12", "S", "com.android.phone"},
                                                                 {"u0_a13", "S", "android.process.acore"}}));
  EXPECT_TRUE(ParseAppProcesses("/system/bin/sh: ps: not found\n").empty());
}

// The item text is the state followed by the name. The package is the name's last word without its
// colon suffix, and a name with shell characters or a bare com gives an empty string.
TEST(PackageOfProcessItem, TakesTheLastWordWithoutItsSuffixAndChecksIt) {
  EXPECT_EQ(ProcessItemText({"u0_a1", "S", "com.example.app"}), "S com.example.app");
  EXPECT_EQ(PackageOfProcessItem("S com.example.app"), "com.example.app");
  EXPECT_EQ(PackageOfProcessItem("S com.example.app:remote"), "com.example.app");
  EXPECT_EQ(PackageOfProcessItem("S com.x;reboot"), "");
  EXPECT_EQ(PackageOfProcessItem("S $(id)"), "");
  EXPECT_EQ(PackageOfProcessItem("S com"), "");
}

}  // namespace
}  // namespace bw::apps
