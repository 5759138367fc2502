/*
 * Turns skin XML into a tree of controls. Create gets the text from a module resource, an inline
 * string or a skin file, then parses it with tinyxml2. For a Window root, it applies window
 * attributes, fonts and default attribute lists to the paint manager, then picks the first other
 * child element as the control root. BuildControl makes each control from the tag table or the
 * callback, applies the manager's defaults and then the element's own attributes, and recurses
 * into child elements only when the control is a container.
 */
#include "duikit/UIBuilder.h"

#include "Attributes.h"
#include "SkinResources.h"
#include "duikit/UIContainer.h"
#include "duikit/UILabel.h"
#include "duikit/UIManager.h"
#include "duikit/UIMenu.h"

#include <tinyxml2.h>

namespace DUIKIT_NAMESPACE {

namespace {

using tinyxml2::XMLElement;

template <class T>
CControlUI* Make() {
  return new T;
}

// Pairs a skin tag with a function that allocates the control. The caller owns the control that is
// returned.
struct ControlFactory {
  LPCTSTR tag;
  CControlUI* (*make)();
};

// The tags the kit builds itself; any other goes to the builder's callback.
const ControlFactory kFactories[] = {
    {_T("Control"), Make<CControlUI>},
    {_T("Container"), Make<CContainerUI>},
    {_T("VerticalLayout"), Make<CVerticalLayoutUI>},
    {_T("HorizontalLayout"), Make<CHorizontalLayoutUI>},
    {_T("AlignLayout"), Make<CAlignLayoutUI>},
    {_T("Label"), Make<CLabelUI>},
    {_T("Text"), Make<CLabelUI>},
    {_T("Button"), Make<CButtonUI>},
    {_T("Menu"), Make<CMenuUI>},
    {_T("MenuElement"), Make<CMenuElementUI>},
};

std::wstring Attribute(const XMLElement* e, const char* name) { return attr::Utf8ToWide(e->Attribute(name)); }

// Unknown attribute names are ignored. Both "bktrans" and "layered" set background transparency.
void ApplyWindowAttributes(const XMLElement* window, CPaintManagerUI* pm) {
  for (const tinyxml2::XMLAttribute* a = window->FirstAttribute(); a; a = a->Next()) {
    const std::string name = a->Name();
    const std::wstring value = attr::Utf8ToWide(a->Value());
    if (name == "size") {
      SIZE size = attr::ParseSize(value.c_str());
      pm->SetInitSize(size.cx, size.cy);
    } else if (name == "caption") {
      pm->SetCaptionRect(attr::ParseRect(value.c_str()));
    } else if (name == "sizebox") {
      pm->SetSizeBox(attr::ParseRect(value.c_str()));
    } else if (name == "roundcorner") {
      SIZE corner = attr::ParseSize(value.c_str());
      pm->SetRoundCorner(corner.cx, corner.cy);
    } else if (name == "mininfo") {
      SIZE size = attr::ParseSize(value.c_str());
      pm->SetMinInfo(size.cx, size.cy);
    } else if (name == "maxinfo") {
      SIZE size = attr::ParseSize(value.c_str());
      pm->SetMaxInfo(size.cx, size.cy);
    } else if (name == "bktrans" || name == "layered") {
      pm->SetBackgroundTransparent(attr::ParseBool(value.c_str()));
    }
  }
}

// A Font without an id takes its position among the Font elements as its id; the third Font gets
// 2. A Font without a size gets 12.
void AddFont(const XMLElement* font, CPaintManagerUI* pm, int index) {
  const std::wstring id = Attribute(font, "id");
  const std::wstring size = Attribute(font, "size");
  pm->AddFont(id.empty() ? index : attr::ParseInt(id.c_str()), Attribute(font, "name").c_str(),
              size.empty() ? 12 : attr::ParseInt(size.c_str()), attr::ParseBool(Attribute(font, "bold").c_str()),
              attr::ParseBool(Attribute(font, "underline").c_str()), attr::ParseBool(Attribute(font, "italic").c_str()),
              attr::ParseBool(Attribute(font, "default").c_str()));
}

CControlUI* BuildControl(const XMLElement* e, CControlUI* pParent, CPaintManagerUI* pm,
                         IDialogBuilderCallback* pCallback) {
  const std::wstring tag = attr::Utf8ToWide(e->Name());
  CControlUI* control = nullptr;
  // Tags compare without regard to case, and the loop does not stop at a match, so a later
  // duplicate entry in the table would win.
  for (const ControlFactory& f : kFactories) {
    if (_wcsicmp(f.tag, tag.c_str()) == 0) control = f.make();
  }
  if (!control && pCallback) control = pCallback->CreateControl(tag.c_str());
  if (!control) return nullptr;
  control->SetManager(pm, pParent, false);
  if (pm) {
    // Defaults are applied first, so the element's own attributes, set next, override them.
    if (LPCTSTR defaults = pm->GetDefaultAttributeList(tag.c_str())) control->ApplyAttributeList(defaults);
  }
  for (const tinyxml2::XMLAttribute* a = e->FirstAttribute(); a; a = a->Next()) {
    control->SetAttribute(attr::Utf8ToWide(a->Name()).c_str(), attr::Utf8ToWide(a->Value()).c_str());
  }
  auto* container = static_cast<CContainerUI*>(control->GetInterface(DUI_CTR_CONTAINER));
  if (container) {
    for (const XMLElement* child = e->FirstChildElement(); child; child = child->NextSiblingElement()) {
      // A child whose tag nobody can build comes back null and is dropped together with its whole
      // subtree. Children of non-container controls are never built.
      if (CControlUI* built = BuildControl(child, container, pm, pCallback)) container->Add(built);
    }
  }
  return control;
}

bool LoadSkinText(STRINGorID xml, LPCTSTR type, std::string& text) {
  if (type) {
    const void* data = nullptr;
    size_t size = 0;
    // With a type given, the name or id is looked up as a resource of the resource module.
    if (!SkinResources::Get().LoadResource(xml.m_lpstr, type, data, size)) return false;
    text.assign(static_cast<const char*>(data), size);
    return true;
  }
  if (xml.IsResourceId() || !xml.m_lpstr) return false;
  // A string that starts with '<' is the XML itself, not a file name.
  if (xml.m_lpstr[0] == L'<') {
    text = attr::WideToUtf8(xml.m_lpstr);
    return true;
  }
  std::vector<uint8_t> bytes;
  if (!SkinResources::Get().LoadFile(xml.m_lpstr, bytes)) return false;
  text.assign(bytes.begin(), bytes.end());
  return true;
}

}  // namespace

CControlUI* CDialogBuilder::Create(STRINGorID xml, LPCTSTR type, IDialogBuilderCallback* pCallback,
                                   CPaintManagerUI* pManager, CControlUI* pParent) {
  std::string text;
  if (!LoadSkinText(xml, type, text)) return nullptr;
  tinyxml2::XMLDocument doc;
  if (doc.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS || !doc.RootElement()) return nullptr;

  const XMLElement* top = doc.RootElement();
  const XMLElement* rootElement = top;
  if (std::string(top->Name()) == "Window") {
    rootElement = nullptr;
    if (pManager) ApplyWindowAttributes(top, pManager);
    int fontIndex = 0;
    for (const XMLElement* e = top->FirstChildElement(); e; e = e->NextSiblingElement()) {
      const std::string name = e->Name();
      if (name == "Font") {
        if (pManager) AddFont(e, pManager, fontIndex);
        // The index counts every Font element, even when there is no manager to receive them.
        ++fontIndex;
      } else if (name == "Default") {
        if (pManager) {
          pManager->AddDefaultAttributeList(Attribute(e, "name").c_str(), Attribute(e, "value").c_str());
        }
      } else if (!rootElement) {
        rootElement = e;
      }
    }
  }
  if (!rootElement) return nullptr;

  auto* parent = pParent ? static_cast<CContainerUI*>(pParent->GetInterface(DUI_CTR_CONTAINER)) : nullptr;
  // A parent that is not a container makes the build fail before any control is made.
  if (pParent && !parent) return nullptr;
  CControlUI* root = BuildControl(rootElement, parent, pManager, pCallback);
  // Add takes ownership of the root. If the manager already has a root, Add initialises the new
  // root at once.
  if (root && parent) parent->Add(root);
  return root;
}

}  // namespace DUIKIT_NAMESPACE
