#pragma once

namespace qv {

// The ZeroMQ context every socket of the process is made in.
void *zmqProcessContext();

}  // namespace qv
