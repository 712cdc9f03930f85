/*
 * Holds the agent's inbound services and shares them across threads. TMyCollection owns its items
 * through unique_ptr in login order and searches them linearly by dialled number, service number
 * or last four digits. ServiceDirectory keeps the current collection as a shared_ptr to const
 * under a mutex. A login builds a complete collection and swaps it in with publish. Readers take a
 * snapshot that stays valid after a later swap.
 */
#include "data/uUserClass.h"

namespace qv {

void TMyCollectionItem::AssignParameter(const QString &Dns, const QString &DnisNo,
                                        const QString &ServiceNo, const QString &ServiceName,
                                        const QString &CIDServer, const QString &DBRoutingYN,
                                        const QString &Guidance, int CellColors,
                                        const QString &Apple_Link, const QString &DnisNo_Four) {
  SetDns(Dns);
  SetDnisNo(DnisNo);
  SetServiceNo(ServiceNo);
  SetServiceName(ServiceName);
  SetCIDServer(CIDServer);
  SetDBRoutingYN(DBRoutingYN);
  SetGuidance(Guidance);
  SetCellColors(CellColors);
  SetApple_Link(Apple_Link);
  SetDnisNo_Four(DnisNo_Four);
}

// The item is owned by the vector's unique_ptr. The returned pointer stays valid for the
// collection's lifetime even when later appends reallocate the vector.
TMyCollectionItem *TMyCollection::Add() {
  m_items.push_back(std::make_unique<TMyCollectionItem>());
  return m_items.back().get();
}

void TMyCollection::AddParameter(const QString &Dns, const QString &DnisNo,
                                 const QString &ServiceNo, const QString &ServiceName,
                                 const QString &CIDServer, const QString &DBRoutingYN,
                                 const QString &Guidance, int CellColors, const QString &Apple_Link,
                                 const QString &DnisNo_Four) {
  Add()->AssignParameter(Dns, DnisNo, ServiceNo, ServiceName, CIDServer, DBRoutingYN, Guidance,
                         CellColors, Apple_Link, DnisNo_Four);
}

const TMyCollectionItem *TMyCollection::GetItem(int index) const {
  // Negative or too-large indexes return nullptr instead of reaching into the vector.
  if (index < 0 || index >= Count()) return nullptr;
  return m_items[static_cast<size_t>(index)].get();
}

void TMyCollection::SetItem(int index, const TMyCollectionItem &value) {
  // Out-of-range indexes are ignored. Otherwise the value is copy-assigned into the existing item,
  // so pointers to that item stay valid.
  if (index < 0 || index >= Count()) return;
  *m_items[static_cast<size_t>(index)] = value;
}

namespace {
// `get` is a pointer to a const getter of TMyCollectionItem. The scan runs in order and returns
// the first equal index, so with duplicate keys the earliest item wins; no match gives -1.
template <typename Get>
int firstMatch(const std::vector<std::unique_ptr<TMyCollectionItem>> &items, const QString &key,
               Get get) {
  for (size_t i = 0; i < items.size(); ++i)
    if ((items[i].get()->*get)() == key) return static_cast<int>(i);
  return -1;
}
}  // namespace

int TMyCollection::IndexOf(const QString &dnisNo) const {
  return firstMatch(m_items, dnisNo, &TMyCollectionItem::DnisNo);
}

int TMyCollection::IndexOf_SVCNo(const QString &serviceNo) const {
  return firstMatch(m_items, serviceNo, &TMyCollectionItem::ServiceNo);
}

int TMyCollection::IndexOf_DnisNo_Four(const QString &four) const {
  return firstMatch(m_items, four, &TMyCollectionItem::DnisNo_Four);
}

// Starts with an empty collection, so snapshot() never returns a null pointer.
ServiceDirectory::ServiceDirectory() : m_current(std::make_shared<const TMyCollection>()) {}

// The shared_ptr is copied under the lock; the caller's copy keeps that collection alive even
// after publish replaces it.
std::shared_ptr<const TMyCollection> ServiceDirectory::snapshot() const {
  QMutexLocker lock(&m_lock);
  return m_current;
}

void ServiceDirectory::publish(std::shared_ptr<const TMyCollection> directory) {
  // A null argument is replaced by an empty collection, keeping m_current non-null.
  if (!directory) directory = std::make_shared<const TMyCollection>();
  std::shared_ptr<const TMyCollection> old;
  {
    QMutexLocker lock(&m_lock);
    // The old collection is moved out under the lock so that, if this was its last owner, it is
    // destroyed after the lock is released.
    old = std::move(m_current);
    m_current = std::move(directory);
  }
  // `old` is freed here, outside the lock (or later by its last reader).
}

void ServiceDirectory::renew() {
  publish(std::make_shared<const TMyCollection>());
}

ServiceDirectory &serviceDirectory() {
  static ServiceDirectory dir;
  return dir;
}

}  // namespace qv
