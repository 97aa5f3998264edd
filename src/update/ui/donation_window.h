// The donation window: the maker's two payment codes, read from pictures the deployer puts in
// RunDir/Data/Donation/ (wechat.png and alipay.png). Without them the window says which file is missing.
#pragma once

#include <QDialog>
#include <string>

namespace bw::update::ui {

inline constexpr const char* kDonationFolder = "/Data/Donation/";
inline constexpr const char* kWechatPicture = "wechat.png";
inline constexpr const char* kAlipayPicture = "alipay.png";

class DonationWindow : public QDialog {
  Q_OBJECT

 public:
  explicit DonationWindow(const std::string& run_dir, QWidget* parent = nullptr);
};

// Opens the window modally.
void ShowDonationWindow(const std::string& run_dir, QWidget* parent);

}  // namespace bw::update::ui
