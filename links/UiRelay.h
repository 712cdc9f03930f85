#pragma once
// A message target on the user-interface thread that the link threads send
// to instead of the console itself. Destroying it first releases a worker
// that waits in sendMessage, so its owner can then stop and join the worker
// without a deadlock.
#include <QObject>
#include <functional>

#include "platform/messages.h"

namespace qv {

class UiRelay : public QObject, public MessageTarget {
 public:
  explicit UiRelay(std::function<LRESULT(const Message &)> handler)
      : MessageTarget(nullptr), m_handler(std::move(handler)) {}
  LRESULT wndProc(const Message &m) override { return m_handler ? m_handler(m) : 0; }

 private:
  std::function<LRESULT(const Message &)> m_handler;
};

}  // namespace qv
