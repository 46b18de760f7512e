/*
 * Reads and writes a camera's controls through a descriptor of its own on a V4L2 node. List walks
 * the driver's controls in id order, keeps the scalar, writable, enabled integer, boolean and menu
 * kinds, and fills each with its current value and, for menus, the entries the driver accepts. Set
 * writes one value. Every ioctl goes through the IV4l2System given to Open, which is held by
 * reference and so must outlive the object.
 */
#include "platform/linux/v4l2_camera_controls.h"

#include "platform/v4l2_system.h"

#include <fcntl.h>
#include <linux/videodev2.h>

#include <cerrno>
#include <cstring>

namespace {

// The kinds of control a settings dialog can show; buttons, strings, arrays and class headings
// are left out.
bool KindOf(uint32_t type, CameraControlKind* kind) {
  // Plain and integer menus both become Menu; MenuChoices tells them apart by type again.
  switch (type) {
    case V4L2_CTRL_TYPE_INTEGER: *kind = CameraControlKind::Integer; return true;
    case V4L2_CTRL_TYPE_BOOLEAN: *kind = CameraControlKind::Boolean; return true;
    case V4L2_CTRL_TYPE_MENU:
    case V4L2_CTRL_TYPE_INTEGER_MENU: *kind = CameraControlKind::Menu; return true;
    default: return false;
  }
}

}  // namespace

std::unique_ptr<V4l2CameraControls> V4l2CameraControls::Open(IV4l2System& system, const std::string& nodePath) {
  // Opened read-write because Set writes controls; the destructor closes the descriptor.
  const int fd = system.Open(nodePath, O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::unique_ptr<V4l2CameraControls>(new V4l2CameraControls(system, fd));
}

V4l2CameraControls::~V4l2CameraControls() { system_.Close(fd_); }

std::vector<CameraControl> V4l2CameraControls::List() {
  std::vector<CameraControl> controls;
  v4l2_query_ext_ctrl query{};
  // NEXT_CTRL with id 0 asks for the first control; each later query ORs the flag onto the last id
  // to get the one after it.
  query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
  uint32_t previous = 0;
  // Ids only grow; a driver that answers otherwise would keep the walk going for ever.
  while (system_.Ioctl(fd_, VIDIOC_QUERY_EXT_CTRL, &query) == 0 && query.id > previous) {
    const uint32_t id = previous = query.id;
    CameraControl control;
    // Only single-value controls with no dimensions and no payload qualify, and those that cannot
    // be both read and written are skipped.
    const bool shown = KindOf(query.type, &control.Kind) && query.elems <= 1 && query.nr_of_dims == 0 &&
                       !(query.flags & (V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_READ_ONLY |
                                        V4L2_CTRL_FLAG_WRITE_ONLY | V4L2_CTRL_FLAG_HAS_PAYLOAD));
    if (shown) {
      control.Id = id;
      // strnlen keeps a name that fills the whole array from running past it.
      control.Name = std::string(query.name, strnlen(query.name, sizeof query.name));
      control.Minimum = query.minimum;
      control.Maximum = query.maximum;
      // A step of 0 is reported as 1.
      control.Step = query.step > 0 ? static_cast<int64_t>(query.step) : 1;
      control.Default = query.default_value;
      // Inactive controls are still listed, only marked.
      control.Inactive = query.flags & V4L2_CTRL_FLAG_INACTIVE;
      if (control.Kind == CameraControlKind::Menu) control.Choices = MenuChoices(query);
      // A control whose current value cannot be read is dropped.
      if (ReadValue(id, &control.Value)) controls.push_back(std::move(control));
    }
    // The query is cleared so no field of the previous answer carries into the next request.
    query = {};
    query.id = id | V4L2_CTRL_FLAG_NEXT_CTRL;
  }
  return controls;
}

// The menu's entries; the indices the driver refuses are holes (UVC's auto exposure has 1 and 3).
// An integer menu's entries are named by their numbers.
std::vector<CameraControlChoice> V4l2CameraControls::MenuChoices(const v4l2_query_ext_ctrl& menu) {
  constexpr int64_t MostEntries = 256;
  std::vector<CameraControlChoice> choices;
  // At most 256 indices are asked: a menu from 0 to 1000 is queried only at 0..255.
  for (int64_t index = menu.minimum; index <= menu.maximum && index - menu.minimum < MostEntries; ++index) {
    v4l2_querymenu item{};
    item.id = menu.id;
    item.index = static_cast<uint32_t>(index);
    // Refused indices are skipped, leaving gaps in the indices rather than empty entries.
    if (system_.Ioctl(fd_, VIDIOC_QUERYMENU, &item) != 0) continue;
    const auto* name = reinterpret_cast<const char*>(item.name);
    choices.push_back({index, menu.type == V4L2_CTRL_TYPE_INTEGER_MENU ? std::to_string(item.value)
                                                                       : std::string(name, strnlen(name, sizeof item.name))});
  }
  return choices;
}

bool V4l2CameraControls::ReadValue(uint32_t id, int64_t* value) {
  v4l2_ext_control control{};
  control.id = id;
  v4l2_ext_controls request{};
  // One control per request, read as its current value.
  request.which = V4L2_CTRL_WHICH_CUR_VAL;
  request.count = 1;
  request.controls = &control;
  if (system_.Ioctl(fd_, VIDIOC_G_EXT_CTRLS, &request) != 0) return false;
  *value = control.value;
  return true;
}

bool V4l2CameraControls::Set(uint32_t id, int64_t value) {
  v4l2_ext_control control{};
  control.id = id;
  // The value travels in the 32-bit value field, the one used by the integer, boolean and menu
  // controls that List keeps.
  control.value = static_cast<int32_t>(value);
  v4l2_ext_controls request{};
  request.which = V4L2_CTRL_WHICH_CUR_VAL;
  request.count = 1;
  request.controls = &control;
  return system_.Ioctl(fd_, VIDIOC_S_EXT_CTRLS, &request) == 0;
}
