// The call centre's database at the size of a real site.
//
//   bench_db generate --dir DIR [--rows N] [--days D] [--companies C] [--agents A]
//       Writes the site as tab-separated files for LOAD DATA (one per table,
//       named after it) and picks.tsv, calls the benchmark takes its arguments
//       from. The call log ends now; company sizes fall off as 1/(rank + 3).
//   bench_db run --dir DIR [--samples S] [--restart CMD...] [--load-seconds T]
//       [--agents-online N] [--only TEXT]
//       Runs every procedure the client calls, each on a new connection as the
//       client makes it (the client's own connection recipe). Per procedure:
//       the server is restarted (CMD, run without a shell) so its buffer pool
//       is empty, S calls for the S largest companies (cold), then the same S
//       calls again (warm). Prints medians of rows examined (the session's
//       Rows_read), rows returned and milliseconds (connect, call and every
//       row read), then the load of N agents: each refreshes the customer log
//       every 10 s and answers incoming calls (popup lookups), for T seconds,
//       after 10 s of the same load that are not counted.
//
// Environment: QV_DB_PORT, QV_DB_PASSWORD (the client account's) and QV_DB_DIR
// (the server's folder; its PID file gives the server's CPU time).
#include <iconv.h>
#include <mysql.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <vector>

#include "data/DbConnection.h"
#include "data/DbQuery.h"

namespace {

// ---------------------------------------------------------------- randomness

struct Rng {
  // Generator state: each next() advances it by a fixed step and scrambles the result, so one seed
  // always gives the same sequence; makeSite, generate and runLoad each seed their own instance so
  // their streams stay independent.
  quint64 s;
  explicit Rng(quint64 seed) : s(seed) {}
  quint64 next() {  // splitmix64
    quint64 z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Keeps the top 53 bits and scales them by 2^-53, so the result lies in [0, 1) and never reaches
  // 1.0; runLoad relies on that when it takes log(1 - u).
  double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
  // Modulo of a 64-bit draw; n must be positive or the division fails.
  int below(int n) { return int(next() % quint64(n)); }
};

// Hashes one number into a well-spread 64-bit value with no shared state, so callers can derive a
// fixed value per (company, index) pair in any order.
quint64 mix(quint64 x) {
  Rng r(x);
  return r.next();
}

// ---------------------------------------------------------------- the site

const char *const SURNAMES[] = {"김", "이", "박", "최", "정", "강", "조", "윤", "장", "임",
                                "한", "오", "서", "신", "권", "황", "안", "송", "류", "홍"};
// Given names are joined straight after a surname from the list above to form an agent's display
// name.
const char *const GIVEN[] = {"민준", "서연", "도윤", "하은", "시우", "지우", "예준", "수아",
                             "주원", "지아", "하준", "서윤", "지호", "채원", "건우", "유진"};
const char *const SERVICE_NAMES[] = {"대리운전", "퀵서비스", "꽃배달", "택배 고객센터",
                                     "콜택시", "통합 상담센터", "렌터카 예약", "이사 접수"};
const char *const MEMOS[] = {"배송 지연 문의, 내일 오전 재연락 약속",
                             "요금 문의 - 안내 완료",
                             "주소 변경 요청, 처리함",
                             "불친절 민원 접수, 팀장 보고",
                             "예약 취소 요청",
                             "단골 고객, 감사 인사 전함",
                             "출발지 변경, 기사 배정 완료",
                             "결제 오류 문의, 카드사 안내",
                             "분실물 접수, 기사 연락 예정",
                             "재배차 요청, 10분 내 도착 안내"};
// Area prefixes for non-mobile customer numbers; customer() gives "02" eight more digits and the
// three-digit prefixes seven.
const char *const AREAS[] = {"02", "031", "032", "051", "053", "042", "062", "055"};
const char *const ADDRESSES[] = {"서울특별시 강남구 테헤란로 152", "서울특별시 중구 세종대로 110",
                                 "부산광역시 연제구 중앙대로 1001", "경기도 수원시 팔달구 효원로 1"};
// The salted hashes written for the agent table are computed from this text, and the run command's
// login call sends the same text, so login can succeed against generated data.
const char *const PASSWORD = "bench1234";  // every generated agent's

// An agent as written to the agent table; ext is a seven-digit extension "7" + company number +
// agent number, e.g. "701005" for agent 5 of the first company.
struct Agent {
  std::string id, name, group, ext;
};
// A company's incoming service: exten is its internal queue number, dnis the dialled number,
// serviceNo the dashed display form of digits; app marks the second service, routing the last one.
struct Service {
  std::string exten, dnis, serviceNo, digits, name;
  bool app = false, routing = false;
};
// serviceCum holds normalised cumulative weights of services, used with lower_bound to pick a
// service for each generated call.
struct Company {
  std::string key, code, name;
  double weight = 0;
  std::vector<std::string> groups;
  std::vector<Agent> agents;  // [0] is the company's administrator
  std::vector<Service> services;
  std::vector<double> serviceCum;
};

// Defaults used when the command line omits --rows, --days, --companies or --agents; run must be
// given the same values as generate so makeSite rebuilds identical companies.
struct SiteOptions {
  long long rows = 5000000;
  int days = 25;
  int companies = 50;
  int agents = 2000;
};

// The same options always give the same companies, agents and services.
std::vector<Company> makeSite(const SiteOptions &o) {
  // Rank r gets weight (1/(r+3))/total; with 50 companies total is about 3.04, so the first
  // company gets about 0.11 of all calls and agents, the last about 0.006.
  std::vector<Company> site(o.companies);
  double total = 0;
  for (int r = 0; r < o.companies; ++r) total += 1.0 / (r + 3);
  // Fixed seed: agent names come only from this stream, so the same options always give the same
  // names.
  Rng rng(7);
  for (int r = 0; r < o.companies; ++r) {
    Company &c = site[r];
    char buf[64];
    std::snprintf(buf, sizeof buf, "bk%02d", r + 1);
    c.key = buf;
    std::snprintf(buf, sizeof buf, "SITE%02d", r + 1);
    c.code = buf;
    c.name = std::string("벤치 콜센터 ") + std::to_string(r + 1);
    c.weight = (1.0 / (r + 3)) / total;
    // At least five agents per company; e.g. 2000 agents with weight 0.11 gives lround(219.4) =
    // 219 agents and 1 + 219/20 = 11 groups.
    const int agents = std::max(5, int(std::lround(o.agents * c.weight)));
    const int groups = 1 + agents / 20;
    for (int g = 0; g < groups; ++g) {
      std::snprintf(buf, sizeof buf, "G%02d", g + 1);
      c.groups.push_back(buf);
    }
    std::snprintf(buf, sizeof buf, "7%02d000", r + 1);
    // Index 0 is always this administrator, outside the group list; everywhere else agents are
    // picked from index 1 on.
    c.agents.push_back({"administrator", "관리자", "Administrators", buf});
    for (int a = 0; a < agents; ++a) {
      Agent ag;
      std::snprintf(buf, sizeof buf, "agent%04d", a + 1);
      ag.id = buf;
      ag.name = std::string(SURNAMES[rng.below(20)]) + GIVEN[rng.below(16)];
      // Agents are dealt round-robin over the groups.
      ag.group = c.groups[a % groups];
      std::snprintf(buf, sizeof buf, "7%02d%03d", r + 1, a + 1);
      ag.ext = buf;
      c.agents.push_back(ag);
    }
    // Three to eight services per company, cycling with the rank.
    const int services = 3 + r % 6;
    double cum = 0;
    for (int s = 0; s < services; ++s) {
      Service v;
      v.exten = std::to_string(5001 + s);
      // num differs per company and service (r * 10 + s), so e.g. company 0 service 0 gets dnis
      // "0215801000", number "1580-1000" and digits "15801000".
      const int num = 1000 + r * 10 + s;
      std::snprintf(buf, sizeof buf, "0215%02d%04d", 80 + s % 10, num);
      v.dnis = buf;
      std::snprintf(buf, sizeof buf, "15%02d-%04d", 80 + s % 10, num);
      v.serviceNo = buf;
      std::snprintf(buf, sizeof buf, "15%02d%04d", 80 + s % 10, num);
      v.digits = buf;
      v.name = SERVICE_NAMES[(r + s) % 8];
      v.app = s == 1;
      v.routing = s == services - 1;
      c.services.push_back(v);
      // Service s has weight 1/(s+1); with three services the cumulative values 1, 1.5, 1.83
      // become 0.545, 0.818, 1.0 after the division below.
      cum += 1.0 / (s + 1);
      c.serviceCum.push_back(cum);
    }
    for (double &x : c.serviceCum) x /= cum;
  }
  return site;
}

// Customer i of company c: the same number every time.
std::string customer(int c, long long i) {
  // Depends only on (c, i), so the call log, the customer table and the reject list all reproduce
  // the same number for the same index.
  const quint64 h = mix(quint64(c) * 1000000007ull + quint64(i));
  char buf[32];
  // Eight in ten hashes give a mobile number: "010" plus eight digits taken from bits above the
  // ones used for the choice.
  if (h % 10 < 8) {
    std::snprintf(buf, sizeof buf, "010%08llu", (unsigned long long)((h >> 8) % 100000000ull));
  } else {
    const char *area = AREAS[(h >> 4) % 8];
    // Only "02" has '2' as its second character; it gets eight digits, the three-digit prefixes
    // get seven, so every landline is ten characters.
    if (area[1] == '2')
      std::snprintf(buf, sizeof buf, "%s%08llu", area, (unsigned long long)((h >> 8) % 100000000ull));
    else
      std::snprintf(buf, sizeof buf, "%s%07llu", area, (unsigned long long)((h >> 8) % 10000000ull));
  }
  return buf;
}

// Converts a UTF-8 text into CP949 bytes through a fixed 256-byte buffer, then cuts the buffer to
// the bytes written; generate base64-encodes the result for the app join table.
QByteArray toCp949(const char *utf8) {
  iconv_t cd = iconv_open("CP949", "UTF-8");
  QByteArray out(256, '\0');
  char *src = const_cast<char *>(utf8);
  size_t srcLeft = std::strlen(utf8), dstLeft = size_t(out.size());
  char *dst = out.data();
  iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  out.truncate(out.size() - qsizetype(dstLeft));
  return out;
}

// ---------------------------------------------------------------- time texts

// Local "YYYY-MM-DD hh:mm:ss" of an epoch second, with the day's text cached.
class TimeText {
 public:
  // Returns a pointer into this object's buffer, overwritten by its next call; callers append it
  // to a Tsv row before calling the same object again.
  const char *operator()(long long t) {
    // Local day number of t; when it differs from the cached one, strftime rebuilds the date text
    // and the UTC offset is re-read for that moment, so clock changes are picked up once per local
    // day.
    const long long day = floorDiv(t + m_offset, 86400);
    if (day != m_day) {
      m_day = day;
      const time_t tt = time_t(t);
      tm lt{};
      localtime_r(&tt, &lt);
      std::strftime(m_dayText, sizeof m_dayText, "%Y-%m-%d", &lt);
      m_offset = lt.tm_gmtoff;
    }
    // Seconds since local midnight, e.g. 3725 prints as 01:02:05.
    const long long s = (t + m_offset) - m_day * 86400;
    std::snprintf(m_buf, sizeof m_buf, "%s %02lld:%02lld:%02lld", m_dayText, s / 3600,
                  (s / 60) % 60, s % 60);
    return m_buf;
  }

