/*
 * Shows a fixed-size dialog with two 160×164 picture boxes loaded from the donation folder under
 * run_dir, plus a caption line beneath them. A picture that is missing or cannot be read leaves a
 * text naming its expected relative path.
 */
#include "update/ui/donation_window.h"

#include <QLabel>
#include <QPixmap>

namespace bw::update::ui {
namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

QLabel* Picture(QWidget* parent, const char* name, const QPoint& at, const std::string& run_dir,
                const char* file) {
  auto* box = new QLabel(parent);
  box->setObjectName(U(name));
  box->setGeometry(QRect(at, QSize(160, 164)));
  box->setAlignment(Qt::AlignCenter);
  box->setWordWrap(true);
  // mid(1) drops the folder's leading slash, so the box reads e.g. "Data/Donation/wechat.png".
  const QString relative = U(kDonationFolder).mid(1) + U(file);
  QPixmap picture(QString::fromStdString(run_dir) + U(kDonationFolder) + U(file));
  if (picture.isNull()) {
    box->setText(U("未提供图片\n") + relative);
  } else {
    // Scaled to the box with the aspect ratio kept, so a picture of another shape is fitted inside
    // the box, not stretched.
    box->setPixmap(picture.scaled(box->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }
  return box;
}

}  // namespace

DonationWindow::DonationWindow(const std::string& run_dir, QWidget* parent) : QDialog(parent) {
  setObjectName(U("捐赠窗口"));
  setFixedSize(397, 250);
  setWindowTitle(U("您的支持是Bridgewick开发最大的动力！"));
  Picture(this, "图片框EX1", QPoint(21, 35), run_dir, kWechatPicture);
  Picture(this, "图片框EX2", QPoint(209, 35), run_dir, kAlipayPicture);
  auto* caption = new QLabel(U("         微信赞赏码                             支付宝收款码"), this);
  caption->setObjectName(U("标签EX1"));
  caption->setGeometry(24, 211, 344, 26);
}

void ShowDonationWindow(const std::string& run_dir, QWidget* parent) {
  // The window lives on the stack; exec blocks until it is closed.
  DonationWindow window(run_dir, parent);
  window.exec();
}

}  // namespace bw::update::ui
