#pragma once
#include <zmq.hpp>

namespace qv {

// The ZeroMQ context every socket of the process is made in.
zmq::context_t &zmqContext();
// The same context as libzmq's handle, for code on the C API.
void *zmqProcessContext();

}  // namespace qv