 private:
  // Rounds toward negative infinity so times before the epoch still fall in the right day:
  // floorDiv(-1, 86400) is -1, not 0.
  static long long floorDiv(long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
  // No real day equals this, so the first call always fills the date text.
  long long m_day = LLONG_MIN;
  // Offset of the current moment, used only to compute the first day number before it is replaced
  // by the offset of the first time formatted.
  long m_offset = [] {
    const time_t now = time(nullptr);
    tm lt{};
    localtime_r(&now, &lt);
    return lt.tm_gmtoff;
  }();
  char m_dayText[16] = {};
  char m_buf[32] = {};
};

// ---------------------------------------------------------------- generator

class Tsv {
 public:
  // A failed open is reported once here; ok() lets the caller stop, and every later write becomes
  // a no-op because flush checks the handle.
  explicit Tsv(const std::string &path) : m_f(std::fopen(path.c_str(), "wb")) {
    if (!m_f) std::fprintf(stderr, "bench_db: cannot write %s\n", path.c_str());
  }
  // Writes whatever is still buffered, so rows reach the file only once the object goes out of
  // scope or the buffer passes 1 MiB.
  ~Tsv() {
    flush();
    if (m_f) std::fclose(m_f);
  }
  bool ok() const { return m_f != nullptr; }
  Tsv &f(const std::string &s) { return f(s.c_str()); }
  // Appends the field text as it stands, preceded by a tab unless it is the first field of the
  // row.
  Tsv &f(const char *s) {
    sep();
    m_buf += s;
    return *this;
  }
  Tsv &f(long long n) {
    sep();
    m_buf += std::to_string(n);
    return *this;
  }
  // Writes \N, which LOAD DATA reads as SQL NULL rather than an empty text.
  Tsv &null() {
    sep();
    m_buf += "\\N";
    return *this;
  }
  // Closes the row and starts the next one without a leading tab; the buffer is flushed only
  // between rows, so a file never ends mid-row.
  void end() {
    m_buf += '\n';
    m_first = true;
    if (m_buf.size() > (1 << 20)) flush();
  }

