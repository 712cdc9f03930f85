#pragma once
// The service directory: the inbound services of the logged-in agent,
// searched by dialled number, service number or the number's last four
// digits. Items keep the order of the login's rows.
//
// The console's one directory sits behind ServiceDirectory: a login builds a
// new collection and publishes it whole; readers on other threads (the
// telephony socket client) take a snapshot, so they never see one half-built.
#include <QMutex>
#include <QString>
#include <memory>
#include <vector>

namespace qv {

class TMyCollectionItem {
 public:
  QString Dns() const { return FDns; }
  QString DnisNo() const { return FDnisNo; }
  QString DnisNo_Four() const { return FDnisNo_Four; }
  QString ServiceNo() const { return FServiceNo; }
  QString ServiceName() const { return FServiceName; }
  QString CIDServer() const { return FCIDServer; }
  QString DBRoutingYN() const { return FDBRoutingYN; }
  QString Guidance() const { return FGuidance; }
  int CellColors() const { return FCellColors; }
  QString Apple_Link() const { return FApple_Link; }

  void SetDns(const QString &v) { FDns = v; }
  void SetDnisNo(const QString &v) { FDnisNo = v; }
  void SetDnisNo_Four(const QString &v) { FDnisNo_Four = v; }
  void SetServiceNo(const QString &v) { FServiceNo = v; }
  void SetServiceName(const QString &v) { FServiceName = v; }
  void SetCIDServer(const QString &v) { FCIDServer = v; }
  void SetDBRoutingYN(const QString &v) { FDBRoutingYN = v; }
  void SetGuidance(const QString &v) { FGuidance = v; }
  void SetCellColors(int v) { FCellColors = v; }
  void SetApple_Link(const QString &v) { FApple_Link = v; }

  void AssignParameter(const QString &Dns, const QString &DnisNo, const QString &ServiceNo,
                       const QString &ServiceName, const QString &CIDServer,
                       const QString &DBRoutingYN, const QString &Guidance, int CellColors,
                       const QString &Apple_Link, const QString &DnisNo_Four);

 private:
  QString FDns, FDnisNo, FDnisNo_Four, FServiceNo, FServiceName, FCIDServer, FDBRoutingYN,
      FGuidance, FApple_Link;
  int FCellColors = 0;
};

class TMyCollection {
 public:
  TMyCollection() = default;
  TMyCollection(const TMyCollection &) = delete;
  TMyCollection &operator=(const TMyCollection &) = delete;

  // A new item appended at the end; the collection owns it.
  TMyCollectionItem *Add();
  void AddParameter(const QString &Dns, const QString &DnisNo, const QString &ServiceNo,
                    const QString &ServiceName, const QString &CIDServer,
                    const QString &DBRoutingYN, const QString &Guidance, int CellColors,
                    const QString &Apple_Link, const QString &DnisNo_Four);
  // 0-based; nullptr outside the list. Read-only: a published directory is
  // shared by threads; SetItem is the one way to change an item.
  const TMyCollectionItem *GetItem(int index) const;
  void SetItem(int index, const TMyCollectionItem &value);
  int Count() const { return static_cast<int>(m_items.size()); }

  // Index of the first item whose property equals the key exactly, -1 if none.
  int IndexOf(const QString &dnisNo) const;
  int IndexOf_SVCNo(const QString &serviceNo) const;
  int IndexOf_DnisNo_Four(const QString &four) const;

 private:
  std::vector<std::unique_ptr<TMyCollectionItem>> m_items;
};

// The console's current directory. Thread-safe; snapshots stay valid after a
// later login replaces the directory.
class ServiceDirectory {
 public:
  ServiceDirectory();
  std::shared_ptr<const TMyCollection> snapshot() const;
  void publish(std::shared_ptr<const TMyCollection> directory);
  // A new, empty directory (console start-up, start of every login).
  void renew();
  // Releases it: searches then find nothing (logout).
  void release() { renew(); }

 private:
  mutable QMutex m_lock;
  std::shared_ptr<const TMyCollection> m_current;
};

// The one directory of the console.
ServiceDirectory &serviceDirectory();

}  // namespace qv
