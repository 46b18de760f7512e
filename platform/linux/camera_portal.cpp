#include "platform/linux/camera_portal.h"

#include "platform/platform_services.h"

#include <dbus/dbus.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

namespace {

constexpr const char* PortalService = "org.freedesktop.portal.Desktop";
constexpr const char* PortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* CameraInterface = "org.freedesktop.portal.Camera";
constexpr const char* RequestInterface = "org.freedesktop.portal.Request";
constexpr int CallTimeoutMs = 5000;
// How long the user has to answer the desktop's question.
constexpr auto AnswerTimeout = std::chrono::minutes(2);
constexpr std::chrono::milliseconds AnswerPoll{50};

// The user's answer stands for the run: the device list is read often, and the desktop need not
// be asked again each time.
std::atomic<bool> refusedThisRun{false};
std::atomic<bool> allowedThisRun{false};

struct BusDeleter {
  void operator()(DBusConnection* bus) const {
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
  }
};
using Bus = std::unique_ptr<DBusConnection, BusDeleter>;

struct MessageDeleter {
  void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageDeleter>;

// A private connection, so that the signals read here are nobody else's.
Bus SessionBus() {
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
  dbus_error_free(&error);
  if (!bus) return nullptr;
  dbus_connection_set_exit_on_disconnect(bus, false);
  return Bus(bus);
}

Message Call(DBusConnection* bus, DBusMessage* call) {
  DBusError error;
  dbus_error_init(&error);
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, CallTimeoutMs, &error);
  dbus_error_free(&error);
  dbus_message_unref(call);
  return Message(reply);
}

// Without starting it: a desktop that has no portal running gets nothing asked of it.
bool PortalRunning(DBusConnection* bus) {
  DBusError error;
  dbus_error_init(&error);
  const bool running = dbus_bus_name_has_owner(bus, PortalService, &error);
  dbus_error_free(&error);
  return running;
}

// Whether the portal offers cameras at all; false when it has no camera interface.
bool PortalHasCamera(DBusConnection* bus) {
  DBusMessage* call = dbus_message_new_method_call(PortalService, PortalPath, DBUS_INTERFACE_PROPERTIES, "Get");
  const char* interface = CameraInterface;
  const char* property = "IsCameraPresent";
  dbus_message_append_args(call, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID);
  const Message reply = Call(bus, call);
  if (!reply || dbus_message_get_type(reply.get()) != DBUS_MESSAGE_TYPE_METHOD_RETURN) return false;
  DBusMessageIter iterator, variant;
  if (!dbus_message_iter_init(reply.get(), &iterator) || dbus_message_iter_get_arg_type(&iterator) != DBUS_TYPE_VARIANT) {
    return false;
  }
  dbus_message_iter_recurse(&iterator, &variant);
  if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_BOOLEAN) return false;
  dbus_bool_t present = false;
  dbus_message_iter_get_basic(&variant, &present);
  return present;
}

// A method of the camera interface with an options dictionary holding at most a handle token.
DBusMessage* CameraCall(const char* method, const std::string& handleToken) {
  DBusMessage* call = dbus_message_new_method_call(PortalService, PortalPath, CameraInterface, method);
  DBusMessageIter arguments, options;
  dbus_message_iter_init_append(call, &arguments);
  dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, "{sv}", &options);
  if (!handleToken.empty()) {
    DBusMessageIter entry, value;
    const char* key = "handle_token";
    const char* token = handleToken.c_str();
    dbus_message_iter_open_container(&options, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "s", &value);
    dbus_message_iter_append_basic(&value, DBUS_TYPE_STRING, &token);
    dbus_message_iter_close_container(&entry, &value);
    dbus_message_iter_close_container(&options, &entry);
  }
  dbus_message_iter_close_container(&arguments, &options);
  return call;
}

enum class Access { Allowed, Refused, Failed };

