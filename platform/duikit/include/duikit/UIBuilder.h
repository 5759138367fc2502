// The dialog builder: turns a skin's XML into a tree of controls for a paint manager.
#pragma once

#include "UIControl.h"

namespace DUIKIT_NAMESPACE {

class CPaintManagerUI;

// Answers the tags the kit does not know; the result belongs to the tree being built. Null skips the tag.
class IDialogBuilderCallback {
 public:
  virtual CControlUI* CreateControl(LPCTSTR pstrClass) = 0;
};

// Used on the UI thread for one build at a time.
class DUIKIT_API CDialogBuilder {
 public:
  // xml: a skin file (read like every skin file: from the process-wide archive when set, else from the resource
  // path), an XML text starting with '<', or with a resource type, a resource of that type in the resource
  // module. The Window element's attributes, Font and Default elements go to pManager; its first control
  // element becomes the root, which is returned (null on any failure). pParent, when given, receives the root.
  CControlUI* Create(STRINGorID xml, LPCTSTR type = NULL, IDialogBuilderCallback* pCallback = NULL,
                     CPaintManagerUI* pManager = NULL, CControlUI* pParent = NULL);
};

}  // namespace DUIKIT_NAMESPACE
