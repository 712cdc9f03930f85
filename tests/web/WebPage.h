#pragma once
// A web page as the bridge sees it: a WebSocket client with an Origin that
// keeps every message it receives.
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QWebSocket>
#include <functional>
#include <optional>

namespace qv::test {

// The port of the first "ws://127.0.0.1:PORT/" a program writes on `channel`
// (the bridge and the browser's DevTools both announce themselves so); 0 when
// none came in time. `seen` gets what was read.
inline quint16 announcedPort(QProcess &p, QProcess::ProcessChannel channel, int ms, QString *seen) {
  static const QRegularExpression listening(QStringLiteral("ws://127\\.0\\.0\\.1:(\\d+)/"));
  QRegularExpressionMatch m;
  (void)QTest::qWaitFor(
      [&] {
        p.setReadChannel(channel);
        *seen += QString::fromLocal8Bit(p.readAll());
        m = listening.match(*seen);
        return m.hasMatch();
      },
      ms);
  return m.hasMatch() ? quint16(m.captured(1).toUInt()) : 0;
}

// A pairing as the bridge stores it once the agent has approved it.
inline QString pairingHash(const QString &token) {
  return QString::fromLatin1(
      QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

class WebPage {
 public:
  explicit WebPage(const QString &origin) : ws(origin) {
    QObject::connect(&ws, &QWebSocket::textMessageReceived, &ws, [this](const QString &t) {
      texts << t;
      got << QJsonDocument::fromJson(t.toUtf8()).object();
    });
    QObject::connect(&ws, &QWebSocket::disconnected, &ws, [this] { closed = true; });
  }

  // True once the handshake succeeded; false when the bridge refused it.
  bool open(quint16 port) {
    ws.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port)));
    (void)QTest::qWaitFor(
        [this] { return ws.state() == QAbstractSocket::ConnectedState || closed; }, 5000);
    return ws.state() == QAbstractSocket::ConnectedState;
  }

  void send(const QJsonObject &m) {
    ws.sendTextMessage(QString::fromUtf8(QJsonDocument(m).toJson(QJsonDocument::Compact)));
  }

  // The first message (from `from` on) that `match` accepts.
  std::optional<QJsonObject> waitFor(const std::function<bool(const QJsonObject &)> &match,
                                     int ms = 5000, qsizetype from = 0) {
    std::optional<QJsonObject> found;
    (void)QTest::qWaitFor(
        [&] {
          for (qsizetype i = from; i < got.size(); ++i)
            if (match(got[i])) {
              found = got[i];
              return true;
            }
          return false;
        },
        ms);
    return found;
  }

  // The reply (result or error) to request `id`.
  QJsonObject reply(int id, int ms = 5000) {
    return waitFor([id](const QJsonObject &m) { return m.value("id").toInt(-1) == id; }, ms)
        .value_or(QJsonObject{});
  }

  QJsonObject call(const QString &method, const QJsonObject &args = {}) {
    const int id = nextId++;
    QJsonObject m{{"type", "call"}, {"id", id}, {"method", method}};
    if (!args.isEmpty()) m.insert("args", args);
    send(m);
    return reply(id, 10000);
  }

  // The events of one name received so far, their arguments.
  QList<QJsonObject> events(const QString &name) const {
    QList<QJsonObject> out;
    for (const QJsonObject &m : got)
      if (m.value("type") == QLatin1String("event") && m.value("name") == name)
        out << m.value("args").toObject();
    return out;
  }

  // True once the bridge says ready; false as soon as it closes the connection.
  bool pair(const QString &token) {
    send({{"type", "hello"}, {"token", token}});
    auto ready = [this] {
      for (const QJsonObject &m : got)
        if (m.value("type") == QLatin1String("ready")) return true;
      return false;
    };
    (void)QTest::qWaitFor([&] { return ready() || closed; }, 5000);
    return ready();
  }

  QWebSocket ws;
  QList<QJsonObject> got;
  QStringList texts;
  bool closed = false;
  int nextId = 1;
};

}  // namespace qv::test