// The portal's answer to the request at `handle`: its response 0 allows, 1 (dismissed) and 2
// refuse, as does no answer in time. A portal that leaves the bus meanwhile has failed.
Access AwaitResponse(DBusConnection* bus, const std::string& handle) {
  const auto deadline = std::chrono::steady_clock::now() + AnswerTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // The question may be asked from the window's thread: it keeps drawing while the user answers.
    Platform().PumpMessages();
    if (!dbus_connection_read_write(bus, static_cast<int>(AnswerPoll.count()))) return Access::Failed;
    while (DBusMessage* raw = dbus_connection_pop_message(bus)) {
      const Message message(raw);
      if (dbus_message_is_signal(raw, DBUS_INTERFACE_DBUS, "NameOwnerChanged")) {
        const char *name = nullptr, *oldOwner = nullptr, *newOwner = nullptr;
        if (dbus_message_get_args(raw, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &oldOwner, DBUS_TYPE_STRING,
                                  &newOwner, DBUS_TYPE_INVALID) &&
            std::string(name) == PortalService && *newOwner == '\0') {
          return Access::Failed;
        }
        continue;
      }
      if (!dbus_message_is_signal(raw, RequestInterface, "Response") || handle != dbus_message_get_path(raw)) continue;
      dbus_uint32_t response = 2;
      DBusMessageIter iterator;
      if (dbus_message_iter_init(raw, &iterator) && dbus_message_iter_get_arg_type(&iterator) == DBUS_TYPE_UINT32) {
        dbus_message_iter_get_basic(&iterator, &response);
      }
      return response == 0 ? Access::Allowed : Access::Refused;
    }
  }
  return Access::Refused;
}

// A call the portal fails (an error, or it ends without a reply, as one without a working backend
// does) is no answer of the user's: the caller goes to PipeWire as if there were no portal.
Access AskAccess(DBusConnection* bus) {
  static std::atomic<unsigned> requests{0};
  const std::string token = "vexlo" + std::to_string(getpid()) + "_" + std::to_string(++requests);
  // The request's path is known before the call, so its answer cannot slip past.
  std::string sender = dbus_bus_get_unique_name(bus) + 1;
  for (char& c : sender) {
    if (c == '.') c = '_';
  }
  std::string handle = std::string(PortalPath) + "/request/" + sender + "/" + token;
  const std::string rule = "type='signal',interface='" + std::string(RequestInterface) + "',member='Response'";
  dbus_bus_add_match(bus, rule.c_str(), nullptr);
  const std::string gone = "type='signal',interface='" DBUS_INTERFACE_DBUS "',member='NameOwnerChanged',arg0='" +
                           std::string(PortalService) + "'";
  dbus_bus_add_match(bus, gone.c_str(), nullptr);
  const Message reply = Call(bus, CameraCall("AccessCamera", token));
  if (!reply || dbus_message_get_type(reply.get()) != DBUS_MESSAGE_TYPE_METHOD_RETURN) return Access::Failed;
  const char* returned = nullptr;
  if (dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_OBJECT_PATH, &returned, DBUS_TYPE_INVALID) && returned) {
    handle = returned;  // older portals choose it themselves
  }
  return AwaitResponse(bus, handle);
}

int OpenRemote(DBusConnection* bus) {
  const Message reply = Call(bus, CameraCall("OpenPipeWireRemote", {}));
  int fd = -1;
  if (!reply || !dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_UNIX_FD, &fd, DBUS_TYPE_INVALID)) return -1;
  return fd;
}

}  // namespace

CameraPortalAnswer AskCameraPortal() {
  if (refusedThisRun) return {CameraPortalAnswer::Kind::Refused, -1};
  const Bus bus = SessionBus();
  if (!bus || !PortalRunning(bus.get()) || !PortalHasCamera(bus.get())) return {};
  if (!allowedThisRun) {
    // A listing made while the question is open (from the window's events) does not ask twice.
    static std::atomic<bool> asking{false};
    if (asking.exchange(true)) return {};
    const Access access = AskAccess(bus.get());
    asking = false;
    if (access == Access::Failed) return {};
    if (access == Access::Refused) {
      refusedThisRun = true;
      return {CameraPortalAnswer::Kind::Refused, -1};
    }
    allowedThisRun = true;
  }
  const int fd = OpenRemote(bus.get());
  if (fd < 0) return {};
  return {CameraPortalAnswer::Kind::Granted, fd};
}