 private:
  void sep() {
    if (!m_first) m_buf += '\t';
    m_first = false;
  }
  void flush() {
    if (m_f && !m_buf.empty()) std::fwrite(m_buf.data(), 1, m_buf.size(), m_f);
    m_buf.clear();
  }
  FILE *m_f;
  std::string m_buf;
  bool m_first = true;
};

// Hour-of-day weights of incoming traffic.
const double HOUR_WEIGHT[24] = {1, 0.6, 0.4, 0.3, 0.3, 0.5, 1, 3, 6, 9, 10, 10,
                                8, 9, 10, 10, 9, 8, 6, 5, 4, 3, 2, 1.5};

// Writes every table for LOAD DATA plus picks.tsv; returns 1 if an output file cannot be opened, 0
// otherwise.
int generate(const std::string &dir, const SiteOptions &o) {
  const std::vector<Company> site = makeSite(o);
  const int C = int(site.size());
  // Call times are laid out backward from this moment, so the log ends at the time of generation.
  const long long now = QDateTime::currentSecsSinceEpoch();
  // Separate seed from makeSite, so the call log stream does not shift company data.
  Rng rng(20260101);

  // Small tables.
  {
    // Small per-company tables, all opened at once and closed together when this block ends.
    Tsv sys(dir + "/cti_system_info.tsv"), grp(dir + "/cti_group_list.tsv"),
        ag(dir + "/cti_agent_list.tsv"), acd(dir + "/cti_acd_group_list.tsv"),
        con(dir + "/tb_buz_contact_info.tsv"), br(dir + "/tb_buz_branch_info.tsv"),
        tel(dir + "/cti_tel_server.tsv"), opt(dir + "/cti_calllog_option.tsv"),
        line(dir + "/cti_agent_line.tsv"), hot(dir + "/ag_agent_hotnumber.tsv"),
        rej(dir + "/tb_reject_list.tsv"), cus(dir + "/tb_buz_customer_info.tsv");
    // Only the first file's handle is checked here.
    if (!sys.ok()) return 1;
    for (int c = 0; c < C; ++c) {
      const Company &k = site[c];
      // One system row per company; the code column ties it to the login and system-info calls,
      // which pass the company code rather than the key.
      sys.f(k.code).f("01").f("P" + std::to_string(1000 + c)).f(0LL).f("").f(k.key).f(k.name).end();
      grp.f(k.key).f("Administrators").f("관리자").f("N").end();
      for (size_t g = 0; g < k.groups.size(); ++g)
        grp.f(k.key).f(k.groups[g]).f("상담" + std::to_string(g + 1) + "팀").f("N").end();
      for (size_t a = 0; a < k.agents.size(); ++a) {
        const Agent &x = k.agents[a];
        // Salt is two 64-bit hashes of (company, agent index) in hex, each left-padded to 16
        // digits, giving 32 characters that are the same on every generation.
        const QByteArray salt =
            QByteArray::number(mix(quint64(c) << 20 | a), 16).rightJustified(16, '0') +
            QByteArray::number(mix(quint64(a) << 24 | c), 16).rightJustified(16, '0');
        // Stored hash is hex SHA-256 of salt followed by the shared password, so rerunning
        // generate reproduces identical credentials.
        const QByteArray hash =
            QCryptographicHash::hash(QByteArray(salt + PASSWORD), QCryptographicHash::Sha256).toHex();
        ag.f(k.key).f(x.id).f(salt.constData()).f(hash.constData()).f(x.name)
            .f(a == 0 ? "administrators" : "agent").f(x.group).f(x.ext).f("N")
            .f(a % 3 == 0 ? "Y" : "N").f(3LL).f("N").f("").f(a % 4 == 0 ? "Y" : "N")
            .f(a % 2 == 0 ? "Y" : "N").f(10LL).f(a == 0 ? 9LL : 1LL).f("Y").f("Y").f("Y").end();
        // One line row per agent extension.
        line.f(k.key).f(x.ext).f(1LL).end();
        // Each agent takes one to all services of the company.
        const size_t take = a == 0 ? k.services.size() : 1 + a % k.services.size();
        for (size_t s = 0; s < take; ++s)
          acd.f(k.key).f(x.id).f(k.services[(a + s) % k.services.size()].exten).end();
        // Three speed-dial numbers per ordinary agent, using customer indexes 7a+1 to 7a+3.
        if (a > 0)
          for (int h = 1; h <= 3; ++h)
            hot.f(k.key).f(x.id).f(h).f(customer(c, long(a) * 7 + h)).f("단축 고객")
                .f(k.services[0].serviceNo).f("").f("2026-01-02 09:00:00").f("2026-01-02 09:00:00")
                .end();
      }
      for (const Service &s : k.services) {
        // One contact row per service; its routing flag matches the service whose branches are
        // written next.
        con.f(k.key).f(s.exten).f(s.dnis).f(s.serviceNo).f(s.name).f("tavi")
            .f(s.routing ? "Y" : "N").f(s.name + " 접수: 고객 정보를 확인하세요.").f(16776960LL)
            .f(s.app ? "1" : "0").end();
        // Only the routing service gets branches: codes 101 to 601, the sixth marked "0"; the
        // customer rows below use code 101, one of these.
        if (s.routing)
          for (int b = 1; b <= 6; ++b)
            br.f(k.key).f(s.exten).f(100LL * b + 1).f(b == 6 ? "0" : "1")
                .f("0" + std::to_string(2345610000LL + b)).f("지점 " + std::to_string(b)).end();
      }
      // Three telephone servers per company, the third with the flag 0 where the others have 1.
      for (int t = 1; t <= 3; ++t)
        tel.f(k.key).f("T0" + std::to_string(t)).f("협력사 " + std::to_string(t)).f(t < 3 ? 1LL : 0LL)
            .end();
      // One call-log option row per company.
      opt.f(k.key).f(10LL).f(60LL).end();
      // A second line row whose extension is the company's "7NN" prefix plus "900", e.g. "701900".
      line.f(k.key).f(k.agents[0].ext.substr(0, 3) + "900").f(1LL).end();
      // One hundred rejected numbers from customer indexes 900000 to 900099, apart from the 0 to
      // 399 range of the customer table.
      for (int i = 0; i < 100; ++i)
        rej.f(k.key).f(customer(c, 900000 + i)).f(k.services[0].digits).f("agent0001").f(1LL)
            .f("N").f("2026-01-02 09:00:00").f("2026-01-02 09:00:00").end();
      // Customer indexes 0 to 399 are the most frequent callers in the log, because call customers
      // are drawn with u² skew toward low indexes.
      for (int i = 0; i < 400; ++i)
        cus.f(k.key).f(k.services.back().exten).f(customer(c, i)).f(customer(c, i)).f("")
            .f("300").f(1LL).f("agent0001").f("2026-01-02 09:00:00").f("N").f(101LL).f("").end();
    }
  }

  // Hour slots of the period, the last day cut at now; calls per slot.
  struct Hour {
    // start is the slot's epoch second, len its length (3600 except the current hour), n the
    // number of calls placed in it.
    long long start, len;
    long long n;
  };
  std::vector<Hour> hours;
  {
    const time_t tnow = time_t(now);
    tm lt{};
    localtime_r(&tnow, &lt);
    lt.tm_hour = lt.tm_min = lt.tm_sec = 0;
    // Local midnight of today; earlier days are taken as 86400 s before it.
    const long long today = mktime(&lt);
    double total = 0;
    std::vector<double> w;
    for (int d = o.days - 1; d >= 0; --d)
      for (int h = 0; h < 24; ++h) {
        const long long s = today - 86400LL * d + 3600LL * h;
        // Stops the current day at the hour that contains now; earlier days never reach this.
        if (s >= now) break;
        // The current hour is cut at now, e.g. at 14:20 the 14:00 slot is 1200 s long and its
        // weight is scaled by 1/3.
        const long long len = std::min<long long>(3600, now - s);
        hours.push_back({s, len, 0});
        w.push_back(HOUR_WEIGHT[h] * double(len) / 3600.0);
        total += w.back();
      }
    long long given = 0;
    for (size_t i = 0; i < hours.size(); ++i) {
      // Floor of each slot's share; the remainder is added below.
      hours[i].n = (long long)(double(o.rows) * w[i] / total);
      given += hours[i].n;
    }
    // Hands the rounding remainder out one call per slot from the newest slot backward, so the
    // total is exactly o.rows; e.g. 10 rows over three equal slots gives 3, 3, 4.
    for (size_t i = 0; given < o.rows; ++given, ++i) hours[hours.size() - 1 - i % hours.size()].n++;
  }

  std::vector<double> compCum(C);
  {
    double cum = 0;
    for (int c = 0; c < C; ++c) compCum[c] = (cum += site[c].weight);
    // Forced to 1.0 so rounding in the sum cannot leave a draw from [0,1) beyond the last entry,
    // which would index past the end.
    compCum[C - 1] = 1.0;
  }
  std::vector<long long> pool(C);
  // Size of each company's customer index range: a quarter of its expected calls, at least 2000;
  // e.g. 5,000,000 rows and weight 0.11 give about 137,000.
  for (int c = 0; c < C; ++c) pool[c] = std::max(2000LL, (long long)(o.rows * site[c].weight / 4));

  QByteArrayList addr;
  // Four addresses, each CP949-encoded and base64-encoded once; call numbers select among them
  // below.
  for (const char *a : ADDRESSES) addr << toCp949(a).toBase64();

  // Picks: per company a few calls of each kind, by reservoir sampling.
  const int K = 8;
  // Pick kinds, in the order KIND_NAME gives their names in picks.tsv.
  enum Kind { RECENT_IN, RECENT_OUT, ANY_IN, APP, KINDS };
  const char *const KIND_NAME[] = {"recent_in", "recent_out", "any_in", "app"};
  struct Pick {
    long long callNo;
    std::string caller, dnis, digits, agent, group;
  };
  // picks[company][kind] keeps up to K calls; seen counts how many calls of that kind were
  // offered.
  std::vector<std::vector<std::vector<Pick>>> picks(C, std::vector<std::vector<Pick>>(KINDS));
  std::vector<std::vector<long long>> seen(C, std::vector<long long>(KINDS, 0));
  // Reservoir sampling: the first K offers fill the list, then the n-th replaces a random slot
  // with probability K/n, so each offered call ends up kept with the same chance whatever its
  // position in the log.
  auto offer = [&](int c, int kind, const Pick &p) {
    long long &n = seen[c][kind];
    ++n;
    auto &v = picks[c][kind];
    if (int(v.size()) < K) {
      v.push_back(p);
    } else {
      const long long j = (long long)(rng.next() % quint64(n));
      if (j < K) v[size_t(j)] = p;
    }
  };

  Tsv log(dir + "/cti_call_log.tsv"), tes(dir + "/tbl_tesmo_join.tsv");
  if (!log.ok() || !tes.ok()) return 1;
  // Four formatters so each of the four time columns keeps its own cached day.
  TimeText tt, tt2, tt3, tt4;
  // Call numbers start above this base and rise with time, since slots are walked oldest first.
  long long callNo = 10000000;
  for (const Hour &sl : hours) {
    for (long long j = 0; j < sl.n; ++j) {
      // The j-th call lands in the j-th of n equal sub-intervals of the slot, at a random place
      // inside it, so times rise through the slot.
      const long long t = sl.start + (long long)((double(j) + rng.unit()) * double(sl.len) / double(sl.n));
      const long long age = now - t;
      const double uc = rng.unit();
      // First company whose cumulative weight reaches the draw; e.g. a draw of 0.05 selects
      // company 0 if its weight is 0.11.
      const int c = int(std::lower_bound(compCum.begin(), compCum.end(), uc) - compCum.begin());
      const Company &k = site[c];
      const double us = rng.unit();
      const size_t si = size_t(std::lower_bound(k.serviceCum.begin(), k.serviceCum.end(), us) -
                               k.serviceCum.begin());
      const Service &sv = k.services[std::min(si, k.services.size() - 1)];
      // Never the administrator at index 0.
      const Agent &ag = k.agents[1 + rng.below(int(k.agents.size()) - 1)];
      const double u = rng.unit();
      // Squaring skews toward low indexes: half of all calls use the lowest quarter of the
      // company's customer range.
      const std::string cust = customer(c, (long long)(double(pool[c]) * u * u));
      const bool inbound = rng.unit() < 0.8;
      const double ur = rng.unit();
      std::string result = "1";
      if (inbound) {
        // Inbound calls under 20 s old get result 9 and, below, no end time; of the rest 8 % get 2
        // and 6 % get 3; outbound calls are always 1.
        if (age < 20) result = "9";
        else if (ur < 0.08) result = "2";
        else if (ur < 0.14) result = "3";
      }
      const bool missed = result == "2" || result == "3";
      const int wait = 3 + rng.below(25), talk = 20 + rng.below(600);
      // An answered call whose ring, wait and talk time have not yet passed is still running, so
      // its end time is written as NULL.
      const bool talking = result == "1" && age < wait + talk + 2;
      const char *detail = "";
      const char *status = "";
      if (missed) {
        const double ud = rng.unit();
        static const char *const CODES[] = {"", "MC0", "MC1", "MC2", "MC3", "MC4"};
        static const char *const LABELS[] = {"접수대기", "접수대기", "처리대기",
                                             "처리완료", "처리중", "처리보류"};
        int code;
        // Missed calls older than a day mostly get MC2 (70 %); newer ones mostly none (50 %). The
        // labels list runs in step with the codes.
        if (age > 86400) code = ud < 0.70 ? 3 : ud < 0.87 ? 0 : ud < 0.92 ? 2 : ud < 0.95 ? 4 : 5;
        else code = ud < 0.5 ? 0 : ud < 0.7 ? 1 : ud < 0.8 ? 2 : ud < 0.95 ? 3 : 4;
        detail = CODES[code];
        status = LABELS[code];
      }
      // Column order must match the LOAD DATA target: number, company, start, ring time (inbound
      // only), answer time (result 1 only), end time.
      log.f(++callNo).f(k.key).f(tt(t));
      if (inbound) log.f(tt2(t + 2)); else log.null();
      if (result == "1") log.f(tt3(t + (inbound ? 2 : 0) + wait)); else log.null();
      if (result == "9" || talking) log.null();
      else log.f(tt4(t + (inbound ? 2 : 0) + wait + (result == "1" ? talk : 0)));
      // For inbound calls the customer is the caller and the service's dialled number the called
      // one; outbound swaps them with the service digits as caller. Result 2 calls carry no agent.
      log.f(inbound ? 1LL : 2LL).f(result).f(detail)
          .f(inbound ? cust : sv.digits).f(inbound ? sv.dnis : cust).f(sv.digits).f(sv.name)
          .f(result == "2" ? "" : ag.id).f(result == "2" ? "" : ag.name).f(ag.group)
          .f("상담" + ag.group.substr(1) + "팀");
      const double um = rng.unit();
      // A quarter of answered calls get a memo; missed calls with code MC2 get the fixed callback
      // memo.
      if (result == "1" && um < 0.25) log.f(MEMOS[rng.below(10)]);
      else if (missed && detail[0] == 'M' && detail[2] == '2') log.f("콜백 완료, 고객 통화함");
      else log.null();
      log.f(status).end();

      // Stored with the same caller and called numbers as the log row, so lookups built from picks
      // find this call.
      const Pick p{callNo, inbound ? cust : sv.digits, inbound ? sv.dnis : cust, sv.digits,
                   ag.id, ag.group};
      // Recent picks are 10 minutes to 6 hours old, so they lie inside the last two days searched
      // by the history calls.
      if (inbound && result == "1" && age < 6 * 3600 && age > 600) offer(c, RECENT_IN, p);
      if (!inbound && age < 6 * 3600 && age > 600) offer(c, RECENT_OUT, p);
      if (inbound && result == "1") offer(c, ANY_IN, p);
      // About 30 % of answered calls on the app service also get an app join row; rng.unit() is
      // drawn only when the earlier conditions hold.
      if (inbound && result == "1" && sv.app && rng.unit() < 0.3) {
        // callNo mod 4 selects the address; its parity selects one of two coordinate pairs.
        const int a = int(callNo % 4);
        tes.f(k.key).f(callNo).f(tt(t + 1)).f(cust).f(sv.dnis).f(a % 2 ? "37.5665" : "37.4979")
            .f(a % 2 ? "126.9780" : "127.0276").f(addr[a].constData()).f(tt2(t)).f("1")
            .f(std::to_string((callNo % 50) * 1000)).f(1LL + callNo % 3).f("1").end();
        offer(c, APP, p);
      }
    }
  }

  // One row per kept pick: company index, kind name, call number, caller, called number, service
  // digits, agent and group, the eight columns loadPicks expects.
  Tsv pk(dir + "/picks.tsv");
  for (int c = 0; c < C; ++c)
    for (int kind = 0; kind < KINDS; ++kind)
      for (const Pick &p : picks[c][kind])
        pk.f(c).f(KIND_NAME[kind]).f(p.callNo).f(p.caller).f(p.dnis).f(p.digits).f(p.agent)
            .f(p.group).end();
  // callNo - base equals the number of rows written, i.e. o.rows.
  std::printf("generated %lld calls of %d companies over %d days\n", callNo - 10000000, C, o.days);
  return 0;
}

// ---------------------------------------------------------------- running

using Params = QList<QPair<QString, QVariant>>;

// label distinguishes cases of the same procedure; run matches calls across samples by position,
// runLoad by label.
struct Call {
  QString label;  // procedure, with the case in brackets
  QString proc;
  Params params;
  bool writes = false;
};

// examined stays -1 when rows were not measured or SHOW STATUS failed.
struct Outcome {
  bool ok = false;
  QString error;
  double ms = 0;
  long long examined = -1, returned = 0;
};

// Builds "CALL proc(:a, :b, ...)" with one named placeholder per parameter, in list order; the
// values are bound separately.
QString callText(const QString &proc, const Params &params) {
  QStringList names;
  for (const auto &p : params) names << ":" + p.first;
  return QStringLiteral("CALL %1(%2)").arg(proc, names.join(", "));
}

// Reads the session counter Rows_read; returns -1 if the query fails or yields no row.
long long rowsRead(qv::db::Connection &conn) {
  qv::db::Query q(conn);
  q.setSql(QStringLiteral("SHOW SESSION STATUS LIKE 'Rows_read'"));
  if (!q.open() || q.rows().isEmpty()) return -1;
  return q.rows().first().integer(QStringLiteral("Value"));
}

// One call as the client makes it: connect, call, read every row, disconnect.
Outcome runOnce(const Call &call, bool measureRows) {
  Outcome out;
  QElapsedTimer t;
  t.start();
  qv::db::Connection conn;
  if (!conn.open(qv::db::DbTarget::forHost(QStringLiteral("127.0.0.1")))) {
    out.error = conn.errorText();
    return out;
  }
  // Connect time is kept apart because the Rows_read query comes next and must not be counted.
  const qint64 connectNs = t.nsecsElapsed();
  const long long before = measureRows ? rowsRead(conn) : 0;
  t.restart();
  qv::db::Query q(conn);
  q.setSql(callText(call.proc, call.params));
  for (const auto &p : call.params) q.bind(p.first, p.second);
  // Writing calls use exec and report affected rows; others open and report the number of rows
  // read.
  out.ok = call.writes ? q.exec() : q.open();
  out.ms = double(connectNs + t.nsecsElapsed()) / 1e6;
  if (!out.ok) {
    out.error = q.errorText();
    return out;
  }
  out.returned = call.writes ? q.affectedRows() : q.rows().size();
  // Difference of the counter before and after the call, on the same session.
  if (measureRows) out.examined = rowsRead(conn) - before;
  return out;
}

// Middle value; for an even count the mean of the two middle ones, e.g. {1, 2, 3, 4} gives 2.5.
// Empty gives 0.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, size_t(std::ceil(p * double(v.size())) - 1));
  return v[i];
}

// One picks.tsv row; every field is kept as text, callers convert the call number with toLongLong.
struct PickRow {
  QString kind, callNo, caller, dnis, digits, agent, group;
};

QString fmt(const QDateTime &t) {
  return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
// Start of the day daysBack days ago; dayStart(1) with dayEnd() spans yesterday and today, the "2
// days" cases.
QString dayStart(int daysBack) {
  return QDate::currentDate().addDays(-daysBack).toString(QStringLiteral("yyyy-MM-dd")) +
         QStringLiteral(" 00:00:00");
}
QString dayEnd() {
  return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59");
}
// The incoming-call popup's business day.
QPair<QString, QString> businessDay() {
  // Days run from 08:00: at 14:00 the range is today 08:00 to 23:59:59, at 03:00 it is yesterday
  // 08:00 to today 07:59:59.
  const QDateTime now = QDateTime::currentDateTime();
  const QDate d = now.date();
  if (now.time() >= QTime(8, 0))
    return {d.toString("yyyy-MM-dd") + " 08:00:00", d.toString("yyyy-MM-dd") + " 23:59:59"};
  return {d.addDays(-1).toString("yyyy-MM-dd") + " 08:00:00",
          d.toString("yyyy-MM-dd") + " 07:59:59"};
}

struct Site {
  std::vector<Company> companies;
  // Index is the company number from picks.tsv; inner key is the kind name.
  std::vector<std::map<QString, std::vector<PickRow>>> picks;  // by company, by kind
  // Cycles through the company's picks of that kind by i; with none it returns a shared empty row,
  // so the lookups built from it carry empty texts and call number 0.
  const PickRow &pick(int c, const char *kind, int i) const {
    static const PickRow none;
    const auto it = picks[c].find(QString::fromLatin1(kind));
    if (it == picks[c].end() || it->second.empty()) return none;
    return it->second[size_t(i) % it->second.size()];
  }
};

QString q8(const std::string &s) {
  return QString::fromStdString(s);
}

// The client's calls for company c (sample i): every procedure, and the
// call-log procedures in the cases the views send.
std::vector<Call> callsFor(const Site &site, int c, int i) {
  const Company &k = site.companies[size_t(c)];
  const QString key = q8(k.key), code = q8(k.code);
  // Agent chosen by i, never the administrator; other is three agent positions further on,
  // wrapping within the non-admin agents.
  const Agent &ag = k.agents[1 + size_t(i * 7) % (k.agents.size() - 1)];
  const Agent &other = k.agents[1 + size_t(i * 7 + 3) % (k.agents.size() - 1)];
  const Service &sv = k.services[size_t(i) % k.services.size()];
  const Service &routing = k.services.back();
  const PickRow &in = site.pick(c, "recent_in", i), &out = site.pick(c, "recent_out", i);
  const PickRow &any = site.pick(c, "any_in", i), &app = site.pick(c, "app", i);
  // Call-log searches use the last 24 hours up to now.
  const QString now = fmt(QDateTime::currentDateTime());
  const QString day = fmt(QDateTime::currentDateTime().addDays(-1));
  const auto bday = businessDay();
  const QString e;  // empty text
  const QVariant nul;
  // Turns (name, value) pairs into Params in the given order, which is also the placeholder order
  // in callText.
  auto P = [](std::initializer_list<std::pair<const char *, QVariant>> l) {
    Params p;
    for (const auto &x : l) p.append({QString::fromLatin1(x.first), x.second});
    return p;
  };
  // Parameter order here is relied on by runLoad, which replaces element 3 (varAgent_id) for the
  // own-calls refresh.
  auto quorvane = [&](const char *label, const QString &agent, const QString &phone,
                      const QString &svc, const QString &type) {
    return Call{QStringLiteral("Belmora_Log_Calldata_result_Quorvane(%1)").arg(label),
                "Belmora_Log_Calldata_result_Quorvane",
                P({{"varServiceStart", day}, {"varServiceEnd", now}, {"varGroup_id", e},
                   {"varAgent_id", agent}, {"varCaller_id", phone}, {"varDnis_id", phone},
                   {"varServiceName", svc}, {"varCon_memo", e}, {"varCall_type", type},
                   {"varAdmin_id", e}, {"varLimit", 200}, {"varComp_id", key}})};
  };
  auto history = [&](const char *label, const QString &from, const QString &group,
                     const QString &agent, const QString &caller, const QString &dnis,
                     const QString &memo) {
    return Call{QStringLiteral("Belmora_Log_Calldata_result(%1)").arg(label),
                "Belmora_Log_Calldata_result",
                P({{"varServiceStart", from}, {"varServiceEnd", dayEnd()}, {"varGroup_id", group},
                   {"varAgent_id", agent}, {"varCaller_id", caller}, {"varDnis_id", dnis},
                   {"varCon_memo", memo}, {"varCall_type", e}, {"varAdmin_id", e},
                   {"varLimit", 200}, {"varComp_id", key}})};
  };
  // Missed-call searches always span yesterday and today.
  auto missed = [&](const char *label, const QString &agent) {
    return Call{QStringLiteral("Belmora_Log_misscall_result(%1)").arg(label),
                "Belmora_Log_misscall_result",
                P({{"varServiceStart", dayStart(1)}, {"varServiceEnd", dayEnd()},
                   {"varGroup_id", e}, {"varAgent_id", agent}, {"varCaller_id", e},
                   {"varDnis_id", e}, {"varAdmin_id", e}, {"varLimit", 200}, {"varComp_id", key}})};
  };
  const QString aid = q8(ag.id);
  // First five characters of a memo, used as a search word that appears in generated memos.
  const QString memoWord = QString::fromUtf8(MEMOS[i % 10]).left(5);
  // Changes every millisecond, so each built list writes values different from the previous run's.
  const QString tag = QString::number(QDateTime::currentMSecsSinceEpoch() % 100000000);
  return {
      {"Belmora_Login_Agent", "Belmora_Login_Agent",
       P({{"varGroup_id", e}, {"varAgent_id", aid}, {"varAgent_Pass", QString::fromLatin1(PASSWORD)},
          {"varD_Yn", "N"}, {"varAdmin_id", aid}, {"varComp_id", code}})},
      {"Belmora_Login_Agent_Inbound_List_Result", "Belmora_Login_Agent_Inbound_List_Result",
       P({{"varAdmin_id", aid}, {"varComp_id", code}})},
      {"Belmora_SystemInfo_result", "Belmora_SystemInfo_result",
       P({{"varSystem_id", "01"}, {"varAdmin_id", e}, {"varComp_id", code}})},
      {"Belmora_List_Agent_result", "Belmora_List_Agent_result",
       P({{"varGroup_id", e}, {"varAgent_id", e}, {"varAdmin_id", nul}, {"varComp_id", key}})},
      {"Belmora_Tel_Server_result", "Belmora_Tel_Server_result",
       P({{"varFlag", 1}, {"varComp_id", key}})},
      {"Belmora_Quorvane_CallLog_Option_result", "Belmora_Quorvane_CallLog_Option_result",
       P({{"varComp_id", key}})},
      {"Belmora_List_AgentGroup_result", "Belmora_List_AgentGroup_result",
       P({{"varGroup_id", e}, {"varGroup_Id_Name", e}, {"varComp_id", key}})},
      {"Belmora_List_Agent_Only_result", "Belmora_List_Agent_Only_result",
       P({{"varGroup_id", q8(ag.group)}, {"varAgent_id", e}, {"varAdmin_id", nul},
          {"varComp_id", key}})},
      {"Belmora_List_Inbound_result", "Belmora_List_Inbound_result",
       P({{"varExten", e}, {"varServiceNo", e}, {"varDnis_id", e}, {"varBizname", e},
          {"varAdmin_id", e}, {"varComp_id", key}})},
      {"Belmora_List_Inbound_Count", "Belmora_List_Inbound_Count",
       P({{"varServiceNo", q8(sv.digits)}, {"varAdmin_id", e}, {"varComp_id", key}})},
      {"Belmora_Setting_Customer_IUD", "Belmora_Setting_Customer_IUD",
       P({{"varIDX", 0}, {"varCti_q_exten", q8(routing.exten)}, {"varCustomer_id", in.caller},
          {"varCustomer_name", in.caller}, {"varCustomer_desc", QString("run " + tag)}, {"varCustomer_type", "300"},
          {"varCall_cnt", 0}, {"varU_user", aid}, {"varU_time", e}, {"varD_yn", "N"},
          {"varCti_branch_code", 101 + i % 2 * 100}, {"varCustomer_hash", e}, {"varAdmin_id", e},
          {"varComp_id", key}, {"varFlag", 0}}),
       true},
      {"Belmora_List_TesmoJoin_Agent_result", "Belmora_List_TesmoJoin_Agent_result",
       P({{"varCallNo", app.callNo.toLongLong()}, {"varComp_id", key}})},
      {"Belmora_Log_Calldata_RingPopup_Update", "Belmora_Log_Calldata_RingPopup_Update",
       P({{"varCall_No", in.callNo.toLongLong()},
          {"varCon_memo", QString(QString::fromUtf8(MEMOS[i % 10]) + " #" + tag)},
          {"varAdmin_id", e}, {"varComp_id", key}}),
       true},
      {"Belmora_Cloud_CTI_AgentLINE_result", "Belmora_Cloud_CTI_AgentLINE_result",
       P({{"varInAcount", q8(ag.ext)}, {"varInExten", q8(other.ext)}})},
      {"Belmora_Setting_Agent_BlackList_Insert", "Belmora_Setting_Agent_BlackList_Insert",
       P({{"varAni_Num", QString("0107" + tag.right(7))}, {"varDNIS_Num", q8(sv.digits)},
          {"varAgent_id", aid}, {"varComp_id", key}}),
       true},
      quorvane("all calls", e, e, e, e),
      quorvane("own calls", aid, e, e, e),
      quorvane("inbound", e, e, e, "1"),
      quorvane("customer number", e, in.caller, e, e),
      quorvane("last 4 digits", e, in.caller.right(4), e, e),
      quorvane("service number", e, e, q8(sv.digits), e),
      {"Belmora_List_Inbound_Only_result", "Belmora_List_Inbound_Only_result",
       P({{"varDnis_id", q8(sv.dnis)}, {"varAdmin_id", e}, {"varComp_id", key}})},
      {"Belmora_Log_Calldata_RingPopup_result", "Belmora_Log_Calldata_RingPopup_result",
       P({{"varServiceStart", bday.first}, {"varServiceEnd", bday.second}, {"varGroup_id", e},
          {"varAgent_id", e}, {"varCaller_id", in.caller}, {"varDnis_id", in.caller},
          {"varCon_memo", e}, {"varCall_type", e}, {"varAdmin_id", e}, {"varLimit", 0},
          {"varComp_id", key}})},
      {"Belmora_List_Administrators_Authority_result",
       "Belmora_List_Administrators_Authority_result",
       P({{"varServiceNo", e}, {"varBizname", e}, {"varAdmin_id", e}, {"varComp_id", key}})},
      {"Belmora_List_Agent_Hotnumber_result", "Belmora_List_Agent_Hotnumber_result",
       P({{"varAgent_id", aid}, {"varComp_id", key}})},
      {"Belmora_List_Agent_Hotnumber_SIU", "Belmora_List_Agent_Hotnumber_SIU",
       P({{"varAgent_id", aid}, {"varHotkey", 1 + i % 9}, {"varPhoneNo", QString("010" + tag)},
          {"varName", QString::fromUtf8("고객")}, {"varCallback", q8(sv.serviceNo)},
          {"varEtc", e}, {"varAdmin_id", e}, {"varComp_id", key}}),
       true},
      {"Belmora_Setting_Customer_Branch_Result", "Belmora_Setting_Customer_Branch_Result",
       P({{"varExten", q8(routing.exten)}, {"varBranch_valid", "1"}, {"varAdmin_id", e},
          {"varComp_id", key}})},
      history("2 days", dayStart(1), e, e, e, e, e),
      history("group, 2 days", dayStart(1), q8(ag.group), e, e, e, e),
      history("own calls, 2 days", dayStart(1), e, aid, e, e, e),
      history("own calls, 25 days", dayStart(25), e, aid, e, e, e),
      history("caller, 25 days", dayStart(25), e, e, any.caller, e, e),
      history("called number, 25 days", dayStart(25), e, e, e, out.dnis, e),
      history("service number, 2 days", dayStart(1), e, e, e, q8(sv.digits), e),
      history("last 4 digits, 2 days", dayStart(1), e, e, any.caller.right(4), e, e),
      history("memo, 2 days", dayStart(1), e, e, e, e, memoWord),
      missed("2 days", e),
      missed("own calls, 2 days", aid),
  };
}

// Fills site.picks from picks.tsv; lines with fewer than eight fields or a company index outside
// the current site are skipped. Returns false only when the file cannot be opened.
bool loadPicks(const QString &path, Site &site) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  // Sized to the companies makeSite built, so run must use the same company count as generate.
  site.picks.assign(site.companies.size(), {});
  while (!f.atEnd()) {
    const QList<QByteArray> x = f.readLine().trimmed().split('\t');
    if (x.size() < 8) continue;
    const int c = x[0].toInt();
    if (c < 0 || size_t(c) >= site.companies.size()) continue;
    site.picks[size_t(c)][QString::fromLatin1(x[1])].push_back(
        {QString::fromLatin1(x[1]), QString::fromLatin1(x[2]), QString::fromLatin1(x[3]),
         QString::fromLatin1(x[4]), QString::fromLatin1(x[5]), QString::fromLatin1(x[6]),
         QString::fromLatin1(x[7])});
  }
  return true;
}

// CPU seconds the server process has used.
double serverCpu(const QString &dbDir) {
  QFile pidFile(dbDir + QStringLiteral("/mariadbd.pid"));
  if (!pidFile.open(QIODevice::ReadOnly)) return -1;
  const QByteArray pid = pidFile.readAll().trimmed();
  QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
  if (!stat.open(QIODevice::ReadOnly)) return -1;
  const QByteArray s = stat.readAll();
  // The command name in parentheses may contain spaces, so fields are split after the last ')';
  // f[11] and f[12] are then the user and system CPU ticks.
  const QList<QByteArray> f = s.mid(s.lastIndexOf(')') + 2).split(' ');
  if (f.size() < 13) return -1;
  // Ticks divided by clock ticks per second give seconds.
  return double(f[11].toLongLong() + f[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// Latencies in milliseconds of successful refreshes and popups; errors counts failed jobs,
// firstError keeps only the first message.
struct Load {
  std::vector<double> refresh, popup;
  int errors = 0;
  QString firstError;
};

// N agents over T seconds: each refreshes its customer log every 10 s (all
// calls, or only its own), and answers calls at the site's rate: the popup
// looks up the service and the caller's calls of the business day.
Load runLoad(const Site &site, int agents, int seconds, bool ownCalls, int workers) {
  struct Agent1 {
    int c;
    int a;
  };
  std::vector<Agent1> online;
  {
    // Number of non-admin agents, which caps how many can be online.
    int total = 0;
    for (const Company &k : site.companies) total += int(k.agents.size()) - 1;
    Rng r(99);
    std::vector<std::pair<int, int>> all;
    for (size_t c = 0; c < site.companies.size(); ++c)
      for (size_t a = 1; a < site.companies[c].agents.size(); ++a) all.push_back({int(c), int(a)});
    // Fisher–Yates shuffle with a fixed seed, so the same agents go online on every run for the
    // same site and count.
    for (size_t i = 0; i < all.size(); ++i) std::swap(all[i], all[i + size_t(r.below(int(all.size() - i)))]);
    for (int i = 0; i < agents && i < total; ++i) online.push_back({all[size_t(i)].first, all[size_t(i)].second});
  }
  // 100 calls per agent in a 10-hour day, at the busiest hour's rate.
  const double popupPerAgentPerS = 100.0 / 36000.0 * 1.5;
  struct Job {
    double at;  // seconds from start
    bool popup;
    int agent;
    bool operator>(const Job &o) const { return at > o.at; }
  };
  std::vector<Job> jobs;
  Rng r(4242);
  for (size_t i = 0; i < online.size(); ++i) {
    // Refreshes every 10 s from a random phase in the first 10 s, so agents do not all refresh at
    // once.
    for (double t = r.unit() * 10.0; t < seconds; t += 10.0) jobs.push_back({t, false, int(i)});
    // Exponential gaps give a Poisson arrival stream; 1 − u is in (0, 1], so the log is finite.
    for (double t = -std::log(1 - r.unit()) / popupPerAgentPerS; t < seconds;
         t += -std::log(1 - r.unit()) / popupPerAgentPerS)
      jobs.push_back({t, true, int(i)});
  }
  // Workers take jobs by index, so sorting makes them start in due order.
  std::sort(jobs.begin(), jobs.end(), [](const Job &a, const Job &b) { return a.at < b.at; });

  Load load;
  std::mutex m;
  std::atomic<size_t> next{0};
  const auto start = std::chrono::steady_clock::now();
  const QString e;
  auto worker = [&] {
    for (;;) {
      // Atomic counter hands each job to exactly one worker.
      const size_t j = next++;
      if (j >= jobs.size()) return;
      const Job job = jobs[j];
      // Sleeping until the due time keeps the schedule even when jobs finish early; a late worker
      // starts immediately.
      const auto due = start + std::chrono::microseconds(qint64(job.at * 1e6));
      std::this_thread::sleep_until(due);
      const Agent1 &who = online[size_t(job.agent)];
      const Company &k = site.companies[size_t(who.c)];
      const Agent &ag = k.agents[size_t(who.a)];
      const QString key = q8(k.key);
      bool ok = true;
      QString err;
      qv::db::Connection conn;
      if (!conn.open(qv::db::DbTarget::forHost(QStringLiteral("127.0.0.1")))) {
        ok = false;
        err = conn.errorText();
      } else if (!job.popup) {
        qv::db::Query q(conn);
        // Builds the agent's full call list only to take the matching call-log case; job.agent is
        // used as the sample number.
        const std::vector<Call> calls = callsFor(site, who.c, job.agent);
        for (const Call &c : calls)
          if (c.label == (ownCalls ? QStringLiteral("Belmora_Log_Calldata_result_Quorvane(own calls)")
                                   : QStringLiteral("Belmora_Log_Calldata_result_Quorvane(all calls)"))) {
            Params p = c.params;
            // Index 3 is varAgent_id in the quorvane list; it is set to the online agent's own id.
            if (ownCalls) p[3].second = q8(ag.id);
            q.setSql(callText(c.proc, p));
            for (const auto &x : p) q.bind(x.first, x.second);
            ok = q.open();
            if (!ok) err = q.errorText();
          }
      } else {
        // The popup looks up the service by its dialled number, then the caller's calls in the
        // business day, on one connection.
        const PickRow &in = site.pick(who.c, "recent_in", job.agent);
        const Service &sv = k.services[size_t(job.agent) % k.services.size()];
        const auto bday = businessDay();
        qv::db::Query q(conn);
        q.setSql(QStringLiteral("Call Belmora_List_Inbound_Only_result(:varDnis_id, :varAdmin_id, :varComp_id )"));
        q.bind("varDnis_id", q8(sv.dnis));
        q.bind("varAdmin_id", e);
        q.bind("varComp_id", key);
        ok = q.open();
        if (ok) {
          q.setSql(QStringLiteral(
              "Call Belmora_Log_Calldata_RingPopup_result(:varServiceStart, :varServiceEnd, "
              ":varGroup_id, :varAgent_id, :varCaller_id, :varDnis_id, :varCon_memo, "
              ":varCall_type, :varAdmin_id, :varLimit, :varComp_id )"));
          // Parameters the popup leaves empty; varLimit 0 is passed as in the client's popup call.
          for (const char *n : {"varGroup_id", "varAgent_id", "varCon_memo", "varCall_type", "varAdmin_id"})
            q.bind(QString::fromLatin1(n), e);
          q.bind("varServiceStart", bday.first);
          q.bind("varServiceEnd", bday.second);
          q.bind("varCaller_id", in.caller);
          q.bind("varDnis_id", in.caller);
          q.bind("varLimit", 0);
          q.bind("varComp_id", key);
          ok = q.open();
        }
        if (!ok) err = q.errorText();
      }
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - due).count();
      // Results from all workers go into the one Load under this lock.
      std::lock_guard<std::mutex> lock(m);
      if (!ok) {
        if (load.errors++ == 0) load.firstError = err;
      } else {
        (job.popup ? load.popup : load.refresh).push_back(ms);
      }
    }
  };
  std::vector<std::thread> pool;
  // 24 workers at most run jobs at once; more concurrent jobs wait and their wait counts in
  // latency.
  for (int i = 0; i < workers; ++i) pool.emplace_back(worker);
  for (auto &t : pool) t.join();
  return load;
}

// Returns 1 if picks are missing or a restart fails, 2 if any procedure or load run reported an
// error, 0 otherwise.
int run(const QString &dir, const SiteOptions &o, int samples, const QStringList &restart,
        int loadSeconds, int agentsOnline, const QString &only) {
  Site site;
  site.companies = makeSite(o);
  if (!loadPicks(dir + "/picks.tsv", site)) {
    std::fprintf(stderr, "bench_db: no %s/picks.tsv\n", qPrintable(dir));
    return 1;
  }
  // Sample s uses company s, so there can be no more samples than companies.
  samples = std::min<int>(samples, int(site.companies.size()));
  // Labels and the number of calls come from this list; the per-sample lists are built in the same
  // order.
  const std::vector<Call> proto = callsFor(site, 0, 0);
  double worstWarm = 0, worstCold = 0;
  QString worstWarmLabel, worstColdLabel;
  int failures = 0;
  for (size_t p = 0; p < proto.size(); ++p) {
    // --only keeps procedures whose label contains the text.
    if (!only.isEmpty() && !proto[p].label.contains(only)) continue;
    if (!restart.isEmpty()) {
      QProcess proc;
      proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
      // The command runs without a shell; a run over 180 s or a nonzero exit stops the whole
      // benchmark.
      proc.start(restart.first(), restart.mid(1));
      if (!proc.waitForFinished(180000) || proc.exitCode() != 0) {
        std::fprintf(stderr, "bench_db: restarting the server failed\n");
        return 1;
      }
    }
    std::vector<double> cold, warm, examined, returned;
    QString error;
    // Pass 0 is cold and measures time only; pass 1 repeats the same samples warm and also records
    // rows examined and returned.
    for (int pass = 0; pass < 2; ++pass)
      for (int s = 0; s < samples; ++s) {
        // Built again for the warm pass, so that writers write new values.
        const Call c = callsFor(site, s, s)[p];
        const Outcome r = runOnce(c, pass == 1);
        // A failed sample is left out of the medians; only its first error is printed and the
        // procedure counts one failure.
        if (!r.ok) {
          if (error.isEmpty()) error = r.error;
          continue;
        }
        (pass == 0 ? cold : warm).push_back(r.ms);
        if (pass == 1) {
          examined.push_back(double(r.examined));
          returned.push_back(double(r.returned));
        }
        if (pass == 0 && r.ms > worstCold) worstCold = r.ms, worstColdLabel = c.label;
        if (pass == 1 && r.ms > worstWarm) worstWarm = r.ms, worstWarmLabel = c.label;
      }
    std::printf("%s: rows_examined=%.0f rows_returned=%.0f warm_ms=%.1f cold_ms=%.1f\n",
                qPrintable(proto[p].label), median(examined), median(returned), median(warm),
                median(cold));
    if (!error.isEmpty()) {
      ++failures;
      std::printf("  FAILED: %s\n", qPrintable(error));
    }
    std::fflush(stdout);
  }
  // Skipped when --only matched nothing.
  if (only.isEmpty() || !worstWarmLabel.isEmpty())
    std::printf("slowest single call: warm %.1f ms (%s), cold %.1f ms (%s)\n", worstWarm,
                qPrintable(worstWarmLabel), worstCold, qPrintable(worstColdLabel));

  const QString dbDir = qEnvironmentVariable("QV_DB_DIR");
  // A site's server has been running for hours: the last restart's empty
  // buffer pool is filled by 10 s of the same load, not counted.
  if (loadSeconds > 0) runLoad(site, agentsOnline, 10, false, 24);
  // Runs the load twice: first every agent refreshes all calls, then every agent only its own.
  for (int own = 0; loadSeconds > 0 && own < 2; ++own) {
    const double cpu0 = serverCpu(dbDir);
    QElapsedTimer wall;
    wall.start();
    const Load l = runLoad(site, agentsOnline, loadSeconds, own == 1, 24);
    // CPU seconds used divided by wall seconds, as a percentage of one core; e.g. 3 s CPU over 30
    // s is 10 %.
    const double cpu = (serverCpu(dbDir) - cpu0) / (double(wall.nsecsElapsed()) / 1e9) * 100.0;
    std::printf("LOAD %d agents (%s), %d s: refresh p50=%.1f ms p99=%.1f ms (%zu), popup "
                "p50=%.1f ms p99=%.1f ms (%zu), errors %d, server CPU %.0f %% of one core\n",
                agentsOnline, own ? "every agent on own calls" : "client defaults", loadSeconds,
                percentile(l.refresh, 0.5), percentile(l.refresh, 0.99), l.refresh.size(),
                percentile(l.popup, 0.5), percentile(l.popup, 0.99), l.popup.size(), l.errors, cpu);
    if (l.errors) std::printf("  first error: %s\n", qPrintable(l.firstError));
    std::fflush(stdout);
    failures += l.errors ? 1 : 0;
  }
  return failures ? 2 : 0;
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  // Initialised before any thread opens a connection, as the client library needs in a threaded
  // program; mysql_library_end pairs with it before exit.
  mysql_library_init(0, nullptr, nullptr);
  const QStringList args = app.arguments();
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: bench_db generate|run --dir DIR [options]\n");
    return 2;
  }
  SiteOptions o;
  QString dir, only;
  int samples = 20, loadSeconds = 30, agentsOnline = 500;
  QStringList restart;
  // Options start after the command word; each takes the next argument as its value.
  for (int i = 2; i < args.size(); ++i) {
    const QString a = args[i];
    const QString v = i + 1 < args.size() ? args[i + 1] : QString();
    if (a == "--dir") dir = v, ++i;
    else if (a == "--rows") o.rows = v.toLongLong(), ++i;
    else if (a == "--days") o.days = v.toInt(), ++i;
    else if (a == "--companies") o.companies = v.toInt(), ++i;
    else if (a == "--agents") o.agents = v.toInt(), ++i;
    else if (a == "--samples") samples = v.toInt(), ++i;
    else if (a == "--load-seconds") loadSeconds = v.toInt(), ++i;
    else if (a == "--agents-online") agentsOnline = v.toInt(), ++i;
    else if (a == "--only") only = v, ++i;
    else if (a == "--restart") {
      // Everything after --restart is the restart command and its arguments, so it must be the
      // last option.
      restart = args.mid(i + 1);
      break;
    } else {
      std::fprintf(stderr, "bench_db: unknown option %s\n", qPrintable(a));
      return 2;
    }
  }
  // Also rejects --rows, --days, --companies or --samples given as zero, negative or non-numeric
  // text.
  if (dir.isEmpty() || o.rows <= 0 || o.days <= 0 || o.companies <= 0 || samples <= 0) {
    std::fprintf(stderr, "bench_db: bad options\n");
    return 2;
  }
  // An unknown command falls through with 2, like the usage errors.
  int rc = 2;
  if (args[1] == "generate") rc = generate(dir.toStdString(), o);
  else if (args[1] == "run") rc = run(dir, o, samples, restart, loadSeconds, agentsOnline, only);
  mysql_library_end();
  return rc;
}
