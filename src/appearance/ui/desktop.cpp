/*
 * Reads the desktop's colour-scheme preference, follows its changes and asks an X11 desktop for a
 * blur behind a window. The scheme comes from the freedesktop settings portal on the session bus.
 * ReadPortalColourScheme asks once with blocking calls, and DesktopSchemeWatcher hears later
 * SettingChanged signals. Both reduce the value through SchemeValue and pass it, with the
 * palette's window lightness, to DarkFromColourScheme. The blur path takes libxcb functions from
 * the already loaded library at run time and sets one window property, and BlurWindow lets
 * blur.ini overrule that request before it is made.
 */
#include "appearance/ui/desktop.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QStyleHints>
#include <QWidget>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(Q_OS_UNIX) && QT_CONFIG(xcb)
#include <dlfcn.h>
// Defined only on Unix builds whose Qt has xcb support; without it RequestDesktopBlur is the stub
// that returns false, so BlurWindow then gives 0 or, for a forced override, 1.
#define BW_X11_BLUR 1
#endif

#include "appearance/skin_file.h"
#include "appearance/theme_choice.h"
#include "platform/system.h"

namespace bw::appearance::ui {

namespace {

const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

// Strips at most two QDBusVariant layers: a ReadOne reply or a SettingChanged value carries one,
// an old portal's Read reply carries two. Example: Read returning variant(variant(1)) is unwrapped
// twice to 1.
std::optional<unsigned> SchemeValue(QVariant value) {
  for (int depth = 0; depth < 2 && value.canConvert<QDBusVariant>(); ++depth)
    value = value.value<QDBusVariant>().variant();
  bool ok = false;
  const unsigned scheme = value.toUInt(&ok);
  // Only 0, 1 and 2 pass; a value of 3 or a string gives nullopt, which callers treat like no
  // answer at all.
  if (!ok || scheme > 2) return std::nullopt;
  return scheme;
}

}  // namespace

std::optional<QDBusConnection> KnownSessionBus() {
  const QByteArray runtime_dir = qgetenv("XDG_RUNTIME_DIR");
  // Either the address variable is set or the socket file "<XDG_RUNTIME_DIR>/bus" exists; with
  // neither, sessionBus() is never called.
  const bool known_bus =
      !qgetenv("DBUS_SESSION_BUS_ADDRESS").isEmpty() ||
      (!runtime_dir.isEmpty() && QFileInfo::exists(QString::fromLocal8Bit(runtime_dir + "/bus")));
  if (!known_bus) return std::nullopt;
  QDBusConnection bus = QDBusConnection::sessionBus();
  // A known address can still fail to connect, for example when the socket is stale.
  if (!bus.isConnected()) return std::nullopt;
  return bus;
}

std::optional<unsigned> ColourSchemeFromSetting(const QString& name_space, const QString& key,
                                                const QVariant& value) {
  // The portal sends SettingChanged for every setting in every namespace, so everything but the
  // appearance colour scheme is filtered out here.
  if (name_space != QStringLiteral("org.freedesktop.appearance") || key != QStringLiteral("color-scheme"))
    return std::nullopt;
  return SchemeValue(value);
}

DesktopSchemeWatcher::DesktopSchemeWatcher(QObject* parent) : QObject(parent) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
  // Qt 6.5 and later also report the platform's own hint; Unknown is dropped here, whereas a
  // portal value of 0 is passed on to DarkFromColourScheme.
  connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, this,
          [this](Qt::ColorScheme scheme) {
            if (scheme != Qt::ColorScheme::Unknown) emit SchemeChanged(scheme == Qt::ColorScheme::Dark);
          });
#endif
}

bool DesktopSchemeWatcher::Watch(QDBusConnection bus) {
  // Any sender: the portal's well-known name is owned by a process that may start after this one.
  return bus.connect(QString(), kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
                     SLOT(OnSettingChanged(QString, QString, QDBusVariant)));
}

