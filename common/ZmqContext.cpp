#include "common/ZmqContext.h"

namespace qv {

zmq::context_t &zmqProcessContext() {
  // Never terminated: terminating waits for every socket, and a socket of a
  // form torn down late must not hold the process at exit.
  static zmq::context_t *const ctx = new zmq::context_t;
  return *ctx;
}

}  // namespace qv
