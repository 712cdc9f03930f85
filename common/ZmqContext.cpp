#include "common/ZmqContext.h"

namespace qv {

zmq::context_t &zmqContext() {
  // Never terminated (hence never deleted): terminating waits for every
  // socket, and a socket of a form torn down late must not hold the process
  // at exit.
  static zmq::context_t *const ctx = new zmq::context_t(1);
  return *ctx;
}

void *zmqProcessContext() {
  return zmqContext().handle();
}

}  // namespace qv
