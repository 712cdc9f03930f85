/*
 * Sends CTI requests to the server over ZeroMQ REQ sockets and turns the replies into result
 * codes. Each public call builds its field list, usually starting with company key, agent id and
 * extension through own. exchange refuses fields that would break the comma layout, and
 * ZeroMQ_ReqRep_Main encodes the text and sends it through transact, which keeps one socket per
 * endpoint. readReply takes the second reply field as the result. A timeout swaps between the two
 * request ports and yields -1; a ZeroMQ error calls fatal, which asks the console to close.
 * command then routes result codes to the log or to a red network banner.
 */
#include "console/CtiRequestClient.h"

#include <QStringList>
#include <optional>

#include "common/CtiCodec.h"
#include "common/ZmqContext.h"
#include "common/uUtil.h"
#include "platform/msgbox.h"

namespace qv {

namespace {

const QColor BANNER_RED(255, 0, 0);
const QString BANNER_HEAD = QStringLiteral("<FONT face=\"@굴림체\"  ></FONT><B>");
const QString BANNER_TAIL =
    QStringLiteral("</B><BR><B>      네트워크를 확인 후 다시 로그인해주세요!!!!!</B>");
const QString FAIL_LINE = QStringLiteral("        실패(네트워크 오류)!!");
const QString REBOOT_TEXT = QStringLiteral("컴퓨터를 재부팅 후 다시 실행해 주세요!!!");

// The request text; nullopt when a field would shift the comma-separated
// layout (a "," or a line break inside it).
std::optional<QString> buildRequest(int code, const QStringList &fields) {
  // Example: fields {"1001","a7","200"} with code 10 give "10,1001,a7,200", while a field "a,b"
  // gives nullopt.
  for (const QString &f : fields)
    if (f.contains(QLatin1Char(',')) || f.contains(QLatin1Char('\r')) ||
        f.contains(QLatin1Char('\n')))
      return std::nullopt;
  // An empty field list still adds a comma: code 10 becomes "10,".
  return QString::number(code) + QLatin1Char(',') + fields.join(QLatin1Char(','));
}

}  // namespace

// The alternate port defaults to CTI_REQUEST_PORT_ALT only when the first port is the default one;
// otherwise it defaults to the first port plus 1, so a first port of 7000 makes the alternate's
// fallback 7001.
CtiRequestClient::CtiRequestClient(ConsoleState &state, CtiHooks hooks)
    : m_state(state),
      m_hooks(std::move(hooks)),
      m_firstPort(Env_Port("QV_CTI_REQUEST_PORT", CTI_REQUEST_PORT)),
      m_secondPort(Env_Port("QV_CTI_REQUEST_PORT_ALT", m_firstPort == CTI_REQUEST_PORT
                                                           ? CTI_REQUEST_PORT_ALT
                                                           : m_firstPort + 1)) {}

CtiRequestClient::~CtiRequestClient() = default;

void CtiRequestClient::setRequestPorts(int first, int second) {
  m_firstPort = first;
  m_secondPort = second;
  // The live port is reset to the first port, so the next request goes there.
  m_state.login.reqPort = first;
}

void CtiRequestClient::log(const QString &text) const {
  if (m_hooks.log) m_hooks.log(text);
}

void CtiRequestClient::useFirstPort() {
  m_state.login.reqPort = m_firstPort;
}

void CtiRequestClient::resetLiveFailCount() {
  m_state.login.liveFailCount = 0;
}

QString CtiRequestClient::endpoint() const {
  return QStringLiteral("tcp://%1:%2").arg(m_state.login.serverIp).arg(m_state.login.reqPort);
}

void CtiRequestClient::switchPort() {
  // The port toggles between the two, for example 7000 to 7001 and back. A port equal to neither
  // goes to the first port.
  m_state.login.reqPort = m_state.login.reqPort == m_firstPort ? m_secondPort : m_firstPort;
}

// The box's answer is not used: after it closes, the console is always asked to close in 2000 ms,
// if the hook is set.
void CtiRequestClient::fatal(const QString &error) {
  const QString text = QStringLiteral("Queue ERROR\r\n\r\n") + REBOOT_TEXT +
                       QStringLiteral("\r\n\r\nResult : ") + error + QStringLiteral("\r\n");
  log(text);
  messageBox(text, QStringLiteral("프로그램 종료"),
             MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 | MB_SYSTEMMODAL);
  log(QStringLiteral(">>> [ZeroMQ_ReqRep_Main] Queue ERROR  못받았을때...  "
                     "<<<<<<<<<<<<<<<<프로그램 종료<<<<<<<<<<<<<<<<<<<<<") +
      error);
  if (m_hooks.startTimerClose) m_hooks.startTimerClose(2000);
}

QString CtiRequestClient::maskSecrets(const QString &strMsg) {
  return cti::maskSecrets(strMsg);
}

zmq::socket_t CtiRequestClient::openSocket(const QString &endpoint) {
  // Linger 0 keeps a dropped socket from holding an unsent request. The send and receive timeouts
  // turn a silent server into a TimedOut reply instead of a hang, and maxmsgsize caps what a reply
  // may bring.
  zmq::socket_t s(zmqProcessContext(), zmq::socket_type::req);
  s.set(zmq::sockopt::linger, 0);
  s.set(zmq::sockopt::rcvtimeo, REPLY_TIMEOUT_MS);
  s.set(zmq::sockopt::sndtimeo, REPLY_TIMEOUT_MS);
  s.set(zmq::sockopt::maxmsgsize, int64_t(TRANSPORT_MAX_BYTES));
  s.connect(endpoint.toStdString());
  return s;
}

CtiRequestClient::WireReply CtiRequestClient::transact(const QByteArray &request,
                                                       const std::function<void()> &sent) {
  // tell runs sent at most once: right after the send attempt, or in the catch when an exception
  // came before it.
  bool told = false;
  auto tell = [&] {
    if (told) return;
    told = true;
    if (sent) sent();
  };
  // Cached sockets are dropped whenever the server address changes, since every key names the old
  // host.
  if (m_state.login.serverIp != m_host) {  // the kept sockets point at the old server
    m_sockets.clear();
    m_host = m_state.login.serverIp;
  }
  const QString ep = endpoint();
  zmq::socket_t sock;
  // extract removes the socket from the cache, and only a complete reply puts it back. A REQ
  // socket that missed its reply cannot send again, so one that timed out or threw is dropped and
  // the next call opens a new one.
  if (auto kept = m_sockets.extract(ep)) sock = std::move(kept.mapped());
  try {
    if (!sock) sock = openSocket(ep);
    const auto went = zmqRestarting(
        [&] { return sock.send(zmq::buffer(request.constData(), size_t(request.size()))); });
    tell();
    zmq::message_t part;
    // went is false when the send itself timed out, and that is reported as a timeout too.
    if (!went || !zmqRestarting([&] { return sock.recv(part); }))
      return {WireReply::TimedOut, {}, {}};
    // The first part is copied out before the drain loop reuses part for the later parts.
    const QByteArray bytes(part.data<char>(), qsizetype(part.size()));
    // Only the first part counts; the rest must be read before the next send.
    while (part.more() && zmqRestarting([&] { return sock.recv(part); })) {
    }
    m_sockets.emplace(ep, std::move(sock));
    return {WireReply::Replied, bytes, {}};
  } catch (const zmq::error_t &e) {
    tell();
    return {WireReply::Failed, {}, QString::fromLocal8Bit(e.what())};
  }
}

// An undecodable reply or one with fewer than two fields returns an empty string, which later
// fails toInt and becomes NO_USABLE_REPLY.
QString CtiRequestClient::readReply(const QByteArray &wire) {
  const std::optional<QString> text = cti::decodeTransfer(wire);
  if (!text) {
    log(QStringLiteral("결과값: <해석할 수 없는 응답 %1 bytes>").arg(wire.size()));
    return {};
  }
  log(QStringLiteral("결과값: %1").arg(*text));
  const QStringList fields = cti::splitFields(*text);
  if (fields.size() < 2) {
    log(QStringLiteral("####### >>> except <<<<< ( ZeroMQ_ReqRep_Main ) #############"));
    return {};
  }
  // A reply with more than two fields is passed whole to the agentList hook with 0. The result is
  // still the second field: "A,5,x" gives "5".
  if (fields.size() > 2 && m_hooks.agentList) m_hooks.agentList(*text, 0);
  return fields.at(1);
}

int CtiRequestClient::ZeroMQ_ReqRep_Main(const QString &sFun_Name, const QString &strMsg) {
  // The request's lines are written while it is on its way, not before:
  // the reply's wait hides their cost.
  const WireReply reply = transact(cti::encodeTransfer(strMsg), [&] {
    log(QStringLiteral("[IN]") + sFun_Name);
    log(QStringLiteral("[>>]") + maskSecrets(strMsg));
  });
  QString resultText;
  switch (reply.outcome) {
    case WireReply::Replied:
      resultText = readReply(reply.bytes);
      break;
    case WireReply::TimedOut:
      // After a timeout the other port is used for the next request; this one reports -1.
      switchPort();
      resultText = QStringLiteral("-1");
      log(QStringLiteral("MQ -- REQ / REP  ---- ()"));
      break;
    case WireReply::Failed:
      // resultText stays empty here, so the result becomes NO_USABLE_REPLY.
      fatal(reply.error);
      break;
  }

  log(QStringLiteral("[OUT] %1 - (%2)").arg(sFun_Name, resultText));
  bool ok = false;
  const int result = resultText.toInt(&ok);
  // Any text that is not an integer, such as "" or "abc", maps to NO_USABLE_REPLY.
  return ok ? result : NO_USABLE_REPLY;
}

// Unlisted codes get the generic text with the number filled in.
QString CtiRequestClient::CTI_MQ_ErrorToMsg(int iReturnValue) {
  switch (iReturnValue) {
    case 27000:
      return QStringLiteral("성공");
    case 27001:
      return QStringLiteral("RPC 파라미터 오류");
    case 27002:
      return QStringLiteral("데이타베이스 쿼리 실패");
    case 27003:
      return QStringLiteral("로그인 실패");
    case 27004:
      return QStringLiteral("이미 로그인된 상담원아이디 사용");
    case 27005:
      return QStringLiteral("해당 내선이 통화중");
    case 27006:
      return QStringLiteral("IP-PBX 연결 실패");
    case 27007:
      return QStringLiteral("폰연결 실패(통화중)");
    case 27008:
      return QStringLiteral("CTIAgentInfo 테이블을 찾을 수 없음");
    case 27009:
      return QStringLiteral("폰연결이 되어 있지 않은 상담원 계정");
    case 27010:
      return QStringLiteral("상담원의 상태를 변경할 수 없음");
    case 27011:
      return QStringLiteral("전화를 받을 수 없는 상태");
    case 27012:
      return QStringLiteral("회의콜에 참여하지 않은 사용자");
    case 27013:
      return QStringLiteral("큐로부터 온 콜이 연결해제됨");
    case 27014:
      return QStringLiteral("유효하지 않은 상담원 상태코드");
    case 27015:
      return QStringLiteral("로그인 되지 않은 관리자 혹은 상담원 계정");
    case 27016:
      return QStringLiteral("CTICallInfo 테이블을 찾을 수 없음");
    case 27021:
      return QStringLiteral("기타 에러21");
    case 27022:
      return QStringLiteral("기타 에러22");
    case 27023:
      return QStringLiteral("기타 에러23");
    case 27024:
      return QStringLiteral("기타 에러24");
    case 27099:
      return QStringLiteral("기타 에러99");
    case 29002:
      return QStringLiteral("Parmater Error !!!");
    case 29003:
      return QStringLiteral("권한이상 !!!");
    case 29004:
      return QStringLiteral("아이디 / 비밀번호 오류 !!!");
    case 29005:
      return QStringLiteral("SYSTEM / ETC 오류!!!!");
    case 29006:
      return QStringLiteral("이미 로그인 되어 있습니다!!!!");
    case 29007:
      return QStringLiteral("내선 번호 사용중(통화중) 입니다!!!! 잠시만 기다려주세요!!");
    default:
      return QStringLiteral("알수없는 에러코드 [%1]").arg(iReturnValue);
  }
}

void CtiRequestClient::networkBanner(const QString &firstLine) {
  if (m_hooks.banner) m_hooks.banner(BANNER_HEAD + firstLine + BANNER_TAIL, 12, BANNER_RED);
}

// RESULT_DONE is checked first and reported as 1. Codes 27001 to 27024 and 27099 are only logged.
// Any other code, such as the -1 of a timeout, raises the network banner. Everything except
// success comes back unchanged.
int CtiRequestClient::interpret(const QString &name, int code, const QString &bannerLine) {
  if (code == RESULT_DONE) return 1;
  if (code >= 27001 && code <= 27024) {
    log(name + QStringLiteral("::[Error]: ") + CTI_MQ_ErrorToMsg(code));
    return code;
  }
  if (code == 27099) {
    log(name + QStringLiteral("::[ETC Error]: ") + CTI_MQ_ErrorToMsg(code));
    return code;
  }
  networkBanner(bannerLine);
  return code;
}

// refused is returned without sending anything; it is 27001 for most calls and 29002 for Login.
int CtiRequestClient::exchange(const QString &name, int code, const QStringList &fields,
                               int refused) {
  const std::optional<QString> text = buildRequest(code, fields);
  if (!text) {
    // A "," inside a field would shift every later field: never sent.
    log(name + QStringLiteral("::[Error]: 요청 항목에 쉼표/줄바꿈 포함 - 보내지 않음"));
    return refused;
  }
  return ZeroMQ_ReqRep_Main(name, *text);
}

int CtiRequestClient::command(const QString &name, int code, const QStringList &fields,
                              bool beginsCall, const QString &bannerLine) {
  // A refused request returns 27001, which interpret logs as an error instead of showing the
  // banner.
  const int result = exchange(name, code, fields, 27001);
  // callBegins fires only for commands that begin a call, and only on success, before interpret
  // runs.
  if (result == RESULT_DONE && beginsCall && m_hooks.callBegins) m_hooks.callBegins();
  return interpret(name, result, bannerLine.isEmpty() ? FAIL_LINE : bannerLine);
}

QStringList CtiRequestClient::own(const QStringList &more) const {
  // The login's three identifiers always come first, followed by the call's own fields in order.
  return QStringList{m_state.login.compKey, m_state.login.agentId, m_state.login.exten} + more;
}

// Login returns the raw code from exchange: it shows no banner and does not map success to 1.
int CtiRequestClient::CTI_MQ_Login() {
  const LoginData &l = m_state.login;
  return exchange(QStringLiteral("Login"), LOGIN, {l.compKey, l.agentId, l.agentPwd, l.exten},
                  29002);
}

int CtiRequestClient::CTI_MQ_Logout() {
  // Logout does its own interpreting: success stops the live timer and returns 1, and every
  // failure is only logged, never bannered.
  const int r = exchange(QStringLiteral("Logout"), LOGOUT, own(), 27001);
  if (r == RESULT_DONE) {
    if (m_hooks.stopTimerLive) m_hooks.stopTimerLive();
    return 1;
  }
  if (r >= 27001 && r <= 27024)
    log(QStringLiteral("Logout::[Error]: ") + CTI_MQ_ErrorToMsg(r));
  else if (r == 27099)
    log(QStringLiteral("Logout::[27099 Error]: ") + CTI_MQ_ErrorToMsg(r));
  else
    log(QStringLiteral("Logout::[ETC Error]: ") + CTI_MQ_ErrorToMsg(r));
  return r;
}

int CtiRequestClient::CTI_MQ_AgentChangeState(int iCTIStateCode) {
  return command(QStringLiteral("AgentChangeState"), CHANGE_STATE,
                 own({QString::number(iCTIStateCode)}));
}

int CtiRequestClient::CTI_MQ_Answer() {
  return command(QStringLiteral("Answer"), ANSWER, own(), true);
}

int CtiRequestClient::CTI_MQ_Hangup() {
  return command(QStringLiteral("Hangup"), HANGUP, own());
}

int CtiRequestClient::CTI_MQ_ForceHangup(const QString &strTargetAgentID) {
  return command(QStringLiteral("ForceHangup"), FORCE_HANGUP, own({strTargetAgentID}));
}

int CtiRequestClient::CTI_MQ_Hold() {
  return command(QStringLiteral("Hold"), HOLD, own());
}

int CtiRequestClient::CTI_MQ_Mute() {
  return command(QStringLiteral("Mute"), MUTE, own());
}

int CtiRequestClient::CTI_MQ_TransferCall(const QString &strTarget, int iMode) {
  return command(QStringLiteral("TransferCall"), TRANSFER, own({strTarget, QString::number(iMode)}),
                 true);
}

int CtiRequestClient::CTI_MQ_TransferCall_Qx(const QString &strTarget,
                                             const QString &strTargetAgentID, int iMode) {
  return command(QStringLiteral("TransferCall_Qx"), TRANSFER_QX,
                 own({strTargetAgentID, strTarget, QString::number(iMode)}), true);
}

int CtiRequestClient::CTI_MQ_ForceIntercept(const QString &strTargetAgentID,
                                            const QString &strTarget) {
  return command(QStringLiteral("ForceIntercept"), FORCE_INTERCEPT,
                 own({strTargetAgentID, strTarget}));
}

int CtiRequestClient::CTI_MQ_SetCallerID(const QString &strCID) {
  return command(QStringLiteral("SetCallerID"), SET_CALLER_ID, own({strCID}));
}

int CtiRequestClient::CTI_MQ_Makecall(const QString &strTarget, int iMode, bool bDoRecord,
                                      int iOutboundType) {
  Q_UNUSED(bDoRecord);  // the server records every outbound call: the flag is always 1
  // The fields are target, mode, the literal "1" and the outbound type.
  return command(
      QStringLiteral("Makecall"), MAKECALL,
      own({strTarget, QString::number(iMode), QStringLiteral("1"), QString::number(iOutboundType)}),
      true);
}

int CtiRequestClient::Get_MQ_AgentList() {
  return command(QStringLiteral("AgentList"), AGENT_LIST, own(), false,
                 QStringLiteral("  AgentList   실패(네트워크 오류)!!"));
}

int CtiRequestClient::CTI_MQ_Intercept_Qx(const QString &strTarget, const QString &strAgentID,
                                          int iMode) {
  Q_UNUSED(iMode);  // not part of the request
  // This call does not use own: the given agent id takes the second, fourth and sixth places, and
  // the login's extension the third.
  return command(
      QStringLiteral("Intercept_Qx"), INTERCEPT_QX,
      {m_state.login.compKey, strAgentID, m_state.login.exten, strAgentID, strTarget, strAgentID},
      true);
}

// liveFailCount counts consecutive failures in the shared state, and a success resets it. Counts 1
// to 4 are only logged. The fifth failure, and every one after it, asks for the close timer again.
int CtiRequestClient::CTI_MQ_Live() {
  const int r = exchange(QStringLiteral("Live"), LIVE, own(), 27001);
  int &count = m_state.login.liveFailCount;
  if (r == RESULT_DONE) {
    count = 0;
    return 1;
  }
  ++count;
  log(QStringLiteral("Live::[Error]: (%1) ").arg(count) + CTI_MQ_ErrorToMsg(r));
  if (count > 4) {
    log(QStringLiteral("Live::[Error] ===>>>> 종료!!!! (%1) ").arg(count));
    if (m_hooks.startTimerClose) m_hooks.startTimerClose(2000);
  }
  return r;
}

int CtiRequestClient::Get_Play_RecordFile(const QString &strTargetAgentID, const QString &sExten,
                                          const QString &sCall_ID) {
  // Record playback uses the login's company key with the target's agent id and extension, not
  // own.
  return command(QStringLiteral("Get_Play_RecordFile"), PLAY_RECORD,
                 {m_state.login.compKey, strTargetAgentID, sExten, sCall_ID}, false,
                 QStringLiteral(" Get_Play_RecordFile 실패(네트워크 오류)!!"));
}

int CtiRequestClient::Get_Play_RecordFile_Stop(const QString &strTargetAgentID,
                                               const QString &sExten) {
  return command(QStringLiteral("Get_Play_RecordFile_Stop"), PLAY_RECORD_STOP,
                 {m_state.login.compKey, strTargetAgentID, sExten}, false,
                 QStringLiteral(" Get_Play_RecordFile_Stop 실패(네트워크 오류)!!"));
}

int CtiRequestClient::MQ_Play_RecordFile(const QString &strTargetAgentID, const QString &sExten,
                                         const QString &sCall_ID) {
  // The stop's result is ignored; playback is always requested after it.
  Get_Play_RecordFile_Stop(strTargetAgentID, sExten);
  return Get_Play_RecordFile(strTargetAgentID, sExten, sCall_ID);
}

}  // namespace qv