void DesktopSchemeWatcher::OnSettingChanged(const QString& name_space, const QString& key,
                                            const QDBusVariant& value) {
  // The slot receives a bare QDBusVariant; wrapping it in a QVariant gives SchemeValue exactly one
  // layer to strip.
  const std::optional<unsigned> scheme = ColourSchemeFromSetting(name_space, key, QVariant::fromValue(value));
  if (!scheme) return;
  // The current window lightness goes along, so a "no preference" value of 0 can still be resolved
  // to dark or light.
  emit SchemeChanged(
      DarkFromColourScheme(scheme, QApplication::palette().color(QPalette::Window).lightness()));
}

std::optional<unsigned> ReadPortalColourScheme() {
  std::optional<QDBusConnection> known = KnownSessionBus();
  if (!known) return std::nullopt;
  QDBusConnection bus = *known;
  // Builds the same call for both method names; each call blocks the calling thread for at most
  // 500 ms, so a failed ReadOne followed by a silent Read can cost about a second.
  const auto ask = [&bus](const char* method) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"), kPortalPath,
                                       kSettingsInterface, QString::fromLatin1(method));
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    return bus.call(call, QDBus::Block, 500);
  };
  // ReadOne is tried first; any non-reply answer (error or timeout) falls back to Read.
  QDBusMessage reply = ask("ReadOne");
  // Portals before version 2 know only Read, which wraps the value once more.
  if (reply.type() != QDBusMessage::ReplyMessage) reply = ask("Read");
  // An error, a timeout or a reply with no arguments after both tries gives nullopt.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  return SchemeValue(reply.arguments().first());
}

// Performs the blocking portal read on every call, so each caller pays up to the portal timeouts.
bool IsSystemDark() {
  return DarkFromColourScheme(ReadPortalColourScheme(),
                              QApplication::palette().color(QPalette::Window).lightness());
}

namespace {

#ifdef BW_X11_BLUR
// The few libxcb calls the blur hint needs, taken from the library the X11 platform plugin has loaded
// already, so the program needs no X development files and runs unchanged on other platforms.
struct Xcb {
  // These cookie and reply layouts follow libxcb's public structs so the function pointers below
  // can pass and return them by value; changing a field's size or order breaks the match.
  struct AtomCookie {
    unsigned int sequence;
  };
  struct AtomReply {
    uint8_t response_type, pad0;
    uint16_t sequence;
    uint32_t length, atom;
  };
  struct OwnerCookie {
    unsigned int sequence;
  };
  struct OwnerReply {
    uint8_t response_type, pad0;
    uint16_t sequence;
    uint32_t length, owner;
  };
  using InternAtom = AtomCookie (*)(void*, uint8_t, uint16_t, const char*);
  using InternAtomReply = AtomReply* (*)(void*, AtomCookie, void**);
  using GetSelectionOwner = OwnerCookie (*)(void*, uint32_t);
  using GetSelectionOwnerReply = OwnerReply* (*)(void*, OwnerCookie, void**);
  using ChangeProperty = unsigned int (*)(void*, uint8_t, uint32_t, uint32_t, uint32_t, uint8_t, uint32_t,
                                          const void*);
  using Flush = int (*)(void*);

  InternAtom intern_atom = nullptr;
  InternAtomReply intern_atom_reply = nullptr;
  GetSelectionOwner get_selection_owner = nullptr;
  GetSelectionOwnerReply get_selection_owner_reply = nullptr;
  ChangeProperty change_property = nullptr;
  Flush flush = nullptr;

  bool Load() {
    // RTLD_NOLOAD returns a handle only when libxcb.so.1 is already in the process, as it is under
    // the xcb platform plugin; nothing new is loaded.
    void* library = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr) return false;
    intern_atom = reinterpret_cast<InternAtom>(dlsym(library, "xcb_intern_atom"));
    intern_atom_reply = reinterpret_cast<InternAtomReply>(dlsym(library, "xcb_intern_atom_reply"));
    get_selection_owner = reinterpret_cast<GetSelectionOwner>(dlsym(library, "xcb_get_selection_owner"));
    get_selection_owner_reply =
        reinterpret_cast<GetSelectionOwnerReply>(dlsym(library, "xcb_get_selection_owner_reply"));
    change_property = reinterpret_cast<ChangeProperty>(dlsym(library, "xcb_change_property"));
    flush = reinterpret_cast<Flush>(dlsym(library, "xcb_flush"));
    // All six functions must resolve; a single missing one makes Load fail and the blur is not
    // requested.
    return intern_atom && intern_atom_reply && get_selection_owner && get_selection_owner_reply &&
           change_property && flush;
  }

