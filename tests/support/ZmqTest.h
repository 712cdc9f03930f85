#pragma once
// The ZeroMQ side of a test's own peers: one context for all of them, and a
// socket bound to a free loopback port.
#include <string>
#include <zmq.hpp>

namespace qv::test {

inline zmq::context_t &zmqContext() {
  static zmq::context_t c{1};
  return c;
}

// Binds `sock` to a loopback port of the system's choosing; returns it.
inline int bindLoopback(zmq::socket_t &sock) {
  sock.bind("tcp://127.0.0.1:*");
  const std::string ep = sock.get(zmq::sockopt::last_endpoint);
  return std::stoi(ep.substr(ep.rfind(':') + 1));
}

}  // namespace qv::test
