/*
 * Delegates pass only notifications of their own type on to a bound callback. An event source
 * keeps its own copies of delegates and calls them in order until one of them returns false.
 */
#include "duikit/UIDelegate.h"

namespace DUIKIT_NAMESPACE {

CDelegateBase::CDelegateBase(void* pObject, LPCTSTR pstrType, WPARAM wParam, LPARAM lParam)
    : m_pObject(pObject), m_sType(pstrType), m_wParam(wParam), m_lParam(lParam) {}

CDelegateBase::~CDelegateBase() = default;

bool CDelegateBase::operator()(TNotifyUI* pMsg) {
  // An empty type accepts every message. On a type mismatch or a null message the delegate is
  // skipped but still returns true, so the chain goes on.
  if (!m_sType.IsEmpty() && (!pMsg || pMsg->sType != m_sType.GetData())) return true;
  return Invoke(pMsg, m_wParam, m_lParam);
}

void* CDelegateBase::GetTarget() const { return m_pObject; }

LPCTSTR CDelegateBase::GetType() const { return m_sType.GetData(); }

CEventSource::CEventSource() = default;

CEventSource::~CEventSource() = default;

void CEventSource::operator+=(const CDelegateBase& d) { m_delegates.emplace_back(d.Copy()); }

bool CEventSource::IsEmpty() const { return m_delegates.empty(); }

bool CEventSource::operator()(TNotifyUI* pMsg) {
  // By index: a delegate may add another while it runs.
  for (size_t i = 0; i < m_delegates.size(); ++i) {
    if (!(*m_delegates[i])(pMsg)) return false;
  }
  return true;
}

}  // namespace DUIKIT_NAMESPACE
