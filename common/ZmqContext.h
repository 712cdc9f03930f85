#pragma once
#include <cerrno>
#include <zmq.hpp>

namespace qv {

// The ZeroMQ context every socket of the process is made in.
zmq::context_t &zmqProcessContext();

// Runs a blocking send or receive again when a signal interrupted it: a
// signal is no reason to give up a link. Other errors are thrown on.
template <class Op>
auto zmqRestarting(Op op) {
  for (;;) {
    try {
      return op();
    } catch (const zmq::error_t &e) {
      if (e.num() != EINTR) throw;
    }
  }
}

}  // namespace qv
