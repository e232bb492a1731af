#include "startup/update.hpp"

#include "host/attach.hpp"

namespace startup {

void clsupdate::update() {
  host::attach().ui().message_box("升级成功！", host::mb::kOkOnly, "成功");
}

}  // namespace startup