  // 0 when the atom does not exist (only_if_exists) or the server did not answer.
  uint32_t Atom(void* connection, const char* name, bool only_if_exists) const {
    const AtomCookie cookie =
        intern_atom(connection, only_if_exists ? 1 : 0, static_cast<uint16_t>(std::strlen(name)), name);
    // libxcb replies are allocated with malloc and belong to the caller, hence std::free below.
    AtomReply* reply = intern_atom_reply(connection, cookie, nullptr);
    if (reply == nullptr) return 0;
    const uint32_t atom = reply->atom;
    std::free(reply);
    return atom;
  }

  bool HasOwner(void* connection, uint32_t selection) const {
    OwnerReply* reply =
        get_selection_owner_reply(connection, get_selection_owner(connection, selection), nullptr);
    if (reply == nullptr) return false;
    // An owner of 0 means no client holds the selection; for _NET_WM_CM_S0 that means no
    // compositor runs on screen 0.
    const bool owned = reply->owner != 0;
    std::free(reply);
    return owned;
  }
};

// Sets KWin's blur-behind hint (an empty region: the whole window). True when a compositor runs and offers
// the blur effect.
bool RequestDesktopBlur(QWidget* window) {
  // Any other platform (Wayland, Windows, offscreen) gets no blur request.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return false;
  Xcb xcb;
  if (!xcb.Load()) return false;
  void* connection = x11->connection();
  // The compositor atom is created when missing, since its existence proves nothing; the ownership
  // check below decides. The blur atom is only looked up, so 0 means no client ever interned it.
  const uint32_t compositor = xcb.Atom(connection, "_NET_WM_CM_S0", false);
  const uint32_t blur = xcb.Atom(connection, "_KDE_NET_WM_BLUR_BEHIND_REGION", true);
  if (compositor == 0 || blur == 0 || !xcb.HasOwner(connection, compositor)) return false;
  // The window turns translucent only after the compositor and blur atom are both confirmed.
  window->setAttribute(Qt::WA_TranslucentBackground);
  // winId() makes Qt create the native window if it does not exist yet, so the property has a
  // window to land on.
  const auto id = static_cast<uint32_t>(window->winId());
  constexpr uint8_t kReplace = 0;
  constexpr uint32_t kCardinal = 6;
  // A zero-length 32-bit CARDINAL value in replace mode, which is the empty region that covers the
  // whole window.
  xcb.change_property(connection, kReplace, id, blur, kCardinal, 32, 0, nullptr);
  xcb.flush(connection);
  return true;
}
#else
bool RequestDesktopBlur(QWidget*) { return false; }
#endif

}  // namespace

int BlurWindow(QWidget* window, const std::string& run_dir) {
  BlurOverride override_value = BlurOverride::kNone;
  // A missing blur.ini or one that cannot be read leaves kNone, so detection alone decides.
  if (const auto ini = FindBlurIni(run_dir, platform::SpecialFolderPath(1, run_dir))) {
    if (const auto text = ReadSkinText(*ini)) override_value = ReadBlurOverride(*text);
  }
  switch (override_value) {
    case BlurOverride::kNo:
      return 0;
    case BlurOverride::kForceBlurBehind:
    case BlurOverride::kForceAccent:
      // A forced override makes the window translucent even when the desktop refused the blur, and
      // always returns 1.
      if (!RequestDesktopBlur(window)) window->setAttribute(Qt::WA_TranslucentBackground);
      return 1;
    case BlurOverride::kNone:
      break;
  }
  // Without an override the result is 12 when the request succeeded, else 0 with the window
  // untouched.
  return RequestDesktopBlur(window) ? 12 : 0;
}

}  // namespace bw::appearance::ui
