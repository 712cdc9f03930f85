#include "common/ZmqContext.h"

#include <zmq.h>

namespace qv {

void *zmqProcessContext() {
  // Never terminated: terminating waits for every socket, and a socket of a
  // form torn down late must not hold the process at exit.
  static void *const ctx = zmq_ctx_new();
  return ctx;
}

}  // namespace qv
