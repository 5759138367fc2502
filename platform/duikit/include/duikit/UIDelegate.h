// Delegates: a member function bound to its object, called when a control's event source fires.
#pragma once

#include "UIDefine.h"

#include <memory>
#include <vector>

namespace DUIKIT_NAMESPACE {

// A bound call with an optional notification type filter; copied into the event source that keeps it.
class DUIKIT_API CDelegateBase {
 public:
  CDelegateBase(void* pObject, LPCTSTR pstrType, WPARAM wParam, LPARAM lParam);
  virtual ~CDelegateBase();
  virtual CDelegateBase* Copy() const = 0;

  // Calls the bound function when the filter is empty or equals msg.sType; otherwise answers true.
  bool operator()(TNotifyUI* pMsg);

  void* GetTarget() const;
  LPCTSTR GetType() const;

 protected:
  virtual bool Invoke(TNotifyUI* pMsg, WPARAM wParam, LPARAM lParam) = 0;

 private:
  void* m_pObject;
  CDuiString m_sType;
  WPARAM m_wParam;
  LPARAM m_lParam;
};

template <class O, class T>
class CDelegate : public CDelegateBase {
 public:
  typedef bool (T::*Fn)(TNotifyUI* pMsg, WPARAM wParam, LPARAM lParam);

  CDelegate(O* pObject, Fn pFn, LPCTSTR pstrType = _T(""), WPARAM wParam = 0, LPARAM lParam = 0)
      : CDelegateBase(pObject, pstrType, wParam, lParam), m_pFn(pFn) {}
  CDelegateBase* Copy() const override { return new CDelegate(*this); }

 protected:
  bool Invoke(TNotifyUI* pMsg, WPARAM wParam, LPARAM lParam) override {
    return (static_cast<O*>(GetTarget())->*m_pFn)(pMsg, wParam, lParam);
  }

 private:
  Fn m_pFn;
};

template <class O, class T>
CDelegate<O, T> MakeDelegate(O* pObject, bool (T::*pFn)(TNotifyUI*, WPARAM, LPARAM), LPCTSTR pstrType = _T(""),
                             WPARAM wParam = 0, LPARAM lParam = 0) {
  return CDelegate<O, T>(pObject, pFn, pstrType, wParam, lParam);
}

// The delegates of one control's notifications, in the order they were added; lives in the control.
class DUIKIT_API CEventSource {
 public:
  CEventSource();
  ~CEventSource();
  CEventSource(const CEventSource&) = delete;
  CEventSource& operator=(const CEventSource&) = delete;

  void operator+=(const CDelegateBase& d);
  bool IsEmpty() const;
  // Calls every delegate in order; the first that answers false stops the notification (result false).
  bool operator()(TNotifyUI* pMsg);

 private:
  std::vector<std::unique_ptr<CDelegateBase>> m_delegates;
};

}  // namespace DUIKIT_NAMESPACE
